// Timing of the document window on a long document, in the real application on the offscreen
// platform: opening a 10,000-line document until its window has painted (and until every
// answer is in); typing into it, from each key press to the window's first paint after it (and
// the deferred work after that paint); reloading the answer palette beside a conversion; then
// opening and typing into a 100,000-line document the same way.
// Prints the figures; it asserts nothing. `--opening-only` times only the two openings
// (`--rounds=N` of each), as a profile of the opening wants, and the most memory the process
// held while opening them (the documents' own writing, before, not counted).
#include <malloc.h>

#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AppBenchSupport.h"
#include "NBAnswerColumnController.h"
#include "NBAnswerPalette.h"
#include "NBAnswerPaletteController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBDocumentWindowRules.h"
#include "NBEnvironmentController.h"
#include "NBFBlockPool.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBTotalsPopupButton.h"
#include "NBViewController.h"
#include "NCLineCollection.h"
#include "NCLineCollectionStatistics.h"

namespace {

constexpr int kLines = 10000;
constexpr int kLongLines = 100000;
constexpr int kKeystrokes = 300;

using AppBench::mixedLine;
using AppBench::PaintCounter;
using AppBench::untilPainted;

// The most memory the process held since the mark was last reset, in megabytes (VmHWM).
double statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::size_t length = std::strlen(field);
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, length, field) == 0) return std::atof(line.c_str() + length) / 1024.0;
    return 0;
}

double peakMegabytes() { return statusMegabytes("VmHWM:"); }

// What the process holds now becomes its peak: memory freed since goes back to the system
// first, so that what the bench did before is not counted.
void resetPeak() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
}

struct Figures {
    double median, p95, max;
};

Figures figures(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 95 / 100], samples.back()};
}

struct Typing {
    std::vector<double> keys, edits, deferred;
};

// Typing at the end of the middle line: each key to the first paint of the window, the edit
// alone, and the deferred work that ran after the paint before the event loop was idle.
Typing typeIntoMiddle(NBDocumentWindow& window, int lines) {
    NBTextView* text = window.textView();
    // A calculation that two lines below it read, and the total follows.
    const QTextBlock middle = text->document()->findBlockByNumber(
        WorkingDocument::lineInTheMiddle(lines, WorkingDocument::kReadCalculationLine));
    QTextCursor cursor(middle);
    cursor.movePosition(QTextCursor::EndOfBlock);
    text->setTextCursor(cursor);
    text->ensureCursorVisible();
    // What the opening left to do a moment later (the rest of the text laid out, a statistic
    // that waits for a pause in typing) is done before the first key.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 500) {
        pump();
        QThread::msleep(5);
    }
    PaintCounter counter(window);
    Typing typing;
    // Digits, each erased again: every key changes the line's answer, its readers' and the
    // total.
    const QString typed = QStringLiteral("12345");
    for (int i = 0; i < kKeystrokes; ++i) {
        const bool erase = i % 2 == 1;
        const QChar c = typed[(i / 2) % typed.size()];
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : 0, Qt::NoModifier,
                        erase ? QString() : QString(c));
        QKeyEvent release(QEvent::KeyRelease, erase ? Qt::Key_Backspace : 0, Qt::NoModifier,
                          erase ? QString() : QString(c));
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(text, &press);
        QApplication::sendEvent(text, &release);
        typing.edits.push_back(timer.nsecsElapsed() / 1e6);
        untilPainted(window, counter);
        typing.keys.push_back(timer.nsecsElapsed() / 1e6);
        QElapsedTimer after;
        after.start();
        pump();
        typing.deferred.push_back(after.nsecsElapsed() / 1e6);
    }
    return typing;
}

void printTyping(int lines, const Typing& typing) {
    const Figures key = figures(typing.keys);
    const Figures deferred = figures(typing.deferred);
    std::printf(
        "keystroke to repaint in a %d-line document: median %.2f ms, p95 %.2f ms, max "
        "%.2f ms (%d keys); the edit itself %.2f ms; the work after the paint median %.2f ms, "
        "max %.2f ms\n",
        lines, key.median, key.p95, key.max, kKeystrokes, figures(typing.edits).median,
        deferred.median, deferred.max);
}

// The total in the statistics bar after a key, as the user waits for it: whether the window's
// first paint after the key already showed the new total, the time until the bar shows it with
// the event loop running (keys a moment apart, as typed), and the longest turn of the event
// loop meanwhile, which a key typed then would wait for. Each key is undone before the next.
struct TotalFollowing {
    int sameFrame = 0, keys = 0;
    std::vector<double> shown, longestTurns;
};

