#include "NBEnvironmentController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <set>

#include "NBBackgroundWrites.h"
#include "NBFUnit.h"
#include "NBLocalizationHelper.h"
#include "NBPaths.h"
#include "NBUserDefaultsController.h"
#include "NCSettings.h"
#include "NKCurrenciesManager.h"
#include "NKDataManagers.h"
#include "NKFunctions.h"
#include "NKNameFinder.h"
#include "NKStock.h"
#include "NKStocksManager.h"
#include "NKVariablesManager.h"
#include "NKWebUpdater.h"
#include "NSUserDefaults+SimpleLocale.h"
#include "Settings.h"

namespace {

NBEnvironmentController* s_applicationController = nullptr;

// The foundation units whose factors make up the unit's: those of its fraction.
void addFoundationUnitsOf(const NCUnit& unit, std::set<std::string>& identifiers) {
    NBFUnitFractionRef fraction = unit.nbfUnitFraction();
    if (!fraction) return;
    for (const auto& units :
         {NBFUnitFractionGetNumeratorUnits(fraction), NBFUnitFractionGetDenominatorUnits(fraction)})
        for (NBFUnit* part : units)
            if (const char* identifier = NBFUnitGetIdentifier(part)) identifiers.insert(identifier);
}

bool isMadeOfAny(const NCUnit* unit, const std::set<std::string>& identifiers) {
    if (!unit) return false;
    std::set<std::string> parts;
    addFoundationUnitsOf(*unit, parts);
    for (const std::string& part : parts)
        if (identifiers.count(part)) return true;
    return false;
}

// Every name of the variable as a line may write it.
void addNamesOfVariable(const NCVariable& variable, NBChangedVariableNames& changed) {
    if (const std::optional<std::u16string> name = variable.name()) changed.names.push_back(*name);
    for (const std::u16string& alias : variable.aliases()) changed.names.push_back(alias);
}

}  // namespace

NBEnvironmentController* NBEnvironmentController::applicationController() {
    return s_applicationController;
}

void NBEnvironmentController::setApplicationController(NBEnvironmentController* controller) {
    s_applicationController = controller;
}

NBEnvironmentController::NBEnvironmentController(std::string resourcesFolder,
                                                 std::optional<std::string> dataFolder)
    : m_resourcesFolder(std::move(resourcesFolder)), m_dataFolder(std::move(dataFolder)) {
    m_notificationCenterObservers.push_back(NotificationCenter::defaultCenter().addObserver(
        NBSimpleLocaleChanged, nullptr, MainQueue::shared(),
        [this](const NSNotification&) { simpleLocaleChanged(); }));
}

NBEnvironmentController::~NBEnvironmentController() {
    if (s_applicationController == this) s_applicationController = nullptr;
    for (const auto& token : m_notificationCenterObservers)
        NotificationCenter::defaultCenter().removeObserver(token);
    if (auto environment = this->environment()) {
        environment->setDelegate(nullptr);
        // A load still running must not call back into a controller that is gone.
        environment->completeLoading();
        if (auto currencies = environment->currenciesManager()) currencies->stopUpdating();
        if (auto stocks = environment->stocksManager()) stocks->stopUpdating();
    }
}

std::shared_ptr<NCSettings> NBEnvironmentController::loadSettings() {
    if (NCSettings::isSet()) return NCSettings::current();
    auto settings = std::make_shared<NCSettings>();
    const auto standard = Settings::standard();
    if (standard->objectForKey("NBSettingEnableExperimentalUnits"))
        settings->setEnableExperimentalUnitsMode(
            standard->boolForKey("NBSettingEnableExperimentalUnits"));
    settings->set();
    return settings;
}

void NBEnvironmentController::loadEnvironment() {
    loadSettings();
    // Without the real managers there are no currencies or stocks to load, save or update;
    // they bring their rates and prices up to date over the web services.
    NKEnvironment::setDefaultModuleFactory(NKDataManagersFactory(std::make_shared<NKWebUpdater>()));
    auto builder = NKEnvironmentBuilder::builder();
    builder.setDataSourceDirectoryPath(m_dataFolder);
    builder.setPersistanceInfoDictionary(NKApplicationInfoDictionary());
    auto environment = builder.build();
    setEnvironment(environment);
    environment->setLocale(simpleLocale());
    environment->setDelegate(this);
    if (m_delegate) m_delegate->environmentControllerWillLoadEnvironment(*this, *environment);
    environment->loadFromBundleAtPath(m_resourcesFolder,
                                      NBLocalizationHelper::languageCodeForContentLanguage(
                                          NBUserDefaultsController::contentLanguage()));
    environment->set();
}

