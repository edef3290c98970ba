// Price downloads and ticker look-ups against a local server: the CSV service first, the data
// service second, every failure ending in one notification, and bad prices never applied.
#include <gtest/gtest.h>

#include <algorithm>

#include "LocalWebServer.h"
#include "NKNotifications.h"
#include "NKStockTickerValidator.h"
#include "StocksTestSupport.h"
#include "WebTestSupport.h"

namespace {

using Text = std::optional<std::u16string>;
using Reply = std::optional<LocalWebServer::Reply>;
// Checks the stocks manager's price downloads and NKStockTickerValidator against a LocalWebServer.
// Each DownloadRow sets where both services point, what the CSV and data routes answer, and the
// single notification, prices, VOD.L variable value and request targets expected. The loop adds
// four stocks, clears recorded posts, calls downloadLatestStockPrices and pumps until the first
// post. Later tests cover a zero price from the data service, the hourly schedule, and the
// validator's delegate calls for found, missing, failed and cancelled look-ups.
enum class Where { Server, Refused, Nowhere };

const std::string kQuotesPath = "/d/quotes.csv";
const std::string kDataPath = "/numbera/data/stocks2.2.php";
// Tickers appear in the order the stocks are added, with "^" percent-encoded as %5E.
const std::string kQuotesTarget = "/d/quotes.csv?s=+AAPL+VOD.L+%5EDJI+ZZZZ&f=snl1";
const std::string kDataTarget = "/numbera/data/stocks2.2.php?symbols=AAPL,VOD.L,%5EDJI,ZZZZ";

// One case of the download table; the loop turns it into routes, addresses and expectations.
struct DownloadRow {
    const char* what;
    Where at;
    Reply quotes, data;
    std::string outcome;
    // Whether a total failure's notification carries an object; the table expects one only when
    // both addresses are refused or none is configured.
    bool errorObject;
    // Prices of AAPL, VOD.L, ^DJI, ZZZZ afterwards, and the variable of VOD.L.
    std::vector<Text> prices;
    // The VOD.L variable holds its price divided by 100: 71.52 gives 0.7152, 1234.5 gives 12.345,
    // and the starting 1000 gives 10.
    Text vodafoneVariable;
    std::vector<std::string> targets;
    std::vector<std::u16string> failed = {};  // named by a partial failure
};

// Refused gives a loopback URL on refusedPort; the caller skips this for Nowhere.
std::string originFor(Where where, const LocalWebServer& server) {
    return where == Where::Refused
               ? "http://127.0.0.1:" + std::to_string(LocalWebServer::refusedPort())
               : server.origin();
}

TEST(StocksUpdate, ADownloadEndsInExactlyOneNotification) {
    using S = LocalWebServer;
    // The starting prices of the four stocks; rows that end in total failure expect them
    // unchanged.
    const std::vector<Text> before = {u"100", u"1000", u"30000", u"5.00"};
    // ZZZZ going from 5.00 to 5250.5 is a 1050-fold change and is refused, while 5.25 is taken.
    // The recorded CSV fixture leaves ZZZZ at 5.00 and names it. The data fixture leaves ^DJI at
    // 30000 and names it along with ZZZZ. Rows whose services answer expect the CSV target first,
    // then the data target, and no target when both addresses are refused or none is set.
    const std::vector<DownloadRow> rows = {
        {"the csv service answers",
         Where::Server,
         S::fixture("stocks-quotes.csv"),
         std::nullopt,
         NKStocksUpdatePartiallyFailed,
         false,
         {u"189.95", u"71.52", u"37689.54", u"5.00"},
         u"0.7152",
         {kQuotesTarget},
         {u"ZZZZ"}},
        {"csv html, the data service answers",
         Where::Server,
         S::fixture("service-error.html"),
         S::fixture("stocks-data.json"),
         NKStocksUpdatePartiallyFailed,
         false,
         {u"190.10", u"1234.5", u"30000", u"5.00"},
         u"12.345",
         {kQuotesTarget, kDataTarget},
         {u"^DJI", u"ZZZZ"}},
        {"every price the csv service gives is usable",
         Where::Server,
         S::text(200,
                 "\"AAPL\",\"Apple\",189.95\n\"VOD.L\",\"Vodafone\",71.52\n"
                 "\"^DJI\",\"Dow\",37689.54\n\"ZZZZ\",\"Z\",5.25\n"),
         std::nullopt,
         NKStocksSuccessfulyUpdated,
         false,
         {u"189.95", u"71.52", u"37689.54", u"5.25"},
         u"0.7152",
         {kQuotesTarget}},
        {"a price a thousandfold off is refused and named",
         Where::Server,
         S::text(200,
                 "\"AAPL\",\"Apple\",189.95\n\"VOD.L\",\"Vodafone\",71.52\n"
                 "\"^DJI\",\"Dow\",37689.54\n\"ZZZZ\",\"Z\",5250.5\n"),
         std::nullopt,
         NKStocksUpdatePartiallyFailed,
         false,
         {u"189.95", u"71.52", u"37689.54", u"5.00"},
         u"0.7152",
         {kQuotesTarget},
         {u"ZZZZ"}},
        {"csv 500, data an empty 200",
         Where::Server,
         S::fixture("service-error.html", 500),
         S::fixture("empty.txt"),
         NKStocksUpdateFailed,
         false,
         before,
         u"10",
         {kQuotesTarget, kDataTarget}},
        {"csv slower than the time-out, data malformed",
         Where::Server,
         S::stalled(),
         S::fixture("stocks-data-number-price.json"),
         NKStocksUpdateFailed,
         false,
         before,
         u"10",
         {kQuotesTarget, kDataTarget}},
        {"both refused",
         Where::Refused,
         std::nullopt,
         std::nullopt,
         NKStocksUpdateFailed,
         true,
         before,
         u"10",
         {}},
        {"no service configured",
         Where::Nowhere,
         std::nullopt,
         std::nullopt,
         NKStocksUpdateFailed,
         true,
         before,
         u"10",
         {}},
    };
    // Each row gets its own log, server and fixture, so nothing carries over between rows.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CapturedLog log;
        LocalWebServer server;
        if (row.quotes) server.route(kQuotesPath, *row.quotes);
        if (row.data) server.route(kDataPath, *row.data);
        const bool configured = row.at != Where::Nowhere;
        // Both services share one origin, and no bitcoin address is given.
        ServiceAddresses services(
            configured ? std::optional(originFor(row.at, server)) : std::nullopt,
            configured ? std::optional(originFor(row.at, server)) : std::nullopt, std::nullopt,
            kStalledCaseTimeOut);
        StocksFixture f;
        f.manager->addStocks(
            {f.stock(u"apple", u"AAPL", u"100"), f.stock(u"vodafone", u"VOD.L", u"1000"),
             f.stock(u"dow", u"^DJI", u"30000"), f.stock(u"zzzz", u"ZZZZ", u"5.00")});
        // Clears the posts made while the stocks were added, so only the download's notification
        // is counted.
        f.recorder.posts.clear();
        // Adding stocks sets lastUpdateDate; a total failure must leave it at this value.
        const NSTimeInterval addedAt = *f.manager->lastUpdateDate();
        // Moving the clock lets a successful download's date differ from addedAt.
        f.time.clock->advance(100);

        f.manager->downloadLatestStockPrices();
        // The flag must be set as soon as the call returns, before any pumping.
        EXPECT_TRUE(f.manager->stockUpdateInProgress());
        ASSERT_TRUE(pumpUntil(*f.time.queue, [&] { return !f.recorder.posts.empty(); }));
        // Drains what is queued behind the first post, so the names check below can prove there
        // was exactly one.
        f.time.queue->runPending();

        EXPECT_EQ(f.recorder.names(), std::vector<std::string>{row.outcome});
        EXPECT_FALSE(f.manager->stockUpdateInProgress());
        const auto& end = f.recorder.posts.front();
        if (row.outcome == NKStocksUpdateFailed) {
            EXPECT_EQ(end.object.has_value(), row.errorObject);
            // A partial failure counts as success for the date, which moves to the current time.
            EXPECT_EQ(f.manager->lastUpdateDate(), addedAt);
        } else {
            EXPECT_EQ(f.manager->lastUpdateDate(), f.time.now());
        }
        if (row.outcome == NKStocksUpdatePartiallyFailed) {
            EXPECT_EQ(end.objectAs<std::vector<std::u16string>>(), row.failed);
        }
        const char16_t* tickers[] = {u"AAPL", u"VOD.L", u"^DJI", u"ZZZZ"};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(f.stockWithTicker(tickers[i])->value(), row.prices[i]) << NKUTF8(tickers[i]);
        EXPECT_EQ(f.listedValue(u"vodafone"), row.vodafoneVariable);
        EXPECT_EQ(f.listedValue(u"zzzz"), row.prices[3]);
        // The VOD.L variable keeps its GBP unit in every row.
        EXPECT_EQ(f.listed(u"vodafone")->unit()->identifier(), Text(u"GBP"));
        auto targets = server.targets();
        // Compared unsorted: the CSV service must be asked before the data service.
        EXPECT_EQ(targets, row.targets);
    }
}

