// What the tests of the calculation text's layout share: one document laid out by Qt's own
// rich-text layout and by ours, the documents' pieces, and comparisons of the two layouts.
#ifndef NUMBERA_TESTS_TEXT_LAYOUT_TEST_SUPPORT_H
#define NUMBERA_TESTS_TEXT_LAYOUT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <functional>

#include "NBTextLayout.h"

namespace TextLayoutTesting {

constexpr int kObjectType = QTextFormat::UserObject + 11;

// An inline object whose size depends on its position, as a token's does on its text.
class Box : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

  public:
    QSizeF intrinsicSize(QTextDocument*, int position, const QTextFormat& format) override {
        const qreal width = format.doubleProperty(QTextFormat::UserProperty + 1);
        return {width > 0 ? width : 24.0 + position % 17, 22.0 + position % 5};
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat&) override {
        painter->fillRect(rect, QColor(90, 140, 220));
    }
};

QTextCharFormat objectFormat(QTextCharFormat::VerticalAlignment alignment, qreal width = 0);
// The paragraph style the calculation text uses.
QTextBlockFormat paragraph(Qt::Alignment alignment = Qt::AlignLeft);
// So many words and numbers of a line of calculations, chosen by the seed.
QString words(int count, int seed);
// Colours every character apart, digits one way and the rest another, as the syntax colouring
// colours a line of numbers and signs: the layouts' own formats, over every block, each block
// noted as holding formats of its own as the syntax colouring notes it. Every ninth block has its
// first characters bold as well, which changes their widths.
void colourCharacters(QTextDocument& document);
// The same for one block, whose change the caller reports.
void colourCharacters(QTextBlock block);
// A line of numbers and signs without a space, of about so many characters.
QString sum(int characters);
// The i-th line of a document begun by the cursor, in the format.
void startLine(QTextCursor& cursor, int i, const QTextBlockFormat& format);

using Builder = std::function<void(QTextCursor&)>;

// One document laid out twice: by Qt's layout and by the text's own.
class LaidOutTwice {
  public:
    LaidOutTwice(const Builder& build, qreal width) {
        m_ours.setDocumentLayout(new NBTextLayout(&m_ours));
        for (QTextDocument* document : {&m_qt, &m_ours}) {
            document->setUndoRedoEnabled(false);
            QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            font.setPointSize(14);
            document->setDefaultFont(font);
            document->setDocumentMargin(4);
            QTextOption option = document->defaultTextOption();
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            document->setDefaultTextOption(option);
            document->documentLayout()->registerHandler(kObjectType, &m_box);
            QTextCursor cursor(document);
            cursor.setBlockFormat(paragraph());
            build(cursor);
            document->setPageSize(QSizeF(width, -1));
        }
    }

    QTextDocument& qt() { return m_qt; }
    QTextDocument& ours() { return m_ours; }
    NBTextLayout& layout() { return *static_cast<NBTextLayout*>(m_ours.documentLayout()); }

    // The same change made to both.
    void change(const std::function<void(QTextDocument&)>& edit) {
        edit(m_qt);
        edit(m_ours);
    }

  private:
    Box m_box;
    QTextDocument m_qt;
    QTextDocument m_ours;
};

// Rectangles, lines and size agree; answers false (with the first difference) when not.
::testing::AssertionResult sameGeometry(QTextDocument& qt, QTextDocument& ours);
// The document's size, and every block's rectangle asked from the last block up: each block's
// place as the heights of the blocks above it give it, before any of those is laid out again to
// be drawn (asked from the top down, each block is laid out before the next is placed, and a
// height kept wrongly is mended unseen).
::testing::AssertionResult samePlacesFromBelow(QTextDocument& qt, QTextDocument& ours);
// Points over the whole document, its margins and beyond, hit alike.
::testing::AssertionResult sameHits(QTextDocument& qt, QTextDocument& ours, qreal step);
// The caret moved up, down, to a line's start and end from every place lands alike.
::testing::AssertionResult sameCaretMoves(QTextDocument& qt, QTextDocument& ours, int step);

}  // namespace TextLayoutTesting

#endif
