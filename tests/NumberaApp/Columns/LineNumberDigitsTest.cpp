// A Return that gives the line numbers a digit, and Ctrl+Z taking it back, at the end of a
// document as long as a digit allows (99, 9,999 and 99,999 lines: the last row reaches the
// longest document there is, 100,000 lines). After each key every number in view is drawn
// whole, the text stands beside the column, laid out again at the width the column left it,
// and the window painted the text and the answers once for each step of the column's width.
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AnswerColumnTestSupport.h"
#include "FrameTestSupport.h"
#include "NBAnswerColumnView.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBKettraView.h"
#include "NBNumberLineCell.h"
#include "NBNumberLineController.h"
#include "NBNumberLineView.h"
#include "NBTextLayout.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBViewController.h"
#include "NCLineCollection.h"

namespace {

class LineNumberDigits : public FrameTest, public ::testing::WithParamInterface<int> {};

// The first and last column of ink in the rows of the picture, told from its most common
// colour by more than a quarter of the way to its darkest; none without ink.
std::optional<std::pair<int, int>> inkColumns(const QImage& picture, int top, int bottom) {
    std::vector<std::pair<QRgb, int>> counts;
    int darkest = 255;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            darkest = std::min(darkest, qGray(pixel));
            auto known = std::find_if(counts.begin(), counts.end(),
                                      [&](const auto& count) { return count.first == pixel; });
            if (known == counts.end())
                counts.emplace_back(pixel, 1);
            else
                ++known->second;
        }
    if (counts.empty()) return std::nullopt;
    const int background =
        qGray(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                  return a.second < b.second;
              })->first);
    const int threshold = std::max(8, (background - darkest) / 4);
    std::optional<std::pair<int, int>> ink;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (background - qGray(picture.pixel(x, y)) <= threshold) continue;
            if (!ink)
                ink = std::make_pair(x, x);
            else
                ink = std::make_pair(std::min(ink->first, x), std::max(ink->second, x));
        }
    return ink;
}

// How wide the number's ink is, drawn by a cell with all the room it wants.
int wholeNumberInk(const QString& number, int height) {
    QImage picture(600, height, QImage::Format_RGB32);
    picture.fill(NBNumberLineView::keyControlColor());
    {
        QPainter painter(&picture);
        NBNumberLineCell cell;
        cell.setStringValue(number);
        cell.drawWithFrame(painter, QRectF(0, 0, picture.width(), height));
    }
    const auto ink = inkColumns(picture, 0, height);
    return ink ? ink->second - ink->first + 1 : 0;
}

// Counts the paints of the text's viewport, leaving out the caret's blinks: those repaint the
// caret's bar alone, whenever the blink's time comes.
class TextPaints : public QObject {
  public:
    explicit TextPaints(NBTextView* text) : m_text(text) {
        text->viewport()->installEventFilter(this);
    }
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QRect caret = m_text->cursorRect().adjusted(-8, -8, 8, 8);
            if (!caret.contains(static_cast<QPaintEvent*>(event)->rect())) ++count;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    NBTextView* m_text;
};

// Runs the events until the column's width holds still.
void settleColumn(NBDocumentWindow* window) {
    NBNumberLineView* numbers = window->kettraView()->numberLineView();
    for (int round = 0; round < 40; ++round) {
        const int width = numbers->width();
        pumpEventsFor(40);
        if (numbers->width() == width) return;
    }
}

// The width the visible blocks' first lines were laid out at; none when they were not all laid
// out at one width.
std::optional<double> lineWidthInView(NBTextView* text) {
    QTextDocument* document = text->document();
    const auto* layout = qobject_cast<NBTextLayout*>(document->documentLayout());
    if (!layout) return std::nullopt;
    const int top = text->verticalScrollBar()->value();
    std::optional<double> width;
    for (QTextBlock block = document->findBlockByNumber(std::max(0, layout->blockNumberAt(top)));
         block.isValid(); block = block.next()) {
        if (layout->blockBoundingRect(block).top() > top + text->viewport()->height()) break;
        if (!block.layout() || block.layout()->lineCount() == 0) return std::nullopt;
        const double line = block.layout()->lineAt(0).width();
        if (width && std::abs(*width - line) > 1e-6) return std::nullopt;
        width = line;
    }
    return width;
}

