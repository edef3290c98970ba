/*
 * Keeps a line collection in step with text edits described by an NKTextAction: it appends,
 * inserts, removes and re-reads lines, and rewrites relative line-reference tokens so that they
 * keep pointing at the same target lines after lines move or are removed. A nested
 * CollectionDelegate forwards the collection's callbacks to the controller. The controller caches
 * the indexes to redraw and passes them to its own delegate. While
 * updateLineCollectionFromTextAction runs, m_applyingTextAction holds those reports back and
 * merges them, and everything happens inside one batch update of the collection. References are
 * gathered before the edit and rewritten after it in a fixed order, and each line whose text is
 * rewritten is noted by a weak reference. linesWhoseExpressionsHaveChanged later answers those
 * notes as current indexes.
 */
#include "NKLineCollectionController.h"

#include "NCExpression.h"
#include "NCUtilityFunctions.h"
#include "NCWrittenLineReferences.h"
#include "NKLineReferenceTokens.h"
#include "NKLog.h"

// The controller listens to its collection through this object.
struct NKLineCollectionController::CollectionDelegate : NCLineCollectionDelegate {
    // Keeps a plain back pointer: the controller owns this object through m_collectionDelegate, so
    // the owner outlives it.
    explicit CollectionDelegate(NKLineCollectionController* owner) : controller(owner) {}
    // Every collection update goes to the controller, which decides by its notify mode whether to
    // report it.
    void didUpdateLinesAtIndexes(NCLineCollection* collection, const NSIndexSet& indexes) override {
        controller->lineCollectionDidUpdateLinesAtIndexes(collection, indexes);
    }
    // Automatic updates go to a separate handler, which reports them only in
    // NKNotifyModeAutomaticUpdates.
    void didAutomaticallyUpdateLinesAtIndexes(NCLineCollection* collection,
                                              const NSIndexSet& indexes) override {
        controller->lineCollectionDidAutomaticallyUpdateLinesAtIndexes(collection, indexes);
    }
    // The collection announces references whose target moved only to a delegate that listens.
    // The controller does not: it moves references of every kind itself from where each line
    // and its targets stood before the action, which also follows references across merged and
    // split lines exactly and turns references to removed lines into null references.
    // Both must never run, or a reference would move twice.
    bool respondsToLineReferenceShift() const override { return false; }
    // Passes the lines and their per-reference shifts to the controller's handler, which rewrites
    // tokens of every reference kind.
    void didNoticeThatLineReferenceOnLines(
        NCLineCollection* collection, const std::vector<std::shared_ptr<NCLine>>& lines,
        const std::vector<std::map<std::u16string, int64_t>>& shifts) override {
        controller->lineCollectionDidNoticeThatLineReferenceOnLinesShouldShiftBy(collection, lines,
                                                                                 shifts);
    }
    // Skips the controller and speaks to the controller's delegate directly, only when one is set
    // and says it listens.
    void didFinishPendingEvaluation(NCLineCollection* collection) override {
        NKLineCollectionControllerDelegate* delegate = controller->delegate();
        if (delegate && delegate->respondsToDidFinishPendingEvaluation())
            delegate->lineCollectionControllerDidFinishPendingEvaluation(controller, collection);
    }
    // Not owning; set once by the constructor.
    NKLineCollectionController* controller;
};

namespace {
// The offsets written after each relative reference's function name: a first look that
// spares parsing the lines whose references cannot be concerned. An offset that cannot be
// read counts as concerned (none), so the line is parsed after all.
std::vector<std::optional<int64_t>> writtenRelativeOffsets(std::u16string_view text) {
    // Yields one entry per relative reference written in the text; an empty entry marks an offset
    // that could not be read, and callers treat it as concerned.
    return NCWrittenRelativeLineReferenceOffsets(text);
}

// The index a line had before `removed` (old indexes) went and `inserted` (new indexes) came;
// none when it was removed.
std::optional<int64_t> indexAfterEdit(int64_t index, const NSIndexSet& removed,
                                      const NSIndexSet& inserted) {
    // A negative index (a reference pointing above the first line) has no place after the edit.
    if (index < 0) return std::nullopt;
    // The old index is used in unsigned form for the index-set queries below.
    uint64_t old = static_cast<uint64_t>(index);
    if (removed.containsIndex(old)) return std::nullopt;
    // Each removed line above the old index pulls it up one. For example, index 5 with removed {1,
    // 2} counts two removed indexes in 0..4, giving 3.
    int64_t moved = index - static_cast<int64_t>(removed.countOfIndexesInRange({0, old}));
    // Inserted indexes are new indexes, taken in ascending order, and each one at or above the
    // running position pushes it down one. Continuing the example with inserted {3, 4}: 3 ≤ 3
    // gives 4, then 4 ≤ 4 gives 5. Ascending order lets one push carry the position past a later
    // insertion.
    for (uint64_t each : inserted.indexes())
        if (static_cast<int64_t>(each) <= moved) ++moved;
    return moved;
}
}  // namespace

// The collection delegate is bound to this controller for its whole life.
NKLineCollectionController::NKLineCollectionController()
    : m_collectionDelegate(std::make_unique<CollectionDelegate>(this)) {}

