#include "NCLineCollectionChange.h"

#include <algorithm>
#include <unordered_set>

#include "NCLineCollection.h"

namespace {

bool isDeclarationAt(const NCLineCollection& lines, int64_t index) {
    if (index < 0) return false;
    std::shared_ptr<NCLine> line = lines.lineAtIndex(static_cast<uint64_t>(index));
    return line && line->lineType() == NCLineExpressionTypeVariableDeclaration;
}

}  // namespace

void NCLineCollectionChangeTracker::getChangedLineIndexesInLineCollection(
    const NCLineCollection& lines, NCLineCollectionChangedIndexes& out) const {
    bool full = false;
    if (m_changes.size() == 1) {
        const NCLineCollectionChange& change = m_changes.front();
        const int64_t source = change.sourceLineIndex();
        const uint64_t at = static_cast<uint64_t>(source < 0 ? 0 : source);
        switch (change.type()) {
            case NCLineCollectionChangeTypeRemoval:
                out.changed.addIndex(at);
                out.removed.addIndex(at);
                out.rebuildStartIndex = at;
                // The line that followed the removed one now stands at its index.
                full = isDeclarationAt(lines, source);
                if (!full) out.lineShift = -1;
                out.shiftIndex = at;
                break;
            case NCLineCollectionChangeTypeInsertion:
                out.changed.addIndex(at);
                out.inserted.addIndex(at);
                out.rebuildStartIndex = at;
                full = isDeclarationAt(lines, source);
                if (!full) out.lineShift = 1;
                out.shiftIndex = at;
                break;
            case NCLineCollectionChangeTypeMove: {
                const int64_t destination = change.destinationLineIndex();
                const uint64_t to = static_cast<uint64_t>(destination < 0 ? 0 : destination);
                out.changed.addIndex(at);
                out.changed.addIndex(to);
                out.removed.addIndex(at);
                out.inserted.addIndex(to);
                out.rebuildStartIndex = std::min(at, to);
                break;
            }
            case NCLineCollectionChangeTypeExternalDependency:
                out.externalDependencyChanged.addIndex(at);
                [[fallthrough]];
            case NCLineCollectionChangeTypeExpression:
                out.changed.addIndex(at);
                out.rebuildStartIndex = at;
                full = isDeclarationAt(lines, source);
                break;
            case NCLineCollectionChangeTypeRemoveAll:
                full = true;
                break;
            default:
                break;
        }
    } else if (m_changes.size() > 1 && foldEditsOfTexts(lines, out)) {
        return;
    } else if (m_changes.size() > 1) {
        const uint64_t count = lines.countOfLines();
        if (count) out.changed.addIndexesInRange(NSRange{0, count});
        full = true;
    }
    // A declaration inserted, removed or edited rebuilds only from its own line: the change
    // pass reaches further up itself when the lines above were governed by it.
    if (full &&
        (m_changes.size() != 1 || m_changes.front().type() == NCLineCollectionChangeTypeRemoveAll))
        out.rebuildStartIndex = 0;
}

bool NCLineCollectionChangeTracker::foldEditsOfTexts(const NCLineCollection& lines,
                                                     NCLineCollectionChangedIndexes& out) const {
    std::vector<uint64_t> edited;  // by the indexes the lines stand at after every change
    // Whether a line is among them, while no line came or went since it was edited: a batch
    // that reads a document in gives each of its lines a text after adding them all.
    std::unordered_set<uint64_t> editedSinceLastShift;
    // The one run of lines that came (delta > 0) or went (delta < 0): those that came stand
    // from shiftAt on, and those that went stood there, by the indexes after every change.
    std::optional<uint64_t> shiftAt;
    int64_t delta = 0;
    for (const NCLineCollectionChange& change : m_changes) {
        if (change.sourceLineIndex() < 0) return false;
        const uint64_t at = static_cast<uint64_t>(change.sourceLineIndex());
        switch (change.type()) {
            case NCLineCollectionChangeTypeExpression:
                if (editedSinceLastShift.insert(at).second &&
                    (editedSinceLastShift.size() == edited.size() + 1 ||
                     std::find(edited.begin(), edited.end(), at) == edited.end()))
                    edited.push_back(at);
                break;
            case NCLineCollectionChangeTypeInsertion:
                // A line inserted among the lines that came, or next to them, joins their run.
                if (!shiftAt)
                    shiftAt = at;
                else if (delta < 0 || at < *shiftAt || at > *shiftAt + static_cast<uint64_t>(delta))
                    return false;
                ++delta;
                editedSinceLastShift.clear();
                for (uint64_t& index : edited)
                    if (index >= at) ++index;
                break;
            case NCLineCollectionChangeTypeRemoval:
                // The line just after the lines that went, or just before them, joins their
                // run; a line that came and goes again leaves the run shorter.
                if (!shiftAt) {
                    shiftAt = at;
                } else if (delta > 0) {
                    if (at < *shiftAt || at >= *shiftAt + static_cast<uint64_t>(delta) ||
                        delta == 1)
                        return false;
                } else if (at + 1 == *shiftAt) {
                    shiftAt = at;
                } else if (at != *shiftAt) {
                    return false;
                }
                --delta;
                editedSinceLastShift.clear();
                std::erase(edited, at);
                for (uint64_t& index : edited)
                    if (index > at) --index;
                break;
            default:
                return false;
        }
    }
    const uint64_t count = lines.countOfLines();
    if (!shiftAt) {
        // Texts edited in place, none declaring anything new (references rewritten on several
        // lines after a line came or went): only those lines changed, whatever their number.
        if (edited.empty() || !lines.declarationLinesKnown()) return false;
        for (uint64_t index : edited)
            if (index >= count || !lines.keepsItsDeclaration(index)) return false;
        for (uint64_t index : edited) out.changed.addIndex(index);
        out.rebuildStartIndex = out.changed.firstIndex();
        out.textsEditedInPlace = true;
        return true;
    }
    // A line that declares now changes the variables of the lines after it: that is the
    // whole pass's work; an edited line that declares the name it declared before only gives
    // it a new value.
    const NSRange run{*shiftAt, static_cast<uint64_t>(delta > 0 ? delta : -delta)};
    if (delta > 0)
        for (uint64_t index = run.location; index < NSMaxRange(run); ++index)
            if (isDeclarationAt(lines, static_cast<int64_t>(index))) return false;
    for (uint64_t index : edited)
        if (index >= count || !lines.keepsItsDeclaration(index)) return false;
    for (uint64_t index : edited) out.changed.addIndex(index);
    // The lines that came, or the line that now follows those that went.
    if (delta > 0)
        out.changed.addIndexesInRange(run);
    else if (*shiftAt < count)
        out.changed.addIndex(*shiftAt);
    (delta > 0 ? out.inserted : out.removed).addIndexesInRange(run);
    out.rebuildStartIndex = std::min<uint64_t>(*shiftAt, out.changed.firstIndex());
    out.lineShift = static_cast<int32_t>(delta);
    out.shiftIndex = *shiftAt;
    return true;
}

std::optional<std::u16string> NCLineReferencesSnapshot::identifierForLineReference(
    const std::u16string& key) const {
    auto found = identifiers.find(key);
    if (found == identifiers.end()) return std::nullopt;
    return found->second;
}

std::optional<uint64_t> NCLineReferencesSnapshot::lineIndexForLineReference(
    const std::u16string& key) const {
    auto found = indexes.find(key);
    if (found == indexes.end()) return std::nullopt;
    return found->second;
}
