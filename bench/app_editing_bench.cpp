// Timing of edits in a document window of the real application on the offscreen platform, each
// from the command to the repainted window with every follow-up of the edit done: pasting
// lines that name other lines by number ("line1 + line2"), which become tokens, undoing
// a keystroke in a long document of mixed lines or of lines holding tokens, and a digit, Return,
// Backspace joining two lines or Ctrl+Z (of a digit or of a Return) in the middle of 1,000 to
// 100,000 lines, whose cost must not grow with the lines below it.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "AppBenchSupport.h"
#include "NBAnswerColumnView.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextLayout.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"
#include "NKLineLimit.h"

namespace {

AppBench::Application* s_application = nullptr;
using AppBench::mixedLine;
using AppBench::openWindow;
using AppBench::repaint;
using AppBench::settle;
using AppBench::untilTextIsWhole;

// A document with nothing but its lines' texts, as small as a file of so many lines gets (the
// collection's own writer keeps every line's formatting, too much for a file of 100,000 lines).
QString writePlainDocument(const QString& name, int lines, std::u16string (*lineText)(int)) {
    const QString path = s_application->path(name + ".numbera");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return path;
    QByteArray bytes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><info><version>0.6"
        "</version></info><settings/><lines>";
    for (int i = 0; i < lines; ++i)
        bytes += "<line><expression>" +
                 QString::fromStdU16String(lineText(i)).toHtmlEscaped().toUtf8() +
                 "</expression></line>";
    bytes += "</lines></data>\n";
    file.write(bytes);
    return path;
}

// A line holding a token to the first line.
std::u16string tokenLine(int i) { return QString("(___abs_line(0)) + %1").arg(i).toStdU16String(); }

QString writeDocument(const QString& name, int lines, std::u16string (*lineText)(int)) {
    const QString path = s_application->path(name + ".numbera");
    AppBench::writeDocument(path, lines, lineText);
    return path;
}

// Ctrl+V of state.range(0) lines "lineK + line2 + i" into a two-line document, at its end.
void BM_PasteLinesWithLineNumberReferences(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QString pasted;
    for (int i = 0; i < count; ++i)
        pasted += QString("\nline%1 + line2 + %2").arg(i % 2 + 1).arg(i);
    const QString path = writeDocument(QStringLiteral("target"), 2, mixedLine);
    uint64_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NBDocumentWindow* window = openWindow(path);
        NBTextView* text = window->textView();
        text->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(pasted);
        settle();
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(text, &press);
        settle();
        repaint(*window);
        state.PauseTiming();
        lines = window->document().lineCollection()->countOfLines();
        window->closeWithoutAsking();
        settle();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PasteLinesWithLineNumberReferences)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(8000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Undo of one keystroke in the middle of a document of state.range(0) lines.
void undoKeystroke(benchmark::State& state, const QString& name, std::u16string (*lineText)(int)) {
    const int count = static_cast<int>(state.range(0));
    const QString path = writeDocument(name, count, lineText);
    NBDocumentWindow* window = openWindow(path);
    untilTextIsWhole(*window);
    NBTextView* text = window->textView();
    // The whole text laid out first, as long after opening: what is left of it is measured
    // between events, and would be timed with the undo.
    text->document()->documentLayout()->blockBoundingRect(text->document()->lastBlock());
    const QTextBlock middle = text->document()->findBlockByNumber(count / 2);
    if (!middle.isValid()) return state.SkipWithError("the middle line is not in the text");
    QTextCursor cursor(middle);
    cursor.movePosition(QTextCursor::EndOfBlock);
    text->setTextCursor(cursor);
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        QApplication::sendEvent(text, &press);
        settle();
        state.ResumeTiming();
        window->document().textViewController().undo();
        settle();
        repaint(*window);
    }
    state.counters["lines"] =
        static_cast<double>(window->document().lineCollection()->countOfLines());
    window->closeWithoutAsking();
    settle();
}

void BM_UndoInMixedLines(benchmark::State& state) {
    undoKeystroke(state, QStringLiteral("mixed"), mixedLine);
}
BENCHMARK(BM_UndoInMixedLines)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_UndoInTokenLines(benchmark::State& state) {
    undoKeystroke(state, QStringLiteral("tokens"), tokenLine);
}
BENCHMARK(BM_UndoInTokenLines)
    ->Arg(2000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The key sent and the window painted with the edit's follow-ups done: what a profiler is
// pointed at (callgrind's --toggle-collect='*pressAndRepaint*'). The paint is the one the edit
// asked for, as its user sees it; painting again after it would time a second paint no user
// waits for. A key that asked for no paint is painted here, so that none goes untimed.
[[gnu::noinline]] void pressAndRepaint(NBDocumentWindow& window, AppBench::PaintCounter& counter,
                                       int key, Qt::KeyboardModifiers modifiers,
                                       const QString& text) {
    const int before = counter.paints;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(window.textView(), &press);
    settle();
    if (counter.paints == before) repaint(window);
}

enum class MiddleKey {
    digit,
    returnKey,
    undo,
    returnAfterDeclaration,
    undoReturn,
    backspaceJoin,
    // Return, the caret placed as soon as the window shows, where the whole text has the line:
    // the text of a long document may still be going in.
    returnJustAfterOpening,
    deleteLines,
    cutLines,
    pasteLines,
    undoDeleteLines
};

// The median, 95th percentile and maximum of the timed keys, in milliseconds: a stall now and
// then hides in a mean. Under the name's prefix: "" for the wall clock, "cpu_" for the time the
// thread ran (a loaded machine stretches the first, not the second).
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

// The time the calling thread has run, in milliseconds.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A key at the end of a line in the middle of a working document of state.range(0) lines: a
// calculation, or a declaration for Return after one; each edit undone (or, for Ctrl+Z, made)
// untimed. The whole text is laid out first: the keys come long after the document opened.
void keyInTheMiddle(benchmark::State& state, MiddleKey key) {
    // A document at the most lines a document holds refuses a Return: the longest is one line
    // short of it, so that the Return is made, and undone, as in any other (two for a paste of
    // two lines).
    const int count =
        std::min(static_cast<int>(state.range(0)),
                 static_cast<int>(NKMaximumLineCount) - (key == MiddleKey::pasteLines ? 2 : 1));
    const QString path = writePlainDocument(QString("middle%1").arg(count), count, mixedLine);
    NBDocumentWindow* window = openWindow(path);
    const bool justOpened = key == MiddleKey::returnJustAfterOpening;
    if (!justOpened) untilTextIsWhole(*window);
    NBTextView* text = window->textView();
    QTextDocument* document = text->document();
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    // A declaration that lines below it read, or a calculation that two lines below it read.
    const int line = WorkingDocument::lineInTheMiddle(
        count, key == MiddleKey::returnAfterDeclaration ? WorkingDocument::kDeclarationLine
                                                        : WorkingDocument::kReadCalculationLine);
    if (justOpened) {
        const NSRange marked = text->metricsInfo()->rangeOfLineAtIndex(line, false);
        window->setSelectedLocation(static_cast<qsizetype>(NSMaxRange(marked)));
    } else {
        QTextCursor cursor(document->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        text->setTextCursor(cursor);
    }
    // A line not in the text would leave the caret at the top, where a Return moves every
    // reference below it: no key in the middle.
    if (text->textCursor().blockNumber() != line || !text->textCursor().atBlockEnd())
        return state.SkipWithError("the caret is not at the end of the line in the middle");
    // So are the answers, and the blocks the layout measures again between events: the
    // opening's, or an untimed edit's, follow-ups in slices are no timed key's.
    const auto* layout = qobject_cast<const NBTextLayout*>(document->documentLayout());
    const auto answered = [&] {
        window->document().lineCollection()->finishPendingEvaluation();
        settle();
        for (int round = 0; layout && layout->blocksToMeasure() > 0 && round < 100000; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    answered();
    repaint(*window);
    AppBench::PaintCounter counter(*window);
    std::vector<double> times, cpuTimes;
    const auto timed = [&](int pressed, Qt::KeyboardModifiers modifiers, const QString& typed) {
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = threadMilliseconds();
        pressAndRepaint(*window, counter, pressed, modifiers, typed);
        cpuTimes.push_back(threadMilliseconds() - startCpu);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    };
    const auto untimed = [&](int pressed, Qt::KeyboardModifiers modifiers, const QString& typed) {
        state.PauseTiming();
        QKeyEvent press(QEvent::KeyPress, pressed, modifiers, typed);
        QApplication::sendEvent(text, &press);
        answered();
        state.ResumeTiming();
    };
    for (auto _ : state) {
        switch (key) {
            case MiddleKey::digit:
                timed(Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
                break;
            case MiddleKey::returnKey:
            case MiddleKey::returnAfterDeclaration:
            case MiddleKey::returnJustAfterOpening:
                timed(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                break;
            case MiddleKey::undo:
                untimed(Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
                timed(Qt::Key_Z, Qt::ControlModifier, QString());
                break;
            case MiddleKey::undoReturn:
                untimed(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                timed(Qt::Key_Z, Qt::ControlModifier, QString());
                break;
            case MiddleKey::deleteLines:
            case MiddleKey::cutLines:
            case MiddleKey::undoDeleteLines: {
                // Two whole lines marked from the start of the marked one, as Shift+Down twice.
                state.PauseTiming();
                QTextCursor marked(document->findBlockByNumber(line));
                marked.setPosition(document->findBlockByNumber(line + 2).position(),
                                   QTextCursor::KeepAnchor);
                text->setTextCursor(marked);
                settle();
                state.ResumeTiming();
                if (key == MiddleKey::cutLines)
                    timed(Qt::Key_X, Qt::ControlModifier, QString());
                else if (key == MiddleKey::deleteLines)
                    timed(Qt::Key_Backspace, Qt::NoModifier, QString());
                else {
                    untimed(Qt::Key_Backspace, Qt::NoModifier, QString());
                    timed(Qt::Key_Z, Qt::ControlModifier, QString());
                }
                break;
            }
            case MiddleKey::pasteLines: {
                state.PauseTiming();
                QApplication::clipboard()->setText(QString::fromStdU16String(
                    mixedLine(line) + u"\n" + mixedLine(line + 1) + u"\n"));
                text->setTextCursor(QTextCursor(document->findBlockByNumber(line)));
                settle();
                state.ResumeTiming();
                timed(Qt::Key_V, Qt::ControlModifier, QString());
                break;
            }
            case MiddleKey::backspaceJoin: {
                // The line after the marked one joined to it.
                state.PauseTiming();
                text->setTextCursor(QTextCursor(document->findBlockByNumber(line + 1)));
                settle();
                state.ResumeTiming();
                timed(Qt::Key_Backspace, Qt::NoModifier, QString());
                break;
            }
        }
        if (key != MiddleKey::undo && key != MiddleKey::undoReturn &&
            key != MiddleKey::undoDeleteLines) {
            state.PauseTiming();
            window->document().textViewController().undo();
            answered();
            state.ResumeTiming();
        }
    }
    state.counters["lines"] =
        static_cast<double>(window->document().lineCollection()->countOfLines());
    countSpread(state, std::move(times), "");
    countSpread(state, std::move(cpuTimes), "cpu_");
    window->closeWithoutAsking();
    settle();
}

void BM_DigitInTheMiddle(benchmark::State& state) { keyInTheMiddle(state, MiddleKey::digit); }
void BM_ReturnInTheMiddle(benchmark::State& state) { keyInTheMiddle(state, MiddleKey::returnKey); }
void BM_UndoInTheMiddle(benchmark::State& state) { keyInTheMiddle(state, MiddleKey::undo); }
void BM_ReturnAfterADeclarationInTheMiddle(benchmark::State& state) {
    keyInTheMiddle(state, MiddleKey::returnAfterDeclaration);
}
// Each key at the three sizes, timed as often.
void inTheMiddle(benchmark::internal::Benchmark* keys) {
    keys->Arg(1000)
        ->Arg(10000)
        ->Arg(100000)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
BENCHMARK(BM_DigitInTheMiddle)->Apply(inTheMiddle);
BENCHMARK(BM_ReturnInTheMiddle)->Apply(inTheMiddle);
// At 100,000 the document holds 99,999 lines, so that each Return gives the line numbers their
// sixth digit: the column widens, the text narrows and is laid out again, and the whole window
// is painted, as a user meets it once at that line. One line fewer times the Return alone.
BENCHMARK(BM_ReturnInTheMiddle)
    ->Arg(99998)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_UndoInTheMiddle)->Apply(inTheMiddle);
BENCHMARK(BM_ReturnAfterADeclarationInTheMiddle)->Apply(inTheMiddle);
// Ctrl+Z of a Return, and Backspace joining a line to the one above it.
void BM_UndoOfReturnInTheMiddle(benchmark::State& state) {
    keyInTheMiddle(state, MiddleKey::undoReturn);
}
void BM_BackspaceJoinInTheMiddle(benchmark::State& state) {
    keyInTheMiddle(state, MiddleKey::backspaceJoin);
}
BENCHMARK(BM_UndoOfReturnInTheMiddle)->Apply(inTheMiddle);
void BM_ReturnInTheMiddleJustAfterOpening(benchmark::State& state) {
    keyInTheMiddle(state, MiddleKey::returnJustAfterOpening);
}
BENCHMARK(BM_ReturnInTheMiddleJustAfterOpening)->Apply(inTheMiddle);
BENCHMARK(BM_BackspaceJoinInTheMiddle)->Apply(inTheMiddle);
// Two whole lines deleted, cut, pasted, and a deletion of two undone.
void BM_DeleteTwoLinesInTheMiddle(benchmark::State& state) {
    keyInTheMiddle(state, MiddleKey::deleteLines);
}
void BM_CutTwoLinesInTheMiddle(benchmark::State& state) {
    keyInTheMiddle(state, MiddleKey::cutLines);
}
void BM_PasteTwoLinesInTheMiddle(benchmark::State& state) {
    keyInTheMiddle(state, MiddleKey::pasteLines);
}
void BM_UndoOfDeletingTwoLinesInTheMiddle(benchmark::State& state) {
    keyInTheMiddle(state, MiddleKey::undoDeleteLines);
}
BENCHMARK(BM_DeleteTwoLinesInTheMiddle)->Apply(inTheMiddle);
BENCHMARK(BM_CutTwoLinesInTheMiddle)->Apply(inTheMiddle);
BENCHMARK(BM_PasteTwoLinesInTheMiddle)->Apply(inTheMiddle);
BENCHMARK(BM_UndoOfDeletingTwoLinesInTheMiddle)->Apply(inTheMiddle);

}  // namespace

int main(int argc, char** argv) {
    AppBench::Application application(argc, argv);
    s_application = &application;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