// Detaches only when the collection still points at this controller's delegate, so a collection
// that outlives the controller stops calling into it, and a delegate set by someone else is left
// alone.
NKLineCollectionController::~NKLineCollectionController() {
    if (m_lineCollection && m_lineCollection->delegate() == m_collectionDelegate.get())
        m_lineCollection->setDelegate(nullptr);
}

// With no collection the controller reports zero lines.
uint64_t NKLineCollectionController::countOfLines() const {
    return m_lineCollection ? m_lineCollection->countOfLines() : 0;
}

// Passing the collection already held skips the swap but still runs all of the setup below again.
void NKLineCollectionController::setLineCollection(std::shared_ptr<NCLineCollection> collection) {
    if (collection != m_lineCollection) {
        // The old collection is detached only if it still uses this controller's delegate.
        if (m_lineCollection && m_lineCollection->delegate() == m_collectionDelegate.get())
            m_lineCollection->setDelegate(nullptr);
        m_lineCollection = std::move(collection);
    }
    // A null collection is simply held; the controller then ignores later actions and logs a
    // warning for them.
    if (!m_lineCollection) return;
    m_lineCollection->setDelegate(m_collectionDelegate.get());
    // The delegate's default locale is applied before anything else, so the texts already in the
    // collection use its decimal point and grouping characters.
    if (m_delegate) setLocale(m_delegate->defaultLocale());
    // An empty collection gets one line formatted from the defaults, so a freshly loaded
    // collection always has a line to type into.
    if (m_lineCollection->countOfLines() == 0) {
        std::shared_ptr<NCLine> line = newEmptyLine();
        formatLineFromDefaults(*line);
        m_lineCollection->addLine(line);
    }
    // The delegate hears about the load only after locale and first line are in place.
    if (m_delegate && m_delegate->respondsToDidLoadLineCollection())
        m_delegate->lineCollectionControllerDidLoadLineCollection(this, m_lineCollection.get());
    // The trigonometry mode is set on the collection last, after the delegate was told of the
    // load.
    if (m_delegate) m_lineCollection->setTrigonometryMode(m_delegate->defaultTrigonometryMode());
}

// The locale is always stored. Existing lines are converted only when a collection is held.
void NKLineCollectionController::setLocale(NKLocale locale) {
    m_locale = locale;
    if (m_lineCollection)
        m_lineCollection->convertToLocaleWithDecimalPoint(locale.decimalPointChar,
                                                          locale.groupingChar);
}

// Lists the lines that may hold relative references affected by the action, each paired with its
// index at the time of the call, that is, before the action is applied. The result is in ascending
// index order and is taken before the edit by both callers.
std::vector<std::pair<std::shared_ptr<NCLine>, uint64_t>>
NKLineCollectionController::linesWithRelativeReferencesNear(const NKTextAction& action) const {
    std::vector<std::pair<std::shared_ptr<NCLine>, uint64_t>> lines;
    if (!m_lineCollection) return lines;
    const NCLineCollection& collection = *m_lineCollection;
    const uint64_t count = collection.countOfLines();
    // Every line the action names, in the indexes of before or after it; a line's two indexes
    // differ by at most the lines inserted and removed.
    uint64_t low = NSNotFound, high = 0, moved = 1;
    // Widens the span [low, high] so that it holds the given index.
    auto cover = [&](uint64_t index) {
        low = std::min(low, index);
        high = std::max(high, index);
    };
    // Each non-empty index set contributes its first and last index.
    for (const std::optional<NSIndexSet>* set :
         {&action.indexesToInsert(), &action.indexesToRemove(), &action.indexesToReevaluate()})
        if (*set && !(*set)->empty()) {
            cover((*set)->firstIndex());
            cover((*set)->lastIndex());
        }
    // Added lines go at the end, so the current line count stands for them.
    if (action.indexesToAdd() && !action.indexesToAdd()->empty()) cover(count);
    // moved starts at one and grows by every inserted and removed index. Together with the
    // collection's reach, it widens the window on both sides.
    if (action.indexesToInsert()) moved += action.indexesToInsert()->count();
    if (action.indexesToRemove()) moved += action.indexesToRemove()->count();
    if (const std::optional<NKLineReferenceAdjustment>& adjust = action.lineReferencesToAdjust()) {
        // The adjusted line is covered, and so is its source line when the action names one that
        // is not negative.
        cover(static_cast<uint64_t>(static_cast<uint32_t>(adjust->lineIndex)));
        if (adjust->sourceLineIndex && *adjust->sourceLineIndex >= 0)
            cover(static_cast<uint64_t>(*adjust->sourceLineIndex));
    }
    // Lines whose relative references cannot be read are always included, wherever they stand.
    // This list is taken to be in ascending index order, and it is merged with the window walk.
    std::vector<std::shared_ptr<NCLine>> unreadable =
        collection.linesWithUnreadableRelativeReferences();
    auto unread = unreadable.begin();
    // Emits every unreadable line whose index is below the given bound and advances the cursor
    // past it.
    auto takeUnreadableBefore = [&](uint64_t index) {
        for (; unread != unreadable.end() && (*unread)->index() < index; ++unread)
            lines.emplace_back(*unread, (*unread)->index());
    };
    // With no index named, or no lines, only the unreadable lines are returned.
    if (low != static_cast<uint64_t>(NSNotFound) && count > 0) {
        const uint64_t margin = moved + collection.writtenRelativeReferenceReach();
        // The lower bound is guarded against unsigned underflow; the upper bound is clamped to the
        // last line.
        const uint64_t first = low > margin ? low - margin : 0;
        const uint64_t last = std::min(count - 1, high + std::min(margin, count));
        takeUnreadableBefore(first);
        for (uint64_t i = first; i <= last; ++i) {
            std::shared_ptr<NCLine> line = collection.lineAtIndex(i);
            if (!line) continue;
            // An unreadable line inside the window is dropped from the cursor so that it is not
            // added a second time. It stays in the result only if the text check below accepts it.
            if (unread != unreadable.end() && *unread == line) ++unread;
            if (NCMayHoldRelativeLineReferences(line->expressionText()))
                lines.emplace_back(std::move(line), i);
        }
    }
    // NSNotFound acts as an upper bound above every index, so the unreadable lines after the
    // window are appended last.
    takeUnreadableBefore(NSNotFound);
    return lines;
}

