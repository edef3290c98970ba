// The layout of the calculation text: each block's lines are placed as Qt's own rich-text layout
// places them (margins, alignment, wrapping, inline token objects, the caret, selections), but
// the blocks' heights are kept in a tree of sums (NBBlockHeightTree). An edit lays out only the
// blocks it changed, and the blocks below move without being touched, so a keystroke costs the
// same at the top of a long document as at its end.
//
// Blocks are laid out when first needed: a block's rectangle, or a point's position, lays out
// the blocks above it that were never measured, so every answer is exact; the rest of a long
// text is laid out a few milliseconds at a time between events. A new width keeps the heights
// of the blocks whose single line still fits; a long stretch of blocks given new formats keeps
// its heights until each block is laid out again.
#ifndef NUMBERA_APP_NB_TEXT_LAYOUT_H
#define NUMBERA_APP_NB_TEXT_LAYOUT_H

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QFont>
#include <QSizeF>
#include <QTextOption>
#include <optional>

#include "NBBlockHeightTree.h"
#include "NBTextRowWrapping.h"
#include "SliceScheduler.h"

class QTextBlock;
class QTextLayout;

class NBTextLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
    // Read and written by the text edit's control under this name.
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)

  public:
    // For the document, which owns it once given it (QTextDocument::setDocumentLayout).
    explicit NBTextLayout(QTextDocument* document);
    ~NBTextLayout() override;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    // The whole height: measured blocks as they are, the others as estimated until measured.
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;
    // While set, the blocks a change brings are estimated and measured between events, their
    // lines given back, as a text loaded whole is: a long text's rest, put in by parts. Laid
    // out at once, as an edit's few blocks are, every block of it would keep its lines, and
    // the first new width would clear them all.
    void setTakingLoadedText(bool taking) { m_takingLoadedText = taking; }

    int cursorWidth() const { return m_cursorWidth; }
    void setCursorWidth(int width);

    // The number of the block whose lines, or the spacing below them, hold the height (in the
    // document's coordinates): the first above the text, the last below it. -1 without a width
    // to lay out at.
    int blockNumberAt(double y) const;
    // Measures every block never measured yet.
    void layOutAll() const;
    // How many blocks still wait to be measured (again).
    size_t blocksToMeasure() const { return m_heights.estimatedCount() + m_heights.staleCount(); }
    // How many times a block has been laid out or measured: the work an edit or a question
    // cost, counted.
    size_t blocksLaidOut() const { return m_blocksLaidOut; }

    // Tells the views now of the blocks moved since they last heard, when that report still
    // waits (it waits for the work that moved them to be over): a window about to paint gets
    // them into the same paint, rather than painting again once the report comes. Not while
    // drawing.
    void reportPendingChanges();

    // The block's own layout holds formats or composed text that the block's text and character
    // formats do not tell: it is measured in that layout, never in one made for it. Said by
    // whoever gives a block's layout such formats (the highlighter, text being composed).
    static void noteFormatsOfItsOwn(QTextBlock block);

  protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void resizeInlineObject(QTextInlineObject item, int position,
                            const QTextFormat& format) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    // The root frame's box, in the layout's fixed-point units.
    struct Frame {
        bool valid = false;  // false until the document has a page width
        int64_t top = 0;     // from the frame's top to the first block
        int64_t bottom = 0;  // from the last block to the frame's bottom
        int64_t left = 0;    // from the frame's left to the blocks
        int64_t contentsWidth = 0;
        int64_t sideMargins = 0;  // what lies beside the blocks, left and right together
        qreal leftMargin = 0;     // the frame's own margins, outside its border
        qreal rightMargin = 0;
        qreal pageWidth = 0;
        bool sameBoxBesideWidth(const Frame& other) const;
    };
    // What every block's lines depend on besides their own text and format.
    struct Signature {
        QFont font;
        QTextOption option;
        qreal indentWidth = 0;
        int dpi = 0;
        bool operator==(const Signature& other) const;
    };

    NBTextLayout* self() const { return const_cast<NBTextLayout*>(this); }
    Frame frameOfDocument() const;
    Signature signatureOfDocument() const;
    qreal marginScale() const;
    qreal lineScale() const;

    // Starts over: every block's height estimated.
    void resetAll();
    void relayoutAll(const Frame& frame, const Signature& signature);
    void keepHeightsForWidth(int64_t widthChange);
    // Lines and height of one block, in the layout given (the block's own, or one measuring
    // it apart); its gap below is set by the caller.
    NBBlockHeightTree::Block layOutLines(const QTextBlock& block, QTextLayout* layout) const;
    int64_t gapBelow(const QTextBlock& block) const;
    // Lays out the block and stores its height, its lines kept or given back; answers whether
    // its extent changed. A block whose lines are not kept may only be measured, its own layout
    // left without lines.
    bool layOutBlock(const QTextBlock& block, size_t index, bool keepLines = true) const;
    // Which blocks a pass lays out: those only estimated, those also stale, or every block
    // without current lines.
    enum class Which { estimated, unmeasured, lines };
    size_t nextToLayOut(size_t from, Which which) const;
    // Lays out those blocks of [from, to), until the deadline when one is given; blocks that
    // moved are reported unless the caller reports them itself. Answers the first block whose
    // extent changed, or the size when none did.
    size_t layOutRange(size_t from, size_t to, Which which, qint64 deadlineNanoseconds = 0,
                       bool report = true) const;
    // The block holding the height, with every block above it and itself measured.
    size_t blockHolding(int64_t y) const;
    // Makes the block's lines current, with the blocks above it measured.
    void ensureBlock(const QTextBlock& block, size_t index) const;
    int64_t blockTop(size_t index) const { return m_frame.top + m_heights.top(index); }
    void placeLayout(QTextLayout* layout, size_t index) const;
    bool inStep() const;
    NBBlockHeightTree::Block estimate() const;
    void startMeasuring() const;
    // Blocks from this one on moved: the views hear of it once the work that moved them is over.
    void reportChanges(size_t changedFrom) const;
    // A query that measured blocks above its answer tells the views the new size before they
    // act on that answer: a scroll to a place found so (the caret's, a stored line's) is held
    // within the scroller's range, which the estimated heights would leave short.
    void reportSizeNow() const;
    // Blocks given new formats only, their text kept: measured blocks keep their heights until
    // measured again, and those on screen are laid out at once.
    void restyle(size_t from, size_t to) const;
    void drawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block,
                   const QRectF& clip) const;

    mutable NBBlockHeightTree m_heights;
    mutable size_t m_blocksLaidOut = 0;
    // The last edit Qt reported to the text's listeners, until the layout hears of it.
    struct Edit {
        int from = 0;
        int removed = 0;
        int added = 0;
    };
    std::optional<Edit> m_reportedEdit;
    Frame m_frame;
    Signature m_signature;
    int m_cursorWidth = 1;
    // The usual extent of a one-line block, taken from the last one measured.
    mutable NBBlockHeightTree::Block m_usual;
    mutable bool m_haveUsual = false;
    // Which blocks measured only for their heights may be measured from their text alone.
    mutable NBTextAloneMeasuring m_textAlone;
    // Measures a step of the blocks still estimated or stale; answers whether any are left.
    bool measureStep(const SliceDeadline& deadline);
    // The steps of the measuring between events, in the turns' shared budget.
    mutable ScheduledSlices m_measuring;
    mutable QBasicTimer m_reporting;
    mutable size_t m_pendingFrom = 0;
    mutable QSizeF m_reportedSize;
    // Drawing: the views hear of a new size after the paint, never within it.
    bool m_drawing = false;
    bool m_takingLoadedText = false;
    // The part of the text last drawn, in the document's coordinates.
    mutable int64_t m_paintedTop = 0;
    mutable int64_t m_paintedBottom = 0;
};

#endif
