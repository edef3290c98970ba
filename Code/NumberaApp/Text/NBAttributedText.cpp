/*
 * Holds a styled text as runs, each with its text, font, colour and superscript level, built from
 * an attributed string, from one plain text, or from a text whose "×10" plus superscript digits
 * becomes a smaller base and a raised exponent. Measuring, eliding, drawing and HTML export all
 * walk the runs left to right and sum each run's advance in its own font, so what is drawn matches
 * what was measured. The base font, taken from the first character's attributes or given directly,
 * sets how far each superscript level is raised and the font of the ellipsis.
 */
#include "NBAttributedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "NBAnswerColumnRules.h"
#include "NBAppResources.h"
#include "NCExpressionSubstituter.h"

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Null when the name is absent or holds a value of another kind: a font size stored as an integer,
// say, is ignored.
template <typename T>
const T* attribute(const NSAttributes& attributes, const char* name) {
    auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : std::get_if<T>(&found->second);
}

double advance(const NBAttributedText::Run& run) {
    return QFontMetricsF(run.font).horizontalAdvance(run.text);
}

}  // namespace

// Starts from the fallback: an empty family or a size of zero or less keeps the fallback's, while
// a bold attribute set to false clears the fallback's bold.
QFont NBAttributedText::fontForAttributes(const NSAttributes& attributes, const QFont& fallback) {
    QFont font = fallback;
    if (const auto* name = attribute<std::u16string>(attributes, NSFontNameAttributeName))
        if (!name->empty()) font.setFamily(NBAppResources::toQString(*name));
    if (const auto* size = attribute<double>(attributes, NSFontSizeAttributeName))
        if (*size > 0) font.setPointSizeF(*size);
    if (const auto* bold = attribute<bool>(attributes, NBBoldFontAttributeName))
        font.setBold(*bold);
    return font;
}

// The colour name is parsed by QColor; a name it cannot parse gives the fallback.
QColor NBAttributedText::colorForAttributes(const NSAttributes& attributes,
                                            const QColor& fallback) {
    if (const auto* name = attribute<std::u16string>(attributes, NBForegroundColorAttributeName)) {
        QColor color(NBAppResources::toQString(*name));
        if (color.isValid()) return color;
    }
    return fallback;
}

// The first character's font and colour become each run's fallbacks, so a run without a font key
// takes the first run's font rather than fallbackFont.
NBAttributedText::NBAttributedText(const NSAttributedString& string, const QFont& fallbackFont,
                                   const QColor& fallbackColor) {
    const NSAttributes first = string.attributesAtIndex(0);
    m_baseFont = fontForAttributes(first, fallbackFont);
    const QColor baseColor = colorForAttributes(first, fallbackColor);
    string.enumerateRuns([&](NSRange range, const NSAttributes& attributes) {
        Run run;
        run.text = NBAppResources::toQString(string.string().substr(range.location, range.length));
        run.font = fontForAttributes(attributes, m_baseFont);
        run.color = colorForAttributes(attributes, baseColor);
        // The level is narrowed from int64_t to int.
        if (const auto* level = attribute<int64_t>(attributes, NSSuperscriptAttributeName))
            run.superscript = static_cast<int>(*level);
        m_runs.push_back(std::move(run));
    });
}

NBAttributedText::NBAttributedText(const QString& text, const QFont& font, const QColor& color)
    : m_baseFont(font) {
    // An empty text gives no runs: width 0, and ascent and descent are the font's own.
    if (!text.isEmpty()) m_runs.push_back({text, font, color, 0});
}

namespace {

// Point size is preferred; a pixel size is rounded and kept at least 1, so 10 px at 0.7 gives 7
// px.
QFont scaled(QFont font, double scale) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
    return font;
}

}  // namespace

// Only "×10" directly followed by characters that NCPlainOfSuperscript maps to a nonzero value is
// split: "1.5×10³" gives the runs "1.5", "×10" at baseScale and "3" at level 1 at exponentScale. A
// "×10" with nothing raised after it stays plain text.
NBAttributedText NBAttributedText::withRaisedExponents(const QString& text, const QFont& font,
                                                       const QColor& color, double baseScale,
                                                       double exponentScale) {
    NBAttributedText result;
    result.m_baseFont = font;
    const QString base = QStringLiteral("\u00D710");
    QString plain;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at;
        const bool baseHere = text.mid(at, base.size()) == base;
        if (baseHere) end = at + base.size();
        QString exponent;
        while (baseHere && end < text.size() && NCPlainOfSuperscript(text.at(end).unicode()))
            exponent += QChar(NCPlainOfSuperscript(text.at(end++).unicode()));
        // No exponent here: one character moves into the plain text and the scan goes on from the
        // next one.
        if (exponent.isEmpty()) {
            plain += text.at(at++);
            continue;
        }
        // The plain text before the base is flushed first, so the runs stay in text order.
        if (!plain.isEmpty()) result.m_runs.push_back({plain, font, color, 0});
        plain.clear();
        result.m_runs.push_back({base, scaled(font, baseScale), color, 0});
        result.m_runs.push_back({exponent, scaled(font, exponentScale), color, 1});
        at = end;
    }
    if (!plain.isEmpty()) result.m_runs.push_back({plain, font, color, 0});
    return result;
}

