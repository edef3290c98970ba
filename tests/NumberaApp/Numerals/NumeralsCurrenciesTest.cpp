// The currencies panel: favourites or all by the scope bar, rates in the base currency, the
// base-currency menu, check boxes and hearts that toggle without selecting, and the outcome of
// a rate update from the local server, whole, partial or failed.
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "MGScopeBar.h"
#include "NBCurrenciesViewController.h"
#include "NBNumeralsInterface.h"
#include "NBUserDefaultsController.h"
#include "NKCurrency.h"
#include "NumeralsTestSupport.h"

namespace {

class NumeralsCurrencies : public NumeralsTest {
  protected:
    // Launches the application through openNumerals and makes the currencies panel the window's
    // active view. It keeps the window in m_window for screenshots. Each test calls it first,
    // because it is what launches the application that currencies() reads from.
    NBCurrenciesViewController* openCurrencies() {
        NBNumeralsWindowController* window = openNumerals();
        window->setActiveViewController(window->currenciesViewController());
        m_window = window;
        return window->currenciesViewController();
    }
    // Only these currencies are enabled, so that the recorded replies cover all of them.
    void enableOnly(const std::vector<std::u16string>& codes) {
        // Every currency is set, not only the listed ones, so any currency outside codes is
        // switched off and cannot ask for a rate the recorded replies lack. A code that matches no
        // currency is simply never found.
        for (const auto& currency : currencies()->allCurrencies())
            currency->setEnabled(std::find(codes.begin(), codes.end(), currency->code()) !=
                                 codes.end());
        // Gives the panel 20 ms of events to take in the enabled changes before the test reads it.
        pumpEventsFor(20);
    }
    // Flattens the base-currency popup into its item texts, writing an item with empty text, such
    // as a separator, as "-". So {"EUR", "-", "GBP"} reads as EUR above the separator and GBP
    // below it.
    QStringList menuTexts(QComboBox* popup) {
        QStringList texts;
        for (int i = 0; i < popup->count(); ++i)
            texts << (popup->itemText(i).isEmpty() ? QStringLiteral("-") : popup->itemText(i));
        return texts;
    }
    // Searches the panel's live data source from the top and returns -1 when the code is not
    // shown. That happens, for example, for a non-favourite while the panel is in favourites mode.
    // Callers assert the row or guard it before building an index.
    int rowOfCode(NBCurrenciesViewController* panel, const std::u16string& code) {
        const auto& rows = panel->dataSource();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].currency->code() == code) return static_cast<int>(i);
        return -1;
    }

    // Null until openCurrencies sets it, and the screenshots use it.
    NBNumeralsWindowController* m_window = nullptr;
};

TEST_F(NumeralsCurrencies, OpensOnFavouritesAndAllShowsTheFavouritesColumnBeforeTheDate) {
    NBCurrenciesViewController* panel = openCurrencies();
    MGScopeBar* bar = panel->scopeBar();
    // selectedItems() holds one list of item ids per group; this bar has a single group, so index
    // 0 is its selection.
    ASSERT_EQ(bar->selectedItems().size(), 1u);
    EXPECT_EQ(bar->selectedItems()[0], QStringList{"favouriteCurrencies"});
    EXPECT_EQ(panel->viewMode(), NBCurrenciesViewController::FavouritesViewMode);
    QTableView* table = panel->tableView();
    // The heart column is hidden in favourites mode and comes back in all mode, as checked further
    // down.
    EXPECT_TRUE(table->isColumnHidden(NBCurrenciesViewController::FavouriteColumn));
    EXPECT_EQ(panel->dataSource().size(), currencies()->favouriteCurrencies().size());
    // Without an update of their own the rates are the bundled ones, of the bundled date.
    ASSERT_TRUE(currencies()->lastCurrencyUpdateDate().has_value());
    // The expected text comes from the same formatter the panel uses, so the check does not depend
    // on the bundled date's value or on how it is printed.
    EXPECT_EQ(panel->statusField()->text(),
              NBNumeralsInterface::lastUpdatedText(currencies()->lastCurrencyUpdateDate()));
    EXPECT_TRUE(panel->statusField()->text().startsWith("Last Updated: "));
    saveScreenshot(m_window, "numerals-currencies-favourites");

    // Items are looked up by id and group index; group 0 is the only group.
    QPushButton* all = bar->buttonForItem("allCurrencies", 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->text(), "All");
    all->click();
    EXPECT_EQ(panel->viewMode(), NBCurrenciesViewController::AllViewMode);
    EXPECT_EQ(bar->selectedItems()[0], QStringList{"allCurrencies"});
    EXPECT_FALSE(table->isColumnHidden(NBCurrenciesViewController::FavouriteColumn));
    QHeaderView* header = table->horizontalHeader();
    // These are visual indices, so this checks the on-screen order, heart then date (for example 3
    // then 4), whatever the logical column numbers are.
    EXPECT_EQ(header->visualIndex(NBCurrenciesViewController::FavouriteColumn) + 1,
              header->visualIndex(NBCurrenciesViewController::SourceDateColumn));
    EXPECT_EQ(panel->dataSource().size(), currencies()->allCurrencies().size());
    saveScreenshot(m_window, "numerals-currencies-all");

    // Clicking the selected item of a radio group keeps it selected.
    all->click();
    EXPECT_TRUE(all->isChecked());
    EXPECT_EQ(panel->viewMode(), NBCurrenciesViewController::AllViewMode);
}

