// The background loader against a local server, its callbacks delivered on a manual main queue.
#include <gtest/gtest.h>

#include "LocalWebServer.h"
#include "NKWebDataGatherer.h"
#include "WebTestSupport.h"

namespace {

// Records every delegate callback in order, so a test can count and inspect them after pumping the
// queue; beyond recording, it only runs onData after a data event.
struct RecordingDelegate : NKWebDataGathererDelegate {
    struct Event {
        std::string kind;  // "data", "error", "cancel"
        std::string data;
        std::string tag;
        int64_t errorCode = 0;
        // Holds dataGatheringInProgress() at the moment of the callback; the tests expect false,
        // which is what lets a delegate start another request from inside the callback.
        bool inProgressDuringCallback = false;
    };
    std::vector<Event> events;
    // Runs after the data event is recorded, so the event count already includes the current one
    // when the hook sees it.
    std::function<void(NKWebDataGatherer&)> onData;

    // The pointer form of any_cast returns null rather than throwing when userInfo is empty or
    // holds another type; that case is mapped to "(none)".
    static std::string tagOf(const std::any& userInfo) {
        const auto* tag = std::any_cast<std::string>(&userInfo);
        return tag ? *tag : "(none)";
    }
    void webDataGathererDidReturnData(NKWebDataGatherer& gatherer, const std::string& data,
                                      const std::any& userInfo) override {
        events.push_back({"data", data, tagOf(userInfo), 0, gatherer.dataGatheringInProgress()});
        if (onData) onData(gatherer);
    }
    void webDataGathererDidFailWithError(NKWebDataGatherer& gatherer, const NSError& error,
                                         const std::any& userInfo) override {
        events.push_back(
            {"error", "", tagOf(userInfo), error.code, gatherer.dataGatheringInProgress()});
    }
    void webDataGathererDidCancel(NKWebDataGatherer& gatherer) override {
        events.push_back({"cancel", "", "", 0, gatherer.dataGatheringInProgress()});
    }
};

// Members are built in declaration order, so the queue exists before the gatherer is created on
// it; they are destroyed in reverse, so the gatherer goes before the delegate it points to.
class WebDataGathererTest : public ::testing::Test {
  protected:
    ManualTime time;
    LocalWebServer server;
    // Held for the whole test with all three addresses unset; the fourth argument gives the
    // time-out that the stalled reply runs into.
    ServiceAddresses services{std::nullopt, std::nullopt, std::nullopt, kStalledCaseTimeOut};
    RecordingDelegate delegate;
    std::shared_ptr<NKWebDataGatherer> gatherer = NKWebDataGatherer::create(nullptr, time.queue);

    void SetUp() override { gatherer->setDelegate(&delegate); }
    // Callbacks arrive only when the manual main queue is pumped, so tests wait through pumpUntil
    // instead of sleeping; the callers assert on its result.
    bool waitForEvents(size_t count) {
        return pumpUntil(*time.queue, [&] { return delegate.events.size() >= count; });
    }
};

struct ReplyRow {
    const char* what;
    LocalWebServer::Reply reply;
    std::string kind;
    int64_t errorCode;
};

TEST_F(WebDataGathererTest, EachReplyEndsInOneCallbackWithTheCallersTag) {
    const std::vector<ReplyRow> rows = {
        {"recorded csv", LocalWebServer::fixture("stocks-quotes.csv"), "data", 0},
        {"empty 200", LocalWebServer::text(200, ""), "data", 0},
        {"html page", LocalWebServer::fixture("service-error.html"), "data", 0},
        {"500", LocalWebServer::fixture("service-error.html", 500), "error",
         HttpClient::kBadStatus},
        {"slower than the time-out", LocalWebServer::stalled(), "error", HttpClient::kTimedOut},
    };
    // Each row gets its own path, /g0 to /g4, so no route serves another row's reply; clearing the
    // events makes index 0 this row's callback.
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string path = "/g" + std::to_string(i);
        server.route(path, rows[i].reply);
        delegate.events.clear();
        gatherer->gatherDataFromURL(server.origin() + path, std::string(rows[i].what));
        // The request counts as in progress as soon as the call returns, before any pumping.
        EXPECT_TRUE(gatherer->dataGatheringInProgress());
        ASSERT_TRUE(waitForEvents(1)) << rows[i].what;
        // Exactly one callback is expected, whether the reply was data or an error.
        ASSERT_EQ(delegate.events.size(), 1u) << rows[i].what;
        const auto& event = delegate.events[0];
        EXPECT_EQ(event.kind, rows[i].kind) << rows[i].what;
        EXPECT_EQ(event.tag, rows[i].what);
        EXPECT_EQ(event.errorCode, rows[i].errorCode) << rows[i].what;
        EXPECT_FALSE(event.inProgressDuringCallback) << rows[i].what;
        if (event.kind == "data") {
            // The body comes back unchanged, even for the HTML page and the empty reply; judging
            // the content is left to the parsers.
            EXPECT_EQ(event.data, rows[i].reply.body) << rows[i].what;
        }
        EXPECT_FALSE(gatherer->dataGatheringInProgress());
    }
}

