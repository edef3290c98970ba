/*
 * Draws and drives the answer column: each row's content, height, selection rules and actions come
 * from the data source, while the row geometry comes from NBRowColumnView, which follows the text
 * view's blocks whenever one is set. Without a text view, rectOfRow and visibleRows stack the rows
 * from the top at rowHeight(). The selection lives in m_selectedRows and changes only through
 * setSelection, which repaints, tells the data source and then emits selectionDidChange. A mouse
 * press records the row and position that mouseMoveEvent later needs to start a drag. The copy key
 * reaches the data source from keyPressEvent, after event has claimed the shortcut from the
 * window.
 */
#include "NBAnswerColumnView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>

#include "NBAnswerColumnCell.h"
#include "NBInterfaceHelpers.h"
#include "NBRowClickSelection.h"

// Both colours are passed to the base class constructor, the key colour first.
QColor NBAnswerColumnView::keyControlColor() { return QColor::fromRgbF(0.914f, 0.934f, 0.982f); }

QColor NBAnswerColumnView::inactiveControlColor() { return QColor::fromRgbF(0.91f, 0.91f, 0.91f); }

NBAnswerColumnView::NBAnswerColumnView(QWidget* parent)
    : NBRowColumnView(parent, keyControlColor(), inactiveControlColor()) {
    // The width stays between 90 and 2000 pixels, while the vertical policy lets the layout
    // stretch the height.
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // A click makes the column the first responder, so that the copy key copies answers.
    setFocusPolicy(Qt::ClickFocus);
}

NBAnswerColumnView::~NBAnswerColumnView() = default;

// The height of 200 is only a starting hint; the Expanding vertical policy lets the layout
// override it.
QSize NBAnswerColumnView::sizeHint() const { return QSize(kDefaultWidth, 200); }

QSize NBAnswerColumnView::minimumSizeHint() const { return QSize(kMinimumWidth, 0); }

void NBAnswerColumnView::setTextView(QTextEdit* textView) {
    // Setting the same view again returns here, so its cursor connection is neither dropped nor
    // made twice.
    if (textView == this->textView()) return;
    // The old view's cursor connection goes first; otherwise its cursor moves would keep
    // repainting this column.
    QObject::disconnect(m_cursorConnection);
    followTextView(textView);
    // The current line's row is drawn apart.
    if (textView)
        m_cursorConnection =
            connect(textView, &QTextEdit::cursorPositionChanged, this, [this] { update(); });
}

uint64_t NBAnswerColumnView::numberOfRows() const {
    // With no data source the column has no rows. The cast is needed because the data source takes
    // a non-const view.
    return m_dataSource
               ? m_dataSource->numberOfRowsInAnswerColumn(const_cast<NBAnswerColumnView&>(*this))
               : 0;
}

// Only a repaint is scheduled; drawRow reads every row again from the data source as it paints.
void NBAnswerColumnView::reloadData() { update(); }

void NBAnswerColumnView::noteNumberOfRowsChanged() {
    // Example: with {2, 5, 9} selected and a new count of 6, kept is {2, 5}. setSelection runs
    // only when a row was dropped, so an unchanged selection sends no notification.
    NSIndexSet kept = rowsBelowCount(m_selectedRows);
    if (kept.count() != m_selectedRows.count()) setSelection(std::move(kept));
    update();
}

double NBAnswerColumnView::rowHeight() const {
    // Rows use the text document's font, so stacked rows match the text's line height. The height
    // is rounded up, for example 16.4 to 17.
    return std::ceil(
        QFontMetricsF(textView() ? textView()->document()->defaultFont() : font()).height());
}

double NBAnswerColumnView::heightOfRow(uint64_t row) const {
    return m_dataSource->heightOfRow(*const_cast<NBAnswerColumnView*>(this), row);
}

QRectF NBAnswerColumnView::rectOfRow(uint64_t row) const {
    // Example without a text view: row 3 at a rowHeight of 17 with an own height of -1 gives (0,
    // 51, width, 17). The row's top always comes from rowHeight, whatever height the data source
    // gives.
    if (textView() || row >= numberOfRows()) return NBRowColumnView::rectOfRow(row);
    const double ownHeight = heightOfRow(row);
    const double height = rowHeight();
    return QRectF(0, row * height, width(), ownHeight >= 0 ? ownHeight : height);
}

