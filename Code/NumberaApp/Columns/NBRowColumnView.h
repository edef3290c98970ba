// A column beside the calculation text with one row per line (the answers, the line numbers):
// where each row stands (at its line's block, at the text's scroll offset), which rows show,
// which row a point is on, and the painting of the shown rows over the column's colour, the
// key one while its window is active. What a row holds and how it is drawn is the column's.
#ifndef NUMBERA_APP_NB_ROW_COLUMN_VIEW_H
#define NUMBERA_APP_NB_ROW_COLUMN_VIEW_H

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "NSIndexSet.h"

class NBTextViewRows;
class QTextEdit;

class NBRowColumnView : public QWidget {
    Q_OBJECT

  public:
    ~NBRowColumnView() override;

    QTextEdit* textView() const;
    // None without a data source.
    virtual uint64_t numberOfRows() const = 0;
    // Repaints one row; an empty rectangle asks for nothing.
    void setNeedsDisplayInRect(const QRectF& rect);

    // In this view's coordinates: at the block's y, as tall as the data source says or as
    // the block with its bottom margin. Empty for a row without a block or past the count.
    virtual QRectF rectOfRow(uint64_t row) const;
    // The rows whose rectangles meet the visible part of the view, in order.
    virtual std::vector<uint64_t> visibleRows() const;
    // -1 for a point on no row.
    int64_t rowAtPoint(const QPointF& point) const;

  protected:
    NBRowColumnView(QWidget* parent, QColor keyColor, QColor inactiveColor);

    // The rows follow the text view's blocks, scroll offset and layout; null for none.
    void followTextView(QTextEdit* textView);
    // The height the data source gives the row; below 0 leaves it as tall as its block.
    virtual double heightOfRow(uint64_t row) const = 0;
    // Draws the row (below the count, with a data source) within its bounds, over the
    // column's background as it shows now (the key colour or not, on a dark desktop too).
    virtual void drawRow(QPainter& painter, uint64_t row, const QRectF& bounds,
                         const QColor& background) = 0;
    // The rows of the set below the count of rows.
    NSIndexSet rowsBelowCount(const NSIndexSet& rows) const;

    void paintEvent(QPaintEvent* event) override;
    // The background shows whether the window is key, and a row redrawn later must not show
    // otherwise.
    bool event(QEvent* event) override;

  private:
    NBTextViewRows* m_rows;  // a child
    QColor m_keyColor;
    QColor m_inactiveColor;
};

#endif
