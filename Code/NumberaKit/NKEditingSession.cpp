#include "NKEditingSession.h"

#include <algorithm>
#include <string_view>

#include "MainQueue.h"
#include "NKLineReferenceTokens.h"
#include "NKLog.h"
#include "NKTextHelpers.h"
#include "NKTextSyncHelper.h"

namespace {

// Lines without an answer to show that an edit under the budget answers at once: a window's
// worth, so that a paste of thousands still leaves the rest to the slices.
constexpr size_t kBroughtLinesAnsweredAtOnce = 64;

// An empty set names no line: there is nothing in it to check.
bool lastIndexBelow(const std::optional<NSIndexSet>& set, uint64_t limit) {
    return !set || set->empty() || set->lastIndex() < limit;
}

// Text put in by these actions may hold typed line numbers.
bool putsInPastedText(NKTextActionType type) {
    return type == NKTextActionAddedMultipleCharacters || type == NKTextActionManyLinesAddedToEnd ||
           type == NKTextActionManyLinesInsertedSomewhere ||
           type == NKTextActionPastedManyLinesOverSelection;
}

// A line's text with each line reference one character, as the text view shows a token.
std::u16string withReferencesMasked(std::u16string_view text) {
    std::u16string masked(text);
    const NCExpressionTokenArray tokens =
        NKLineReferenceTokensOfTypeInString(NCLineReferenceTypeAll, masked);
    for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
        const NSRange range = (*token)->range();
        if (NSMaxRange(range) <= masked.size())
            masked.replace(range.location, range.length, u"\uFFFC");
    }
    return masked;
}

// Two texts of lines that differ at most in what their references name.
bool sameButForReferences(std::u16string_view a, std::u16string_view b) {
    return a == b || withReferencesMasked(a) == withReferencesMasked(b);
}

std::vector<std::u16string_view> linesOf(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find(u'\n', start);
        lines.push_back(text.substr(start, end == text.npos ? text.npos : end - start));
        if (end == text.npos) return lines;
        start = end + 1;
    }
}

// The action that reads the lines again from the text, as one edit typed into them.
NKTextAction rereadingAction(const NSIndexSet& lines, NSRange range,
                             const std::u16string& replacement) {
    NKTextAction action;
    action.setTextActionType(NKTextActionAddedMultipleCharacters);
    action.setStringOfTextAction(replacement);
    action.setAffectedRange(range);
    // A change of no character may leave every line as it was: then the action names no line
    // at all. An empty set to redraw would read as a line past the end, and an empty one to
    // read again would still make the lines' pass rebuild every variable's scope.
    if (lines.empty()) return action;
    action.setIndexesToReevaluate(lines);
    action.setIndexesToRedraw(lines);
    return action;
}

// An undo or redo is told as one change from its step's first edit to its last: a Return
// undone with the references the lines rewrote after it reads as five lines becoming four.
// The lines at either end that read the same but for what their references name are the same
// lines (read again all the same); between them is where lines came or went. None when the
// change has no lines coming or going, or is all of that already.
std::optional<std::pair<NSRange, std::u16string>> whereLinesCameOrWent(std::u16string_view before,
                                                                       std::u16string_view after,
                                                                       uint64_t location) {
    const std::vector<std::u16string_view> old = linesOf(before), now = linesOf(after);
    const size_t m = old.size() - 1, n = now.size() - 1, least = std::min(m, n);
    if (m == n) return std::nullopt;
    size_t oldStart = 0, newStart = 0, lead = 0;
    for (; lead < least && sameButForReferences(old[lead], now[lead]); ++lead) {
        oldStart += old[lead].size() + 1;
        newStart += now[lead].size() + 1;
    }
    size_t oldEnd = before.size(), newEnd = after.size();
    for (size_t trail = 0;
         trail < least - lead && sameButForReferences(old[m - trail], now[n - trail]); ++trail) {
        oldEnd -= old[m - trail].size() + 1;
        newEnd -= now[n - trail].size() + 1;
    }
    while (oldStart < oldEnd && newStart < newEnd && before[oldStart] == after[newStart]) {
        ++oldStart;
        ++newStart;
    }
    while (oldEnd > oldStart && newEnd > newStart && before[oldEnd - 1] == after[newEnd - 1]) {
        --oldEnd;
        --newEnd;
    }
    if (oldStart == 0 && newStart == 0 && oldEnd == before.size() && newEnd == after.size())
        return std::nullopt;
    return std::pair{NSRange{location + oldStart, oldEnd - oldStart},
                     std::u16string(after.substr(newStart, newEnd - newStart))};
}

