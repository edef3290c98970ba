/*
 * Holds the units, currencies, variables, stocks and localization managers of one calculator
 * environment, creating each on first use, and loads them from a resource bundle on a pool thread.
 * loadFromBundleAtPath drops the managers of an earlier load, then reads units, currencies,
 * variables, stocks and localized data in turn. It then builds the shared core environment from
 * them, registers the observers and announces the load on the main queue. The user's stored files
 * live in one data directory and take precedence over bundled defaults. One mutex guards the
 * process-wide shared environment and the default module factory, and that factory decides whether
 * currency and stock managers exist at all.
 */
#include "NKEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include "NBFErrorLog.h"
#include "NCBuiltins.h"
#include "NCEnvironment.h"
#include "NCEvaluator.h"
#include "NCSettings.h"
#include "NKCurrenciesManager.h"
#include "NKLocalization.h"
#include "NKNotifications.h"
#include "NKStocksManager.h"
#include "NKTextHelpers.h"
#include "NKUserLocale.h"

namespace {

// Guards both the shared environment and the default factory that constructors copy.
std::mutex s_sharedMutex;
std::shared_ptr<NKEnvironment> s_sharedEnvironment;
NKEnvironmentModuleFactory s_defaultFactory;

// A missing optional counts as no file, and the error-code overload makes an unreadable path count
// as missing instead of throwing.
bool fileExists(const std::optional<std::string>& path) {
    std::error_code error;
    return path && std::filesystem::exists(*path, error);
}

}  // namespace

// The factory is copied here, so a later setDefaultModuleFactory affects only environments created
// afterwards.
NKEnvironment::NKEnvironment(std::optional<std::string> dataSourceDirectoryPath,
                             std::optional<NKVersionInfo> persistanceInfoDictionary)
    : m_dataSourceDirectoryPath(std::move(dataSourceDirectoryPath)),
      m_persistanceInfoDictionary(std::move(persistanceInfoDictionary)),
      m_mainQueue(MainQueue::shared()) {
    std::lock_guard<std::mutex> lock(s_sharedMutex);
    m_moduleFactory = s_defaultFactory;
}

// Removes the observers, drops any pending delayed save and stops the managers' web updates;
// m_delayedSaver is checked because only create sets it.
NKEnvironment::~NKEnvironment() {
    for (const auto& token : m_notificationCenterObservers)
        NotificationCenter::defaultCenter().removeObserver(token);
    if (m_delayedSaver) m_delayedSaver->cancelAllActions();
    if (m_currenciesManager) m_currenciesManager->stopUpdating();
    if (m_stocksManager) m_stocksManager->stopUpdating();
}

// Build environments through here. The delayed saver needs a weak pointer, which exists only once
// a shared_ptr owns the environment, and reset and the notification handlers use m_delayedSaver
// without checking it.
std::shared_ptr<NKEnvironment> NKEnvironment::create(
    std::optional<std::string> dataSourceDirectoryPath,
    std::optional<NKVersionInfo> persistanceInfoDictionary) {
    auto environment = std::make_shared<NKEnvironment>(std::move(dataSourceDirectoryPath),
                                                       std::move(persistanceInfoDictionary));
    environment->m_delayedSaver = std::make_unique<NKDelayedPerformer>(
        std::weak_ptr<NKActionTarget>(environment), environment->m_mainQueue);
    return environment;
}

std::shared_ptr<NKEnvironment> NKEnvironment::sharedEnvironment() {
    std::lock_guard<std::mutex> lock(s_sharedMutex);
    return s_sharedEnvironment;
}

// Publishes this environment as the shared environment and as the shared conversion word source;
// shared_from_this needs a shared_ptr owner, so call it on an environment from create.
void NKEnvironment::set() {
    auto self = shared_from_this();
    NKConversionWordSource::setShared(self);
    std::lock_guard<std::mutex> lock(s_sharedMutex);
    s_sharedEnvironment = std::move(self);
}

