#include "NBHTMLPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <optional>
#include <vector>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBFileWriting.h"
#include "NBPageColumns.h"
#include "NBPrintedPages.h"
#include "NBProcessWindow.h"
#include "NBUserDefaultsController.h"
#include "NBUserDefaultsKeys.h"
#include "NSLocalizedString.h"

namespace {

QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

QPageSize defaultPageSize() {
    return QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                : QPageSize::A4);
}

QPageSize pageSizeNamed(const QString& name) {
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const auto size = static_cast<QPageSize::PageSizeId>(id);
        if (QPageSize::key(size) == name) return QPageSize(size);
    }
    return defaultPageSize();
}

// The width in pixels a selector's rule gives in the page's style sheet; 0 when none.
int sheetWidth(const QString& html, const QString& selector) {
    const QRegularExpression rule(QRegularExpression::escape(selector) +
                                  QStringLiteral("\\s*\\{[^}]*?(?<![-\\w])width:\\s*(\\d+)px"));
    const QRegularExpressionMatch match = rule.match(html);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

}  // namespace

// Print info

NBPrintInfo NBPrintInfo::addingEntries(const QVariantMap& entries) const {
    QVariantMap dictionary = m_dictionary;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        dictionary.insert(it.key(), it.value());
    return NBPrintInfo(std::move(dictionary));
}

QPageLayout NBPrintInfo::pageLayout() const {
    // The paper of Page Setup where the info names none.
    QString paper = m_dictionary.value(kPaperName).toString();
    if (paper.isEmpty())
        paper = QString::fromStdU16String(
            NBUserDefaultsController::stringForKey(NBPaperName).value_or(u""));
    const QPageSize size = paper.isEmpty() ? defaultPageSize() : pageSizeNamed(paper);
    const int turned =
        m_dictionary.contains(kOrientation)
            ? m_dictionary.value(kOrientation).toInt()
            : static_cast<int>(NBUserDefaultsController::integerForKey(NBPaperOrientation));
    const auto orientation = turned == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(size, orientation, QMarginsF(kMargin, kMargin, kMargin, kMargin),
                       QPageLayout::Point);
}

void NBPrintInfo::applyTo(QPrinter& printer) const {
    if (m_dictionary.value(kJobDisposition).toString() == QLatin1String(kSaveJob)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dictionary.value(kSavePath).toString());
    } else if (m_dictionary.contains(kPrinterName)) {
        printer.setPrinterName(m_dictionary.value(kPrinterName).toString());
    }
    if (m_dictionary.contains(kCopies))
        printer.setCopyCount(std::max(1, m_dictionary.value(kCopies).toInt()));
    printer.setFullPage(false);
    printer.setPageLayout(pageLayout());
}

void NBPrintInfo::setPageSetup(const QPageLayout& layout) {
    NBUserDefaultsController::setValueForKey(
        NBPaperName, QPageSize::key(layout.pageSize().id()).toStdU16String());
    NBUserDefaultsController::setValueForKey(
        NBPaperOrientation, int64_t{layout.orientation() == QPageLayout::Landscape ? 1 : 0});
}

NBPrintInfo NBPrintInfo::fromPrinter(const QPrinter& printer) {
    QVariantMap dictionary;
    if (printer.outputFormat() == QPrinter::NativeFormat)
        dictionary.insert(kPrinterName, printer.printerName());
    dictionary.insert(kCopies, printer.copyCount());
    return NBPrintInfo(std::move(dictionary));
}

// Print operation

NBPrintOperation::NBPrintOperation(const QString& html, const NBPrintInfo& info)
    : m_html(html), m_printer(std::make_shared<QPrinter>(QPrinter::HighResolution)) {
    info.applyTo(*m_printer);
}

NBPrintOperation::~NBPrintOperation() = default;

