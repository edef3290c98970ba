/*
 * Classifies one edit, a character range replaced by a string, into an NKTextAction, reading line
 * metrics of the text as it stands before the edit is applied (deleted text is still read from
 * them). Each edit goes through textActionForRange, which clears three per-edit caches and then
 * dispatches on the replacement's length: one character, several, or none for a deletion. The
 * chosen handler sets the type and fills the line sets, mostly through setForRequest, which turns
 * a bit request into line indexes around the current line and the affected range. When an action
 * was classified, processTokenChangesInTextAction reads those sets to work out whether the
 * relative line references in the text after the edit must be shifted. textActionsForRanges keeps
 * the last batch, and unitTestFromTextAction writes out an action as a plain-text fixture.
 */
#include "NKTextActionGenerator.h"

#include <algorithm>
#include <string>

#include "NKLineReferenceTokens.h"
#include "NKLog.h"
#include "NSIndexSet+Additions.h"
#include "NSString+Additions.h"

using namespace NSIndexSetAdditions;

namespace {
// Pieces of the replacement split at "\n": one more than its line breaks.
uint64_t pieceCount(const std::u16string& string) {
    // For example, "a\nb" gives 2, and an empty string gives 1.
    return static_cast<uint64_t>(std::count(string.begin(), string.end(), u'\n')) + 1;
}

// An absent string reads as a shared empty one, so callers need not check for it.
const std::u16string& replacementOf(const NKTextAction& action) {
    static const std::u16string empty;
    return action.stringOfTextAction() ? *action.stringOfTextAction() : empty;
}

// Adds first ... last - 1, nothing when the run is empty or starts below zero.
void addRun(NSIndexSet& set, int64_t first, int64_t end) {
    // A run that starts below zero is clamped, so a run from -1 to 3 adds 0, 1 and 2; an end at or
    // below the start adds nothing.
    if (first < 0) first = 0;
    if (end > first)
        set.addIndexesInRange({static_cast<uint64_t>(first), static_cast<uint64_t>(end - first)});
}

void addIndex(NSIndexSet& set, int64_t index) {
    if (index >= 0 && static_cast<uint64_t>(index) < NSNotFound)
        set.addIndex(static_cast<uint64_t>(index));
}
}  // namespace

// Missing strings count as empty, so a range without a string is treated as a deletion. Each range
// still yields one action: a null result becomes a placeholder of the screwy type with an empty
// string. The whole batch then replaces the stored last actions.
std::vector<NKTextAction> NKTextActionGenerator::textActionsForRanges(
    const std::vector<NSRange>& ranges, const std::vector<std::u16string>& strings) {
    std::vector<NKTextAction> actions;
    for (size_t i = 0; i < ranges.size(); ++i) {
        std::u16string string = i < strings.size() ? strings[i] : std::u16string();
        std::optional<NKTextAction> action = textActionForRange(ranges[i], string);
        if (!action) {
            NKLog("Error no text action");
            action.emplace();
            action->setStringOfTextAction(u"");
            action->setTextActionType(NKTextActionScrewy);
        }
        actions.push_back(std::move(*action));
    }
    m_lastTextActions = actions;
    return actions;
}

// The first range's action is returned, not the last one produced.
std::optional<NKTextAction> NKTextActionGenerator::lastTextAction() const {
    if (m_lastTextActions.empty()) return std::nullopt;
    return m_lastTextActions.front();
}

std::optional<NKTextAction> NKTextActionGenerator::textActionForRange(
    NSRange range, const std::u16string& string) {
    // When disabled, nothing is classified, and textActionsForRanges turns the result into a
    // screwy placeholder.
    if (!m_enabled) return std::nullopt;
    // The cached answers belong to one edit's range, so they must be cleared before any handler
    // reads them.
    resetCaches();
    NKTextAction action;
    action.setStringOfTextAction(string);
    action.setAffectedRange(range);
    bool classified = false;
    // Without metrics, nothing is classified, so the action becomes none and no reference
    // adjustment is made.
    if (m_metrics) {
        // Dispatches on the UTF-16 length of the replacement: one unit, two or more, or zero for a
        // pure deletion.
        if (string.size() == 1) {
            classified = processSingleCharactersInTextAction(action);
        } else if (string.size() >= 2) {
            classified = processMultipleCharactersInTextAction(action);
        } else {
            classified = processDeletionsInTextAction(action);
        }
    }
    // The token step runs after the sets are filled, because it reads the remove and insert sets.
    if (classified) {
        processTokenChangesInTextAction(action);
    } else {
        action.setTextActionType(NKTextActionNone);
        NKLog("Warning: NKTextActionNone");
    }
    return action;
}