// Every number in view drawn whole, the text right beside the column.
void expectWholeNumbersBesideTheText(NBDocumentWindow* window, const QString& step) {
    SCOPED_TRACE(step.toStdString());
    NBNumberLineView* numbers = window->kettraView()->numberLineView();
    NBNumberLineController* controller = window->viewController()->numberLineController();
    EXPECT_GE(numbers->width(), controller->neededWidth());
    EXPECT_EQ(window->textView()->mapTo(window, QPoint(0, 0)).x(),
              numbers->mapTo(window, QPoint(0, 0)).x() + numbers->width());
    const QImage picture = numbers->grab().toImage();
    const uint64_t count = window->document().lineCollection()->countOfLines();
    int checked = 0;
    for (uint64_t row : numbers->visibleRows()) {
        const QRect rect = numbers->rectOfRow(row).toAlignedRect();
        // Rows cut by the column's top or bottom edge show part of their number only.
        if (rect.top() < 0 || rect.bottom() >= picture.height()) continue;
        const QString number = QString::number(row + 1);
        const auto ink = inkColumns(picture, rect.top(), rect.bottom() + 1);
        ASSERT_TRUE(ink) << "row " << row + 1 << " shows no number";
        EXPECT_GT(ink->first, 0) << "row " << row + 1 << " is cut at the column's left edge";
        EXPECT_NEAR(ink->second - ink->first + 1, wholeNumberInk(number, rect.height()), 1)
            << "row " << row + 1 << " does not show " << number.toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 5);
    // The last line's number is among them: the widest there is.
    ASSERT_FALSE(numbers->visibleRows().empty());
    EXPECT_EQ(numbers->visibleRows().back(), count - 1);
}

TEST_P(LineNumberDigits, AReturnAndItsUndoShowEveryNumberWholeBesideTheTextPaintedOnce) {
    const int lines = GetParam();
    QStringList texts;
    texts.reserve(lines);
    for (int i = 0; i < lines; ++i) texts << QString("%1 * 3").arg(i % 1000);
    NBDocumentWindow* window = openWindow(texts);
    ASSERT_NE(window, nullptr);
    window->viewController()->setLineNumbersVisible(true, false);
    NBTextView* text = window->textView();
    text->moveCursor(QTextCursor::End);
    text->ensureCursorVisible();
    settleNumberLine(window);
    settleColumn(window);
    expectWholeNumbersBesideTheText(window, "before the Return");
    saveScreenshot(window, QString("line-number-digits-%1-before").arg(lines));

    NBNumberLineView* numbers = window->kettraView()->numberLineView();
    NBNumberLineController* controller = window->viewController()->numberLineController();
    int steps = 0;
    QObject::connect(controller, &NBNumberLineController::numberLineWidthChanged,
                     [&](int) { ++steps; });
    TextPaints textPaints(text);
    PaintCounter answerPaints(window->answerColumn());
    for (const auto& [key, modifiers, name, more] :
         {std::make_tuple(Qt::Key_Return, Qt::NoModifier, "Return", true),
          std::make_tuple(Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z", false)}) {
        SCOPED_TRACE(name);
        const int widthBefore = numbers->width();
        const std::optional<double> lineBefore = lineWidthInView(text);
        ASSERT_TRUE(lineBefore);
        steps = 0;
        textPaints.count = 0;
        answerPaints.reset();
        QTest::keyClick(text, key, modifiers);
        settleColumn(window);
        EXPECT_EQ(window->document().lineCollection()->countOfLines(),
                  static_cast<uint64_t>(more ? lines + 1 : lines));
        // The digit came or went: the column changed its width, in steps of 8 at most.
        EXPECT_NE(numbers->width(), widthBefore);
        EXPECT_GE(steps, 1);
        // Each step of the width moved and repainted the text and the answers once, whatever
        // else the key changed in them.
        EXPECT_GE(textPaints.count, 1);
        EXPECT_LE(textPaints.count, steps);
        EXPECT_LE(answerPaints.count, steps);
        // The text in view laid out again at the width the column left it.
        const std::optional<double> lineAfter = lineWidthInView(text);
        ASSERT_TRUE(lineAfter) << "blocks in view laid out at different widths";
        EXPECT_NEAR(*lineAfter, *lineBefore - (numbers->width() - widthBefore), 1e-6);
        expectWholeNumbersBesideTheText(window, QString("after ") + name);
        saveScreenshot(
            window,
            QString("line-number-digits-%1-after-%2").arg(lines).arg(more ? "return" : "undo"));
    }
}

INSTANTIATE_TEST_SUITE_P(LastLines, LineNumberDigits, ::testing::Values(99, 9999, 99999));

}  // namespace
