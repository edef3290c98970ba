// The collection's dependency graph: built from the lines' references and the line variables
// they use, and asked which lines to evaluate, and in what order, after a change.
#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "NCExpressionParser.h"
#include "NCLineCollection.h"
#include "NCLineCollectionVariable.h"

namespace {

// References up to this many lines past the end get edges, to lines that may come.
constexpr int64_t kReferenceReachPastEnd = 1000;
// Lines of one rebuild whose declarations are looked up one by one in the scope maps; a rebuild
// of more reads each variable's owners once instead.
constexpr size_t kScopeMapLookups = 256;

std::set<int64_t> valuesOf(const std::optional<NCIndexSet>& set, int64_t offset = 0) {
    std::set<int64_t> values;
    if (set)
        for (const auto& index : *set) values.insert(index->integerValue() + offset);
    return values;
}

std::set<uint32_t> graphIndexesOf(const NSIndexSet& indexes) {
    std::set<uint32_t> result;
    for (uint64_t index : indexes.indexes())
        if (index <= std::numeric_limits<uint32_t>::max())
            result.insert(static_cast<uint32_t>(index));
    return result;
}

}  // namespace

bool NCLineCollection::mayUseAnyOf(NCLine& line,
                                   const std::optional<std::vector<std::u16string>>& names) {
    if (!names) return true;
    if (names->empty()) return false;
    std::shared_ptr<NCExpression> evaluable = line.evaluableExpression();
    if (!evaluable) return true;
    const std::optional<std::u16string>& text = evaluable->stringForEvaluation();
    if (!text) return true;
    return textMayNameAnyOf(*text, *names);
}

bool NCLineCollection::textMayNameAnyOf(std::u16string_view text,
                                        const std::vector<std::u16string>& names) {
    // Compared in place, each letter lowered as it is read: asked of every line of a document
    // whenever its variables change, a lowered copy of each text cost a copy per line.
    const auto lowered = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    };
    // The lowered characters the text holds, read in the same walk that looks past ASCII: a
    // name with a character the text lacks is not in it, which rules out most names of most
    // lines without a search.
    uint64_t present[2] = {0, 0};
    for (char16_t c : text) {
        if (c >= 0x80) return true;
        c = lowered(c);
        present[c >> 6] |= uint64_t{1} << (c & 63);
    }
    const auto holdsEveryCharacterOf = [&present](const std::u16string& name) {
        return std::all_of(name.begin(), name.end(), [&present](char16_t c) {
            return c < 0x80 && ((present[c >> 6] >> (c & 63)) & 1);
        });
    };
    for (const std::u16string& name : names) {
        if (name.size() > text.size() || !holdsEveryCharacterOf(name)) continue;
        for (size_t at = 0; at + name.size() <= text.size(); ++at) {
            size_t matched = 0;
            while (matched < name.size() && lowered(text[at + matched]) == name[matched]) ++matched;
            if (matched == name.size()) return true;
        }
    }
    return false;
}

std::optional<std::u16string> NCLineCollection::asciiFolded(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= 0x80) return std::nullopt;
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
    }
    return text;
}

void NCLineCollection::registerVariable(const std::shared_ptr<NCLineCollectionVariable>& variable,
                                        uint64_t undeclarationForLineAtIndex) {
    if (variable) m_variablesPendingRemoval[variable] = undeclarationForLineAtIndex;
}

std::vector<std::shared_ptr<NCLineCollectionVariable>>
NCLineCollection::directLineCollectionVariableReferencesForLine(NCLine& line) const {
    std::vector<std::shared_ptr<NCLineCollectionVariable>> found;
    std::shared_ptr<NCEnvironment> environment = this->environment();
    std::shared_ptr<NCVariableList> variables = environment ? environment->variables() : nullptr;
    if (!variables) return found;
    for (const std::u16string& name : line.variableReferences()) {
        auto variable =
            std::dynamic_pointer_cast<NCLineCollectionVariable>(variables->variableWithName(name));
        if (variable && std::find(found.begin(), found.end(), variable) == found.end())
            found.push_back(variable);
    }
    return found;
}

void NCLineCollection::rebuildDependencyGraphForLinesAtIndexes(const NSIndexSet& indexes) {
    rebuildDependencyGraphForLinesAtIndexes(indexes, indexes);
}