uint64_t NKTextActionGenerator::lineOf(uint64_t characterIndex) {
    // NSUIntegerMax stands for "no line" when there are no metrics.
    return m_metrics ? m_metrics->indexOfLineAtCharacterIndex(characterIndex) : NSUIntegerMax;
}

NSIndexSet NKTextActionGenerator::touchedLines(const NKTextAction& action) {
    if (!m_metrics) return {};
    // Without metrics, or when the metrics give no set, the result is empty.
    return m_metrics->indexesOfLinesTouchedByRange(action.affectedRange()).value_or(NSIndexSet{});
}

// The result is the union of what each requested flag adds. C is the current line, N the line
// count and K the number of replacement pieces. The line lambda maps an unknown line to -1, which
// addIndex then drops.
NSIndexSet NKTextActionGenerator::setForRequest(uint32_t request, const NKTextAction& action) {
    NSIndexSet set;
    if (!m_metrics) return set;
    const NSRange affected = action.affectedRange();
    const int64_t C = static_cast<int64_t>(m_metrics->indexOfCurrentLine());
    const int64_t N = static_cast<int64_t>(m_metrics->countOfLines());
    const int64_t K = static_cast<int64_t>(pieceCount(replacementOf(action)));
    auto line = [this](uint64_t character) -> int64_t {
        uint64_t index = lineOf(character);
        return index == NSUIntegerMax ? -1 : static_cast<int64_t>(index);
    };

    if (request & NKLineSetCurrent) addIndex(set, C);
    if (request & NKLineSetPrevious) addIndex(set, C - 1);
    if (request & NKLineSetNext) addIndex(set, C + 1);
    if (request & NKLineSetFollowing) {
        // The ternary fixes precedence among the modifiers. With C = 2 and N = 5, no modifier adds
        // 3 and 4; with WithPastedLines and K = 3, the end is 7, so 3 to 6 are added.
        int64_t M = (request & NKLineSetToOnePastLast)     ? N + 1
                    : (request & NKLineSetToOneBeforeLast) ? N - 1
                    : (request & NKLineSetWithPastedLines) ? N + K - 1
                                                           : N;
        addRun(set, C + 1, M);
    }
    if (request & NKLineSetPastedLines) addRun(set, C + 1, C + K);
    if (request & NKLineSetLineOfStart) addIndex(set, line(affected.location));
    if (request & NKLineSetLineOfEnd) addIndex(set, line(NSMaxRange(affected)));
    if (request & NKLineSetLineAfterStart) {
        int64_t start = line(affected.location);
        // A start of -1 means the start line is unknown, so no following line is added.
        if (start >= 0) addIndex(set, start + 1);
    }
    if (request & NKLineSetTouched) {
        NSIndexSet touched = touchedLines(action);
        // The trims run in this order, so "second" means the second line left after the last was
        // dropped, and the first is removed last, so it does not shift which line is second.
        if (request & NKLineSetTouchedWithoutLast) removeLastIndex(touched);
        if (request & NKLineSetTouchedWithoutSecond) removeSecondIndex(touched);
        if (request & NKLineSetTouchedWithoutFirst) removeFirstIndex(touched);
        set.addIndexes(touched);
    }
    if (request & NKLineSetFirstContaining) {
        std::optional<NSIndexSet> containing = m_metrics->indexesOfLinesContainingRange(affected);
        // Only the first of the containing lines is taken.
        if (containing && !containing->empty()) set.addIndex(containing->firstIndex());
    }
    return set;
}

// Cached per edit. True when the selection starts exactly where its line starts, taking the line
// range with its terminator. Only the handlers call this, and they run only when metrics exist.
bool NKTextActionGenerator::wholeOfTopLineInSelectionInTextAction(const NKTextAction& action) {
    if (!m_wholeOfTopLine) {
        NSRange top = m_metrics->rangeOfLineAtIndex(lineOf(action.affectedRange().location), true);
        m_wholeOfTopLine = top.location == action.affectedRange().location;
    }
    return *m_wholeOfTopLine;
}

