/*
 * Tests that an environment built by EnvironmentFixture starts empty, loads a resource bundle into
 * the shared evaluator, and passes settings on to its managers. Each test builds an environment
 * with f.make(), loads it with loadFromBundleAtPath plus completeLoading or with f.load, and then
 * inspects the fixture's recording fakes. Delegate messages only appear after
 * f.time.queue->runPending() drains the manual main queue. Results of loading are checked through
 * the shared evaluator, the shared environment and the fake currency and stock managers, which log
 * each call by name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "NCEnvironment.h"
#include "NCEvaluator.h"
#include "NKConversionWordSource.h"
#include "NKNotifications.h"

namespace {

// Returns nullopt when no shared evaluator exists yet, so an environment that never built one
// fails the comparison instead of crashing.
std::optional<std::u16string> evaluateShared(const std::u16string& text) {
    auto evaluator = NCEvaluator::sharedEvaluator();
    return evaluator ? evaluator->evaluateString(text) : std::nullopt;
}

TEST(Environment, BuiltEnvironmentStartsEmpty) {
    EnvironmentFixture f;
    auto environment = f.make();
    EXPECT_FALSE(environment->bundleLoaded());
    EXPECT_TRUE(environment->unitsEnabled() && environment->variablesEnabled() &&
                environment->currenciesEnabled() && environment->stocksEnabled() &&
                environment->updatesValuesFromWeb());
    // A fresh environment uses the simple default locale until setLocale is called.
    EXPECT_EQ(environment->locale(), kNCSimpleLocalDefault);
    EXPECT_EQ(environment->loadingFuture(), nullptr);
    environment->completeLoading();  // nothing to wait for
    // The data source paths are the fixed file names inside the fixture's data folder.
    EXPECT_EQ(environment->variablesDataSourcePath(), f.data.file("Variables.plist"));
    // The stocks path is built from whatever folder is passed, here "/x" giving "/x/Stocks.plist".
    EXPECT_EQ(environment->stocksDataSourcePathInDir(std::string("/x")), "/x/Stocks.plist");
    EXPECT_EQ(environment->currenciesDataSourcePath(), f.data.file("Currencies.plist"));
    // Built without a data folder, the environment has no variables path at all rather than a
    // relative one.
    EXPECT_EQ(f.make(false)->variablesDataSourcePath(), std::nullopt);
    // set() installs this environment as the process-wide shared one, which later lookups read.
    environment->set();
    EXPECT_EQ(NKEnvironment::sharedEnvironment(), environment);
}

// Typing a unit after a value puts the shared environment's conversion word between them.
TEST(Environment, SharedEnvironmentIsTheKitsConversionWordSource) {
    EnvironmentFixture f;
    auto first = f.make();
    first->set();
    // Setting an environment also makes it the kit's conversion word source, so NKConversionWord
    // reads its localisation.
    EXPECT_EQ(NKConversionWordSource::shared(), first);
    EXPECT_EQ(NKConversionWord(),
              first->localizationManager()->localizedConversionOperatorString());
    auto second = f.make();
    second->set();
    // A later set() replaces the source, so only the most recently set environment supplies the
    // word.
    EXPECT_EQ(NKConversionWordSource::shared(), second);
}

TEST(Environment, LoadBuildsTheSharedEvaluatorInOrder) {
    EnvironmentFixture f;
    // An empty stocks dictionary lets the stock manager load without any saved stocks.
    f.data.write("Stocks.plist", "<plist><dict/></plist>");
    auto environment = f.make();
    environment->loadFromBundleAtPath(EnvironmentFixture::resources());
    environment->completeLoading();
    EXPECT_TRUE(environment->bundleLoaded());
    EXPECT_TRUE(environment->loadingFuture()->resolved());
    EXPECT_TRUE(f.delegate.messages.empty()) << "told on the main queue only";
    f.time.queue->runPending();
    EXPECT_EQ(f.delegate.messages, (std::vector<std::string>{"didLoadBundle"}));
    // Twelve observers are expected after a full load.
    EXPECT_EQ(environment->observerCount(), 12u);

    // Variables come before stocks: the stock loader sees the global variables.
    ASSERT_EQ(f.stocks.size(), 1u);
    // Three variables were already present when stocks loaded, the three defaults k, M and G.
    EXPECT_EQ(f.stocks[0]->variablesAtLoad, 3u);
    // Stocks are loaded first and only then given automatic downloads, which are on because web
    // updates start enabled.
    EXPECT_EQ(f.stocks[0]->calls, (std::vector<std::string>{"load", "autoDownload:on"}));
    ASSERT_EQ(f.currencies.size(), 1u);
    // The currency manager registers defaults, finishes loading and turns on automatic updates
    // before copying every rate into units.
    EXPECT_EQ(f.currencies[0]->calls,
              (std::vector<std::string>{"registerDefaults", "completeLoading", "autoUpdate:on",
                                        "ratesToUnits:all"}));

    struct Row {
        std::u16string text, expected;
    };
    // The second and third rows imply k is 1000 and M is a million: 2 * 1000 = 2000 and 1000000 /
    // 1000 = 1000.
    const Row rows[] = {
        {u"3 plus 4", u"7"},  // word operators of the bundle
        {u"2 * k", u"2000"},  // global variables
        {u"M / k", u"1000"},
        {u"20% of 50", u"10"},  // percentage phrases
    };
    for (const auto& row : rows)
        EXPECT_EQ(evaluateShared(row.text), row.expected) << NKUTF8(row.text);
    auto metres = evaluateShared(u"1.5 km in m");
    ASSERT_TRUE(metres);
    // Only the first four characters are compared, so whatever follows 1500, such as a unit name,
    // does not matter.
    EXPECT_EQ(metres->substr(0, 4), u"1500");
    // The evaluator's current environment sees the same variable list the manager holds.
    EXPECT_EQ(NCEnvironment::current()->variables(),
              environment->variablesManager()->variableList());
}

TEST(Environment, DisabledModulesAreNotLoadedButObserversAreAllRegistered) {
    EnvironmentFixture f;
    auto environment = f.make();
    environment->setCurrenciesEnabled(false);
    environment->setStocksEnabled(false);
    // Currencies and stocks are disabled before loading, so their factories are never asked for a
    // manager.
    f.load(*environment, EnvironmentFixture::resources());
    EXPECT_TRUE(f.currencies.empty());
    EXPECT_TRUE(f.stocks.empty());
    // The observer count stays at twelve even with two modules off.
    EXPECT_EQ(environment->observerCount(), 12u);
    EXPECT_EQ(environment->variablesManager()->variables().size(), 3u);
}

// Two loads are started back to back, and one completeLoading covers both.
TEST(Environment, SecondLoadWaitsForTheFirstAndStopsTheOldManagers) {
    EnvironmentFixture f;
    auto environment = f.make();
    environment->loadFromBundleAtPath(EnvironmentFixture::resources());
    // No completeLoading: the second load must wait for the first itself.
    environment->loadFromBundleAtPath(EnvironmentFixture::resources());
    environment->completeLoading();
    f.time.queue->runPending();
    // Each load made its own managers: the first pair is stopped and the second pair stays live.
    ASSERT_EQ(f.currencies.size(), 2u);
    ASSERT_EQ(f.stocks.size(), 2u);
    EXPECT_TRUE(f.currencies[0]->stopped);
    EXPECT_TRUE(f.stocks[0]->stopped);
    EXPECT_FALSE(f.currencies[1]->stopped);
    EXPECT_FALSE(f.stocks[1]->stopped);
    // The first load finished its work before the reset: it never ran half-way over new
    // managers.
    EXPECT_EQ(f.currencies[0]->count("ratesToUnits:all"), 1u);
    // Observers are not doubled by the second load, and the default variables are not duplicated.
    EXPECT_EQ(environment->observerCount(), 12u);
    EXPECT_EQ(environment->variablesManager()->variables().size(), 3u);
    EXPECT_EQ(f.delegate.count("didLoadBundle"), 1u)
        << "the first load's announcement went with it";
}

TEST(Environment, LocalisedResourceLookup) {
    TemporaryFolder bundle;
    // English and French localisations of UnitLocalization exist, plus an unlocalised Units.plist.
    bundle.write("en.lproj/UnitLocalization.plist", "en");
    bundle.write("fr.lproj/UnitLocalization.plist", "fr");
    bundle.write("Units.plist", "u");
    ResourceBundle resources(bundle.path());
    struct Row {
        std::vector<std::string> preferred;
        std::optional<std::string> localization;
        std::string name;
        std::optional<std::string> expected;
    };
    // A requested localisation that exists wins (en over preferred fr). A missing one falls back
    // to the preferred language (de to fr), then to English (it to en). No localisation gives the
    // bare file, and an unknown name gives nothing.
    const Row rows[] = {
        {{"fr"}, "de", "UnitLocalization", "fr.lproj/UnitLocalization.plist"},
        {{"it"}, "de", "UnitLocalization", "en.lproj/UnitLocalization.plist"},
        {{"fr"}, "en", "UnitLocalization", "en.lproj/UnitLocalization.plist"},
        {{"fr"}, std::nullopt, "Units", "Units.plist"},
        {{"fr"}, "de", "Missing", std::nullopt},
    };
    for (const auto& row : rows) {
        ResourceBundle::setPreferredLanguages(row.preferred);
        const auto found =
            NKEnvironment::pathForResource(row.name, "plist", row.localization, resources);
        EXPECT_EQ(found, row.expected ? std::optional<std::string>(bundle.file(*row.expected))
                                      : std::nullopt)
            << row.name << " " << row.localization.value_or("(none)");
    }
    // Preferred languages are process-wide, so they are cleared for the tests that follow.
    ResourceBundle::setPreferredLanguages({});
}

// Units switched back on come back in the language of the load, not the default one.
TEST(Environment, UnitsEnabledAgainKeepTheLoadsLanguage) {
    EnvironmentFixture f;
    TemporaryFolder bundle;
    namespace fs = std::filesystem;
    const std::string source = EnvironmentFixture::resources();
    // The bundle holds only Units and an English localisation copied from the real resources, plus
    // a German copy made below.
    fs::copy_file(source + "/Units.plist", bundle.file("Units.plist"));
    fs::create_directories(bundle.file("en.lproj"));
    fs::copy_file(source + "/en.lproj/UnitLocalization.plist",
                  bundle.file("en.lproj/UnitLocalization.plist"),
                  fs::copy_options::overwrite_existing);
    std::string german = bundle.read("en.lproj/UnitLocalization.plist");
    // Every "<string>metre</string>" is replaced by "<string>Metrum</string>". 22 is the length of
    // the searched tag, so the whole tag is swapped. The search resumes at the same position, and
    // the replacement never matches again, so the loop ends.
    for (size_t at = german.find("<string>metre</string>"); at != std::string::npos;
         at = german.find("<string>metre</string>", at))
        german.replace(at, 22, "<string>Metrum</string>");
    bundle.write("de.lproj/UnitLocalization.plist", german);
    // English is preferred, so Metrum can only appear if the load's "de" localisation is used.
    ResourceBundle::setPreferredLanguages({"en"});

    auto environment = f.make();
    environment->setCurrenciesEnabled(false);
    environment->setStocksEnabled(false);
    f.load(*environment, bundle.path(), std::string("de"));
    // The unit manager is fetched again at each check, so the assertions see whatever manager is
    // current after a toggle.
    auto units = [&] { return environment->unitsManager()->ncUnitManager(); };
    ASSERT_NE(units()->unitWithName(u"Metrum"), nullptr);
    environment->setUnitsEnabled(false);
    EXPECT_EQ(units()->unitWithName(u"Metrum"), nullptr);
    environment->setUnitsEnabled(true);
    // Re-enabling restores Metrum, so units are rebuilt in the language the load asked for.
    EXPECT_NE(units()->unitWithName(u"Metrum"), nullptr);
    ResourceBundle::setPreferredLanguages({});
}

TEST(Environment, SettersPassTheirValuesOn) {
    EnvironmentFixture f;
    auto environment = f.make();
    f.load(*environment, EnvironmentFixture::resources());
    auto& currencies = *f.currencies.at(0);
    auto& stocks = *f.stocks.at(0);
    environment->setLocale(kNCSimpleLocalDefault);  // unchanged: nothing
    EXPECT_EQ(currencies.count("setLocale"), 0u);
    // A comma decimal point with dot grouping is a real change, so it reaches currencies, stocks
    // and variables.
    environment->setLocale(NCSimpleLocale{u',', u'.'});
    EXPECT_EQ(currencies.count("setLocale"), 1u);
    EXPECT_EQ(stocks.count("setLocale"), 1u);
    EXPECT_EQ(environment->variablesManager()->locale(), (NCSimpleLocale{u',', u'.'}));
    environment->setUpdatesValuesFromWeb(false);
    // Setting the same value twice reaches each manager only once.
    environment->setUpdatesValuesFromWeb(false);
    EXPECT_EQ(currencies.count("autoUpdate:off"), 1u);
    EXPECT_EQ(stocks.count("autoDownload:off"), 1u);
}

TEST(Environment, VariableValueIsEvaluatedBySharedEvaluator) {
    EnvironmentFixture f;
    auto environment = f.make();
    f.load(*environment, EnvironmentFixture::resources());
    auto variables = environment->variablesManager();
    // The default variable k is the one edited through the manager.
    auto k = variables->variableNamed(u"k");
    struct Row {
        std::u16string value;
        bool ok;
        std::u16string stored;
    };
    // A malformed expression fails and leaves k at the value of the previous row, 2.
    const Row rows[] = {{u"2 * 3", true, u"6"}, {u"1 plus 1", true, u"2"}, {u"2 +* ", false, u"2"}};
    for (const auto& row : rows) {
        NSError error;
        EXPECT_EQ(variables->setValueOfVariable(k, row.value, &error), row.ok) << NKUTF8(row.value);
        EXPECT_EQ(k->delocalizedValue(), row.stored);
        if (!row.ok) {
            // The failure carries the same code that simpleErrorWithString produces.
            EXPECT_EQ(error.code, 2048);
        }
    }
}

// Other implementations of the managers are reached only through what the environment
// itself asks of them.
TEST(Environment, FullManagersAreNoneForOtherImplementations) {
    EnvironmentFixture f;
    auto environment = f.make();
    f.load(*environment, EnvironmentFixture::resources());
    // The fixture's fakes are returned as plain managers, but not as the full concrete manager
    // types.
    EXPECT_EQ(environment->currenciesManager(), f.currencies.at(0));
    EXPECT_EQ(environment->stocksManager(), f.stocks.at(0));
    EXPECT_EQ(environment->fullCurrenciesManager(), nullptr);
    EXPECT_EQ(environment->fullStocksManager(), nullptr);
}

}  // namespace
