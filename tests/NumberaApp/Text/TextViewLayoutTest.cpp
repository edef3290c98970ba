// A document window's text laid out by its own layout against the same text laid out by Qt's
// rich-text layout: tokens, syntax colours, wrapped and aligned lines land in the same places,
// the columns' rows follow them, and the window draws the same pixels. A long document is
// measured when looked at: an edit in its middle lays out only the lines it touched.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

#include "AppTestFixture.h"
#include "FrameTestSupport.h"
#include "NBAnswerColumnView.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextAttachment.h"
#include "NBTextLayout.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NSIndexSet.h"

namespace {

QStringList workingLines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        switch (i % 9) {
            case 0:
                lines << QString("price = %1").arg(i * 3);
                break;
            case 1:
                lines << "(___rel_line(-1)) * 2";
                break;
            case 2:
                lines << "a note about the lines above that goes on and on, long enough to wrap "
                         "over more than one row of the text at the width the window gives it";
                break;
            case 3:
                lines << "";
                break;
            case 4:
                lines << "total: (___rel_line(-3)) + (___rel_line(-2)) + 4 km in miles";
                break;
            case 5:
                lines << QString::fromUtf8("שלום 12 + 3");
                break;
            case 6:
                lines << QString("%1% of 250").arg(i);
                break;
            case 7:
                lines << QString("1+2*").repeated(60) + "1";
                break;
            default:
                lines << "sqrt(16) / 7";
                break;
        }
    }
    return lines;
}

// The window's text again, in a document laid out by Qt's own layout: the same font, margins,
// width, tokens and colours.
std::unique_ptr<QTextDocument> laidOutByQt(NBTextView& view) {
    // Clones the text with its formats, then sets font, text option and margin explicitly so the
    // copy measures exactly as the view's document does.
    QTextDocument* text = view.document();
    std::unique_ptr<QTextDocument> copy(text->clone());
    copy->setDefaultFont(text->defaultFont());
    copy->setDefaultTextOption(text->defaultTextOption());
    copy->setDocumentMargin(text->documentMargin());
    // Measures on the viewport, so fonts are sized at the view's resolution; otherwise widths
    // could differ from the view's layout even for identical text.
    copy->documentLayout()->setPaintDevice(view.viewport());
    // Our layout's token handler is registered on the copy's layout as well, so each inline token
    // gets the size the view gives it. handlerForObject returns a QTextObjectInterface pointer,
    // and registerHandler wants a QObject.
    auto* tokens =
        dynamic_cast<QObject*>(text->documentLayout()->handlerForObject(NBTokenObjectType));
    copy->documentLayout()->registerHandler(NBTokenObjectType, tokens);
    // The syntax colours live in each block's QTextLayout formats, not in the document, so clone()
    // leaves them behind. This loop copies them block by block and relies on both documents having
    // the same block count.
    for (QTextBlock from = text->begin(), to = copy->begin(); from.isValid();
         from = from.next(), to = to.next())
        to.layout()->setFormats(from.layout()->formats());
    // The page size is set last, after the handler and formats are in place, so the copy is laid
    // out at the view's width with everything it needs.
    copy->setPageSize(text->pageSize());
    return copy;
}

// The painter is shifted up by the scroll and the clip starts at that same y, so the image shows
// what the viewport shows. For example, scroll 600 with a 480-high viewport draws document rows
// 600 to 1080.
QImage drawn(QTextDocument& document, const QSize& size, int scroll, int caret,
             const QList<QAbstractTextDocumentLayout::Selection>& selections) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(0, -scroll);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, scroll, size.width(), size.height());
    context.cursorPosition = caret;
    context.selections = selections;
    document.documentLayout()->draw(&painter, context);
    return image;
}

