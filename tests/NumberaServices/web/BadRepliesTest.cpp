// A bad reply changes nothing. The environment with its real managers asks a local server for
// rates and prices; every kind of bad reply a service gives (a rate or price that is no rate,
// zero, negative, out of every bound, a thousandfold off; an empty, HTML, truncated or huge
// body; an error status; a server that never answers) leaves the stored rate or price, and the
// answers that use it, as they were after a save and the next launch's load; and the update
// ends in exactly one notification that tells of the failure.
#include <gtest/gtest.h>

#include "CurrenciesTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "LocalWebServer.h"
#include "NCBuiltins.h"
#include "NCEvaluator.h"
#include "NKCurrenciesManager.h"
#include "NKDataManagers.h"
#include "NKNotifications.h"
#include "NKStocksManager.h"
#include "NKWebUpdater.h"
#include "WebTestSupport.h"

namespace {

using Reply = LocalWebServer::Reply;

const std::string kQuotesPath = "/d/quotes.csv";
const std::string kCurrencyDataPath = "/numbera/data/currencies.php";
const std::string kStockDataPath = "/numbera/data/stocks2.2.php";
const char* const kStocksFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
    "<key>NKStocks</key><array><dict><key>name</key><string>apple</string>"
    "<key>ticker</key><string>AAPL</string><key>value</key><string>189.95</string>"
    "<key>currencyCode</key><string>USD</string></dict></array></dict></plist>";

// A bad reply: either one bad value inside a reply that is otherwise well formed, or a whole
// reply that is bad, given by both services alike.
struct BadReply {
    const char* what;
    std::optional<std::string> value;
    std::optional<Reply> whole;
};

std::vector<BadReply> badReplies() {
    Reply huge = LocalWebServer::text(200, std::string(64 * 1024 * 1024, '9'));
    return {
        {"zero", "0", std::nullopt},
        {"negative", "-1", std::nullopt},
        {"not available", "N/A", std::nullopt},
        {"not a number", "nan", std::nullopt},
        {"too large", "1e308", std::nullopt},
        {"too small", "0.0000000000000000001", std::nullopt},
        {"a thousandfold off", "4321000", std::nullopt},
        {"an empty value", "", std::nullopt},
        {"an empty body", std::nullopt, LocalWebServer::text(200, "")},
        {"an HTML page", std::nullopt, LocalWebServer::fixture("service-error.html")},
        {"a truncated body", std::nullopt, LocalWebServer::text(200, "\"USDCH")},
        {"a 64 MB body", std::nullopt, huge},
        {"HTTP 500", std::nullopt, LocalWebServer::fixture("service-error.html", 500)},
        {"a mute server", std::nullopt, LocalWebServer::stalled()},
    };
}

// One launch of the environment over the data folder, its managers updating from the server.
class Launch {
  public:
    explicit Launch(EnvironmentFixture& fixture) : m_fixture(fixture) {
        m_environment = fixture.make();
        m_environment->setModuleFactory(NKDataManagersFactory(std::make_shared<NKWebUpdater>()));
        fixture.load(*m_environment, EnvironmentFixture::resources());
        // Whatever the load's own schedule started ends first; its outcome is not the case's.
        pumpUntil(*fixture.time.queue, [&] { return idle(); });
        currencies()->setAutomaticallyUpdatesValuesFromWeb(false);
        stocks()->setAutomaticallyDownloadsStockPrices(false);
    }
    ~Launch() {
        currencies()->stopUpdating();
        stocks()->stopUpdating();
    }
    std::shared_ptr<NKCurrenciesManager> currencies() const {
        return m_environment->fullCurrenciesManager();
    }
    std::shared_ptr<NKStocksManager> stocks() const { return m_environment->fullStocksManager(); }
    bool idle() const { return !currencies()->isUpdating() && !stocks()->stockUpdateInProgress(); }
    std::u16string answer(const std::u16string& text) const {
        NCEvaluator evaluator(m_environment->unitsManager()->ncUnitManager(),
                              m_environment->variablesManager()->variableList(),
                              NCBuiltins::wordOperators());
        return evaluator.evaluateString(text).value_or(u"none");
    }
    std::u16string rate(const char16_t* code) const {
        return currencies()->currencyWithCode(code)->rate();
    }
    std::u16string price() const { return stocks()->allStocks().at(0)->value().value_or(u""); }
    void save() { EXPECT_TRUE(m_environment->saveToDirectory(m_fixture.data.path()).empty()); }

