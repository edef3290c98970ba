#include "NBPrintedPages.h"

#include <QAbstractTextDocumentLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <limits>

#include "NBHTMLPrinter.h"

namespace {

// Text that a cut must not go through, from its top to its bottom in the page's pixels.
struct Span {
    qreal top = 0;
    qreal bottom = 0;
};

// Less than this is no cut at all: a sheet always moves the page on.
constexpr qreal kNearness = 0.5;

bool cuts(const Span& span, qreal y) {
    return span.top < y - kNearness && span.bottom > y + kNearness;
}

// The cell's padding above its text, as the renderer lays it out: its own, else the table's.
qreal topPadding(const QTextTable& table, const QTextTableCell& cell) {
    const QTextTableCellFormat format = cell.format().toTableCellFormat();
    return format.hasProperty(QTextFormat::TableCellTopPadding) ? format.topPadding()
                                                                : table.format().cellPadding();
}

class SpanFinder {
  public:
    explicit SpanFinder(const QTextDocument& page) : m_page(page) {}

    // Every laid-out line of the page, and every table row from its top to its text's end.
    void find() {
        for (QTextBlock block = m_page.begin(); block.isValid(); block = block.next())
            addLines(block, nullptr);
        for (QTextTable* table : NBPrintedPages::tablesOf(m_page))
            for (int row = 0; row < table->rows(); ++row) addRow(*table, row);
    }

    const std::vector<Span>& lines() const { return m_lines; }
    const std::vector<Span>& rows() const { return m_rows; }
    // The end of the last line that shows text: below it there is only padding.
    qreal textEnd() const { return m_textEnd; }

  private:
    void addLines(const QTextBlock& block, Span* row) {
        const QTextLayout* layout = block.layout();
        if (!layout) return;
        const qreal origin = m_page.documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const Span span{origin + line.y(), origin + line.y() + line.height()};
            if (row) {
                row->bottom = std::max(row->bottom, span.bottom);
                continue;
            }
            m_lines.push_back(span);
            if (!block.text().trimmed().isEmpty()) m_textEnd = std::max(m_textEnd, span.bottom);
        }
    }

    // The row begins where its tallest cell does: above the first line of each cell lie the
    // block's margin and the cell's padding (a cell centred in the row begins lower).
    void addRow(const QTextTable& table, int row) {
        Span span{std::numeric_limits<qreal>::max(), std::numeric_limits<qreal>::lowest()};
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            if (!cell.isValid() || cell.row() != row || cell.column() != column) continue;
            bool first = true;
            for (QTextBlock block = m_page.findBlock(cell.firstPosition());
                 block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
                if (first && block.layout() && block.layout()->lineCount() > 0) {
                    const qreal top = m_page.documentLayout()->blockBoundingRect(block).top() +
                                      block.layout()->lineAt(0).y();
                    span.top = std::min(
                        span.top, top - block.blockFormat().topMargin() - topPadding(table, cell));
                    first = false;
                }
                addLines(block, &span);
            }
        }
        if (span.top < span.bottom) m_rows.push_back(span);
    }

    const QTextDocument& m_page;
    std::vector<Span> m_lines;
    std::vector<Span> m_rows;
    qreal m_textEnd = 0;
};

void collectTables(QTextFrame* frame, std::vector<QTextTable*>& tables) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) tables.push_back(table);
        collectTables(child, tables);
    }
}

}  // namespace

std::vector<QTextTable*> NBPrintedPages::tablesOf(const QTextDocument& page) {
    std::vector<QTextTable*> tables;
    collectTables(page.rootFrame(), tables);
    return tables;
}

NBPrintedPages::NBPrintedPages(const QString& html, const QSizeF& paper,
                               const NBCancellation* cancelled) {
    if (paper.width() <= 0 || paper.height() <= 0) {
        NBHTMLPrinter::laidOutPage(html, m_page);
        m_breaks = {0, 0};
        m_runningOn.resize(m_breaks.size());
        return;
    }
    // One pixel of the page is one point of paper, unless the page is too wide for it: laid
    // out wider for a font too large for the paper, or for a word wider than its column.
    const qreal laidOut = NBHTMLPrinter::laidOutPage(html, m_page, paper.width(), cancelled);
    if (cancelled && *cancelled) {
        m_breaks = {0, 0};
        m_runningOn.resize(m_breaks.size());
        return;
    }
    const qreal width = std::max<qreal>(laidOut, m_page.idealWidth());
    if (width > paper.width()) m_page.setTextWidth(width);
    m_scale = paper.width() / width;
    m_breaks = pageBreaks(m_page, paper.height() / m_scale);
    // The blocks that run on over each cut (rows taller than a sheet), found in one pass.
    m_runningOn.resize(m_breaks.size());
    QAbstractTextDocumentLayout* layout = m_page.documentLayout();
    for (QTextBlock block = m_page.begin(); block.isValid(); block = block.next()) {
        const QRectF bounds = layout->blockBoundingRect(block);
        auto cut = std::upper_bound(m_breaks.begin(), m_breaks.end(), bounds.top() + kNearness);
        for (; cut != m_breaks.end() && *cut < bounds.bottom() - kNearness; ++cut)
            m_runningOn[static_cast<size_t>(cut - m_breaks.begin())].push_back(block.blockNumber());
    }
}