TEST_F(NumeralsCurrencies, RatesAreInTheBaseCurrencyAndTinyRatesKeepTheirDigits) {
    NBCurrenciesViewController* panel = openCurrencies();
    panel->setCurrenciesViewMode(NBCurrenciesViewController::AllViewMode);
    panel->setBaseCurrency("USD");
    // Returns an empty QString for a code that is not shown, so a missing row fails as a mismatch
    // instead of indexing out of range.
    const auto rateOf = [&](const std::u16string& code) {
        const int row = rowOfCode(panel, code);
        return row < 0 ? QString() : panel->dataSource()[static_cast<size_t>(row)].rate;
    };
    EXPECT_EQ(rateOf(u"USD"), "1.00");
    // A rate far below one keeps its significant digits instead of being cut to two decimals,
    // which would print "0.00".
    EXPECT_EQ(rateOf(u"BTC"), "0.00002222");
    panel->setBaseCurrency("EUR");
    EXPECT_EQ(rateOf(u"EUR"), "1.00");
    // Changing the base is written to the user defaults and shows in the popup at once.
    EXPECT_EQ(NBUserDefaultsController::baseCurrencyCode(), u"EUR");
    EXPECT_EQ(panel->baseCurrencyPopup()->currentText(), "EUR");
}

TEST_F(NumeralsCurrencies, TheBaseCurrencyMenuFallsBackToUSD) {
    NBCurrenciesViewController* panel = openCurrencies();
    enableOnly({u"EUR", u"GBP", u"JPY"});
    // All favourites are cleared and EUR alone is marked, so the favourite part of the menu holds
    // exactly EUR.
    for (const auto& currency : currencies()->allCurrencies()) currency->setFavourite(false);
    currencies()->currencyWithCode(u"EUR")->setFavourite(true);
    panel->setBaseCurrency("GBP");
    // The expected menu lists favourites, a separator, then the other enabled currencies, with the
    // chosen base GBP current.
    EXPECT_EQ(menuTexts(panel->baseCurrencyPopup()), QStringList({"EUR", "-", "GBP", "JPY"}));
    EXPECT_EQ(panel->baseCurrencyPopup()->currentText(), "GBP");
    // GBP is disabled through the model, not the panel, so the popup is only rebuilt by the
    // explicit reload below.
    currencies()->currencyWithCode(u"GBP")->setEnabled(false);
    pumpEventsFor(20);
    panel->reloadBaseCurrencyPopupMenu();
    // The reload finds the base GBP gone and falls back to USD, which is listed first although
    // enableOnly switched it off.
    EXPECT_EQ(menuTexts(panel->baseCurrencyPopup()), QStringList({"USD", "EUR", "-", "JPY"}));
    EXPECT_EQ(panel->baseCurrencyPopup()->currentText(), "USD");
}

