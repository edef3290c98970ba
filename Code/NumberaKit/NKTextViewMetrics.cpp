/*
 * Most calls are passed on to the line metrics, the text view or the geometry, and each returns a
 * neutral value (null, none, zero, NSNotFound or empty) when its target is absent. A few calls are
 * built here on top of those. stringsForLinesAtIndexes assembles text from the cached records. The
 * geometry reset and recalculation act on records reached through the line cache. The current-line
 * and range conversions are worked out from the selection and rangeOfLineAtIndex.
 */
#include "NKTextViewMetrics.h"

#include <algorithm>

NKTextViewMetrics::NKTextViewMetrics(const NKTextViewMetricsTextView* textView,
                                     std::shared_ptr<NKTextViewLineMetrics> lineMetrics,
                                     std::shared_ptr<NKTextViewGeometry> geometry)
    : m_textView(textView),
      m_lineMetrics(std::move(lineMetrics)),
      m_geometry(std::move(geometry)) {}

// Null without line metrics; callers here treat a null record as a line to skip.
std::shared_ptr<NKCachedLine> NKTextViewMetrics::cachedLineAtIndex(uint64_t index) {
    return m_lineMetrics ? m_lineMetrics->cachedLineAtIndex(index) : nullptr;
}

std::vector<std::u16string> NKTextViewMetrics::lineStrings() {
    return m_lineMetrics ? m_lineMetrics->lineStrings() : std::vector<std::u16string>{};
}

uint64_t NKTextViewMetrics::countOfLines() {
    return m_lineMetrics ? m_lineMetrics->countOfLines() : 0;
}

uint64_t NKTextViewMetrics::totalStringLength() {
    return m_lineMetrics ? m_lineMetrics->totalStringLength() : 0;
}

std::optional<std::u16string> NKTextViewMetrics::stringForLineAtIndex(uint64_t index,
                                                                      bool includeEndOfLine) {
    if (!m_lineMetrics) return std::nullopt;
    return m_lineMetrics->stringForLineAtIndex(index, includeEndOfLine);
}

// Built from the cached records rather than passed on, so an index with no record is skipped and
// the result can be shorter than the index set; a record with no string gives an empty string.
std::vector<std::u16string> NKTextViewMetrics::stringsForLinesAtIndexes(const NSIndexSet& indexes,
                                                                        bool includeEndOfLines) {
    std::vector<std::u16string> strings;
    for (uint64_t index : indexes.indexes()) {
        std::shared_ptr<NKCachedLine> line = cachedLineAtIndex(index);
        if (!line) continue;
        std::u16string text = line->string().value_or(u"");
        // The break is appended only when the record says the line has one, so the last line never
        // gets "\n".
        if (includeEndOfLines && line->hasEndOfLine) text += u"\n";
        strings.push_back(std::move(text));
    }
    return strings;
}

NSRange NKTextViewMetrics::rangeOfLineAtIndex(uint64_t index, bool includeEndOfLine) {
    return m_lineMetrics ? m_lineMetrics->rangeOfLineAtIndex(index, includeEndOfLine)
                         : NSRange{NSNotFound, 0};
}

uint64_t NKTextViewMetrics::indexOfLineAtCharacterIndex(uint64_t characterIndex) {
    return m_lineMetrics ? m_lineMetrics->indexOfLineAtCharacterIndex(characterIndex)
                         : NSUIntegerMax;
}

NSRange NKTextViewMetrics::indexRangeOfLinesContainingRange(NSRange range) {
    return m_lineMetrics ? m_lineMetrics->indexRangeOfLinesContainingRange(range)
                         : NSRange{NSNotFound, 0};
}

std::optional<NSIndexSet> NKTextViewMetrics::indexesOfLinesContainingRange(NSRange range) {
    return m_lineMetrics ? m_lineMetrics->indexesOfLinesContainingRange(range) : std::nullopt;
}

std::optional<NSIndexSet> NKTextViewMetrics::indexesOfLinesTouchedByRange(NSRange range) {
    return m_lineMetrics ? m_lineMetrics->indexesOfLinesTouchedByRange(range) : std::nullopt;
}

void NKTextViewMetrics::resetStringCache() {
    if (m_lineMetrics) m_lineMetrics->resetStringCache();
}

void NKTextViewMetrics::resetAllCachesOnAndAfterLineIndex(uint64_t index) {
    if (m_lineMetrics) m_lineMetrics->resetAllCachesOnAndAfterLineIndex(index);
}

void NKTextViewMetrics::resetAllCachesOnAndAfterLineIndexes(const std::vector<uint64_t>& indexes) {
    if (m_lineMetrics) m_lineMetrics->resetAllCachesOnAndAfterLineIndexes(indexes);
}

void NKTextViewMetrics::resetAllCaches() {
    if (m_lineMetrics) m_lineMetrics->resetAllCaches();
}

NSRange NKTextViewMetrics::selectedRange() const {
    return m_textView ? m_textView->selectedRange() : NSRange{NSNotFound, 0};
}

