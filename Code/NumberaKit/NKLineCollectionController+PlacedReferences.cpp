/*
 * Keeps line references pointing at the lines they named while a text action moves lines around,
 * in two pairs of steps. For absolute and by-line-number references, placedReferencesBeforeAction
 * records each reference's text location and target line while the collection still holds the old
 * lines. planPlacedReferenceRewrites then maps those locations through the action's edit, finds
 * each reference in the collection as it now stands, and plans new tokens from where the target
 * line went. rewritePlacedReferences applies that plan. For a block of lines moved elsewhere,
 * referencesToLines records the references held outside the block that name lines in it.
 * followMovedLines later points the references that came out null at the block's new place, and
 * reevaluates their lines.
 */
#include <algorithm>
#include <map>

#include "NCExpression.h"
#include "NCUtilityFunctions.h"
#include "NCWrittenLineReferences.h"
#include "NKLineCollectionController.h"
#include "NKLineReferenceTokens.h"

namespace {
const NCLineReferenceType kPlacedKinds =
    NCLineReferenceTypeAbsolute | NCLineReferenceTypeByLineNumber;

}  // namespace

// The smallest first index over the four sets. For example, add {7} and reevaluate {3, 4} give 3.
// When every set is absent or empty, the answer stays NSNotFound.
uint64_t NKLineCollectionController::firstLineOf(const NKTextAction& action) {
    uint64_t first = static_cast<uint64_t>(NSNotFound);
    for (const std::optional<NSIndexSet>* lines :
         {&action.indexesToAdd(), &action.indexesToInsert(), &action.indexesToRemove(),
          &action.indexesToReevaluate()})
        if (*lines && !(*lines)->empty()) first = std::min(first, (*lines)->firstIndex());
    return first;
}

std::vector<NKLineCollectionController::PlacedReference>
NKLineCollectionController::placedReferencesBeforeAction(uint64_t firstLine) const {
    std::vector<PlacedReference> references;
    if (!m_lineCollection) return references;
    const NCLineCollection& collection = *m_lineCollection;
    // The collection keeps which lines may hold such references, by the farthest line they
    // may name, ascending.
    const std::vector<std::shared_ptr<NCLine>> candidates =
        collection.linesThatMayHoldPlacedReferences(firstLine);
    if (candidates.empty()) return references;
    const uint64_t count = collection.countOfLines();
    for (const std::shared_ptr<NCLine>& line : candidates) {
        const uint64_t i = line->index();
        if (i >= count) continue;
        // Found for the lines holding such references alone, not for every line.
        const uint64_t start = collection.textLocationOfLineAtIndex(i);
        const std::u16string text(line->expressionText());
        for (const auto& token : NKLineReferenceTokensOfTypeInString(kPlacedKinds, text)) {
            const NSRange range = token->range();
            const int64_t target = NCLineReferenceIndex(
                token->lineReferenceType(), token->lineReferenceNumber(), static_cast<int64_t>(i));
            // A reference to no line has no line to follow: it is left as it is.
            if (NSMaxRange(range) > text.size() || target < 0 ||
                static_cast<uint64_t>(target) >= count || static_cast<uint64_t>(target) < firstLine)
                continue;
            references.push_back({start + range.location, text.substr(range.location, range.length),
                                  token->lineReferenceType(), i, static_cast<uint64_t>(target),
                                  collection.lineAtIndex(static_cast<uint64_t>(target))});
        }
    }
    return references;
}