// Whether lines put in or taken away from `at` read as lines that come or go after the line
// the edit starts at the end of, leaving that line and the lines after them whole.
bool readsAsWholeLines(std::u16string_view text, uint64_t at, std::u16string_view edited,
                       bool taken) {
    if (edited.empty() || edited.front() != u'\n') return false;
    const uint64_t end = at + (taken ? edited.size() : 0);
    return end >= text.size() || text[end] == u'\n';
}

// Lines put in or taken away read the same at several places: "60\n" put in at a line's start
// is "\n60" put in at the end of the line above. The lines read an edit as lines that come or
// go after the line it starts in, which keeps that line's own: read at a line's start, that
// line would take the copy's text and its own would go to a new line, and the references to
// it would follow the copy. The edit is moved back to the nearest place where it reads as
// whole lines, when there is one; an edit that reads so already stays. Of a join with an
// empty line it is the empty line that goes, and the line joined to it stays its own.
void readAsWholeLines(std::u16string_view text, NSRange& range, std::u16string& replacement) {
    const bool taken = replacement.empty();
    if (taken == (range.length == 0) || NSMaxRange(range) > text.size()) return;
    std::u16string edited =
        taken ? std::u16string(text.substr(range.location, range.length)) : replacement;
    // Lines taken from a line's start are read as those lines already; only breaks taken
    // alone (a join with an empty line) are read as the line after them going.
    const bool breaksAlone = edited.find_first_not_of(u'\n') == edited.npos;
    if (edited.find(u'\n') == edited.npos || (taken && !breaksAlone) ||
        readsAsWholeLines(text, range.location, edited, taken))
        return;
    for (uint64_t at = range.location;
         at > range.location - std::min<uint64_t>(range.location, edited.size());) {
        if (text[at - 1] != edited.back()) return;
        edited.pop_back();
        edited.insert(edited.begin(), text[--at]);
        if (readsAsWholeLines(text, at, edited, taken)) {
            range.location = at;
            if (!taken) replacement = std::move(edited);
            return;
        }
    }
}

}  // namespace

std::optional<NKLinesOfChangeInPlace> NKLinesOfChangeInPlaceOf(std::u16string_view before,
                                                               std::u16string_view after,
                                                               uint64_t firstLine) {
    if (before.find(u'\n') == before.npos && before != after) return std::nullopt;
    const std::vector<std::u16string_view> old = linesOf(before), now = linesOf(after);
    if (old.size() != now.size()) return std::nullopt;
    NKLinesOfChangeInPlace lines;
    for (size_t i = 0; i < old.size(); ++i) {
        if (old[i] != now[i])
            lines.changed.addIndex(firstLine + i);
        else if (now[i].find(u'\uFFFC') != now[i].npos)
            lines.holdingTokens.addIndex(firstLine + i);
    }
    return lines;
}

std::optional<NSIndexSet> NKLinesChangedInPlace(std::u16string_view before,
                                                std::u16string_view after, uint64_t firstLine) {
    std::optional<NKLinesOfChangeInPlace> lines =
        NKLinesOfChangeInPlaceOf(before, after, firstLine);
    if (!lines) return std::nullopt;
    lines->changed.addIndexes(lines->holdingTokens);
    return std::move(lines->changed);
}

void NKEditingSession::setMetrics(std::shared_ptr<NKTextViewMetrics> metrics) {
    m_generator.setMetrics(std::move(metrics));
}