bool NBPrintOperation::run(QString* error, bool* cancelled) {
    if (cancelled) *cancelled = false;
    // A print panel may have changed the margins: the page keeps its own.
    m_printer->setPageMargins(QMarginsF(NBPrintInfo::kMargin, NBPrintInfo::kMargin,
                                        NBPrintInfo::kMargin, NBPrintInfo::kMargin),
                              QPageLayout::Point);
    // A file is written as the PDF of a save job is: atomically, and a failure is known.
    if (m_printer->outputFormat() == QPrinter::PdfFormat &&
        !m_printer->outputFileName().isEmpty()) {
        const bool written = NBHTMLPrinter::writePDFBehindProcessWindow(
            m_html, m_printer->outputFileName(), m_printer->pageLayout(), error, cancelled);
        if (!written && !(cancelled && *cancelled))
            Diagnostics::error("The print operation could not write its PDF file");
        return written;
    }
    const std::optional<bool> printed = NBRunBehindProcessWindow<bool>(
        localized(u"Printing..."),
        [html = m_html, printer = m_printer](const NBCancellation& stop) {
            return NBHTMLPrinter::printHTML(html, *printer, &stop);
        });
    if (!printed) {
        if (cancelled) *cancelled = true;
        return false;
    }
    if (*printed && m_printer->printerState() != QPrinter::Error) return true;
    if (error) *error = localized(u"The document could not be printed.");
    Diagnostics::error("The print operation failed");
    return false;
}

// Printer

NBHTMLPrinter::NBHTMLPrinter(QObject* parent) : QObject(parent) {}

QString NBHTMLPrinter::printableHTML(const QString& html) {
    QString page = html;
    // It reads "inherit" as a font's name: without the declarations the values are inherited.
    static const QRegularExpression inherited(QStringLiteral("[-\\w]+:\\s*inherit\\s*;?"));
    page.replace(inherited, QString());
    page.replace(
        QStringLiteral("<table class=\"document_table\""),
        QStringLiteral("<table class=\"document_table\" width=\"100%\" cellspacing=\"0\""));
    // Table cells centre their text vertically in a browser; here they would sit at the top.
    page.replace(QStringLiteral("<td "), QStringLiteral("<td valign=\"middle\" "));
    // The answers' column takes the width of its widest answer (laidOutPage): a fixed width
    // would break numbers apart.
    const QString name = QStringLiteral("line_number");
    if (const int width = sheetWidth(html, QStringLiteral("td.") + name))
        page.replace(
            QStringLiteral("<td valign=\"middle\" class=\"%1\"").arg(name),
            QStringLiteral("<td valign=\"middle\" class=\"%1\" width=\"%2\"").arg(name).arg(width));
    return page;
}

namespace {

// The table of a page's lines: the first with an answers' column beside the expressions'.
QTextTable* linesTable(const QTextDocument& page) {
    for (QTextTable* table : NBPrintedPages::tablesOf(page))
        if (table->columns() >= 2 && table->rows() > 1) return table;
    return nullptr;
}

// The blocks of a table's cell.
std::vector<QTextBlock> blocksOf(const QTextTableCell& cell) {
    std::vector<QTextBlock> blocks;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it)
        if (it.currentBlock().isValid()) blocks.push_back(it.currentBlock());
    return blocks;
}

// The answers' cells, the statistic's value among them: the last column's.
std::vector<QTextTableCell> answerCells(QTextTable& table) {
    std::vector<QTextTableCell> cells;
    const int last = table.columns() - 1;
    for (int row = 0; row < table.rows(); ++row) {
        const QTextTableCell cell = table.cellAt(row, last);
        if (cell.isValid() && cell.column() == last && cell.row() == row) cells.push_back(cell);
    }
    return cells;
}

// The fonts a page sets its text in, measured as it lays them out.
QFontMetricsF metricsOf(const QTextCharFormat& format) { return QFontMetricsF(format.font()); }

// The width of a cell's text on one line, as the page sets it.
qreal naturalWidth(const QTextTableCell& cell) {
    qreal widest = 0;
    for (const QTextBlock& block : blocksOf(cell)) {
        qreal line = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid())
                line +=
                    metricsOf(it.fragment().charFormat()).horizontalAdvance(it.fragment().text());
        widest = std::max(widest, line);
    }
    return widest;
}

// The answers' column `width` wide, its answers never broken inside a line; with none, as wide
// as its widest answer, as a browser lays a column of nowrap cells out.
void setAnswerColumn(QTextTable& table, std::optional<qreal> width) {
    QTextTableFormat format = table.format();
    QList<QTextLength> widths = format.columnWidthConstraints();
    if (widths.size() != table.columns()) widths = QList<QTextLength>(table.columns());
    widths.back() = width ? QTextLength(QTextLength::FixedLength, *width) : QTextLength();
    format.setColumnWidthConstraints(widths);
    table.setFormat(format);
}

void keepWhole(const QTextTableCell& cell, bool whole) {
    for (const QTextBlock& block : blocksOf(cell)) {
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setNonBreakableLines(whole);
        cursor.setBlockFormat(format);
    }
}

