/*
 * Tests how a loaded environment reacts to notifications posted on the default notification
 * center, and how it treats its three data files. Each posted notification is handled only when
 * the manual main queue runs, and then leads to a save of Variables.plist, Currencies.plist or
 * Stocks.plist and a matching delegate message. The fake managers record saves and calls, and the
 * fixture's manual clock drives delayed saves. Other tests put broken, hostile, partly readable or
 * unwritable files in the data folder. They check that the environment logs, lists or reports each
 * such file, moves it aside to a ".unreadable" name before overwriting, and never loses what was
 * there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BoundedScope.h"
#include "EnvironmentTestSupport.h"
#include "NKCurrenciesManager.h"
#include "NKDataManagers.h"
#include "NKNotifications.h"
#include "NKStocksManager.h"
#include "NKUserLocale.h"
#include "TroubledFolder.h"

namespace {

// Posts with no sender; the object, if any, is the variable or item the notification concerns.
void post(const char* name, std::any object = {}) {
    NotificationCenter::defaultCenter().post(name, nullptr, std::move(object));
}

TEST(EnvironmentObservers, VariableEditsDuringAStockDownload) {
    struct Row {
        bool downloading;
        int32_t variableType;  // 1: a stock's variable
        bool savedAndTold;
    };
    const Row rows[] = {
        {false, 0, true},
        {true, 0, true},   // the user's own edit is never held back
        {true, 1, false},  // the download's own writes wait for its notification
        {false, 1, true},
    };
    // A fresh fixture per row keeps saved files and delegate messages from leaking between rows.
    for (const auto& row : rows) {
        EnvironmentFixture f;
        auto environment = f.make();
        f.load(*environment, EnvironmentFixture::resources());
        // The fake stock manager reports whether a download is running at the time the
        // notification is handled.
        f.stocks.at(0)->inProgress = row.downloading;
        auto variable = environment->variablesManager()->variableNamed(u"k");
        variable->setType(row.variableType);
        f.delegate.messages.clear();
        post(NKVariableWasModified, variable);
        f.time.queue->runPending();
        // The file exists only if the observer saved, so its presence stands for the save.
        EXPECT_EQ(f.data.exists("Variables.plist"), row.savedAndTold)
            << row.downloading << " " << row.variableType;
        EXPECT_EQ(f.delegate.count("variablesWereModified:k"), row.savedAndTold ? 1u : 0u);
    }
}

TEST(EnvironmentObservers, VariableChangesSaveTheFile) {
    struct Row {
        const char* notification;
        bool toldDelegate;
    };
    const Row rows[] = {
        {NKVariableWasAdded, true}, {NKVariableWasRemoved, true}, {NKVariableWasMoved, false}};
    for (const auto& row : rows) {
        EnvironmentFixture f;
        auto environment = f.make();
        f.load(*environment, EnvironmentFixture::resources());
        f.delegate.messages.clear();
        post(row.notification, environment->variablesManager()->variableNamed(u"G"));
        // Nothing is written when the notification is posted; the write happens when the queue is
        // drained.
        EXPECT_FALSE(f.data.exists("Variables.plist")) << "observers run on the main queue";
        f.time.queue->runPending();
        EXPECT_TRUE(f.data.exists("Variables.plist")) << row.notification;
        EXPECT_EQ(f.delegate.count("variablesWereModified:G"), row.toldDelegate ? 1u : 0u);
    }
}

// The manager's own edits reach the file through its notifications.
TEST(EnvironmentObservers, ManagerEditsReachTheDataFile) {
    EnvironmentFixture f;
    {
        auto environment = f.make();
        f.load(*environment, EnvironmentFixture::resources());
        environment->variablesManager()->addVariableNamed(u"rate");
        f.time.queue->runPending();
    }
    const std::string text = f.data.read("Variables.plist");
    EXPECT_NE(text.find("<string>rate</string>"), std::string::npos);
    // Saved files carry the version information dictionary given at build time.
    EXPECT_NE(text.find("<key>NKVersionInfo</key>"), std::string::npos);
    EXPECT_EQ(f.delegate.count("variablesWereModified:rate"), 1u);

    // The next start reads the file back instead of the defaults.
    auto again = f.make();
    f.load(*again, EnvironmentFixture::resources());
    std::vector<std::u16string> names;
    for (const auto& variable : again->variablesManager()->variables())
        names.push_back(variable->name().value_or(u""));
    // The reload lists the three defaults plus the added variable, in saved order.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"k", u"M", u"G", u"rate"}));
}

// The variables panel edits the variables themselves: each such edit is saved and told too.
TEST(EnvironmentObservers, VariablesEditedDirectlyReachTheDataFile) {
    struct Row {
        const char* what;
        std::function<void(NCVariable&)> edit;
        std::string stored;
    };
    const Row rows[] = {
        {"value", [](NCVariable& v) { v.setValue(u"5"); }, "<key>value</key><string>5</string>"},
        {"disable", [](NCVariable& v) { v.setEnabled(false); }, "<key>enabled</key><false/>"},
    };
    for (const auto& row : rows) {
        EnvironmentFixture f;
        auto environment = f.make();
        f.load(*environment, EnvironmentFixture::resources());
        f.delegate.messages.clear();
        // The variable is edited directly rather than through the manager, and the save still
        // follows.
        row.edit(*environment->variablesManager()->variableNamed(u"M"));
        EXPECT_FALSE(f.data.exists("Variables.plist")) << "observers run on the main queue";
        f.time.queue->runPending();
        ASSERT_TRUE(f.data.exists("Variables.plist")) << row.what;
        const std::string text = f.data.read("Variables.plist");
        const size_t entry = text.find("<string>M</string>");
        ASSERT_NE(entry, std::string::npos);
        // The entry of M: from its dictionary's start to the next one's.
        const size_t start = text.rfind("<dict>", entry);
        std::string stored = text.substr(start, text.find("</dict>", entry) - start);
        // Newlines and tabs are removed so a key and its value match as one adjacent string
        // whatever the indentation.
        std::erase_if(stored, [](char c) { return c == '\n' || c == '\t'; });
        EXPECT_NE(stored.find(row.stored), std::string::npos) << row.what << "\n" << stored;
        EXPECT_EQ(f.delegate.messages, (std::vector<std::string>{"variablesWereModified:M"}));
    }
}

TEST(EnvironmentObservers, SavingWithoutFolderOrVersionInformationIsALoggedNoOp) {
    struct Row {
        bool folder, versionInfo;
        std::string logged;
    };
    // One row has no data folder and the other has no version information; each must log its own
    // warning.
    const Row rows[] = {
        {false, true, "Warning: Nil directory path for Variables.plist"},
        {true, false, "Warning: No version information for Variables.plist; not saved"},
    };
    for (const auto& row : rows) {
        EnvironmentFixture f;
        auto environment = f.make(row.folder, row.versionInfo);
        f.load(*environment, EnvironmentFixture::resources());
        // The defaults are still loaded when saving is impossible.
        EXPECT_EQ(environment->variablesManager()->variables().size(), 3u) << "defaults";
        environment->variablesManager()->addVariableNamed(u"x");
        f.time.queue->runPending();
        EXPECT_TRUE(f.log.contains(row.logged)) << row.logged;
        // An explicit save to a folder works without the build-time folder, but still needs
        // version information.
        environment->saveToDirectory(f.data.path());
        EXPECT_EQ(f.data.exists("Variables.plist"), row.versionInfo);
        EXPECT_EQ(f.currencies.at(0)->count("save"), row.versionInfo ? 1u : 0u);
    }
}

TEST(EnvironmentObservers, UnreadableVariablesFileIsKeptAside) {
    EnvironmentFixture f;
    // The XML stops in the middle, so it cannot be parsed.
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>NKVariables";
    f.data.write("Variables.plist", damaged);
    auto environment = f.make();
    f.load(*environment, EnvironmentFixture::resources());
    // An unreadable file yields no variables, so the defaults are not written over the user's
    // data.
    EXPECT_TRUE(environment->variablesManager()->variables().empty()) << "no defaults over it";
    environment->variablesManager()->addVariableNamed(u"x");
    f.time.queue->runPending();
    // The damaged bytes are kept unchanged under the ".unreadable" name, and a fresh file holding
    // the new variable takes the original name.
    EXPECT_EQ(f.data.read("Variables.plist.unreadable"), damaged);
    EXPECT_NE(f.data.read("Variables.plist").find("<string>x</string>"), std::string::npos);
}

// A pipe, an endless device or a huge file in the place of each data file: the environment
// starts at once without them, with one log line each, leaves them where they are, and a save
// puts each aside untouched before writing.
TEST(EnvironmentObservers, DataFilesThatAreNotDataAreRefusedAndKeptAside) {
    const std::string files[] = {"Variables.plist", "Currencies.plist", "Stocks.plist"};
    const std::string logged[] = {"Warning: Variables file '",
                                  "Invalid currency data store error 1", "Warning: Stocks file '"};
    // Each hostile kind is run in its own fixture, with every data file replaced by that kind.
    for (HostileFile kind : kHostileFiles) {
        SCOPED_TRACE(hostileFileName(kind));
        EnvironmentFixture f;
        std::map<std::string, std::string> before;
        for (const auto& name : files) {
            ASSERT_TRUE(
                makeHostileFile(f.data.file(name), kind, PropertyListFile::kMaximumFileSize));
            // The file's identity is recorded so it can be shown untouched after load and moved,
            // not rewritten, on save.
            before[name] = fileIdentity(f.data.file(name));
        }
        BoundedScope bound(std::string("Starting over a ") + hostileFileName(kind), 120,
                           1000 * 1000);
        auto environment = f.make();
        // The real data managers are used instead of fakes so their own file checks run.
        environment->setModuleFactory(NKDataManagersFactory());
        environment->setUpdatesValuesFromWeb(false);
        f.load(*environment, EnvironmentFixture::resources());
        EXPECT_TRUE(environment->variablesManager()->variables().empty()) << "no defaults over it";
        // Currencies still start from their defaults, while variables and stocks start empty.
        EXPECT_FALSE(environment->fullCurrenciesManager()->allCurrencies().empty()) << "defaults";
        EXPECT_TRUE(environment->fullStocksManager()->stocks().empty());
        for (const auto& text : logged) {
            const auto lines = f.log.lines();
            // Each warning appears exactly once in the log, not once per read attempt.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) {
                                        return line.find(text) != std::string::npos;
                                    }),
                      1)
                << text;
        }
        for (const auto& name : files) EXPECT_EQ(fileIdentity(f.data.file(name)), before[name]);

        environment->saveToDirectory(f.data.path());
        for (const auto& name : files) {
            // The original file now sits under ".unreadable" with the same identity, and a
            // readable dictionary replaces it.
            EXPECT_EQ(fileIdentity(f.data.file(name + ".unreadable")), before[name]) << name;
            EXPECT_TRUE(PropertyListFile::isReadableDictionary(f.data.file(name))) << name;
        }
        // Memory growth while starting and saving over these files stays under 256,000 kilobytes.
        EXPECT_LT(bound.growthKilobytes(), 256 * 1000);
    }
}

// Data files of the wrong shape read as dictionaries but hold what we cannot read: each is
// listed once for the user and kept whole under another name before the first save over it.
TEST(EnvironmentObservers, DataFilesReadInPartAreKeptAsideBeforeTheirFirstSave) {
    // Wraps a dictionary body in a complete property list, so each row differs only in what its
    // keys hold.
    const auto plist = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
               "</dict></plist>\n";
    };
    struct Row {
        const char* file;
        std::string contents;
    };
    // Every row parses as a dictionary but has a wrong type or a wrong key. One variables row
    // mixes a string with a readable variable named kept.
    const Row rows[] = {
        {"Variables.plist", plist("<key>NKVariables</key><string>mine</string>")},
        {"Variables.plist", plist("<key>NKVariables</key><array><string>mine</string><dict>"
                                  "<key>name</key><string>kept</string><key>value</key>"
                                  "<string>2</string></dict></array>")},
        {"Variables.plist", plist("<key>Vars</key><array/>")},
        {"Stocks.plist", plist("<key>NKStocks</key><string>mine</string>")},
        {"Stocks.plist", plist("<key>NKStocks</key><array><integer>7</integer></array>")},
        {"Currencies.plist", plist("<key>NKCurrencies</key><dict><key>EUR</key>"
                                   "<string>mine</string></dict>")},
        {"Currencies.plist", plist("<key>NKCurrencies</key><string>mine</string>")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.contents);
        EnvironmentFixture f;
        f.data.write(row.file, row.contents);
        auto environment = f.make();
        environment->setModuleFactory(NKDataManagersFactory());
        environment->setUpdatesValuesFromWeb(false);
        f.load(*environment, EnvironmentFixture::resources());
        // Only the damaged file is listed for the user.
        EXPECT_EQ(environment->partlyReadDataFiles(),
                  std::vector<std::string>{f.data.file(row.file)});
        // Loading never rewrites the file; it changes only on the first save.
        EXPECT_EQ(f.data.read(row.file), row.contents) << "untouched until it is saved";

        environment->saveToDirectory(f.data.path());
        EXPECT_EQ(f.data.read(std::string(row.file) + ".unreadable"), row.contents);
        EXPECT_TRUE(PropertyListFile::isReadableDictionary(f.data.file(row.file)));
        // After a save moves the file aside, it is no longer reported as partly read.
        EXPECT_TRUE(environment->partlyReadDataFiles().empty());
        // What was read stays: the readable variable of the mixed list is saved again.
        if (row.contents.find("kept") != std::string::npos) {
            EXPECT_NE(f.data.read(row.file).find("<string>kept</string>"), std::string::npos);
        }
        // The next save writes over our own file, keeping no second copy.
        environment->saveToDirectory(f.data.path());
        // The second save finds the file already replaced, so no further ".unreadable" copy is
        // made.
        EXPECT_FALSE(f.data.exists(std::string(row.file) + ".unreadable-2"));
    }
}

TEST(EnvironmentObservers, StockNotifications) {
    struct Row {
        const char* notification;
        std::string delegateMessage;
    };
    // Additions and removals both report stocksWereModified, and either update outcome reports
    // didUpdateStockValues.
    const Row rows[] = {{NKStocksWereAdded, "stocksWereModified"},
                        {NKStocksWereRemoved, "stocksWereModified"},
                        {NKStocksSuccessfulyUpdated, "didUpdateStockValues"},
                        {NKStocksUpdatePartiallyFailed, "didUpdateStockValues"}};
    // The added-stock notification's name is spelt NKStockWasAdded.
    EXPECT_STREQ(NKStocksWereAdded, "NKStockWasAdded");
    for (const auto& row : rows) {
        EnvironmentFixture f;
        auto environment = f.make();
        f.load(*environment, EnvironmentFixture::resources());
        f.delegate.messages.clear();
        post(row.notification);
        f.time.queue->runPending();
        EXPECT_EQ(f.stocks.at(0)->count("save"), 1u) << row.notification;
        EXPECT_EQ(f.delegate.messages, (std::vector<std::string>{row.delegateMessage}));
    }
}

TEST(EnvironmentObservers, EnablingACurrencyAsksTheWebOnlyWhenAllowed) {
    struct Row {
        bool updatesFromWeb, anyEnabled;
        size_t expectedWebRequests;
    };
    // The web is asked only when web updates are allowed and some currency is enabled; the save
    // happens in every row.
    const Row rows[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}, {false, false, 0}};
    for (const auto& row : rows) {
        EnvironmentFixture f;
        auto environment = f.make();
        environment->setUpdatesValuesFromWeb(row.updatesFromWeb);
        f.load(*environment, EnvironmentFixture::resources());
        auto& currencies = *f.currencies.at(0);
        currencies.anyEnabled = row.anyEnabled;
        f.delegate.messages.clear();
        post(NKCurrenciesEnabledStateChanged);
        f.time.queue->runPending();
        EXPECT_EQ(currencies.count("updateRatesFromWeb"), row.expectedWebRequests)
            << row.updatesFromWeb << " " << row.anyEnabled;
        EXPECT_EQ(currencies.count("save"), 1u);
        // The save goes to the data folder's Currencies.plist.
        EXPECT_EQ(currencies.lastSavePath, f.data.file("Currencies.plist"));
        EXPECT_EQ(f.delegate.messages, (std::vector<std::string>{"currenciesWereModified"}));
    }
}

// Newly enabled currencies are matched to the user's locale again: a clashing symbol means the
// user's own currency once its unit is there.
TEST(EnvironmentObservers, EnablingACurrencyRefreshesTheCurrencyLocale) {
    EnvironmentFixture f;
    // The user's locale is Swedish with currency SEK and symbol kr.
    NKUserLocale::setCurrent(NKUserLocale{"sv_SE", u"SEK", u"kr"});
    auto environment = f.make();
    f.load(*environment, EnvironmentFixture::resources());
    auto units = environment->unitsManager();
    // Both currencies are enabled, so the symbol clash must resolve to SEK.
    for (const char16_t* code : {u"NOK", u"SEK"})
        units->setUnitEnabled(units->unitWithIdentifier(code), true);
    post(NKCurrenciesEnabledStateChanged);
    f.time.queue->runPending();
    auto kr = units->ncUnitManager()->unitWithName(u"kr");
    ASSERT_NE(kr, nullptr);
    EXPECT_EQ(kr->identifier(), u"SEK");
    // The user locale is process-wide, so it is reset for the tests that follow.
    NKUserLocale::setCurrent(std::nullopt);
}

TEST(EnvironmentObservers, FavouriteChangesSaveOnceFiveSecondsAfterTheLast) {
    EnvironmentFixture f;
    auto environment = f.make();
    f.load(*environment, EnvironmentFixture::resources());
    auto& currencies = *f.currencies.at(0);
    const NSTimeInterval start = f.time.now();
    post(NKCurrenciesFavouriteStateChanged);
    f.time.queue->runPending();
    // The second change comes three seconds after the first and restarts the wait.
    f.time.advance(3);
    post(NKCurrenciesFavouriteStateChanged);
    f.time.queue->runPending();
    f.time.advance(4.9);
    EXPECT_EQ(currencies.count("save"), 0u);
    f.time.advance(0.2);
    ASSERT_EQ(currencies.savedAt.size(), 1u);
    // The save lands five seconds after the last change: 3 + 5 = 8 seconds from the start.
    EXPECT_DOUBLE_EQ(currencies.savedAt[0] - start, 8.0);
    f.time.advance(60);
    // A full minute later there is still only one save, so the restarted wait does not leave a
    // second timer.
    EXPECT_EQ(currencies.count("save"), 1u);
    // The delegate hears each favourite change even though they share one save.
    EXPECT_EQ(f.delegate.count("currenciesWereModified"), 2u);
}

TEST(EnvironmentObservers, SuccessfulUpdateCancelsAPendingFavouriteSave) {
    EnvironmentFixture f;
    auto environment = f.make();
    f.load(*environment, EnvironmentFixture::resources());
    auto& currencies = *f.currencies.at(0);
    const NSTimeInterval start = f.time.now();
    post(NKCurrenciesFavouriteStateChanged);
    f.time.queue->runPending();
    f.time.advance(1);
    // A successful rate update one second in saves immediately, at 1.0 seconds.
    post(NKCurrenciesSuccessfullyUpdated);
    f.time.queue->runPending();
    ASSERT_EQ(currencies.savedAt.size(), 1u);
    EXPECT_DOUBLE_EQ(currencies.savedAt[0] - start, 1.0);
    // Only active currencies get their rates copied into units after an update.
    EXPECT_EQ(currencies.count("ratesToUnits:active"), 1u);
    f.time.advance(30);
    EXPECT_EQ(currencies.count("save"), 1u) << "the favourite save was withdrawn";
    EXPECT_EQ(f.delegate.count("didUpdateCurrencyValues"), 1u);
}

TEST(EnvironmentObservers, GoneEnvironmentHearsNothing) {
    EnvironmentFixture f;
    {
        auto environment = f.make();
        f.load(*environment, EnvironmentFixture::resources());
    }
    f.delegate.messages.clear();
    post(NKStocksWereAdded);
    post(NKCurrenciesFavouriteStateChanged);
    // Ten seconds passes the favourite-save delay, so a still-registered timer would have fired.
    f.time.advance(10);
    EXPECT_TRUE(f.delegate.messages.empty());
    // Destroying the environment stops the currency manager it loaded.
    EXPECT_TRUE(f.currencies.at(0)->stopped);
}

// The data files in a folder that takes no writes: each save leaves the file that was there and
// says which file and why; one the managers' announcements cause is told to the delegate.
TEST(EnvironmentObservers, DataFilesThatCannotBeWrittenAreToldWithTheirReason) {
    for (WriteTrouble trouble : kWriteTroubles) {
        SCOPED_TRACE(nameOf(trouble));
        EnvironmentFixture f;
        // Each kind of write trouble gets its own folder inside the fixture's data folder.
        TroubledFolder folder(trouble, f.data.file("troubled"));
        auto builder = NKEnvironmentBuilder::builder();
        builder.setDataSourceDirectoryPath(folder.path());
        builder.setPersistanceInfoDictionary(kTestVersionInfo);
        auto environment = builder.build();
        environment->setModuleFactory(NKDataManagersFactory());
        environment->setUpdatesValuesFromWeb(false);
        environment->setDelegate(&f.delegate);
        f.load(*environment, EnvironmentFixture::resources());
        // A first save succeeds while the folder still accepts writes, giving a known
        // Variables.plist to compare against later.
        ASSERT_TRUE(environment->saveToDirectory(folder.path()).empty());
        const std::string variables = folder.file("Variables.plist");
        std::ifstream before(variables, std::ios::binary);
        const std::string old(std::istreambuf_iterator<char>(before), {});
        folder.arm();
        std::vector<NKSaveFailure> failures;
        {
            // The trouble applies only inside this scope.
            TroubledFolder::InThisProcess meet(folder);
            failures = environment->saveToDirectory(folder.path());
            f.delegate.messages.clear();
            // A move saves variables without telling variablesWereModified, so the only delegate
            // message can be the failure.
            post(NKVariableWasMoved);
            f.time.queue->runPending();
        }
        std::vector<std::string> paths;
        for (const NKSaveFailure& failure : failures) {
            paths.push_back(failure.path);
            EXPECT_FALSE(failure.reason.empty());
        }
        // All three files fail, reported in this order: currencies, stocks, variables.
        EXPECT_EQ(paths, (std::vector<std::string>{folder.file("Currencies.plist"),
                                                   folder.file("Stocks.plist"), variables}));
        ASSERT_EQ(f.delegate.messages.size(), 1u);
        // A prefix check: rfind at position 0 matches only if the message starts with
        // couldNotSave, the path and a separator.
        EXPECT_EQ(f.delegate.messages[0].rfind("couldNotSave:" + variables + ": ", 0), 0u)
            << f.delegate.messages[0];
        folder.disarm();
        std::ifstream after(variables, std::ios::binary);
        // The failed save left the earlier file byte for byte.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), old);
        // No temporary files are left behind by the failed writes.
        EXPECT_TRUE(folder.strayTemporaryFiles().empty());
    }
}

}  // namespace
