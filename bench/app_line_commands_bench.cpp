// Timing of commands that act on many lines of a long working document at once, each from the
// command to the repainted window with its follow-ups done: Replace All of a word found on one
// line in twenty, its Ctrl+Z, a new alignment of half the lines and its Ctrl+Z, and Ctrl+C of
// half the document. Each is timed at 10,000 and
// 100,000 lines; a command's cost should follow the lines it changes, as typing them would.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "AppBenchSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBLineFormattingController.h"
#include "NBTextLayout.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBViewController.h"
#include "WordPlaces.h"

namespace {

AppBench::Application* s_application = nullptr;
using AppBench::openWindow;
using AppBench::repaint;
using AppBench::settle;

// The time the calling thread has run, in milliseconds.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Median, 95th percentile and maximum under the prefix ("" wall clock, "cpu_" thread time).
void countSpread(benchmark::State& state, std::vector<double> times, const std::string& prefix) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        return times[std::min(times.size() - 1, static_cast<size_t>(share * times.size()))];
    };
    state.counters[prefix + "median_ms"] = at(0.5);
    state.counters[prefix + "p95_ms"] = at(0.95);
    state.counters[prefix + "max_ms"] = times.back();
}

// A working document of state.range(0) lines in a window, laid out and answered whole: the
// commands come long after it opened.
NBDocumentWindow* openedWorkingDocument(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const QString path = s_application->path(QString("lines%1.numbera").arg(count));
    AppBench::writeDocument(path, count, AppBench::mixedLine);
    NBDocumentWindow* window = openWindow(path);
    AppBench::untilTextIsWhole(*window);
    QTextDocument* document = window->textView()->document();
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    window->document().lineCollection()->finishPendingEvaluation();
    const auto* layout = qobject_cast<const NBTextLayout*>(document->documentLayout());
    settle();
    for (int round = 0; layout && layout->blocksToMeasure() > 0 && round < 100000; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    repaint(*window);
    return window;
}

// The command, then the window repainted with every follow-up done; times noted.
template <typename Command>
void timed(NBDocumentWindow& window, std::vector<double>& times, std::vector<double>& cpuTimes,
           Command command) {
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = threadMilliseconds();
    command();
    settle();
    repaint(window);
    cpuTimes.push_back(threadMilliseconds() - startCpu);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
}

// Replace All of "Parking" (a line of every week's twenty) by "Garage", then its Ctrl+Z; the
// one timed is the replacement (undo false) or the Ctrl+Z (undo true).
void replaceAll(benchmark::State& state, bool undo) {
    NBDocumentWindow* window = openedWorkingDocument(state);
    NBDocumentController& document = window->document();
    QTextDocument* text = window->textView()->document();
    std::vector<double> times, cpuTimes;
    size_t places = 0;
    const auto replace = [&] {
        const std::vector<std::pair<int, int>> ranges = placesOf(text, QStringLiteral("Parking"));
        places = ranges.size();
        document.replaceText(ranges, QStringLiteral("Garage"), QStringLiteral("Replace All"));
    };
    const auto ctrlZ = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QApplication::sendEvent(window->textView(), &press);
    };
    for (auto _ : state) {
        if (undo) {
            state.PauseTiming();
            replace();
            settle();
            state.ResumeTiming();
            timed(*window, times, cpuTimes, ctrlZ);
        } else {
            timed(*window, times, cpuTimes, replace);
            state.PauseTiming();
            ctrlZ();
            settle();
            state.ResumeTiming();
        }
    }
    state.counters["places"] = static_cast<double>(places);
    countSpread(state, std::move(times), "");
    countSpread(state, std::move(cpuTimes), "cpu_");
    window->closeWithoutAsking();
    settle();
}

void BM_ReplaceAll(benchmark::State& state) { replaceAll(state, false); }
void BM_UndoOfReplaceAll(benchmark::State& state) { replaceAll(state, true); }

// The lines from a quarter of the document to three quarters aligned right from the formatting
// bar, then its Ctrl+Z; the one timed is the change (undo false) or the Ctrl+Z (undo true).
void alignHalf(benchmark::State& state, bool undo) {
    NBDocumentWindow* window = openedWorkingDocument(state);
    QTextDocument* text = window->textView()->document();
    const int count = text->blockCount();
    NBViewController& frame = *window->viewController();
    frame.setFormattingBarVisible(true, false);
    NBLineFormattingController* bar = frame.formattingBarController();
    const auto align = [&] {
        QTextCursor selection(text->findBlockByNumber(count / 4));
        selection.setPosition(text->findBlockByNumber(count * 3 / 4).position(),
                              QTextCursor::KeepAnchor);
        window->textView()->setTextCursor(selection);
        bar->setTextAlignment(2);
    };
    const auto ctrlZ = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QApplication::sendEvent(window->textView(), &press);
    };
    settle();
    std::vector<double> times, cpuTimes;
    for (auto _ : state) {
        if (undo) {
            state.PauseTiming();
            align();
            settle();
            state.ResumeTiming();
            timed(*window, times, cpuTimes, ctrlZ);
        } else {
            timed(*window, times, cpuTimes, align);
            state.PauseTiming();
            ctrlZ();
            settle();
            state.ResumeTiming();
        }
    }
    countSpread(state, std::move(times), "");
    countSpread(state, std::move(cpuTimes), "cpu_");
    window->closeWithoutAsking();
    settle();
}

void BM_AlignmentChange(benchmark::State& state) { alignHalf(state, false); }
void BM_UndoOfAlignmentChange(benchmark::State& state) { alignHalf(state, true); }

// Ctrl+C of the lines from a quarter of the document to three quarters, and what a program
// pasting it reads first: its plain text.
void BM_CopyOfHalfTheLines(benchmark::State& state) {
    NBDocumentWindow* window = openedWorkingDocument(state);
    QTextDocument* text = window->textView()->document();
    const int count = text->blockCount();
    QTextCursor selection(text->findBlockByNumber(count / 4));
    selection.setPosition(text->findBlockByNumber(count * 3 / 4).position(),
                          QTextCursor::KeepAnchor);
    window->textView()->setTextCursor(selection);
    settle();
    std::vector<double> times, cpuTimes;
    qsizetype copied = 0;
    for (auto _ : state) {
        timed(*window, times, cpuTimes, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
            QApplication::sendEvent(window->textView(), &press);
            copied = QApplication::clipboard()->mimeData()->text().size();
        });
    }
    state.counters["copied_chars"] = static_cast<double>(copied);
    countSpread(state, std::move(times), "");
    countSpread(state, std::move(cpuTimes), "cpu_");
    window->closeWithoutAsking();
    settle();
}

void sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_ReplaceAll)->Apply(sizes);
BENCHMARK(BM_UndoOfReplaceAll)->Apply(sizes);
BENCHMARK(BM_AlignmentChange)->Apply(sizes);
BENCHMARK(BM_UndoOfAlignmentChange)->Apply(sizes);
BENCHMARK(BM_CopyOfHalfTheLines)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    AppBench::Application application(argc, argv);
    s_application = &application;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