  private:
    EnvironmentFixture& m_fixture;
    std::shared_ptr<NKEnvironment> m_environment;
};

// What the user keeps of a rate or a price: the value itself and answers computed with it.
struct Kept {
    std::u16string value;
    std::vector<std::u16string> answers;
    bool operator==(const Kept&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Kept& kept) {
    out << NKUTF8(kept.value);
    for (const auto& answer : kept.answers) out << " | " << NKUTF8(answer);
    return out;
}

Kept keptRate(const Launch& launch) {
    return {launch.rate(u"CHF"),
            {launch.answer(u"1 CHF in USD"), launch.answer(u"250 USD in CHF"),
             launch.answer(u"12 CHF in GBP")}};
}

Kept keptPrice(const Launch& launch) {
    return {launch.price(), {launch.answer(u"apple * 3"), launch.answer(u"apple in EUR")}};
}

TEST(BadReplies, ARateReplyThatIsBadChangesNoRateNorAnswerAfterSaveAndRelaunch) {
    for (const BadReply& bad : badReplies()) {
        SCOPED_TRACE(bad.what);
        EnvironmentFixture fixture;
        LocalWebServer server;
        ServiceAddresses services(server.origin(), server.origin(), std::nullopt,
                                  kStalledCaseTimeOut);
        Kept before;
        {
            Launch first(fixture);
            before = keptRate(first);
            ASSERT_EQ(before.value, u"0.8420");
            if (bad.value) {
                // A good rate beside the bad one: the update is a partial one.
                server.route(kQuotesPath,
                             LocalWebServer::text(
                                 200, "\"USDEUR=X\",0.9100\n\"USDCHF=X\"," + *bad.value + "\n"));
                server.route(kCurrencyDataPath, LocalWebServer::fixture("service-error.html", 500));
            } else {
                server.route(kQuotesPath, *bad.whole);
                server.route(kCurrencyDataPath, *bad.whole);
            }
            PostRecorder posts(NotificationCenter::defaultCenter());
            first.currencies()->updateRatesFromWeb();
            ASSERT_TRUE(pumpUntil(*fixture.time.queue, [&] { return first.idle(); }));
            fixture.time.queue->runPending();

            EXPECT_EQ(keptRate(first), before);
            // Told once: one end of the update, and a partial one names the currency.
            const size_t ends = posts.count(NKCurrenciesSuccessfullyUpdated) +
                                posts.count(NKCurrenciesUpdatePartiallyFailed) +
                                posts.count(NKCurrenciesUpdateFailed);
            EXPECT_EQ(ends, 1u);
            EXPECT_EQ(posts.count(NKCurrenciesSuccessfullyUpdated), 0u);
            if (const NSNotification* partial = posts.last(NKCurrenciesUpdatePartiallyFailed)) {
                const auto failed = partial->objectAs<std::vector<std::u16string>>();
                EXPECT_NE(std::find(failed.begin(), failed.end(), u"CHF"), failed.end());
                EXPECT_EQ(first.rate(u"EUR"), u"0.9100");
            }
            first.save();
        }
        if (bad.value && !bad.value->empty())
            EXPECT_EQ(fixture.data.read("Currencies.plist").find(">" + *bad.value + "<"),
                      std::string::npos);
        Launch next(fixture);
        EXPECT_EQ(keptRate(next), before);
    }
}

TEST(BadReplies, APriceReplyThatIsBadChangesNoPriceNorAnswerAfterSaveAndRelaunch) {
    for (const BadReply& bad : badReplies()) {
        SCOPED_TRACE(bad.what);
        EnvironmentFixture fixture;
        fixture.data.write("Stocks.plist", kStocksFile);
        LocalWebServer server;
        ServiceAddresses services(server.origin(), server.origin(), std::nullopt,
                                  kStalledCaseTimeOut);
        Kept before;
        {
            Launch first(fixture);
            before = keptPrice(first);
            ASSERT_EQ(before.value, u"189.95");
            if (bad.value) {
                // Both sources give the bad price: the quote service's line, the data service's
                // member.
                server.route(kQuotesPath, LocalWebServer::text(
                                              200, "\"AAPL\",\"Apple Inc.\"," + *bad.value + "\n"));
                server.route(kStockDataPath,
                             LocalWebServer::text(
                                 200, "[[\"AAPL\",\"Apple Inc.\",\"" + *bad.value + "\"]]"));
            } else {
                server.route(kQuotesPath, *bad.whole);
                server.route(kStockDataPath, *bad.whole);
            }
            PostRecorder posts(NotificationCenter::defaultCenter());
            first.stocks()->downloadLatestStockPrices();
            ASSERT_TRUE(pumpUntil(*fixture.time.queue, [&] { return first.idle(); }));
            fixture.time.queue->runPending();

            EXPECT_EQ(keptPrice(first), before);
            EXPECT_EQ(posts.count(NKStocksUpdateFailed), 1u);
            EXPECT_EQ(posts.count(NKStocksSuccessfulyUpdated) +
                          posts.count(NKStocksUpdatePartiallyFailed),
                      0u);
            first.save();
        }
        EXPECT_NE(fixture.data.read("Stocks.plist").find("<string>189.95</string>"),
                  std::string::npos);
        Launch next(fixture);
        EXPECT_EQ(keptPrice(next), before);
    }
}

}  // namespace