NKLineCollectionController::PlacedReferenceRewrites
NKLineCollectionController::planPlacedReferenceRewrites(
    const NKTextAction& action, const std::vector<PlacedReference>& before) const {
    PlacedReferenceRewrites rewrites;
    if (!m_lineCollection || before.empty()) return rewrites;
    const NCLineCollection& collection = *m_lineCollection;
    const uint64_t count = collection.countOfLines();
    // The lines the references land on, and their texts, taken as needed.
    std::map<uint64_t, std::pair<std::shared_ptr<NCLine>, std::u16string>> landed;
    auto lineAt = [&](uint64_t index) -> const std::pair<std::shared_ptr<NCLine>, std::u16string>& {
        auto [entry, added] = landed.try_emplace(index);
        if (added) {
            entry->second.first = collection.lineAtIndex(index);
            if (entry->second.first)
                entry->second.second = std::u16string(entry->second.first->expressionText());
        }
        return entry->second;
    };
    // A reference wholly before the edit keeps its location, and one wholly after shifts by the
    // length change. For example, an edit that replaces characters 10 to 14 with 6 characters
    // moves a reference at 20 to 20 - 4 + 6 = 22. A reference overlapping the edit is dropped. A
    // removal has no string, so replaced counts 0.
    const uint64_t editStart = action.affectedRange().location;
    const uint64_t editEnd = NSMaxRange(action.affectedRange());
    const uint64_t replaced = action.stringOfTextAction() ? action.stringOfTextAction()->size() : 0;

    // The new line of each surviving reference, with what its place there must become.
    std::map<uint64_t, std::vector<std::pair<NSRange, PlacedReferenceRewrite>>> byLine;
    for (const PlacedReference& reference : before) {
        const uint64_t end = reference.location + reference.text.size();
        uint64_t location;
        if (end <= editStart)
            location = reference.location;
        else if (reference.location >= editEnd)
            location = reference.location - (editEnd - editStart) + replaced;
        else
            continue;  // the edit took it away
        if (count == 0) continue;
        // The line and place it stands at now, found for it alone.
        const uint64_t line = collection.lineIndexAtTextLocation(location);
        const NSRange range{location - collection.textLocationOfLineAtIndex(line),
                            reference.text.size()};
        const std::u16string& text = lineAt(line).second;
        if (NSMaxRange(range) > text.size() ||
            text.compare(range.location, range.length, reference.text) != 0)
            continue;  // not where its text should be: not a reference this action moved
        const std::shared_ptr<NCLine>& target = reference.target;
        // The target counts as kept only if the collection still holds that same line object at
        // its index. A removed target is replaced with the null token. A reference that was
        // already naming its own line before the action is exempt from the ontoItself test.
        const bool targetKept = target && collection.holdsLineAtIndex(*target, target->index());
        // A reference that comes to stand on the line it names, as when its line is joined to
        // its target, would refer to itself.
        const bool ontoItself =
            targetKept && target->index() == line && reference.targetIndex != reference.lineIndex;
        std::u16string replacement;
        if (!targetKept || ontoItself) {
            replacement = NCExpression::nullLineReferenceToken();
        } else if (target->index() == reference.targetIndex) {
            continue;  // its target did not move
        } else if (reference.kind == NCLineReferenceTypeAbsolute) {
            replacement = NCExpression::absoluteLineReferenceTokenWithIndex(target->index());
        } else {
            // By-line-number references are 1-based: a target moving from index 4 to index 6
            // becomes number 7.
            replacement = NKLineReferenceByLineNumberWithNumber(
                reference.text, static_cast<int64_t>(target->index()) + 1);
        }
        if (replacement == reference.text) continue;
        // The ordinal 0 here is a placeholder that the loop below overwrites.
        byLine[line].push_back({range, {0, reference.text, replacement}});
    }
    for (auto& [line, planned] : byLine) {
        // Rewrites are matched to the line's references by their order, which the relative
        // references' rewriting in between leaves alone.
        const auto& [landedLine, text] = lineAt(line);
        NCExpressionTokenArray tokens = NKLineReferenceTokensOfTypeInString(kPlacedKinds, text);
        std::vector<PlacedReferenceRewrite> found;
        for (auto& [range, rewrite] : planned) {
            // The landed line is tokenized again, and the token whose range equals the planned
            // range gives the reference's position among the line's placed references.
            for (size_t k = 0; k < tokens.size(); ++k)
                if (tokens[k]->range() == range) {
                    rewrite.ordinal = k;
                    found.push_back(rewrite);
                }
        }
        if (!found.empty() && landedLine) rewrites.emplace_back(landedLine, std::move(found));
    }
    return rewrites;
}

void NKLineCollectionController::rewritePlacedReferences(const PlacedReferenceRewrites& rewrites) {
    if (!m_lineCollection) return;
    for (const auto& [line, planned] : rewrites) {
        // A line no longer at its index in the collection is left alone, because its planned
        // ordinals belong to a text it may not hold any more.
        if (m_lineCollection->lineAtIndex(line->index()) != line) continue;
        std::u16string text = line->expressionString().value_or(u"");
        NCExpressionTokenArray tokens = NKLineReferenceTokensOfTypeInString(kPlacedKinds, text);
        // Rewriting from the highest ordinal down means each replacement changes only text after
        // the tokens still to be rewritten, so their ranges from the single tokenizing stay valid.
        // A token whose text no longer matches the planned text is passed over.
        std::vector<PlacedReferenceRewrite> lastFirst = planned;
        std::sort(lastFirst.begin(), lastFirst.end(),
                  [](const auto& a, const auto& b) { return a.ordinal > b.ordinal; });
        bool changed = false;
        for (const PlacedReferenceRewrite& rewrite : lastFirst) {
            if (rewrite.ordinal >= tokens.size()) continue;
            const NSRange range = tokens[rewrite.ordinal]->range();
            if (NSMaxRange(range) > text.size() ||
                text.compare(range.location, range.length, rewrite.text) != 0)
                continue;
            text.replace(range.location, range.length, rewrite.replacement);
            changed = true;
        }
        if (changed) {
            setExpressionOfLine(*line, text);
            noteExpressionChanged(line->index());
        }
    }
}

namespace {

const NCLineReferenceType kTokenKinds = NCLineReferenceTypeRelative | NCLineReferenceTypeAbsolute |
                                        NCLineReferenceTypeFixedRelative | NCLineReferenceTypeNull;

}  // namespace

