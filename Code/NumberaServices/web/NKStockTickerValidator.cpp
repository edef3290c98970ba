/*
 * Looks up one ticker through a data gatherer that is made on first use, and turns the CSV reply
 * into an NKStock for the delegate. findStockWithTicker passes the ticker as the request's
 * userInfo, and the gatherer hands it back with the reply or failure, so each callback knows which
 * ticker it answers without state of its own. The destructor detaches itself as the gatherer's
 * delegate before cancelling, so that the cancel does not call back into it.
 */
#include "NKStockTickerValidator.h"

#include "NKStockParsers.h"
#include "NKTextHelpers.h"

namespace {

// Anything but a u16string, an empty userInfo included, gives an empty ticker.
std::u16string tickerOf(const std::any& userInfo) {
    const auto* ticker = std::any_cast<std::u16string>(&userInfo);
    return ticker ? *ticker : std::u16string();
}

}  // namespace

NKStockTickerValidator::NKStockTickerValidator(std::shared_ptr<HttpClient> client,
                                               std::shared_ptr<MainQueue> queue)
    : m_client(std::move(client)), m_queue(std::move(queue)) {}

NKStockTickerValidator::~NKStockTickerValidator() {
    if (m_gatherer) {
        m_gatherer->setDelegate(nullptr);
        m_gatherer->cancel();
    }
}

void NKStockTickerValidator::findStockWithTicker(const std::optional<std::u16string>& ticker) {
    // An absent or empty ticker is only logged; no delegate call follows.
    if (!ticker || ticker->empty()) {
        NKLogLine("Warning: No ticker requested for validation");
        return;
    }
    // Made once and reused for every later look-up.
    if (!m_gatherer) {
        m_gatherer = NKWebDataGatherer::create(m_client, m_queue);
        m_gatherer->setDelegate(this);
    }
    // A look-up already running wins: this one is dropped with a log line, and the caller must
    // cancel first to replace it.
    if (m_gatherer->dataGatheringInProgress()) {
        NKLogLine("Warning: Can't start to update rates. Update already in progress");
        return;
    }
    // The address takes the ticker as UTF-8, while the UTF-16 original rides along as userInfo.
    m_gatherer->gatherDataFromURL(NKYahooStocksParser::urlWithTickerSymbol(NKUTF8(*ticker)),
                                  *ticker);
}

void NKStockTickerValidator::cancel() {
    if (m_gatherer) m_gatherer->cancel();
}

void NKStockTickerValidator::webDataGathererDidReturnData(NKWebDataGatherer&,
                                                          const std::string& data,
                                                          const std::any& userInfo) {
    const std::u16string ticker = tickerOf(userInfo);
    const auto quotes = NKYahooStocksParser::stockKeyValuesFromData(data);
    // Exactly as typed: a ticker the service spells differently is not the one asked for.
    const auto quote = quotes ? quotes->find(NKUTF8(ticker)) : NKStockQuotes::const_iterator();
    // Both an unreadable reply and a reply without this ticker end as "not found"; only a
    // transport failure reaches the error callback.
    if (!quotes || quote == quotes->end()) {
        if (m_delegate) m_delegate->stockValidatorDidNotFindStockWithTicker(*this, ticker);
        return;
    }
    auto stock =
        NKStock::stockWithCompany(NKUTF16(quote->second.company), NKUTF16(quote->second.ticker),
                                  NKUTF16(quote->second.value));
    // The date comes from the injected queue's clock, or from the shared queue when none was
    // given.
    stock->setSourceDate((m_queue ? m_queue : MainQueue::shared())->now());
    if (m_delegate) m_delegate->stockValidatorDidFindStock(*this, stock);
}

void NKStockTickerValidator::webDataGathererDidFailWithError(NKWebDataGatherer&,
                                                             const NSError& error,
                                                             const std::any& userInfo) {
    // Without the delegate's opt-in a failure is not reported at all.
    if (m_delegate && m_delegate->respondsToDidEncounterError())
        m_delegate->stockValidatorDidEncounterError(*this, error, tickerOf(userInfo));
}
