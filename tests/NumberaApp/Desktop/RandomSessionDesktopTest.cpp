// Sessions of random real input into two documents of the sanitizer-built program, side by side:
// keys with their modifiers, typing, clicks and drags in the text and the line numbers, both
// clipboards, text dragged and dropped inside a document and into the other, whole lines cut and
// deleted, reference tokens edited, the answer palette shown and hidden, undo and redo after
// every kind of edit. A session fails on any sanitizer report in the program's output, on any
// fault the program tells its log of (as it comes, with the events that led to it), on a
// crash, on an event loop that answers no ping within 5 seconds, and, at its checkpoints, on any
// difference between what a window shows (the lines as Copy Expressions & Results gives them and
// their answers as Copy Results gives them) and what the previewer reads from the file the
// window saved. Its failure names the seed, the event and the events that led to it.
//
// NUMBERA_RANDOM_SEED, NUMBERA_RANDOM_EVENTS and NUMBERA_RANDOM_SECONDS change the seed, the
// number of events and the time allowed of the session that always runs: the same seed sends the
// same events, and the time only cuts the session short. NUMBERA_RANDOM_LONG runs the long
// sessions: that many events for each seed of NUMBERA_RANDOM_SEEDS ("1,2,3,4" unless told),
// checked every NUMBERA_RANDOM_CHECK_EVERY events (200 unless told).
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <sstream>

#include "DesktopTestSupport.h"
#include "RandomInput.h"

namespace {

using namespace Desktop;

// A sanitizer's report in the output, if there is one: its first lines, where the fault lies.
std::optional<std::string> sanitizerReport(const std::string& log) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "WARNING: ThreadSanitizer", "ERROR: UndefinedBehavior"}) {
        const size_t at = log.find(mark);
        if (at == std::string::npos) continue;
        const size_t start = log.rfind('\n', at);
        std::istringstream lines(log.substr(start == std::string::npos ? 0 : start + 1));
        std::string report;
        int count = 0;
        for (std::string line; count < 40 && std::getline(lines, line); ++count)
            report += line.substr(0, 220) + "\n";
        return report;
    }
    return std::nullopt;
}

constexpr uint64_t kEventsPerText = 250;
// Past this the event loop counts as stalled. The slowest answers are 0.1–0.2 s; a paste from
// another program waits for that program (the harness, which a machine running every case at
// once can keep from the processor for a second or two), and the freezes this guards against
// lasted many seconds.
constexpr double kStalledSeconds = 5;

const std::vector<std::string> kStartingLines = {"1",
                                                 "2",
                                                 "line1 + line2",
                                                 "3 km to m",
                                                 "x = 5",
                                                 "x * 2",
                                                 "sum",
                                                 "12 USD in EUR",
                                                 "sqrt(16)",
                                                 "9999999999999999",
                                                 "",
                                                 "today + 1 day",
                                                 "line3 * line4"};
const std::vector<std::string> kOtherLines = {"40", "line1 / 8", "7 kg", "line2 + line1",
                                              "",   "0.75"};

class RandomSession : public NumberaDesktopTest {
  protected:
    struct Document {
        std::string path;
        std::string title;
        WindowInfo window;
    };

    struct Settings {
        uint64_t seed = 40;
        uint64_t events = 1500;
        std::chrono::seconds allowed{110};
        uint64_t checkEvery = 250;
    };

    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    std::string history(uint64_t seed, uint64_t index) const {
        std::ostringstream text;
        text << "seed " << seed << ", event " << index << "; the last events:\n";
        for (const std::string& event : m_recent) text << "  " << event << "\n";
        return text.str();
    }

    // The events since the last checkpoint that agreed, each with its number.
    std::string sinceCheckpoint(uint64_t seed) const {
        std::ostringstream text;
        text << "seed " << seed << "; the events since the last checkpoint that agreed:\n";
        for (const std::string& event : m_sinceCheckpoint) text << "  " << event << "\n";
        return text.str();
    }

    // An event sent, with its number (the same seed sends it again as that one); or, without
    // one, what the session did between the events.
    void remember(const std::string& event, std::optional<uint64_t> number = std::nullopt) {
        const std::string line =
            (number ? "#" + std::to_string(*number) : std::string("  ")) + " " + event;
        m_sinceCheckpoint.push_back(line);
        m_recent.push_back(line);
        if (m_recent.size() > 30) m_recent.pop_front();
    }

