/*
 * Sets row widths for a block and decides whether a block may be measured from its text alone.
 * NBTextRowWrapping sets each QTextLine's width; when a word at least kLongWord long starts a row,
 * it first tries breaking that row anywhere. The word ends it uses are found once per text and
 * then looked up for each row. NBTextAloneMeasuring accepts only a block with one fragment, no
 * composed text and many runs that change nothing but colour. Its per-pair and per-character
 * caches of font metrics are kept until the font or paint device changes.
 */
#include "NBTextRowWrapping.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <optional>

namespace {

// A word this long or longer at a row's start is tried broken anywhere first.
constexpr int kLongWord = 64;
// Fewer colour runs than this are shaped with the block's own layout.
constexpr qsizetype kRunsWorthMeasuringApart = 64;

// Space and control characters count as not plain, so a word stop falls on each side of them.
bool isPlainAscii(QChar c) {
    const char16_t u = c.unicode();
    return u > 0x20 && u < 0x7F;
}

}  // namespace

NBTextRowWrapping::NBTextRowWrapping(QTextLayout* layout, const QString& text)
    : m_layout(layout), m_text(text) {}

// The stops are found on first use. They are sorted but may repeat, which upper_bound tolerates.
// The answer is the first stop after from, or the text's length.
int NBTextRowWrapping::wordEnd(int from) {
    if (!m_stopsFound) {
        m_stopsFound = true;
        const int length = static_cast<int>(m_text.size());
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, m_text);
        for (int at = static_cast<int>(breaks.toNextBoundary()); at > 0 && at <= length;
             at = static_cast<int>(breaks.toNextBoundary())) {
            m_stops.push_back(at);
            if (at == length) break;
        }
        // Any position where either neighbour is not plain ASCII is also a stop: in "ab c", stops
        // fall at 2 and 3.
        for (int at = 1; at < length; ++at)
            if (!isPlainAscii(m_text[at]) || !isPlainAscii(m_text[at - 1])) m_stops.push_back(at);
        m_stops.push_back(length);
        std::sort(m_stops.begin(), m_stops.end());
    }
    const auto next = std::upper_bound(m_stops.begin(), m_stops.end(), from);
    return next == m_stops.end() ? static_cast<int>(m_text.size()) : *next;
}

void NBTextRowWrapping::setLineWidth(QTextLine& line, qreal width) {
    const int start = line.textStart();
    const bool wordsOrAnywhere =
        m_layout->textOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    // The length test comes first, so a short rest never pays for finding the stops.
    if (wordsOrAnywhere && m_text.size() - start > kLongWord &&
        wordEnd(start) - start > kLongWord) {
        QTextOption option = m_layout->textOption();
        option.setWrapMode(QTextOption::WrapAnywhere);
        m_layout->setTextOption(option);
        line.setLineWidth(width);
        // If the row broken anywhere ends before the word does, the word is longer than the row
        // and that row stands. The word mode is restored either way, so the following rows wrap at
        // words; otherwise the row is set again with word wrapping.
        const bool wordOverflows = line.textStart() + line.textLength() < wordEnd(start);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout->setTextOption(option);
        if (wordOverflows) return;
    }
    line.setLineWidth(width);
}

bool NBTextAloneMeasuring::measuresFromTextAlone(const QTextBlock& block, QPaintDevice* device) {
    const QTextLayout* layout = block.layout();
    if (!layout || !layout->preeditAreaText().isEmpty()) return false;
    const QList<QTextLayout::FormatRange> runs = layout->formats();
    if (runs.size() < kRunsWorthMeasuringApart) return false;
    QTextBlock::iterator fragments = block.begin();
    // The one fragment must cover the whole block except the block separator.
    if (fragments.atEnd() || fragments.fragment().length() != block.length() - 1) return false;
    for (const QTextLayout::FormatRange& run : runs) {
        const QTextCharFormat& format = run.format;
        const int count = format.propertyCount();
        // A run may carry a foreground brush and nothing else. A colour does not change widths, so
        // the runs can be ignored.
        if (count > 1 || (count == 1 && !format.hasProperty(QTextFormat::ForegroundBrush)))
            return false;
    }
    return neighboursStandApart(block.text(), fragments.fragment().charFormat().font(), device);
}

bool NBTextAloneMeasuring::neighboursStandApart(const QString& text, const QFont& font,
                                                QPaintDevice* device) {
    // The cached answers hold only for one font on one device, so a change clears them all; -1
    // marks unknown.
    if (!m_haveFont || device != m_device || font != m_font) {
        m_font = font;
        m_device = device;
        m_haveFont = true;
        m_pairs.assign(kCount * kCount, -1);
        m_overhangs.assign(kCount, -1);
    }
    std::optional<QFontMetricsF> metrics;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int c = text[i].unicode() - kFirst;
        if (c < 0 || c >= kCount) return false;
        int8_t& overhangs = m_overhangs[static_cast<size_t>(c)];
        if (overhangs < 0) {
            if (!metrics) metrics.emplace(font, device);
            // A negative right bearing means the glyph reaches past its advance into its
            // neighbour. It is stored as 1, which rejects the text.
            overhangs = metrics->rightBearing(text[i]) < 0;
        }
        if (overhangs) return false;
        if (i == 0) continue;
        const int before = text[i - 1].unicode() - kFirst;
        int8_t& apart = m_pairs[static_cast<size_t>(before * kCount + c)];
        if (apart < 0) {
            if (!metrics) metrics.emplace(font, device);
            // A pair stands apart only if drawing it together advances exactly as far as its two
            // characters drawn one by one. Kerning or a ligature makes the two differ.
            const qreal together = metrics->horizontalAdvance(text.mid(i - 1, 2));
            apart = together == metrics->horizontalAdvance(text.mid(i - 1, 1)) +
                                    metrics->horizontalAdvance(text.mid(i, 1));
        }
        if (!apart) return false;
    }
    return true;
}
