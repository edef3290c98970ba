#ifndef NUMBERA_APP_NB_TEXT_VIEW_ROWS_H
#define NUMBERA_APP_NB_TEXT_VIEW_ROWS_H

// The rows of a column beside the text view: one per block, each at its block's own y at the
// text's scroll offset, never by summing heights. The column repaints whenever its rows move:
// on scrolling, on every relayout (edits, wrapping at a new width, a new font) and when the
// text view moves within the window.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <vector>

class QColor;
class QPainter;
class QScrollBar;
class QTextDocument;
class QTextEdit;
class QWidget;

// The last block whose top lies at or above the y (in the document's coordinates), searched
// from a block near it: asking for a block's rectangle lays the text out down to it, so blocks
// far below are never asked about. The calculation text's own layout (NBTextLayout) answers at
// once from its sums of heights.
int NBTextBlockAtOrAbove(const QTextDocument* document, double y, int hint);

class NBTextViewRows : public QObject {
  public:
    explicit NBTextViewRows(QWidget* column);
    ~NBTextViewRows() override;

    QTextEdit* textView() const { return m_textView; }
    void setTextView(QTextEdit* textView);

    // Where the text's viewport starts, in the column's coordinates.
    double viewportTop() const;
    // The row of the block, as wide as the column. A height below 0 takes the block's own,
    // its bottom margin (the paragraph spacing under the line) included, so that rows meet.
    // Empty without a text view or past the text.
    QRectF rectOfRow(uint64_t row, double height) const;
    // The rows below the count that show in the column, top to bottom.
    std::vector<uint64_t> visibleRows(uint64_t count) const;
    // Paints the column over the area: its chrome colour (the key one while its window is
    // active), then each of the rows that meets the area, drawn at its rectangle.
    void paintRows(const QRect& area, const QColor& keyColor, const QColor& inactiveColor,
                   const std::vector<uint64_t>& rows,
                   const std::function<QRectF(uint64_t row)>& rectOfRow,
                   const std::function<void(QPainter&, uint64_t row, const QRectF&)>& drawRow);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void disconnectTextView();
    // The text view's scroll bar can be replaced after it is set (by one that never shows):
    // the rows follow whichever one it has.
    void followScrollBar();
    int firstBlockAtOrAbove(double top) const;

    QWidget* m_column;
    QPointer<QTextEdit> m_textView;
    std::vector<QMetaObject::Connection> m_connections;
    QPointer<QScrollBar> m_scrollBar;
    QMetaObject::Connection m_scrolling;
    // The first visible block last time: scrolling moves it a little.
    mutable int m_firstBlockHint = 0;
};

#endif