// New lines start with an empty expression; formatting is applied by the callers.
std::shared_ptr<NCLine> NKLineCollectionController::newEmptyLine() {
    return NCLine::lineWithExpressionString(u"");
}

// The one place where the controller sets a line's text.
void NKLineCollectionController::setExpressionOfLine(NCLine& line, const std::u16string& text) {
    line.setExpressionString(text);
}

// Looks the line up by index; a null result is ignored by the overload below.
void NKLineCollectionController::noteExpressionChanged(uint64_t index) {
    if (m_lineCollection) noteExpressionChanged(m_lineCollection->lineAtIndex(index));
}

// The line is kept as a weak reference, so noting it does not keep a removed line alive.
void NKLineCollectionController::noteExpressionChanged(const std::shared_ptr<NCLine>& line) {
    // A line noted twice is one index of the set it is answered as.
    if (line) m_linesWhoseExpressionsChanged.push_back(line);
}

// Answers the noted lines by their current indexes, so lines that moved since they were noted are
// reported where they are now. The notes are not cleared here.
std::optional<NSIndexSet> NKLineCollectionController::linesWhoseExpressionsHaveChanged() const {
    if (m_linesWhoseExpressionsChanged.empty() || !m_lineCollection) return std::nullopt;
    NSIndexSet indexes;
    for (const std::weak_ptr<NCLine>& noted : m_linesWhoseExpressionsChanged) {
        const std::shared_ptr<NCLine> line = noted.lock();
        // A line removed since takes its text away with it.
        if (line && m_lineCollection->lineAtIndex(line->index()) == line)
            indexes.addIndex(line->index());
    }
    // An empty result is answered as none rather than as an empty set.
    if (indexes.empty()) return std::nullopt;
    return indexes;
}

// asTheTextHoldsThem turns off every reference rewrite: moved references are not followed, removed
// targets are not made null, and the action's adjustment is ignored. Only lines are added,
// inserted, removed and re-read.
void NKLineCollectionController::updateLineCollectionFromTextAction(const NKTextAction& action,
                                                                    bool asTheTextHoldsThem) {
    if (!m_lineCollection) {
        NKLog("Warning: Line Collection Controller has no line collection");
        return;
    }
    // The redraw cache belongs to one action and is cleared at the start of each, even one that
    // carries no indexes.
    m_linesToRedraw.reset();
    if (!action.hasIndexes()) return;
    // Kept for lineCollectionDidUpdateLinesAtIndexes, which leaves these lines out of what it
    // caches.
    m_linesOfTheAction = action.indexesToReevaluate().value_or(NSIndexSet{});
    // The lines the action's own pass evaluates are told with the edit's changes (linesToRedraw),
    // not as a pass of their own.
    m_applyingTextAction = true;
    // Clears the flag on every way out of this method, including an early return or an exception.
    struct Applying {
        bool& flag;
        ~Applying() { flag = false; }
    } applying{m_applyingTextAction};

    NCLineCollection& collection = *m_lineCollection;
    std::vector<std::pair<std::shared_ptr<NCLine>, uint64_t>> placesBefore;
    // Lines move only when lines are inserted or removed before them.
    const bool linesMove =
        !asTheTextHoldsThem && ((action.indexesToInsert() && !action.indexesToInsert()->empty()) ||
                                (action.indexesToRemove() && !action.indexesToRemove()->empty()));
    // Both reference snapshots must be taken before any line changes, because they record old
    // indexes and texts that the edit replaces.
    if (linesMove) placesBefore = linesWithRelativeReferencesNear(action);
    const std::vector<PlacedReference> placedBefore =
        linesMove ? placedReferencesBeforeAction(firstLineOf(action))
                  : std::vector<PlacedReference>{};
    // All structural and text changes below run inside one batch, which is ended at the end of the
    // method.
    collection.beginBatchUpdate();
    if (action.indexesToAdd()) addLinesAtIndexes(*action.indexesToAdd(), true);
    if (action.indexesToInsert()) insertLinesAtIndexes(*action.indexesToInsert(), true);
    std::vector<NKLineReferencesToNullify> toNullify;
    if (action.indexesToRemove()) {
        // Gathered before the removal, while the removed lines and the old text positions still
        // exist.
        if (!asTheTextHoldsThem) toNullify = linesWithReferencesToNullifyFromTextAction(action);
        removeLinesAtIndexes(*action.indexesToRemove());
    }
    // The batch is already open, so the re-read does not open its own.
    if (action.indexesToReevaluate())
        reevaluateLinesAtIndexes(*action.indexesToReevaluate(),
                                 action.expressionsOfLinesToReevaluate(), false);
    const PlacedReferenceRewrites placedRewrites =
        planPlacedReferenceRewrites(action, placedBefore);
    const std::optional<NKLineReferenceAdjustment>& adjust =
        asTheTextHoldsThem ? std::nullopt : action.lineReferencesToAdjust();
    // The adjusted line's index is narrowed through uint32_t in the same way as in
    // linesWithRelativeReferencesNear.
    if (adjust) {
        uint64_t line = static_cast<uint64_t>(static_cast<uint32_t>(adjust->lineIndex));
        if (adjust->sourceLineIndex) {
            // Tokens that were written on the source line are recomputed against the edit and
            // pointed from their new line.
            adjustTokensOnLine(line, adjust->range, static_cast<uint64_t>(*adjust->sourceLineIndex),
                               action.indexesToRemove().value_or(NSIndexSet{}),
                               action.indexesToInsert().value_or(NSIndexSet{}));
        } else {
            // Without a source line, the tokens in the range are shifted by a fixed offset change.
            adjustTokensOnLine(line, adjust->range, adjust->offsetChange);
        }
    }
    // Removed targets are made null first, on each line's text as the edit left it. The positions
    // saved for those references assume that text, and the rewrites below can change token
    // lengths.
    if (!toNullify.empty()) nullifyLines(toNullify);
    if (!placesBefore.empty()) followMovedReferences(action, placesBefore);
    if (!placedRewrites.empty()) rewritePlacedReferences(placedRewrites);
    collection.endBatchUpdate();
}