void NKEnvironment::setDefaultModuleFactory(NKEnvironmentModuleFactory factory) {
    std::lock_guard<std::mutex> lock(s_sharedMutex);
    s_defaultFactory = std::move(factory);
}

// Callers read the future while loads and reset replace it, so it has its own mutex.
std::shared_ptr<NYDispatchFuture> NKEnvironment::loadingFuture() const {
    std::lock_guard<std::mutex> lock(m_futureMutex);
    return m_loadingFuture;
}

void NKEnvironment::setLoadingFuture(std::shared_ptr<NYDispatchFuture> future) {
    std::lock_guard<std::mutex> lock(m_futureMutex);
    m_loadingFuture = std::move(future);
}

// Managers are made on first use; the load's work is their first user.
std::shared_ptr<NKUnitsManager> NKEnvironment::unitsManager() {
    if (!m_unitsManager) m_unitsManager = std::make_shared<NKUnitsManager>();
    return m_unitsManager;
}

// Stays null when the factory has no currencies maker, which is why every caller checks the
// result.
std::shared_ptr<NKCurrenciesManaging> NKEnvironment::currenciesManager() {
    if (!m_currenciesManager && m_moduleFactory.makeCurrenciesManager)
        m_currenciesManager = m_moduleFactory.makeCurrenciesManager(unitsManager());
    return m_currenciesManager;
}

std::shared_ptr<NKVariablesManager> NKEnvironment::variablesManager() {
    if (!m_variablesManager)
        m_variablesManager = std::make_shared<NKVariablesManager>(NCBuiltins::variables(),
                                                                  unitsManager()->ncUnitManager());
    return m_variablesManager;
}

// Building the stocks manager also builds the variables manager it is given.
std::shared_ptr<NKStocksManaging> NKEnvironment::stocksManager() {
    if (!m_stocksManager && m_moduleFactory.makeStocksManager)
        m_stocksManager = m_moduleFactory.makeStocksManager(unitsManager(), variablesManager());
    return m_stocksManager;
}

// Null when there is no manager or the factory made a different implementation.
std::shared_ptr<NKCurrenciesManager> NKEnvironment::fullCurrenciesManager() {
    return std::dynamic_pointer_cast<NKCurrenciesManager>(currenciesManager());
}

std::shared_ptr<NKStocksManager> NKEnvironment::fullStocksManager() {
    return std::dynamic_pointer_cast<NKStocksManager>(stocksManager());
}

std::shared_ptr<NKLocalizationManager> NKEnvironment::localizationManager() {
    if (!m_localizationManager)
        m_localizationManager =
            std::make_shared<NKLocalizationManager>(unitsManager(), NCBuiltins::wordOperators());
    return m_localizationManager;
}

std::u16string NKEnvironment::localizedConversionOperatorString() {
    return localizationManager()->localizedConversionOperatorString();
}

// Blocks until the pending load's work has run; does nothing when no load is pending.
void NKEnvironment::completeLoading() {
    if (auto future = loadingFuture()) future->get();
}

// Returns the environment to its state before any load. Observers are removed and pending saves
// cancelled before the managers are dropped, so no handler or delayed save reaches them; the next
// access creates new, empty ones. The enabled flags, locale, web setting and load generation are
// kept.
void NKEnvironment::reset() {
    for (const auto& token : m_notificationCenterObservers)
        NotificationCenter::defaultCenter().removeObserver(token);
    m_notificationCenterObservers.clear();
    m_delayedSaver->cancelAllActions();
    // The old managers must not go on updating from the web into units nobody uses.
    if (m_currenciesManager) m_currenciesManager->stopUpdating();
    if (m_stocksManager) m_stocksManager->stopUpdating();
    m_unitsManager.reset();
    m_currenciesManager.reset();
    m_variablesManager.reset();
    m_stocksManager.reset();
    m_localizationManager.reset();
    m_language.reset();
    setLoadingFuture(nullptr);
    m_bundleLoaded = false;
    m_bundlePath.reset();
    m_bundle.reset();
}