NKEditChanges NKEditingSession::edit(NSRange range, const std::u16string& replacement,
                                     bool isUndo) {
    const std::shared_ptr<NKTextViewMetrics>& metrics = m_generator.metrics();
    if (!metrics || !m_textView) {
        NKLog("Warning: an edit reached an editing session without a text");
        return fullSynchronization();
    }
    // Classified against the text as it stands, then made.
    const uint64_t firstLine = metrics->indexOfLineAtCharacterIndex(range.location);
    const NKTextViewMetricsTextView* text = metrics->textView();
    const std::optional<std::pair<NSRange, std::u16string>> core =
        isUndo && text && NSMaxRange(range) <= text->string().size()
            ? whereLinesCameOrWent(
                  std::u16string_view(text->string()).substr(range.location, range.length),
                  replacement, range.location)
            : std::nullopt;
    // An undo or redo that keeps the count of lines reads again only the lines whose texts it
    // changed: the undo of Replace All is told as one change from its first line to its last,
    // and changes a line in twenty between. So does a change of no character (the formats of
    // lines, a token's), whose report spans every token of the lines it formats. (Other edits
    // keep the generator's reading, which moves the references of text that changes lines.)
    const bool inText =
        text && firstLine != NSUIntegerMax && NSMaxRange(range) <= text->string().size();
    const std::u16string_view replaced =
        inText ? std::u16string_view(text->string()).substr(range.location, range.length)
               : std::u16string_view();
    const std::optional<NKLinesOfChangeInPlace> inPlace =
        inText && ((isUndo && !core) || replaced == replacement)
            ? NKLinesOfChangeInPlaceOf(replaced, replacement, firstLine)
            : std::nullopt;
    if (inPlace) return editInPlace(*inPlace, range, replacement, firstLine, isUndo);
    // Only the lines that came or went are inserted or removed; every line of the change is
    // read again from the text it gives back.
    auto [read, readReplacement] = core.value_or(std::pair{range, replacement});
    if (inText) readAsWholeLines(text->string(), read, readReplacement);
    m_textView->setSelectedRangeOfEdit(read);
    m_lastTextActions = m_generator.textActionsForRanges({read}, {readReplacement});
    m_textView->setSelectedRangeOfEdit(range);
    m_textView->replaceCharactersInRange(range, replacement);
    metrics->resetAllCachesOnAndAfterLineIndex(firstLine == NSUIntegerMax ? 0 : firstLine);
    if (core && firstLine != NSUIntegerMax) {
        const uint64_t lastLine =
            metrics->indexOfLineAtCharacterIndex(range.location + replacement.size());
        if (lastLine != NSUIntegerMax && lastLine >= firstLine) {
            const NSIndexSet changed(NSRange{firstLine, lastLine - firstLine + 1});
            for (NKTextAction& action : m_lastTextActions) {
                if (!action.hasIndexes()) continue;
                NSIndexSet reread = action.indexesToReevaluate().value_or(NSIndexSet{});
                NSIndexSet redrawn = changed;
                reread.addIndexes(changed);
                if (action.indexesToRedraw()) redrawn.addIndexes(*action.indexesToRedraw());
                action.setIndexesToReevaluate(reread);
                action.setIndexesToRedraw(redrawn);
            }
        }
    }
    return changesOfActions(isUndo);
}

NKEditChanges NKEditingSession::editInPlace(const NKLinesOfChangeInPlace& lines, NSRange range,
                                            const std::u16string& replacement, uint64_t firstLine,
                                            bool isUndo) {
    m_textView->replaceCharactersInRange(range, replacement);
    m_generator.metrics()->resetAllCachesOnAndAfterLineIndex(firstLine);
    // A line whose shown text is the same changed only if what its tokens name did: its text
    // as the lines keep it says. Read again all the same, the lines between the changes of a
    // long document (a reference on one line in four) would cost most of the undo.
    NSIndexSet changed = lines.changed;
    const std::shared_ptr<NCLineCollection>& collection = m_generator.lineCollection();
    if (!lines.holdingTokens.empty()) {
        const std::vector<std::u16string> texts =
            m_textView->storedStringsOfLinesAtIndexes(lines.holdingTokens);
        size_t ordinal = 0;
        for (uint64_t index : lines.holdingTokens.indexes()) {
            const std::shared_ptr<NCLine> line =
                collection ? collection->lineAtIndex(index) : nullptr;
            if (ordinal >= texts.size() || !line ||
                line->expressionString().value_or(u"") != texts[ordinal])
                changed.addIndex(index);
            ++ordinal;
        }
    }
    m_lastTextActions = {rereadingAction(changed, range, replacement)};
    NKEditChanges changes = changesOfActions(isUndo);
    changes.linesChangedInPlace = std::move(changed);
    return changes;
}

NKEditChanges NKEditingSession::rereadLines(const NSIndexSet& lines) {
    if (!m_generator.metrics() || !m_textView) return fullSynchronization();
    if (lines.empty()) {
        NKEditChanges none;
        none.isNone = true;
        return none;
    }
    const NSRange first = m_generator.metrics()->rangeOfLineAtIndex(lines.firstIndex(), false);
    m_lastTextActions = {rereadingAction(lines, first, u"")};
    return changesOfActions(false);
}