QString NBAttributedText::plainText() const {
    QString text;
    for (const Run& run : m_runs) text += run.text;
    return text;
}

double NBAttributedText::width() const {
    double width = 0;
    for (const Run& run : m_runs) width += advance(run);
    return width;
}

// With a base ascent of 12, level 1 is drawn 4 higher and level 2 is drawn 8 higher.
double NBAttributedText::raise(int superscript) const {
    // A third of the base font's ascent a level: the exponent's top stands above the digits'.
    return superscript * QFontMetricsF(m_baseFont).ascent() / 3;
}

// The tallest of the base font and each run's ascent plus its raise; descent subtracts the raise,
// so a raised exponent seldom deepens the line.
double NBAttributedText::ascent() const {
    double ascent = QFontMetricsF(m_baseFont).ascent();
    for (const Run& run : m_runs)
        ascent = std::max(ascent, raise(run.superscript) + QFontMetricsF(run.font).ascent());
    return ascent;
}

double NBAttributedText::descent() const {
    double descent = QFontMetricsF(m_baseFont).descent();
    for (const Run& run : m_runs)
        descent = std::max(descent, QFontMetricsF(run.font).descent() - raise(run.superscript));
    return descent;
}

// Whole runs are kept while they fit in the room left beside an ellipsis in the base font; the
// first that does not fit is cut and every later run is dropped. The ellipsis takes the first
// run's colour, or black when there are no runs.
NBAttributedText NBAttributedText::elided(double maximumWidth) const {
    if (width() <= maximumWidth) return *this;
    NBAttributedText cut;
    cut.m_baseFont = m_baseFont;
    const double room = maximumWidth - QFontMetricsF(m_baseFont).horizontalAdvance(kEllipsis);
    double used = 0;
    for (const Run& run : m_runs) {
        const double runWidth = advance(run);
        if (used + runWidth <= room) {
            cut.m_runs.push_back(run);
            used += runWidth;
            continue;
        }
        // The longest head of the run that fits, never half of a surrogate pair: found by
        // halving, since a head measured for each length dropped costs the square of a long
        // answer's length on every paint.
        const QFontMetricsF metrics(run.font);
        // Invariant: a head of `length` characters fits and one of `tooLong` does not; starting
        // one past the run's size lets every length up to the whole run be tried. Ten characters
        // of which four fit end with length 4.
        qsizetype length = 0, tooLong = run.text.size() + 1;
        while (tooLong - length > 1) {
            const qsizetype middle = length + (tooLong - length) / 2;
            if (used + metrics.horizontalAdvance(run.text.left(middle)) <= room)
                length = middle;
            else
                tooLong = middle;
        }
        // A cut between the two halves of a surrogate pair steps back one character, so the pair
        // is dropped whole.
        if (length > 0 && length < run.text.size() && run.text.at(length).isLowSurrogate())
            --length;
        if (length > 0) cut.m_runs.push_back({run.text.left(length), run.font, run.color, 0});
        break;
    }
    const QColor color = m_runs.empty() ? QColor(Qt::black) : m_runs.front().color;
    cut.m_runs.push_back({kEllipsis, m_baseFont, color, 0});
    return cut;
}

// An invalid colour tells the three-argument draw to use each run's own colour.
void NBAttributedText::draw(QPainter& painter, const QPointF& baselineStart) const {
    draw(painter, baselineStart, QColor());
}

void NBAttributedText::draw(QPainter& painter, const QPointF& baselineStart,
                            const QColor& color) const {
    double x = baselineStart.x();
    for (const Run& run : m_runs) {
        painter.setFont(run.font);
        // A valid colour overrides every run's colour; the raise lifts superscripts above the
        // shared baseline.
        painter.setPen(color.isValid() ? color : run.color);
        painter.drawText(QPointF(x, baselineStart.y() - raise(run.superscript)), run.text);
        x += advance(run);
    }
}

// Each run becomes an escaped span sized in points, or in pixels for a pixel-sized font, with
// newlines as <br>; family and colour only when asked for, and runs above level 0 are wrapped in
// <sup>.
QString NBAttributedText::html(bool withFamily, bool withColor) const {
    QString html;
    for (const Run& run : m_runs) {
        QString style = run.font.pointSizeF() > 0
                            ? QStringLiteral("font-size:%1pt;").arg(run.font.pointSizeF())
                            : QStringLiteral("font-size:%1px;").arg(run.font.pixelSize());
        if (withFamily) style += QStringLiteral(" font-family:'%1';").arg(run.font.family());
        if (run.font.bold()) style += QStringLiteral(" font-weight:bold;");
        if (withColor && run.color.isValid())
            style += QStringLiteral(" color:%1;").arg(run.color.name());
        QString text = run.text.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        const QString span = QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text);
        html +=
            run.superscript > 0 ? QStringLiteral("<sup>") + span + QStringLiteral("</sup>") : span;
    }
    return html;
}

// A copy whose texts, fonts and levels are unchanged; only each run's colour passes through the
// map.
NBAttributedText NBAttributedText::withColorsMapped(
    const std::function<QColor(const QColor&)>& map) const {
    NBAttributedText mapped = *this;
    for (Run& run : mapped.m_runs) run.color = map(run.color);
    return mapped;
}
