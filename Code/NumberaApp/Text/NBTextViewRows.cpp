/*
 * Keeps a column widget beside a QTextEdit in step with the text's blocks. setTextView connects
 * the layout's signals and the scroll bar to repaints of the column, and installs this object as
 * an event filter on the view and its viewport. The filter re-checks the scroll bar and repaints
 * on changes of geometry, visibility or font. A row's rectangle is its block's layout rectangle
 * moved by the scroll value and by the viewport's offset in the column. visibleRows finds the top
 * block through NBTextBlockAtOrAbove, seeded with a hint kept from the previous call. paintRows
 * leaves the drawing of each row to the caller's callbacks.
 */
#include "NBTextViewRows.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <limits>

#include "NBInterfaceHelpers.h"
#include "NBTextLayout.h"

NBTextViewRows::NBTextViewRows(QWidget* column) : QObject(column), m_column(column) {}

NBTextViewRows::~NBTextViewRows() { disconnectTextView(); }

void NBTextViewRows::disconnectTextView() {
    for (const QMetaObject::Connection& connection : m_connections) QObject::disconnect(connection);
    m_connections.clear();
    QObject::disconnect(m_scrolling);
    m_scrollBar = nullptr;
    // m_textView is a QPointer, so an editor already destroyed is skipped here.
    if (m_textView) {
        m_textView->removeEventFilter(this);
        m_textView->viewport()->removeEventFilter(this);
    }
}

void NBTextViewRows::setTextView(QTextEdit* textView) {
    // Setting the same view again keeps the connections and the hint.
    if (textView == m_textView) return;
    disconnectTextView();
    m_textView = textView;
    // The old hint is a block number of the previous document.
    m_firstBlockHint = 0;
    if (textView) {
        QWidget* column = m_column;
        const auto repaint = [column] { column->update(); };
        followScrollBar();
        QAbstractTextDocumentLayout* layout = textView->document()->documentLayout();
        // Blocks measured below the visible part of the text move no row.
        QPointer<QTextEdit> view = textView;
        m_connections.push_back(connect(layout, &QAbstractTextDocumentLayout::update, column,
                                        [view, column](const QRectF& rect) {
                                            // The rectangle is in document coordinates. With the
                                            // text scrolled to 400 and a 300-high viewport, an
                                            // update starting at y 700 repaints the column but one
                                            // at 900 does not. Once the view is gone, every update
                                            // repaints.
                                            if (!view ||
                                                rect.top() <= view->verticalScrollBar()->value() +
                                                                  view->viewport()->height())
                                                column->update();
                                        }));
        m_connections.push_back(
            connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, column, repaint));
        // The viewport's place in the window decides where row 0 starts.
        textView->installEventFilter(this);
        textView->viewport()->installEventFilter(this);
    }
    m_column->update();
}

void NBTextViewRows::followScrollBar() {
    QScrollBar* bar = m_textView ? m_textView->verticalScrollBar() : nullptr;
    // The same bar means nothing to do, not even a repaint.
    if (bar == m_scrollBar) return;
    QObject::disconnect(m_scrolling);
    m_scrollBar = bar;
    if (bar) {
        QWidget* column = m_column;
        m_scrolling =
            connect(bar, &QScrollBar::valueChanged, column, [column] { column->update(); });
    }
    m_column->update();
}

bool NBTextViewRows::eventFilter(QObject* watched, QEvent* event) {
    // A check of a pointer: the viewport paints after every scroll.
    if (event->type() == QEvent::Paint || event->type() == QEvent::Show) followScrollBar();
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::FontChange:
            m_column->update();
            break;
        default:
            break;
    }
    // Events are only watched, never consumed.
    return QObject::eventFilter(watched, event);
}

double NBTextViewRows::viewportTop() const {
    if (!m_textView) return 0;
    // The viewport's origin is mapped through global coordinates, so this works whatever widget
    // holds the column.
    return m_column->mapFromGlobal(m_textView->viewport()->mapToGlobal(QPoint(0, 0))).y();
}