NKEditChanges NKEditingSession::changesOfActions(bool isUndo) {
    NKEditChanges changes;
    // Each action takes the text of the lines it re-reads now that the edit is made: the lines
    // can ask no one else for it.
    for (NKTextAction& action : m_lastTextActions)
        if (const std::optional<NSIndexSet>& lines = action.indexesToReevaluate())
            action.setExpressionsOfLinesToReevaluate(
                m_textView->storedStringsOfLinesAtIndexes(*lines));
    apply(m_lastTextActions, isUndo);
    changes.textActions = m_lastTextActions;

    if (isUndo && m_controller) {
        // The text undone to holds its references as they were, and the lines rewrote none
        // of them. References an earlier edit rewrote that the view has not taken yet no
        // longer match it, and the text is not rewritten from them: every line reads the text.
        const std::optional<NSIndexSet> rewritten =
            m_controller->linesWhoseExpressionsHaveChanged();
        if (rewritten && !rewritten->empty()) {
            m_controller->resetLinesWhoseExpressionsChangedCache();
            changes.droppedRewrittenLines = true;
        }
    }

    // Rewrites of earlier edits that the view has not taken yet are still to be shown.
    if (m_controller)
        if (const std::optional<NSIndexSet> rewritten =
                m_controller->linesWhoseExpressionsHaveChanged())
            changes.rewrittenLines = *rewritten;

    for (const NKTextAction& action : m_lastTextActions) {
        if (action.textActionType() == NKTextActionNone) {
            changes.isNone = true;
            return changes;
        }
        if (putsInPastedText(action.textActionType()) && action.indexesToRedraw())
            changes.pastedLines.addIndexes(*action.indexesToRedraw());
    }

    bool anyCountChange = false;
    for (const NKTextAction& action : m_lastTextActions) {
        if (requiresFullSynchronization(action)) {
            changes.needsFullSynchronization = true;
            if (m_controller) m_controller->resetLinesToRedrawCache();
            return changes;
        }
        if (!action.hasIndexes()) continue;
        if (action.indexesToAdd()) changes.linesAdded.addIndexes(*action.indexesToAdd());
        if (action.indexesToRemove()) changes.linesRemoved.addIndexes(*action.indexesToRemove());
        if (action.indexesToInsert()) changes.linesInserted.addIndexes(*action.indexesToInsert());
        if (action.indexesToRedraw()) changes.linesToRedraw.addIndexes(*action.indexesToRedraw());
        anyCountChange = anyCountChange || action.willCauseLineCountToChange();
    }
    if (m_controller) {
        changes.reevaluatedLines = m_controller->linesToRedraw();
        if (changes.reevaluatedLines) changes.linesToRedraw.addIndexes(*changes.reevaluatedLines);
        m_controller->resetLinesToRedrawCache();
    }
    changes.linesCameOrWent = anyCountChange || !changes.linesAdded.empty() ||
                              !changes.linesInserted.empty() || !changes.linesRemoved.empty();
    return changes;
}

NKEditChanges NKEditingSession::fullSynchronization() {
    NKTextAction action;
    action.invalidate();
    m_lastTextActions = {action};
    NKEditChanges changes;
    changes.textActions = m_lastTextActions;
    changes.needsFullSynchronization = true;
    if (m_controller) m_controller->resetLinesToRedrawCache();
    return changes;
}

std::optional<NSIndexSet> NKEditingSession::takeRewrittenLines() {
    if (!m_controller) return std::nullopt;
    std::optional<NSIndexSet> lines = m_controller->linesWhoseExpressionsHaveChanged();
    m_controller->resetLinesWhoseExpressionsChangedCache();
    if (lines && lines->empty()) return std::nullopt;
    return lines;
}

std::vector<std::u16string> NKEditingSession::transcriptsOfLastEdit() {
    std::vector<std::u16string> transcripts;
    for (const NKTextAction& action : m_lastTextActions)
        transcripts.push_back(m_generator.unitTestFromTextAction(action));
    return transcripts;
}

