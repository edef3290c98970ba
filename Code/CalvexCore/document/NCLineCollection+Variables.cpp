// The collection's line variables: each declared name becomes a variable of the document's own
// list, owned by the lines that declare it, and leaves the list when no line declares it.
#include <algorithm>
#include <set>
#include <unordered_map>

#include "NCLineCollection.h"
#include "NCLineCollectionVariable.h"
#include "NCLineExpression.h"

namespace {

// The document's own list; without an environment of its own the collection has no line
// variables, so none leak into the process's list.
std::shared_ptr<NCVariableList> documentVariables(const NCLineCollection& collection) {
    std::shared_ptr<NCEnvironment> environment = collection.environment();
    return environment ? environment->variables() : nullptr;
}

std::optional<std::u16string> declaredName(const NCLine& line) {
    if (line.lineType() != NCLineExpressionTypeVariableDeclaration) return std::nullopt;
    std::shared_ptr<NCLineVariableDeclaration> declaration = line.variableDeclaration();
    if (!declaration || !declaration->name() || declaration->name()->empty()) return std::nullopt;
    return declaration->name();
}

int32_t scopeLocation(uint64_t index) {
    return static_cast<int32_t>(std::min<uint64_t>(index, NBFRangeLengthMax - 1));
}

}  // namespace

std::vector<std::shared_ptr<NCLine>> NCLineCollection::linesDeclaringVariableWithName(
    const std::u16string& name) const {
    std::vector<std::shared_ptr<NCLine>> lines;
    const uint64_t count = countOfLines();
    for (uint64_t index = 0; index < count; ++index) {
        std::shared_ptr<NCLine> line = lineAtIndex(index);
        if (!line) continue;
        std::optional<std::u16string> declared = declaredName(*line);
        if (declared && *declared == name) lines.push_back(std::move(line));
    }
    return lines;
}

namespace {

// A line declaring a name, where it stands in the collection; the declaration holds the name.
struct DeclaringLine {
    uint64_t position;
    std::shared_ptr<NCLine> line;
    std::shared_ptr<NCLineVariableDeclaration> declaration;
    const std::u16string& name() const { return *declaration->name(); }
};

// The name a line declares, read in place: the declaration is kept, the name not copied. The
// type is asked first, so most lines of a document cost no more than that.
std::shared_ptr<NCLineVariableDeclaration> namedDeclarationOf(const NCLine& line) {
    if (line.lineType() != NCLineExpressionTypeVariableDeclaration) return nullptr;
    std::shared_ptr<NCLineVariableDeclaration> declaration = line.variableDeclaration();
    if (!declaration || !declaration->name() || declaration->name()->empty()) return nullptr;
    return declaration;
}

using DeclaringLinesByName =
    std::unordered_map<std::u16string, std::vector<std::shared_ptr<NCLine>>>;

// Every declared name with its declaring lines in order, from one walk over the lines: asking
// line by line for each variable would walk the document once per variable.
DeclaringLinesByName declaringLinesByName(const std::vector<DeclaringLine>& declaring) {
    DeclaringLinesByName byName;
    for (const DeclaringLine& each : declaring) byName[each.name()].push_back(each.line);
    return byName;
}

void setOwners(NCLineCollectionVariable& variable,
               const std::vector<std::shared_ptr<NCLine>>& owners) {
    variable.beginBatchOwnerLinesChange();
    variable.removeAllOwnerLines();
    // Later ranges override: the first declaration governs from the top, each later one from
    // its own line on.
    for (size_t i = 0; i < owners.size(); ++i) {
        const int32_t location = i == 0 ? 0 : scopeLocation(owners[i]->index());
        variable.addOwnerLine(owners[i], NBFRangeMake(location, NBFRangeLengthMax));
    }
    variable.endBatchOwnerLineChange();
}

const std::vector<std::shared_ptr<NCLine>>& ownersIn(const DeclaringLinesByName& byName,
                                                     const NCLineCollectionVariable& variable) {
    static const std::vector<std::shared_ptr<NCLine>> none;
    std::optional<std::u16string> name = variable.name();
    if (!name) return none;
    auto found = byName.find(*name);
    return found == byName.end() ? none : found->second;
}

}  // namespace

void NCLineCollection::updateLineCollectionVariableOwnership(NCLineCollectionVariable& variable) {
    std::vector<std::shared_ptr<NCLine>> owners;
    if (std::optional<std::u16string> name = variable.name())
        owners = linesDeclaringVariableWithName(*name);
    setOwners(variable, owners);
}