void NKLineCollectionController::followMovedReferences(
    const NKTextAction& action,
    const std::vector<std::pair<std::shared_ptr<NCLine>, uint64_t>>& placesBefore) {
    NCLineCollection& collection = *m_lineCollection;
    const NSIndexSet removed = action.indexesToRemove().value_or(NSIndexSet{});
    const NSIndexSet inserted = action.indexesToInsert().value_or(NSIndexSet{});
    const std::optional<NKLineReferenceAdjustment>& adjust = action.lineReferencesToAdjust();
    for (const auto& [line, oldIndex] : placesBefore) {
        uint64_t index = line->index();
        // A line that was removed no longer sits at its own index.
        if (collection.lineAtIndex(index) != line) continue;  // removed
        bool concerned = false;
        // A cheap pass over the written offsets. A line is rewritten only if an offset is
        // unreadable or a surviving target's distance changed. Targets that were removed do not
        // count, because nullifyLines handled them.
        for (const std::optional<int64_t>& offset :
             writtenRelativeOffsets(line->expressionText())) {
            std::optional<int64_t> target =
                offset ? indexAfterEdit(static_cast<int64_t>(oldIndex) + *offset, removed, inserted)
                       : std::nullopt;
            concerned |= !offset || (target && *target - static_cast<int64_t>(index) != *offset);
        }
        if (!concerned) continue;
        std::u16string text = line->expressionString().value_or(u"");
        NCExpressionTokenArray tokens =
            NKLineReferenceTokensOfTypeInString(NCLineReferenceTypeRelative, text);
        bool changed = false;
        // Tokens are replaced last first, so a replacement of another length does not move the
        // ranges still to be visited.
        for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
            NSRange range = (*token)->range();
            // The adjusted tail already points from its new line.
            if (adjust && static_cast<uint64_t>(adjust->lineIndex) == index &&
                range.location >= adjust->range.location)
                continue;
            // A token range reaching past the text is left alone.
            if (NSMaxRange(range) > text.size()) continue;
            int64_t number = (*token)->lineReferenceNumber();
            std::optional<int64_t> target =
                indexAfterEdit(static_cast<int64_t>(oldIndex) + number, removed, inserted);
            // A target that is not found after the edit is not rewritten.
            if (!target) continue;  // a removed target was made a null reference already
            int64_t offset = *target - static_cast<int64_t>(index);
            if (offset == number) continue;
            // A target that became the line itself is written as a null reference, not as offset
            // 0.
            text.replace(range.location, range.length,
                         offset == 0 ? NCExpression::nullLineReferenceToken()
                                     : NCExpression::relativeLineReferenceTokenWithOffset(offset));
            changed = true;
        }
        // The text is set and noted only when at least one token changed.
        if (changed) {
            setExpressionOfLine(*line, text);
            noteExpressionChanged(index);
        }
    }
}