bool NKTextActionGenerator::anyOfBottomLineContentInSelectionInTextAction(
    const NKTextAction& action) {
    // True when the line holding the selection's end starts before that end, so some of that line
    // lies inside the selection.
    if (!m_anyOfBottomLineContent) {
        uint64_t end = NSMaxRange(action.affectedRange());
        NSRange bottom = m_metrics->rangeOfLineAtIndex(lineOf(end), true);
        m_anyOfBottomLineContent = bottom.location != NSNotFound && bottom.location < end;
    }
    return *m_anyOfBottomLineContent;
}

bool NKTextActionGenerator::wholeOfBottomLineInSelectionInTextAction(const NKTextAction& action) {
    if (!m_wholeOfBottomLine) {
        uint64_t end = NSMaxRange(action.affectedRange());
        NSRange bottom = m_metrics->rangeOfLineAtIndex(lineOf(end), true);
        // True when the bottom line ends at or before the selection's end, so the whole line is
        // inside it.
        m_wholeOfBottomLine = bottom.location != NSNotFound && NSMaxRange(bottom) <= end;
    }
    return *m_wholeOfBottomLine;
}

// Called at the start of every textActionForRange, so no cached answer carries over from one edit
// to the next.
void NKTextActionGenerator::resetCaches() {
    m_wholeOfTopLine.reset();
    m_anyOfBottomLineContent.reset();
    m_wholeOfBottomLine.reset();
}

// L and E are the start and end of the affected range, C the current line, N the line count and R
// the current line's range.
bool NKTextActionGenerator::processSingleCharactersInTextAction(NKTextAction& action) {
    const NSRange affected = action.affectedRange();
    const uint64_t L = affected.location, length = affected.length, E = NSMaxRange(affected);
    const uint64_t C = m_metrics->indexOfCurrentLine();
    const uint64_t N = m_metrics->countOfLines();
    const NSRange R = m_metrics->rangeOfCurrentLine();

    if (NSStringAdditions::isNewLineCharacter(replacementOf(action))) {
        // A caret at the very start of a non-empty line pushes that line down, so the new line is
        // inserted above it.
        if (R.length > 0 && L == R.location && length == 0) {
            action.setTextActionType(NKTextActionInsertedNewLineAbove);
            action.setIndexesToRedraw(setForRequest(41, action));
            action.setIndexesToInsert(setForRequest(1, action));
            return true;
        }
        // A caret at the end of the current line opens a line after it. On the last line that line
        // is appended, so only an add set is needed.
        if (L == NSMaxRange(R) && length == 0) {
            if (C != N - 1) {
                action.setTextActionType(NKTextActionInsertedNewLineBelow);
                action.setIndexesToRedraw(setForRequest(41, action));
                action.setIndexesToInsert(setForRequest(4, action));
            } else {
                action.setTextActionType(NKTextActionAddedNewLineToEnd);
                action.setIndexesToAdd(setForRequest(4, action));
            }
            return true;
        }
        // A break strictly inside the line splits it, so the part before is read again and the
        // part after becomes a new line.
        if (L > R.location && E < NSMaxRange(R)) {
            action.setTextActionType(NKTextActionInsertedNewLineMidway);
            action.setIndexesToRedraw(setForRequest(41, action));
            action.setIndexesToInsert(setForRequest(4, action));
            action.setIndexesToReevaluate(setForRequest(5, action));
            return true;
        }
        // A caret anywhere else, with nothing selected, is left unclassified and the action
        // becomes none.
        if (length == 0) return false;

        action.setTextActionType(NKTextActionInsertedNewLineOverSelection);
        NSIndexSet touched = touchedLines(action);
        // Fewer than two touched lines means the selection lies within one line.
        if (touched.count() < 2) {
            // A selection within one line splits it in two, even when it runs to the end of
            // the last line: the line after the selection's start is always a new one.
            NSIndexSet lines = setForRequest(33280, action);
            action.setIndexesToReevaluate(lines);
            action.setIndexesToRedraw(lines);
            action.setIndexesToInsert(setForRequest(32768, action));
        } else {
            action.setIndexesToRedraw(setForRequest(40960, action));
            action.setIndexesToReevaluate(setForRequest(40960, action));
            action.setIndexesToRemove(setForRequest(5632, action));
        }
        return true;
    }

    // Any other single character is typing within lines, with or without a selection.
    classifyTypingWithinLines(action, length > 0, NKTextActionAddedSingleCharacter,
                              NKTextActionAddedCharacterReplacingMultipleLines);
    return true;
}

