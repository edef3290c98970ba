// The environment's answers to the managers' notifications, and saving the data files.
#include "NKEnvironment.h"
#include "NKNotifications.h"
#include "NKTextHelpers.h"

namespace {

// Action name that the delayed saver hands back to performAction; it is the only action
// performAction accepts.
constexpr const char* kSaveCurrenciesAction = "saveCurrencies";
// Seconds a favourite change waits before currencies are saved; each new change restarts the wait.
constexpr NSTimeInterval kFavouriteSaveDelay = 5.0;
// Variables of this type belong to a stock and change with every price download.
constexpr int32_t kStockVariableType = 1;

}  // namespace

// Each observer runs on the main queue and holds the environment only weakly, so the notification
// center never keeps it alive, and a notification arriving after the environment is gone does
// nothing. The tokens are kept so the destructor and reset can remove them. Every handler that
// changes stored data saves the matching file through saveAnnounced, which tells the delegate only
// when the write fails.
void NKEnvironment::registerObservers() {
    std::weak_ptr<NKEnvironment> weak = weak_from_this();
    auto& center = NotificationCenter::defaultCenter();
    auto observe = [&](const char* name,
                       std::function<void(NKEnvironment&, const NSNotification&)> body) {
        m_notificationCenterObservers.push_back(center.addObserver(
            name, nullptr, m_mainQueue, [weak, body = std::move(body)](const NSNotification& n) {
                if (auto environment = weak.lock()) body(*environment, n);
            }));
    };
    // Passes the delegate the notification's object as a one-element list, or an empty list when
    // that object is not a variable; nothing is built without a delegate.
    auto variablesChanged = [](NKEnvironment& environment, const NSNotification& n) {
        if (!environment.m_delegate) return;
        auto variable = n.objectAs<std::shared_ptr<NCVariable>>();
        std::vector<std::shared_ptr<NCVariable>> variables;
        if (variable) variables.push_back(variable);
        environment.m_delegate->environmentVariablesWereModified(variables);
    };

    observe(NKVariableWasModified,
            [variablesChanged](NKEnvironment& environment, const NSNotification& n) {
                // A price download rewrites every stock variable; those writes wait for the
                // download's own notification. A user's edit of any other variable is saved at
                // once.
                auto variable = n.objectAs<std::shared_ptr<NCVariable>>();
                // Example: while a download runs, a notification for a stock variable, or one
                // carrying no variable, returns here with no save and no delegate call; an edit of
                // any other variable falls through and is saved.
                auto stocks = environment.m_stocksManager;
                if (stocks && stocks->stockUpdateInProgress() &&
                    (!variable || variable->type() == kStockVariableType))
                    return;
                environment.saveAnnounced(&NKEnvironment::saveVariables);
                variablesChanged(environment, n);
            });
    // A move is saved, but the delegate is not told.
    observe(NKVariableWasMoved, [](NKEnvironment& environment, const NSNotification&) {
        environment.saveAnnounced(&NKEnvironment::saveVariables);
    });
    observe(NKVariableWasRemoved,
            [variablesChanged](NKEnvironment& environment, const NSNotification& n) {
                environment.saveAnnounced(&NKEnvironment::saveVariables);
                variablesChanged(environment, n);
            });
    observe(NKVariableWasAdded,
            [variablesChanged](NKEnvironment& environment, const NSNotification& n) {
                environment.saveAnnounced(&NKEnvironment::saveVariables);
                variablesChanged(environment, n);
            });
    observe(NKStocksWereAdded, [](NKEnvironment& environment, const NSNotification& n) {
        environment.saveAnnounced(&NKEnvironment::saveStocks);
        if (environment.m_delegate) environment.m_delegate->environmentStocksWereModified(n.object);
    });
    observe(NKStocksWereRemoved, [](NKEnvironment& environment, const NSNotification& n) {
        environment.saveAnnounced(&NKEnvironment::saveStocks);
        if (environment.m_delegate) environment.m_delegate->environmentStocksWereModified(n.object);
    });
    // Full and partial success both save only the stocks file and tell the delegate that prices
    // changed.
    auto stocksUpdated = [](NKEnvironment& environment, const NSNotification&) {
        environment.saveAnnounced(&NKEnvironment::saveStocks);
        if (environment.m_delegate) environment.m_delegate->environmentDidUpdateStockValues();
    };
    observe(NKStocksSuccessfulyUpdated, stocksUpdated);
    // Prices that did arrive are used and kept although others were refused.
    observe(NKStocksUpdatePartiallyFailed, stocksUpdated);
    // A finished rate update saves at once, so any favourite save still waiting is cancelled
    // first. The new rates are copied into the units of the active currencies before the file is
    // written.
    auto currenciesUpdated = [](NKEnvironment& environment, const NSNotification&) {
        environment.m_delayedSaver->cancelAllActions();
        if (auto currencies = environment.m_currenciesManager)
            currencies->updateUnitRatesFromActiveCurrencies();
        environment.saveAnnounced(&NKEnvironment::saveCurrencies);
        if (environment.m_delegate) environment.m_delegate->environmentDidUpdateCurrencyValues();
    };
    observe(NKCurrenciesSuccessfullyUpdated, currenciesUpdated);
    // Rates that did arrive are used and kept although another source failed.
    observe(NKCurrenciesUpdatePartiallyFailed, currenciesUpdated);
    // Saves at once, may start a web update, then recomputes the currency locale from the best
    // code for the current locale before telling the delegate.
    observe(NKCurrenciesEnabledStateChanged, [](NKEnvironment& environment,
                                                const NSNotification& n) {
        environment.saveAnnounced(&NKEnvironment::saveCurrencies);
        auto currencies = environment.m_currenciesManager;
        // The web is asked only when the user lets the environment update from it.
        if (currencies && environment.m_updatesValuesFromWeb && currencies->anyCurrencyEnabledIn(n))
            currencies->updateRatesFromWeb();
        environment.refreshCurrencyLocale();
        if (environment.m_delegate)
            environment.m_delegate->environmentCurrenciesWereModified(n.object);
    });
    // Favourite toggles are batched: cancelling the pending action before scheduling a new one
    // means toggles at 0 s and 3 s give a single save at about 8 s. The delegate is still told at
    // once.
    observe(NKCurrenciesFavouriteStateChanged,
            [](NKEnvironment& environment, const NSNotification& n) {
                environment.m_delayedSaver->cancelAllActions();
                environment.m_delayedSaver->performAction(kSaveCurrenciesAction, nullptr,
                                                          kFavouriteSaveDelay);
                if (environment.m_delegate)
                    environment.m_delegate->environmentCurrenciesWereModified(n.object);
            });
}