void NBEnvironmentController::completeLoading() {
    if (m_isLoaded) return;
    auto environment = this->environment();
    if (!environment) return;
    // Set first: the delegate's work may reach this again through the load callback.
    m_isLoaded = true;
    environment->completeLoading();
    rememberVariableNames();
    rememberCurrencyFactors();
    rememberStockValues();
    if (m_delegate) m_delegate->environmentControllerDidLoadEnvironment(*this, *environment);
    if (NBUserDefaultsController::isFirstLaunch()) {
        if (auto currencies = environment->currenciesManager()) currencies->updateRatesFromWeb();
        if (auto stocks = environment->fullStocksManager()) stocks->downloadLatestStockPrices();
    }
}

std::vector<NKSaveFailure> NBEnvironmentController::saveEnvironment() {
    auto environment = this->environment();
    if (!environment) return {};
    environment->completeLoading();
    const auto& folder = environment->dataSourceDirectoryPath();
    if (!folder) return {};
    std::vector<NKSaveFailure> failures = environment->saveToDirectory(*folder);
    for (NKSaveFailure& failure :
         environment->saveToDirectory(NBPaths::quicklookDataFolderInFolder(*folder)))
        failures.push_back(std::move(failure));
    for (const NKSaveFailure& failure : failures) environmentCouldNotSaveDataFile(failure);
    return failures;
}

void NBEnvironmentController::environmentCouldNotSaveDataFile(const NKSaveFailure& failure) {
    NBBackgroundWrites* writes = NBBackgroundWrites::shared();
    auto environment = this->environment();
    if (!writes || !environment) return;
    const QString path = QString::fromStdString(failure.path);
    const QFileInfo file(path);
    // The previewers' copy is told apart from the user's own file of the same name.
    const bool previewers = file.absolutePath().endsWith(QStringLiteral("/quicklook-data"));
    const QString what = previewers ? QCoreApplication::translate("NBEnvironmentController",
                                                                  "the previewers’ copy of %1")
                                          .arg(file.fileName())
                                    : file.fileName();
    std::weak_ptr<NKEnvironment> weak = environment;
    const std::string folder = file.absolutePath().toStdString();
    writes->failed(path, what, path, QString::fromStdString(failure.reason),
                   [weak, folder, failed = failure.path] {
                       const auto environment = weak.lock();
                       if (!environment) return true;
                       // The previewers' folder may not have been made when the first write
                       // failed.
                       QDir().mkpath(QString::fromStdString(folder));
                       for (const NKSaveFailure& again : environment->saveToDirectory(folder))
                           if (again.path == failed) return false;
                       return true;
                   });
}

std::shared_ptr<NKEnvironment> NBEnvironmentController::environment() const {
    std::lock_guard lock(m_environmentMutex);
    return m_environment;
}

void NBEnvironmentController::setEnvironment(std::shared_ptr<NKEnvironment> environment) {
    std::lock_guard lock(m_environmentMutex);
    m_environment = std::move(environment);
}

void NBEnvironmentController::refreshApp() {
    if (m_refreshHandler) m_refreshHandler();
}

void NBEnvironmentController::simpleLocaleChanged() {
    const NCSimpleLocale locale = simpleLocale();
    if (auto environment = this->environment()) environment->setLocale(locale);
    refreshApp();
}

void NBEnvironmentController::environmentDidLoadBundle(const ResourceBundle&) {
    if (!m_isLoaded) completeLoading();
    if (m_toldOfPartlyReadFiles || !m_partlyReadFilesHandler) return;
    const auto environment = this->environment();
    const std::vector<std::string> files =
        environment ? environment->partlyReadDataFiles() : std::vector<std::string>();
    // Told even when the environment read all of its files: the handler adds the
    // application's own.
    m_toldOfPartlyReadFiles = true;
    m_partlyReadFilesHandler(files);
}