// Loading without NCSettings aborts the process. The work runs on the global pool; completeLoading
// waits for it, and the main-queue announcement comes only after it.
void NKEnvironment::loadFromBundleAtPath(const std::string& path,
                                         const std::optional<std::string>& localization) {
    if (!NCSettings::isSet()) {
        OX_logErr(true, "VerifyTrue", "[NCSettings isSet]", __func__, __FILE__, __LINE__,
                  "NCSettings not set. These must be set before loading an environment.");
        std::abort();
    }
    // An earlier load may still be filling the managers that a reset would drop.
    completeLoading();
    if (m_bundleLoaded || loadingFuture()) reset();
    m_language = localization;
    m_bundlePath = path;
    m_bundle = std::make_shared<ResourceBundle>(path);

    // The work holds the environment only while it runs: a pool thread must never keep it
    // (and end it) after the load has been announced as complete.
    std::weak_ptr<NKEnvironment> weakSelf = weak_from_this();
    auto bundle = m_bundle;
    // Each load numbers itself so a stale announcement can be dropped. Example: load A takes
    // generation 1 and load B takes 2 before A's post runs; A's post then sees 2, does nothing,
    // and only B is announced.
    const uint64_t generation = ++m_loadGeneration;
    setLoadingFuture(NYDispatchFuture::futureOnQueue(
        ThreadPool::global(), [weakSelf, bundle, localization, generation]() -> std::any {
            auto self = weakSelf.lock();
            if (!self) return {};
            // Data is read first, then the core environment is built from it, then the loaded flag
            // and the observers are set; rates are copied into the units only after the currencies
            // file has been read.
            self->loadAllFromBundle(*bundle, localization);
            self->setUpSharedInstances();
            self->m_bundleLoaded = true;
            self->registerObservers();
            if (self->m_currenciesEnabled) {
                if (auto currencies = self->currenciesManager())
                    currencies->updateUnitRatesFromAllCurrencies();
                self->refreshCurrencyLocale();
            }
            std::weak_ptr<NKEnvironment> weak = self;
            self->m_mainQueue->post([weak, bundle, generation] {
                auto environment = weak.lock();
                if (!environment || environment->m_loadGeneration != generation) return;
                NotificationCenter::defaultCenter().post(NKEnvironmentDidLoadBundle,
                                                         environment.get(), bundle);
                if (environment->m_delegate)
                    environment->m_delegate->environmentDidLoadBundle(*bundle);
            });
            return {};
        }));
}

// Each module is read only when enabled; localized data is always read, and read last.
void NKEnvironment::loadAllFromBundle(const ResourceBundle& bundle,
                                      const std::optional<std::string>& language) {
    if (m_unitsEnabled) loadUnits(bundle, language);
    if (m_currenciesEnabled) loadCurrencies(bundle, language);
    if (m_variablesEnabled) loadVariables();
    if (m_stocksEnabled) loadStocks(bundle, language);
    loadLocalizedData(bundle, language);
}

// Without a units file nothing is loaded; the English unit localization is added as a fallback
// only when the load's language is not English.
void NKEnvironment::loadUnits(const ResourceBundle& bundle,
                              const std::optional<std::string>& language) {
    const auto units = pathForResource("Units", "plist", language, bundle);
    if (!units) {
        NKLogLine("Warning: No units file found in " + bundle.bundlePath());
        return;
    }
    const auto localization = pathForResource("UnitLocalization", "plist", language, bundle);
    std::optional<std::string> fallback;
    if (!NKLocalizationIsEnglish(NKUTF16(language)))
        fallback = pathForResource("UnitLocalization", "plist", std::string("en"), bundle);
    unitsManager()->loadUnitsFromFile(*units, localization, fallback);
}

