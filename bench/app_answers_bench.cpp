// Commands over a whole document in a window of the real application on the offscreen
// platform, each from the command to the repainted window: answers jumped into the text, and
// every line copied with its answer; and a line too long to evaluate: a document holding one
// opened to its painted window, and a key typed into such a line.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTextBlock>

#include "AppBenchSupport.h"
#include "NBAnswerColumnView.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewController.h"

namespace {

AppBench::Application* s_application = nullptr;
using AppBench::mixedLine;
using AppBench::openWindow;
using AppBench::repaint;
using AppBench::settle;

NBDocumentWindow* openMixed(int lines) {
    const QString path = s_application->path(QString("mixed-%1.numbera").arg(lines));
    if (!QFile::exists(path)) AppBench::writeDocument(path, lines, mixedLine);
    return openWindow(path);
}

// Jump Answers over a document of state.range(0) lines, and back.
void BM_JumpAnswers(benchmark::State& state) {
    NBDocumentWindow* window = openMixed(static_cast<int>(state.range(0)));
    if (!window) return state.SkipWithError("no window");
    NBDocumentController& document = window->document();
    for (auto _ : state) {
        document.jumpAnswers();
        settle();
        repaint(*window);
        state.PauseTiming();
        document.jumpAnswers();
        settle();
        state.ResumeTiming();
    }
    window->closeWithoutAsking();
    settle();
}
BENCHMARK(BM_JumpAnswers)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Copy Expression & Result of every line of a document of state.range(0) lines.
void BM_CopyExpressionAndResultOfEveryLine(benchmark::State& state) {
    NBDocumentWindow* window = openMixed(static_cast<int>(state.range(0)));
    if (!window) return state.SkipWithError("no window");
    window->textView()->selectAll();
    settle();
    for (auto _ : state) {
        window->document().copyExpressionAndResult(-1);
        settle();
    }
    window->closeWithoutAsking();
    settle();
}
BENCHMARK(BM_CopyExpressionAndResultOfEveryLine)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A document of a few lines and one of state.range(0) characters, opened to its painted
// window.
QString longLineDocument(int characters) {
    const QString path = s_application->path(QString("long-line-%1.numbera").arg(characters));
    if (QFile::exists(path)) return path;
    static int s_characters = 0;
    s_characters = characters;
    AppBench::writeDocument(path, 4, [](int i) -> std::u16string {
        if (i != 2) return mixedLine(i);
        std::u16string text;
        while (static_cast<int>(text.size()) < s_characters) text += u"12+";
        text.resize(static_cast<size_t>(s_characters));
        text.back() = u'1';
        return text;
    });
    return path;
}

void BM_OpenDocumentWithLongLine(benchmark::State& state) {
    const QString path = longLineDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        NBDocumentWindow* window = openWindow(path);
        if (!window) return state.SkipWithError("no window");
        repaint(*window);
        state.PauseTiming();
        window->closeWithoutAsking();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDocumentWithLongLine)
    ->Arg(100001)
    ->Arg(999000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A key typed at the end of the long line, to the repainted window.
void BM_KeyInLongLine(benchmark::State& state) {
    NBDocumentWindow* window = openWindow(longLineDocument(static_cast<int>(state.range(0))));
    if (!window) return state.SkipWithError("no window");
    NBTextView* text = window->textView();
    QTextCursor cursor(text->document()->findBlockByNumber(2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    text->setTextCursor(cursor);
    settle();
    int keys = 0;
    for (auto _ : state) {
        const bool erase = keys++ % 2 == 1;
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_7, Qt::NoModifier,
                        erase ? QString() : QStringLiteral("7"));
        QApplication::sendEvent(text, &press);
        settle();
        repaint(*window);
    }
    window->closeWithoutAsking();
    settle();
}
BENCHMARK(BM_KeyInLongLine)
    ->Arg(100001)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    AppBench::Application application(argc, argv);
    s_application = &application;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