TEST_F(WebDataGathererTest, ARefusedPortFails) {
    gatherer->gatherDataFromURL(
        "http://127.0.0.1:" + std::to_string(LocalWebServer::refusedPort()) + "/",
        std::string("refused"));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(delegate.events[0].kind, "error");
    // A connection nobody accepts is reported as a transfer failure, not as a status or time-out
    // error.
    EXPECT_EQ(delegate.events[0].errorCode, HttpClient::kTransferFailed);
    EXPECT_EQ(delegate.events[0].tag, "refused");
}

TEST_F(WebDataGathererTest, WithoutAnAddressNothingGoesOnTheNetworkAndTheRequestFails) {
    gatherer->gatherDataFromURL(std::nullopt, std::string("unconfigured"));
    EXPECT_TRUE(delegate.events.empty());  // reported from the main queue, not from the call
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(delegate.events[0].kind, "error");
    EXPECT_EQ(delegate.events[0].errorCode, NKWebDataGatherer::kNoAddressError);
    // The server saw no request at all.
    EXPECT_TRUE(server.targets().empty());
}

TEST_F(WebDataGathererTest, ASecondRequestWhileOneRunsIsLoggedAndIgnored) {
    CapturedLog log;
    server.route("/a", LocalWebServer::fixture("bitcoin.json"));
    server.route("/b", LocalWebServer::fixture("bitcoin-zero.json"));
    gatherer->gatherDataFromURL(server.origin() + "/a", std::string("first"));
    gatherer->gatherDataFromURL(server.origin() + "/b", std::string("second"));
    // Checked before any pumping, so the refusal must be logged synchronously inside the second
    // call.
    EXPECT_TRUE(log.contains("Could not gather data - data gathering already in progress"));
    ASSERT_TRUE(waitForEvents(1));
    // Flushes anything still queued, so a late callback for the second request would show up in
    // the count below.
    time.queue->runPending();
    ASSERT_EQ(delegate.events.size(), 1u);
    EXPECT_EQ(delegate.events[0].tag, "first");
    EXPECT_EQ(server.targets(), std::vector<std::string>{"/a"});
}

TEST_F(WebDataGathererTest, CancelClearsTheRequestSoThatTheNextOneIsTaken) {
    server.route("/slow", LocalWebServer::stalled());
    server.route("/fast", LocalWebServer::fixture("bitcoin.json"));
    gatherer->gatherDataFromURL(server.origin() + "/slow", std::string("slow"));
    // Cancel reports at once: the cancel event is already in the list without pumping.
    gatherer->cancel();
    ASSERT_EQ(delegate.events.size(), 1u);
    EXPECT_EQ(delegate.events[0].kind, "cancel");
    EXPECT_FALSE(gatherer->dataGatheringInProgress());
    EXPECT_FALSE(gatherer->userInfo().has_value());
    EXPECT_TRUE(gatherer->receivedData().empty());

    gatherer->gatherDataFromURL(server.origin() + "/fast", std::string("after cancel"));
    EXPECT_TRUE(gatherer->dataGatheringInProgress());
    ASSERT_TRUE(waitForEvents(2));
    // The cancelled request's own end (its time-out) never reaches the delegate.
    pumpUntil(
        *time.queue, [] { return false; }, 0.5);
    // After half a second of pumping with a predicate that never holds, there are still only two
    // events.
    ASSERT_EQ(delegate.events.size(), 2u);
    EXPECT_EQ(delegate.events[1].kind, "data");
    EXPECT_EQ(delegate.events[1].tag, "after cancel");
}

TEST_F(WebDataGathererTest, TheDelegateMayStartTheNextRequestFromTheCallback) {
    server.route("/one", LocalWebServer::text(200, "1"));
    server.route("/two", LocalWebServer::text(200, "2"));
    delegate.onData = [&](NKWebDataGatherer& g) {
        // Only the first data event starts a second request; without the size check, every reply
        // would start another one.
        if (delegate.events.size() == 1)
            g.gatherDataFromURL(server.origin() + "/two", std::string("two"));
    };
    gatherer->gatherDataFromURL(server.origin() + "/one", std::string("one"));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(delegate.events[0].data, "1");
    EXPECT_EQ(delegate.events[1].data, "2");
    EXPECT_EQ(delegate.events[1].tag, "two");
}

TEST_F(WebDataGathererTest, AGathererDroppedMidRequestReportsNothing) {
    server.route("/a", LocalWebServer::fixture("bitcoin.json"));
    gatherer->gatherDataFromURL(server.origin() + "/a", std::string("dropped"));
    // Drops the test's owner of the gatherer while the request is in flight; the pump then runs
    // 0.3 seconds with a predicate that never holds, so any late callback would be caught.
    gatherer.reset();
    pumpUntil(
        *time.queue, [] { return false; }, 0.3);
    EXPECT_TRUE(delegate.events.empty());
}

}  // namespace