// Bundled defaults are registered first, then the user's stored file is read over them, and
// completeLoading runs last. The localization file reaches the units manager even without a
// currencies manager. A defaults file lacking a dictionary with NKCurrencies is only logged.
void NKEnvironment::loadCurrencies(const ResourceBundle& bundle,
                                   const std::optional<std::string>& language) {
    const auto defaults = pathForResource("Currencies", "plist", language, bundle);
    const auto localization = pathForResource("CurrencyLocalization", "plist", language, bundle);
    if (!localization)
        NKLogLine("WARNING: No currencies localization file found for " +
                  language.value_or("(default)"));
    auto currencies = currenciesManager();
    if (currencies && defaults) {
        std::string reason;
        auto file = NCPropertyListValue::readFromFile(*defaults, &reason);
        auto list = file && file->isDictionary() ? file->valueForKey(u"NKCurrencies") : nullptr;
        if (list)
            currencies->registerDefaultCurrencies(*list);
        else
            NKLogLine("Warning: No default currencies in " + *defaults);
    }
    if (localization) unitsManager()->loadCurrenciesFromLocalizationFile(*localization);
    if (!currencies) return;
    const auto stored = currenciesDataSourcePath();
    if (fileExists(stored)) currencies->loadCurrenciesFromPath(*stored);
    currencies->completeLoading();
    if (m_updatesValuesFromWeb) currencies->setAutomaticallyUpdatesValuesFromWeb(true);
}

// A missing data directory is logged and then handled like a missing file, so the defaults are
// loaded.
void NKEnvironment::loadVariables() {
    const auto stored = variablesDataSourcePath();
    if (!stored) NKLogLine("Warning: Nil directory path for Variables.plist");
    // A file that exists but cannot be read leaves the list empty rather than replacing the
    // user's variables with the defaults; it is moved aside before it is ever written over.
    if (fileExists(stored))
        variablesManager()->loadFromPath(*stored);
    else
        variablesManager()->loadDefaults();
}

// The user's stored file wins; otherwise the bundled Stocks.plist is read, and with neither the
// manager is left as it was created.
void NKEnvironment::loadStocks(const ResourceBundle& bundle,
                               const std::optional<std::string>& language) {
    auto stocks = stocksManager();
    if (!stocks) return;
    const auto stored = stocksDataSourcePath();
    if (fileExists(stored)) {
        stocks->loadFromPath(*stored);
    } else if (auto bundled = pathForResource("Stocks", "plist", language, bundle)) {
        stocks->loadFromPath(*bundled);
    }
    if (m_updatesValuesFromWeb) stocks->setAutomaticallyDownloadsStockPrices(true);
}

// Percentage operators are looked up by file name in a fresh bundle for the same path; unit
// localization is set only with units enabled, and the currency locale only with currencies
// enabled.
void NKEnvironment::loadLocalizedData(const ResourceBundle& bundle,
                                      const std::optional<std::string>& language) {
    auto localization = localizationManager();
    localization->setPercentageOperatorsPlistFileName(
        "PercentageOperators", std::make_shared<ResourceBundle>(bundle.bundlePath()), language);
    localization->setWordOperatorsPlistFile(
        pathForResource("WordOperators", "plist", language, bundle));
    if (m_unitsEnabled)
        localization->setUnitLocalizationPlistFile(
            pathForResource("UnitLocalization", "plist", language, bundle));
    if (m_currenciesEnabled)
        localization->refreshCurrencyLocaleForCode(
            localization->bestCurrencyCodeForCurrentLocale());
}

void NKEnvironment::refreshCurrencyLocale() {
    auto localization = localizationManager();
    localization->refreshCurrencyLocaleForCode(localization->bestCurrencyCodeForCurrentLocale());
}

// The core environment and its evaluator receive the units, variables and word operators obtained
// from the managers; set() then makes it the shared core environment.
void NKEnvironment::setUpSharedInstances() {
    auto core = std::make_shared<NCEnvironment>();
    auto units = unitsManager()->ncUnitManager();
    auto variables = variablesManager()->variableList();
    auto wordOperators = localizationManager()->wordOperatorList();
    core->setUnitManager(units);
    core->setVariables(variables);
    core->setWordOperators(wordOperators);
    core->setFunctions(NCBuiltins::functions());
    core->setSharedEvaluator(std::make_shared<NCEvaluator>(units, variables, wordOperators));
    core->set();
}