bool NKTextActionGenerator::processMultipleCharactersInTextAction(NKTextAction& action) {
    const NSRange affected = action.affectedRange();
    const std::u16string& replacement = replacementOf(action);
    const uint64_t C = m_metrics->indexOfCurrentLine();
    const uint64_t N = m_metrics->countOfLines();
    // K counts the pieces of the replacement, one more than its line breaks.
    const uint64_t K = pieceCount(replacement);

    if (NSStringAdditions::hasNewLine(replacement)) {
        NSRange current = m_metrics->rangeOfLineAtIndex(C, false);
        // This case is a caret at the end of the current line when that line is the document's
        // last.
        if (NSMaxRange(current) == m_metrics->selectedRange().location && C == N - 1) {
            action.setTextActionType(NKTextActionManyLinesAddedToEnd);
            // When the pasted text reaches the document's end, lines are added; otherwise only a
            // redraw set is made.
            if (affected.location + replacement.size() >= m_metrics->totalStringLength()) {
                action.setIndexesToRedraw(setForRequest(73, action));
                action.setIndexesToAdd(setForRequest(72, action));
            } else {
                action.setIndexesToRedraw(setForRequest(512, action));
            }
            action.setIndexesToReevaluate(action.indexesToRedraw());
            return true;
        }
        if (affected.length > 0) {
            action.setTextActionType(NKTextActionPastedManyLinesOverSelection);
            NSIndexSet touched = touchedLines(action);
            if (touched.empty()) return true;
            int64_t d = static_cast<int64_t>(touched.count()) - static_cast<int64_t>(K);
            if (d < 0) {
                NSIndexSet fresh(NSRange{touched.lastIndex() + 1, static_cast<uint64_t>(-d)});
                if (touched.lastIndex() == N - 1) {
                    action.setIndexesToAdd(fresh);
                } else {
                    action.setIndexesToInsert(fresh);
                }
            }
            NSIndexSet lines(NSRange{touched.firstIndex(), K});
            action.setIndexesToRedraw(lines);
            action.setIndexesToReevaluate(lines);
            if (d > 0)
                action.setIndexesToRemove(
                    NSIndexSet(NSRange{touched.firstIndex() + K, static_cast<uint64_t>(d)}));
            return true;
        }
        // Only the line pasted into and the lines pasted are read: the lines after them just
        // move, and the collection's shift reads again those that refer to moved lines.
        action.setTextActionType(NKTextActionManyLinesInsertedSomewhere);
        action.setIndexesToRedraw(setForRequest(257, action));
        action.setIndexesToInsert(setForRequest(256, action));
        action.setIndexesToReevaluate(action.indexesToRedraw());
        return true;
    }

    classifyTypingWithinLines(action, affected.length > 0, NKTextActionAddedMultipleCharacters,
                              NKTextActionAddedCharactersReplacingMultipleLines);
    return true;
}

// The selected lines are read again and redrawn. A selection over two or more lines also removes
// lines and takes the replacing-lines type.
void NKTextActionGenerator::classifyTypingWithinLines(NKTextAction& action, bool overSelection,
                                                      NKTextActionType typed,
                                                      NKTextActionType replacingLines) {
    NSIndexSet lines = setForRequest(65536, action);
    action.setIndexesToReevaluate(lines);
    action.setIndexesToRedraw(lines);
    if (!overSelection) {
        action.setTextActionType(typed);
    } else if (touchedLines(action).count() >= 2) {
        action.setIndexesToRemove(setForRequest(1536, action));
        action.setTextActionType(replacingLines);
    } else {
        action.setTextActionType(NKTextActionAddedSingleCharacter);
    }
}

