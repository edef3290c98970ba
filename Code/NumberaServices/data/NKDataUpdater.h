// How the currencies and stocks managers bring their rates and prices up to date without
// knowing the web: they ask these interfaces, the web services library answers them, and the
// program hands its updater to the managers' factory. A manager without an updater never goes
// on the network, so a program that only reads documents needs no web library at all.
#ifndef NUMBERA_SERVICES_NK_DATA_UPDATER_H
#define NUMBERA_SERVICES_NK_DATA_UPDATER_H

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MainQueue.h"
#include "NSError.h"

// One part of a rate update: the rates of a list of codes. Runs on an update queue's thread,
// blocking on its request; the manager reads the results after it has finished.
class NKCurrencyRatesRequest {
  public:
    virtual ~NKCurrencyRatesRequest() = default;
    // Runs the request on the calling thread; a cancelled request only finishes.
    virtual void start() = 0;
    virtual void cancel() = 0;
    virtual bool wasSuccessful() const = 0;
    virtual const std::vector<std::string>& supportedCurrencyCodes() const = 0;
    // The rate as the service wrote it; none when the reply had none for the code.
    virtual std::optional<std::string> rateForCurrencyCode(const std::string& code) const = 0;
};

struct NKStockQuote {
    std::string ticker;  // as the service spells it
    std::string company;
    std::string value;  // price as text, "." as decimal point
    bool operator==(const NKStockQuote&) const = default;
};
// Ticker → quote, UTF-8.
using NKStockQuotes = std::map<std::string, NKStockQuote>;

// The two sources of share prices; the secondary is asked when the primary fails.
enum class NKStockQuoteSource { Primary, Secondary };

struct NKStockQuotesRequestDelegate {
    virtual ~NKStockQuotesRequestDelegate() = default;
    // The source's reply read into quotes; none when it held nothing usable.
    virtual void stockQuotesRequestDidReturn(NKStockQuoteSource source,
                                             const std::optional<NKStockQuotes>& quotes) = 0;
    virtual void stockQuotesRequestDidFail(NKStockQuoteSource source, const NSError& error) = 0;
    virtual void stockQuotesRequestDidCancel() = 0;
};

// Asks one source at a time in the background and reports to its delegate on the main queue.
// Used on the main thread only; the owner reuses it for its next request.
class NKStockQuotesRequest {
  public:
    virtual ~NKStockQuotesRequest() = default;
    // Ignored, with a log line and no callback, while a request runs.
    virtual void requestQuotes(NKStockQuoteSource source,
                               const std::vector<std::string>& tickers) = 0;
    // Stops the running request; its reply, if it still comes, is dropped.
    virtual void cancel() = 0;
    virtual bool inProgress() const = 0;
    // Not retained; cleared by the owner.
    virtual void setDelegate(NKStockQuotesRequestDelegate* delegate) = 0;
};

class NKDataUpdater {
  public:
    virtual ~NKDataUpdater() = default;
    // The requests of one rate update: the real-world currencies of the codes, and the
    // bitcoin's own when it is wanted and a service for it is known. A currency no service
    // serves is not asked for, so its rate is not a failure of the update.
    virtual std::vector<std::shared_ptr<NKCurrencyRatesRequest>> currencyRatesRequests(
        const std::vector<std::string>& codes, bool bitcoin) const = 0;
    // Whether an update would ask a service for the currency's rate.
    virtual bool fetchesRateOf(const std::string& code) const = 0;
    // A quotes request that reports on the queue.
    virtual std::shared_ptr<NKStockQuotesRequest> stockQuotesRequest(
        std::shared_ptr<MainQueue> queue) const = 0;
};

#endif