QRectF NBTextViewRows::rectOfRow(uint64_t row, double height) const {
    // A row above the int range cannot be a block number.
    if (!m_textView || row > static_cast<uint64_t>(std::numeric_limits<int>::max())) return {};
    QTextDocument* document = m_textView->document();
    const QTextBlock block = document->findBlockByNumber(static_cast<int>(row));
    if (!block.isValid()) return {};
    const QRectF blockRect = document->documentLayout()->blockBoundingRect(block);
    // A block 20 high with a bottom margin of 4 gives a row 24 high.
    if (height < 0) height = blockRect.height() + block.blockFormat().bottomMargin();
    // A block at document y 500, scrolled to 400, with the viewport 10 below the column's top,
    // lands at y 110.
    const double y = blockRect.y() - m_textView->verticalScrollBar()->value() + viewportTop();
    return QRectF(0, y, m_column->width(), height);
}

std::vector<uint64_t> NBTextViewRows::visibleRows(uint64_t count) const {
    std::vector<uint64_t> rows;
    if (count == 0 || !m_textView) return rows;
    QTextDocument* document = m_textView->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    // Column y 0 corresponds to document y offset, so top and bottom are the column's edges in
    // document coordinates, with top clamped at 0.
    const double offset = m_textView->verticalScrollBar()->value() - viewportTop();
    const double top = std::max(0.0, offset);
    const double bottom = offset + m_column->height();
    for (QTextBlock block = document->findBlockByNumber(firstBlockAtOrAbove(top)); block.isValid();
         block = block.next()) {
        const uint64_t row = static_cast<uint64_t>(block.blockNumber());
        if (row >= count) break;
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.y() >= bottom) break;
        // The search can return a block that starts above the top and ends there, so blocks ending
        // above the top are skipped.
        if (rect.bottom() + block.blockFormat().bottomMargin() < top) continue;
        rows.push_back(row);
    }
    return rows;
}

void NBTextViewRows::paintRows(
    const QRect& area, const QColor& keyColor, const QColor& inactiveColor,
    const std::vector<uint64_t>& rows, const std::function<QRectF(uint64_t)>& rectOfRow,
    const std::function<void(QPainter&, uint64_t, const QRectF&)>& drawRow) {
    QPainter painter(m_column);
    painter.fillRect(area, NBChromeColor(m_column->isActiveWindow() ? keyColor : inactiveColor,
                                         m_column->palette()));
    for (uint64_t row : rows) {
        const QRectF bounds = rectOfRow(row);
        // Rows without a rectangle, or outside the area, are not drawn.
        if (bounds.isEmpty() || !bounds.intersects(area)) continue;
        drawRow(painter, row, bounds);
    }
}

int NBTextViewRows::firstBlockAtOrAbove(double top) const {
    // The hint is stored back, so the next search starts from the current top block.
    m_firstBlockHint = NBTextBlockAtOrAbove(m_textView->document(), top, m_firstBlockHint);
    return m_firstBlockHint;
}

int NBTextBlockAtOrAbove(const QTextDocument* document, double top, int hint) {
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    if (auto* sums = qobject_cast<NBTextLayout*>(layout)) {
        const int number = sums->blockNumberAt(top);
        // A negative answer means the fast layout had none, and the search below runs instead.
        if (number >= 0) return number;
    }
    const auto y = [&](int number) {
        return layout->blockBoundingRect(document->findBlockByNumber(number)).y();
    };
    // A galloping search from the last first row: asking for a block's rectangle lays the text
    // out down to it, so blocks far below the top are never asked about. (The layout's own
    // hit test answers blocks far down for points in the document's margins.)
    const int count = document->blockCount();
    int low = std::clamp(hint, 0, count - 1);
    // While the block at low starts below the top, this steps back 1, 2, 4 and so on: from 50 it
    // visits 49, 47, 43.
    for (int step = 1; low > 0 && y(low) > top; step *= 2) low = std::max(0, low - step);
    int high = low;
    // This walks down with doubling steps until a block starts below the top. low stays on the
    // last block found at or above it, and high on the first one found below it.
    for (int step = 1; high < count - 1; step *= 2) {
        const int next = std::min(count - 1, high + step);
        if (y(next) > top) {
            high = next;
            break;
        }
        low = high = next;
    }
    // Binary search keeping y(low) <= top, or low at 0, and rounding the middle upward so that low
    // always moves. With low 4, high 8 and only blocks up to 5 at or above the top, middle 6 gives
    // high 5, then middle 5 gives low 5.
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (y(middle) <= top)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}