class TextViewLayout : public FrameTest {
  protected:
    // Returns nullptr when the window does not open, which callers check with ASSERT_NE.
    // Activating the window and focusing the view gives the text focus before events are pumped.
    NBDocumentWindow* openedWindow(const QStringList& lines) {
        NBDocumentWindow* window = openWindow(lines, QSize(760, 480));
        if (!window) return nullptr;
        QApplication::setActiveWindow(window);
        window->textView()->setFocus();
        pumpEventsFor(100);
        return window;
    }
};

TEST_F(TextViewLayout, TheWindowsTextLiesWhereQtsLayoutPutsIt) {
    NBDocumentWindow* window = openedWindow(workingLines(60));
    ASSERT_NE(window, nullptr);
    NBTextView* view = window->textView();
    // Some lines right-aligned and centred, as the formatting bar sets them.
    window->document().textViewController().setAlignment(1, NSIndexSet(NSRange{10, 5}));
    window->document().textViewController().setAlignment(2, NSIndexSet(NSRange{20, 3}));
    pumpEventsFor(50);
    // Without our layout installed, the comparison below would set Qt's layout against itself and
    // pass trivially.
    ASSERT_TRUE(qobject_cast<NBTextLayout*>(view->document()->documentLayout()));
    std::unique_ptr<QTextDocument> qt = laidOutByQt(*view);
    QTextDocument* ours = view->document();
    // The loop below walks both documents in step, so the block counts must match first.
    ASSERT_EQ(qt->blockCount(), ours->blockCount());
    int tokens = 0;
    for (QTextBlock a = qt->begin(), b = ours->begin(); a.isValid(); a = a.next(), b = b.next()) {
        EXPECT_EQ(qt->documentLayout()->blockBoundingRect(a),
                  ours->documentLayout()->blockBoundingRect(b))
            << "line " << a.blockNumber() + 1 << ": " << b.text().toStdString();
        // This is an assertion because the row loop indexes lines in both layouts by the same
        // number.
        ASSERT_EQ(a.layout()->lineCount(), b.layout()->lineCount()) << a.blockNumber();
        for (int i = 0; i < a.layout()->lineCount(); ++i)
            EXPECT_EQ(a.layout()->lineAt(i).naturalTextRect(),
                      b.layout()->lineAt(i).naturalTextRect())
                << "line " << a.blockNumber() + 1 << ", row " << i;
        // Counts the object replacement characters in our blocks, so the test fails if the text
        // holds too few inline tokens for their placement to be checked.
        tokens += static_cast<int>(b.text().count(QChar::ObjectReplacementCharacter));
    }
    EXPECT_GT(tokens, 10);
    EXPECT_EQ(qt->documentLayout()->documentSize(), ours->documentLayout()->documentSize());
    // Clicks land alike, over lines, tokens and the space between lines.
    const QSizeF size = qt->documentLayout()->documentSize();
    // With the non-integer steps, points fall at many different offsets within lines and tokens
    // rather than repeating one grid phase.
    for (qreal y = 0; y < size.height(); y += 7.3)
        for (qreal x = 0; x < size.width(); x += 23.9)
            ASSERT_EQ(qt->documentLayout()->hitTest({x, y}, Qt::FuzzyHit),
                      ours->documentLayout()->hitTest({x, y}, Qt::FuzzyHit))
                << x << ", " << y;

    // The same pixels, scrolled into the middle, with a selection and the caret.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    pumpEventsFor(50);
    const int scroll = view->verticalScrollBar()->value();
    QList<QAbstractTextDocumentLayout::Selection> theirs;
    QList<QAbstractTextDocumentLayout::Selection> mine;
    // Each document needs its own cursor, because a QTextCursor belongs to a single document. Both
    // selections run from 3 characters into block 28 to 5 characters into block 31.
    for (auto [document, list] : {std::pair{qt.get(), &theirs}, std::pair{ours, &mine}}) {
        QAbstractTextDocumentLayout::Selection selected;
        selected.cursor = QTextCursor(document);
        selected.cursor.setPosition(document->findBlockByNumber(28).position() + 3);
        selected.cursor.setPosition(document->findBlockByNumber(31).position() + 5,
                                    QTextCursor::KeepAnchor);
        selected.format.setBackground(view->palette().highlight());
        selected.format.setForeground(view->palette().highlightedText());
        *list << selected;
    }
    // One caret position serves both documents, because their text and positions are identical.
    const int caret = ours->findBlockByNumber(33).position() + 4;
    const QImage expected = drawn(*qt, view->viewport()->size(), scroll, caret, theirs);
    const QImage actual = drawn(*ours, view->viewport()->size(), scroll, caret, mine);
    // The two images are saved beside the window's screenshot, so a mismatch can be inspected.
    const QString folder = QFileInfo(saveScreenshot(window, "text-layout-window")).absolutePath();
    expected.save(folder + "/text-layout-by-qt.png");
    actual.save(folder + "/text-layout-by-ours.png");
    EXPECT_EQ(expected, actual) << "see text-layout-by-qt.png and text-layout-by-ours.png";

    // Each answer's row starts where its line does.
    NBAnswerColumnView* answers = window->answerColumn();
    // Each visible row number is used as a block number. Both tops are mapped into window
    // coordinates, and the line's top is the viewport's origin plus the line's y minus the scroll.
    // The 0.5 tolerance absorbs rounding of the integer mapTo points.
    for (uint64_t row : answers->visibleRows()) {
        const QRectF rect = answers->rectOfRow(row);
        const QRectF line = ours->documentLayout()->blockBoundingRect(
            ours->findBlockByNumber(static_cast<int>(row)));
        const double lineTop =
            view->viewport()->mapTo(window, QPoint(0, 0)).y() + line.y() - scroll;
        EXPECT_NEAR(answers->mapTo(window, QPoint(0, 0)).y() + rect.y(), lineTop, 0.5) << row;
    }
}