// The deleted text is read from the metrics, so they must still describe the text before the edit;
// an empty read leaves the action unclassified.
bool NKTextActionGenerator::processDeletionsInTextAction(NKTextAction& action) {
    const NSRange affected = action.affectedRange();
    const std::u16string deleted = m_metrics->stringForRange(affected);
    const uint64_t C = m_metrics->indexOfCurrentLine();
    const uint64_t N = m_metrics->countOfLines();

    if (deleted.empty()) return false;

    if (deleted.size() == 1) {
        if (NSStringAdditions::isNewLineCharacter(deleted)) {
            NSRange selection = m_metrics->selectedRange();
            // P is the line of the selection's start, with its terminator. The deletion counts as
            // forward when the selection reaches P's end or the deleted range covers P's last
            // character; otherwise, as with a backspace at a line start, it joins the current line
            // onto the previous one.
            NSRange P = m_metrics->rangeOfLineAtIndex(lineOf(selection.location), true);
            bool forward = P.location != NSNotFound && P.length > 0 &&
                           (NSMaxRange(selection) >= NSMaxRange(P) ||
                            NSLocationInRange(NSMaxRange(P) - 1, affected));
            bool backward = !forward;
            // value_or with "x" makes a line the metrics cannot supply count as not empty.
            bool previousEmpty =
                C > 0 && m_metrics->stringForLineAtIndex(C - 1, false).value_or(u"x").empty();
            // A backward join that is not on the last line removes either the empty previous line
            // or the current one, and only in the second case reads a line again.
            if (backward && C != N - 1) {
                action.setTextActionType(NKTextActionDeletedLineSomewhere);
                action.setIndexesToRedraw(setForRequest(27, action));
                if (previousEmpty) {
                    action.setIndexesToRemove(setForRequest(2, action));
                } else {
                    // The joined line is read again; the lines after it only move up.
                    action.setIndexesToRemove(setForRequest(1, action));
                    action.setIndexesToReevaluate(setForRequest(3, action));
                }
            } else if (backward && previousEmpty) {
                action.setTextActionType(NKTextActionDeletedLineFromEnd);
                action.setIndexesToRedraw(setForRequest(2, action));
                action.setIndexesToRemove(setForRequest(2, action));
            } else {
                action.setTextActionType(NKTextActionDeletedLineFromEnd);
                action.setIndexesToRedraw(setForRequest(backward ? 2 : 1, action));
                action.setIndexesToRemove(setForRequest(backward ? 1 : 4, action));
                action.setIndexesToReevaluate(action.indexesToRedraw());
            }
            return true;
        }
        action.setTextActionType(NKTextActionDeletedSingleCharacter);
        NSIndexSet lines = setForRequest(65536, action);
        action.setIndexesToReevaluate(lines);
        action.setIndexesToRedraw(lines);
        // A deleted character whose range spans two lines also removes lines.
        if (affected.length > 0 && touchedLines(action).count() >= 2)
            action.setIndexesToRemove(setForRequest(1536, action));
        return true;
    }

    if (NSStringAdditions::hasNewLine(deleted)) {
        NSRange last = m_metrics->rangeOfLineAtIndex(N - 1, true);
        // The deletion reaches into the last line.
        if (NSIntersectionRange(affected, last).length > 0) {
            action.setTextActionType(NKTextActionManyLinesDeletedFromEnd);
            action.setIndexesToRemove(setForRequest(1536, action));
            action.setIndexesToReevaluate(setForRequest(8192, action));
            action.setIndexesToRedraw(setForRequest(8192, action));
            return true;
        }
        std::optional<NSIndexSet> containing = m_metrics->indexesOfLinesContainingRange(affected);
        // No containing set, or one with fewer than two lines, is treated as a line deleted
        // somewhere.
        if (!containing || containing->count() < 2) {
            action.setTextActionType(NKTextActionDeletedLineSomewhere);
            // The choice between the two remove requests rests on whether the selection takes some
            // of the bottom line's content or starts at the top line's start.
            bool lineStays = anyOfBottomLineContentInSelectionInTextAction(action) ||
                             wholeOfTopLineInSelectionInTextAction(action);
            action.setIndexesToRemove(setForRequest(lineStays ? 8192 : 1536, action));
            action.setIndexesToRedraw(setForRequest(8192, action));
            action.setIndexesToReevaluate(setForRequest(8192, action));
            return true;
        }
        action.setTextActionType(NKTextActionManyLinesDeletedFromSomewhere);
        bool wholeTop = wholeOfTopLineInSelectionInTextAction(action);
        if (wholeTop && wholeOfBottomLineInSelectionInTextAction(action)) {
            action.setIndexesToRemove(setForRequest(2560, action));
        } else {
            // The line that keeps the text before the selection stays, unless none is left
            // of it. (Whether the document's first line is empty has no bearing: removing
            // the top line then would carry its references onto another line unnoticed.)
            action.setIndexesToRemove(setForRequest(wholeTop ? 2560 : 1536, action));
        }
        action.setIndexesToReevaluate(setForRequest(8192, action));
        action.setIndexesToRedraw(setForRequest(8192, action));
        return true;
    }

    // The deletion holds no line break, so it stays within lines except when its range spans two.
    action.setTextActionType(NKTextActionDeletedMultipleCharacters);
    NSIndexSet lines = setForRequest(65536, action);
    action.setIndexesToReevaluate(lines);
    action.setIndexesToRedraw(lines);
    if (affected.length > 0 && touchedLines(action).count() >= 2)
        action.setIndexesToRemove(setForRequest(1536, action));
    return true;
}

