/*
 * Helpers that build the test documents and compare two laid-out documents. The builders make
 * paragraph formats, object formats, word text, sums and per-character colour runs. The
 * comparisons check block rectangles and lines, block places read from the last block up, hit
 * tests over a grid, and caret moves. Each comparison walks Qt's document and ours side by side
 * and returns a gtest result that names the first difference, so a failure points at one block,
 * line, point or position.
 */
#include "TextLayoutTestSupport.h"

#include <QTextLayout>

namespace TextLayoutTesting {

// A width of 0 or less leaves the width property unset; the object type and vertical alignment are
// always set.
QTextCharFormat objectFormat(QTextCharFormat::VerticalAlignment alignment, qreal width) {
    QTextCharFormat format;
    format.setObjectType(kObjectType);
    format.setVerticalAlignment(alignment);
    if (width > 0) format.setProperty(QTextFormat::UserProperty + 1, width);
    return format;
}

// The format most test lines use: a bottom margin of 10, a line distance of 1 and the given
// alignment.
QTextBlockFormat paragraph(Qt::Alignment alignment) {
    QTextBlockFormat format;
    format.setBottomMargin(10);
    format.setLineHeight(1, QTextBlockFormat::LineDistanceHeight);
    format.setAlignment(alignment);
    return format;
}

// Starts at word seed % 17 and steps by 7; 7 and 17 share no factor, so 17 words in a row are all
// different. words(3, 0) gives "sum total about", and a count of 0 gives an empty string.
QString words(int count, int seed) {
    static const char* kWords[] = {"sum", "12", "+", "3.75", "km",   "in",    "miles", "total", "x",
                                   "=",   "(4", "*", "5)",   "note", "about", "the",   "line"};
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += QString::fromLatin1(kWords[(i * 7 + seed) % 17]);
    }
    return text;
}

// Each non-space character gets a one-character run, coloured one way for digits and another for
// everything else; blocks 4, 13, 22, ... also make their first six characters bold.
void colourCharacters(QTextBlock block) {
    const QString text = block.text();
    QList<QTextLayout::FormatRange> runs;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].isSpace()) continue;
        QTextLayout::FormatRange run;
        run.start = i;
        run.length = 1;
        run.format.setForeground(text[i].isDigit() ? QColor(20, 60, 200) : QColor(200, 40, 40));
        if (block.blockNumber() % 9 == 4 && i < 6) run.format.setFontWeight(QFont::Bold);
        runs.append(run);
    }
    // Only a block that gets runs is noted; setFormats runs either way, so a blank block ends with
    // an empty list.
    if (!runs.isEmpty()) NBTextLayout::noteFormatsOfItsOwn(block);
    block.layout()->setFormats(runs);
}

void colourCharacters(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        colourCharacters(block);
    // The whole text is marked dirty afterwards, so every block is laid out again with its new
    // runs.
    document.markContentsDirty(0, document.characterCount() - 1);
}

// characters / 2 pairs plus "1": an odd count gives exactly that length (sum(5) is "1+1+1"), and
// an even count gives one more (sum(64) has 65 characters).
QString sum(int characters) { return QString("1+").repeated(characters / 2) + "1"; }

void startLine(QTextCursor& cursor, int i, const QTextBlockFormat& format) {
    if (i)
        cursor.insertBlock(format);
    else
        cursor.setBlockFormat(format);
}