void NCLineCollection::rebuildDependencyGraphForLinesAtIndexes(const NSIndexSet& starting,
                                                               const NSIndexSet& rebuilt,
                                                               VariableOwnerIndexes* keptOwners) {
    NBFDependencyGraphRef graph = dependencyGraph();
    const uint64_t count = countOfLines();
    // Lines still to build from; an edge that already existed ends the walk there, so cycles
    // end too. An explicit stack keeps a long chain of references off the thread's stack.
    std::vector<std::shared_ptr<NCLine>> pending;
    const std::optional<std::vector<std::u16string>>& variableNames =
        lineVariables().lowerCaseNames;
    // A variable is used by many lines: its owners are looked up once per rebuild, in order.
    VariableOwnerIndexes ownOwnerIndexes;
    VariableOwnerIndexes& ownerIndexes = keptOwners ? *keptOwners : ownOwnerIndexes;
    auto ownerIndexesOf = [&](const std::shared_ptr<NCLineCollectionVariable>& variable)
        -> const std::vector<uint64_t>& {
        auto [entry, added] = ownerIndexes.try_emplace(variable.get());
        if (added) {
            const std::vector<uint64_t>& owners = variable->ownerIndexes();
            entry->second.assign(owners.begin(),
                                 std::upper_bound(owners.begin(), owners.end(),
                                                  uint64_t{std::numeric_limits<uint32_t>::max()}));
        }
        return entry->second;
    };
    // The declaration governing a line's scope. The first lines rebuilt look it up in the
    // variable's scope map, which inserted and removed lines move by themselves (a Return need
    // not read every declaration's index); past that, or with owners kept across rebuilds, each
    // variable's owners are read once, in order, and searched. The map's owner is the one the
    // search finds: the first declaration governs from the top, each later one from its line on.
    size_t lookups = 0;
    auto governingOwner = [&](const std::shared_ptr<NCLineCollectionVariable>& variable,
                              uint64_t scope) -> std::optional<uint64_t> {
        if (!keptOwners && lookups < kScopeMapLookups && !ownerIndexes.count(variable.get())) {
            ++lookups;
            if (const NCLine* owner = variable->ownerLineForLineAtIndex(scope)) {
                const uint64_t at = owner->index();
                if (at <= std::numeric_limits<uint32_t>::max()) return at;
            }
        }
        const std::vector<uint64_t>& owners = ownerIndexesOf(variable);
        if (owners.empty()) return std::nullopt;
        auto governing = std::upper_bound(owners.begin(), owners.end(), scope);
        if (governing != owners.begin()) --governing;
        return *governing;
    };
    // Whether every line the current line reads was answered as read in this pass.
    bool readsOnlyAnswered = true;
    auto addEdge = [&](uint32_t source, int64_t target, uint32_t mask) {
        readsOnlyAnswered = readsOnlyAnswered && target < static_cast<int64_t>(source) &&
                            m_answeredAsRead.size() > static_cast<uint64_t>(target) &&
                            m_answeredAsRead[static_cast<uint64_t>(target)];
        // A target among the lines being rebuilt is built on its own turn (or was already).
        if (NBFDependencyGraphAddDependency(graph, source, static_cast<uint32_t>(target), mask) &&
            static_cast<uint64_t>(target) < count &&
            !rebuilt.containsIndex(static_cast<uint64_t>(target)))
            if (std::shared_ptr<NCLine> next = lineAtIndex(static_cast<uint64_t>(target)))
                pending.push_back(std::move(next));
    };
    for (uint64_t start : starting.indexes()) {
        if (start >= count || start > std::numeric_limits<uint32_t>::max()) break;
        NBFDependencyGraphRemoveAllDependenciesForLine(graph, static_cast<uint32_t>(start));
        pending.push_back(lineAtIndex(start));
        while (!pending.empty()) {
            std::shared_ptr<NCLine> line = std::move(pending.back());
            pending.pop_back();
            if (!line) continue;
            const uint32_t source = static_cast<uint32_t>(line->index());
            readsOnlyAnswered = true;
            const std::set<int64_t> absolute = valuesOf(line->directAbsoluteLineReferenceIndexes());
            const std::set<int64_t> relative = valuesOf(line->directRelativeLineReferenceIndexes(),
                                                        static_cast<int64_t>(line->index()));
            // Every target of either kind, ascending.
            std::set<int64_t> targets = absolute;
            targets.insert(relative.begin(), relative.end());
            bool ungraphed = false, pastTheGraph = false;
            for (int64_t target : targets) {
                pastTheGraph |= target >= static_cast<int64_t>(count) + kReferenceReachPastEnd;
                ungraphed |= target < 0 || target == static_cast<int64_t>(source) || pastTheGraph;
                const uint32_t mask = (absolute.count(target) ? NBFDependencyTypeAbsolute : 0) |
                                      (relative.count(target) ? NBFDependencyTypeRelative : 0);
                if (target < 0 || target >= static_cast<int64_t>(count) + kReferenceReachPastEnd)
                    continue;
                addEdge(source, target, mask);
            }
            if (ungraphed)
                m_linesWithUngraphedReferences.insert(line.get());
            else
                m_linesWithUngraphedReferences.erase(line.get());
            if (pastTheGraph)
                m_linesReferringPastTheGraph.insert(line.get());
            else
                m_linesReferringPastTheGraph.erase(line.get());
            // A line reads each variable's value from the one declaration that governs the
            // line's scope: an edge to every declaration would make each line of a document
            // that redefines a variable line after line depend on all the others, a quadratic
            // graph and one cycle through a running total's lines.
            if (mayUseAnyOf(*line, variableNames)) {
                const uint64_t scope = line->variableScopeIndex();
                for (const auto& variable : directLineCollectionVariableReferencesForLine(*line)) {
                    if (const std::optional<uint64_t> governing = governingOwner(variable, scope))
                        addEdge(source, static_cast<int64_t>(*governing),
                                NBFDependencyTypeVariable);
                    auto undeclared = m_variablesPendingRemoval.find(variable);
                    if (undeclared != m_variablesPendingRemoval.end() &&
                        undeclared->second < std::numeric_limits<uint32_t>::max())
                        addEdge(source, static_cast<int64_t>(undeclared->second),
                                NBFDependencyTypeVariable);
                }
            }
            if (m_answeringAsRead && source == start)
                answerAsRead(line, readsOnlyAnswered && !ungraphed);
        }
    }
}

