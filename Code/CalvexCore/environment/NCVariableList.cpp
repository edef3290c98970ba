/*
 * Keeps each variable twice, in a vector that holds the order of adding and in a map by address
 * that rejects duplicates, and mirrors the enabled ones into the foundation variable list, which
 * does the name resolution. Lookups ask the foundation list and then map the wrapper it finds back
 * to the shared pointer held by this list or an ancestor. Variables report renames, aliases,
 * values and enabling through the variableDid methods, which notify the delegate. All but the
 * value report also move the state indicator.
 */
#include "NCVariableList.h"

#include <algorithm>
#include <cstdio>

#include "NBFStandardVariables.h"
#include "NCUtilityFunctions.h"
#include "NCVariable.h"

// Only the foundation parent is set and m_parentList stays empty, so allVariables lists none of
// the standard variables, and variableWithName returns one only if this list's own map holds its
// wrapper.
std::shared_ptr<NCVariableList> NCVariableList::listWithStandardVariables() {
    auto list = std::make_shared<NCVariableList>();
    NBFVariableListSetParentList(list->nbfVariableList(),
                                 NBFStandardVariablesGetSharedListReference());
    return list;
}

void NCVariableList::addVariable(const std::shared_ptr<NCVariable>& variable) {
    if (!variable) return;
    // A disabled variable joins the set but not the foundation list, so evaluation cannot find it
    // until variableDidChangeEnabledState adds it.
    addVariableWithoutAddingToNBFVariableList(variable);
    if (variable->enabled()) NBFVariableListAddVariable(m_nbfVariableList, variable->nbfVariable());
}

void NCVariableList::addVariableWithoutAddingToNBFVariableList(
    const std::shared_ptr<NCVariable>& variable) {
    if (!variable) return;
    // Adding the same variable twice leaves a single vector entry, but still points it at this
    // list and moves the state indicator.
    if (m_variablesByAddress.emplace(variable.get(), variable).second)
        m_variables.push_back(variable);
    variable->setVariableList(this);
    registerStateChange();
}

void NCVariableList::removeAllVariables() {
    NBFVariableListRemoveAll(m_nbfVariableList);
    // A variable that has since been added to another list keeps its pointer to that list.
    for (const auto& variable : m_variables)
        if (variable->variableList() == this) variable->setVariableList(nullptr);
    m_variables.clear();
    m_variablesByAddress.clear();
    registerStateChange();
}

std::optional<std::u16string> NCVariableList::valueOfVariableWithName(
    const std::u16string& name) const {
    auto variable = variableWithName(name);
    return variable ? variable->value() : std::nullopt;
}

void NCVariableList::variableDidAddAlias(NCVariable* variable, const std::u16string&) {
    registerStateChange();
    if (m_delegate) m_delegate->variableDidUpdateInVariableList(variable, this);
}

void NCVariableList::variableDidUpdateNameTo(NCVariable* variable,
                                             const std::optional<std::u16string>& from,
                                             const std::u16string& to) {
    // Renaming to the same name is ignored; a variable that had no name before always counts as
    // changed.
    if (from && *from == to) return;
    registerStateChange();
    if (m_delegate) m_delegate->variableDidUpdateInVariableList(variable, this);
}

void NCVariableList::variableDidUpdateValue(NCVariable* variable,
                                            const std::optional<std::u16string>&) {
    // The state indicator is not moved for a value change; only the delegate hears of it.
    if (m_delegate) m_delegate->variableDidUpdateInVariableList(variable, this);
}

void NCVariableList::variableDidChangeEnabledState(NCVariable* variable, bool enabled) {
    registerStateChange();
    // Enabling only changes foundation membership; the variable stays in m_variables either way.
    if (enabled)
        NBFVariableListAddVariable(m_nbfVariableList, variable->nbfVariable());
    else
        NBFVariableListRemoveVariable(m_nbfVariableList, variable->nbfVariable());
    if (m_delegate) m_delegate->variableDidUpdateInVariableList(variable, this);
}

void NCVariableList::removeVariable(const std::shared_ptr<NCVariable>& variable) {
    if (!variable) return;
    // The variable leaves the foundation list even if this set never held it; the vector is erased
    // only when the map had it, so the two stay in step.
    NBFVariableListRemoveVariable(m_nbfVariableList, variable->nbfVariable());
    if (m_variablesByAddress.erase(variable.get()))
        m_variables.erase(std::remove(m_variables.begin(), m_variables.end(), variable),
                          m_variables.end());
    if (variable->variableList() == this) variable->setVariableList(nullptr);
    registerStateChange();
}

std::shared_ptr<NCVariable> NCVariableList::variableWithName(const std::u16string& name,
                                                             bool caseInsensitive,
                                                             bool searchParentList) const {
    NBF::Ref<NBF::String> string = NCNBFStringFromNSStringReference(name);
    bool exactCase = false, foundInParent = false;
    NBFVariableRef found = NBFVariableListFindVariableByName(m_nbfVariableList, string.get(),
                                                             &exactCase, &foundInParent);
    // For example, with "Rate" held and "rate" asked without case-insensitivity, exactCase is
    // false and the result is none.
    if (!found || (!caseInsensitive && !exactCase) || (!searchParentList && foundInParent))
        return nullptr;
    auto* wrapper = static_cast<NCVariable*>(NBFVariableGetWrapperObject(found));
    if (!wrapper) return nullptr;
    // The wrapper is searched in this list's map and then each ancestor's, nearest first; a
    // foundation variable with no wrapper, or one no list in the chain holds, gives none.
    for (const NCVariableList* list = this; list; list = list->parentList().get())
        if (auto held = list->m_variablesByAddress.find(wrapper);
            held != list->m_variablesByAddress.end())
            return held->second;
    return nullptr;
}

void NCVariableList::setValue(const std::u16string& value, const std::u16string& name) {
    // A match in any case, even in a parent list, is updated in place; only when there is none is
    // a new variable added to this list.
    if (auto variable = variableWithName(name)) {
        variable->setValue(value);
        return;
    }
    addVariable(NCVariable::variableWithName(name, value));
}

std::vector<std::shared_ptr<NCVariable>> NCVariableList::allVariables() const {
    std::vector<std::shared_ptr<NCVariable>> all;
    // A name held by both this list and a parent appears twice, this list's copy first.
    for (const NCVariableList* list = this; list; list = list->parentList().get())
        all.insert(all.end(), list->m_variables.begin(), list->m_variables.end());
    return all;
}

std::vector<std::u16string> NCVariableList::variableNames() const {
    std::vector<std::u16string> names;
    // Only this list's variables are listed, and those without a name are skipped.
    for (const auto& variable : m_variables)
        if (auto name = variable->name()) names.push_back(*name);
    return names;
}

std::vector<std::u16string> NCVariableList::aliasesOfVariableWithName(
    const std::u16string& name) const {
    auto variable = variableWithName(name);
    return variable ? variable->aliases() : std::vector<std::u16string>();
}

void NCVariableList::addVariableWithName(const std::u16string& name, const std::u16string& value) {
    addVariable(NCVariable::variableWithName(name, value));
}

void NCVariableList::addAlias(const std::u16string& alias, const std::u16string& name) {
    if (auto variable = variableWithName(name)) variable->addAlias(alias);
}

std::u16string NCVariableList::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::u16string text = u"<NCVariableList: ";
    // The pointer text is ASCII, so each byte is widened to one UTF-16 unit.
    for (const char* c = address; *c; ++c) text.push_back(static_cast<char16_t>(*c));
    text += u">(\n";
    for (const auto& variable : m_variables) text += variable->description() + u"\n";
    return text + u")\n";
}
