#include "NBHTMLRTFConverter.h"

#include <QColor>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QPageLayout>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <vector>

#include "NBHTMLPrinter.h"
#include "NBPageColumns.h"

namespace {

// Text in RTF's own escapes; a character outside ASCII as its signed UTF-16 unit(s), each
// followed by "?" for readers that know no Unicode. Text kept on one line has non-breaking
// spaces, so that a word processor never breaks it either.
QByteArray escaped(const QString& text, bool keptTogether = false) {
    QByteArray out;
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == 0x00A0 || (keptTogether && unit == u' ')) {
            out += "\\~";
        } else if (unit == u'\\' || unit == u'{' || unit == u'}') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit == u'\t') {
            out += "\\tab ";
        } else if (unit == QChar::LineSeparator || unit == u'\n') {
            out += "\\line ";
        } else if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else if (unit < 0x20) {
            continue;
        } else {
            out += "\\u" + QByteArray::number(static_cast<int16_t>(unit)) + '?';
        }
    }
    return out;
}

class RTFWriter {
  public:
    // Paper and margins as a document is printed: the columns are set inside that width.
    explicit RTFWriter(const QPageLayout& paper) : m_paper(paper) {}

    // The table of a row: cells apart by tabs; a row of one cell: its blocks as paragraphs.
    void writeFrame(QTextFrame* frame) {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (auto* table = qobject_cast<QTextTable*>(it.currentFrame()))
                writeTable(table);
            else if (QTextFrame* child = it.currentFrame())
                writeFrame(child);
            else
                writeParagraph({it.currentBlock()});
        }
    }

    QByteArray document() const {
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil " + escaped(m_fonts[i]) + ";}";
        out += "}\n{\\colortbl;";
        for (const QColor& color : m_colors)
            out += "\\red" + QByteArray::number(color.red()) + "\\green" +
                   QByteArray::number(color.green()) + "\\blue" + QByteArray::number(color.blue()) +
                   ';';
        out += "}\n";
        const QSizeF paper = m_paper.fullRect(QPageLayout::Point).size();
        const QMarginsF margins = m_paper.margins(QPageLayout::Point);
        out += "\\paperw" + twips(paper.width()) + "\\paperh" + twips(paper.height()) + "\\margl" +
               twips(margins.left()) + "\\margr" + twips(margins.right()) + "\\margt" +
               twips(margins.top()) + "\\margb" + twips(margins.bottom()) + '\n';
        return out + m_body + "}\n";
    }

    // The document's own font comes first in the font table: it is the one a reader falls
    // back on (font 0).
    void nameDocumentFont(const QString& family) {
        if (!family.isEmpty()) fontIndex(family);
    }
    // The size of the document's text and the average width of its characters, in points.
    void setTextFont(double size, double characterWidth) {
        m_fontSize = size;
        m_characterWidth = characterWidth;
    }

  private:
    // A cell of a table row: where it starts and how many columns it covers.
    struct Cell {
        int column = 0;
        int span = 1;
        std::vector<QTextBlock> blocks;
    };
    using Cells = std::vector<Cell>;

    // Where the columns of a table start, in points from the left margin: a left tab stop for
    // each column but the first, and the indent that lines of the next-to-last column (the
    // expressions) wrap to.
    struct Columns {
        std::vector<double> stops;
        double indent = 0;
        QByteArray words;
        // How the columns share the paper (in the page's points, before the page's scale).
        NBPageColumns rule;
    };

    static QByteArray twips(double points) {
        return QByteArray::number(static_cast<int>(std::lround(points * 20)));
    }

    void writeTable(QTextTable* table) {
        std::vector<Cells> rows;
        for (int row = 0; row < table->rows(); ++row) {
            Cells cells;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (!cell.isValid() || cell.row() != row || cell.column() != column) continue;
                Cell kept{column, cell.columnSpan(), {}};
                for (auto it = cell.begin(); !it.atEnd(); ++it)
                    if (it.currentBlock().isValid()) kept.blocks.push_back(it.currentBlock());
                cells.push_back(std::move(kept));
            }
            rows.push_back(std::move(cells));
        }
        const Columns columns = columnsOf(rows);
        for (const Cells& cells : rows) {
            if (cells.size() == 1) {
                for (const QTextBlock& block : cells.front().blocks)
                    if (!block.text().isEmpty()) writeParagraph({block});
                continue;
            }
            bool hasText = false;
            for (const Cell& cell : cells)
                for (const QTextBlock& block : cell.blocks)
                    hasText = hasText || !block.text().isEmpty();
            if (hasText) writeRow(cells, columns);
        }
    }

    // The width of a cell's text in points, as the RTF reader sets it (a pixel of the page is a
    // point, as in print).
    static double widthInPoints(const std::vector<QTextBlock>& blocks) {
        constexpr double kPointsPerMeter = 72 / 0.0254;
        QImage device(1, 1, QImage::Format_ARGB32);
        device.setDotsPerMeterX(static_cast<int>(kPointsPerMeter));
        device.setDotsPerMeterY(static_cast<int>(kPointsPerMeter));
        double width = 0;
        for (const QTextBlock& block : blocks) {
            double line = 0;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid()) continue;
                QFont font = fragment.charFormat().font();
                font.setPointSizeF(pointSize(font));
                line += QFontMetricsF(font, &device).horizontalAdvance(fragment.text());
            }
            width = std::max(width, line);
        }
        return width;
    }

    // A quarter of an inch between a column's widest cell and the next column.
    static constexpr double kGap = 18;
    // The least width left to the expressions when answers are wide.
    static constexpr double kNarrowestColumn = 72;

    // Left tab stops after the widest cell of every column but the last, so that the answers
    // line up in a column. Cells covering several columns (the statistic's title) take no
    // part. The answers' stop lies inside the printable width, with room for the widest answer
    // after it where the paper allows; longer expressions wrap before it.
    Columns columnsOf(const std::vector<Cells>& rows) {
        std::vector<double> widths;
        for (const Cells& cells : rows) {
            if (cells.size() < 2) continue;
            for (const Cell& cell : cells) {
                if (cell.span != 1) continue;
                const size_t column = static_cast<size_t>(cell.column);
                if (widths.size() <= column) widths.resize(column + 1, 0);
                widths[column] = std::max(widths[column], widthInPoints(cell.blocks));
            }
        }
        Columns columns;
        if (widths.size() < 2) return columns;
        const double printable = m_paper.paintRect(QPageLayout::Point).width();
        // As the printed page shares its width (NBPageColumns): the expressions keep their
        // room, a font too large for the paper is set smaller as a whole, and answers too wide
        // for their column are set smaller themselves.
        double overhead = kGap * static_cast<double>(widths.size() - 1);
        for (size_t column = 0; column + 2 < widths.size(); ++column) overhead += widths[column];
        columns.rule = NBPageColumns::forPaper(printable, overhead, m_fontSize, m_characterWidth,
                                               widths.back());
        m_scale = columns.rule.scaleFor(printable);
        double at = 0;
        for (size_t column = 0; column + 1 < widths.size(); ++column) {
            at += (widths[column] + kGap) * m_scale;
            columns.stops.push_back(at);
        }
        std::vector<double>& stops = columns.stops;
        const size_t answers = stops.size() - 1;
        columns.indent = answers > 0 ? stops[answers - 1] : 0;
        const double lowest = columns.indent + kNarrowestColumn * m_scale;
        const double answerRoom = (columns.rule.answerWidth + kGap / 2) * m_scale;
        stops[answers] = std::min(stops[answers], std::max(lowest, printable - answerRoom));
        stops[answers] = std::max(std::min(stops[answers], printable - kGap), kGap);
        for (size_t column = answers; column-- > 0;)
            stops[column] = std::max(0.0, std::min(stops[column], stops[column + 1] - kGap));
        columns.indent = answers > 0 ? stops[answers - 1] : 0;
        for (double stop : stops) columns.words += "\\tx" + twips(stop);
        // Wrapped lines of the expressions keep to their column; the first line starts at the
        // margin, with the line number.
        if (columns.indent > 0)
            columns.words += "\\li" + twips(columns.indent) + "\\fi-" + twips(columns.indent);
        return columns;
    }

  public:
    // A character's width in points on average, as the reader sets the font.
    static double averageCharacterWidth(const QFont& font) {
        QImage device(1, 1, QImage::Format_ARGB32);
        constexpr double kPointsPerMeter = 72 / 0.0254;
        device.setDotsPerMeterX(static_cast<int>(kPointsPerMeter));
        device.setDotsPerMeterY(static_cast<int>(kPointsPerMeter));
        const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyz 0123456789");
        return QFontMetricsF(font, &device).horizontalAdvance(sample) / sample.size();
    }

  private:
    static double pointSize(const QFont& font) {
        return font.pointSizeF() > 0  ? font.pointSizeF()
               : font.pixelSize() > 0 ? font.pixelSize()
                                      : 12.0;
    }

    void writeParagraph(const std::vector<QTextBlock>& blocks) {
        if (blocks.empty() || blocks.front().text().isEmpty()) return;
        m_body += "\\pard\\plain ";
        const bool rightToLeft = anyRightToLeft(blocks);
        for (const QTextBlock& block : blocks) writeBlock(block, 1, false, rightToLeft);
        m_body += "\\par\n";
    }

    // Whether a character is written from right to left (Hebrew, Arabic and their kin).
    static bool isRightToLeft(QChar c) {
        const QChar::Direction direction = c.direction();
        return direction == QChar::DirR || direction == QChar::DirAL;
    }
    static bool anyRightToLeft(const std::vector<QTextBlock>& blocks) {
        for (const QTextBlock& block : blocks)
            for (QChar c : block.text())
                if (isRightToLeft(c)) return true;
        return false;
    }

    // Whether text ending at `x` leaves room before the stop at `target`: the reader sets the
    // same font (the table names the family the text was measured in), give or take its
    // rounding.
    static bool endsBefore(double x, double target) { return x * 1.01 + 4 <= target; }

    // Each cell after as many tabs as take it from the end of the text before it to the stop
    // of its column; a cell whose text before reaches past its stop starts a new line at the
    // indent, and goes on to its stop from there.
    void writeRow(const Cells& cells, const Columns& columns) {
        const std::vector<double>& stops = columns.stops;
        m_body += "\\pard\\plain" + columns.words + ' ';
        bool rightToLeft = false;
        for (const Cell& cell : cells) rightToLeft = rightToLeft || anyRightToLeft(cell.blocks);
        double x = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            // A cell with nothing to show (a line without answer) is not reached for: the
            // line ends where its text does.
            if (i > 0 && blank(cell)) continue;
            if (i > 0) {
                const size_t stop = static_cast<size_t>(cell.column) - 1;
                const double target = stop < stops.size() ? stops[stop] : x + 1;
                if (stop < stops.size() && !endsBefore(x, target)) {
                    m_body += "\\line ";
                    x = columns.indent;
                }
                int tabs = 0;
                for (double at : stops)
                    if (at > x && at <= target) ++tabs;
                for (int tab = 0; tab < std::max(tabs, 1); ++tab) m_body += "\\tab ";
                x = std::max(x, target);
            }
            // The answers' column: an answer too wide for it is set smaller.
            const double width = widthInPoints(cell.blocks);
            const bool answer = i + 1 == cells.size() && i > 0;
            const double scale = answer ? columns.rule.answerScale(width) : 1;
            const bool wraps = answer && columns.rule.answerWraps(width);
            for (size_t b = 0; b < cell.blocks.size(); ++b) {
                if (b > 0) m_body += ' ';
                writeBlock(cell.blocks[b], scale, wraps, rightToLeft);
            }
            x += width * m_scale * scale;
        }
        m_body += "\\par\n";
    }

    static bool blank(const Cell& cell) {
        for (const QTextBlock& block : cell.blocks)
            for (QChar c : block.text())
                if (!c.isSpace()) return false;
        return true;
    }

    // `scale`: of the page's sizes, the share the block is set at; `rightToLeft`: whether its
    // line holds right-to-left text.
    void writeBlock(const QTextBlock& block, double scale = 1, bool wraps = false,
                    bool rightToLeft = false) {
        const bool keptTogether = block.blockFormat().nonBreakableLines() && !wraps;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            const QFont font = format.font();
            // The font and its size twice: as a word processor sets left-to-right text, and
            // as it sets right-to-left (and other complex) scripts, which read the associated
            // font, size and styles instead.
            const QByteArray index = QByteArray::number(fontIndex(font.family()));
            const QByteArray halfPoints = QByteArray::number(
                std::max(2, static_cast<int>(std::lround(pointSize(font) * 2 * m_scale * scale))));
            // A run of a right-to-left line is marked so, unless it holds left-to-right words:
            // a word processor sets such runs (their digits and signs too) by the associated
            // properties.
            bool leftToRight = false;
            for (QChar c : fragment.text())
                leftToRight = leftToRight || c.direction() == QChar::DirL;
            QByteArray group = rightToLeft && !leftToRight ? "{\\rtlch" : "{\\ltrch";
            group += "\\f" + index + "\\af" + index + "\\fs" + halfPoints + "\\afs" + halfPoints;
            if (font.bold()) group += "\\b\\ab";
            if (font.italic()) group += "\\i\\ai";
            // An exponent stays raised, and smaller, as the reader draws superscripts.
            if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                group += "\\super";
            else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
                group += "\\sub";
            if (format.hasProperty(QTextFormat::ForegroundBrush))
                group += "\\cf" + QByteArray::number(colorIndex(format.foreground().color()));
            m_body += group + ' ' + escaped(fragment.text(), keptTogether) + '}';
        }
    }

    // A family as the font system found it ("DejaVu Sans" for the alias "Sans Serif"): the
    // reader has no aliases of ours, and sets the text in the font it was measured in.
    int fontIndex(const QString& family) {
        auto known = m_families.constFind(family);
        if (known == m_families.constEnd())
            known = m_families.insert(family, family.isEmpty() ? QStringLiteral("Helvetica")
                                                               : QFontInfo(QFont(family)).family());
        const QString& name = known.value();
        qsizetype at = m_fonts.indexOf(name);
        if (at < 0) {
            m_fonts << name;
            at = m_fonts.size() - 1;
        }
        return static_cast<int>(at);
    }

    // Colour 0 is the reader's automatic colour.
    int colorIndex(const QColor& color) {
        const QColor opaque = color.toRgb();
        for (size_t i = 0; i < m_colors.size(); ++i)
            if (m_colors[i].rgb() == opaque.rgb()) return static_cast<int>(i + 1);
        m_colors.push_back(opaque);
        return static_cast<int>(m_colors.size());
    }

    QPageLayout m_paper;
    double m_fontSize = 12;
    double m_characterWidth = 7;
    // Of the page's sizes, the share the whole page is set at: below 1 for a font too large
    // for the paper.
    double m_scale = 1;
    QHash<QString, QString> m_families;
    QStringList m_fonts;
    std::vector<QColor> m_colors;
    QByteArray m_body;
};

}  // namespace