    // The token's editor left open holds the keys: the user closes it first (Escape keeps what
    // it shows).
    void closeTokenEditor(App& app) {
        const auto open = [&] {
            for (const WindowInfo& window : app.windows())
                if (window.title == "Token Editor") return true;
            return false;
        };
        if (!open()) return;
        input().key("Escape");
        waitUntil([&] { return !open(); }, 5);
        remember("(the token's editor was open: Escape)");
    }

    // Each document's window shows what its saved file holds; empty when they agree.
    std::string checkpoint(App& app, std::vector<Document>& documents, RandomInput& random) {
        std::string found;
        closeTokenEditor(app);
        for (size_t i = 0; i < documents.size(); ++i) {
            const Document& document = documents[i];
            // (Escape would open the completion list in a text.)
            if (x().activeWindow() != document.window.id && !activate(app, document.window.id)) {
                found += document.title + ": its window could not be made active\n";
                continue;
            }
            const std::string differences =
                disagreementWithSavedFile(app, document.window, document.path, document.title);
            if (!differences.empty())
                found +=
                    document.title + " (" +
                    screenshot("random-session-disagreement-" + document.title, &document.window) +
                    "):\n" + differences;
            random.setCurrent(i);
        }
        return found;
    }

    // One session of random events; fails as the file comment says.
    void runSession(const Settings& settings) {
        m_recent.clear();
        m_sinceCheckpoint.clear();
        const uint64_t seed = settings.seed;
        std::vector<Document> documents = {
            {home().writeDocument("random.numbera", kStartingLines), "random.numbera", {}},
            {home().writeDocument("other.numbera", kOtherLines), "other.numbera", {}}};
        auto app = launch({{documents[0].path, documents[1].path}});
        // Side by side, each wide enough for its text and its answers.
        documents[1].window = placedWindow(*app, documents[1].title, {8, 40, 620, 560});
        documents[0].window = placedWindow(*app, documents[0].title, {652, 40, 620, 560});
        ASSERT_NE(documents[0].window.id, 0u);
        ASSERT_NE(documents[1].window.id, 0u);
        ASSERT_TRUE(activate(*app, documents[0].window.id)) << app->describe();
        // The session pastes lines the program copied itself as well as other programs' text
        // (NUMBERA_RANDOM_OWN_PASTES=0 pastes other programs' text only).
        EventLimits limits;
        limits.pastesOwnLines = numberFromEnvironment("NUMBERA_RANDOM_OWN_PASTES", 1) != 0;
        RandomInput random(
            x(), input(), seed,
            {documentAreaOf(x(), documents[0].window), documentAreaOf(x(), documents[1].window)},
            limits);

        const auto start = std::chrono::steady_clock::now();
        // The events sent so far: the last one's number.
        uint64_t index = 0, eventsSent = 0, checkpoints = 0;
        std::chrono::milliseconds slowest{0}, checking{0};
        uint64_t slowestEvent = 0;
        std::string slowestWhat;
        const auto check = [&]() -> bool {
            const auto began = std::chrono::steady_clock::now();
            const std::string differences = checkpoint(*app, documents, random);
            checking += std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - began);
            ++checkpoints;
            if (!differences.empty()) {
                ADD_FAILURE() << "after event " << eventsSent
                              << ", a window does not show what its file holds:\n"
                              << differences << sinceCheckpoint(seed)
                              << XSession::describe(app->windows());
                return false;
            }
            m_sinceCheckpoint.clear();
            return true;
        };
        for (; index < settings.events; ++index) {
            if (std::chrono::steady_clock::now() - start - checking > settings.allowed) break;
            const WindowId active = x().activeWindow();
            if (active == documents[0].window.id || active == documents[1].window.id) {
                // A drop or a click may have brought the other document forward.
                random.setCurrent(active == documents[0].window.id ? 0 : 1);
            } else {
                // A window of the program's own took the focus: the user closes it and goes
                // back.
                remember("(another window was active: Escape, back to the document)");
                input().key("Escape");
                activate(*app, documents[random.current()].window.id);
            }
            if (index > 0 && index % kEventsPerText == 0) {
                // The user starts over: the text typed over all of it keeps each edit's work
                // (every line is evaluated again) within what a document of some dozen lines
                // costs.
                input().key("ctrl+a");
                const auto& lines = random.current() == 0 ? kStartingLines : kOtherLines;
                for (const std::string& line : lines) input().type(line + "\n");
                remember("(ctrl+a, the starting lines typed over all)");
            }
            const std::string event = random.next();
            remember(event, ++eventsSent);
            const auto sent = std::chrono::steady_clock::now();
            const WindowId window = documents[random.current()].window.id;
            const bool answers = app->running() && x().ping(window, kStalledSeconds);
            const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - sent);
            if (latency > slowest) {
                slowest = latency;
                slowestEvent = index + 1;
                slowestWhat = event;
            }
            if (!answers) {
                // Where the event loop stands now, before it may go on; then how long it stays.
                const std::string stacks = app->running() ? threadStacks(app->pid()) : "";
                // A program that a sanitizer stops answers no more pings while it writes its
                // report.
                waitUntil([&] { return !app->running() || sanitizerReport(app->log()); }, 3);
                if (const auto report = sanitizerReport(app->log()))
                    FAIL() << "a sanitizer report:\n"
                           << *report << history(seed, index + 1) << app->describe();
                if (!app->running())
                    FAIL() << "the program ended: " << history(seed, index + 1) << app->describe();
                const auto stalled = std::chrono::steady_clock::now();
                const bool recovered = x().ping(window, 60);
                const auto more = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - stalled);
                FAIL() << "the program's event loop answered no ping within " << kStalledSeconds
                       << " s ("
                       << (recovered ? "it answered " + std::to_string(more.count()) + " ms later"
                                     : std::string("nor in the next minute"))
                       << "): " << history(seed, index + 1) << "its threads when it stalled:\n"
                       << stacks << app->describe();
            }
            if (index % 10 == 0)
                if (const auto report = sanitizerReport(app->log()))
                    FAIL() << "a sanitizer report:\n"
                           << *report << history(seed, index + 1) << app->describe();
            // A fault told to the log is named with the events that led to it, as it comes.
            if (const std::vector<std::string> faults = faultLines(app->log()); !faults.empty())
                FAIL() << "the program told its log of a fault:\n"
                       << faults.front() << "\n"
                       << history(seed, index + 1) << app->describe();
            if ((index + 1) % settings.checkEvery == 0 && !check()) break;
        }
        if (!HasFailure() && index % settings.checkEvery != 0) check();
        std::cout << "random session: seed " << seed << ", " << index << " events in "
                  << std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::steady_clock::now() - start)
                         .count()
                  << " s (" << checkpoints << " checkpoints, " << checking.count() / 1000
                  << " s); the slowest answer to a ping came " << slowest.count()
                  << " ms after event " << slowestEvent << " (" << slowestWhat << ")\n";
        screenshot("random-session-end");

        // The program still quits as usual, asking about each edited document, and its end
        // reports nothing either.
        if (x().activeWindow() != documents[random.current()].window.id) {
            input().key("Escape");
            activate(*app, documents[random.current()].window.id);
        }
        input().key("ctrl+q");
        while (const auto question = app->waitForWindow(
                   [](const WindowInfo& w) { return w.hasState("MODAL"); }, 10)) {
            ASSERT_TRUE(app->waitUntilActive(question->id)) << app->describe();
            input().key("d");  // Don't Save
            waitFor(0.5);
        }
        ASSERT_TRUE(app->waitForExit(60)) << history(seed, index) << app->describe();
        const auto report = sanitizerReport(app->log());
        EXPECT_FALSE(report) << *report << "\n" << history(seed, index) << app->describe();
        EXPECT_EQ(app->process().exitStatus(), 0) << history(seed, index) << app->describe();
    }

    std::deque<std::string> m_recent;
    std::vector<std::string> m_sinceCheckpoint;
};