TotalFollowing followTheTotal(NBDocumentWindow& window, int keys) {
    NBTextView* text = window.textView();
    NBViewController& view = *window.viewController();
    PaintCounter counter(window);
    TotalFollowing following;
    for (int i = 0; i < keys; ++i) {
        const QString typed = QString::number(i % 9 + 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(text, &press);
        untilPainted(window, counter);
        const QString shownAtPaint = view.statisticsButton()->rightCompontent();
        // Worked out apart, untimed: what the bar should show now.
        const qint64 paused = timer.nsecsElapsed();
        const QString expected = view.statisticValueForType(NBStatisticTotal, false);
        const qint64 pause = timer.nsecsElapsed() - paused;
        ++following.keys;
        if (shownAtPaint == expected) ++following.sameFrame;
        double longest = 0;
        while (view.statisticsButton()->rightCompontent() != expected &&
               (timer.nsecsElapsed() - pause) < 20'000'000'000LL) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents();
            longest = std::max(longest, turn.nsecsElapsed() / 1e6);
            QThread::usleep(500);
        }
        following.shown.push_back((timer.nsecsElapsed() - pause) / 1e6);
        following.longestTurns.push_back(longest);
        window.document().textViewController().undo();
        pump();
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 300) {
            pump();
            QThread::msleep(5);
        }
    }
    return following;
}

void printTotalFollowing(int lines, const TotalFollowing& following) {
    const Figures shown = figures(following.shown);
    const Figures turns = figures(following.longestTurns);
    std::printf(
        "the total after a key in a %d-line document: in the key's own paint %d of %d keys; "
        "shown after median %.2f ms, max %.2f ms; longest turn of the event loop meanwhile "
        "median %.2f ms, max %.2f ms\n",
        lines, following.sameFrame, following.keys, shown.median, shown.max, turns.median,
        turns.max);
}

// Opening a document as the user does, to its painted window, in its stages: the file read
// (its lines read, parsed and linked; the answers of a long document come later), the window
// built and the text loaded and synchronised, the first paint; then the time until every
// answer is in, the event loop running as it would. The last round's window stays open.
struct Opening {
    Figures open;
    double read, build, paint, answers;
};

Opening openDocument(const QString& path, int rounds, NBDocumentWindow*& window,
                     bool waitForAnswers = true) {
    std::vector<double> opens, reads, builds, paints, answers;
    for (int round = 0; round < rounds; ++round) {
        if (window) window->closeWithoutAsking();
        window = nullptr;
        pump();
        QElapsedTimer timer;
        timer.start();
        auto* document = new NBDocumentController;
        QString error;
        if (!document->readFromURL(path, &error)) {
            std::fprintf(stderr, "could not open %s: %s\n", qPrintable(path), qPrintable(error));
            std::exit(1);
        }
        const double read = timer.nsecsElapsed() / 1e6;
        window = new NBDocumentWindow(document, QString());
        const double built = timer.nsecsElapsed() / 1e6;
        window->resize(900, 700);
        window->show();
        pump();
        window->repaint();
        opens.push_back(timer.nsecsElapsed() / 1e6);
        reads.push_back(read);
        builds.push_back(built - read);
        paints.push_back(opens.back() - built);
        const std::shared_ptr<NCLineCollection> lines = window->document().lineCollection();
        while (waitForAnswers && lines->hasPendingEvaluation()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThread::usleep(200);
        }
        answers.push_back(timer.nsecsElapsed() / 1e6);
    }
    return {figures(opens), figures(reads).median, figures(builds).median, figures(paints).median,
            figures(answers).median};
}

