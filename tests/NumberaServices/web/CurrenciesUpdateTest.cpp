// The whole rate update against a local server: requests, fall-through from the CSV service to
// the data service, partial and total failure, rates applied to currencies and units.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "CurrenciesTestSupport.h"
#include "LocalWebServer.h"
#include "NKNotifications.h"
#include "WebTestSupport.h"

namespace {

// Runs the currency manager's web update end to end against a LocalWebServer. It checks which of
// the three closing notifications it posts, which rates, unit factors and dates it applies, and
// which request targets reached the server. Each UpdateRow says where the CSV and data services
// point, what each route answers and what should follow. The loop builds a fresh server,
// ServiceAddresses and CurrenciesFixture per row, calls updateRatesFromWeb and pumps the fixture's
// manual queue until isUpdating turns false. The later tests cover a second request during a
// running update, the automatic schedule counted from the last update, and stopUpdating discarding
// a running update.
enum class Where { Server, Refused, Nowhere };
using Reply = std::optional<LocalWebServer::Reply>;
using Rates = std::map<std::u16string, std::u16string>;

// Paths the server is routed on; the two targets are the full path and query the manager is
// expected to request for EUR, GBP and JPY against a USD base, and only the data target lists USD
// itself.
const std::string kQuotesPath = "/d/quotes.csv";
const std::string kDataPath = "/numbera/data/currencies.php";
// Only routed by path; rows that expect a bitcoin request spell this path out as a target
// themselves.
const std::string kBitcoinPath = "/ticker/global/USD/";
const std::string kQuotesTarget = "/d/quotes.csv?s=USDEUR=X+USDGBP=X+USDJPY=X&f=sl1&e=.csv";
const std::string kDataTarget = "/numbera/data/currencies.php?base=USD&currencies=EUR,GBP,JPY,USD";
// The rates the fixture holds before any update; rows whose sources fail expect these strings
// unchanged, BTC included.
const Rates kDefaultRates = {
    {u"EUR", u"0.9"}, {u"GBP", u"0.8"}, {u"JPY", u"150"}, {u"BTC", u"0.00002"}};

// One case of the update table; the loop turns it into server routes, service addresses and the
// expected notification, rates and targets.
struct UpdateRow {
    const char* what;
    bool bitcoinEnabled;
    // Where the CSV and data service addresses point; a quotesAt of Nowhere leaves all three
    // addresses unset.
    Where quotesAt, dataAt;
    // A nullopt reply leaves that path unrouted on the server.
    Reply quotes, data, bitcoin;
    std::string outcome;
    // The object the partial-failure notification must carry, in this order; ignored for the other
    // outcomes.
    std::vector<std::u16string> failedCodes;
    Rates rates;
    // The loop sorts both this list and the server's targets before comparing them, so rows may
    // list targets in any order.
    std::vector<std::string> targets;  // sorted
    // False leaves the bitcoin address unset even when bitcoinEnabled is true, which the table
    // expects to end in success, not partial failure.
    bool bitcoinConfigured = true;
};

// Refused gives a loopback URL on refusedPort, where the tests expect the connection to be
// refused; both other values give the live server's origin, and the caller never calls this when
// quotesAt is Nowhere.
std::string origin(Where where, const LocalWebServer& server) {
    if (where == Where::Refused)
        return "http://127.0.0.1:" + std::to_string(LocalWebServer::refusedPort());
    return server.origin();
}

TEST(CurrenciesUpdate, TheUpdateRoadEndsInOneOfThreeNotifications) {
    using S = LocalWebServer;
    // The CSV and data services give different digits for EUR, GBP and JPY, so a row can tell
    // which source was applied; BTC keeps its default in both because neither service supplies it.
    const Rates csvRates = {
        {u"EUR", u"0.9123"}, {u"GBP", u"0.7871"}, {u"JPY", u"147.25"}, {u"BTC", u"0.00002"}};
    const Rates dataRates = {
        {u"EUR", u"0.9200"}, {u"GBP", u"0.7900"}, {u"JPY", u"148.10"}, {u"BTC", u"0.00002"}};
    // The BTC value expected once the bitcoin service answers, compared as the full string, so its
    // sixteen decimal places matter.
    Rates csvWithBitcoin = csvRates;
    csvWithBitcoin[u"BTC"] = u"0.0000250000000000";
    Rates defaultsWithBitcoin = kDefaultRates;
    defaultsWithBitcoin[u"BTC"] = u"0.0000250000000000";
    // The thousandfold row shows the bound: EUR going from 0.9 to 901 is about 1001-fold and is
    // refused, GBP going from 0.8 to 0.0009 is about 889-fold and is taken, and 1e308 for JPY is
    // refused. A CSV reply with no usable rate at all falls through to the data service, while one
    // with some usable rates ends in partial failure that names the rest. When the CSV reply
    // stalls and the data address is refused, only the quotes target reaches the server.
    const std::vector<UpdateRow> rows = {
        {"the csv service answers",
         false,
         Where::Server,
         Where::Server,
         S::fixture("currencies-quotes.csv"),
         std::nullopt,
         std::nullopt,
         NKCurrenciesSuccessfullyUpdated,
         {},
         csvRates,
         {kQuotesTarget}},
        {"csv 500, the data service answers",
         false,
         Where::Server,
         Where::Server,
         S::fixture("service-error.html", 500),
         S::fixture("currencies-data.json"),
         std::nullopt,
         NKCurrenciesSuccessfullyUpdated,
         {},
         dataRates,
         {kDataTarget, kQuotesTarget}},
        {"csv sends html, data an empty 200",
         false,
         Where::Server,
         Where::Server,
         S::fixture("service-error.html"),
         S::fixture("empty.txt"),
         std::nullopt,
         NKCurrenciesUpdateFailed,
         {},
         kDefaultRates,
         {kDataTarget, kQuotesTarget}},
        {"csv slower than the time-out, data refused",
         false,
         Where::Server,
         Where::Refused,
         S::stalled(),
         std::nullopt,
         std::nullopt,
         NKCurrenciesUpdateFailed,
         {},
         kDefaultRates,
         {kQuotesTarget}},
        {"csv rates of 0 and -1 keep the old rates and are named",
         false,
         Where::Server,
         Where::Server,
         S::fixture("currencies-quotes-bad-rates.csv"),
         std::nullopt,
         std::nullopt,
         NKCurrenciesUpdatePartiallyFailed,
         {u"GBP", u"JPY"},
         {{u"EUR", u"0.9123"}, {u"GBP", u"0.8"}, {u"JPY", u"150"}, {u"BTC", u"0.00002"}},
         {kQuotesTarget}},
        {"a rate moved a thousandfold is refused, one moved less is taken",
         false,
         Where::Server,
         Where::Server,
         S::text(200, "\"USDEUR=X\",901\n\"USDGBP=X\",0.0009\n\"USDJPY=X\",1e308\n"),
         std::nullopt,
         std::nullopt,
         NKCurrenciesUpdatePartiallyFailed,
         {u"EUR", u"JPY"},
         {{u"EUR", u"0.9"}, {u"GBP", u"0.0009"}, {u"JPY", u"150"}, {u"BTC", u"0.00002"}},
         {kQuotesTarget}},
        {"a csv reply without one usable rate falls through to the data service",
         false,
         Where::Server,
         Where::Server,
         S::text(200, "\"USDEUR=X\",N/A\n\"USDGBP=X\",0\n"),
         S::fixture("currencies-data.json"),
         std::nullopt,
         NKCurrenciesSuccessfullyUpdated,
         {},
         dataRates,
         {kDataTarget, kQuotesTarget}},
        {"a reply that omits a currency names it",
         false,
         Where::Server,
         Where::Server,
         S::text(200, "\"USDEUR=X\",0.9123\n\"USDJPY=X\",147.25\n"),
         std::nullopt,
         std::nullopt,
         NKCurrenciesUpdatePartiallyFailed,
         {u"GBP"},
         {{u"EUR", u"0.9123"}, {u"GBP", u"0.8"}, {u"JPY", u"147.25"}, {u"BTC", u"0.00002"}},
         {kQuotesTarget}},
        {"no bitcoin service configured is no failure",
         true,
         Where::Server,
         Where::Server,
         S::fixture("currencies-quotes.csv"),
         std::nullopt,
         std::nullopt,
         NKCurrenciesSuccessfullyUpdated,
         {},
         csvRates,
         {kQuotesTarget},
         false},
        {"only the bitcoin service fails",
         true,
         Where::Server,
         Where::Server,
         S::fixture("currencies-quotes.csv"),
         std::nullopt,
         S::fixture("service-error.html", 500),
         NKCurrenciesUpdatePartiallyFailed,
         {u"BTC"},
         csvRates,
         {"/ticker/global/USD/", kQuotesTarget}},
        {"the bitcoin price is zero",
         true,
         Where::Server,
         Where::Server,
         S::fixture("currencies-quotes.csv"),
         std::nullopt,
         S::fixture("bitcoin-zero.json"),
         NKCurrenciesUpdatePartiallyFailed,
         {u"BTC"},
         csvRates,
         {"/ticker/global/USD/", kQuotesTarget}},
        {"only the bitcoin service answers",
         true,
         Where::Server,
         Where::Server,
         S::fixture("service-error.html", 500),
         S::fixture("service-error.html", 500),
         S::fixture("bitcoin.json"),
         NKCurrenciesUpdatePartiallyFailed,
         {u"EUR", u"GBP", u"JPY"},
         defaultsWithBitcoin,
         {kDataTarget, kQuotesTarget, "/ticker/global/USD/"}},
        {"every source answers",
         true,
         Where::Server,
         Where::Server,
         S::fixture("currencies-quotes.csv"),
         std::nullopt,
         S::fixture("bitcoin.json"),
         NKCurrenciesSuccessfullyUpdated,
         {},
         csvWithBitcoin,
         {kQuotesTarget, "/ticker/global/USD/"}},
        {"no service configured",
         true,
         Where::Nowhere,
         Where::Nowhere,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         NKCurrenciesUpdateFailed,
         {},
         kDefaultRates,
         {}},
    };
    // Each row gets its own log, server and fixture, so routes, recorded targets and notifications
    // never carry over from the previous row.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CapturedLog log;
        LocalWebServer server;
        if (row.quotes) server.route(kQuotesPath, *row.quotes);
        if (row.data) server.route(kDataPath, *row.data);
        if (row.bitcoin) server.route(kBitcoinPath, *row.bitcoin);
        // Derived from quotesAt alone; no row sets only dataAt to Nowhere.
        const bool configured = row.quotesAt != Where::Nowhere;
        // The addresses are quotes, data and bitcoin origins, then a time-out; kStalledCaseTimeOut
        // is what lets the stalled CSV row end.
        ServiceAddresses services(
            configured ? std::optional(origin(row.quotesAt, server)) : std::nullopt,
            configured ? std::optional(origin(row.dataAt, server)) : std::nullopt,
            configured && row.bitcoinConfigured ? std::optional(server.origin()) : std::nullopt,
            kStalledCaseTimeOut);
        // bitcoinEnabled goes to the fixture; rows with it false expect no request for the bitcoin
        // path even though that address is set.
        CurrenciesFixture f(row.bitcoinEnabled);
        // Kept so a total failure can be checked to leave the EUR unit factor exactly as it was.
        const auto factorsBefore = std::map<std::u16string, std::optional<std::u16string>>{
            {u"EUR", f.factor(u"EUR")}, {u"GBP", f.factor(u"GBP")}};
        // Moving the clock gives the update its own time, which is then compared with
        // lastCurrencyUpdateDate and with EUR's source date.
        f.time.clock->advance(1000);
        const NSTimeInterval requestedAt = f.time.now();

        f.manager->updateRatesFromWeb();
        // ASSERT ends the row here if the update never ends, since every later check needs the
        // final state.
        ASSERT_TRUE(pumpUntil(*f.time.queue, [&] { return !f.manager->isUpdating(); }));

        // Exactly two posts are expected: the begin notification, then the row's outcome, in that
        // order.
        EXPECT_EQ(f.recorder.names(),
                  (std::vector<std::string>{NKCurrenciesWillBeginUpdateFromWeb, row.outcome}));
        const NSNotification* end = f.recorder.last(row.outcome);
        ASSERT_NE(end, nullptr);
        // Partial failure carries the failed codes as its object, while total failure carries
        // none.
        if (row.outcome == NKCurrenciesUpdatePartiallyFailed) {
            EXPECT_EQ(end->objectAs<std::vector<std::u16string>>(), row.failedCodes);
        }
        if (row.outcome == NKCurrenciesUpdateFailed) {
            EXPECT_FALSE(end->object.has_value());
        }
        // Rates are compared as strings, so formatting counts, e.g. "0.9123" and not "0.912300";
        // USD as the base must read "1.00" in every row.
        for (const auto& [code, rate] : row.rates)
            EXPECT_EQ(f.rate(code.c_str()), rate) << NKUTF8(code);
        EXPECT_EQ(f.rate(u"USD"), u"1.00");

        // The order in which requests reach the server is not checked, only which targets arrived.
        auto targets = server.targets();
        std::sort(targets.begin(), targets.end());
        auto expectedTargets = row.targets;
        std::sort(expectedTargets.begin(), expectedTargets.end());
        EXPECT_EQ(targets, expectedTargets);

        // Any outcome other than total failure counts as success here, so a partial failure still
        // moves lastCurrencyUpdateDate to requestedAt.
        const bool anySuccess = row.outcome != NKCurrenciesUpdateFailed;
        EXPECT_EQ(f.manager->lastCurrencyUpdateDate(), anySuccess ? requestedAt : kDefaultsDate);
        // A partial success reaches the units as well.
        if (anySuccess && row.rates.at(u"EUR") == u"0.9123") {
            EXPECT_EQ(f.factor(u"EUR"), std::optional<std::u16string>(u"1/0.9123"));
            EXPECT_EQ(f.manager->currencyWithCode(u"EUR")->sourceDate(), requestedAt);
        } else if (!anySuccess) {
            EXPECT_EQ(f.factor(u"EUR"), factorsBefore.at(u"EUR"));
        }
        // GBP still at 0.8 means the old rate was kept, and its source date must stay
        // kDefaultsDate, not be stamped with the update time.
        if (row.rates.at(u"GBP") == u"0.8") {
            EXPECT_EQ(f.manager->currencyWithCode(u"GBP")->sourceDate(), kDefaultsDate);
        }
        // The panel marks a currency out of date only when an update asks a service for it.
        EXPECT_EQ(f.manager->fetchesRateOf(*f.manager->currencyWithCode(u"BTC")),
                  configured && row.bitcoinConfigured);
        // EUR counts as fetched whenever any service is configured, whereas BTC also needs the
        // bitcoin address.
        EXPECT_EQ(f.manager->fetchesRateOf(*f.manager->currencyWithCode(u"EUR")), configured);
        // Picked out by its label; the update must write a single warning line that names each
        // unusable rate together with its value.
        if (std::string(row.what).find("0 and -1") != std::string::npos) {
            // One line for the update, naming the unusable rates.
            EXPECT_EQ(log.count("Warning: invalid rate"), 1u);
            EXPECT_TRUE(log.contains("JPY (0)"));
            EXPECT_TRUE(log.contains("GBP (-1)"));
        }
    }
}

