/*
 * Serves as the number line's data source: each row shows its index plus one, row heights come
 * from the delegate, and each row's colour follows the view's selection. When the line count
 * changes, the column is resized to fit the widest number, and the rows are reloaded without
 * echoing the selection to the delegate. A width change queues one full redraw for the next
 * event-loop turn. Non-empty selection changes made in the view are passed on to the delegate.
 */
#include "NBNumberLineController.h"

#include <QApplication>
#include <QPalette>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBDocumentWindowRules.h"
#include "NBNumberLineCell.h"
#include "NCLineCollection.h"

NBNumberLineController::NBNumberLineController(NBNumberLineView* numberLine,
                                               std::shared_ptr<NCLineCollection> lineCollection,
                                               QObject* parent)
    : QObject(parent),
      m_numberLineView(numberLine),
      m_lineCollection(std::move(lineCollection)),
      m_unselectedNumberColor(QColor::fromRgbF(0.55f, 0.55f, 0.55f)) {
    // The view calls back into this object for rows, heights and colours; the destructor detaches
    // it again.
    if (m_numberLineView) m_numberLineView->setDataSource(this);
}

QColor NBNumberLineController::selectedNumberColor() const {
    // The colour is read at draw time, so a palette change shows on the next redraw.
    return m_numberLineView ? m_numberLineView->palette().color(QPalette::WindowText)
                            : QApplication::palette().color(QPalette::WindowText);
}

NBNumberLineController::~NBNumberLineController() {
    if (m_numberLineView) m_numberLineView->setDataSource(nullptr);
}

void NBNumberLineController::setLineCollection(std::shared_ptr<NCLineCollection> lines) {
    if (lines == m_lineCollection) return;
    m_lineCollection = std::move(lines);
    numberOfCellsHasChanged();
}

void NBNumberLineController::setNumberLineVisibile(bool visible) {
    if (visible == m_numberLineVisibile) return;
    m_numberLineVisibile = visible;
    // Only becoming visible recounts the rows and resizes the column; hiding changes nothing else
    // here.
    if (visible) numberOfCellsHasChanged();
}

NSIndexSet NBNumberLineController::selectedLineNumbers() const {
    return m_numberLineView ? m_numberLineView->selectedRowIndexes() : NSIndexSet();
}

void NBNumberLineController::setSelectedLineNumbers(const NSIndexSet& lines) {
    if (m_numberLineView) m_numberLineView->setSelectedRowIndexesSilently(lines);
}

void NBNumberLineController::redrawAllCells() {
    sizeNumberLineToFit();
    if (m_numberLineView) m_numberLineView->reloadData();
}

void NBNumberLineController::numberOfCellsHasChanged() {
    sizeNumberLineToFit();
    if (!m_numberLineView) return;
    // Reloading after an insertion must not echo a selection back to the text.
    m_supressSelectionChangeNotifications = true;
    m_numberLineView->noteNumberOfRowsChanged();
    m_supressSelectionChangeNotifications = false;
}

void NBNumberLineController::redrawCellsAtIndexes(const NSIndexSet& indexes) {
    const uint64_t count = m_lineCollection ? m_lineCollection->countOfLines() : 0;
    indexes.enumerateIndexes([&](uint64_t index, bool&) {
        // Indexes at or past the line count are logged, not drawn.
        if (index < count)
            redrawCellAtIndex(index);
        else
            Diagnostics::faultf(
                "Warning. Being told to redraw cell at index %lu which is out of bounds",
                static_cast<unsigned long>(index));
    });
}

void NBNumberLineController::redrawCellAtIndex(uint64_t index) {
    if (!m_numberLineView) return;
    const QRectF rect = m_numberLineView->rectOfRow(index);
    // An empty rect means the row has no place in the view yet, so everything is reloaded.
    if (rect.isEmpty())
        m_numberLineView->reloadData();
    else
        m_numberLineView->setNeedsDisplayInRect(rect);
}

double NBNumberLineController::neededWidth() const {
    const uint64_t count = m_lineCollection ? m_lineCollection->countOfLines() : 0;
    // The width of the measured text for the current line count, plus 15 of padding.
    return NBNumberLineCell().widthOfString(
               NBAppResources::toQString(numberLineMeasuredText(count))) +
           15;
}

bool NBNumberLineController::sizeNumberLineToFit() {
    if (!m_numberLineView) return false;
    const int current = m_numberLineView->width();
    // The width is rounded and kept within the view's minimum and maximum. The return value tells
    // whether it changed; when it did, listeners hear the new width and a full redraw is queued.
    const int next =
        std::clamp(static_cast<int>(std::lround(numberLineNextWidth(neededWidth(), current))),
                   NBNumberLineView::kMinimumWidth, NBNumberLineView::kMaximumWidth);
    if (next == current) return false;
    m_numberLineView->resize(next, m_numberLineView->height());
    emit numberLineWidthChanged(next);
    scheduleSizing();
    return true;
}

void NBNumberLineController::scheduleSizing() {
    // Many resizes within one turn produce a single redraw.
    if (m_sizingScheduled) return;
    m_sizingScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_sizingScheduled = false;
        redrawAllCells();
    });
}

uint64_t NBNumberLineController::numberOfRowsInNumberLine(NBNumberLineView&) {
    return m_lineCollection ? m_lineCollection->countOfLines() : 0;
}

QString NBNumberLineController::objectValueForRow(NBNumberLineView&, uint64_t row) {
    // Row 0 shows "1".
    return QString::number(row + 1);
}

double NBNumberLineController::heightOfRow(NBNumberLineView&, uint64_t row) {
    // -1 means no height is given for the row.
    if (!m_delegate || !m_delegate->respondsToNumberLineHeightForRow()) return -1;
    return m_delegate->numberLineControllerHeightForRowAtIndex(this, row);
}

void NBNumberLineController::willDisplayCell(NBNumberLineView& view, NBNumberLineCell& cell,
                                             uint64_t row) {
    // The palette's text colour as the view has it now: the desktop's palette can change
    // while the window is open.
    cell.setTextColor(view.isRowSelected(row) ? selectedNumberColor() : m_unselectedNumberColor);
}

void NBNumberLineController::selectionDidChange(NBNumberLineView& view, bool) {
    if (m_supressSelectionChangeNotifications || !m_delegate) return;
    const NSIndexSet rows = view.selectedRowIndexes();
    // An empty selection is not passed on, so the delegate only hears of rows actually selected.
    if (rows.empty()) return;
    m_delegate->numberLineControllerSelectionDidChange(this, rows);
}