// Called by the delayed saver when a scheduled action fires; any other action name returns false,
// and the payload is ignored.
bool NKEnvironment::performAction(const std::string& action, const std::shared_ptr<void>&) {
    if (action != kSaveCurrenciesAction) return false;
    saveAnnounced(&NKEnvironment::saveCurrencies);
    return true;
}

// A file is written only with both a data directory and version information; a missing one is
// logged with the file name, and the save is skipped rather than reported as failed.
bool NKEnvironment::canSave(const std::optional<std::string>& path,
                            const std::string& fileName) const {
    if (!path) {
        NKLogLine("Warning: Nil directory path for " + fileName + "; not saved");
        return false;
    }
    if (!m_persistanceInfoDictionary) {
        NKLogLine("Warning: No version information for " + fileName + "; not saved");
        return false;
    }
    return true;
}

// Returns none when the save is skipped or succeeds. Otherwise it returns the path and the error's
// text, or a generic reason when that text is empty. The short-circuit keeps *path from being read
// after canSave refused a missing path.
std::optional<NKSaveFailure> NKEnvironment::saveDataFile(
    const std::optional<std::string>& path, const std::string& fileName,
    const std::function<bool(const std::string&, NSError*)>& save) const {
    NSError error;
    if (!canSave(path, fileName) || save(*path, &error)) return std::nullopt;
    std::string reason = NKUTF8(error.localizedDescription);
    return NKSaveFailure{*path, reason.empty() ? "it could not be written" : reason};
}

// While currencies are disabled or no manager exists nothing is saved and nothing fails; stocks
// and variables below follow the same rule.
std::optional<NKSaveFailure> NKEnvironment::saveCurrencies(const std::optional<std::string>& dir) {
    if (!m_currenciesEnabled || !m_currenciesManager) return std::nullopt;
    return saveDataFile(currenciesDataSourcePathInDir(dir), "Currencies.plist",
                        [this](const std::string& path, NSError* error) {
                            return m_currenciesManager->saveCurrenciesToPath(
                                path, *m_persistanceInfoDictionary, error);
                        });
}

std::optional<NKSaveFailure> NKEnvironment::saveStocks(const std::optional<std::string>& dir) {
    if (!m_stocksEnabled || !m_stocksManager) return std::nullopt;
    return saveDataFile(stocksDataSourcePathInDir(dir), "Stocks.plist",
                        [this](const std::string& path, NSError* error) {
                            return m_stocksManager->saveToPath(path, *m_persistanceInfoDictionary,
                                                               error);
                        });
}

std::optional<NKSaveFailure> NKEnvironment::saveVariables(const std::optional<std::string>& dir) {
    if (!m_variablesEnabled || !m_variablesManager) return std::nullopt;
    return saveDataFile(variablesDataSourcePathInDir(dir), "Variables.plist",
                        [this](const std::string& path, NSError* error) {
                            return m_variablesManager->saveToPath(
                                path, *m_persistanceInfoDictionary, error);
                        });
}

void NKEnvironment::saveAnnounced(
    std::optional<NKSaveFailure> (NKEnvironment::*save)(const std::optional<std::string>&)) {
    // Always saves into the environment's own data directory; success is silent.
    const std::optional<NKSaveFailure> failed = (this->*save)(m_dataSourceDirectoryPath);
    if (failed && m_delegate) m_delegate->environmentCouldNotSaveDataFile(*failed);
}

// Saves currencies, then stocks, then variables into the given directory and returns every failure
// instead of telling the delegate; one failed file does not stop the others. An empty directory
// string yields no path, so each enabled file is skipped, not failed.
std::vector<NKSaveFailure> NKEnvironment::saveToDirectory(const std::string& directory) {
    std::vector<NKSaveFailure> failures;
    for (auto save : {&NKEnvironment::saveCurrencies, &NKEnvironment::saveStocks,
                      &NKEnvironment::saveVariables})
        if (std::optional<NKSaveFailure> failed = (this->*save)(directory))
            failures.push_back(std::move(*failed));
    return failures;
}

// A manager's partly read file is listed only when it is the environment's own stored path, so a
// file read from elsewhere is left out.
std::vector<std::string> NKEnvironment::partlyReadDataFiles() const {
    std::vector<std::string> files;
    const auto add = [&](const std::optional<std::string>& partly,
                         const std::optional<std::string>& stored) {
        if (partly && stored && *partly == *stored) files.push_back(*partly);
    };
    if (m_variablesManager) add(m_variablesManager->partlyReadFile(), variablesDataSourcePath());
    if (m_currenciesManager) add(m_currenciesManager->partlyReadFile(), currenciesDataSourcePath());
    if (m_stocksManager) add(m_stocksManager->partlyReadFile(), stocksDataSourcePath());
    return files;
}