static QString describe(const QRectF& rect) {
    return QString("(%1, %2 %3x%4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

::testing::AssertionResult sameGeometry(QTextDocument& qt, QTextDocument& ours) {
    // Walks both documents from the first block down, so each block is asked about in document
    // order; every rectangle and size must match exactly.
    if (qt.blockCount() != ours.blockCount())
        return ::testing::AssertionFailure() << "block counts differ";
    QTextBlock theirs = qt.begin();
    QTextBlock mine = ours.begin();
    for (; theirs.isValid(); theirs = theirs.next(), mine = mine.next()) {
        const QRectF expected = qt.documentLayout()->blockBoundingRect(theirs);
        const QRectF actual = ours.documentLayout()->blockBoundingRect(mine);
        if (expected != actual)
            return ::testing::AssertionFailure()
                   << "block " << theirs.blockNumber() << " at " << describe(actual).toStdString()
                   << ", Qt puts it at " << describe(expected).toStdString();
        const QTextLayout* a = theirs.layout();
        const QTextLayout* b = mine.layout();
        if (a->lineCount() != b->lineCount())
            return ::testing::AssertionFailure()
                   << "block " << theirs.blockNumber() << " has " << b->lineCount()
                   << " lines, not " << a->lineCount();
        for (int i = 0; i < a->lineCount(); ++i) {
            const QTextLine x = a->lineAt(i);
            const QTextLine y = b->lineAt(i);
            // The line's rectangle, its natural text rectangle and the range of text it holds must
            // all match.
            if (x.rect() != y.rect() || x.naturalTextRect() != y.naturalTextRect() ||
                x.textStart() != y.textStart() || x.textLength() != y.textLength())
                return ::testing::AssertionFailure()
                       << "line " << i << " of block " << theirs.blockNumber() << " is "
                       << describe(y.naturalTextRect()).toStdString() << ", Qt's "
                       << describe(x.naturalTextRect()).toStdString();
        }
    }
    if (qt.documentLayout()->documentSize() != ours.documentLayout()->documentSize())
        return ::testing::AssertionFailure()
               << "document of " << ours.documentLayout()->documentSize().height() << " high, Qt's "
               << qt.documentLayout()->documentSize().height();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult samePlacesFromBelow(QTextDocument& qt, QTextDocument& ours) {
    if (qt.blockCount() != ours.blockCount())
        return ::testing::AssertionFailure() << "block counts differ";
    // Qt's layout finished first: it lays out a large text in steps.
    qt.documentLayout()->documentSize();
    // Our size is read before any block is asked about, and at the end it must equal Qt's, so it
    // has to be right before the walk from the bottom places any block.
    const QSizeF size = ours.documentLayout()->documentSize();
    // Walks from the last block up: each block is placed before any block above it has been asked
    // about.
    for (QTextBlock theirs = qt.lastBlock(), mine = ours.lastBlock(); theirs.isValid();
         theirs = theirs.previous(), mine = mine.previous()) {
        const QRectF expected = qt.documentLayout()->blockBoundingRect(theirs);
        const QRectF actual = ours.documentLayout()->blockBoundingRect(mine);
        if (expected != actual)
            return ::testing::AssertionFailure()
                   << "block " << theirs.blockNumber() << " at " << describe(actual).toStdString()
                   << ", Qt puts it at " << describe(expected).toStdString();
    }
    if (qt.documentLayout()->documentSize() != size)
        return ::testing::AssertionFailure() << "document of " << size.height() << " high, Qt's "
                                             << qt.documentLayout()->documentSize().height();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameHits(QTextDocument& qt, QTextDocument& ours, qreal step) {
    const QSizeF size = qt.documentLayout()->documentSize();
    // The grid starts 6 before the origin and runs up to 8 past the far edges, so points outside
    // the text are tested too; across, the step is 2.3 times the step down.
    for (qreal y = -6; y < size.height() + 8; y += step) {
        for (qreal x = -6; x < size.width() + 8; x += step * 2.3) {
            for (Qt::HitTestAccuracy accuracy : {Qt::FuzzyHit, Qt::ExactHit}) {
                const int expected = qt.documentLayout()->hitTest({x, y}, accuracy);
                const int actual = ours.documentLayout()->hitTest({x, y}, accuracy);
                if (expected != actual)
                    return ::testing::AssertionFailure()
                           << "(" << x << ", " << y << ") hits " << actual << ", Qt's " << expected
                           << (accuracy == Qt::ExactHit ? " exactly" : "");
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameCaretMoves(QTextDocument& qt, QTextDocument& ours, int step) {
    const int end = qt.characterCount() - 1;
    // Every step-th position from the start to the last position; each move starts from fresh
    // cursors on both documents.
    for (int position = 0; position <= end; position += step) {
        for (QTextCursor::MoveOperation move :
             {QTextCursor::Down, QTextCursor::Up, QTextCursor::StartOfLine, QTextCursor::EndOfLine,
              QTextCursor::Down}) {
            QTextCursor a(&qt);
            QTextCursor b(&ours);
            a.setPosition(position);
            b.setPosition(position);
            a.movePosition(move);
            b.movePosition(move);
            // Twice: the second keeps the column the first remembered.
            a.movePosition(move);
            b.movePosition(move);
            if (a.position() != b.position())
                return ::testing::AssertionFailure()
                       << "move " << move << " from " << position << " lands at " << b.position()
                       << ", Qt's " << a.position();
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace TextLayoutTesting
