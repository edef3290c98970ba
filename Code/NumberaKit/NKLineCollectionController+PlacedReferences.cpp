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

std::vector<NKLineCollectionController::PlacedReference>
NKLineCollectionController::placedReferencesBeforeAction() const {
    std::vector<PlacedReference> references;
    if (!m_lineCollection) return references;
    const NCLineCollection& collection = *m_lineCollection;
    // The collection keeps which lines may hold such references, ascending.
    const std::vector<std::shared_ptr<NCLine>> candidates =
        collection.linesThatMayHoldPlacedReferences();
    if (candidates.empty()) return references;
    const std::vector<uint64_t> starts = collection.textLocationsOfLines();
    const uint64_t count = starts.size();
    for (const std::shared_ptr<NCLine>& line : candidates) {
        const uint64_t i = line->index();
        if (i >= count) continue;
        const std::u16string text(line->expressionText());
        for (const auto& token : NKLineReferenceTokensOfTypeInString(kPlacedKinds, text)) {
            const NSRange range = token->range();
            const int64_t target = NCLineReferenceIndex(
                token->lineReferenceType(), token->lineReferenceNumber(), static_cast<int64_t>(i));
            // A reference to no line has no line to follow: it is left as it is.
            if (NSMaxRange(range) > text.size() || target < 0 ||
                static_cast<uint64_t>(target) >= count)
                continue;
            references.push_back({starts[i] + range.location,
                                  text.substr(range.location, range.length),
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
    const std::vector<uint64_t> starts = collection.textLocationsOfLines();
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
        if (starts.empty()) continue;
        const uint64_t line = static_cast<uint64_t>(
            std::upper_bound(starts.begin(), starts.end(), location) - starts.begin() - 1);
        const NSRange range{location - starts[line], reference.text.size()};
        const std::u16string& text = lineAt(line).second;
        if (NSMaxRange(range) > text.size() ||
            text.compare(range.location, range.length, reference.text) != 0)
            continue;  // not where its text should be: not a reference this action moved
        const std::shared_ptr<NCLine>& target = reference.target;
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
            replacement = NKLineReferenceByLineNumberWithNumber(
                reference.text, static_cast<int64_t>(target->index()) + 1);
        }
        if (replacement == reference.text) continue;
        byLine[line].push_back({range, {0, reference.text, replacement}});
    }
    for (auto& [line, planned] : byLine) {
        // Rewrites are matched to the line's references by their order, which the relative
        // references' rewriting in between leaves alone.
        const auto& [landedLine, text] = lineAt(line);
        NCExpressionTokenArray tokens = NKLineReferenceTokensOfTypeInString(kPlacedKinds, text);
        std::vector<PlacedReferenceRewrite> found;
        for (auto& [range, rewrite] : planned) {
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
        if (m_lineCollection->lineAtIndex(line->index()) != line) continue;
        std::u16string text = line->expressionString().value_or(u"");
        NCExpressionTokenArray tokens = NKLineReferenceTokensOfTypeInString(kPlacedKinds, text);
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
