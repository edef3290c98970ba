#include "NKTextViewLineMetrics.h"

#include <algorithm>

#include "NKFunctions.h"

namespace {

const std::u16string& emptyText() {
    static const std::u16string empty;
    return empty;
}

// A record's state: invalidations it has not seen yet (a third changes nothing more), its text
// due from the starts, handed out.
constexpr uint8_t kMissedInvalidations = 3;
constexpr uint8_t kContentDue = 4;
constexpr uint8_t kExposed = 8;

}  // namespace

NKTextViewLineMetrics::NKTextViewLineMetrics(const NKTextViewMetricsTextView* textView)
    : m_textView(textView) {
    refreshIfNeeded();
}

void NKTextViewLineMetrics::setTextView(const NKTextViewMetricsTextView* textView) {
    m_textView = textView;
    m_revision = 0;
    resetAllCaches();
}

void NKTextViewLineMetrics::refreshIfNeeded() {
    if (!refreshPending()) return;
    const uint64_t from = m_refreshIndex == NKUnknownLineIndex ? 0 : m_refreshIndex;
    if (m_countOfLines == NKUnknownLineIndex && m_starts.empty()) {
        splitTextFromLine(0);
    } else if (!followEdits()) {
        splitTextFromLine(from);
    }
    m_refreshIndex = NKUnknownLineIndex;
    m_revision = m_textView ? m_textView->revision() : 0;

    // As many records as lines: the records past the last line go, new lines get new ones.
    const uint64_t count = m_countOfLines;
    if (m_linesCache.size() > count) {
        m_linesCache.resize(count);
        m_states.resize(count);
        std::erase_if(m_exposed, [count](uint64_t index) { return index >= count; });
    }
    // A new line's record is made when first asked for: a fresh record is as an invalidated
    // one, so the invalidations it missed meanwhile change nothing.
    m_linesCache.resize(count);
    m_states.resize(count, kContentDue);
    // A record held elsewhere reads as if every record were rebuilt at once.
    if (m_everyRecordExposed) {
        for (uint64_t i = 0; i < count; ++i) upToDate(i);
    } else {
        for (uint64_t index : m_exposed) upToDate(index);
    }
}

void NKTextViewLineMetrics::splitTextFromLine(uint64_t index) {
    const std::u16string& text = m_textView ? m_textView->string() : emptyText();
    // The starts before the index are kept; they must still describe the text up to where
    // line `index` starts. When they cannot (the text above changed without an invalidation),
    // everything is split again rather than trusting stale records.
    uint64_t start = 0;
    if (index > 0) {
        if (index > m_starts.size()) index = m_starts.size();
        const uint64_t end = m_starts[index - 1] + lineLength(index - 1);
        if (end < text.size() && text[end] == u'\n') {
            start = end + 1;
        } else {
            index = 0;
        }
    }
    m_starts.resize(index);
    m_starts.push_back(start);
    for (size_t lineBreak = text.find(u'\n', start); lineBreak != std::u16string::npos;
         lineBreak = text.find(u'\n', lineBreak + 1))
        m_starts.push_back(lineBreak + 1);
    m_countOfLines = m_starts.size();
    m_totalStringLength = text.size();
}

bool NKTextViewLineMetrics::followEdits() {
    if (!m_textView || m_revision == 0 || m_starts.empty()) return false;
    std::vector<NKTextEdit> edits;
    if (!m_textView->editsSince(m_revision, edits)) return false;
    const std::u16string& text = m_textView->string();
    if (edits.empty()) {
        if (text.size() != m_totalStringLength) return false;
        m_countOfLines = m_starts.size();
        return true;
    }
    // Only the text after the last edit is at hand: the lines of one edit are split again.
    if (edits.size() > 1) return false;
    const NKTextEdit& edit = edits.front();
    const uint64_t editEnd = NSMaxRange(edit.range);
    const int64_t delta =
        static_cast<int64_t>(edit.replacementLength) - static_cast<int64_t>(edit.range.length);
    if (editEnd > m_totalStringLength ||
        static_cast<int64_t>(m_totalStringLength) + delta != static_cast<int64_t>(text.size()))
        return false;
    // The edit must lie on or after the first invalidated line, as the invalidation says.
    const uint64_t first = lineAtCharacter(edit.range.location), last = lineAtCharacter(editEnd);
    if (m_refreshIndex != NKUnknownLineIndex && first < m_refreshIndex) return false;
    // The edited lines, from the start of the first to the line break ending the last (or the
    // end of the text), are split again; the lines after them only move.
    const uint64_t regionEnd =
        last + 1 < m_starts.size()
            ? static_cast<uint64_t>(static_cast<int64_t>(m_starts[last + 1] - 1) + delta)
            : text.size();
    std::vector<uint64_t> inside;
    for (uint64_t p = m_starts[first]; p < regionEnd; ++p)
        if (text[p] == u'\n') inside.push_back(p + 1);
    for (auto it = m_starts.begin() + static_cast<std::ptrdiff_t>(last) + 1; it != m_starts.end();
         ++it)
        *it = static_cast<uint64_t>(static_cast<int64_t>(*it) + delta);
    const auto edited = m_starts.begin() + static_cast<std::ptrdiff_t>(first) + 1;
    const uint64_t removed = last - first, added = inside.size();
    std::copy(inside.begin(),
              inside.begin() + static_cast<std::ptrdiff_t>(std::min(removed, added)), edited);
    if (added > removed)
        m_starts.insert(edited + static_cast<std::ptrdiff_t>(removed),
                        inside.begin() + static_cast<std::ptrdiff_t>(removed), inside.end());
    else
        m_starts.erase(edited + static_cast<std::ptrdiff_t>(added),
                       edited + static_cast<std::ptrdiff_t>(removed));
    m_countOfLines = m_starts.size();
    m_totalStringLength = text.size();
    return true;
}

