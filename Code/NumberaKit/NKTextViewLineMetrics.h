// The lines of the calculation text, cached: which line holds a character, where a line
// starts, what it reads. Records are rebuilt lazily from the first invalidated line on, so a
// keystroke does not re-split the text above it; lookups are binary searches.
//
// Where each line starts is kept in one array; each line's record (its text, range and drawn
// rectangle) is brought up to date when it is asked for. A record handed out and still held
// elsewhere is kept up to date as edits come, as every record used to be. With a view that
// reports its edits, only the lines an edit changed are split again: an edit in the middle of a
// long text does not touch the lines below it.
#ifndef NUMBERA_KIT_NK_TEXT_VIEW_LINE_METRICS_H
#define NUMBERA_KIT_NK_TEXT_VIEW_LINE_METRICS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NKCachedLine.h"
#include "NKTextViewMetricsTextView.h"
#include "NSIndexSet.h"

// The records of the lines, for the geometry.
class NKTextViewLineCache {
  public:
    virtual ~NKTextViewLineCache() = default;
    virtual std::shared_ptr<NKCachedLine> cachedLineAtIndex(uint64_t index) = 0;
    using CachedLineBlock =
        std::function<void(const std::shared_ptr<NKCachedLine>& line, uint64_t index, bool& stop)>;
    virtual void enumerateCachedLinesWithBlock(const CachedLineBlock& block) = 0;
};

class NKTextViewLineMetrics : public NKTextViewLineCache {
  public:
    // The text view is not retained; the cache is built at once from line 0.
    explicit NKTextViewLineMetrics(const NKTextViewMetricsTextView* textView = nullptr);

    const NKTextViewMetricsTextView* textView() const { return m_textView; }
    void setTextView(const NKTextViewMetricsTextView* textView);

    uint64_t countOfLines();
    uint64_t totalStringLength();
    std::vector<std::u16string> lineStrings();
    // None past the last line.
    std::optional<std::u16string> stringForLineAtIndex(uint64_t index, bool includeEndOfLine);
    std::vector<std::u16string> stringsForLinesAtIndexes(const NSIndexSet& indexes,
                                                         bool includeEndOfLines);
    // {NSNotFound, 0} past the last line.
    NSRange rangeOfLineAtIndex(uint64_t index, bool includeEndOfLine);
    // The text's length belongs to the last line; NSUIntegerMax beyond the text.
    uint64_t indexOfLineAtCharacterIndex(uint64_t characterIndex);
    // From the line holding the start to the line holding the end, leaving out an end line
    // that the range only reaches the start of. Location NSNotFound beyond the text.
    NSRange indexRangeOfLinesContainingRange(NSRange range);
    std::optional<NSIndexSet> indexesOfLinesContainingRange(NSRange range);
    // As above, plus the next line when the range holds the last found line's line break.
    std::optional<NSIndexSet> indexesOfLinesTouchedByRange(NSRange range);

    std::shared_ptr<NKCachedLine> cachedLineAtIndex(uint64_t index) override;
    // Without refreshing.
    void enumerateCachedLinesWithBlock(const CachedLineBlock& block) override;

    void resetStringCache();
    // The records of the line and every later line are rebuilt at the next query.
    void resetAllCachesOnAndAfterLineIndex(uint64_t index);
    void resetAllCaches() { resetAllCachesOnAndAfterLineIndex(0); }
    // As resetAllCachesOnAndAfterLineIndex for each index in turn, with no query between, in
    // two walks of the records: a record misses no more than two invalidations, so the lowest
    // two indexes tell all.
    void resetAllCachesOnAndAfterLineIndexes(const std::vector<uint64_t>& indexes);

    // Every record brought up to date; from then on every edit updates every record at once.
    const std::vector<std::shared_ptr<NKCachedLine>>& linesCache();

  private:
    void refreshIfNeeded();
    // Splits the text again from the line on; the records before it must still describe the
    // text up to where that line starts, or everything is split again.
    void splitTextFromLine(uint64_t index);
    // Follows the view's edits since the starts were taken; false when that cannot be done.
    bool followEdits();
    uint64_t lineLength(uint64_t index) const;
    // The line holding the character: the text's length belongs to the last line.
    uint64_t lineAtCharacter(uint64_t characterIndex) const;
    // The record brought up to date: the invalidations it missed, then its text when the text
    // is known there.
    NKCachedLine& upToDate(uint64_t index);
    void setContent(NKCachedLine& line, uint64_t index);
    void expose(uint64_t index);
    bool refreshPending() const {
        return m_countOfLines == NKUnknownLineIndex || m_refreshIndex != NKUnknownLineIndex;
    }

    const NKTextViewMetricsTextView* m_textView = nullptr;
    // One record per line by position, made when first asked for: a record describes whatever
    // line stands at its place.
    std::vector<std::shared_ptr<NKCachedLine>> m_linesCache;
    std::vector<uint64_t> m_starts;  // where each line starts, as of the last rebuild
    // Per record: invalidations not yet applied (up to two tell all), whether its text is due,
    // whether it was handed out.
    std::vector<uint8_t> m_states;
    std::vector<uint64_t> m_exposed;  // the records handed out since they were last checked
    bool m_everyRecordExposed = false;
    uint64_t m_countOfLines = NKUnknownLineIndex;
    uint64_t m_totalStringLength = 0;
    uint64_t m_refreshIndex = NKUnknownLineIndex;
    uint64_t m_revision = 0;  // of the text the starts describe; 0 when unknown
};

#endif