// Only the number of indexes matters: each one appends a single line at the end.
void NKLineCollectionController::addLinesAtIndexes(const NSIndexSet& indexes,
                                                   bool withFormattingOfPreviousLine) {
    if (!m_lineCollection) return;
    for (uint64_t i = 0; i < indexes.count(); ++i) {
        std::shared_ptr<NCLine> line = newEmptyLine();
        uint64_t count = m_lineCollection->countOfLines();
        // Each new line copies the formatting of the line that is last at that moment. From the
        // second new line on, that is the line added just before, which itself copied the earlier
        // last line.
        if (withFormattingOfPreviousLine) {
            if (count > 0)
                if (std::shared_ptr<NCLine> last = m_lineCollection->lineAtIndex(count - 1))
                    formatLine(*line, *last);
        } else {
            formatLineFromDefaults(*line);
        }
        setExpressionOfLine(*line, u"");
        m_lineCollection->addLine(line);
    }
}

// Indexes are taken in ascending order as indexes of the result. An index beyond the last line is
// appended at the end instead, so a gap is not left open.
void NKLineCollectionController::insertLinesAtIndexes(const NSIndexSet& indexes,
                                                      bool withFormattingOfPreviousLine) {
    if (!m_lineCollection) return;
    for (uint64_t index : indexes.indexes()) {
        uint64_t count = m_lineCollection->countOfLines();
        if (count == 0 || index > count - 1) {
            addLinesAtIndexes(NSIndexSet{index}, withFormattingOfPreviousLine);
            continue;
        }
        std::shared_ptr<NCLine> line = newEmptyLine();
        // A line inserted at 0 always takes the defaults. Elsewhere it copies the line above only
        // when the flag is set, and otherwise it gets no formatting at all.
        if (index > 0) {
            if (withFormattingOfPreviousLine)
                if (std::shared_ptr<NCLine> previous = m_lineCollection->lineAtIndex(index - 1))
                    formatLine(*line, *previous);
        } else {
            formatLineFromDefaults(*line);
        }
        m_lineCollection->insertLine(line, index);
    }
}

// Removes from the highest index down, so each removal leaves the indexes still to remove in
// place. For example, {2, 5} removes 5 and then 2.
void NKLineCollectionController::removeLinesAtIndexes(const NSIndexSet& indexes) {
    if (!m_lineCollection) return;
    std::vector<uint64_t> descending = indexes.indexes();
    std::reverse(descending.begin(), descending.end());
    for (uint64_t index : descending) {
        // An index past the end is logged and skipped; the rest are still removed.
        if (index >= m_lineCollection->countOfLines()) {
            NKLog("Warning: Trying to remove line %ld, but it doesn't exist!",
                  static_cast<long>(index));
            continue;
        }
        m_lineCollection->removeLineAtIndex(index);
    }
}

// Texts are matched to the indexes by position, in ascending index order: the first text goes to
// the lowest index.
void NKLineCollectionController::reevaluateLinesAtIndexes(
    const NSIndexSet& indexes, const std::vector<std::u16string>& expressions, bool batchMode) {
    if (!m_lineCollection) return;
    if (batchMode) m_lineCollection->beginBatchUpdate();
    size_t ordinal = 0;
    for (uint64_t index : indexes.indexes()) {
        // Each missing line before this one is appended first, so the index is reached.
        while (m_lineCollection->countOfLines() <= index) addLinesAtIndexes(NSIndexSet{0}, true);
        // When there are fewer texts than indexes, every later index is logged and skipped. Lines
        // already appended for it stay.
        if (ordinal >= expressions.size()) {
            NKLog("Warning! No text was given for line %lu to re-evaluate",
                  static_cast<unsigned long>(index));
            continue;
        }
        const std::u16string& text = expressions[ordinal++];
        // A newline is only logged; the text is still set as it is.
        if (text.find(u'\n') != std::u16string::npos)
            NKLog("Warning! A line with a \\n character is being set on the line collection");
        if (std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(index))
            setExpressionOfLine(*line, text);
    }
    if (batchMode) m_lineCollection->endBatchUpdate();
}

std::vector<NSRange> NKLineCollectionController::rangesOfTokensOnLine(uint64_t lineIndex,
                                                                      uint64_t referredLineIndex) {
    std::vector<NSRange> ranges;
    if (!m_lineCollection) return ranges;
    std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(lineIndex);
    if (!line) return ranges;
    NCExpressionTokenArray tokens = NKLineReferenceTokensOfType(NCLineReferenceTypeRelative, *line);
    for (auto token = tokens.rbegin(); token != tokens.rend(); ++token)
        if (static_cast<int64_t>(lineIndex) + (*token)->lineReferenceNumber() ==
            static_cast<int64_t>(referredLineIndex))
            ranges.push_back((*token)->range());
    return ranges;
}

