// The panes of the document window: line numbers, text and answers share one vertical
// position, whichever pane is scrolled; the split keeps its minimum widths whether the window
// shrinks or the divider is dragged; and the text gives way first.
#include <QEvent>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QTest>
#include <QWheelEvent>

#include "ESScrollView.h"
#include "FrameTestSupport.h"
#include "NBAnswerColumnView.h"
#include "NBDocumentWindow.h"
#include "NBKettraView.h"
#include "NBNumberLineView.h"
#include "NBSplitView.h"
#include "NBTextView.h"
#include "NBViewController.h"
#include "NotificationCenter.h"

namespace {

using CalculationPanes = FrameTest;

// Builds count lines whose text is three times the line's 1-based index, so count 3 gives "3", "6"
// and "9".
QStringList numberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i) lines << QString::number(i * 3);
    return lines;
}

// Turns a row's top, given in the column's own coordinates, into window coordinates by adding the
// column's offset in the window. For example, a column placed at y 50 with a row at y 30 gives 80.
// The result can then be compared with blockTopInWindow for the same row.
double rowTopInWindow(NBDocumentWindow* window, QWidget* column, const QRectF& row) {
    return column->mapTo(window, QPoint(0, 0)).y() + row.y();
}

// The answers' scroller is the one visible scroller. Moving it must carry the text and the line
// numbers by exactly the same number of pixels, and must leave the horizontal position alone.
TEST_F(CalculationPanes, ScrollingTheAnswersMovesTextAndNumbersByTheSameAmount) {
    NBDocumentWindow* window = openWindow(numberedLines(80));
    ASSERT_NE(window, nullptr);
    // The line numbers are turned on so that all three panes exist. The pump lets the layout
    // settle before any range is read.
    frame(window).setLineNumbersVisible(true, false);
    pumpEventsFor(20);
    NBKettraView* panes = window->kettraView();
    QScrollBar* answers = panes->answerScroller();
    QScrollBar* text = window->textView()->verticalScrollBar();
    // A range above 300 keeps both 40 and 140 reachable without clamping. Equal maxima show that
    // the answers' scroller mirrors the text's range.
    ASSERT_GT(answers->maximum(), 300);
    EXPECT_EQ(answers->maximum(), text->maximum());
    // The text and the numbers have no scroller of their own to show.
    EXPECT_EQ(text->width(), 0);
    EXPECT_FALSE(window->textView()->verticalScrollBar()->isVisible());

    // The starting point is 40 rather than 0, so the 100-pixel move is measured between two
    // scrolled positions. processEvents lets the change reach the other panes before anything is
    // measured.
    answers->setValue(40);
    QCoreApplication::processEvents();
    // Row 12 is measured in all three panes before and after the move.
    const int row = 12;
    const double blockBefore = blockTopInWindow(window, row);
    const double numberBefore =
        rowTopInWindow(window, panes->numberLineView(), panes->numberLineView()->rectOfRow(row));
    const double answerBefore =
        rowTopInWindow(window, window->answerColumn(), window->answerColumn()->rectOfRow(row));
    // The horizontal offset is recorded so the test can show that vertical scrolling leaves it
    // untouched.
    const int horizontal = window->textView()->horizontalScrollBar()->value();

    // Going from 40 to 140 must set the text's value to exactly 140. It must also move row 12's
    // top up by 100 in window coordinates in the text, the numbers and the answers alike.
    answers->setValue(140);
    QCoreApplication::processEvents();
    EXPECT_EQ(text->value(), 140);
    EXPECT_DOUBLE_EQ(blockTopInWindow(window, row), blockBefore - 100);
    EXPECT_DOUBLE_EQ(
        rowTopInWindow(window, panes->numberLineView(), panes->numberLineView()->rectOfRow(row)),
        numberBefore - 100);
    EXPECT_DOUBLE_EQ(
        rowTopInWindow(window, window->answerColumn(), window->answerColumn()->rectOfRow(row)),
        answerBefore - 100);
    // Each row stays beside its own block.
    EXPECT_DOUBLE_EQ(
        rowTopInWindow(window, window->answerColumn(), window->answerColumn()->rectOfRow(row)),
        blockTopInWindow(window, row));
    // Vertical synchronisation must not disturb the text's horizontal scroll.
    EXPECT_EQ(window->textView()->horizontalScrollBar()->value(), horizontal);

    // Scrolling the text moves the visible scroller with it.
    text->setValue(60);
    // No events are processed between setting the value and checking it, so the text-to-answers
    // direction must take effect synchronously inside setValue.
    EXPECT_EQ(answers->value(), 60);
}