std::vector<uint64_t> NBAnswerColumnView::visibleRows() const {
    if (textView()) return NBRowColumnView::visibleRows();
    // Without a text view the rows are as tall as a line of the font.
    const uint64_t count = numberOfRows();
    std::vector<uint64_t> rows;
    const double height = std::max(1.0, rowHeight());
    // The loop stops at the first row whose top falls below the view. Example: a height of 100 and
    // rows 17 tall give rows 0 to 5, since 6 × 17 = 102. The floor of 1.0 keeps the step from
    // being zero.
    for (uint64_t row = 0; row < count && row * height < this->height(); ++row) rows.push_back(row);
    return rows;
}

uint64_t NBAnswerColumnView::currentLine() const {
    if (!textView()) return 0;
    // The line is taken from the start of the selection, so a selection spanning several lines
    // counts as its first line.
    const int start = textView()->textCursor().selectionStart();
    const QTextBlock block = textView()->document()->findBlock(start);
    return block.isValid() ? static_cast<uint64_t>(block.blockNumber()) : 0;
}

int64_t NBAnswerColumnView::selectedRow() const {
    return m_selectedRows.count() ? static_cast<int64_t>(m_selectedRows.lastIndex()) : -1;
}

void NBAnswerColumnView::selectRowIndexes(const NSIndexSet& rows, bool extendSelection) {
    // When the data source refuses, the selection stays exactly as it is, even when
    // extendSelection is false.
    if (m_dataSource && !m_dataSource->shouldSelectRows(*this)) return;
    NSIndexSet selection = extendSelection ? m_selectedRows : NSIndexSet();
    // Example: with {1} selected, extending with {3, 40} at a count of 10 gives {1, 3}.
    selection.addIndexes(rowsBelowCount(rows));
    setSelection(std::move(selection));
}

void NBAnswerColumnView::deselectAll() { setSelection(NSIndexSet()); }

void NBAnswerColumnView::setSelection(NSIndexSet rows) {
    // With nothing selected no row is left to extend a selection from.
    if (rows.empty()) m_anchorRow = -1;
    // An equal selection returns here: no repaint, no data source call and no signal.
    if (rows == m_selectedRows) return;
    m_selectedRows = std::move(rows);
    update();
    // The data source hears of the change before the signal reaches the other listeners.
    if (m_dataSource) m_dataSource->selectionDidChange(*this);
    emit selectionDidChange();
}

bool NBAnswerColumnView::event(QEvent* event) {
    // The override is accepted only when the data source copies answers. The key then goes on to
    // keyPressEvent instead of triggering the window's Copy shortcut.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) && copiesAnswers()) {
        event->accept();
        return true;
    }
    if (event->type() != QEvent::ToolTip) return NBRowColumnView::event(event);
    // An answer cut at the tail shows whole, errors too, beside the pointer.
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipForRow(rowAtPoint(help->pos()));
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    // The event is reported as handled even when there is no tip, so the base class never shows a
    // tip of its own.
    return true;
}

QString NBAnswerColumnView::toolTipForRow(int64_t row) const {
    if (!m_dataSource || row < 0) return {};
    auto* self = const_cast<NBAnswerColumnView*>(this);
    // A throwaway cell is set up as drawRow sets one up, but never highlighted, just to test
    // whether the text is cut inside the row's rectangle.
    NBAnswerColumnCell cell;
    cell.setObjectValue(m_dataSource->objectValueForRow(*self, static_cast<uint64_t>(row)));
    m_dataSource->willDisplayCell(*self, cell, static_cast<uint64_t>(row));
    if (!cell.isTruncatedInBounds(rectOfRow(static_cast<uint64_t>(row)))) return {};
    // white-space:pre keeps the answer's spaces and stops the tip from wrapping it.
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>")
        .arg(cell.text().html(false, false));
}

void NBAnswerColumnView::drawRow(QPainter& painter, uint64_t row, const QRectF& bounds,
                                 const QColor& background) {
    NBAnswerColumnCell cell;
    cell.setObjectValue(m_dataSource->objectValueForRow(*this, row));
    cell.setHighlighted(isRowSelected(row));
    // willDisplayCell runs after the value and highlight are set, so the data source sees the
    // highlight and can override what they set.
    m_dataSource->willDisplayCell(*this, cell, row);
    cell.drawWithFrame(painter, bounds, palette(), background);
}