TEST_F(RandomSession, RandomInputNeverCrashesStallsOrShowsWhatTheFileDoesNotHold) {
    Settings settings;
    settings.seed = numberFromEnvironment("NUMBERA_RANDOM_SEED", 40);
    settings.events = numberFromEnvironment("NUMBERA_RANDOM_EVENTS", 1500);
    settings.allowed = std::chrono::seconds(numberFromEnvironment("NUMBERA_RANDOM_SECONDS", 110));
    runSession(settings);
}

TEST_F(RandomSession, LongSessionsShowWhatTheirFilesHold) {
    const uint64_t events = numberFromEnvironment("NUMBERA_RANDOM_LONG", 0);
    if (events == 0) GTEST_SKIP() << "NUMBERA_RANDOM_LONG gives the events of each long session";
    for (uint64_t seed : seedsFromEnvironment("NUMBERA_RANDOM_SEEDS", "1,2,3,4")) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Settings settings;
        settings.seed = seed;
        settings.events = events;
        settings.allowed =
            std::chrono::seconds(numberFromEnvironment("NUMBERA_RANDOM_SECONDS", 86400));
        settings.checkEvery =
            std::max<uint64_t>(numberFromEnvironment("NUMBERA_RANDOM_CHECK_EVERY", 200), 1);
        runSession(settings);
        if (HasFailure()) break;
    }
}

}  // namespace