// For each line near the removed ones that is not removed itself, records its relative references
// that target a removed line, with their ranges, texts, and whether they stand after the edited
// span. nullifyLines later replaces them.
std::vector<NKLineReferencesToNullify>
NKLineCollectionController::linesWithReferencesToNullifyFromTextAction(const NKTextAction& action) {
    std::vector<NKLineReferencesToNullify> result;
    if (!m_lineCollection || !action.indexesToRemove() || action.indexesToRemove()->empty())
        return result;
    const NSIndexSet& removed = *action.indexesToRemove();
    // Only a line within reach of the removed ones can refer to one of them.
    const std::vector<std::pair<std::shared_ptr<NCLine>, uint64_t>> near =
        linesWithRelativeReferencesNear(action);
    // Where each of them starts in the text before the edit (the lines are the text's lines).
    std::vector<uint64_t> starts(near.size(), 0);
    // The first start is looked up; each later one adds the text length from the previous listed
    // line to this one, so the whole list needs only one location lookup.
    for (size_t k = 0; k < near.size(); ++k)
        starts[k] = k == 0 ? m_lineCollection->textLocationOfLineAtIndex(near[k].second)
                           : starts[k - 1] + m_lineCollection->textLengthOfLines(near[k - 1].second,
                                                                                 near[k].second);
    // The edited span in the text, which is compared with each token's text position below.
    const uint64_t editStart = action.affectedRange().location;
    const uint64_t editEnd = NSMaxRange(action.affectedRange());
    // Every reference to a removed line, grouped by the line that holds it, so that all of a
    // line's references are replaced in one pass (last first) and none shifts another.
    for (size_t k = near.size(); k-- > 0;) {
        const std::shared_ptr<NCLine>& line = near[k].first;
        const uint64_t d = near[k].second;
        if (removed.containsIndex(d)) continue;
        bool concerned = false;
        for (const std::optional<int64_t>& offset :
             writtenRelativeOffsets(line->expressionText())) {
            // An unreadable offset makes the line concerned; a target above the first line does
            // not.
            int64_t target = offset ? static_cast<int64_t>(d) + *offset : -1;
            concerned |=
                !offset || (target >= 0 && removed.containsIndex(static_cast<uint64_t>(target)));
        }
        if (!concerned) continue;
        std::u16string text = line->expressionString().value_or(u"");
        NCExpressionTokenArray tokens =
            NKLineReferenceTokensOfTypeInString(NCLineReferenceTypeRelative, text);
        NKLineReferencesToNullify entry;
        entry.lineObject = line;
        entry.originalLength = text.size();
        // Tokens are visited last first, so each line's ranges are recorded from the end of the
        // line.
        for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
            int64_t target = static_cast<int64_t>(d) + (*token)->lineReferenceNumber();
            if (target < 0 || !removed.containsIndex(static_cast<uint64_t>(target))) continue;
            NSRange range = (*token)->range();
            if (NSMaxRange(range) > text.size()) continue;
            uint64_t start = starts[k] + range.location;
            // A token survives the edit only if it lies wholly before the edited span or wholly
            // after it. For example, with an edit covering 40..49, a token at 35 of length 4 ends
            // at 39 and counts as before, while one at 45 lies inside the span and is skipped.
            bool before = start + range.length <= editStart;
            bool after = start >= editEnd;
            if (!before && !after) continue;  // the edit deletes it
            entry.rangesInTheLine.push_back(range);
            entry.tokenTexts.push_back(text.substr(range.location, range.length));
            // Only references after the edit need their position moved later.
            entry.followsTheEdit.push_back(!before);
        }
        if (!entry.rangesInTheLine.empty()) result.push_back(std::move(entry));
    }
    return result;
}

// Replaces each recorded reference with a null reference, in the line's text as it stands now.
void NKLineCollectionController::nullifyLines(const std::vector<NKLineReferencesToNullify>& lines) {
    for (const NKLineReferencesToNullify& entry : lines) {
        if (!entry.lineObject) continue;
        std::u16string original = entry.lineObject->expressionString().value_or(u"");
        std::u16string text = original;
        // A line re-read during the action keeps its references before the edit in place;
        // those after it move with the end of the line.
        int64_t shift =
            static_cast<int64_t>(text.size()) - static_cast<int64_t>(entry.originalLength);
        auto placeNow = [&](size_t i) -> std::optional<NSRange> {
            NSRange range = entry.rangesInTheLine[i];
            if (i < entry.followsTheEdit.size() && entry.followsTheEdit[i]) {
                // A reference that would move before the start of the line is skipped.
                if (shift < 0 && range.location < static_cast<uint64_t>(-shift))
                    return std::nullopt;
                range.location =
                    static_cast<uint64_t>(static_cast<int64_t>(range.location) + shift);
            }
            return range;
        };
        // Highest position first: a replacement of another length moves nothing still to do.
        std::vector<size_t> order(entry.rangesInTheLine.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return entry.rangesInTheLine[a].location > entry.rangesInTheLine[b].location;
        });
        for (size_t i : order) {
            std::optional<NSRange> placed = placeNow(i);
            if (!placed) continue;
            NSRange range = *placed;
            // A range that no longer fits in the text is skipped.
            if (!NKRangeContainsRange({0, text.size()}, range)) continue;
            if (i < entry.tokenTexts.size() &&
                text.compare(range.location, range.length, entry.tokenTexts[i]) != 0)
                continue;  // the line's text changed under the reference: not ours to replace
            text.replace(range.location, range.length, NCExpression::nullLineReferenceToken());
        }
        // Nothing is set or noted when no reference was replaced.
        if (text != original) {
            setExpressionOfLine(*entry.lineObject, text);
            noteExpressionChanged(entry.lineObject->index());
        }
    }
}