std::vector<NKLineCollectionController::HeldReference>
NKLineCollectionController::referencesToLines(NSRange moved) const {
    std::vector<HeldReference> held;
    if (!m_lineCollection || moved.length == 0) return held;
    const NCLineCollection& collection = *m_lineCollection;
    const uint64_t count = collection.countOfLines();
    // The lines that depend on the moved ones by a reference, as the collection knows them.
    const NSIndexSet holders = collection.lineIndexesDirectlyDependingOnIndexesInRange(
        moved, NBFDependencyTypeAbsolute | NBFDependencyTypeRelative);
    for (uint64_t index : holders.indexes()) {
        if (index >= count || NSLocationInRange(index, moved)) continue;
        const std::shared_ptr<NCLine> holder = collection.lineAtIndex(index);
        if (!holder) continue;
        const NCExpressionTokenArray tokens = NKLineReferenceTokensOfType(kTokenKinds, *holder);
        for (size_t ordinal = 0; ordinal < tokens.size(); ++ordinal) {
            const auto& token = tokens[ordinal];
            const NCLineReferenceType kind = token->lineReferenceType();
            if (kind == NCLineReferenceTypeNull) continue;
            const int64_t target = NCLineReferenceIndex(kind, token->lineReferenceNumber(),
                                                        static_cast<int64_t>(index));
            if (target < 0 || !NSLocationInRange(static_cast<uint64_t>(target), moved)) continue;
            held.push_back({index, ordinal, tokens.size(), kind,
                            collection.lineAtIndex(static_cast<uint64_t>(target)),
                            static_cast<uint64_t>(target) - moved.location});
        }
    }
    return held;
}

void NKLineCollectionController::followMovedLines(const std::vector<HeldReference>& held,
                                                  NSRange moved, uint64_t firstLine,
                                                  bool atLineStart) {
    if (!m_lineCollection || moved.length == 0) return;
    const NCLineCollection& collection = *m_lineCollection;
    const uint64_t count = collection.countOfLines();
    // A block of n lines carries n - 1 line breaks. With moved {10, 3}, breaks is 2. If firstLine
    // is 20, a holder at 15 comes up to 13 and stays below the landing, while a holder at 25 comes
    // up to 23 and goes back down to 25.
    const uint64_t breaks = moved.length - 1;
    // Where a holder's text stands now: the lines after the taken ones came up by its line
    // breaks, and the lines after the landing went down by them (the landing line too, when
    // the text went in at its start).
    const auto holderNow = [&](uint64_t before) {
        const uint64_t taken = before > NSMaxRange(moved) - 1 ? before - breaks : before;
        return taken > firstLine || (taken == firstLine && atLineStart) ? taken + breaks : taken;
    };
    // Each holder's text with its references rewritten, last reference first.
    std::map<std::shared_ptr<NCLine>, std::vector<const HeldReference*>> byHolder;
    for (const HeldReference& reference : held) {
        const std::shared_ptr<NCLine> target = reference.target.lock();
        // A target still there kept its references.
        if (target && collection.lineAtIndex(target->index()) == target) continue;
        const uint64_t holder = holderNow(reference.holderIndex);
        if (holder >= count || reference.placeInMove >= moved.length ||
            firstLine + reference.placeInMove >= count)
            continue;
        if (std::shared_ptr<NCLine> line = collection.lineAtIndex(holder))
            byHolder[line].push_back(&reference);
    }
    NSIndexSet indexes;
    std::map<uint64_t, std::u16string> texts;
    for (auto& [holder, references] : byHolder) {
        std::u16string text = holder->expressionString().value_or(u"");
        const NCExpressionTokenArray tokens = NKLineReferenceTokensOfType(kTokenKinds, *holder);
        std::sort(
            references.begin(), references.end(),
            [](const HeldReference* a, const HeldReference* b) { return a->ordinal > b->ordinal; });
        bool changed = false;
        for (const HeldReference* reference : references) {
            if (tokens.size() != reference->tokenCount || reference->ordinal >= tokens.size() ||
                tokens[reference->ordinal]->lineReferenceType() != NCLineReferenceTypeNull)
                continue;
            const NSRange range = tokens[reference->ordinal]->range();
            if (NSMaxRange(range) > text.size()) continue;
            const uint64_t target = firstLine + reference->placeInMove;
            const int64_t offset =
                static_cast<int64_t>(target) - static_cast<int64_t>(holder->index());
            std::u16string replacement;
            if (reference->kind == NCLineReferenceTypeAbsolute)
                replacement = NCExpression::absoluteLineReferenceTokenWithIndex(target);
            else if (reference->kind == NCLineReferenceTypeFixedRelative)
                replacement = NCExpression::fixedRelativeLineReferenceTokenWithOffset(offset);
            else
                replacement = NCExpression::relativeLineReferenceTokenWithOffset(offset);
            text.replace(range.location, range.length, replacement);
            changed = true;
        }
        if (!changed) continue;
        indexes.addIndex(holder->index());
        texts[holder->index()] = text;
    }
    if (indexes.empty()) return;
    // The texts map is keyed by index, so this vector follows the ascending order of indexes that
    // reevaluateLinesAtIndexes pairs them with.
    std::vector<std::u16string> ordered;
    for (const auto& [index, text] : texts) ordered.push_back(text);
    reevaluateLinesAtIndexes(indexes, ordered);
    for (uint64_t index : indexes.indexes()) noteExpressionChanged(index);
}