// Needs both the line collection and the metrics. The adjustment is worked out from the line
// holding the edit's end, before the edit, and only that line's relative tokens are looked at;
// with none, nothing is set.
void NKTextActionGenerator::processTokenChangesInTextAction(NKTextAction& action) {
    if (!m_lineCollection || !m_metrics) return;
    const NSRange affected = action.affectedRange();
    const std::u16string& replacement = replacementOf(action);
    const NKTextActionType type = action.textActionType();

    // The text after the edit's end on its line (the "tail") lands on line start + K - 1
    // right after the replacement's last piece. Where that is another line than the one the
    // tail stood on, its relative references must be rewritten against their new line.
    const uint64_t startLine = lineOf(affected.location);
    const uint64_t endLine = lineOf(NSMaxRange(affected));
    if (startLine == NSUIntegerMax || endLine == NSUIntegerMax) return;
    std::shared_ptr<NCLine> source = m_lineCollection->lineAtIndex(endLine);
    if (!source) return;
    NCExpressionTokenArray tokens =
        NKLineReferenceTokensOfType(NCLineReferenceTypeRelative, *source);
    if (tokens.empty()) return;

    const uint64_t K = pieceCount(replacement);
    const int64_t target = static_cast<int64_t>(startLine + K - 1);
    NSIndexSet removed = action.indexesToRemove().value_or(NSIndexSet{});
    NSIndexSet inserted = action.indexesToInsert().value_or(NSIndexSet{});

    // Where the tail's line goes as a whole: when that is the target line, the tail stays
    // on its own line object, which the collection's reference bookkeeping already follows.
    if (!removed.containsIndex(endLine)) {
        // Follows the end line through the edit: subtract the removed lines before it, then bump
        // it past each inserted index at or below its running value. With endLine 6, removed {2,
        // 3} and inserted {1}, it goes 6 to 4 to 5.
        int64_t moved = static_cast<int64_t>(endLine) -
                        static_cast<int64_t>(removed.countOfIndexesInRange({0, endLine}));
        for (uint64_t index : inserted.indexes())
            if (static_cast<int64_t>(index) <= moved) ++moved;
        if (moved == target) return;
    }

    NSRange startOfLine = m_metrics->rangeOfLineAtIndex(startLine, false);
    NSRange endOfLine = m_metrics->rangeOfLineAtIndex(endLine, false);
    uint64_t tailStart =
        std::min<uint64_t>(NSMaxRange(affected) - endOfLine.location, endOfLine.length);
    uint64_t lastPieceLength =
        replacement.size() -
        (replacement.rfind(u'\n') == std::u16string::npos ? 0 : replacement.rfind(u'\n') + 1);
    // The tail's new column: with no break it follows the replacement on the start line; otherwise
    // it follows the last piece, so for "ab\ncd" it is 2.
    uint64_t location =
        K == 1 ? affected.location - startOfLine.location + replacement.size() : lastPieceLength;
    uint64_t sourceLength = source->expressionString().value_or(u"").size();
    // The tail runs from tailStart to the end of the line's expression; an empty tail carries no
    // references, so nothing is adjusted.
    uint64_t tailLength = sourceLength > tailStart ? sourceLength - tailStart : 0;
    if (tailLength == 0) return;

    int64_t change = static_cast<int64_t>(endLine) - target;
    // When many lines are deleted, a token pointing into a touched line takes the change that
    // cancels its own offset; the last such token decides.
    if (type == NKTextActionManyLinesDeletedFromSomewhere) {
        NSIndexSet touched = touchedLines(action);
        for (const std::shared_ptr<NCExpressionToken>& token : tokens) {
            int64_t pointed = static_cast<int64_t>(endLine) + token->lineReferenceNumber();
            if (pointed >= 0 && touched.containsIndex(static_cast<uint64_t>(pointed)))
                change = -token->lineReferenceNumber();
        }
    }

    NKLineReferenceAdjustment adjustment;
    adjustment.lineIndex = target;
    adjustment.range = {location, tailLength};
    adjustment.offsetChange = change;
    // The source line lets the consumer compute each token's exact new offset instead of applying
    // one change to all.
    adjustment.sourceLineIndex = static_cast<int64_t>(endLine);
    action.setLineReferencesToAdjust(adjustment);
}