// Adds offsetChange to every relative token inside the range. Every such token is rewritten, even
// when its text stays the same.
void NKLineCollectionController::adjustTokensOnLine(uint64_t lineIndex, NSRange range,
                                                    int64_t offsetChange) {
    if (!m_lineCollection) return;
    std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(lineIndex);
    NCExpressionTokenArray tokens =
        line ? NKLineReferenceTokensOfType(NCLineReferenceTypeRelative, *line)
             : NCExpressionTokenArray{};
    // A line without relative tokens is logged as a failure before the range is checked.
    if (tokens.empty()) {
        NKLog("Failure in the text action system: there are no tokens to adjust on line %lu",
              static_cast<unsigned long>(lineIndex));
        return;
    }
    if (range.location == NSNotFound) return;
    std::u16string text = line->expressionString().value_or(u"");
    bool changed = false;
    for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
        NSRange tokenRange = (*token)->range();
        if (!NKRangeContainsRange(range, tokenRange) || NSMaxRange(tokenRange) > text.size())
            continue;
        int64_t offset = (*token)->lineReferenceNumber() + offsetChange;
        std::u16string replacement = NCExpression::relativeLineReferenceTokenWithOffset(offset);
        if (static_cast<int64_t>(lineIndex) + offset < 0) {
            NKLog("Warning: Smarty Token being rerouted to a line reference < 0");
            replacement = NCExpression::nullLineReferenceToken();
        } else if (offset == 0) {
            replacement = NCExpression::nullLineReferenceToken();
        }
        text.replace(tokenRange.location, tokenRange.length, replacement);
        changed = true;
    }
    if (changed) {
        noteExpressionChanged(lineIndex);
        setExpressionOfLine(*line, text);
    }
}

void NKLineCollectionController::adjustTokensOnLine(uint64_t lineIndex, NSRange range,
                                                    uint64_t sourceLineIndex,
                                                    const NSIndexSet& removed,
                                                    const NSIndexSet& inserted) {
    if (!m_lineCollection || range.location == NSNotFound) return;
    std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(lineIndex);
    if (!line) return;
    std::u16string text = line->expressionString().value_or(u"");
    NCExpressionTokenArray tokens =
        NKLineReferenceTokensOfTypeInString(NCLineReferenceTypeRelative, text);
    bool changed = false;
    for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
        NSRange tokenRange = (*token)->range();
        if (!NKRangeContainsRange(range, tokenRange) || NSMaxRange(tokenRange) > text.size())
            continue;
        std::optional<int64_t> target =
            indexAfterEdit(static_cast<int64_t>(sourceLineIndex) + (*token)->lineReferenceNumber(),
                           removed, inserted);
        // A removed target, or one that became the line itself, gives a null reference.
        std::u16string replacement = target && *target != static_cast<int64_t>(lineIndex)
                                         ? NCExpression::relativeLineReferenceTokenWithOffset(
                                               *target - static_cast<int64_t>(lineIndex))
                                         : NCExpression::nullLineReferenceToken();
        // A token whose text would not change is left alone and does not count as a change.
        if (text.compare(tokenRange.location, tokenRange.length, replacement) == 0) continue;
        text.replace(tokenRange.location, tokenRange.length, replacement);
        changed = true;
    }
    if (changed) {
        noteExpressionChanged(lineIndex);
        setExpressionOfLine(*line, text);
    }
}

// Only notes the lines; they are answered later through linesWhoseExpressionsHaveChanged.
void NKLineCollectionController::addIndexesToReloadInTextView(const NSIndexSet& indexes) {
    for (uint64_t index : indexes.indexes()) noteExpressionChanged(index);
}

void NKLineCollectionController::formatLineFromDefaults(NCLine& line) {
    int32_t alignment = 0;
    NCTrigonometryMode mode = 0;
    std::shared_ptr<NCResultFormattingOptions> defaults;
    // Without a delegate the line gets alignment 0, mode 0 and freshly made default formatting
    // options, after a warning.
    if (!m_delegate) {
        NKLog(
            "Warning! Trying to format a line from the default settings, but we don't have a "
            "delegate");
    } else {
        alignment = m_delegate->defaultTextAlignment();
        mode = m_delegate->defaultTrigonometryMode();
        defaults = m_delegate->defaultFormattingOptions();
    }
    line.setTextAlignment(alignment);
    line.setTrigonometryMode(mode);
    if (!defaults) defaults = std::make_shared<NCResultFormattingOptions>();
    // The values are copied into the line's own options, so the line does not share the delegate's
    // object.
    line.ownCustomFormattingOptions()->acquireValuesFromFormattingOptions(defaults.get());
}

void NKLineCollectionController::formatLine(NCLine& line, const NCLine& fromLine) {
    // Formatting a line from itself is a no-op.
    if (&line == &fromLine) return;
    // A source line with no mode set passes mode 0 on.
    line.setTrigonometryMode(fromLine.isTrigonometryModeSet() ? fromLine.trigonometryMode() : 0);
    // Options and alignment are copied only when the source line has them; otherwise the new line
    // keeps its own.
    if (fromLine.customFormattingOptions())
        line.ownCustomFormattingOptions()->acquireValuesFromFormattingOptions(
            fromLine.customFormattingOptions().get());
    if (fromLine.hasExpressionFormattingOptions()) line.setTextAlignment(fromLine.textAlignment());
}