std::vector<NSRange> NKTextViewMetrics::selectedRanges() const {
    return m_textView ? m_textView->selectedRanges() : std::vector<NSRange>{};
}

NSRect NKTextViewMetrics::boundingRectOfLineAtIndex(uint64_t index) {
    return m_geometry ? m_geometry->boundingRectOfLineAtIndex(index) : NSZeroRect;
}

NSRect NKTextViewMetrics::rectForCharacterRange(NSRange range) {
    return m_geometry ? m_geometry->rectForCharacterRange(range) : NSZeroRect;
}

double NKTextViewMetrics::heightOfLineAtIndex(uint64_t index) {
    return m_geometry ? m_geometry->heightOfLineAtIndex(index) : 0.0;
}

double NKTextViewMetrics::paragraphSpacing() const {
    return m_geometry ? m_geometry->paragraphSpacing() : 0.0;
}

// One record's geometry is dropped, then the one-line recalculation below moves every later line
// by that line's change of height.
void NKTextViewMetrics::resetGeometricCachesForLineAtIndex(uint64_t index) {
    std::shared_ptr<NKCachedLine> line = cachedLineAtIndex(index);
    if (!line) return;
    line->invalidateGeometry();
    recalculateGeometryForLineIndexesInRange({index, 1});
}

// The index is not used: every record's geometry is dropped, which covers the lines from the index
// on.
void NKTextViewMetrics::resetGeometricCachesOnAndAfterLineIndex(uint64_t) {
    resetAllGeometricCaches();
}

void NKTextViewMetrics::resetAllGeometricCaches() {
    if (!m_lineMetrics) return;
    // The enumeration does not refresh, so only records that already exist are touched; records
    // made later start without geometry anyway.
    m_lineMetrics->enumerateCachedLinesWithBlock([](const std::shared_ptr<NKCachedLine>& line,
                                                    uint64_t,
                                                    bool&) { line->invalidateGeometry(); });
}

void NKTextViewMetrics::recalculateGeometryForLineIndexesInRange(NSRange lines) {
    if (!m_lineMetrics || lines.length == 0) return;
    double delta = 0;
    for (uint64_t i = lines.location; i < NSMaxRange(lines); ++i) {
        std::shared_ptr<NKCachedLine> line = cachedLineAtIndex(i);
        // A missing record, or an old height that is not above zero, leaves nothing to compute a
        // change from, so all geometry is dropped and nothing is shifted.
        if (!line || !(line->oldRect.size.height > 0)) {
            resetAllGeometricCaches();
            return;
        }
        // The old height is read before the new rectangle is asked for.
        double oldHeight = line->oldRect.size.height;
        delta += boundingRectOfLineAtIndex(i).size.height - oldHeight;
    }
    uint64_t count = countOfLines();
    for (uint64_t i = NSMaxRange(lines); i < count; ++i) cachedLineAtIndex(i)->offsetRectY(delta);
}

uint64_t NKTextViewMetrics::indexOfCurrentLine() {
    NSRange selection = selectedRange();
    if (selection.location == NSNotFound) return 0;
    uint64_t index = indexOfLineAtCharacterIndex(selection.location);
    return index == NSUIntegerMax ? 0 : index;
}

NSRange NKTextViewMetrics::rangeOfCurrentLine() {
    return rangeOfLineAtIndex(indexOfCurrentLine(), true);
}

std::u16string NKTextViewMetrics::stringForRange(NSRange range) const {
    if (!m_textView) return u"";
    const std::u16string& text = m_textView->string();
    // Both ends are clamped to the text. With text of length 5, range {3, 10} gives the 2
    // characters from 3, and a location past the end gives an empty string.
    uint64_t start = std::min<uint64_t>(range.location, text.size());
    uint64_t end = std::min<uint64_t>(NSMaxRange(range), text.size());
    return text.substr(start, end - start);
}

NSRange NKTextViewMetrics::rangeInTextViewForLocalRange(NSRange range, uint64_t lineIndex) {
    NSRange line = rangeOfLineAtIndex(lineIndex, false);
    if (line.location == NSNotFound) return {NSNotFound, 0};
    // Only the location is shifted by the line's start; the length is passed through unchanged and
    // is not cut to the line.
    return {line.location + range.location, range.length};
}

NSRange NKTextViewMetrics::localRangeInLine(uint64_t lineIndex, NSRange rangeInTextView) {
    NSRange line = rangeOfLineAtIndex(lineIndex, false);
    if (line.location == NSNotFound) return {NSNotFound, 0};
    // A start before the line becomes 0, and the end is capped at the line's length without its
    // break. For example, line {10, 6} and range {12, 10} give location 2, end min(12, 6) = 6, so
    // {2, 4}.
    uint64_t location =
        rangeInTextView.location > line.location ? rangeInTextView.location - line.location : 0;
    uint64_t end = std::min<uint64_t>(location + rangeInTextView.length, line.length);
    return {location, end > location ? end - location : 0};
}