void printOpening(int lines, const Opening& opening, int rounds, bool answers = true) {
    std::printf(
        "open %d-line document to a painted window: median %.1f ms, max %.1f ms (%d runs)"
        "; read %.1f ms, window and synchronisation %.1f ms, first paint %.1f ms",
        lines, opening.open.median, opening.open.max, rounds, opening.read, opening.build,
        opening.paint);
    if (answers)
        std::printf("; every answer in after %.1f ms\n", opening.answers);
    else
        std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool openingOnly = false;
    int openingRounds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--opening-only") == 0)
            openingOnly = true;
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            openingRounds = std::max(1, std::atoi(argv[i] + 9));
    }
    AppBench::Application application(argc, argv);
    // Only the openings, without waiting for the answers that come after the first paint.
    if (openingOnly) {
        const QString shortPath = application.path("long.numbera");
        const QString longPath = application.path("longer.numbera");
        if (!AppBench::writeDocument(shortPath, kLines, mixedLine)) return 1;
        if (!AppBench::writeDocument(longPath, kLongLines, mixedLine)) return 1;
        const int rounds = openingRounds ? openingRounds : 3;
        NBDocumentWindow* window = nullptr;
        resetPeak();
        const double before = peakMegabytes();
        printOpening(kLines, openDocument(shortPath, rounds, window, false), rounds, false);
        printOpening(kLongLines, openDocument(longPath, rounds, window, false), rounds, false);
        // The last document as it stays open: every answer in, the rest of its text laid out.
        const std::shared_ptr<NCLineCollection> lines = window->document().lineCollection();
        while (lines->hasPendingEvaluation()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThread::usleep(200);
        }
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 1500) {
            pump();
            QThread::msleep(5);
        }
        const double peak = peakMegabytes();
        std::printf(
            "most memory held while opening and answering them: %.0f MB (%.2f KB per line of "
            "the %d-line document); %.0f MB before the first\n",
            peak, peak * 1024.0 / kLongLines, kLongLines, before);
        // What stays once the opening is over, and the block pool's part of it.
        std::printf("held after: %.0f MB; block pool %.1f MB taken, %.1f MB of it in use\n",
                    statusMegabytes("VmRSS:"), NBF::poolReservedBytes() / 1048576.0,
                    NBF::poolBytesInUse() / 1048576.0);
        window->closeWithoutAsking();
        return 0;
    }

    // The document file.
    const QString path = application.path("long.numbera");
    if (!AppBench::writeDocument(path, kLines, mixedLine)) return 1;

    NBDocumentWindow* window = nullptr;
    printOpening(kLines, openDocument(path, 3, window), 3);

    // The statistic shown below the text: the total of every line, in runs of sums.
    {
        NCLineCollectionStatistics statistics(window->document().lineCollection());
        std::vector<double> totals;
        std::shared_ptr<NCResult> total;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            total = statistics.getStatistic(NCStatisticTypeSum);
            totals.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("total of a %d-line document: median %.1f ms (%s)\n", kLines,
                    figures(totals).median,
                    total && total->resultType() == NCResultTypeValue ? "a value" : "no value");
    }

    // The answer palette beside a conversion near the top: each reload, as a keystroke or a
    // scroll asks for it once its updates are coalesced, to the repainted palette.
    NBAnswerPaletteController& palette =
        window->document().answerColumnController().answerPaletteController();
    palette.showAnswerPaletteOnLineIndex(uint64_t{2}, false);
    palette.updatePalettePosition();
    pump();
    std::vector<double> reloads;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        palette.updatePalettePosition();
        if (palette.answerPalette()) palette.answerPalette()->repaint();
        reloads.push_back(timer.nsecsElapsed() / 1e6);
        pump();
    }
    const Figures reload = figures(reloads);
    std::printf(
        "answer palette reload to repaint in a %d-line document: median %.2f ms, max %.2f ms "
        "(%zu reloads, %zu rows)\n",
        kLines, reload.median, reload.max, reloads.size(), palette.dataSource().size());
    palette.closeAnswerPaletteWithAnimation(false);

    printTyping(kLines, typeIntoMiddle(*window, kLines));
    printTotalFollowing(kLines, followTheTotal(*window, 20));
    NBTextView* text = window->textView();
    // Undo and redo rebuild the lines from the text: each is timed to its repaint.
    std::vector<double> undos;
    PaintCounter counter(*window);
    for (int i = 0; i < 20; ++i) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("7"));
        QApplication::sendEvent(text, &press);
        pump();
        QElapsedTimer timer;
        timer.start();
        window->document().textViewController().undo();
        untilPainted(*window, counter);
        undos.push_back(timer.nsecsElapsed() / 1e6);
        pump();
    }
    const Figures undo = figures(undos);
    std::printf(
        "undo of a keystroke to repaint in a %d-line document: median %.2f ms, max %.2f "
        "ms (%zu undos)\n",
        kLines, undo.median, undo.max, undos.size());
    std::printf(
        "lines in the document: %llu\n",
        static_cast<unsigned long long>(window->document().lineCollection()->countOfLines()));

    // The same opening and typing in a document ten times as long, the most lines a file may
    // hold.
    window->closeWithoutAsking();
    window = nullptr;
    pump();
    const QString longPath = application.path("longer.numbera");
    if (!AppBench::writeDocument(longPath, kLongLines, mixedLine)) return 1;
    printOpening(kLongLines, openDocument(longPath, 2, window), 2);
    printTyping(kLongLines, typeIntoMiddle(*window, kLongLines));
    printTotalFollowing(kLongLines, followTheTotal(*window, 20));
    return 0;
}
