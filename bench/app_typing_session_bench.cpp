// A user typing into a long working document (WorkingDocument.h) in the real application on
// the offscreen platform, with its drafts, statistics and pending answers all running: first
// right after the document opened (the answers still coming), then for a while once every
// answer is in, a key every 100 ms at a line in the middle that other lines read. Each key is
// timed to the window's first paint after it, and between the keys the event loop runs as it
// would: every turn of it is timed, since a key typed during a long one waits for it.
// Prints the figures; it asserts nothing.
//
//   app_typing_session_bench [--lines=100000] [--seconds=30]
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AppBenchSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NCLineCollection.h"

namespace {

using AppBench::PaintCounter;
using AppBench::untilPainted;

struct Figures {
    double median, p95, max;
};

Figures figures(std::vector<double> samples) {
    if (samples.empty()) return {0, 0, 0};
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 95 / 100], samples.back()};
}

// Keys and the turns of the event loop between them.
struct Session {
    std::vector<double> keys;
    std::vector<double> turns;  // every turn that did something (over 0.05 ms)
    double longestTurn = 0;
    int keysTyped = 0;
};

// Runs the event loop for the time given, timing each turn.
void runFor(Session& session, int milliseconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < milliseconds) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double took = turn.nsecsElapsed() / 1e6;
        if (took > 0.05) session.turns.push_back(took);
        session.longestTurn = std::max(session.longestTurn, took);
        QThread::usleep(300);
    }
}

// A digit typed at the caret, or the last one erased, every `gap` milliseconds for `count`
// keys.
void type(NBDocumentWindow& window, Session& session, int count, int gap) {
    NBTextView* text = window.textView();
    PaintCounter counter(window);
    for (int i = 0; i < count; ++i) {
        const bool erase = i % 2 == 1;
        const QString digit = QString::number(i / 2 % 9 + 1);
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : 0, Qt::NoModifier,
                        erase ? QString() : digit);
        QKeyEvent release(QEvent::KeyRelease, erase ? Qt::Key_Backspace : 0, Qt::NoModifier,
                          erase ? QString() : digit);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(text, &press);
        QApplication::sendEvent(text, &release);
        untilPainted(window, counter);
        session.keys.push_back(timer.nsecsElapsed() / 1e6);
        ++session.keysTyped;
        runFor(session, gap);
    }
}

void print(const char* what, const Session& session) {
    const Figures keys = figures(session.keys);
    const Figures turns = figures(session.turns);
    const auto over = [&](double limit) {
        return std::count_if(session.turns.begin(), session.turns.end(),
                             [limit](double turn) { return turn > limit; });
    };
    std::printf(
        "%s: %d keys to the paint median %.2f ms, p95 %.2f ms, max %.2f ms; turns of the event "
        "loop median %.2f ms, p95 %.2f ms, max %.2f ms, %ld over 16 ms, %ld over 50 ms, %ld over "
        "100 ms\n",
        what, session.keysTyped, keys.median, keys.p95, keys.max, turns.median, turns.p95,
        turns.max, static_cast<long>(over(16)), static_cast<long>(over(50)),
        static_cast<long>(over(100)));
    if (!session.keys.empty()) {
        std::printf("  the first keys:");
        for (size_t i = 0; i < std::min<size_t>(session.keys.size(), 12); ++i)
            std::printf(" %.1f", session.keys[i]);
        std::printf(" ms\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    int lines = 100000, seconds = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--lines=", 8) == 0)
            lines = std::max(100, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::max(1, std::atoi(argv[i] + 10));
    }
    AppBench::Application application(argc, argv);
    const QString path = application.path("working.numbera");
    if (!AppBench::writeDocument(path, lines, AppBench::mixedLine)) return 1;

    // Opened as the user opens it, with its drafts; the keys come as soon as it has painted.
    QElapsedTimer opening;
    opening.start();
    NBDocumentWindow* window = application.controller().documents().openDocument(path, true);
    if (!window) return 1;
    window->resize(900, 700);
    window->show();
    QCoreApplication::processEvents();
    const double opened = opening.nsecsElapsed() / 1e6;
    NBTextView* text = window->textView();
    QTextCursor cursor(text->document()->findBlockByNumber(
        WorkingDocument::lineInTheMiddle(lines, WorkingDocument::kReadCalculationLine)));
    cursor.movePosition(QTextCursor::EndOfBlock);
    text->setTextCursor(cursor);
    text->ensureCursorVisible();
    const std::shared_ptr<NCLineCollection> collection = window->document().lineCollection();
    Session early;
    type(*window, early, 20, 150);
    std::printf(
        "opened %d lines to a shown window in %.0f ms; answers still pending after the "
        "first keys: %s\n",
        lines, opened, collection->hasPendingEvaluation() ? "yes" : "no");
    print("typing right after opening", early);

    // Once every answer is in, typing for a while: drafts are written as it goes on.
    QElapsedTimer waiting;
    waiting.start();
    Session idle;
    while (collection->hasPendingEvaluation() && waiting.elapsed() < 120000) runFor(idle, 50);
    runFor(idle, 2500);
    Session typing;
    type(*window, typing, seconds * 10, 100);
    print("typing once every answer is in", typing);
    window->closeWithoutAsking();
    return 0;
}
