/*
 * Implements NKDataUpdater over the web services. Currency requests are
 * NKCurrenciesUpdaterOperation objects given their parser lists, and stock quotes go through
 * WebStockQuotesRequest, which adapts an NKWebDataGatherer to NKStockQuotesRequest. Whether a
 * request is offered at all depends on fetchesRateOf, which only checks that a usable origin is
 * configured. The stock request passes its source as the gatherer's userInfo and reads the reply
 * with the matching parser.
 */
#include "NKWebUpdater.h"

#include <any>

#include "NKCurrenciesUpdaterOperation.h"
#include "NKCurrencyParsers.h"
#include "NKStockParsers.h"
#include "NKWebDataGatherer.h"
#include "NKWebServices.h"

namespace {

// A quotes request over one data gatherer, reused for every request; the source asked rides
// along with each request, so that its reply is read by that source's parser.
class WebStockQuotesRequest final : public NKStockQuotesRequest, public NKWebDataGathererDelegate {
  public:
    WebStockQuotesRequest(std::shared_ptr<HttpClient> client, std::shared_ptr<MainQueue> queue)
        : m_gatherer(NKWebDataGatherer::create(std::move(client), std::move(queue))) {
        // The gatherer holds only this raw pointer, so the destructor must clear it.
        m_gatherer->setDelegate(this);
    }
    ~WebStockQuotesRequest() override {
        // Cleared before the cancel, since cancel would otherwise call webDataGathererDidCancel on
        // an object being destroyed.
        m_gatherer->setDelegate(nullptr);
        m_gatherer->cancel();
    }

    void requestQuotes(NKStockQuoteSource source,
                       const std::vector<std::string>& tickers) override {
        // Any source other than Primary is read as the data service's JSON.
        const auto url = source == NKStockQuoteSource::Primary
                             ? NKYahooStocksParser::urlWithTickerSymbols(tickers)
                             : NKOrvantixStocksParser::urlWithTickerSymbols(tickers);
        // While a request runs the gatherer ignores this with only a log line; inProgress lets the
        // caller check first.
        m_gatherer->gatherDataFromURL(url, source);
    }
    void cancel() override { m_gatherer->cancel(); }
    bool inProgress() const override { return m_gatherer->dataGatheringInProgress(); }
    void setDelegate(NKStockQuotesRequestDelegate* delegate) override { m_delegate = delegate; }

    void webDataGathererDidReturnData(NKWebDataGatherer&, const std::string& data,
                                      const std::any& userInfo) override {
        // With no delegate the reply is not even parsed.
        if (!m_delegate) return;
        const NKStockQuoteSource source = sourceOf(userInfo);
        // A reply that yields no quotes reaches the delegate as an empty optional, not through the
        // failure callback.
        m_delegate->stockQuotesRequestDidReturn(
            source, source == NKStockQuoteSource::Primary
                        ? NKYahooStocksParser::stockKeyValuesFromData(data)
                        : NKOrvantixStocksParser::stockKeyValuesFromData(data));
    }
    void webDataGathererDidFailWithError(NKWebDataGatherer&, const NSError& error,
                                         const std::any& userInfo) override {
        // A missing address also arrives here, as the gatherer's no-address error.
        if (m_delegate) m_delegate->stockQuotesRequestDidFail(sourceOf(userInfo), error);
    }
    void webDataGathererDidCancel(NKWebDataGatherer&) override {
        if (m_delegate) m_delegate->stockQuotesRequestDidCancel();
    }

  private:
    static NKStockQuoteSource sourceOf(const std::any& userInfo) {
        const auto* source = std::any_cast<NKStockQuoteSource>(&userInfo);
        // A missing or wrongly typed userInfo counts as Secondary.
        return source ? *source : NKStockQuoteSource::Secondary;
    }

    std::shared_ptr<NKWebDataGatherer> m_gatherer;
    NKStockQuotesRequestDelegate* m_delegate = nullptr;
};

}  // namespace

NKWebUpdater::NKWebUpdater(std::shared_ptr<HttpClient> client)
    : m_client(client ? std::move(client) : HttpClient::shared()) {}

std::vector<std::shared_ptr<NKCurrencyRatesRequest>> NKWebUpdater::currencyRatesRequests(
    const std::vector<std::string>& codes, bool bitcoin) const {
    std::vector<std::shared_ptr<NKCurrencyRatesRequest>> requests;
    // Offered when either the quote or the data service has an origin; the quote service's parser
    // comes first in the list.
    if (fetchesRateOf("USD"))
        requests.push_back(std::make_shared<NKCurrenciesUpdaterOperation>(
            std::vector<std::shared_ptr<const NKCurrencyParser>>{
                std::make_shared<NKYahooCurrenciesParser>(),
                std::make_shared<NKOrvantixCurrenciesParser>()},
            codes, "Yahoo Currencies", m_client));
    // Only when the caller asks for bitcoin and its own service is configured.
    if (bitcoin && fetchesRateOf("BTC"))
        requests.push_back(std::make_shared<NKCurrenciesUpdaterOperation>(
            std::vector<std::shared_ptr<const NKCurrencyParser>>{
                std::make_shared<NKBitcoinRateParser>()},
            std::vector<std::string>{"BTC"}, "Bitcoin", m_client));
    return requests;
}

bool NKWebUpdater::fetchesRateOf(const std::string& code) const {
    using C = NKWebServiceConfiguration;
    // Bitcoin's default scheme is https and the others' is http; either way, a value
    // normalizedOrigin refuses makes the service count as unconfigured.
    if (code == "BTC") return C::origin(NKWebService::Bitcoin, "https").has_value();
    // Every other code depends on the quote or the data service.
    return C::origin(NKWebService::Quotes, "http") || C::origin(NKWebService::Data, "http");
}

std::shared_ptr<NKStockQuotesRequest> NKWebUpdater::stockQuotesRequest(
    std::shared_ptr<MainQueue> queue) const {
    // Each call makes a new request with its own gatherer.
    return std::make_shared<WebStockQuotesRequest>(m_client, std::move(queue));
}
