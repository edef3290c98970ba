/*
 * Gives each row column its geometry and painting through an NBTextViewRows child that follows the
 * text view. Subclasses supply the row count, the heights and the drawing. rectOfRow checks the
 * count first, so rows past it have no rectangle and are never hit or drawn.
 */
#include "NBRowColumnView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QTextEdit>

#include "NBInterfaceHelpers.h"
#include "NBTextViewRows.h"

NBRowColumnView::NBRowColumnView(QWidget* parent, QColor keyColor, QColor inactiveColor)
    : QWidget(parent),
      m_rows(new NBTextViewRows(this)),
      m_keyColor(keyColor),
      m_inactiveColor(inactiveColor) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

NBRowColumnView::~NBRowColumnView() = default;

QTextEdit* NBRowColumnView::textView() const { return m_rows->textView(); }

void NBRowColumnView::followTextView(QTextEdit* textView) { m_rows->setTextView(textView); }

void NBRowColumnView::setNeedsDisplayInRect(const QRectF& rect) {
    if (!rect.isEmpty()) update(rect.toAlignedRect());
}

QRectF NBRowColumnView::rectOfRow(uint64_t row) const {
    if (row >= numberOfRows()) return {};
    return m_rows->rectOfRow(row, heightOfRow(row));
}

std::vector<uint64_t> NBRowColumnView::visibleRows() const {
    return m_rows->visibleRows(numberOfRows());
}

// Scans only the visible rows, and the first rectangle holding the point wins. A point below the
// last row gets -1.
int64_t NBRowColumnView::rowAtPoint(const QPointF& point) const {
    for (uint64_t row : visibleRows())
        if (rectOfRow(row).contains(point)) return static_cast<int64_t>(row);
    return -1;
}

NSIndexSet NBRowColumnView::rowsBelowCount(const NSIndexSet& rows) const {
    const uint64_t count = numberOfRows();
    NSIndexSet kept;
    // Indexes come in ascending order, so the first one at or past the count ends the walk: {1, 4,
    // 7} with a count of 5 keeps {1, 4}.
    rows.enumerateIndexes([&](uint64_t row, bool& stop) {
        if (row >= count)
            stop = true;
        else
            kept.addIndex(row);
    });
    return kept;
}

void NBRowColumnView::paintEvent(QPaintEvent* event) {
    // The background is chosen once per paint from the window's active state and handed to every
    // drawRow, so the text colour can be fitted to it.
    const QColor background =
        NBChromeColor(isActiveWindow() ? m_keyColor : m_inactiveColor, palette());
    m_rows->paintRows(
        event->rect(), m_keyColor, m_inactiveColor, visibleRows(),
        [this](uint64_t row) { return rectOfRow(row); },
        [this, &background](QPainter& painter, uint64_t row, const QRectF& bounds) {
            drawRow(painter, row, bounds, background);
        });
}

bool NBRowColumnView::event(QEvent* event) {
    // A change of activation repaints the whole column, so no row keeps the old background.
    if (NBIsActivationChange(event)) update();
    return QWidget::event(event);
}
