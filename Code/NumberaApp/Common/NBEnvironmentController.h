// The application's owner of the calculation environment: builds it over the data folder with
// the application's identity, loads it in the background from the resources, completes the
// load once (the first launch then fetches rates and prices), and saves its data files into
// the data folder and into the previewer's "quicklook-data" folder.
#ifndef NUMBERA_APP_NB_ENVIRONMENT_CONTROLLER_H
#define NUMBERA_APP_NB_ENVIRONMENT_CONTROLLER_H

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "NKEnvironment.h"
#include "NotificationCenter.h"

class NBEnvironmentController;
class NCSettings;

// The names changed variables have and had (aliases too), or those by which lines may read
// changed rates and prices. None when they are not all known: then every line may read them.
// A change of value alone leaves the meaning of every word.
struct NBChangedVariableNames {
    std::vector<std::u16string> names;
    // Names read only in the case they are written in (currency symbols).
    std::vector<std::u16string> exactCaseNames;
    bool wordsChangedMeaning = false;
    bool empty() const { return names.empty() && exactCaseNames.empty(); }
};

// Both messages are optional; sent on the main thread.
struct NBEnvironmentControllerDelegate {
    virtual ~NBEnvironmentControllerDelegate() = default;
    virtual void environmentControllerWillLoadEnvironment(NBEnvironmentController&,
                                                          NKEnvironment&) {}
    virtual void environmentControllerDidLoadEnvironment(NBEnvironmentController&, NKEnvironment&) {
    }
};

// Posted by the preferences when the number signs change; the environment and the documents
// take the new number locale.
inline constexpr const char* NBSimpleLocaleChanged = "NBSimpleLocaleChanged";

class NBEnvironmentController final : public NKEnvironmentDelegate {
  public:
    // The resources folder the environment loads from; the data folder its files live in.
    NBEnvironmentController(std::string resourcesFolder, std::optional<std::string> dataFolder);
    ~NBEnvironmentController() override;
    NBEnvironmentController(const NBEnvironmentController&) = delete;
    NBEnvironmentController& operator=(const NBEnvironmentController&) = delete;

    void loadEnvironment();
    // Blocks until the background load is done, the first time only.
    void completeLoading();
    // Writes the data files into the data folder and the previewers' copy; answers those that
    // could not be written, each also handed to the background writes (NBBackgroundWrites),
    // which try it again.
    std::vector<NKSaveFailure> saveEnvironment();
    // The calculation settings from the user's settings; set as the current ones once per
    // process (the foundation takes them only once).
    static std::shared_ptr<NCSettings> loadSettings();
    // The application's own controller, for windows that need its environment loaded; none
    // while no application runs.
    static NBEnvironmentController* applicationController();
    static void setApplicationController(NBEnvironmentController* controller);

    std::shared_ptr<NKEnvironment> environment() const;
    void setEnvironment(std::shared_ptr<NKEnvironment> environment);
    // Not owned.
    NBEnvironmentControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(NBEnvironmentControllerDelegate* delegate) { m_delegate = delegate; }
    bool isLoaded() const { return m_isLoaded; }

    // What an environment change asks of the open documents: refresh all, re-evaluate
    // those that use the variables, or, for new rates or prices, the lines that may read the
    // names of what changed (none when nothing did). Set by whoever keeps the documents;
    // without a values handler new rates and prices refresh all.
    using VariablesHandler = std::function<void(const std::vector<std::shared_ptr<NCVariable>>&,
                                                const NBChangedVariableNames&)>;
    using ValuesHandler = std::function<void(const NBChangedVariableNames&)>;
    void setRefreshHandler(std::function<void()> handler) { m_refreshHandler = std::move(handler); }
    void setVariablesHandler(VariablesHandler handler) { m_variablesHandler = std::move(handler); }
    void setValuesHandler(ValuesHandler handler) { m_valuesHandler = std::move(handler); }

    // Told once, after the first load, of the data files that could not be read entirely
    // (each is kept aside before it is written over); the list may be empty.
    void setPartlyReadFilesHandler(std::function<void(const std::vector<std::string>&)> handler) {
        m_partlyReadFilesHandler = std::move(handler);
    }

    // NKEnvironmentDelegate
    void environmentDidLoadBundle(const ResourceBundle& bundle) override;
    void environmentVariablesWereModified(
        const std::vector<std::shared_ptr<NCVariable>>& variables) override;
    void environmentStocksWereModified(const std::any& object) override;
    void environmentDidUpdateStockValues() override;
    void environmentDidUpdateCurrencyValues() override;
    void environmentCurrenciesWereModified(const std::any& object) override;
    void environmentCouldNotSaveDataFile(const NKSaveFailure& failure) override;

  private:
    void refreshApp();
    void simpleLocaleChanged();
    void variablesWereModified(const std::vector<std::shared_ptr<NCVariable>>& variables);
    // The names and state of the global variables as last seen, by variable.
    void rememberVariableNames();
    struct KnownVariable {
        std::vector<std::u16string> names;
        bool enabled = true;
    };
    // The currencies' factors and the stocks' values as the documents last read them.
    void rememberCurrencyFactors();
    void rememberStockValue(const std::shared_ptr<NCVariable>& variable);
    void rememberStockValues();
    void currencyValuesDidChange();
    void stockValuesDidChange();
    struct KnownStockValue {
        std::weak_ptr<NCVariable> variable;
        std::optional<std::u16string> value;
        const NCUnit* unit = nullptr;
        // Every name a line may write it by: kept for a variable gone since.
        NBChangedVariableNames names;
    };

    std::string m_resourcesFolder;
    std::optional<std::string> m_dataFolder;
    bool m_isLoaded = false;
    std::vector<NotificationObserver> m_notificationCenterObservers;
    mutable std::mutex m_environmentMutex;
    std::shared_ptr<NKEnvironment> m_environment;
    NBEnvironmentControllerDelegate* m_delegate = nullptr;
    std::function<void()> m_refreshHandler;
    VariablesHandler m_variablesHandler;
    ValuesHandler m_valuesHandler;
    std::map<const NCVariable*, KnownVariable> m_knownVariables;
    std::map<std::u16string, std::u16string> m_knownCurrencyFactors;
    std::map<const NCVariable*, KnownStockValue> m_knownStockValues;
    std::function<void(const std::vector<std::string>&)> m_partlyReadFilesHandler;
    bool m_toldOfPartlyReadFiles = false;
};

#endif