std::vector<qreal> NBPrintedPages::pageBreaks(const QTextDocument& page, qreal height) {
    SpanFinder spans(page);
    spans.find();
    const qreal end = page.documentLayout()->documentSize().height();
    std::vector<qreal> breaks{0};
    if (height <= kNearness) {
        breaks.push_back(end);
        return breaks;
    }
    qreal top = 0;
    while (end - top > height + kNearness) {
        // Whatever a sheet would cut moves whole to the next one: a row by its top, a line of
        // a row taller than a sheet by its own. A line taller than a sheet has to be cut.
        qreal cut = top + height;
        for (bool moved = true; moved;) {
            moved = false;
            for (const std::vector<Span>* kind : {&spans.rows(), &spans.lines()})
                for (const Span& span : *kind)
                    if (cuts(span, cut) && span.top > top + kNearness) {
                        cut = span.top;
                        moved = true;
                    }
        }
        // Below the last text there is only the page's padding: no sheet of its own for it.
        if (cut >= spans.textEnd() - kNearness) break;
        breaks.push_back(cut);
        top = cut;
    }
    breaks.push_back(std::min(end, top + height));
    return breaks;
}

void NBPrintedPages::drawPage(int index, QPainter& painter) const {
    if (index < 0 || index >= pageCount()) return;
    const qreal top = m_breaks[static_cast<size_t>(index)];
    const qreal bottom = m_breaks[static_cast<size_t>(index) + 1];
    const qreal width = std::max(m_page.textWidth(), m_page.size().width());
    const QRectF sheet(0, top, width, bottom - top);
    QAbstractTextDocumentLayout* layout = m_page.documentLayout();
    // A block that runs on from the sheet before (a row taller than a sheet) has its lines of
    // this sheet drawn one by one: the renderer would also write out its last line above the
    // sheet, clipped out of sight yet in the sheet's text.
    std::vector<QTextBlock> runningOn;
    for (int number : m_runningOn[static_cast<size_t>(index)])
        runningOn.push_back(m_page.findBlockByNumber(number));
    painter.save();
    painter.scale(m_scale, m_scale);
    painter.translate(0, -top);
    painter.setClipRect(sheet, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    // The renderer also writes out a line that only touches its clip (lines may overlap their
    // neighbours by a fraction of a pixel): no line is as thin as this.
    constexpr qreal kInside = 2 * kNearness;
    context.clip = sheet.adjusted(0, kInside, 0, -kInside);
    // Text without a colour of its own is black on paper, whatever the desktop's palette.
    context.palette.setColor(QPalette::Text, Qt::black);
    for (QTextBlock& block : runningOn) block.setVisible(false);
    layout->draw(&painter, context);
    painter.setPen(Qt::black);
    for (QTextBlock& block : runningOn) {
        block.setVisible(true);
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal lineTop = origin.y() + line.y();
            if (lineTop >= top - kNearness && lineTop + line.height() <= bottom + kNearness)
                line.draw(&painter, origin);
        }
    }
    painter.restore();
}

bool NBPrintedPages::print(QPagedPaintDevice& device, const NBCancellation* cancelled) const {
    std::vector<int> sheets;
    const QPageRanges ranges = device.pageRanges();
    for (int index = 0; index < pageCount(); ++index)
        if (ranges.isEmpty() || ranges.contains(index + 1)) sheets.push_back(index);
    // A printer that makes no copies of its own is given each of them.
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
        if (printer->pageOrder() == QPrinter::LastPageFirst)
            std::reverse(sheets.begin(), sheets.end());
        const int copies = printer->supportsMultipleCopies() ? 1 : printer->copyCount();
        std::vector<int> copied;
        if (printer->collateCopies()) {
            for (int copy = 0; copy < copies; ++copy)
                copied.insert(copied.end(), sheets.begin(), sheets.end());
        } else {
            for (int index : sheets) copied.insert(copied.end(), std::max(copies, 1), index);
        }
        sheets = std::move(copied);
    }
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // The painter counts the device's pixels; the sheets are drawn in points.
    painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (cancelled && *cancelled) {
            if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->abort();
            painter.end();
            return false;
        }
        if (i > 0 && !device.newPage()) return false;
        drawPage(sheets[i], painter);
    }
    return painter.end();
}