// Looks in the requested localization, then each preferred language in order, then English.
// Example: a request for de that the bundle lacks, with preferred languages fr and en, returns the
// fr file if there is one.
std::optional<std::string> NKEnvironment::pathForResource(
    const std::string& name, const std::string& type,
    const std::optional<std::string>& localization, const ResourceBundle& bundle) {
    if (auto path = bundle.pathForResource(name, type, localization)) return path;
    for (const auto& language : ResourceBundle::preferredLanguages())
        if (auto path = bundle.pathForResource(name, type, language)) return path;
    return bundle.pathForResource(name, type, std::string("en"));
}

// None for a missing or empty directory, which makes saves skip and loads find no stored file.
// Example: directory /data and Variables.plist give /data/Variables.plist.
std::optional<std::string> NKEnvironment::dataSourcePathForModulePlist(
    const std::string& fileName, const std::optional<std::string>& dir) const {
    if (!dir || dir->empty()) return std::nullopt;
    return (std::filesystem::path(*dir) / fileName).string();
}

std::optional<std::string> NKEnvironment::variablesDataSourcePathInDir(
    const std::optional<std::string>& dir) const {
    return dataSourcePathForModulePlist("Variables.plist", dir);
}
std::optional<std::string> NKEnvironment::stocksDataSourcePathInDir(
    const std::optional<std::string>& dir) const {
    return dataSourcePathForModulePlist("Stocks.plist", dir);
}
std::optional<std::string> NKEnvironment::currenciesDataSourcePathInDir(
    const std::optional<std::string>& dir) const {
    return dataSourcePathForModulePlist("Currencies.plist", dir);
}
std::optional<std::string> NKEnvironment::variablesDataSourcePath() const {
    return variablesDataSourcePathInDir(m_dataSourceDirectoryPath);
}
std::optional<std::string> NKEnvironment::stocksDataSourcePath() const {
    return stocksDataSourcePathInDir(m_dataSourceDirectoryPath);
}
std::optional<std::string> NKEnvironment::currenciesDataSourcePath() const {
    return currenciesDataSourcePathInDir(m_dataSourceDirectoryPath);
}

// An unchanged locale does nothing; a new one reaches only enabled modules and may create a
// manager that did not exist yet.
void NKEnvironment::setLocale(NCSimpleLocale locale) {
    if (locale == m_locale) return;
    m_locale = locale;
    if (m_variablesEnabled) variablesManager()->setLocale(locale);
    if (m_stocksEnabled)
        if (auto stocks = stocksManager()) stocks->setLocale(locale);
    if (m_currenciesEnabled)
        if (auto currencies = currenciesManager()) currencies->setLocale(locale);
}

// Only enabled stock and currency managers are switched; the stored flag is also what the loaders
// read when they start a manager.
void NKEnvironment::setUpdatesValuesFromWeb(bool updates) {
    if (updates == m_updatesValuesFromWeb) return;
    m_updatesValuesFromWeb = updates;
    if (m_stocksEnabled)
        if (auto stocks = stocksManager()) stocks->setAutomaticallyDownloadsStockPrices(updates);
    if (m_currenciesEnabled)
        if (auto currencies = currenciesManager())
            currencies->setAutomaticallyUpdatesValuesFromWeb(updates);
}

// Before the bundle is loaded only the flag changes, and the load reads it. Afterwards, disabling
// switches units off in the manager, and enabling reads the units file again from the same bundle.
void NKEnvironment::setUnitsEnabled(bool enabled) {
    if (enabled == m_unitsEnabled) return;
    m_unitsEnabled = enabled;
    if (!m_bundleLoaded) return;
    if (!enabled) {
        unitsManager()->setUnitsEnabled(false);
    } else if (m_bundle) {
        // Again in the language of the load, not the default one.
        loadUnits(*m_bundle, m_language);
    }
}