TEST(StocksUpdate, AZeroPriceFromTheDataServiceKeepsTheLastGoodOne) {
    LocalWebServer server;
    server.route(kQuotesPath, LocalWebServer::fixture("service-error.html", 500));
    server.route(kDataPath, LocalWebServer::fixture("stocks-data.json"));
    ServiceAddresses services(server.origin(), server.origin(), std::nullopt);
    CapturedLog log;
    StocksFixture f;
    // ZZZZ gets a zero price from the data fixture while AAPL gets a usable one, so the update is
    // partial.
    f.manager->addStocks({f.stock(u"zzzz", u"ZZZZ", u"5.00"), f.stock(u"apple", u"AAPL", u"1")});
    f.manager->downloadLatestStockPrices();
    ASSERT_TRUE(pumpUntil(*f.time.queue, [&] { return !f.manager->stockUpdateInProgress(); }));
    // The price that came is taken, and the one that did not is named.
    ASSERT_EQ(f.recorder.count(NKStocksUpdatePartiallyFailed), 1u);
    EXPECT_EQ(
        f.recorder.last(NKStocksUpdatePartiallyFailed)->objectAs<std::vector<std::u16string>>(),
        std::vector<std::u16string>{u"ZZZZ"});
    // Both the stock and its listed variable keep the last good price.
    EXPECT_EQ(f.stockWithTicker(u"ZZZZ")->value(), Text(u"5.00"));
    EXPECT_EQ(f.listedValue(u"zzzz"), Text(u"5.00"));
    EXPECT_EQ(f.stockWithTicker(u"AAPL")->value(), Text(u"190.10"));
    // The warning gives the refused price with two decimals.
    EXPECT_TRUE(log.contains("Warning: Unusable price (0.00) for ZZZZ"));
}

