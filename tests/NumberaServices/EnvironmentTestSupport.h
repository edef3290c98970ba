// Test doubles for the environment's currencies and stocks managers, a delegate that records
// what it is told, and a fixture that builds environments over a data folder on a manual clock.
#ifndef NUMBERA_TESTS_ENVIRONMENT_TEST_SUPPORT_H
#define NUMBERA_TESTS_ENVIRONMENT_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "NKEnvironment.h"
#include "ServicesTestSupport.h"

// Holds no currencies. Each interface call is appended to calls as a string, in order, so tests
// can assert on both sequence and counts.
class FakeCurrencies : public NKCurrenciesManaging {
  public:
    void registerDefaultCurrencies(const NCPropertyListValue&) override {
        calls.push_back("registerDefaults");
    }
    bool loadCurrenciesFromPath(const std::string&) override {
        calls.push_back("load");
        return true;
    }
    void completeLoading() override { calls.push_back("completeLoading"); }
    bool saveCurrenciesToPath(const std::string& path, const NKVersionInfo&,
                              NSError* = nullptr) override {
        calls.push_back("save");
        // Stamps the main queue's current time, so tests on a manual clock can see when each save
        // happened. Every save reports success.
        savedAt.push_back(MainQueue::shared()->now());
        lastSavePath = path;
        return true;
    }
    void setLocale(NCSimpleLocale) override { calls.push_back("setLocale"); }
    void setAutomaticallyUpdatesValuesFromWeb(bool on) override {
        // The flag is folded into the recorded name, so on and off are counted apart.
        calls.push_back(on ? "autoUpdate:on" : "autoUpdate:off");
    }
    void updateRatesFromWeb() override { calls.push_back("updateRatesFromWeb"); }
    void updateUnitRatesFromAllCurrencies() override { calls.push_back("ratesToUnits:all"); }
    void updateUnitRatesFromActiveCurrencies() override { calls.push_back("ratesToUnits:active"); }
    // Ignores the notification and answers with anyEnabled, which the test sets to steer how the
    // environment reacts.
    bool anyCurrencyEnabledIn(const NSNotification&) const override { return anyEnabled; }
    // Sets a flag instead of recording a call, so stopping never shows up in calls.
    void stopUpdating() override { stopped = true; }

    size_t count(const std::string& call) const {
        // Matches whole strings only; for example, "autoUpdate:on" and "autoUpdate:off" are
        // separate entries.
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    std::vector<std::string> calls;
    std::vector<NSTimeInterval> savedAt;
    std::string lastSavePath;
    bool anyEnabled = true;
    bool stopped = false;
};

// Follows the same recording pattern as FakeCurrencies, and also keeps the variables manager the
// factory passed in.
class FakeStocks : public NKStocksManaging {
  public:
    explicit FakeStocks(std::shared_ptr<NKVariablesManager> variables)
        : variables(std::move(variables)) {}
    bool loadFromPath(const std::string& path) override {
        calls.push_back("load");
        // Records how many variables existed when load was called, which lets a test see whether
        // variables were loaded before stocks. A null manager records 0.
        variablesAtLoad = variables ? variables->variables().size() : 0;
        return true;
    }
    bool saveToPath(const std::string&, const NKVersionInfo&, NSError* = nullptr) override {
        calls.push_back("save");
        return true;
    }
    void setLocale(NCSimpleLocale) override { calls.push_back("setLocale"); }
    void setAutomaticallyDownloadsStockPrices(bool on) override {
        calls.push_back(on ? "autoDownload:on" : "autoDownload:off");
    }
    // Reports whatever the test set in inProgress.
    bool stockUpdateInProgress() const override { return inProgress; }
    void stopUpdating() override { stopped = true; }

