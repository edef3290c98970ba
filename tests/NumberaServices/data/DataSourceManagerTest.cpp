// What the currencies and stocks managers share, checked once over both: the schedule that sends
// each its update action, the data file written with its date and version and read back, and a
// malformed data file reported, kept and moved aside before the next save.
#include <gtest/gtest.h>

#include <functional>

#include "NKNotifications.h"
#include "StocksTestSupport.h"
#include "WebTestSupport.h"

namespace {

// One manager on its fixture, through what the two have in common.
struct Managed {
    // Keeps the whole fixture, either CurrenciesFixture or StocksFixture, alive; the pointers
    // below and every lambda point into it, so they must not be used once the last copy of this
    // Managed is gone.
    std::shared_ptr<void> fixture;
    ManualTime* time = nullptr;
    PostRecorder* recorder = nullptr;
    NKDataSourceManager* manager = nullptr;
    // The manager as its own class: what observers of one manager name as its sender.
    const void* sender = nullptr;
    std::function<void(bool)> setAutomatic;
    std::function<void()> askForUpdate, stop;
    // Gives the manager data of its own: changed rates, or two stocks.
    std::function<void()> alter;
    std::function<bool()> updating;
    std::function<std::optional<NSTimeInterval>()> lastUpdate;
    std::function<bool(const std::string&)> load;
    std::function<bool(const std::string&)> save;
    std::function<std::optional<std::string>()> partlyRead;
    // What the user keeps, as one text.
    std::function<std::string()> contents;
};

Managed currencies() {
    auto f = std::make_shared<CurrenciesFixture>();
    auto* m = f->manager.get();
    // The aggregate initialisers fill fixture, time, recorder, manager and sender in field order,
    // so reordering the fields would shift them; m is given twice, once converted to the base
    // class and once to the plain sender address.
    Managed managed{f, &f->time, &f->recorder, m, m};
    // Each lambda captures the raw manager pointer by value, which stays valid only as long as
    // managed.fixture does.
    managed.setAutomatic = [m](bool on) { m->setAutomaticallyUpdatesValuesFromWeb(on); };
    managed.askForUpdate = [m] { m->updateRatesFromWeb(); };
    managed.stop = [m] { m->stopUpdating(); };
    managed.alter = [m] {
        // Both changes show up in contents(): the rate text as 0.777 and the disabled currency as
        // " off".
        m->currencyWithCode(u"EUR")->setRate(u"0.777");
        m->currencyWithCode(u"GBP")->setEnabled(false);
    };
    managed.updating = [m] { return m->isUpdating(); };
    managed.lastUpdate = [m] { return m->lastCurrencyUpdateDate(); };
    managed.load = [m](const std::string& path) { return m->loadCurrenciesFromPath(path); };
    managed.save = [m](const std::string& path) {
        // The test on saved files reads this build entry back from the file's version info.
        return m->saveCurrenciesToPath(path, {{u"CreatorBuild", u"4000"}});
    };
    managed.partlyRead = [m] { return m->partlyReadFile(); };
    // Produces "identifier rate on; " or "identifier rate off; " for each currency in
    // allCurrencies() order, so comparing two texts also compares that order.
    managed.contents = [m] {
        std::string text;
        for (const auto& currency : m->allCurrencies())
            text += NKUTF8(currency->identifier()) + " " + NKUTF8(currency->rate()) +
                    (currency->enabled() ? " on" : " off") + "; ";
        return text;
    };
    return managed;
}

Managed stocks() {
    auto f = std::make_shared<StocksFixture>();
    auto* m = f->manager.get();
    Managed managed{f, &f->time, &f->recorder, m, m};
    managed.setAutomatic = [m](bool on) { m->setAutomaticallyDownloadsStockPrices(on); };
    managed.askForUpdate = [m] { m->downloadLatestStockPrices(); };
    managed.stop = [m] { m->stopUpdating(); };
    managed.alter = [m] {
        m->addStocks({StocksFixture::stock(u"apple", u"AAPL", u"189.95"),
                      StocksFixture::stock(u"vodafone", u"VOD.L", u"71.52")});
    };
    managed.updating = [m] { return m->stockUpdateInProgress(); };
    managed.lastUpdate = [m] { return m->lastUpdateDate(); };
    managed.load = [m](const std::string& path) { return m->loadFromPath(path); };
    managed.save = [m](const std::string& path) {
        return m->saveToPath(path, {{u"CreatorBuild", u"4000"}});
    };
    managed.partlyRead = [m] { return m->partlyReadFile(); };
    managed.contents = [m] {
        std::string text;
        // A missing ticker, name or value reads as an empty string, so such a stock still adds its
        // spaces and separator.
        for (const auto& stock : m->stocks())
            text += NKUTF8(stock->ticker().value_or(u"")) + " " +
                    NKUTF8(stock->name().value_or(u"")) + " " +
                    NKUTF8(stock->value().value_or(u"")) + "; ";
        return text;
    };
    return managed;
}

struct Kind {
    const char* name;
    std::function<Managed()> make;
    std::string action;
    NSTimeInterval interval;
    // Posted when an update begins; without the services' addresses the stocks' download
    // fails at once, so its end marks the beginning.
    const char* begunPost;
    std::string fileName;
    std::string listKey;
    std::string saveWhat;
    // A file that is there but does not read still counts as loaded for the stocks.
    bool unreadableLoads;
    std::string unreadableLog;
};

const std::vector<Kind>& kinds() {
    // Built once, on the first call; each row drives the same tests over its manager.
    static const std::vector<Kind> rows = {
        {"currencies", currencies, "updateRatesFromWeb", NKCurrenciesManager::kUpdateInterval,
         NKCurrenciesWillBeginUpdateFromWeb, "Currencies.plist", "NKCurrencies", "currencies",
         false, "Invalid currency data store error 1"},
        {"stocks", stocks, "downloadLatestStockPrices", NKStocksManager::kUpdateInterval,
         NKStocksUpdateFailed, "Stocks.plist", "NKStocks", "stocks datasource", true,
         "could not be read; it is kept and set aside before the next save"},
    };
    return rows;
}

TEST(DataSources, TheScheduleSendsTheUpdateActionAnIntervalAfterTheLastUpdate) {
    // With no service addresses the stocks download fails at once, so an update that has begun
    // ends without any web traffic.
    ServiceAddresses services(std::nullopt, std::nullopt, std::nullopt);
    for (const auto& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Managed m = kind.make();
        m.alter();
        auto& time = *m.time;
        const auto begun = [&] { return m.recorder->count(kind.begunPost); };
        // Pumps the queue until the nth begin post and then until no update is running, so the
        // next step starts with nothing in flight; false if pumpUntil gives up.
        const auto begins = [&](size_t n) {
            return pumpUntil(*time.queue, [&] { return begun() == n; }) &&
                   pumpUntil(*time.queue, [&] { return !m.updating(); });
        };
        ASSERT_TRUE(m.lastUpdate());
        const NSTimeInterval last = *m.lastUpdate();
        // Traced with interval I: the clock is now last + 600; advancing I − 600.5 reaches last +
        // I − 0.5 with nothing begun, and the last half second reaches last + I, when the update
        // fires.
        time.clock->set(last + 600);
        EXPECT_EQ(m.manager->updateTimer(), nullptr);

        m.setAutomatic(true);
        const NKRecurringTimer* timer = m.manager->updateTimer();
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->action(), kind.action);
        EXPECT_EQ(timer->interval(), kind.interval);
        EXPECT_EQ(timer->target().get(), static_cast<NKActionTarget*>(m.manager));
        // The timer counts from the manager's last update, not from the moment automatic updates
        // were switched on; that is why it fires at last + I.
        EXPECT_EQ(timer->lastFiringDate(), last);
        time.advance(kind.interval - 600 - 0.5);
        EXPECT_EQ(begun(), 0u);
        time.advance(0.5);
        ASSERT_TRUE(begins(1));

        // Asked for, the update counts as the schedule's: the next is one interval later.
        time.advance(1800);
        m.askForUpdate();
        ASSERT_TRUE(begins(2));
        // A requested update resets the timer's last firing to now, so the next scheduled one
        // comes a full interval later.
        EXPECT_EQ(m.manager->updateTimer()->lastFiringDate(), time.now());
        time.advance(kind.interval - 1);
        EXPECT_EQ(begun(), 2u);
        time.advance(1);
        ASSERT_TRUE(begins(3));

        // Switching off drops the timer, so two whole intervals pass with no new begin.
        m.setAutomatic(false);
        EXPECT_EQ(m.manager->updateTimer(), nullptr);
        time.advance(2 * kind.interval);
        EXPECT_EQ(begun(), 3u);

        // Stopped, nothing starts an update any more; another action is not the manager's.
        m.setAutomatic(true);
        m.stop();
        EXPECT_EQ(m.manager->updateTimer(), nullptr);
        // After stop() the action is still recognised and returns true, yet neither it nor
        // askForUpdate starts anything.
        EXPECT_TRUE(m.manager->performAction(kind.action, nullptr));
        m.askForUpdate();
        time.advance(2 * kind.interval);
        EXPECT_EQ(begun(), 3u);
        EXPECT_FALSE(m.manager->performAction("refresh", nullptr));

        ASSERT_FALSE(m.recorder->posts.empty());
        // rfind at 0 is a prefix test: every post whose name does not start with NKVariable must
        // name the manager as its sender.
        for (const auto& post : m.recorder->posts)
            if (post.name.rfind("NKVariable", 0) != 0)
                EXPECT_EQ(post.sender, m.sender) << post.name;
    }
}