TEST(StocksUpdate, PricesDownloadHourlyFromTheLastUpdate) {
    ServiceAddresses services(std::nullopt, std::nullopt, std::nullopt);
    StocksFixture f;
    // Automatic downloads start off.
    EXPECT_FALSE(f.manager->automaticallyDownloadsStockPrices());
    f.manager->addStock(f.stock(u"apple", u"AAPL", u"1"));
    // Adding the stock sets the last update; turning the schedule on 600 seconds later must still
    // fire 3600 seconds after the add, i.e. 2999 + 1 seconds from now.
    f.time.clock->advance(600);
    f.manager->setAutomaticallyDownloadsStockPrices(true);
    f.recorder.posts.clear();
    f.time.advance(2999);
    EXPECT_EQ(f.recorder.count(NKStocksUpdateFailed), 0u);
    // Without addresses both sources fail on the main queue within the same turn.
    f.time.advance(1);
    EXPECT_EQ(f.recorder.count(NKStocksUpdateFailed), 1u);
    EXPECT_FALSE(f.manager->stockUpdateInProgress());
    // Later downloads come one kUpdateInterval apart.
    f.time.advance(NKStocksManager::kUpdateInterval);
    ASSERT_TRUE(
        pumpUntil(*f.time.queue, [&] { return f.recorder.count(NKStocksUpdateFailed) == 2; }));
    f.manager->setAutomaticallyDownloadsStockPrices(false);
    // Once the schedule is off, three intervals pass without another download.
    f.time.advance(3 * NKStocksManager::kUpdateInterval);
    EXPECT_EQ(f.recorder.count(NKStocksUpdateFailed), 2u);
}

// Records each delegate callback as a line of text; answersErrors is what
// respondsToDidEncounterError returns, so a test can turn error reports off.
struct ValidatorDelegate : NKStockTickerValidatorDelegate {
    std::vector<std::string> events;
    std::shared_ptr<NKStock> found;
    bool answersErrors = true;
    void stockValidatorDidFindStock(NKStockTickerValidator&,
                                    const std::shared_ptr<NKStock>& stock) override {
        found = stock;
        events.push_back("found " + NKUTF8(stock->ticker().value_or(u"")));
    }
    void stockValidatorDidNotFindStockWithTicker(NKStockTickerValidator&,
                                                 const std::u16string& ticker) override {
        events.push_back("not found " + NKUTF8(ticker));
    }
    bool respondsToDidEncounterError() const override { return answersErrors; }
    void stockValidatorDidEncounterError(NKStockTickerValidator&, const NSError&,
                                         const std::u16string& ticker) override {
        events.push_back("error " + NKUTF8(ticker));
    }
};