// A key in the middle of a long document: the lines below move down by the new line, as Qt's
// layout would place them.
TEST_F(TextViewLayout, AReturnInTheMiddleOfALongDocumentMovesTheLinesBelow) {
    // Three thousand lines, so most of the text lies outside the viewport and is measured only
    // between events.
    NBDocumentWindow* window = openedWindow(workingLines(3000));
    ASSERT_NE(window, nullptr);
    NBTextView* view = window->textView();
    auto* layout = qobject_cast<NBTextLayout*>(view->document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    // What was not looked at is measured between events.
    ASSERT_TRUE(pumpEventsUntil([&] { return layout->blocksToMeasure() == 0; }));
    // The caret sits at the end of block 1500, so Return followed by "41" inserts one new block
    // after it. Block 2900 then becomes block 2901.
    QTextCursor cursor(view->document()->findBlockByNumber(1500));
    cursor.movePosition(QTextCursor::EndOfBlock);
    view->setTextCursor(cursor);
    pumpEventsFor(50);
    const QTextBlock below = view->document()->findBlockByNumber(2900);
    const QRectF before = layout->blockBoundingRect(below);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, "41");
    pumpEventsFor(50);
    const QTextBlock moved = view->document()->findBlockByNumber(2901);
    EXPECT_EQ(moved.text(), below.text());
    const QRectF after = layout->blockBoundingRect(moved);
    EXPECT_GT(after.y(), before.y());
    // The moved block's own text is unchanged, so only its y may change, never its size.
    EXPECT_EQ(after.size(), before.size());
    // The copy is made after the edit, so Qt lays out the edited text in full and its placement
    // checks ours.
    std::unique_ptr<QTextDocument> qt = laidOutByQt(*view);
    EXPECT_EQ(qt->documentLayout()->blockBoundingRect(qt->findBlockByNumber(2901)), after);
    EXPECT_EQ(qt->documentLayout()->documentSize(), layout->documentSize());
}

}  // namespace
