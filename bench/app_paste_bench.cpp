// Pastes into a document window of the real application on the offscreen platform, each timed
// from Ctrl+V to the repainted window with the paste's follow-ups done, beside the opening of a
// file that holds the same text: a paste must cost what opening the same text costs. The text
// is one long line of sums ("1+1+…", 2 bytes a term) or thousands of lines of a working
// document, from another program or copied in the program itself. A key typed on the long line
// afterwards is timed too: its cost must not grow with the line. Each paste and each opening is one
// run (--benchmark_repetitions=N for the spread).
#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QTextBlock>

#include "AppBenchSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewController.h"

namespace {

AppBench::Application* s_application = nullptr;
using AppBench::openWindow;
using AppBench::repaint;
using AppBench::settle;

// One line of `terms` ones joined by plus signs.
QString longSum(int terms) {
    QString text;
    text.reserve(terms * 2);
    for (int i = 0; i < terms; ++i) text += i ? QStringLiteral("+1") : QStringLiteral("1");
    return text;
}

// `count` lines of a working document, one after the other.
QString workingLines(int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i) text += QLatin1Char('\n');
        text += QString::fromStdString(WorkingDocument::line(i));
    }
    return text;
}

// A document file holding the text as its lines.
QString writeText(const QString& name, const QString& text) {
    const QString path = s_application->path(name + ".numbera");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return path;
    QByteArray bytes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><info><version>0.6"
        "</version></info><settings/><lines>";
    for (const QString& line : text.split(QLatin1Char('\n')))
        bytes += "<line><expression>" + line.toHtmlEscaped().toUtf8() + "</expression></line>";
    bytes += "</lines></data>\n";
    file.write(bytes);
    return path;
}

void press(NBDocumentWindow& window, int key, Qt::KeyboardModifiers modifiers,
           const QString& text = QString()) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(window.textView(), &event);
    settle();
    repaint(window);
}

// Ctrl+V of what the clipboard holds at the end of a one-line document.
void pasteClipboard(benchmark::State& state) {
    const QString path = writeText(QStringLiteral("target"), QStringLiteral("2"));
    uint64_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NBDocumentWindow* window = openWindow(path);
        window->textView()->moveCursor(QTextCursor::End);
        press(*window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        state.ResumeTiming();
        press(*window, Qt::Key_V, Qt::ControlModifier);
        state.PauseTiming();
        lines = window->document().lineCollection()->countOfLines();
        window->closeWithoutAsking();
        settle();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
}

// The text put on the clipboard by another program, then pasted.
void paste(benchmark::State& state, const QString& text) {
    QApplication::clipboard()->setText(text);
    settle();
    pasteClipboard(state);
}

// The same text opened from its file.
void open(benchmark::State& state, const QString& text) {
    const QString path = writeText(QStringLiteral("opened"), text);
    for (auto _ : state) {
        NBDocumentWindow* window = openWindow(path);
        repaint(*window);
        state.PauseTiming();
        window->closeWithoutAsking();
        settle();
        state.ResumeTiming();
    }
}

void BM_PasteOneLongLine(benchmark::State& state) {
    paste(state, longSum(static_cast<int>(state.range(0))));
}
void BM_OpenOneLongLine(benchmark::State& state) {
    open(state, longSum(static_cast<int>(state.range(0))));
}
void BM_PasteWorkingLines(benchmark::State& state) {
    paste(state, workingLines(static_cast<int>(state.range(0))));
}
void BM_OpenWorkingLines(benchmark::State& state) {
    open(state, workingLines(static_cast<int>(state.range(0))));
}
// 500,000 terms make a line of 1 MB.
void longLines(benchmark::internal::Benchmark* bench) {
    bench->Arg(5000)->Arg(50000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);
    bench->UseRealTime();
}
void manyLines(benchmark::internal::Benchmark* bench) {
    bench->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_PasteOneLongLine)->Apply(longLines);
BENCHMARK(BM_OpenOneLongLine)->Apply(longLines);
BENCHMARK(BM_PasteWorkingLines)->Apply(manyLines);
BENCHMARK(BM_OpenWorkingLines)->Apply(manyLines);

// Ctrl+V of the lines of a working document that a window of the program copied (Ctrl+A,
// Ctrl+C): its own lines, with their formatting and stored references.
void BM_PasteCopiedLines(benchmark::State& state) {
    const QString copied =
        writeText(QStringLiteral("copied"), workingLines(static_cast<int>(state.range(0))));
    NBDocumentWindow* source = openWindow(copied);
    press(*source, Qt::Key_A, Qt::ControlModifier);
    press(*source, Qt::Key_C, Qt::ControlModifier);
    pasteClipboard(state);
    source->closeWithoutAsking();
    settle();
}
BENCHMARK(BM_PasteCopiedLines)->Apply(manyLines);

// Shift+Up in a selection of every line of a working document, as the selection grows and
// shrinks: on a desktop whose selections Qt serves (QT_QPA_PLATFORM=xcb), each change of the
// selection offers it to other programs.
void BM_SelectionOfManyLinesChanged(benchmark::State& state) {
    const QString path =
        writeText(QStringLiteral("selected"), workingLines(static_cast<int>(state.range(0))));
    NBDocumentWindow* window = openWindow(path);
    press(*window, Qt::Key_A, Qt::ControlModifier);
    bool up = true;
    for (auto _ : state) {
        press(*window, up ? Qt::Key_Up : Qt::Key_Down, Qt::ShiftModifier);
        up = !up;
    }
    window->closeWithoutAsking();
    settle();
}
BENCHMARK(BM_SelectionOfManyLinesChanged)
    ->Arg(10000)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A digit typed at the end of a long line that was pasted, then one in its middle, each undone
// untimed.
void BM_KeyOnAPastedLongLine(benchmark::State& state) {
    const QString path = writeText(QStringLiteral("keys"), QStringLiteral("2"));
    NBDocumentWindow* window = openWindow(path);
    NBTextView* text = window->textView();
    text->moveCursor(QTextCursor::End);
    press(*window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::clipboard()->setText(longSum(static_cast<int>(state.range(0))));
    press(*window, Qt::Key_V, Qt::ControlModifier);
    const QTextBlock line = text->document()->findBlockByNumber(1);
    bool middle = false;
    for (auto _ : state) {
        state.PauseTiming();
        QTextCursor cursor(line);
        cursor.setPosition(middle ? line.position() + line.length() / 2
                                  : line.position() + line.length() - 1);
        text->setTextCursor(cursor);
        middle = !middle;
        settle();
        state.ResumeTiming();
        press(*window, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        state.PauseTiming();
        window->document().textViewController().undo();
        settle();
        state.ResumeTiming();
    }
    window->closeWithoutAsking();
    settle();
}
BENCHMARK(BM_KeyOnAPastedLongLine)
    ->Arg(50000)
    ->Arg(500000)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return AppBench::runBenchmarks(argc, argv, s_application); }