uint64_t NKTextViewLineMetrics::lineLength(uint64_t index) const {
    const uint64_t end =
        index + 1 < m_starts.size() ? m_starts[index + 1] - 1 : m_totalStringLength;
    return end - m_starts[index];
}

uint64_t NKTextViewLineMetrics::lineAtCharacter(uint64_t characterIndex) const {
    return static_cast<uint64_t>(
               std::upper_bound(m_starts.begin(), m_starts.end(), characterIndex) -
               m_starts.begin()) -
           1;
}

void NKTextViewLineMetrics::setContent(NKCachedLine& line, uint64_t index) {
    const std::u16string& text = m_textView ? m_textView->string() : emptyText();
    const NSRange piece{m_starts[index], lineLength(index)};
    // A record still holding text here was not invalidated: its text is stale anyway. (The
    // text is as the rebuild read it unless it changed without an invalidation; then only its
    // bounds are kept to.)
    const uint64_t from = std::min<uint64_t>(piece.location, text.size());
    const std::u16string_view pieceText(text.data() + from,
                                        std::min<uint64_t>(piece.length, text.size() - from));
    if (line.string() || !line.restoreStringIfEqual(pieceText))
        line.setString(std::u16string(pieceText));
    line.index = index;
    line.range = piece;
    line.hasEndOfLine = index + 1 < m_countOfLines;
}

NKCachedLine& NKTextViewLineMetrics::upToDate(uint64_t index) {
    std::shared_ptr<NKCachedLine>& record = m_linesCache[index];
    if (!record) {
        record = std::make_shared<NKCachedLine>();
        record->index = index;
    }
    NKCachedLine& line = *record;
    uint8_t& state = m_states[index];
    for (uint8_t missed = state & kMissedInvalidations; missed > 0; --missed) line.invalidate();
    state &= ~kMissedInvalidations;
    // A line before the first invalidated one is as the last rebuild left it.
    if ((state & kContentDue) && (!refreshPending() || index < m_refreshIndex)) {
        setContent(line, index);
        state &= ~kContentDue;
    }
    return line;
}

void NKTextViewLineMetrics::expose(uint64_t index) {
    if (m_states[index] & kExposed) return;
    m_states[index] |= kExposed;
    m_exposed.push_back(index);
}

uint64_t NKTextViewLineMetrics::countOfLines() {
    refreshIfNeeded();
    return m_countOfLines;
}

uint64_t NKTextViewLineMetrics::totalStringLength() {
    refreshIfNeeded();
    return m_totalStringLength;
}

std::vector<std::u16string> NKTextViewLineMetrics::lineStrings() {
    return stringsForLinesAtIndexes(NSIndexSet(NSRange{0, countOfLines()}), false);
}

std::optional<std::u16string> NKTextViewLineMetrics::stringForLineAtIndex(uint64_t index,
                                                                          bool includeEndOfLine) {
    refreshIfNeeded();
    if (index >= m_linesCache.size()) return std::nullopt;
    const NKCachedLine& line = upToDate(index);
    std::u16string text = line.string().value_or(u"");
    if (includeEndOfLine && line.hasEndOfLine) text += NKNewLineString();
    return text;
}

std::vector<std::u16string> NKTextViewLineMetrics::stringsForLinesAtIndexes(
    const NSIndexSet& indexes, bool includeEndOfLines) {
    std::vector<std::u16string> strings;
    for (uint64_t index : indexes.indexes()) {
        std::optional<std::u16string> text = stringForLineAtIndex(index, includeEndOfLines);
        if (text) strings.push_back(std::move(*text));
    }
    return strings;
}

NSRange NKTextViewLineMetrics::rangeOfLineAtIndex(uint64_t index, bool includeEndOfLine) {
    refreshIfNeeded();
    if (index >= m_countOfLines) return {NSNotFound, 0};
    NSRange range{m_starts[index], lineLength(index)};
    if (includeEndOfLine && index + 1 < m_countOfLines) range.length += 1;
    return range;
}

