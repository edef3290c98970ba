// The known currencies with their rates against the US dollar: registered from the bundled
// defaults, overlaid by the user's data file, attached to their currency units, kept current
// from the web on request or every six hours, and saved as Currencies.plist.
#ifndef NUMBERA_SERVICES_NK_CURRENCIES_MANAGER_H
#define NUMBERA_SERVICES_NK_CURRENCIES_MANAGER_H

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NKCurrency.h"
#include "NKDataSourceManager.h"
#include "NKEnvironmentModules.h"
#include "NKTextHelpers.h"
#include "ThreadPool.h"

class NKUnitsManager;

// What one update made of the rates it received.
struct NKRatesTaken {
    size_t applied = 0;                     // rates taken, the master currency's not counted
    std::vector<std::string> refusedCodes;  // codes whose rate was missing or refused
    std::vector<std::string> refusals;      // each as "CODE (text)", for the log
    void refuse(const std::string& code, std::string description) {
        refusedCodes.push_back(code);
        refusals.push_back(std::move(description));
    }
};

class NKCurrenciesManager final : public NKCurrenciesManaging, public NKDataSourceManager {
  public:
    static constexpr NSTimeInterval kUpdateInterval = 21600;
    // Files written by earlier builds hold the currencies as an array.
    static constexpr int64_t kKeyedFormatBuild = 2738;

    // No queue or centre means the shared ones. Without an updater the rates are never
    // fetched: an update asked for fails at once.
    static std::shared_ptr<NKCurrenciesManager> create(
        std::shared_ptr<NKUnitsManager> unitsManager, std::shared_ptr<MainQueue> queue = nullptr,
        NotificationCenter* center = nullptr,
        std::shared_ptr<const NKDataUpdater> updater = nullptr);
    ~NKCurrenciesManager() override;

    void registerDefaultCurrencies(const NCPropertyListValue& currencies) override;
    bool loadCurrenciesFromPath(const std::string& path) override;
    void completeLoading() override;
    bool saveCurrenciesToPath(const std::string& path, const NKVersionInfo& versionInfo,
                              NSError* error = nullptr) override;
    std::optional<std::string> partlyReadFile() const override { return m_partlyRead.path(); }
    void setLocale(NCSimpleLocale locale) override;
    using NKDataSourceManager::locale;
    void setAutomaticallyUpdatesValuesFromWeb(bool automatically) override {
        setAutomaticUpdates(automatically);
    }
    bool automaticallyUpdatesValuesFromWeb() const { return automaticUpdates(); }
    // Refused at once, with a log line, while an update runs. An update asked for (at the
    // first launch, or by the user) counts as the automatic schedule's: its next comes one
    // interval later, not at once for rates that were old.
    void updateRatesFromWeb() override { updateAskedFor(); }
    bool isUpdating() const { return m_updating.load(); }
    void updateUnitRatesFromAllCurrencies() override;
    void updateUnitRatesFromActiveCurrencies() override;
    bool anyCurrencyEnabledIn(const NSNotification& notification) const override;
    void stopUpdating() override;

    const std::vector<std::shared_ptr<NKCurrency>>& allCurrencies() const {
        return m_allCurrencies;
    }
    std::vector<std::shared_ptr<NKCurrency>> favouriteCurrencies() const;
    std::vector<std::shared_ptr<NKCurrency>> activeCurrencies() const;
    // Enabled codes in list order, without the bitcoin.
    std::vector<std::u16string> activeRealWorldCurrencyCodes() const;
    std::shared_ptr<NKCurrency> currencyWithCode(const std::u16string& code) const;
    static std::u16string masterCurrencyCode() { return u"USD"; }
    std::optional<NSTimeInterval> lastCurrencyUpdateDate() const { return m_lastUpdateDate; }
    // Whether an update asks a service for the currency's rate: one no service serves keeps
    // its rate without having failed.
    bool fetchesRateOf(const NKCurrency& currency) const {
        return m_updater && m_updater->fetchesRateOf(NKUTF8(currency.identifier()));
    }

    // The requests run on the update queue; their rates are applied on the main queue, and
    // the end is announced after that.
    void performAsynchronousRateUpdateWithOperations(
        std::vector<std::shared_ptr<NKCurrencyRatesRequest>> operations);
    // Takes the request's usable rates of enabled currencies; the others are counted in
    // `taken` (may be null) as refused.
    void updateRatesWithUpdater(const NKCurrencyRatesRequest& operation,
                                NKRatesTaken* taken = nullptr);
    // The currencies of a file written before the keyed format, keyed by identifier and
    // without their rates; none when the file is not such a file. Disables every registered
    // currency first, so that only the file's enabled ones are enabled afterwards.
    std::optional<NCPropertyListValue::Dictionary> validCurrencyDictionaryFromOldDataSource(
        const NCPropertyListValue& root);

    std::string targetDescription() const override { return "currencies manager"; }

  private:
    void startUpdate() override;
    NKCurrenciesManager(std::shared_ptr<NKUnitsManager> unitsManager,
                        std::shared_ptr<MainQueue> queue, NotificationCenter* center,
                        std::shared_ptr<const NKDataUpdater> updater);
    void finishUpdate(const std::vector<std::shared_ptr<NKCurrencyRatesRequest>>& operations);
    void observeCurrency(const std::shared_ptr<NKCurrency>& currency);
    static void forceMasterRate(NKCurrency& currency);

    std::vector<std::shared_ptr<NKCurrency>> m_allCurrencies;
    std::map<std::u16string, std::shared_ptr<NKCurrency>> m_currenciesByIdentifier;
    std::shared_ptr<ThreadPool> m_updateCurrenciesQueue;
    std::shared_ptr<NKUnitsManager> m_unitsManager;
    // Set from the request until the end notification, so that a second request in the same
    // turn of the main loop is refused too.
    std::atomic<bool> m_updating{false};
    std::vector<std::shared_ptr<NKCurrencyRatesRequest>> m_runningOperations;
};

#endif