    size_t count(const std::string& call) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    std::shared_ptr<NKVariablesManager> variables;
    std::vector<std::string> calls;
    size_t variablesAtLoad = 0;
    bool inProgress = false;
    bool stopped = false;
};

// Turns each delegate callback into a message string, in arrival order.
struct RecordingDelegate : NKEnvironmentDelegate {
    std::vector<std::string> messages;
    void environmentDidLoadBundle(const ResourceBundle&) override {
        messages.push_back("didLoadBundle");
    }
    void environmentVariablesWereModified(
        const std::vector<std::shared_ptr<NCVariable>>& v) override {
        // Appends only the first variable's name. An empty list or a missing name gives
        // "variablesWereModified:" with nothing after it; a list starting with x gives
        // "variablesWereModified:x".
        messages.push_back("variablesWereModified:" +
                           (v.empty() ? std::string() : NKUTF8(v[0]->name().value_or(u""))));
    }
    void environmentStocksWereModified(const std::any&) override {
        messages.push_back("stocksWereModified");
    }
    void environmentDidUpdateStockValues() override { messages.push_back("didUpdateStockValues"); }
    void environmentDidUpdateCurrencyValues() override {
        messages.push_back("didUpdateCurrencyValues");
    }
    void environmentCurrenciesWereModified(const std::any&) override {
        messages.push_back("currenciesWereModified");
    }
    void environmentCouldNotSaveDataFile(const NKSaveFailure& failure) override {
        // Joins the path and the reason, so a test can match the whole failure as one string.
        messages.push_back("couldNotSave:" + failure.path + ": " + failure.reason);
    }
    size_t count(const std::string& message) const {
        return static_cast<size_t>(std::count(messages.begin(), messages.end(), message));
    }
};

// This is the version info make hands to the builder unless asked to leave it out.
inline const NKVersionInfo kTestVersionInfo = {
    {u"CreatorVersion", u"1.0"}, {u"CreatorID", u"test"}, {u"CreatorBuild", u"1"}};

// The fakes the environment builds through the factory are kept here, appended each time one is
// asked for, so index 0 is the first manager built for any environment.
struct EnvironmentFixture {
    ManualTime time;
    CapturedLog log;
    TemporaryFolder data;
    RecordingDelegate delegate;
    std::vector<std::shared_ptr<FakeCurrencies>> currencies;
    std::vector<std::shared_ptr<FakeStocks>> stocks;

    // Passing false for withFolder or withVersionInfo leaves that builder setting unset, for
    // testing environments without it. The factory lambdas capture this and the delegate is a
    // member, so the fixture must outlive every environment it makes.
    std::shared_ptr<NKEnvironment> make(bool withFolder = true, bool withVersionInfo = true) {
        auto builder = NKEnvironmentBuilder::builder();
        if (withFolder) builder.setDataSourceDirectoryPath(data.path());
        if (withVersionInfo) builder.setPersistanceInfoDictionary(kTestVersionInfo);
        auto environment = builder.build();
        NKEnvironmentModuleFactory factory;
        factory.makeCurrenciesManager = [this](std::shared_ptr<NKUnitsManager>) {
            currencies.push_back(std::make_shared<FakeCurrencies>());
            return currencies.back();
        };
        factory.makeStocksManager = [this](std::shared_ptr<NKUnitsManager>,
                                           std::shared_ptr<NKVariablesManager> variables) {
            stocks.push_back(std::make_shared<FakeStocks>(variables));
            return stocks.back();
        };
        environment->setModuleFactory(factory);
        environment->setDelegate(&delegate);
        return environment;
    }
    // Loads and lets the main queue deliver what the load queued.
    void load(NKEnvironment& environment, const std::string& bundle,
              std::optional<std::string> localization = std::nullopt) {
        environment.loadFromBundleAtPath(bundle, localization);
        // completeLoading comes after the bundle load and before the queue runs, so anything
        // either step queued is delivered by the same runPending.
        environment.completeLoading();
        time.queue->runPending();
    }
    // Resource bundles are read from the source tree, not from a built copy.
    static std::string resources() { return sourceDirectory() + "/Resources"; }
};

#endif