// A second call in the same turn must be refused with a log line and no second begin notification;
// a call after the first update ends is taken.
TEST(CurrenciesUpdate, ASecondRequestWhileOneRunsIsRefusedAtOnce) {
    CapturedLog log;
    LocalWebServer server;
    server.route(kQuotesPath, LocalWebServer::fixture("currencies-quotes.csv"));
    // No time-out is given here, unlike the table, since the only route answers at once.
    ServiceAddresses services(server.origin(), server.origin(), server.origin());
    CurrenciesFixture f;
    f.manager->updateRatesFromWeb();
    f.manager->updateRatesFromWeb();  // same turn of the main loop
    // Checked before pumping: the refusal is logged at the time of the second call.
    EXPECT_TRUE(log.contains("Already updating currencies"));
    EXPECT_EQ(f.recorder.count(NKCurrenciesWillBeginUpdateFromWeb), 1u);
    ASSERT_TRUE(pumpUntil(*f.time.queue, [&] { return !f.manager->isUpdating(); }));
    // One target proves that the refused call sent no request.
    EXPECT_EQ(server.targets().size(), 1u);
    EXPECT_EQ(f.recorder.count(NKCurrenciesSuccessfullyUpdated), 1u);

    // Once the update has ended the next one is taken.
    f.manager->updateRatesFromWeb();
    ASSERT_TRUE(pumpUntil(*f.time.queue, [&] { return !f.manager->isUpdating(); }));
    EXPECT_EQ(f.recorder.count(NKCurrenciesSuccessfullyUpdated), 2u);
    // The second accepted update sends its own request, giving two in total.
    EXPECT_EQ(server.targets().size(), 2u);
}