TEST(DataSources, ASavedFileHoldsItsDateAndVersionAndReadsBack) {
    for (const auto& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        TemporaryFolder folder;
        CapturedLog log;
        const std::string path = folder.file(kind.fileName);
        Managed saved = kind.make();
        saved.alter();
        ASSERT_TRUE(saved.save(path));

        const auto root = NCPropertyListValue::readFromFile(path, nullptr);
        ASSERT_TRUE(root && root->isDictionary());
        EXPECT_TRUE(root->valueForKey(NKUTF16(kind.listKey)));
        const auto date = root->valueForKey(u"NKDataSourceDate");
        ASSERT_TRUE(date && date->isDate());
        // The stored date must equal the manager's last update; EXPECT_EQ compares the double with
        // the optional's value.
        EXPECT_EQ(date->real(), saved.lastUpdate());
        const auto version = root->valueForKey(u"NKVersionInfo");
        ASSERT_TRUE(version && version->valueForKey(u"CreatorBuild"));
        EXPECT_EQ(version->valueForKey(u"CreatorBuild")->string(), u"4000");

        Managed loaded = kind.make();
        // The loading fixture's clock is moved on 5000 seconds, so a last-update date taken from
        // the current time would not match the one in the file.
        loaded.time->clock->advance(5000);
        EXPECT_TRUE(loaded.load(path));
        EXPECT_EQ(loaded.contents(), saved.contents());
        EXPECT_EQ(loaded.lastUpdate(), saved.lastUpdate());
        EXPECT_EQ(loaded.partlyRead(), std::nullopt);

        // An empty path, and a path inside a folder that does not exist, each fail and log a
        // warning with the path quoted.
        EXPECT_FALSE(saved.save(""));
        EXPECT_TRUE(log.contains("Warning: Could not save " + kind.saveWhat + " to file ''"));
        EXPECT_FALSE(saved.save(folder.file("no such folder/" + kind.fileName)));
        EXPECT_TRUE(log.contains("Warning: Could not save " + kind.saveWhat + " to file '" +
                                 folder.file("no such folder/" + kind.fileName) + "'"));
    }
}