// An answer set at `scale` of its size, each of its runs (a raised exponent is smaller).
void scaleText(QTextDocument& page, const QTextTableCell& cell, qreal scale) {
    // The runs are all found before any changes: a change joins and splits them.
    struct Run {
        int position, length;
        QTextCharFormat smaller;
    };
    std::vector<Run> runs;
    for (const QTextBlock& block : blocksOf(cell))
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QFont font = fragment.charFormat().font();
            QTextCharFormat smaller;
            if (font.pixelSize() > 0)
                smaller.setProperty(QTextFormat::FontPixelSize,
                                    std::max(1, qRound(font.pixelSize() * scale)));
            else
                smaller.setFontPointSize(std::max(1.0, font.pointSizeF() * scale));
            runs.push_back({fragment.position(), fragment.length(), smaller});
        }
    for (const Run& run : runs) {
        QTextCursor cursor(&page);
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(run.smaller);
    }
}

// The page's first rows with the rest of its frame: enough to measure what its columns need.
QString sampleOf(const QString& html) {
    const QString row = QStringLiteral("<tr class=\"line");
    const qsizetype first = html.indexOf(row);
    const qsizetype expander = html.indexOf(QStringLiteral("<tr class=\"line expander\">"));
    if (first < 0 || expander < first) return html;
    qsizetype end = first;
    for (int rows = 0; rows < 2; ++rows) {
        const qsizetype next = html.indexOf(QStringLiteral("</tr>\n"), end);
        if (next < 0 || next >= expander) break;
        end = next + 6;
    }
    return html.left(end) + html.mid(expander);
}

// What a page needs known to share its width: what of it neither the expressions nor the
// answers have (insets, line numbers, paddings, rules), and its text's size and the average
// width of its characters.
struct PageMeasures {
    qreal overhead = 0;
    qreal fontSize = 0;
    qreal characterWidth = 0;
};

// Measured on the first rows of the page laid out `width` wide with the answers' column as
// narrow as it goes.
PageMeasures measuresOf(const QString& printable, qreal width) {
    QTextDocument sample;
    sample.setDocumentMargin(0);
    sample.setHtml(sampleOf(printable));
    QTextTable* table = linesTable(sample);
    if (!table) return {};
    // The answers give way (their text would otherwise keep its width whatever the column's).
    for (const QTextTableCell& cell : answerCells(*table)) keepWhole(cell, false);
    setAnswerColumn(*table, 1.0);
    sample.setTextWidth(width);
    const int row = table->rows() > 2 ? 2 : 1;
    const std::vector<QTextBlock> blocks = blocksOf(table->cellAt(row, table->columns() - 2));
    const std::vector<QTextBlock> answer = blocksOf(table->cellAt(row, table->columns() - 1));
    if (blocks.empty() || answer.empty()) return {};
    // From where the expressions' text starts to where the answers' does, their paddings and
    // rule between them included.
    QAbstractTextDocumentLayout* layout = sample.documentLayout();
    const qreal room = layout->blockBoundingRect(answer.front()).left() -
                       layout->blockBoundingRect(blocks.front()).left();
    const QFont font = blocks.front().charFormat().font();
    const QString characters = QStringLiteral("abcdefghijklmnopqrstuvwxyz 0123456789");
    PageMeasures measures;
    // The room the expressions and the answers share is the width less the overhead.
    measures.overhead = std::max<qreal>(0, width - room - 1.0);
    measures.fontSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    measures.characterWidth = QFontMetricsF(font).horizontalAdvance(characters) / characters.size();
    return measures;
}

}  // namespace