void NCLineCollection::removeVariableIfNeeded(
    const std::shared_ptr<NCLineCollectionVariable>& variable) {
    if (!variable || variable->countOfOwnerLines() > 0) return;
    if (std::shared_ptr<NCVariableList> variables = documentVariables(*this))
        variables->removeVariable(variable);
}

std::shared_ptr<NCLineCollectionVariable> NCLineCollection::lineCollectionVariableWithName(
    const std::u16string& name, bool exactCase) const {
    std::shared_ptr<NCVariableList> variables = documentVariables(*this);
    if (!variables) return nullptr;
    std::shared_ptr<NCVariable> variable =
        exactCase ? variables->variableWithExactCaseName(name) : variables->variableWithName(name);
    return std::dynamic_pointer_cast<NCLineCollectionVariable>(variable);
}

bool NCLineCollection::updateInternalVariableListWithChangesAtLineIndexes(
    const NSIndexSet& indexes) {
    std::shared_ptr<NCVariableList> variables = documentVariables(*this);
    if (!variables) return false;
    bool listChanged = false;
    std::set<std::u16string> knownNames;
    std::vector<std::shared_ptr<NCLineCollectionVariable>> removals;
    // One walk over the lines finds every declaration, for the owners and for the new names.
    std::vector<DeclaringLine> declaring;
    uint64_t count = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        count = m_lines.size();
        for (uint64_t position = 0; position < count; ++position)
            if (const std::shared_ptr<NCLine>& line = m_lines[position])
                if (auto declaration = namedDeclarationOf(*line))
                    declaring.push_back({position, line, std::move(declaration)});
    }
    const DeclaringLinesByName byName = declaringLinesByName(declaring);
    for (const std::shared_ptr<NCVariable>& member : variables->variables()) {
        auto variable = std::dynamic_pointer_cast<NCLineCollectionVariable>(member);
        if (!variable) continue;
        setOwners(*variable, ownersIn(byName, *variable));
        if (variable->countOfOwnerLines() == 0) {
            removals.push_back(variable);
            listChanged = true;
        }
        if (std::optional<std::u16string> name = variable->name()) knownNames.insert(*name);
    }
    for (const auto& variable : removals) removeVariableIfNeeded(variable);

    // The names new to the list, in the order of the changed lines declaring them: those lines
    // are among the declarations the walk found.
    for (const DeclaringLine& each : declaring) {
        if (!indexes.containsIndex(each.position) || knownNames.count(each.name())) continue;
        auto variable = std::make_shared<NCLineCollectionVariable>(each.name(), nullptr);
        setOwners(*variable, ownersIn(byName, *variable));
        variables->addVariable(variable);
        knownNames.insert(each.name());
        listChanged = true;
    }
    // A changed index past the last line names none, as the collection warns.
    if (!indexes.empty() && indexes.lastIndex() >= count)
        for (uint64_t index : indexes.indexes())
            if (index >= count) lineAtIndex(index);
    return listChanged;
}

const NCLineCollection::LineVariables& NCLineCollection::lineVariables() const {
    std::shared_ptr<NCVariableList> list = documentVariables(*this);
    LineVariables& known = m_lineVariables;
    if (list && known.list.lock() == list && known.state == list->stateIndicator()) return known;
    known = LineVariables();
    known.lowerCaseNames.emplace();
    if (!list) return known;
    known.list = list;
    known.state = list->stateIndicator();
    for (const std::shared_ptr<NCVariable>& member : list->variables()) {
        auto variable = std::dynamic_pointer_cast<NCLineCollectionVariable>(member);
        if (!variable) continue;
        known.variables.push_back(variable);
        std::optional<std::u16string> name = variable->name();
        if (!name) continue;
        known.byExactName[*name] = variable.get();
        if (!known.lowerCaseNames) continue;
        if (std::optional<std::u16string> folded = asciiFolded(std::move(*name)))
            known.lowerCaseNames->push_back(std::move(*folded));
        else
            known.lowerCaseNames.reset();
    }
    return known;
}