namespace {
std::u16string escaped(std::u16string text) {
    // Line breaks become a backslash and an n, so each fixture field stays on one line.
    NSStringAdditions::replaceString(text, u"\n", u"\\n");
    return text;
}

std::u16string number(uint64_t value) {
    // NSNotFound is written by name, not as its numeric value.
    std::string text = value == NSNotFound ? "NSNotFound" : std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

std::u16string rangeText(NSRange range) {
    return u"(" + number(range.location) + u", " + number(range.length) + u")";
}

std::u16string setRangeText(const std::optional<NSIndexSet>& set) {
    // An absent or empty set gives "0, 0"; otherwise the location and length
    // NSIndexSetAdditions::range returns for the set are written.
    if (!set || set->empty()) return u"0, 0";
    NSRange range = NSIndexSetAdditions::range(*set);
    return number(range.location) + u", " + number(range.length);
}
}  // namespace

// Writes the metrics' lines joined with an escaped break, the affected range, then the deleted
// range for an empty replacement or the inserted string otherwise. An "Expect" line follows, with
// the type and each set as "location, length", and after it the full description and the
// adjustment in dictionary form.
std::u16string NKTextActionGenerator::unitTestFromTextAction(const NKTextAction& action) {
    std::u16string text;
    if (m_metrics) {
        std::vector<std::u16string> lines = m_metrics->lineStrings();
        std::u16string joined;
        for (size_t i = 0; i < lines.size(); ++i) joined += (i ? u"\\n" : u"") + escaped(lines[i]);
        text += u"Text: \"" + joined + u"\"\n";
    }
    text += u"Affected range: " + rangeText(action.affectedRange()) + u"\n";
    const std::u16string& replacement = replacementOf(action);
    if (replacement.empty()) {
        text += u"Deleted range: " + rangeText(action.affectedRange()) + u"\n";
    } else {
        text += u"Inserted string: \"" + escaped(replacement) + u"\"\n";
    }
    text += u"Expect: " + action.textActionDescription() + u" add(" +
            setRangeText(action.indexesToAdd()) + u") remove(" +
            setRangeText(action.indexesToRemove()) + u") insert(" +
            setRangeText(action.indexesToInsert()) + u") reevaluate(" +
            setRangeText(action.indexesToReevaluate()) + u") redraw(" +
            setRangeText(action.indexesToRedraw()) + u")\n";
    text += u"\n\nText Action was:" + action.description() + u"\n\n";
    std::u16string adjustment = u"(null)";
    if (const auto& adjust = action.lineReferencesToAdjust()) {
        std::string change = std::to_string(adjust->offsetChange);
        // The line index is written through the unsigned formatter, while the offset change keeps
        // its sign.
        adjustment = u"{NBLineIndex = " + number(static_cast<uint64_t>(adjust->lineIndex)) +
                     u"; NBOffsetChange = " + std::u16string(change.begin(), change.end()) +
                     u"; NBRange = " + rangeText(adjust->range) + u"}";
    }
    text += u"Line references to adjust are:" + adjustment + u"\n\n";
    return text;
}