// The first row implies an interval of 3600 + 18000 = 21600 seconds counted from the last update;
// a day-old update is already overdue, and the row expects the first firing one second after the
// schedule is turned on.
TEST(CurrenciesUpdate, TheScheduleRunsFromTheLastUpdate) {
    struct Row {
        const char* what;
        NSTimeInterval lastUpdateAgo;  // seconds before now
        NSTimeInterval firstFiring;    // seconds from now
    };
    const std::vector<Row> rows = {
        {"an update one hour ago", 3600, 18000},
        {"an update a day ago", 86400, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // With no addresses, no request goes out, but each update still posts its begin
        // notification, which is what is counted.
        ServiceAddresses services(std::nullopt, std::nullopt, std::nullopt);
        CurrenciesFixture f;
        // The clock is placed relative to kDefaultsDate, so the defaults' date acts as the last
        // update.
        f.time.clock->set(kDefaultsDate + row.lastUpdateAgo);
        f.manager->setAutomaticallyUpdatesValuesFromWeb(true);
        ASSERT_NE(f.manager->updateTimer(), nullptr);
        // Half a second short of the expected firing nothing has begun, and the next half second
        // brings the first update.
        f.time.advance(row.firstFiring - 0.5);
        EXPECT_EQ(f.recorder.count(NKCurrenciesWillBeginUpdateFromWeb), 0u);
        f.time.advance(0.5);
        EXPECT_EQ(f.recorder.count(NKCurrenciesWillBeginUpdateFromWeb), 1u);
        ASSERT_TRUE(pumpUntil(*f.time.queue, [&] { return !f.manager->isUpdating(); }));
        // After the first firing, updates follow one kUpdateInterval apart.
        f.time.advance(NKCurrenciesManager::kUpdateInterval);
        EXPECT_EQ(f.recorder.count(NKCurrenciesWillBeginUpdateFromWeb), 2u);
        ASSERT_TRUE(pumpUntil(*f.time.queue, [&] { return !f.manager->isUpdating(); }));

        // Turning the schedule off must drop the timer; two more intervals pass without a further
        // update.
        f.manager->setAutomaticallyUpdatesValuesFromWeb(false);
        EXPECT_EQ(f.manager->updateTimer(), nullptr);
        f.time.advance(2 * NKCurrenciesManager::kUpdateInterval);
        EXPECT_EQ(f.recorder.count(NKCurrenciesWillBeginUpdateFromWeb), 2u);
    }
}

// The first launch asks for rates right after loading, while the schedule of old rates would
// ask a second later: the update asked for counts as the schedule's, so the rates are fetched
// once, and next an interval later.
TEST(CurrenciesUpdate, AnUpdateAskedForCountsAsTheSchedules) {
    ServiceAddresses services(std::nullopt, std::nullopt, std::nullopt);
    CurrenciesFixture f;
    // Three intervals past the defaults' date, the schedule is overdue as soon as it is turned on.
    f.time.clock->set(kDefaultsDate + 3 * NKCurrenciesManager::kUpdateInterval);
    f.manager->setAutomaticallyUpdatesValuesFromWeb(true);
    // Asked for in the same turn as turning the schedule on; the count of one shows the overdue
    // firing does not add a second update.
    f.manager->updateRatesFromWeb();
    EXPECT_EQ(f.recorder.count(NKCurrenciesWillBeginUpdateFromWeb), 1u);
    ASSERT_TRUE(pumpUntil(*f.time.queue, [&] { return !f.manager->isUpdating(); }));
    // One second short of a full interval after the asked-for update, nothing more has begun; the
    // next second brings the second update.
    f.time.advance(NKCurrenciesManager::kUpdateInterval - 1);
    EXPECT_EQ(f.recorder.count(NKCurrenciesWillBeginUpdateFromWeb), 1u);
    f.time.advance(1);
    EXPECT_EQ(f.recorder.count(NKCurrenciesWillBeginUpdateFromWeb), 2u);
    ASSERT_TRUE(pumpUntil(*f.time.queue, [&] { return !f.manager->isUpdating(); }));
}

TEST(CurrenciesUpdate, AStoppedManagerAppliesNothingFromARunningUpdate) {
    LocalWebServer server;
    server.route(kQuotesPath, LocalWebServer::stalled());
    // The five-second time-out keeps the stalled request open while the manager is stopped.
    ServiceAddresses services(server.origin(), std::nullopt, std::nullopt, 5.0);
    CurrenciesFixture f;
    f.manager->updateRatesFromWeb();
    // Waiting until the request has reached the server ensures stopUpdating hits a transfer in
    // flight.
    ASSERT_TRUE(pumpUntil(*f.time.queue, [&] { return server.targets().size() == 1; }));
    f.manager->stopUpdating();
    ASSERT_TRUE(pumpUntil(*f.time.queue, [&] { return !f.manager->isUpdating(); }));
    // After the stop, no outcome notification follows the begin, and EUR keeps its default 0.9.
    EXPECT_EQ(f.recorder.names(), std::vector<std::string>{NKCurrenciesWillBeginUpdateFromWeb});
    EXPECT_EQ(f.rate(u"EUR"), u"0.9");
}

}  // namespace