void NKLineCollectionController::lineCollectionDidUpdateLinesAtIndexes(NCLineCollection*,
                                                                       const NSIndexSet& indexes) {
    // In NKNotifyModeAllUpdates every update is cached and reported, during an action or outside
    // one.
    if (m_notifyMode == NKNotifyModeAllUpdates) {
        cacheLinesNeedingRedrawAndNotifyDelegate(indexes);
        return;
    }
    // In the other modes this handler reports only during a text action; reports outside one are
    // dropped here.
    if (!m_applyingTextAction) return;
    // A pass that reads every line again (a name declared, renamed or gone) counts them all as
    // edited, and tells none as evaluated on its own: those whose texts the action left alone
    // were evaluated for the names they read, and are coloured and drawn again all the same.
    NSIndexSet others = indexes;
    others.removeIndexes(m_linesOfTheAction);
    if (!others.empty()) cacheLinesNeedingRedrawAndNotifyDelegate(others);
}

// Automatic updates are reported only in NKNotifyModeAutomaticUpdates.
void NKLineCollectionController::lineCollectionDidAutomaticallyUpdateLinesAtIndexes(
    NCLineCollection*, const NSIndexSet& indexes) {
    if (m_notifyMode == NKNotifyModeAutomaticUpdates)
        cacheLinesNeedingRedrawAndNotifyDelegate(indexes);
}

void NKLineCollectionController::cacheLinesNeedingRedrawAndNotifyDelegate(
    const NSIndexSet& indexes) {
    // An action's pass may report more than once (an answer asked for within it evaluates
    // lines of its own): the edit draws them all.
    if (m_applyingTextAction && m_linesToRedraw)
        m_linesToRedraw->addIndexes(indexes);
    else
        m_linesToRedraw = indexes;
    // During an action the delegate is not called; the cached set is what the action leaves
    // behind.
    if (m_applyingTextAction) return;
    // The delegate is handed lines of its own: drawing them may ask for answers, whose report
    // replaces or resets the cache while the delegate still walks the lines.
    const NSIndexSet lines = *m_linesToRedraw;
    if (m_delegate && m_delegate->respondsToDidReevaluateLines())
        m_delegate->lineCollectionControllerLineCollectionDidReevaluateLines(
            this, m_lineCollection.get(), lines);
}

// Lines are walked last first, and each line's tokens of every kind are rewritten from the end, by
// the shift recorded for that token's identifier. The text is set and the line noted even when no
// token matched.
void NKLineCollectionController::lineCollectionDidNoticeThatLineReferenceOnLinesShouldShiftBy(
    NCLineCollection*, const std::vector<std::shared_ptr<NCLine>>& lines,
    const std::vector<std::map<std::u16string, int64_t>>& shifts) {
    for (size_t i = std::min(lines.size(), shifts.size()); i-- > 0;) {
        const std::shared_ptr<NCLine>& line = lines[i];
        if (!line) continue;
        std::u16string text = line->expressionString().value_or(u"");
        NCExpressionTokenArray tokens =
            NKLineReferenceTokensOfTypeInString(NCLineReferenceTypeAll, text);
        for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
            NCLineReferenceType kind = (*token)->lineReferenceType();
            int64_t number = (*token)->lineReferenceNumber();
            auto shift = shifts[i].find(NCLineReferenceIdentifier(kind, number));
            if (shift == shifts[i].end()) continue;
            // An absolute reference whose new index would be negative gets no replacement and
            // stays as written.
            int64_t moved = number + static_cast<int32_t>(shift->second);
            std::optional<std::u16string> replacement;
            if (kind == NCLineReferenceTypeRelative) {
                replacement = NCExpression::relativeLineReferenceTokenWithOffset(moved);
            } else if (kind == NCLineReferenceTypeAbsolute && moved >= 0) {
                replacement =
                    NCExpression::absoluteLineReferenceTokenWithIndex(static_cast<uint64_t>(moved));
            }
            NSRange range = (*token)->range();
            if (NSMaxRange(range) > text.size()) continue;
            // A by-line-number reference is given the line number of its new target: the index is
            // resolved against this line's index, plus one.
            if (kind == NCLineReferenceTypeByLineNumber) {
                int64_t lineNumber =
                    NCLineReferenceIndex(kind, moved, static_cast<int64_t>(line->index())) + 1;
                replacement = NKLineReferenceByLineNumberWithNumber(
                    text.substr(range.location, range.length), lineNumber);
            }
            if (!replacement) continue;
            text.replace(range.location, range.length, *replacement);
        }
        setExpressionOfLine(*line, text);
        noteExpressionChanged(line);
    }
}

// Writes the collection as text for a unit test: a header, a line that removes all lines, then one
// addLine call per line in order with the expression inserted as it is. A missing line is written
// as an empty expression. With no collection only the header and the remove line are written.
void NKLineCollectionController::printLineCollectionStateIntoUnitTest() {
    m_unitTestFromTextAction = u"\nLINE COLLECTION UNIT TEST\n";
    m_unitTestFromTextAction += u"\n[lines removeAllLines]";
    if (!m_lineCollection) return;
    for (uint64_t i = 0; i < m_lineCollection->countOfLines(); ++i) {
        std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(i);
        m_unitTestFromTextAction += u"\n[lines addLine:[NCLine lineWithExpressionString:@\"" +
                                    (line ? line->expressionString().value_or(u"") : u"") +
                                    u"\"]];";
    }
}
