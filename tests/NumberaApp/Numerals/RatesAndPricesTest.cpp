// New currency rates and stock prices reach an open document: every answer is then the one a
// freshly opened copy of the document gives, whatever the line reads the change through (a
// currency's code, name, alias or symbol, a conversion, a stock, a global variable holding an
// amount, a variable or reference of the document); a change no line reads leaves the
// document unedited, while the answer palette shows its conversions at the new rates. Rates
// fetched with the Numbers window's button show in the answers, and the document saved then
// reads the same when it is opened again.
#include <QPushButton>
#include <QTest>
#include <random>

#include "DocumentWindowSupport.h"
#include "NBAnswerColumnController.h"
#include "NBAnswerPaletteController.h"
#include "NBCurrenciesViewController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCVariable.h"
#include "NKNotifications.h"
#include "NKStock.h"
#include "NumeralsTestSupport.h"

namespace {

class RatesAndPrices : public NumeralsTest {
  protected:
    // Launched with only the test's own updates, a stock in euros, one in pence and global
    // variables with and without an amount of money.
    void launchWithStocksAndVariables() {
        settings().setObject("NBShowWelcomeWindowOnLaunch", false);
        launch();
        EXPECT_TRUE(pumpEventsUntil([this] { return !currencies()->isUpdating(); }));
        currencies()->setAutomaticallyUpdatesValuesFromWeb(false);
        stocks()->setAutomaticallyDownloadsStockPrices(false);
        const auto addStock = [this](const char16_t* name, const char16_t* ticker,
                                     const char16_t* price, const char16_t* currency) {
            auto stock = NKStock::stockWithCompany(u"Company", ticker, price);
            stock->setName(std::u16string(name));
            stock->setCurrencyCode(std::u16string(currency));
            stocks()->addStock(stock);
        };
        addStock(u"acme", u"ACME.DE", u"50.25", u"EUR");
        addStock(u"brit", u"BRIT.L", u"1234.5", u"GBX");
        for (const auto& [name, value] :
             {std::pair{u"rent", u"700 GBP"}, std::pair{u"plain", u"3"}}) {
            variables()->addVariableNamed(name);
            ASSERT_TRUE(
                variables()->setValueOfVariable(variables()->variableNamed(name), value, nullptr));
        }
        pumpEventsFor(50);
    }

    NBDocumentWindow* openDocument(const QString& name, const QStringList& lines) {
        const QString path = root() + "/" + name;
        writeDocumentFile(path, lines);
        NBDocumentWindow* window = app()->documents().openDocument(path);
        pumpEventsFor(20);
        return window;
    }

    // New rates for the currencies, as a successful update leaves them.
    void setRates(const std::vector<std::pair<std::u16string, double>>& rates) {
        for (const auto& [code, rate] : rates) {
            auto currency = currencies()->currencyWithCode(code);
            ASSERT_NE(currency, nullptr);
            currency->setRate(QString::number(rate, 'g', 12).toStdU16String());
            currency->setRateDoubleValue(rate);
        }
        NotificationCenter::defaultCenter().post(NKCurrenciesSuccessfullyUpdated,
                                                 currencies().get(), currencies());
        pumpEventsFor(50);
    }

    // New prices for the stocks, as a download applies them.
    void setPrices(const std::vector<std::pair<std::u16string, std::u16string>>& prices) {
        for (const auto& [name, price] : prices)
            for (const auto& stock : stocks()->stocks()) {
                if (stock->name() != name) continue;
                stock->setValue(price);
                const auto& variable = stock->ncVariable();
                ASSERT_NE(variable, nullptr);
                variable->setDelocalizedValue(
                    NKStock::variableValueForPrice(price, stock->currencyCode()), 0,
                    variable->unit());
            }
        NotificationCenter::defaultCenter().post(NKStocksSuccessfulyUpdated, stocks().get(),
                                                 stocks());
        pumpEventsFor(50);
    }

    static std::vector<std::optional<std::u16string>> completeAnswers(NBDocumentWindow& window) {
        std::vector<std::optional<std::u16string>> answers;
        const auto& lines = window.document().lineCollection();
        for (uint64_t index = 0; index < lines->countOfLines(); ++index) {
            const auto result = lines->lineAtIndex(index)->result();
            answers.push_back(result ? result->completeStringValue() : std::nullopt);
        }
        return answers;
    }