// The answers' scroller shows the text's scrolling whole: its page as well as its range, which
// the text sets first and its page after, whenever the window changes height.
TEST_F(CalculationPanes, TheAnswersScrollerTakesTheTextsPageAsTheWindowChangesHeight) {
    // The heights shrink, grow and shrink again, returning to an earlier height. After each resize
    // the page step, single step and maximum of both scrollers must match.
    NBDocumentWindow* window = openWindow(numberedLines(80));
    ASSERT_NE(window, nullptr);
    NBKettraView* panes = window->kettraView();
    QScrollBar* answers = panes->answerScroller();
    QScrollBar* text = window->textView()->verticalScrollBar();
    for (const int height : {420, 300, 620, 300}) {
        window->resize(window->width(), height);
        pumpEventsFor(30);
        SCOPED_TRACE("window height " + std::to_string(height));
        EXPECT_EQ(answers->pageStep(), text->pageStep());
        EXPECT_EQ(answers->singleStep(), text->singleStep());
        EXPECT_EQ(answers->maximum(), text->maximum());
    }
}

// A wheel event over either side column has to scroll the text, and the answers' scroller must
// then show the same value.
TEST_F(CalculationPanes, TheWheelOverTheAnswersOrNumbersScrollsTheText) {
    NBDocumentWindow* window = openWindow(numberedLines(80));
    ASSERT_NE(window, nullptr);
    frame(window).setLineNumbersVisible(true, false);
    pumpEventsFor(20);
    QScrollBar* text = window->textView()->verticalScrollBar();
    for (QWidget* pane : std::initializer_list<QWidget*>{window->answerColumn(),
                                                         window->kettraView()->numberLineView()}) {
        // The text is reset to 0 before each pane, so a positive value afterwards can only come
        // from that pane's wheel event.
        text->setValue(0);
        const QPointF at(pane->width() / 2.0, pane->height() / 2.0);
        // The angle delta of (0, -120) is one standard wheel notch towards the user, which scrolls
        // down. The pixel delta is left empty, and the event is aimed at the pane's centre.
        QWheelEvent wheel(at, pane->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers the event synchronously, so the scroll is checked without pumping.
        // The pane's objectName is added to a failure message to tell the two panes apart.
        QCoreApplication::sendEvent(pane, &wheel);
        EXPECT_GT(text->value(), 0) << pane->objectName().toStdString();
        EXPECT_EQ(window->kettraView()->answerScroller()->value(), text->value());
    }
}

// Going from 760 to 560 wide takes 200 pixels away, and all 200 must come out of the text while
// the answers keep their width. A request for 250 is below both minimums together: each pane must
// still hold its minimum, and the window must end at least 307 wide.
TEST_F(CalculationPanes, ShrinkingTheWindowNarrowsTheTextFirstAndKeepsBothMinimums) {
    // Within the tests' screen, 800 wide: windows open wholly on it.
    NBDocumentWindow* window = openWindow(numberedLines(5), QSize(760, 500));
    ASSERT_NE(window, nullptr);
    ESScrollView* answers = window->kettraView()->answerColumnScrollView();
    const int answersWidth = answers->width();
    const int textWidth = window->textView()->width();
    window->resize(560, 500);
    pumpEventsFor(20);
    EXPECT_EQ(answers->width(), answersWidth);
    EXPECT_EQ(window->textView()->width(), textWidth - 200);

    window->resize(250, 500);
    pumpEventsFor(20);
    EXPECT_GE(window->textView()->width(), NBKettraView::kTextMinimumWidth);
    EXPECT_GE(answers->width(), NBKettraView::kAnswerColumnMinimumWidth);
    EXPECT_GE(window->width(), 200 + 106 + 1);
    saveScreenshot(window, "frame-narrow-window");

    // With the line numbers shown the window's smallest width includes them.
    frame(window).setLineNumbersVisible(true, false);
    window->resize(250, 500);
    pumpEventsFor(20);
    EXPECT_GE(window->textView()->width(), NBKettraView::kTextMinimumWidth);
    EXPECT_GE(answers->width(), NBKettraView::kAnswerColumnMinimumWidth);
    EXPECT_GE(window->textView()->mapTo(window, QPoint(0, 0)).x(),
              window->kettraView()->numberLineView()->width());
}

// Pressing the divider must start a resize and pause synchronisation. Dragging it far either way
// must stop each pane at its minimum, give or take one pixel. Releasing it must send each finish
// notification once and align the answers to the text again.
TEST_F(CalculationPanes, TheDividerStopsAtBothLimitsAndPausesSynchronisation) {
    NBDocumentWindow* window = openWindow(numberedLines(60), QSize(800, 500));
    ASSERT_NE(window, nullptr);
    NBKettraView* panes = window->kettraView();
    NBSplitView* split = panes->splitView();
    // Handle 1 is used because a QSplitter's handle 0, before the first widget, is never shown.
    QSplitterHandle* handle = split->handle(1);
    ASSERT_NE(handle, nullptr);
    // The observers' lambdas capture these counters by reference, which is why they are removed
    // before the test returns.
    int started = 0, finished = 0, resized = 0;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    auto a = center.addObserver(NBSplitViewDidStartResizing, split, nullptr,
                                [&](const NSNotification&) { ++started; });
    auto b = center.addObserver(NBSplitViewDidFinishResizing, split, nullptr,
                                [&](const NSNotification&) { ++finished; });
    auto c = center.addObserver(NBKettraViewDidFinishResizing, panes, nullptr,
                                [&](const NSNotification&) { ++resized; });

    const QPoint middle(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, middle);
    // The press alone must post exactly one start notification.
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(panes->syncronisesScrollViews());
    // While the divider moves, scrolling the answers leaves the text where it is.
    panes->answerScroller()->setValue(120);
    EXPECT_EQ(window->textView()->verticalScrollBar()->value(), 0);
    // A move event carries Qt::NoButton as its button and the held left button in its buttons.
    // Going 2000 pixels right pushes the divider past any limit, so the answers stop at their
    // minimum.
    QMouseEvent far(QEvent::MouseMove, QPointF(middle.x() + 2000, middle.y()),
                    handle->mapToGlobal(QPointF(middle.x() + 2000, middle.y())), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &far);
    EXPECT_GE(panes->answerColumnScrollView()->width(), NBKettraView::kAnswerColumnMinimumWidth);
    EXPECT_LE(panes->answerColumnScrollView()->width(),
              NBKettraView::kAnswerColumnMinimumWidth + 1);
    // Going 4000 pixels left of the press point pushes the divider past the other limit, so the
    // text stops at its minimum.
    QMouseEvent back(QEvent::MouseMove, QPointF(middle.x() - 4000, middle.y()),
                     handle->mapToGlobal(QPointF(middle.x() - 4000, middle.y())), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &back);
    EXPECT_GE(window->textView()->width(), NBKettraView::kTextMinimumWidth);
    EXPECT_LE(window->textView()->width(), NBKettraView::kTextMinimumWidth + 1);
    // The release must send one split-view finish and one kettra-view finish, then turn
    // synchronisation back on. The answers, left at 120 during the drag, are pulled back to the
    // text's value.
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(resized, 1);
    EXPECT_TRUE(panes->syncronisesScrollViews());
    // After the drag the panes align to the text again.
    EXPECT_EQ(panes->answerScroller()->value(), window->textView()->verticalScrollBar()->value());
    center.removeObserver(a);
    center.removeObserver(b);
    center.removeObserver(c);
}

// Both columns show in their colours whether their window is key. A child widget hears of the
// window's activation only as WindowActivate and WindowDeactivate, the window itself as
// ActivationChange: each column repaints on every one of them, or it keeps the colours it was
// last painted in.
TEST_F(CalculationPanes, EachColumnRepaintsAsItsWindowsActivationChanges) {
    NBDocumentWindow* window = openWindow(numberedLines(12));
    ASSERT_NE(window, nullptr);
    frame(window).setLineNumbersVisible(true, false);
    pumpEventsFor(20);
    // Counts paint events that pass through the filter. It returns false, so the column still
    // handles and paints every event itself.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    };
    const std::pair<const char*, QEvent::Type> kActivationEvents[] = {
        {"WindowActivate", QEvent::WindowActivate},
        {"WindowDeactivate", QEvent::WindowDeactivate},
        {"ActivationChange", QEvent::ActivationChange}};
    NBKettraView* panes = window->kettraView();
    const std::pair<const char*, QWidget*> columns[] = {{"answers", panes->answerColumn()},
                                                        {"line numbers", panes->numberLineView()}};
    for (const auto& [name, column] : columns) {
        ASSERT_TRUE(column->isVisible()) << name;
        for (const auto& [eventName, type] : kActivationEvents) {
            SCOPED_TRACE(std::string(name) + " on " + eventName);
            // Pumping before the filter is installed drains any pending paints. That way only
            // paints that follow the sent activation event are counted.
            pumpEventsFor(10);
            PaintCounter counter;
            column->installEventFilter(&counter);
            QEvent event(type);
            // The event goes straight to the column. Any repaint it schedules arrives later
            // through the event loop, hence the pump before the count is read.
            QCoreApplication::sendEvent(column, &event);
            pumpEventsFor(20);
            // The filter is removed before the counter goes out of scope at the end of the
            // iteration.
            column->removeEventFilter(&counter);
            EXPECT_GE(counter.paints, 1);
        }
    }
}

}  // namespace