void NKEditingSession::apply(std::vector<NKTextAction>& actions, bool asTheTextHoldsThem) {
    if (!m_controller) return;
    // Only a long document's keystroke works within a budget; a short one is evaluated whole:
    // its passes never keep a keystroke waiting.
    const std::shared_ptr<NCLineCollection>& collection = m_controller->lineCollection();
    const bool budgeted =
        m_budget && collection && collection->countOfLines() > m_linesEvaluatedWhole;
    if (budgeted) {
        NCEvaluationBudget budget = *m_budget;
        if (!budget.queue) budget.queue = MainQueue::shared();
        collection->setEvaluationBudget(budget);
    }
    struct BudgetEnd {
        std::shared_ptr<NCLineCollection> lines;
        ~BudgetEnd() {
            if (lines) lines->setEvaluationBudget(std::nullopt);
        }
    } budgetEnd{budgeted ? collection : nullptr};
    for (NKTextAction& action : actions) {
        if (!action.hasIndexes()) continue;
        if (!isApplicable(action)) {
            const std::u16string transcript = m_generator.unitTestFromTextAction(action);
            NKLog("Warning. Text Action is NOT valid. Text action is as follows:%s",
                  NKUTF8(transcript).c_str());
            action.resetAllIndexSets();
            action.invalidate();
        } else if (!(m_writingTextsTheLinesHold && readsLinesIntoTheirOwnTexts(action))) {
            m_controller->updateLineCollectionFromTextAction(action, asTheTextHoldsThem);
        }
    }
    if (!budgeted) return;
    // The pass answered what its time allowed; a line the edit brought in (a line an undo
    // gives back, a pasted one) has no answer of its own to show meanwhile, only a blank: the
    // first of them are answered now, with the lines they read, as a short document's are.
    NSIndexSet brought;
    for (const NKTextAction& action : actions) {
        if (!action.hasIndexes()) continue;
        for (const std::optional<NSIndexSet>* set :
             {&action.indexesToInsert(), &action.indexesToAdd(), &action.indexesToReevaluate()})
            if (*set) brought.addIndexes(**set);
    }
    collection->answerPendingLinesWithoutAnswers(brought, kBroughtLinesAnsweredAtOnce);
}

bool NKEditingSession::readsLinesIntoTheirOwnTexts(const NKTextAction& action) const {
    const auto none = [](const std::optional<NSIndexSet>& set) { return !set || set->empty(); };
    if (!none(action.indexesToAdd()) || !none(action.indexesToInsert()) ||
        !none(action.indexesToRemove()) || action.lineReferencesToAdjust() ||
        none(action.indexesToReevaluate()))
        return false;
    const std::shared_ptr<NCLineCollection>& lines = m_controller->lineCollection();
    const std::vector<std::u16string>& texts = action.expressionsOfLinesToReevaluate();
    const std::vector<uint64_t> indexes = action.indexesToReevaluate()->indexes();
    if (!lines || texts.size() != indexes.size()) return false;
    for (size_t i = 0; i < indexes.size(); ++i) {
        const std::shared_ptr<NCLine> line = lines->lineAtIndex(indexes[i]);
        if (!line || line->expressionString().value_or(u"") != texts[i]) return false;
    }
    return true;
}

bool NKEditingSession::isApplicable(const NKTextAction& action) {
    const uint64_t lines = m_generator.metrics()->countOfLines();
    const uint64_t count = m_controller->countOfLines();
    if (const auto& remove = action.indexesToRemove(); remove && !remove->empty()) {
        if (remove->lastIndex() >= count) return false;
        if (count < remove->count() || count - remove->count() != lines) return false;
    }
    if (const auto& add = action.indexesToAdd(); add && !add->empty()) {
        if (lines == 0 || add->lastIndex() < lines - 1 || add->lastIndex() >= lines) return false;
    }
    return lastIndexBelow(action.indexesToInsert(), lines) &&
           lastIndexBelow(action.indexesToRedraw(), lines) &&
           lastIndexBelow(action.indexesToReevaluate(), lines);
}

bool NKEditingSession::requiresFullSynchronization(const NKTextAction& action) {
    if (!action.isValid() || !m_controller) return true;
    NKTextViewMetrics& metrics = *m_generator.metrics();
    // A redraw set that names no line asks for nothing of the collection.
    if (action.indexesToRedraw() && action.indexesToRedraw()->empty()) {
        NKTextAction withoutRedraw = action;
        withoutRedraw.setIndexesToRedraw(std::nullopt);
        return NKTextSyncHelper::isForceSynchronizeRequiredForTextAction(
            withoutRedraw, *m_controller, metrics, metrics.textView());
    }
    return NKTextSyncHelper::isForceSynchronizeRequiredForTextAction(action, *m_controller, metrics,
                                                                     metrics.textView());
}
