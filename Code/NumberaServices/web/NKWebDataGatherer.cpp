/*
 * Runs one HTTP GET at a time on the global thread pool and hands the result back on the main
 * queue through finish. Each request gets a new number in m_request and a fresh cancel flag. Both
 * cancel and a newer request move the number on, so finish drops any reply whose number is stale.
 * The background lambdas hold only a weak pointer, so a gatherer destroyed meanwhile gets no
 * finish call. userInfo is stored per request and given back to the delegate with the result.
 */
#include "NKWebDataGatherer.h"

#include "NKTextHelpers.h"
#include "NKWebServices.h"
#include "ThreadPool.h"

std::shared_ptr<NKWebDataGatherer> NKWebDataGatherer::create(std::shared_ptr<HttpClient> client,
                                                             std::shared_ptr<MainQueue> queue) {
    // Built with new because the constructor is private, which ensures a shared owner exists for
    // weak_from_this.
    return std::shared_ptr<NKWebDataGatherer>(
        new NKWebDataGatherer(std::move(client), std::move(queue)));
}

NKWebDataGatherer::NKWebDataGatherer(std::shared_ptr<HttpClient> client,
                                     std::shared_ptr<MainQueue> queue)
    : m_client(client ? std::move(client) : HttpClient::shared()),
      m_queue(queue ? std::move(queue) : MainQueue::shared()) {}

NKWebDataGatherer::~NKWebDataGatherer() {
    // Stops a request still on the network; the worker's lambda holds its own reference to the
    // flag, so it outlives the gatherer.
    if (m_cancelled) m_cancelled->store(true);
}

void NKWebDataGatherer::gatherDataFromURL(const std::optional<std::string>& url,
                                          std::any userInfo) {
    if (m_dataGatheringInProgress) {
        NKLogLine("Could not gather data - data gathering already in progress");
        return;
    }
    m_receivedData.clear();
    m_dataGatheringInProgress = true;
    m_userInfo = std::move(userInfo);
    // The number finish checks: if request 3 is cancelled, m_request becomes 4, so a late reply
    // tagged 3 is ignored.
    const uint64_t request = ++m_request;
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<NKWebDataGatherer> weak = weak_from_this();
    std::shared_ptr<MainQueue> queue = m_queue;

    if (!url) {
        // Reported from the main queue like any reply, so that callers see one order of events.
        HttpResponse response;
        response.error = NSError::withDomain(kErrorDomain, kNoAddressError,
                                             u"No address is configured for this data service");
        queue->post([weak, request, response] {
            if (auto self = weak.lock()) self->finish(request, response, "(none)");
        });
        return;
    }
    // A configured time-out replaces kTimeout (20 seconds).
    const NSTimeInterval timeout = NKWebServiceConfiguration::timeout(kTimeout);
    ThreadPool::global()->async([weak, queue, request, client = m_client, cancelled = m_cancelled,
                                 address = *url, timeout] {
        // Blocks on the pool thread, not the main one; the client gets the flag to stop early on
        // cancel.
        HttpResponse response = client->get(address, timeout, cancelled.get());
        queue->post([weak, request, response = std::move(response), address]() mutable {
            if (auto self = weak.lock()) self->finish(request, std::move(response), address);
        });
    });
}

void NKWebDataGatherer::finish(uint64_t request, HttpResponse response, const std::string& url) {
    // A reply to a cancelled or replaced request.
    if (request != m_request || !m_dataGatheringInProgress) return;
    m_cancelled.reset();
    m_dataGatheringInProgress = false;
    if (response.success) {
        m_receivedData = std::move(response.body);
        // The flag is already clear: the delegate may start the next request from here.
        std::any userInfo = m_userInfo;
        if (m_delegate) m_delegate->webDataGathererDidReturnData(*this, m_receivedData, userInfo);
        return;
    }
    m_receivedData.clear();
    NKLogLine("Connection failed! Error - " + NKUTF8(response.error.localizedDescription) + " " +
              url);
    // On failure userInfo is moved out and cleared before the callback, whereas on success it is
    // copied and stays readable through userInfo().
    std::any userInfo = std::move(m_userInfo);
    m_userInfo.reset();
    if (m_delegate) m_delegate->webDataGathererDidFailWithError(*this, response.error, userInfo);
}

void NKWebDataGatherer::cancel() {
    if (m_cancelled) m_cancelled->store(true);
    m_cancelled.reset();
    // Makes the running request's number stale, so that finish drops its reply if it still
    // arrives.
    ++m_request;
    // Cleared here so that the owner can ask again at once (a ticker look-up after a cancel).
    m_dataGatheringInProgress = false;
    m_receivedData.clear();
    m_userInfo.reset();
    // Sent even when no request was running.
    if (m_delegate) m_delegate->webDataGathererDidCancel(*this);
}
