// The managers' updater over the web services: rates from the quote service, falling back to
// the maker's data service, and the bitcoin's from its own; share prices from the quote
// service's CSV or the data service's JSON. Each service is asked only when its address is
// configured.
#ifndef NUMBERA_SERVICES_NK_WEB_UPDATER_H
#define NUMBERA_SERVICES_NK_WEB_UPDATER_H

#include <memory>

#include "HttpClient.h"
#include "NKDataUpdater.h"

class NKWebUpdater final : public NKDataUpdater {
  public:
    // No client means the shared one.
    explicit NKWebUpdater(std::shared_ptr<HttpClient> client = nullptr);

    std::vector<std::shared_ptr<NKCurrencyRatesRequest>> currencyRatesRequests(
        const std::vector<std::string>& codes, bool bitcoin) const override;
    bool fetchesRateOf(const std::string& code) const override;
    std::shared_ptr<NKStockQuotesRequest> stockQuotesRequest(
        std::shared_ptr<MainQueue> queue) const override;

  private:
    std::shared_ptr<HttpClient> m_client;
};

#endif