    // The answers of the open document, to their last digit and as the column shows them,
    // against those of the same lines opened afresh now.
    void expectAnswersOfAFreshCopy(NBDocumentWindow& window, const QStringList& lines,
                                   const char* round) {
        SCOPED_TRACE(round);
        NBDocumentWindow* fresh =
            openDocument(QString("fresh-%1.numbera").arg(++m_freshCopies), lines);
        ASSERT_NE(fresh, nullptr);
        const auto mine = completeAnswers(window), theirs = completeAnswers(*fresh);
        ASSERT_EQ(mine.size(), theirs.size());
        for (size_t i = 0; i < mine.size(); ++i)
            EXPECT_EQ(mine[i], theirs[i])
                << "line " << i + 1 << ": " << lines[int(i)].toStdString();
        EXPECT_EQ(answerTexts(window.document()), answerTexts(fresh->document()));
        fresh->closeWithoutAsking();
        pumpEventsFor(20);
    }

    static int changedAnswers(const std::vector<std::optional<std::u16string>>& before,
                              const std::vector<std::optional<std::u16string>>& after) {
        int changed = 0;
        for (size_t i = 0; i < before.size() && i < after.size(); ++i)
            changed += before[i] != after[i];
        return changed;
    }

    int m_freshCopies = 0;
};

// Lines reading currencies, units, stocks, global variables, variables of the document and
// other lines, in a random order of a fixed seed.
QStringList mixedDocument(int count) {
    std::mt19937 random(20261212);
    const auto number = [&](int most) {
        return std::uniform_int_distribution<int>(1, most)(random);
    };
    QStringList lines;
    int variables = 0;
    for (int i = 0; i < count; ++i) {
        const int n = number(900), m = number(90);
        switch (number(22)) {
            case 1:
                lines << QString("%1 EUR in USD").arg(n);
                break;
            case 2:
                lines << QString("\u20AC%1 + %2 \u00A3").arg(n).arg(m);
                break;
            case 3:
                lines << QString("%1 euros in yen").arg(n);
                break;
            case 4:
                lines << QString("%1 British  pounds in NOK").arg(n);
                break;
            case 5:
                lines << QString("%1 kr in EUR").arg(n);
                break;
            case 6:
                lines << QString("$%1 in CAD").arg(n);
                break;
            case 7:
                lines << QString("%1 km in miles").arg(n);
                break;
            case 8:
                lines << QString("cash%1 = %2 GBP").arg(++variables).arg(n);
                break;
            case 9:
                lines << (variables ? QString("cash%1 * 2 in eur").arg(number(variables))
                                    : QString("%1 / 4").arg(n));
                break;
            case 10:
                lines << (i ? QString("(___rel_line(-%1)) * 2").arg(number(std::min(i, 6)))
                            : QString("%1").arg(n));
                break;
            case 11:
                lines << QString("acme * %1 in USD").arg(m);
                break;
            case 12:
                lines << QString("rent in EUR");
                break;
            case 13:
                lines << QString("plain * %1").arg(n);
                break;
            case 14:
                lines << QString("%1% of %2 EUR").arg(m).arg(n);
                break;
            case 15:
                lines << QString("a note about the rent");
                break;
            case 16:
                lines << QString("%1 JPY + %2 USD").arg(n).arg(m);
                break;
            case 17:
                lines << QString("sqrt(%1) / 7").arg(n);
                break;
            case 18:
                lines << QString("%1 US dollars in EUR").arg(n);
                break;
            case 19:
                lines << QString();
                break;
            case 20:
                lines << QString("brit in EUR");
                break;
            case 21:
                lines << QString("%1 EUR / kg * 3 kg in CHF").arg(n);
                break;
            default:
                // A line by its number as words write it, or by its index as a reference
                // token stores it.
                if (!i)
                    lines << QString("%1").arg(n);
                else if (m % 2)
                    lines << QString("line%1 + 1").arg(number(i));
                else
                    lines << QString("(___abs_line(%1)) + 1").arg(number(i) - 1);
                break;
        }
    }
    return lines;
}

TEST_F(RatesAndPrices, EveryAnswerAfterNewRatesOrPricesIsThatOfAFreshCopy) {
    launchWithStocksAndVariables();
    NBDocumentWindow* window = openDocument("mixed.numbera", mixedDocument(160));
    ASSERT_NE(window, nullptr);
    // As the document stores them: word references read as reference tokens.
    const QStringList lines = lineTexts(window->document());
    ASSERT_EQ(lines.size(), 160);
    ASSERT_FALSE(window->isWindowModified());

    // A currency that no line reads: nothing changes, and the document is not edited.
    auto before = completeAnswers(*window);
    setRates({{u"THB", 31.5}});
    EXPECT_EQ(completeAnswers(*window), before);
    EXPECT_FALSE(window->isWindowModified());
    expectAnswersOfAFreshCopy(*window, lines, "a rate that no line reads");

    struct Round {
        const char* what;
        std::vector<std::pair<std::u16string, double>> rates;
        std::vector<std::pair<std::u16string, std::u16string>> prices;
    };
    const Round rounds[] = {
        {"the euro and the pound", {{u"EUR", 0.5}, {u"GBP", 0.8}}, {}},
        {"the yen, the krone and the Canadian dollar",
         {{u"JPY", 150.0}, {u"NOK", 10.25}, {u"CAD", 1.4}},
         {}},
        {"the franc alone", {{u"CHF", 0.95}}, {}},
        {"the stocks' prices", {}, {{u"acme", u"61.5"}, {u"brit", u"1300"}}},
        {"every rate read again", {{u"EUR", 0.93}, {u"GBP", 0.79}, {u"JPY", 149.0}}, {}},
    };
    for (const Round& round : rounds) {
        before = completeAnswers(*window);
        if (!round.rates.empty()) setRates(round.rates);
        if (!round.prices.empty()) setPrices(round.prices);
        const auto after = completeAnswers(*window);
        // The change reached some lines and left others.
        EXPECT_GT(changedAnswers(before, after), 0) << round.what;
        EXPECT_LT(changedAnswers(before, after), static_cast<int>(lines.size())) << round.what;
        EXPECT_TRUE(window->isWindowModified()) << round.what;
        expectAnswersOfAFreshCopy(*window, lines, round.what);
    }
    saveScreenshot(window, "rates-mixed-document");
}

TEST_F(RatesAndPrices, TheAnswerPaletteConvertsAtTheNewRates) {
    launchWithStocksAndVariables();
    for (const auto& currency : currencies()->favouriteCurrencies()) currency->setFavourite(false);
    currencies()->currencyWithCode(u"EUR")->setFavourite(true);
    NBDocumentWindow* window = openDocument("palette.numbera", {"100 USD", "5 km"});
    ASSERT_NE(window, nullptr);
    NBAnswerPaletteController& palette =
        window->document().answerColumnController().answerPaletteController();
    const auto euros = [&] {
        QTest::qWait(NBAnswerPaletteController::kCoalescingMilliseconds * 3);
        for (const NBAnswerPaletteEntry& entry : palette.dataSource())
            if (entry.title == "EUR") return entry.value;
        return QString();
    };
    palette.showAnswerPaletteOnLineIndex(0, true);
    const QString before = euros();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(palette.paletteIsVisible());
    // No line names the euro: the answers stay, the palette's conversion follows.
    setRates({{u"EUR", 0.5}});
    EXPECT_EQ(euros(), "50.00") << before.toStdString();
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(RatesAndPrices, RatesFetchedInTheNumbersWindowShowAndTheSavedDocumentReadsTheSame) {
    launchWithStocksAndVariables();
    const QStringList lines = {"100 EUR in USD", "(___rel_line(-1)) / 2", "5 km in miles",
                               "2 \u00A3 in EUR"};
    NBDocumentWindow* window = openDocument("rates.numbera", lines);
    ASSERT_NE(window, nullptr);
    const QStringList before = answerTexts(window->document());

    app()->globalActions().showNumeralsWindow();
    NBNumeralsWindowController* numerals = app()->globalActions().numeralsWindowController();
    numerals->setActiveViewController(numerals->currenciesViewController());
    NBCurrenciesViewController* panel = numerals->currenciesViewController();
    configureServices();
    m_server.route("/d/quotes.csv",
                   LocalWebServer::text(200, "\"USDEUR=X\",0.5\n\"USDGBP=X\",0.25\n"));
    m_server.route("/ticker/global/USD/", LocalWebServer::fixture("bitcoin.json"));
    panel->updateButton()->click();
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return panel->updateButtonViewMode() != NBCurrenciesViewController::UpdatingMode; }));
    pumpEventsFor(50);

    const QStringList after = answerTexts(window->document());
    ASSERT_EQ(after.size(), 4);
    EXPECT_TRUE(after[0].contains("200")) << after[0].toStdString();
    EXPECT_TRUE(after[1].contains("100")) << after[1].toStdString();
    EXPECT_EQ(after[2], before[2]);
    EXPECT_TRUE(after[3].contains("4")) << after[3].toStdString();
    EXPECT_TRUE(window->isWindowModified());
    saveScreenshot(window, "rates-after-update");
    ASSERT_TRUE(window->saveDocument());
    EXPECT_FALSE(window->isWindowModified());
    const QString path = root() + "/rates.numbera";

    // The next launch reads the rates it saved: the document shows the same answers.
    quit();
    launch();
    NBDocumentWindow* reopened = app()->documents().openDocument(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(answerTexts(reopened->document()), after);
    EXPECT_FALSE(reopened->isWindowModified());
}

}  // namespace
