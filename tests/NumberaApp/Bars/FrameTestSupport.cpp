/*
 * Launches the application with its welcome window off, writes the lines to a document file under
 * the test's root, opens it in a shown window and waits until its answers and statistic have
 * settled. The static helpers then work on a window that openWindow returned: text through its
 * text view, bars through the view controller that frame gives.
 */
#include "FrameTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTextBlock>

#include "DocumentWindowSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBNumberLineController.h"
#include "NBTextView.h"
#include "NBTotalsPopupButton.h"
#include "NBViewController.h"
#include "NCLineCollection.h"

NBDocumentWindow* FrameTest::openWindow(const QStringList& lines, QSize size) {
    // Set before launch() so that the launch already sees it.
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch();
    const QString path = root() + "/frame.numbera";
    writeDocumentFile(path, lines);
    NBDocumentWindow* window = app.documents().openDocument(path);
    // A document that fails to open gives null, which each test checks with ASSERT_NE before going
    // on.
    if (!window) return nullptr;
    window->resize(size);
    window->show();
    pumpEventsFor(30);
    // A long document opens before its answers are all in: they come from the event loop, and
    // the statistic follows them.
    pumpEventsUntil([&] {
        return !window->document().lineCollection()->hasPendingEvaluation() &&
               !frame(window).statisticWaitsForAPause();
    });
    return window;
}

void FrameTest::selectLines(NBDocumentWindow* window, int first, int last) {
    QTextDocument* document = window->textView()->document();
    const QTextBlock from = document->findBlockByNumber(first);
    const QTextBlock to = document->findBlockByNumber(last);
    // A block's length counts its separator, so minus one stops before it: "255" at position 3 has
    // length 4, giving end 6, just after the last digit.
    const int end = to.position() + to.length() - 1;
    window->textView()->setSelectedRange(
        {static_cast<uint64_t>(from.position()), static_cast<uint64_t>(end - from.position())});
    // Lets the bars take in the new selection before the test reads them.
    QCoreApplication::processEvents();
}

double FrameTest::blockTopInWindow(NBDocumentWindow* window, int line) {
    NBTextView* text = window->textView();
    const QTextBlock block = text->document()->findBlockByNumber(line);
    // The layout gives the block's y in document coordinates; taking off the scroll offset puts it
    // in the viewport's.
    const double y = text->document()->documentLayout()->blockBoundingRect(block).y() -
                     text->verticalScrollBar()->value();
    return text->viewport()->mapTo(window, QPoint(0, 0)).y() + y;
}

NBViewController& FrameTest::frame(NBDocumentWindow* window) { return *window->viewController(); }

QString FrameTest::settledStatistic(NBDocumentWindow* window) {
    NBViewController& bar = frame(window);
    pumpEventsUntil([&] { return !bar.statisticWaitsForAPause(); }, 3000);
    return bar.statisticsButton()->text();
}

void FrameTest::settleNumberLine(NBDocumentWindow* window) {
    NBNumberLineController* numbers = frame(window).numberLineController();
    // Carries on while sizing still reports a change, at most 40 times, so a column that never
    // settles cannot hang the test.
    for (int i = 0; i < 40 && numbers->sizeNumberLineToFit(); ++i) {
    }
    pumpEventsFor(20);
}