TEST(DataSources, AMalformedFileIsReportedKeptAndMovedAsideBeforeTheNextSave) {
    // Bodies that fail in different ways: plain text, XML cut off mid-tag, an array where the root
    // dictionary should be, and an empty file.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"not a property list", "this is not a property list"},
        {"cut short", "<plist><dict><key>NKStocks</key><arr"},
        {"a list at the root",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array/></plist>"},
        {"empty", ""},
    };
    for (const auto& kind : kinds()) {
        for (const auto& [what, body] : files) {
            SCOPED_TRACE(std::string(kind.name) + ", " + what);
            TemporaryFolder folder;
            CapturedLog log;
            const std::string path = folder.file(kind.fileName);
            folder.write(kind.fileName, body);
            Managed m = kind.make();
            m.alter();
            const std::string before = m.contents();

            // Whether load reports success differs by kind; in both cases the path is kept as
            // partly read and the data already in the manager stays as it was.
            EXPECT_EQ(m.load(path), kind.unreadableLoads);
            EXPECT_TRUE(log.contains(kind.unreadableLog));
            EXPECT_EQ(m.partlyRead(), path);
            EXPECT_EQ(m.contents(), before);

            // Saving moves the unreadable file, byte for byte, to the name plus ".unreadable",
            // writes the new file and clears the partly-read path.
            ASSERT_TRUE(m.save(path));
            EXPECT_EQ(folder.read(kind.fileName + ".unreadable"), body);
            EXPECT_EQ(m.partlyRead(), std::nullopt);
            // A fresh manager reads the new file back to the altered data.
            Managed again = kind.make();
            EXPECT_TRUE(again.load(path));
            EXPECT_EQ(again.partlyRead(), std::nullopt);
            EXPECT_EQ(again.contents(), before);
        }
    }
}

TEST(DataSources, AMissingFileLoadsNothingAndIsNotSetAside) {
    for (const auto& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        TemporaryFolder folder;
        Managed m = kind.make();
        m.alter();
        const std::string before = m.contents();
        // A missing file or an empty path fails without marking anything as partly read, so the
        // next save sets nothing aside.
        EXPECT_FALSE(m.load(folder.file(kind.fileName)));
        EXPECT_FALSE(m.load(""));
        EXPECT_EQ(m.partlyRead(), std::nullopt);
        EXPECT_EQ(m.contents(), before);
        ASSERT_TRUE(m.save(folder.file(kind.fileName)));
        EXPECT_FALSE(folder.exists(kind.fileName + ".unreadable"));
    }
}

}  // namespace