TEST_F(NumeralsCurrencies, ACheckBoxOrHeartTogglesWithoutSelectingTheRow) {
    NBCurrenciesViewController* panel = openCurrencies();
    panel->setCurrenciesViewMode(NBCurrenciesViewController::AllViewMode);
    QTableView* table = panel->tableView();
    // Starting with no selection means any selection afterwards can only come from the clicks.
    table->clearSelection();
    const int row = rowOfCode(panel, u"AUD");
    ASSERT_GE(row, 0);
    auto aud = currencies()->currencyWithCode(u"AUD");
    // Scrolls first so the cell's visual rect lies inside the viewport, where the simulated click
    // can land.
    table->scrollTo(table->model()->index(row, 0));
    pumpEventsFor(20);
    // The old values are recorded so each click is checked as a change, whatever the bundled
    // defaults are.
    const bool wasEnabled = aud->enabled();
    const bool wasFavourite = aud->favourite();
    const auto clickCell = [&](int column) {
        // The row is looked up again on every click, so a reload of the data source between clicks
        // cannot send the click to another currency.
        const int current = rowOfCode(panel, u"AUD");
        const QRect cell = table->visualRect(table->model()->index(current, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        pumpEventsFor(20);
    };
    clickCell(NBCurrenciesViewController::EnabledColumn);
    EXPECT_NE(aud->enabled(), wasEnabled);
    clickCell(NBCurrenciesViewController::FavouriteColumn);
    EXPECT_NE(aud->favourite(), wasFavourite);
    // Neither toggle click selected the row; only the click on the name cell below selects it,
    // exactly one row.
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    clickCell(NBCurrenciesViewController::NameColumn);
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
}

TEST_F(NumeralsCurrencies, SwitchingTheBaseCurrencyOffMovesTheBaseOrIsRefused) {
    NBCurrenciesViewController* panel = openCurrencies();
    panel->setCurrenciesViewMode(NBCurrenciesViewController::AllViewMode);
    enableOnly({u"EUR", u"GBP"});
    // The base is set through the defaults behind the panel's back, so reloadView is needed to
    // bring the popup and rows in line.
    NBUserDefaultsController::setBaseCurrencyCode(u"EUR");
    panel->reloadView();
    QTableView* table = panel->tableView();
    // The ASSERT inside this lambda returns only from the lambda, not from the test.
    const auto clickEnabled = [&](const std::u16string& code) {
        const int row = rowOfCode(panel, code);
        ASSERT_GE(row, 0);
        table->scrollTo(table->model()->index(row, 0));
        pumpEventsFor(20);
        const QRect cell = table->visualRect(
            table->model()->index(row, NBCurrenciesViewController::EnabledColumn));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        pumpEventsFor(20);
    };
    // The rates stay against an enabled currency: the base moves to GBP, and the panel says so.
    clickEnabled(u"EUR");
    // Disabling the base moves it to GBP, the only other enabled currency.
    EXPECT_FALSE(currencies()->currencyWithCode(u"EUR")->enabled());
    EXPECT_EQ(NBUserDefaultsController::baseCurrencyCode(), u"GBP");
    EXPECT_EQ(panel->baseCurrencyPopup()->currentText(), "GBP");
    EXPECT_EQ(panel->statusField()->text(), "The base currency is now GBP");
    saveScreenshot(m_window, "numerals-currencies-base-moved");
    // GBP is the last one enabled: it stays on.
    clickEnabled(u"GBP");
    // The click is refused: GBP stays enabled, the base is unchanged, and the status gives the
    // reason.
    EXPECT_TRUE(currencies()->currencyWithCode(u"GBP")->enabled());
    EXPECT_EQ(NBUserDefaultsController::baseCurrencyCode(), u"GBP");
    EXPECT_EQ(panel->statusField()->text(), "The base currency cannot be disabled");
}

TEST_F(NumeralsCurrencies, AnEnabledCurrencyOlderThanTheLastUpdateShowsItsDateInRed) {
    NBCurrenciesViewController* panel = openCurrencies();
    // Services are configured only after launch, so the launch's own update, which fails at once,
    // never reaches m_server.
    configureServices();
    enableOnly({u"USD", u"EUR", u"GBP", u"JPY"});
    // BTC is not enabled here, so the quotes fixture alone is expected to bring the panel to
    // UpdatedMode.
    m_server.route("/d/quotes.csv", LocalWebServer::fixture("currencies-quotes.csv"));
    panel->updateButton()->click();
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return panel->updateButtonViewMode() == NBCurrenciesViewController::UpdatedMode; }));
    panel->setCurrenciesViewMode(NBCurrenciesViewController::AllViewMode);
    // Dated two minutes before the update.
    auto eur = currencies()->currencyWithCode(u"EUR");
    // Dates count in seconds, so an update at time T gives EUR a source date of T - 120.
    eur->setSourceDate(*currencies()->lastCurrencyUpdateDate() - 120);
    // Re-reads the source dates into the model so the changed EUR date is coloured.
    panel->reloadContent();
    QAbstractItemModel* model = panel->tableView()->model();
    // Reads the colour through the model's ForegroundRole rather than from pixels.
    const auto colourOf = [&](const std::u16string& code) {
        return model
            ->data(
                model->index(rowOfCode(panel, code), NBCurrenciesViewController::SourceDateColumn),
                Qt::ForegroundRole)
            .value<QColor>();
    };
    // EUR, dated before the last update, shows in red; GBP, updated with it, stays dark gray.
    EXPECT_EQ(colourOf(u"EUR"), QColor(Qt::red));
    EXPECT_EQ(colourOf(u"GBP"), QColor(Qt::darkGray));
    // A disabled currency is never out of date.
    EXPECT_EQ(colourOf(u"AUD"), QColor(Qt::darkGray));
}