void NCLineCollection::answerAsRead(const std::shared_ptr<NCLine>& line, bool readsOnlyAnswered) {
    // Every line it reads has its answer of this pass, made from lines answered before them
    // in turn: the answer is the one the pass would give after the whole graph. Its tokens
    // serve the evaluation as they served the reading, and go after it as after any pass.
    const uint64_t index = line->index();
    if (readsOnlyAnswered && index < m_answeredAsRead.size()) {
        const bool wasEvaluating = m_evaluating;
        m_evaluating = true;
        evaluateLine(line);
        m_evaluating = wasEvaluating;
        m_answeredAsRead[index] = true;
        m_linesAnsweredAsRead.addIndex(index);
    }
    line->letTokensGo();
}

void NCLineCollection::rebuildDependencyGraphForLinesOnAndAfterIndex(uint64_t start) {
    if (start == static_cast<uint64_t>(NSNotFound)) return;
    NBFDependencyGraphRef graph = dependencyGraph();
    const uint64_t count = countOfLines();
    if (count > start) {
        if (count <= std::numeric_limits<uint32_t>::max())
            NBFDependencyGraphRemoveAllDependenciesForLinesOnAndAfterIndex(
                graph, static_cast<uint32_t>(count));
        rebuildDependencyGraphForLinesAtIndexes(NSIndexSet(NSRange{start, count - start}));
    } else if (start == 0) {
        NBFDependencyGraphRemoveAllDependenciesForLinesOnAndAfterIndex(graph, 0);
    }
}

NSIndexSet NCLineCollection::shiftDependencyGraph(uint64_t index, int32_t delta) {
    NSIndexSet stale;
    if (index > std::numeric_limits<uint32_t>::max()) return stale;
    for (uint32_t line : NBFDependencyGraphShiftNodesAtIndex(dependencyGraph(),
                                                             static_cast<uint32_t>(index), delta))
        stale.addIndex(line);
    // A moved line whose reference has no edge may reach a line now, or another one.
    for (const NCLine* line : m_linesWithUngraphedReferences)
        if (line->index() >= index && line->index() != static_cast<uint64_t>(NSNotFound))
            stale.addIndex(line->index());
    // With one line more, a reference far past the last line may come within the graph's
    // bound, wherever its line stands.
    if (delta > 0) stale.addIndexes(linesReferringPastTheGraph());
    return stale;
}