QByteArray NBHTMLRTFConverter::RTFData() const {
    QTextDocument page;
    page.setHtml(NBHTMLPrinter::printableHTML(m_html));
    RTFWriter writer(m_paper ? *m_paper : NBPrintInfo().pageLayout());
    // The page's text font: the first family its table container names, at its size.
    static const QRegularExpression family(QStringLiteral(
        "div\\.table_container\\s*\\{[^}]*font-family:\\s*'([^']+)'[^}]*font-size:\\s*(\\d+)px"));
    const QRegularExpressionMatch named = family.match(m_html);
    writer.nameDocumentFont(named.captured(1));
    if (named.hasMatch()) {
        QFont font(named.captured(1));
        font.setPointSizeF(std::max(1, named.captured(2).toInt()));
        writer.setTextFont(font.pointSizeF(), RTFWriter::averageCharacterWidth(font));
    }
    writer.writeFrame(page.rootFrame());
    return writer.document();
}

QStringList NBHTMLRTFConverter::RTFTypes() {
    return {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")};
}

void NBHTMLRTFConverter::writeStyledText(QMimeData& data, const QString& html) {
    data.setHtml(html);
    const QByteArray rtf = NBHTMLRTFConverter(html).RTFData();
    for (const QString& type : RTFTypes()) data.setData(type, rtf);
}
