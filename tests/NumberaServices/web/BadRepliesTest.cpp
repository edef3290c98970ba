// A bad reply changes nothing. The environment with its real managers asks a local server for
// rates and prices; every kind of bad reply a service gives (a rate or price that is no rate,
// zero, negative, out of every bound, a thousandfold off; an empty, HTML, truncated or huge
// body; an error status; a server that never answers) leaves the stored rate or price, and the
// answers that use it, as they were after a save and the next launch's load; and the update
// ends in exactly one notification that tells of the failure.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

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

// One kind of value the services give, and how a case asks for it and reads what it told.
struct Subject {
    const char* dataPath;  // the data service's path; the quote service's is the same for both
    std::function<void(EnvironmentFixture&)> prepare;
    std::function<Kept(const Launch&)> kept;
    // The quote and data services' replies that carry the bad value.
    std::function<std::pair<Reply, Reply>(const std::string& value)> replies;
    std::function<void(Launch&)> update;
    // Whether the posts tell of the failure once, and only of it.
    std::function<void(const PostRecorder&, const Launch&)> toldOnce;
    const char* storedFile;
    std::string storedValue;  // as the data file holds the value before the reply
};

// Every bad reply, each in a data folder of its own: the value and its answers before the
// reply, after it, and after a save and the next launch's load are the same.
void expectBadRepliesChangeNothing(const Subject& subject) {
    for (const BadReply& bad : badReplies()) {
        SCOPED_TRACE(bad.what);
        EnvironmentFixture fixture;
        subject.prepare(fixture);
        LocalWebServer server;
        ServiceAddresses services(server.origin(), server.origin(), std::nullopt,
                                  kStalledCaseTimeOut);
        Kept before;
        {
            Launch first(fixture);
            before = subject.kept(first);
            const auto [quotes, data] =
                bad.value ? subject.replies(*bad.value) : std::pair{*bad.whole, *bad.whole};
            server.route(kQuotesPath, quotes);
            server.route(subject.dataPath, data);
            PostRecorder posts(NotificationCenter::defaultCenter());
            subject.update(first);
            ASSERT_TRUE(pumpUntil(*fixture.time.queue, [&] { return first.idle(); }));
            fixture.time.queue->runPending();
            EXPECT_EQ(subject.kept(first), before);
            subject.toldOnce(posts, first);
            first.save();
        }
        const std::string stored = fixture.data.read(subject.storedFile);
        EXPECT_NE(stored.find("<string>" + subject.storedValue + "</string>"), std::string::npos);
        if (bad.value && !bad.value->empty())
            EXPECT_EQ(stored.find(">" + *bad.value + "<"), std::string::npos);
        Launch next(fixture);
        EXPECT_EQ(subject.kept(next), before);
    }
}

TEST(BadReplies, ARateReplyThatIsBadChangesNoRateNorAnswerAfterSaveAndRelaunch) {
    Subject rates;
    rates.dataPath = kCurrencyDataPath.c_str();
    rates.prepare = [](EnvironmentFixture&) {};
    rates.kept = [](const Launch& launch) {
        return Kept{launch.rate(u"CHF"),
                    {launch.answer(u"1 CHF in USD"), launch.answer(u"250 USD in CHF"),
                     launch.answer(u"12 CHF in GBP")}};
    };
    // A good rate beside the bad one: the update is a partial one.
    rates.replies = [](const std::string& value) {
        return std::pair{
            LocalWebServer::text(200, "\"USDEUR=X\",0.9100\n\"USDCHF=X\"," + value + "\n"),
            LocalWebServer::fixture("service-error.html", 500)};
    };
    rates.update = [](Launch& launch) { launch.currencies()->updateRatesFromWeb(); };
    rates.toldOnce = [](const PostRecorder& posts, const Launch& launch) {
        EXPECT_EQ(
            posts.count(NKCurrenciesUpdatePartiallyFailed) + posts.count(NKCurrenciesUpdateFailed),
            1u);
        EXPECT_EQ(posts.count(NKCurrenciesSuccessfullyUpdated), 0u);
        // A partial failure names the currency, and the good rate beside it is taken.
        if (const NSNotification* partial = posts.last(NKCurrenciesUpdatePartiallyFailed)) {
            const auto failed = partial->objectAs<std::vector<std::u16string>>();
            EXPECT_NE(std::find(failed.begin(), failed.end(), u"CHF"), failed.end());
            EXPECT_EQ(launch.rate(u"EUR"), u"0.9100");
        }
    };
    rates.storedFile = "Currencies.plist";
    rates.storedValue = "0.8420";
    expectBadRepliesChangeNothing(rates);
}

TEST(BadReplies, APriceReplyThatIsBadChangesNoPriceNorAnswerAfterSaveAndRelaunch) {
    Subject prices;
    prices.dataPath = kStockDataPath.c_str();
    prices.prepare = [](EnvironmentFixture& fixture) {
        fixture.data.write("Stocks.plist", kStocksFile);
    };
    prices.kept = [](const Launch& launch) {
        return Kept{launch.price(), {launch.answer(u"apple * 3"), launch.answer(u"apple in EUR")}};
    };
    // Both sources give the bad price: the quote service's line, the data service's member.
    prices.replies = [](const std::string& value) {
        return std::pair{
            LocalWebServer::text(200, "\"AAPL\",\"Apple Inc.\"," + value + "\n"),
            LocalWebServer::text(200, "[[\"AAPL\",\"Apple Inc.\",\"" + value + "\"]]")};
    };
    prices.update = [](Launch& launch) { launch.stocks()->downloadLatestStockPrices(); };
    prices.toldOnce = [](const PostRecorder& posts, const Launch&) {
        EXPECT_EQ(posts.count(NKStocksUpdateFailed), 1u);
        EXPECT_EQ(
            posts.count(NKStocksSuccessfulyUpdated) + posts.count(NKStocksUpdatePartiallyFailed),
            0u);
    };
    prices.storedFile = "Stocks.plist";
    prices.storedValue = "189.95";
    expectBadRepliesChangeNothing(prices);
}

}  // namespace