void NBEnvironmentController::environmentVariablesWereModified(
    const std::vector<std::shared_ptr<NCVariable>>& variables) {
    variablesWereModified(variables);
}

void NBEnvironmentController::variablesWereModified(
    const std::vector<std::shared_ptr<NCVariable>>& variables) {
    // The names a line may know the variables by, now and before the change: a rename, a new
    // alias or a removal changes what lines holding either mean.
    NBChangedVariableNames changed;
    bool known = !variables.empty();
    const std::map<const NCVariable*, KnownVariable> before = m_knownVariables;
    rememberVariableNames();
    for (const auto& variable : variables) {
        const std::optional<std::u16string> name = variable ? variable->name() : std::nullopt;
        if (!name || name->empty()) {
            known = false;
            break;
        }
        KnownVariable now{{*name}, variable->enabled()};
        for (const std::u16string& alias : variable->aliases()) now.names.push_back(alias);
        const auto was = before.find(variable.get());
        const auto is = m_knownVariables.find(variable.get());
        // Only a value changed in a variable that was and is in the list, under the same
        // names, leaves every word meaning what it did.
        if (was == before.end() || is == m_knownVariables.end() || was->second.names != now.names ||
            was->second.enabled != now.enabled)
            changed.wordsChangedMeaning = true;
        for (const std::u16string& each : now.names) changed.names.push_back(each);
        if (was != before.end())
            for (const std::u16string& each : was->second.names) changed.names.push_back(each);
    }
    if (!known) changed = NBChangedVariableNames();
    // A stock's value that reaches the documents here has no need to reach them again with
    // the stocks' own news.
    for (const auto& variable : variables)
        if (variable && m_knownStockValues.count(variable.get())) rememberStockValue(variable);
    if (m_variablesHandler) m_variablesHandler(variables, changed);
}

void NBEnvironmentController::rememberVariableNames() {
    m_knownVariables.clear();
    const auto environment = this->environment();
    const auto manager = environment ? environment->variablesManager() : nullptr;
    if (!manager) return;
    for (const auto& variable : manager->variables()) {
        if (!variable) continue;
        KnownVariable known{{variable->name().value_or(u"")}, variable->enabled()};
        for (const std::u16string& alias : variable->aliases()) known.names.push_back(alias);
        m_knownVariables[variable.get()] = std::move(known);
    }
}

void NBEnvironmentController::environmentStocksWereModified(const std::any& object) {
    std::vector<std::shared_ptr<NCVariable>> variables;
    if (const auto* stocks = std::any_cast<std::vector<std::shared_ptr<NKStock>>>(&object)) {
        for (const auto& stock : *stocks)
            if (stock && stock->ncVariable()) variables.push_back(stock->ncVariable());
    }
    // A stock is read as the global variable of its name, and a stock listed or listed no more
    // brings or takes its own variable: the lines writing a name of a variable that came or
    // went (or whose price changed meanwhile) are read again, and no other line.
    const std::map<const NCVariable*, KnownStockValue> before = std::move(m_knownStockValues);
    rememberStockValues();
    NBChangedVariableNames changed;
    const auto addNames = [&changed](const KnownStockValue& known) {
        for (const std::u16string& name : known.names.names) changed.names.push_back(name);
    };
    const auto same = [](const KnownStockValue& a, const KnownStockValue& b) {
        return a.variable.lock() == b.variable.lock() && a.value == b.value && a.unit == b.unit &&
               a.names.names == b.names.names;
    };
    for (const auto& [variable, known] : before) {
        const auto now = m_knownStockValues.find(variable);
        if (now == m_knownStockValues.end() || !same(known, now->second)) addNames(known);
    }
    for (const auto& [variable, known] : m_knownStockValues) {
        const auto was = before.find(variable);
        if (was == before.end() || !same(was->second, known)) addNames(known);
    }
    // No variable came or went (a stock listed already was added again): no line reads
    // anything new.
    if (changed.empty()) return;
    changed.wordsChangedMeaning = true;
    if (m_variablesHandler) m_variablesHandler(variables, changed);
}

