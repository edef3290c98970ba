/*
 * Implements the line-number column on top of the row-column base. The data source supplies the
 * row count, each row's text, heights and cell styling, while this view keeps the selection and
 * turns mouse presses, drags and releases into selection changes. Every change goes through
 * setSelection, which ignores an unchanged set, repaints, and tells the data source only when
 * asked. A press sets the anchor, a drag selects from the anchor to the row under the pointer, and
 * the release sends one final, non-changing notification.
 */
#include "NBNumberLineView.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <limits>

#include "NBInterfaceHelpers.h"
#include "NBNumberLineCell.h"
#include "NBRowClickSelection.h"

QColor NBNumberLineView::keyControlColor() { return QColor::fromRgbF(0.931f, 0.931f, 0.931f); }

QColor NBNumberLineView::inactiveControlColor() { return QColor::fromRgbF(0.91f, 0.91f, 0.91f); }

// The two colours go to the base for the background. With no focus, clicks here leave the focus in
// the text, and the width starts at the default inside the 26 to 100 point bounds.
NBNumberLineView::NBNumberLineView(QWidget* parent)
    : NBRowColumnView(parent, keyControlColor(), inactiveControlColor()) {
    setObjectName(QStringLiteral("numberLineView"));
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    resize(kDefaultWidth, height());
}

NBNumberLineView::~NBNumberLineView() = default;

QSize NBNumberLineView::sizeHint() const { return QSize(width(), 200); }

QSize NBNumberLineView::minimumSizeHint() const { return QSize(kMinimumWidth, 0); }

// The data source takes a non-const view, hence the const_cast. Without a data source the count is
// 0, so the base gives every row an empty rectangle.
uint64_t NBNumberLineView::numberOfRows() const {
    return m_dataSource
               ? m_dataSource->numberOfRowsInNumberLine(const_cast<NBNumberLineView&>(*this))
               : 0;
}

// Trims silently: a selection {3, 4, 9} with a new count of 5 becomes {3, 4} and the delegate is
// not told.
void NBNumberLineView::noteNumberOfRowsChanged() {
    setSelection(rowsBelowCount(m_selectedRows), false, false);
    update();
}

// Dereferences the data source unchecked; rectOfRow only calls this below numberOfRows, which is 0
// without one.
double NBNumberLineView::heightOfRow(uint64_t row) const {
    return m_dataSource->heightOfRow(const_cast<NBNumberLineView&>(*this), row);
}

// Without extendSelection the rows replace the selection; with it they are added to the current
// rows.
void NBNumberLineView::selectRowIndexes(const NSIndexSet& rows, bool extendSelection) {
    NSIndexSet selection = extendSelection ? m_selectedRows : NSIndexSet();
    selection.addIndexes(rowsBelowCount(rows));
    setSelection(std::move(selection), true, false);
}

void NBNumberLineView::deselectAll() { setSelection(NSIndexSet(), true, false); }

void NBNumberLineView::setSelectedRowIndexesSilently(const NSIndexSet& rows) {
    setSelection(rows, false, false);
}

void NBNumberLineView::setSelection(NSIndexSet rows, bool notify, bool isChanging) {
    // An equal set neither repaints nor notifies, so a drag that stays over one row does not
    // repeat the notification.
    if (rows == m_selectedRows) return;
    m_selectedRows = std::move(rows);
    update();
    if (notify && m_dataSource) m_dataSource->selectionDidChange(*this, isChanging);
}

void NBNumberLineView::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects; other buttons get the default handling.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const int64_t row = rowAtPoint(event->position());
    if (row < 0) {
        // Below the last row: nothing is selected any more.
        m_anchorRow = -1;
        deselectAll();
        return;
    }
    m_tracking = true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The next selection and anchor come from NBRowSelectionAfterClick, given the current rows,
    // the old anchor, the clicked row and whether Shift and Control are held.
    const NBRowClickSelection after =
        NBRowSelectionAfterClick(m_selectedRows, m_anchorRow, static_cast<uint64_t>(row),
                                 modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    m_anchorRow = after.anchor;
    setSelection(after.rows, true, true);
    m_selectionAtPress = m_selectedRows;
}

void NBNumberLineView::mouseMoveEvent(QMouseEvent* event) {
    // A drag needs a press on a row; a point on no row keeps the last selection.
    if (!m_tracking || m_anchorRow < 0) return;
    const int64_t row = rowAtPoint(event->position());
    if (row < 0) return;
    setSelection(NBRowsBetween(static_cast<uint64_t>(m_anchorRow), static_cast<uint64_t>(row)),
                 true, true);
}

void NBNumberLineView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_tracking) return QWidget::mouseReleaseEvent(event);
    m_tracking = false;
    // The selection is final now: the data source hears of it once more.
    if (m_dataSource && !m_selectedRows.empty()) m_dataSource->selectionDidChange(*this, false);
}

void NBNumberLineView::wheelEvent(QWheelEvent* event) {
    // Only the text scrolls; the numbers follow its offset.
    if (textView()) {
        // Wheel events go to the followed text view's vertical scroll bar, and the rows move with
        // its offset.
        QCoreApplication::sendEvent(textView()->verticalScrollBar(), event);
        return;
    }
    QWidget::wheelEvent(event);
}

void NBNumberLineView::drawRow(QPainter& painter, uint64_t row, const QRectF& bounds,
                               const QColor& background) {
    // A fresh cell per row: its text is set first, then the data source styles it. Only after that
    // is its colour fitted to the background, so the data source's colour is the one adapted.
    NBNumberLineCell cell;
    cell.setStringValue(m_dataSource->objectValueForRow(*this, row));
    m_dataSource->willDisplayCell(*this, cell, row);
    cell.setTextColor(NBChromeTextColor(cell.textColor(), background));
    cell.drawWithFrame(painter, bounds);
}