// Clicks, drags and the context menu

void NBAnswerColumnView::mousePressEvent(QMouseEvent* event) {
    // The position and row are recorded for every button, and the focus is taken before the button
    // check, so a right click also gives the column the keys.
    m_pressPosition = event->position();
    m_pressRow = rowAtPoint(event->position());
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    // A left click below the last row clears the selection.
    if (m_pressRow < 0) {
        deselectAll();
        return;
    }
    if (m_dataSource && !m_dataSource->shouldSelectRows(*this)) return;
    // Shift selects the rows from the last row clicked without it; Ctrl adds or takes away one.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The helper returns both the new anchor and the whole new selection. That selection replaces
    // the old one, hence extendSelection is false.
    const NBRowClickSelection after =
        NBRowSelectionAfterClick(m_selectedRows, m_anchorRow, static_cast<uint64_t>(m_pressRow),
                                 modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    m_anchorRow = after.anchor;
    selectRowIndexes(after.rows, false);
}

QMimeData* NBAnswerColumnView::dragDataForRow(int64_t row, Qt::KeyboardModifiers modifiers) {
    // The whole selection is passed on with the dragged row, so the data source decides which rows
    // to carry.
    if (!m_dataSource || row < 0) return nullptr;
    return m_dataSource->writeRowsWithIndexes(*this, m_selectedRows, row, modifiers);
}

void NBAnswerColumnView::mouseMoveEvent(QMouseEvent* event) {
    // A drag starts only while the left button is held, after a press on a row, once the pointer
    // has moved at least the platform's drag distance.
    if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0 ||
        (event->position() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    const int64_t row = m_pressRow;
    // The press row is cleared, so one press starts at most one drag.
    m_pressRow = -1;
    QMimeData* data = dragDataForRow(row, event->modifiers());
    if (!data) return;
    // The drag is parented to the view; exec blocks until the drop and offers only a copy.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QPixmap image = m_dataSource->dragImageForRow(*this, row, event->modifiers());
    if (!image.isNull()) {
        drag->setPixmap(image);
        // The pointer holds the image by its centre.
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    }
    drag->exec(Qt::CopyAction);
}

void NBAnswerColumnView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_dataSource || event->button() != Qt::LeftButton) return;
    const int64_t row = rowAtPoint(event->position());
    // The click before a double click selects its row; the double click acts on that row.
    if (row >= 0 && !isRowSelected(static_cast<uint64_t>(row)))
        selectRowIndexes(NSIndexSet(static_cast<uint64_t>(row)), false);
    // A double click on no row still reaches the data source, with -1 as the row.
    m_dataSource->cellDoubleClicked(*this, row, event->modifiers());
}

void NBAnswerColumnView::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_dataSource) return;
    // The previous menu is deleted first; the QPointer is null if Qt has already destroyed it.
    delete m_contextMenu;
    m_contextMenu = m_dataSource->contextualMenuForRow(*this, rowAtPoint(event->pos()));
    if (!m_contextMenu) return;
    // Kept, hidden, until the next menu replaces it.
    m_contextMenu->setParent(this, m_contextMenu->windowFlags());
    m_contextMenu->popup(event->globalPos());
}

void NBAnswerColumnView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && m_dataSource) {
        m_dataSource->requestsCopy(*this);
        return;
    }
    // Other keys go to QWidget, which ignores them so that they propagate to the parent.
    QWidget::keyPressEvent(event);
}

void NBAnswerColumnView::focusOutEvent(QFocusEvent* event) {
    // The keys went elsewhere in the window (the text, after an answer was put into it): the
    // selected rows stop standing for the lines the document's commands act on. A menu opened
    // on the column, the menu bar and another window leave them as they are.
    switch (event->reason()) {
        case Qt::MouseFocusReason:
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::OtherFocusReason:
            deselectAll();
            break;
        // Active-window, popup and menu-bar reasons fall through here and keep the selection.
        default:
            break;
    }
    QWidget::focusOutEvent(event);
}