TEST_F(NumeralsCurrencies, TheUpdateOutcomeShowsInTheStatus) {
    // One row per update outcome: the quotes and bitcoin replies, the expected button mode and the
    // status. An empty status means a "Last Updated: " text is expected instead.
    struct Row {
        const char* what;
        std::optional<LocalWebServer::Reply> quotes, bitcoin;
        int mode;
        QString status;
    };
    const std::vector<Row> rows = {
        {"every source answers",
         LocalWebServer::fixture("currencies-quotes.csv"),
         LocalWebServer::fixture("bitcoin.json"),
         NBCurrenciesViewController::UpdatedMode,
         {}},
        {"only the bitcoin service fails", LocalWebServer::fixture("currencies-quotes.csv"),
         LocalWebServer::fixture("service-error.html", 500),
         NBCurrenciesViewController::PartiallyFailedMode, "Rates for BTC could not be updated"},
        {"every service fails", LocalWebServer::fixture("service-error.html", 500),
         LocalWebServer::fixture("service-error.html", 500),
         NBCurrenciesViewController::UpdateFailedMode, "Rates could not be updated"},
    };
    NBCurrenciesViewController* panel = openCurrencies();
    configureServices();
    enableOnly({u"USD", u"EUR", u"GBP", u"JPY", u"BTC"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The routes are replaced for each row while the same panel is reused. The 50 ms pump at
        // the end of each row lets the previous outcome settle first.
        m_server.route("/d/quotes.csv", *row.quotes);
        m_server.route("/ticker/global/USD/", *row.bitcoin);
        // The data service fails in every row, yet the first row still expects UpdatedMode.
        m_server.route("/numbera/data/currencies.php",
                       LocalWebServer::fixture("service-error.html", 500));
        panel->updateButton()->click();
        // These are checked right after the click, with no events pumped, so the label, the
        // disabled button and the hidden status all change at once.
        EXPECT_EQ(panel->updateButton()->text(), "Updating Rates...");
        EXPECT_FALSE(panel->updateButton()->isEnabled());
        EXPECT_TRUE(panel->statusField()->isHidden());
        // ASSERT stops the test on a timeout, since later rows need the update to have finished.
        ASSERT_TRUE(pumpEventsUntil([&] {
            return panel->updateButtonViewMode() != NBCurrenciesViewController::UpdatingMode;
        }));
        EXPECT_EQ(panel->updateButtonViewMode(), row.mode);
        EXPECT_TRUE(panel->updateButton()->isEnabled());
        EXPECT_EQ(panel->updateButton()->text(), "Update Rates");
        EXPECT_FALSE(panel->statusField()->isHidden());
        if (row.status.isEmpty())
            EXPECT_TRUE(panel->statusField()->text().startsWith("Last Updated: "))
                << panel->statusField()->text().toStdString();
        else
            EXPECT_EQ(panel->statusField()->text(), row.status);
        pumpEventsFor(50);
    }
    // Taken after the last row, so it shows the fully failed update.
    saveScreenshot(m_window, "numerals-currencies-update-failed");
}

// A service that is not configured is no failure: with no bitcoin service, an update whose
// other rates all arrive says when it was, and the bitcoin's old date is not marked. A rate the
// reply gives that is no rate is named like a rate that did not come.
TEST_F(NumeralsCurrencies, AnUnservedCurrencyIsNoFailureAndARefusedRateIsNamed) {
    struct Row {
        const char* what;
        std::string quotes;
        int mode;
        QString status;
    };
    const std::vector<Row> rows = {
        {"every asked rate arrives",
         "\"USDEUR=X\",0.9123\n\"USDGBP=X\",0.7871\n\"USDJPY=X\",147.25\n",
         NBCurrenciesViewController::UpdatedMode,
         {}},
        {"the yen's rate is no rate",
         "\"USDEUR=X\",0.9123\n\"USDGBP=X\",0.7871\n\"USDJPY=X\",1e308\n",
         NBCurrenciesViewController::PartiallyFailedMode, "Rates for JPY could not be updated"},
        {"two favourites left out", "\"USDGBP=X\",0.7871\n",
         NBCurrenciesViewController::PartiallyFailedMode,
         "Rates for EUR and JPY could not be updated"},
    };
    NBCurrenciesViewController* panel = openCurrencies();
    configureServices();
    // Overrides the bitcoin address that configureServices just set, leaving that service
    // unconfigured for this test.
    settings().setObject(NKWebServiceConfiguration::kBitcoinAddressKey, std::u16string());
    enableOnly({u"USD", u"EUR", u"GBP", u"JPY", u"BTC"});
    // With EUR, JPY and BTC as favourites, the third row's status names EUR and JPY, joined with
    // "and". BTC is not named because it has no service.
    for (const char16_t* code : {u"EUR", u"JPY", u"BTC"})
        currencies()->currencyWithCode(code)->setFavourite(true);
    // The data service fails throughout, as in the previous test.
    m_server.route("/numbera/data/currencies.php",
                   LocalWebServer::fixture("service-error.html", 500));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The quotes reply is an inline CSV per row. In the second row JPY's 1e308 is not taken as
        // a rate, so JPY is named as not updated.
        m_server.route("/d/quotes.csv", LocalWebServer::text(200, row.quotes));
        panel->updateButton()->click();
        ASSERT_TRUE(pumpEventsUntil([&] {
            return panel->updateButtonViewMode() != NBCurrenciesViewController::UpdatingMode;
        }));
        EXPECT_EQ(panel->updateButtonViewMode(), row.mode);
        if (row.status.isEmpty())
            EXPECT_TRUE(panel->statusField()->text().startsWith("Last Updated: "))
                << panel->statusField()->text().toStdString();
        else
            EXPECT_EQ(panel->statusField()->text(), row.status);
        panel->setCurrenciesViewMode(NBCurrenciesViewController::AllViewMode);
        QAbstractItemModel* model = panel->tableView()->model();
        const QColor bitcoinDate =
            model
                ->data(model->index(rowOfCode(panel, u"BTC"),
                                    NBCurrenciesViewController::SourceDateColumn),
                       Qt::ForegroundRole)
                .value<QColor>();
        // BTC's date stays dark gray in every row although its rate never changes: an unserved
        // currency is not marked out of date.
        EXPECT_EQ(bitcoinDate, QColor(Qt::darkGray));
        pumpEventsFor(50);
    }
    // The bitcoin service was never asked.
    for (const std::string& target : m_server.targets())
        EXPECT_EQ(target.find("/ticker/"), std::string::npos) << target;
    saveScreenshot(m_window, "numerals-currencies-refused-rate");
}

TEST_F(NumeralsCurrencies, ANarrowPanelCollapsesTheScopeBarIntoAPopUp) {
    NBCurrenciesViewController* panel = openCurrencies();
    MGScopeBar* bar = panel->scopeBar();
    // At 700 pixels the group shows as separate buttons.
    bar->resize(700, MGScopeBar::kBarHeight);
    EXPECT_FALSE(bar->groupIsCollapsed(0));
    // A width only 60 pixels beyond the base-currency view collapses group 0 into a pop-up button
    // titled with its selected item.
    bar->resize(panel->baseCurrencyView()->width() + 60, MGScopeBar::kBarHeight);
    ASSERT_TRUE(bar->groupIsCollapsed(0));
    QPushButton* popup = bar->popupButtonForGroupAtIndex(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->text(), "Favourites");
    saveScreenshot(bar, "numerals-scope-bar-collapsed");
    // Widening the bar again restores the buttons, and the selection survives the collapse.
    bar->resize(700, MGScopeBar::kBarHeight);
    EXPECT_FALSE(bar->groupIsCollapsed(0));
    EXPECT_TRUE(bar->buttonForItem("favouriteCurrencies", 0)->isChecked());
}

}  // namespace