TEST(StockTickerValidator, FindsExactlyTheTickerAsTyped) {
    LocalWebServer server;
    server.route(kQuotesPath, LocalWebServer::fixture("stocks-quotes.csv"));
    ServiceAddresses services(server.origin(), std::nullopt, std::nullopt);
    ManualTime time;
    ValidatorDelegate delegate;
    // Built with nullptr and the manual queue, so look-ups finish only when that queue is pumped.
    NKStockTickerValidator validator(nullptr, time.queue);
    validator.setDelegate(&delegate);
    // Matching is case-sensitive, so "vod.l" is not found; ZZZZ is not found either, because of
    // its zero price.
    const std::vector<std::pair<std::u16string, std::string>> rows = {
        {u"VOD.L", "found VOD.L"},
        {u"vod.l", "not found vod.l"},
        {u"ZZZZ", "not found ZZZZ"},  // zero price: not a listing
        {u"^DJI", "found ^DJI"},
    };
    for (const auto& [ticker, event] : rows) {
        delegate.events.clear();
        validator.findStockWithTicker(ticker);
        ASSERT_TRUE(pumpUntil(*time.queue, [&] { return !delegate.events.empty(); }));
        EXPECT_EQ(delegate.events, std::vector<std::string>{event});
    }
    // The first and fourth look-ups each ask for one ticker, "^" encoded as %5E.
    EXPECT_EQ(server.targets()[0], "/d/quotes.csv?s=+VOD.L&f=snl1");
    EXPECT_EQ(server.targets()[3], "/d/quotes.csv?s=+%5EDJI&f=snl1");
    ASSERT_NE(delegate.found, nullptr);
    EXPECT_EQ(delegate.found->company(), Text(u"Dow Jones Industrial Average"));
    EXPECT_EQ(delegate.found->value(), Text(u"37689.54"));
    // The ^DJI listing carries no currency code, and its source date is the manual clock's current
    // time.
    EXPECT_EQ(delegate.found->currencyCode(), std::nullopt);
    EXPECT_EQ(delegate.found->sourceDate(), time.now());
}

TEST(StockTickerValidator, ACancelledLookUpLeavesTheValidatorReadyForTheNext) {
    LocalWebServer server;
    server.route(kQuotesPath, LocalWebServer::stalled());
    ServiceAddresses services(server.origin(), std::nullopt, std::nullopt, 5.0);
    ManualTime time;
    ValidatorDelegate delegate;
    NKStockTickerValidator validator(nullptr, time.queue);
    validator.setDelegate(&delegate);
    validator.findStockWithTicker(u"AAPL");
    // Cancelled right after starting, while the stalled request is still open.
    validator.cancel();
    // The route is changed to a real answer, so the next look-up can complete.
    server.route(kQuotesPath, LocalWebServer::fixture("stocks-quotes.csv"));
    CapturedLog log;
    validator.findStockWithTicker(u"AAPL");
    // No "already in progress" warning means the cancel left the validator free for a new look-up.
    EXPECT_FALSE(log.contains("Update already in progress"));
    ASSERT_TRUE(pumpUntil(*time.queue, [&] { return !delegate.events.empty(); }));
    EXPECT_EQ(delegate.events, std::vector<std::string>{"found AAPL"});
}

TEST(StockTickerValidator, FailuresGoOnlyToADelegateThatAnswersThem) {
    ServiceAddresses services("http://127.0.0.1:" + std::to_string(LocalWebServer::refusedPort()),
                              std::nullopt, std::nullopt);
    ManualTime time;
    ValidatorDelegate delegate;
    NKStockTickerValidator validator(nullptr, time.queue);
    validator.setDelegate(&delegate);
    validator.findStockWithTicker(u"AAPL");
    ASSERT_TRUE(pumpUntil(*time.queue, [&] { return !delegate.events.empty(); }));
    EXPECT_EQ(delegate.events, std::vector<std::string>{"error AAPL"});

    delegate.events.clear();
    // From here the delegate says it does not answer errors.
    delegate.answersErrors = false;
    validator.findStockWithTicker(u"AAPL");
    // Pumps for 0.3 seconds with a predicate that is never true, giving the refused request time
    // to fail without a report.
    pumpUntil(
        *time.queue, [] { return false; }, 0.3);
    EXPECT_TRUE(delegate.events.empty());

    CapturedLog log;
    // A missing ticker is logged as a warning when the call is made, before any pumping.
    validator.findStockWithTicker(std::nullopt);
    EXPECT_TRUE(log.contains("Warning: No ticker requested for validation"));
}

}  // namespace