std::shared_ptr<NCLine> NCLineCollection::appendedDeclaration(
    const NCLineCollectionChangedIndexes& indexes, std::optional<std::u16string>& name) {
    const uint64_t count = countOfLines();
    if (!m_declarationLinesKnown || count < 2 || indexes.inserted.count() != 1 ||
        !indexes.removed.empty() || indexes.changed.count() != 1 ||
        !indexes.externalDependencyChanged.empty() || indexes.inserted.firstIndex() != count - 1 ||
        indexes.changed.firstIndex() != count - 1)
        return nullptr;
    std::shared_ptr<NCLine> line = lineAtIndex(count - 1);
    name = line ? declaredName(*line) : std::nullopt;
    if (!name || m_declarationLines.count(line.get())) return nullptr;
    return line;
}

bool NCLineCollection::appendDeclarationOfDeclaredVariable(
    const NCLineCollectionChangedIndexes& indexes) {
    const uint64_t count = countOfLines();
    std::optional<std::u16string> name;
    std::shared_ptr<NCLine> line = appendedDeclaration(indexes, name);
    if (!line) return false;
    const LineVariables& known = lineVariables();
    auto found = known.byExactName.find(*name);
    if (found == known.byExactName.end()) return false;
    NCLineCollectionVariable& variable = *found->second;
    if (appendOwnerToDeclaredVariable(variable, line, *name)) return true;
    // The owners must be this collection's lines where they stand, all before the new one, as
    // a walk over the lines would find them; anything else is left to that walk.
    std::vector<std::shared_ptr<NCLine>> owners = variable.owners();
    if (owners.empty()) return false;
    for (const std::shared_ptr<NCLine>& owner : owners)
        if (owner->index() >= count - 1 || lineAtIndex(owner->index()) != owner ||
            declaredName(*owner) != name)
            return false;
    std::sort(owners.begin(), owners.end(),
              [](const std::shared_ptr<NCLine>& a, const std::shared_ptr<NCLine>& b) {
                  return a->index() < b->index();
              });
    owners.push_back(line);
    setOwners(variable, owners);
    m_declarationLinesByName[*name].push_back(line.get());
    m_declarationLines.emplace(line.get(), std::move(*name));
    return true;
}

bool NCLineCollection::appendDeclarationOfNewVariable(const NCLineCollectionChangedIndexes& indexes,
                                                      NSIndexSet& readers) {
    std::optional<std::u16string> name;
    std::shared_ptr<NCLine> line = appendedDeclaration(indexes, name);
    if (!line) return false;
    auto declaring = m_declarationLinesByName.find(*name);
    if (declaring != m_declarationLinesByName.end() && !declaring->second.empty()) return false;
    std::shared_ptr<NCVariableList> variables = documentVariables(*this);
    if (!variables || lineVariables().byExactName.count(*name)) return false;
    // The lines that may read the new variable are those whose text names it in any letter
    // case; only an ASCII name is folded here.
    std::optional<std::u16string> folded = asciiFolded(*name);
    if (!folded) return false;
    const std::optional<std::vector<std::u16string>> names(std::in_place, 1, *folded);
    for (const std::shared_ptr<NCLine>& other : lines())
        if (other != line && mayUseAnyOf(*other, names)) readers.addIndex(other->index());
    auto variable = std::make_shared<NCLineCollectionVariable>(*name, nullptr);
    setOwners(*variable, {line});
    variables->addVariable(variable);
    m_declarationLinesByName[*name].push_back(line.get());
    m_declarationLines.emplace(line.get(), std::move(*name));
    return true;
}

bool NCLineCollection::appendOwnerToDeclaredVariable(NCLineCollectionVariable& variable,
                                                     const std::shared_ptr<NCLine>& line,
                                                     const std::u16string& name) {
    // The variable's owners are the lines the last walk found declaring the name, the last of
    // them still where it stood, declaring it, and governing every line after it.
    auto declaring = m_declarationLinesByName.find(name);
    if (declaring == m_declarationLinesByName.end() || declaring->second.empty() ||
        declaring->second.size() != variable.countOfOwnerLines())
        return false;
    const NCLine* last = declaring->second.back();
    const uint64_t at = line->index();
    if (last->index() >= at || lineAtIndex(last->index()).get() != last ||
        declaredName(*last) != name || variable.ownerLineForLineAtIndex(at) != last ||
        !variable.appendOwnerLine(line, scopeLocation(at)))
        return false;
    declaring->second.push_back(line.get());
    m_declarationLines.emplace(line.get(), name);
    return true;
}

void NCLineCollection::shiftLineVariables(uint64_t index, int32_t delta) {
    for (const auto& variable : lineVariables().variables) variable->shiftLineIndexes(index, delta);
}