void NBEnvironmentController::rememberCurrencyFactors() {
    m_knownCurrencyFactors.clear();
    const auto environment = this->environment();
    const auto currencies = environment ? environment->fullCurrenciesManager() : nullptr;
    if (!currencies) return;
    for (const auto& currency : currencies->allCurrencies())
        if (currency && currency->mutableUnit())
            m_knownCurrencyFactors[currency->identifier()] =
                currency->mutableUnit()->factor().value_or(u"");
}

void NBEnvironmentController::rememberStockValue(const std::shared_ptr<NCVariable>& variable) {
    KnownStockValue known{variable, variable->delocalizedValue(), variable->unit().get(), {}};
    addNamesOfVariable(*variable, known.names);
    m_knownStockValues[variable.get()] = std::move(known);
}

void NBEnvironmentController::rememberStockValues() {
    m_knownStockValues.clear();
    const auto environment = this->environment();
    const auto stocks = environment ? environment->fullStocksManager() : nullptr;
    if (!stocks) return;
    for (const auto& stock : stocks->stocks())
        if (stock && stock->ncVariable()) rememberStockValue(stock->ncVariable());
}

void NBEnvironmentController::currencyValuesDidChange() {
    const auto environment = this->environment();
    const auto currencies = environment ? environment->fullCurrenciesManager() : nullptr;
    const auto units = environment ? environment->unitsManager() : nullptr;
    if (!m_valuesHandler || !currencies || !units || !units->ncUnitManager()) {
        rememberCurrencyFactors();
        refreshApp();
        return;
    }
    // The foundation units whose factors the new rates changed.
    std::set<std::string> changedUnits;
    for (const auto& currency : currencies->allCurrencies()) {
        const auto& unit = currency ? currency->mutableUnit() : nullptr;
        if (!unit) continue;
        const auto known = m_knownCurrencyFactors.find(currency->identifier());
        if (known == m_knownCurrencyFactors.end() || known->second != unit->factor().value_or(u""))
            addFoundationUnitsOf(*unit, changedUnits);
    }
    rememberCurrencyFactors();
    // A line reads a changed rate through a unit made of a changed one, whatever name or
    // alias it writes the unit by (the conversion's target too), or through a global
    // variable or stock holding an amount in one. Lines that read it through another line,
    // or a variable of the document, depend on those lines.
    NBChangedVariableNames changed;
    if (!changedUnits.empty()) {
        for (const auto& unit : units->ncUnitManager()->allUnits())
            if (unit && isMadeOfAny(unit.get(), changedUnits))
                for (NKNameFinder::Name& name : NKNameFinder::namesOfUnit(*unit))
                    (name.exactCase ? changed.exactCaseNames : changed.names)
                        .push_back(std::move(name.text));
        const auto variables = this->environment()->variablesManager();
        if (const auto list = variables ? variables->variableList() : nullptr)
            for (const auto& variable : list->variables())
                if (variable && isMadeOfAny(variable->unit().get(), changedUnits))
                    addNamesOfVariable(*variable, changed);
    }
    m_valuesHandler(changed);
}

void NBEnvironmentController::stockValuesDidChange() {
    const auto environment = this->environment();
    const auto stocks = environment ? environment->fullStocksManager() : nullptr;
    if (!m_valuesHandler || !stocks) {
        rememberStockValues();
        refreshApp();
        return;
    }
    // A stock is read as the global variable of its name: the lines writing the name of one
    // whose price or currency changed.
    NBChangedVariableNames changed;
    for (const auto& stock : stocks->stocks()) {
        const std::shared_ptr<NCVariable> variable = stock ? stock->ncVariable() : nullptr;
        if (!variable) continue;
        const auto known = m_knownStockValues.find(variable.get());
        if (known == m_knownStockValues.end() || known->second.variable.lock() != variable ||
            known->second.value != variable->delocalizedValue() ||
            known->second.unit != variable->unit().get())
            addNamesOfVariable(*variable, changed);
    }
    rememberStockValues();
    m_valuesHandler(changed);
}

void NBEnvironmentController::environmentDidUpdateStockValues() { stockValuesDidChange(); }

void NBEnvironmentController::environmentDidUpdateCurrencyValues() { currencyValuesDidChange(); }

void NBEnvironmentController::environmentCurrenciesWereModified(const std::any&) { refreshApp(); }
