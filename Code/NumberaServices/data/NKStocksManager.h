// The user's stocks: each mirrored as a global variable worth its last price in its currency,
// kept in Stocks.plist, and refreshed on request or hourly from the CSV quote service, falling
// back to the maker's data service.
#ifndef NUMBERA_SERVICES_NK_STOCKS_MANAGER_H
#define NUMBERA_SERVICES_NK_STOCKS_MANAGER_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NKDataSourceManager.h"
#include "NKEnvironmentModules.h"
#include "NKStock.h"

class NKUnitsManager;
class NKVariablesManager;

class NKStocksManager final : public NKStocksManaging,
                              public NKDataSourceManager,
                              public NKStockQuotesRequestDelegate {
  public:
    static constexpr NSTimeInterval kUpdateInterval = 3600;

    // No queue or centre means the shared ones. Without an updater the prices are never
    // fetched: a download asked for fails at once.
    static std::shared_ptr<NKStocksManager> create(
        std::shared_ptr<NKUnitsManager> unitsManager,
        std::shared_ptr<NKVariablesManager> variablesManager,
        std::shared_ptr<MainQueue> queue = nullptr, NotificationCenter* center = nullptr,
        std::shared_ptr<const NKDataUpdater> updater = nullptr);
    ~NKStocksManager() override;

    std::vector<std::shared_ptr<NKStock>> allStocks() const { return m_stocks; }
    const std::vector<std::shared_ptr<NKStock>>& stocks() const { return m_stocks; }
    void addStock(const std::shared_ptr<NKStock>& stock) { addStocks({stock}); }
    // Stocks whose ticker is listed already are skipped; the notification is posted anyway.
    void addStocks(const std::vector<std::shared_ptr<NKStock>>& stocks);
    void removeStock(const std::shared_ptr<NKStock>& stock) { removeStocks({stock}); }
    void removeStocks(const std::vector<std::shared_ptr<NKStock>>& stocks);
    // The stock's variable in the global list, or a new one that is not added.
    std::shared_ptr<NCVariable> variableForStock(const std::shared_ptr<NKStock>& stock) const;

    // Whether the file existed. A file that exists but does not read is left alone here and
    // moved aside by the next save.
    bool loadFromPath(const std::string& path) override;
    bool saveToPath(const std::string& path, const NKVersionInfo& versionInfo,
                    NSError* error = nullptr) override;
    std::optional<std::string> partlyReadFile() const override { return m_partlyRead.path(); }
    void setLocale(NCSimpleLocale locale) override;
    NCSimpleLocale stockLocale() const { return locale(); }
    void setAutomaticallyDownloadsStockPrices(bool automatically) override {
        setAutomaticUpdates(automatically);
    }
    bool automaticallyDownloadsStockPrices() const { return automaticUpdates(); }
    // An update asked for counts as the automatic schedule's: its next comes one interval
    // later.
    void downloadLatestStockPrices();
    std::optional<NSTimeInterval> lastUpdateDate() const { return m_lastUpdateDate; }
    bool stockUpdateInProgress() const override { return m_stockUpdateInProgress; }
    void stopUpdating() override;

    void stockQuotesRequestDidReturn(NKStockQuoteSource source,
                                     const std::optional<NKStockQuotes>& quotes) override;
    void stockQuotesRequestDidFail(NKStockQuoteSource source, const NSError& error) override;
    void stockQuotesRequestDidCancel() override;

    std::string targetDescription() const override { return "stocks manager"; }

  private:
    void startUpdate() override;
    NKStocksManager(std::shared_ptr<NKUnitsManager> unitsManager,
                    std::shared_ptr<NKVariablesManager> variablesManager,
                    std::shared_ptr<MainQueue> queue, NotificationCenter* center,
                    std::shared_ptr<const NKDataUpdater> updater);
    std::shared_ptr<NCVariableList> variableList() const;
    std::shared_ptr<NCUnit> unitForCurrency(const std::optional<std::u16string>& code) const;
    std::shared_ptr<NCVariable> makeVariable(const NKStock& stock) const;
    // The variable in the global list under the name, whatever its case; none when there is none.
    std::shared_ptr<NCVariable> listedVariableNamed(const std::u16string& name) const;
    void addVariableOfStock(const std::shared_ptr<NKStock>& stock);
    void removeVariableOfStock(const std::shared_ptr<NKStock>& stock);
    void requestSource(NKStockQuoteSource source);
    // Takes the usable prices; the tickers whose price was missing or refused are added to
    // `refused`. The number of prices taken.
    size_t applyPricesFromDictionary(const NKStockQuotes& quotes,
                                     std::vector<std::u16string>* refused);
    std::vector<std::string> tickers() const;

    std::vector<std::shared_ptr<NKStock>> m_stocks;
    std::shared_ptr<NKStockQuotesRequest> m_quotesRequest;
    bool m_stockUpdateInProgress = false;
    std::shared_ptr<NKUnitsManager> m_unitsManager;
    std::shared_ptr<NKVariablesManager> m_variablesManager;
};

#endif