uint64_t NKTextViewLineMetrics::indexOfLineAtCharacterIndex(uint64_t characterIndex) {
    refreshIfNeeded();
    if (characterIndex > m_totalStringLength || m_starts.empty()) return NSUIntegerMax;
    return lineAtCharacter(characterIndex);
}

NSRange NKTextViewLineMetrics::indexRangeOfLinesContainingRange(NSRange range) {
    refreshIfNeeded();
    uint64_t end = NSMaxRange(range);
    if (range.location > m_totalStringLength || end > m_totalStringLength || m_starts.empty())
        return {NSNotFound, 0};
    uint64_t first = lineAtCharacter(range.location);
    uint64_t last = lineAtCharacter(end);
    if (last != first && m_starts[last] == end) --last;
    return {first, last - first + 1};
}

std::optional<NSIndexSet> NKTextViewLineMetrics::indexesOfLinesContainingRange(NSRange range) {
    NSRange lines = indexRangeOfLinesContainingRange(range);
    if (lines.location == NSNotFound) return std::nullopt;
    return NSIndexSet(lines);
}

std::optional<NSIndexSet> NKTextViewLineMetrics::indexesOfLinesTouchedByRange(NSRange range) {
    std::optional<NSIndexSet> lines = indexesOfLinesContainingRange(range);
    if (!lines) return lines;
    uint64_t last = lines->lastIndex();
    if (last + 1 < m_countOfLines) {
        uint64_t lineBreak = m_starts[last] + lineLength(last);
        if (NSLocationInRange(lineBreak, range)) lines->addIndex(last + 1);
    }
    return lines;
}

std::shared_ptr<NKCachedLine> NKTextViewLineMetrics::cachedLineAtIndex(uint64_t index) {
    refreshIfNeeded();
    if (index >= m_linesCache.size()) return nullptr;
    upToDate(index);
    expose(index);
    return m_linesCache[index];
}

void NKTextViewLineMetrics::enumerateCachedLinesWithBlock(const CachedLineBlock& block) {
    bool stop = false;
    for (uint64_t i = 0; i < m_linesCache.size() && !stop; ++i) {
        // A record not made yet is made as the block leaves a fresh one: when first asked for.
        if (!m_linesCache[i]) continue;
        upToDate(i);
        block(m_linesCache[i], i, stop);
        if (m_linesCache[i].use_count() > 1) expose(i);
    }
}

void NKTextViewLineMetrics::resetAllCachesOnAndAfterLineIndexes(
    const std::vector<uint64_t>& indexes) {
    if (indexes.empty()) return;
    uint64_t lowest = indexes.front();
    std::optional<uint64_t> second;
    for (size_t i = 1; i < indexes.size(); ++i) {
        const uint64_t index = indexes[i];
        if (index < lowest) {
            second = lowest;
            lowest = index;
        } else if (!second || index < *second) {
            second = index;
        }
    }
    if (second) resetAllCachesOnAndAfterLineIndex(*second);
    resetAllCachesOnAndAfterLineIndex(lowest);
}

const std::vector<std::shared_ptr<NKCachedLine>>& NKTextViewLineMetrics::linesCache() {
    for (uint64_t i = 0; i < m_linesCache.size(); ++i) upToDate(i);
    m_everyRecordExposed = true;
    return m_linesCache;
}

void NKTextViewLineMetrics::resetStringCache() {
    m_totalStringLength = m_textView ? m_textView->string().size() : 0;
}

void NKTextViewLineMetrics::resetAllCachesOnAndAfterLineIndex(uint64_t index) {
    // A record that may be held elsewhere is invalidated now, as it always was; one that no
    // one holds takes its invalidations when it is next asked for.
    if (m_everyRecordExposed) {
        for (uint64_t i = index; i < m_linesCache.size(); ++i) {
            upToDate(i).invalidate();
            m_states[i] |= kContentDue;
        }
    } else {
        std::erase_if(m_exposed, [this](uint64_t exposed) {
            if (exposed < m_linesCache.size() && m_linesCache[exposed].use_count() > 1)
                return false;
            if (exposed < m_states.size()) m_states[exposed] &= ~kExposed;
            return true;
        });
        for (uint64_t exposed : m_exposed)
            if (exposed >= index) {
                upToDate(exposed).invalidate();
                m_states[exposed] |= kContentDue;
            }
        for (uint64_t i = index; i < m_linesCache.size(); ++i) {
            uint8_t& state = m_states[i];
            if (!(state & kExposed)) {
                const uint8_t missed = state & kMissedInvalidations;
                state = static_cast<uint8_t>((state & ~kMissedInvalidations) |
                                             (missed < 2 ? missed + 1 : 2));
            }
            state |= kContentDue;
        }
    }
    m_countOfLines = NKUnknownLineIndex;
    if (m_refreshIndex == NKUnknownLineIndex || index < m_refreshIndex) m_refreshIndex = index;
}
