// Typing at the head of a long chain of lines, each the line above plus one, in a document
// window of the real application on the offscreen platform: each key to the repainted window
// (how long typing waits: the key, then what the event loop runs before it paints, which is
// the events posted meanwhile, not its timers), each key to the moment the chain's last line
// shows the answer that follows from the typed text, and the longest turn of the event loop
// in between (how long a key typed meanwhile would wait). Prints the figures; it asserts
// nothing.
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "AppBenchSupport.h"
#include "NBAnswerColumnView.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NCExpression.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResult.h"

namespace {

constexpr int kLines = 10000;
constexpr int kKeystrokes = 20;

std::u16string chainLine(int i) {
    if (i == 0) return u"1";
    return NCExpression::relativeLineReferenceTokenWithOffset(-1) + u" + 1";
}

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
}

// This thread's processor time in milliseconds: on a loaded machine a turn's wall time also
// counts the time other programs had the processor.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The answer of the line as current: none while it waits for evaluation.
std::u16string answer(NCLineCollection& lines, uint64_t index) {
    std::shared_ptr<NCLine> line = lines.lineAtIndex(index);
    if (!line || !line->isEvaluated()) return {};
    std::shared_ptr<NCResult> result = line->result();
    return result ? result->stringValue().value_or(u"") : std::u16string();
}

}  // namespace

int main(int argc, char** argv) {
    AppBench::Application application(argc, argv);
    const QString path = application.path("chain.numbera");
    if (!AppBench::writeDocument(path, kLines, chainLine)) return 1;
    auto* document = new NBDocumentController;
    QString error;
    if (!document->readFromURL(path, &error)) return 1;
    auto* window = new NBDocumentWindow(document, QString());
    window->resize(900, 700);
    window->show();
    for (int i = 0; i < 4; ++i) pump();
    NBTextView* text = window->textView();
    NCLineCollection& lines = *window->document().lineCollection();
    QTextCursor cursor(text->document()->begin());
    cursor.movePosition(QTextCursor::EndOfBlock);
    text->setTextCursor(cursor);
    pump();

    // A digit typed after the head's "1", then erased, in turns; the last line follows.
    std::vector<double> keys, caughtUp;
    AppBench::PaintCounter counter(*window);
    double longestTurn = 0, longestTurnProcessor = 0;
    int stale = 0;
    for (int i = 0; i < kKeystrokes; ++i) {
        const bool erase = i % 2 == 1;
        const QString digit = QString::number((i / 2) % 10);
        const int head = erase ? 1 : (QStringLiteral("1") + digit).toInt();
        const std::u16string expected = QString::number(head + kLines - 1).toStdU16String();
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_0 + digit.toInt(),
                        Qt::NoModifier, erase ? QString() : digit);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(text, &press);
        AppBench::untilPainted(*window, counter);
        keys.push_back(timer.nsecsElapsed() / 1e6);
        // Until the last line shows the new answer; an answer shown as current that is
        // neither the new one nor none would be stale.
        for (;;) {
            const std::u16string last = answer(lines, kLines - 1);
            if (last == expected) break;
            if (!last.empty()) ++stale;
            if (timer.elapsed() > 20000) break;
            QElapsedTimer turn;
            turn.start();
            const double processor = threadMilliseconds();
            pump();
            longestTurn = std::max(longestTurn, turn.nsecsElapsed() / 1e6);
            longestTurnProcessor = std::max(longestTurnProcessor, threadMilliseconds() - processor);
        }
        window->answerColumn()->repaint();
        caughtUp.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf(
        "keystroke at the head of a %d-line chain to repaint: median %.1f ms, max %.1f ms; "
        "to the chain's last answer: median %.1f ms, max %.1f ms; longest turn of the event "
        "loop meanwhile %.1f ms (%.1f ms of processor time) (%d keys, %d stale looks)\n",
        kLines, median(keys), *std::max_element(keys.begin(), keys.end()), median(caughtUp),
        *std::max_element(caughtUp.begin(), caughtUp.end()), longestTurn, longestTurnProcessor,
        kKeystrokes, stale);
    window->closeWithoutAsking();
    pump();
    return 0;
}