qreal NBHTMLPrinter::laidOutPage(const QString& html, QTextDocument& page, qreal paperWidth,
                                 const NBCancellation* cancelled) {
    const QString printable = printableHTML(html);
    page.setDocumentMargin(0);
    page.setHtml(printable);
    QTextTable* table = linesTable(page);
    // Work that is stopped lays nothing out.
    if (cancelled && *cancelled) return paperWidth;
    if (!table || paperWidth <= 0) {
        for (QTextTable* each : NBPrintedPages::tablesOf(page))
            if (each->columns() >= 2) {
                for (const QTextTableCell& cell : answerCells(*each)) keepWhole(cell, true);
                setAnswerColumn(*each, std::nullopt);
            }
        if (paperWidth > 0) page.setTextWidth(paperWidth);
        return paperWidth;
    }
    const std::vector<QTextTableCell> answers = answerCells(*table);
    std::vector<qreal> widths;
    qreal widest = 0;
    for (const QTextTableCell& cell : answers) {
        widths.push_back(naturalWidth(cell) + 1);
        widest = std::max(widest, widths.back());
    }
    const PageMeasures measures = measuresOf(printable, paperWidth);
    const NBPageColumns columns = NBPageColumns::forPaper(
        paperWidth, measures.overhead, measures.fontSize, measures.characterWidth, widest);
    for (size_t i = 0; i < answers.size(); ++i) {
        const qreal scale = columns.answerScale(widths[i]);
        if (scale < 1) scaleText(page, answers[i], scale);
        keepWhole(answers[i], !columns.answerWraps(widths[i]));
    }
    setAnswerColumn(*table, columns.answerWidth);
    if (cancelled && *cancelled) return columns.layoutWidth;
    page.setTextWidth(columns.layoutWidth);
    return columns.layoutWidth;
}

bool NBHTMLPrinter::printHTML(const QString& html, QPagedPaintDevice& device,
                              const NBCancellation* cancelled) {
    const NBPrintedPages pages(html, device.pageLayout().paintRect(QPageLayout::Point).size(),
                               cancelled);
    if (cancelled && *cancelled) return false;
    return pages.pageCount() > 0 && pages.print(device, cancelled);
}

std::optional<QByteArray> NBHTMLPrinter::pdfData(const QString& html, const QPageLayout& layout,
                                                 const NBCancellation* cancelled) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    bool made = false;
    {
        QPdfWriter writer(&pdf);
        writer.setCreator(QStringLiteral("Numbera"));
        writer.setPageLayout(layout);
        made = printHTML(html, writer, cancelled);
    }
    if (!made) return std::nullopt;
    return pdf.data();
}

bool NBHTMLPrinter::writePDF(const QString& html, const QString& path, const QPageLayout& layout,
                             QString* error) {
    // Made whole in memory, then written as every file is: whole or not at all.
    const std::optional<QByteArray> pdf = pdfData(html, layout);
    if (!pdf) {
        if (error) *error = localized(u"The document could not be printed.");
        return false;
    }
    QString reason;
    if (NBWriteFile(path, *pdf, &reason)) return true;
    if (error) *error = NBWriteFailureText(path, reason);
    return false;
}

bool NBHTMLPrinter::writePDFBehindProcessWindow(const QString& html, const QString& path,
                                                const QPageLayout& layout, QString* error,
                                                bool* cancelled) {
    if (cancelled) *cancelled = false;
    // Laying out and drawing a long page takes a while: the processing window stands for the
    // print system's progress panel meanwhile, and the windows go on painting. The file is
    // written only once the pages are made, on the same thread: a cancelled PDF leaves the
    // file that was there.
    QString reason;
    switch (NBWriteFileBehindProcessWindow(
        localized(u"Preparing Document..."), path,
        [html, layout](const NBCancellation& stop) { return pdfData(html, layout, &stop); },
        &reason)) {
        case NBFileWrite::Written:
            return true;
        case NBFileWrite::Cancelled:
            if (cancelled) *cancelled = true;
            return false;
        case NBFileWrite::Failed:
            break;
    }
    if (error)
        *error = reason.isEmpty() ? localized(u"The document could not be printed.") : reason;
    return false;
}

bool NBHTMLPrinter::writePDFRepresentationToFile(const QString& path, bool, QString* error,
                                                 bool* cancelled) {
    m_state = WritingPDF;
    const bool written =
        writePDFBehindProcessWindow(m_html, path, m_printInfo.pageLayout(), error, cancelled);
    m_state = Idle;
    return written;
}

void NBHTMLPrinter::preparePrintOperation(const NBPrintInfo& info) {
    m_state = PreparingPrintOperation;
    m_printInfo = info;
    QMetaObject::invokeMethod(this, &NBHTMLPrinter::pageDidLoad, Qt::QueuedConnection);
}

void NBHTMLPrinter::pageDidLoad() {
    if (m_state != PreparingPrintOperation) return;
    auto operation = std::make_unique<NBPrintOperation>(m_html, m_printInfo);
    m_printInfo = NBPrintInfo();
    m_state = Idle;
    if (m_delegate) m_delegate->HTMLPrinter(*this, std::move(operation));
}