NSIndexSet NCLineCollection::linesReferringPastTheGraph() const {
    NSIndexSet indexes;
    const uint64_t count = countOfLines();
    for (const NCLine* line : m_linesReferringPastTheGraph)
        if (line->index() < count) indexes.addIndex(line->index());
    return indexes;
}

std::vector<uint32_t> NCLineCollection::dependentEvaluationOrderForLinesAtIndexes(
    const NSIndexSet& indexes, std::vector<uint32_t>* loopMembers) {
    return NBFDependencyGraphGetEvaluationOrderForNodeIndexes(dependencyGraph(),
                                                              graphIndexesOf(indexes), loopMembers);
}

NSIndexSet NCLineCollection::indexesOfLinesDependingOnLinesAtIndexes(const NSIndexSet& indexes) {
    NSIndexSet dependents;
    for (uint32_t index : dependentEvaluationOrderForLinesAtIndexes(indexes))
        dependents.addIndex(index);
    dependents.removeIndexes(indexes);
    return dependents;
}

NSIndexSet NCLineCollection::indexesOfLinesDependingOnLineAtIndex(uint64_t index) {
    return indexesOfLinesDependingOnLinesAtIndexes(NSIndexSet(index));
}

NSIndexSet NCLineCollection::lineIndexesDirectlyDependingOnIndexesInRange(NSRange range,
                                                                          uint32_t mask) const {
    NSIndexSet result;
    NBFDependencyGraphRef graph = dependencyGraph();
    // Grown only when a line has more dependents than it holds: the range may span the whole
    // document, so the buffer must not be sized by the node count on every call.
    std::vector<uint32_t> indexes(16);
    std::vector<NBFDependencyTypeMask> masks(indexes.size());
    const uint64_t end = std::min<uint64_t>(range.location + range.length,
                                            uint64_t(std::numeric_limits<uint32_t>::max()) + 1);
    for (uint64_t index = range.location; index < end; ++index) {
        uint32_t found = 0;
        while ((found = NBFDependencyGraphGetDirectDependents(
                    graph, static_cast<uint32_t>(index), indexes.data(), masks.data(),
                    static_cast<uint32_t>(indexes.size()))) == indexes.size()) {
            indexes.resize(indexes.size() * 2);
            masks.resize(indexes.size());
        }
        for (uint32_t i = 0; i < found; ++i)
            if (masks[i] & mask) result.addIndex(indexes[i]);
    }
    return result;
}

NSIndexSet NCLineCollection::lineIndexesWithDependenciesMatchingTypeMask(uint32_t mask,
                                                                         uint64_t index) const {
    NSIndexSet result;
    if (index > std::numeric_limits<uint32_t>::max()) return result;
    for (const auto& line : linesWithDependenciesMatchingTypeMask(mask, index))
        result.addIndex(line->index());
    return result;
}

NSIndexSet NCLineCollection::lineIndexesWithDependenciesMatchingTypeMask(
    uint32_t mask, const NSIndexSet& indexes) const {
    NSIndexSet result;
    for (uint64_t index : indexes.indexes())
        result.addIndexes(lineIndexesWithDependenciesMatchingTypeMask(mask, index));
    return result;
}

std::vector<std::shared_ptr<NCLine>> NCLineCollection::linesWithDependenciesMatchingTypeMask(
    uint32_t mask, uint64_t index) const {
    std::vector<std::shared_ptr<NCLine>> lines;
    if (index > std::numeric_limits<uint32_t>::max()) return lines;
    NBFDependencyGraphRef graph = dependencyGraph();
    const uint32_t at = static_cast<uint32_t>(index);
    const uint32_t count = NBFDependencyGraphGetCountOfDependenciesCrossingIndex(graph, at);
    std::vector<uint32_t> sources(count);
    std::vector<NBFDependencyTypeMask> masks(count);
    const uint32_t found = NBFDependencyGraphGetIndexesWithDependenciesCrossingIndex(
        graph, at, sources.data(), masks.data(), count);
    for (uint32_t i = 0; i < found; ++i)
        if (masks[i] & mask)
            if (std::shared_ptr<NCLine> line = lineAtIndex(sources[i])) lines.push_back(line);
    return lines;
}

std::vector<std::shared_ptr<NCLine>> NCLineCollection::linesWithDependenciesCrossingLineIndex(
    uint64_t index) const {
    return linesWithDependenciesMatchingTypeMask(NBFDependencyTypeQueryAll, index);
}
