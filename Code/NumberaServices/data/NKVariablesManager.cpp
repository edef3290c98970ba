/*
 * Manages the user's variables on top of a core variable list. The manager keeps its own ordered
 * array of the variables it added or loaded, mirrors each of them into the core list, and acts as
 * the list's delegate so that changes made there are posted as notifications. Variables are read
 * from and written to a property-list file under NKVariables, together with version information; a
 * file that was read only in part is noted and set aside before the next save. Names are checked
 * against the core list, values are evaluated with the shared evaluator, and each variable's text
 * follows the current decimal and grouping characters.
 */
#include "NKVariablesManager.h"

#include <algorithm>
#include <filesystem>

#include "NCEvaluator.h"
#include "NCExpression.h"
#include "NCResult.h"
#include "NKNotifications.h"
#include "NKTextHelpers.h"
#include "NSLocalizedString.h"

namespace {

// Only the first %@ is replaced; a format without one is returned unchanged.
std::u16string replaceFormat(std::u16string format, const std::u16string& argument) {
    if (auto at = format.find(u"%@"); at != std::u16string::npos) format.replace(at, 2, argument);
    return format;
}

// Covers ASCII space, tab and line ends, the no-break space, the range from en quad to hair space,
// the line and paragraph separators, and the ideographic space.
bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x00A0 || c == 0x2028 ||
           c == 0x2029 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

// Refuses an empty name and a name of more than one word; trims surrounding spaces.
bool validateName(std::u16string& name, NSError* error) {
    while (!name.empty() && isSpace(name.front())) name.erase(name.begin());
    while (!name.empty() && isSpace(name.back())) name.pop_back();
    // A name made only of spaces counts as empty once it is trimmed.
    if (name.empty()) {
        if (error)
            *error = NSError::withDomain(
                NSCocoaErrorDomain, NSKeyValueValidationError,
                NSLocalizedString(u"A variable must have a name."),
                NSLocalizedString(u"Please give the variable a name and try again."));
        return false;
    }
    // Any space left after trimming lies inside the name, so the name has more than one word.
    if (std::any_of(name.begin(), name.end(), isSpace)) {
        if (error)
            *error = NSError::withDomain(
                NSCocoaErrorDomain, NSKeyValueValidationError,
                NSLocalizedString(u"A variable cannot have more than one word."),
                NSLocalizedString(u"Please do not use a space in your variable name."));
        return false;
    }
    return true;
}

// Only strings, integers and booleans map to a property. Any other kind sets ok to false, and the
// caller then discards the returned value.
NCVariableProperty propertyOf(const NCPropertyListValue& value, bool* ok) {
    *ok = true;
    switch (value.kind()) {
        case NCPropertyListValue::Kind::String:
            return value.string();
        case NCPropertyListValue::Kind::Integer:
            return value.integer();
        case NCPropertyListValue::Kind::Boolean:
            return value.boolean();
        default:
            break;
    }
    *ok = false;
    return false;
}

PlistPtr plistOf(const NCVariableProperty& property) {
    namespace plf = PropertyListFile;
    if (auto text = std::get_if<std::u16string>(&property)) return plf::string(*text);
    if (auto number = std::get_if<int64_t>(&property)) return plf::integer(*number);
    if (auto flag = std::get_if<bool>(&property)) return plf::boolean(*flag);
    // Anything that is not text, a number or a flag is taken to be a list of strings and written
    // as an array.
    PlistPtr array = plf::array();
    for (const auto& item : std::get<std::vector<std::u16string>>(property))
        plf::append(array.get(), plf::string(item));
    return array;
}

}  // namespace

NKVariablesManager::NKVariablesManager(std::shared_ptr<NCVariableList> variableList,
                                       std::shared_ptr<NCUnitCollection> unitCollection,
                                       NotificationCenter* center)
    : m_unitCollection(std::move(unitCollection)),
      m_variableList(variableList ? std::move(variableList) : std::make_shared<NCVariableList>()),
      m_center(center ? center : &NotificationCenter::defaultCenter()) {
    becomeDelegateOfVariableList();
}

NKVariablesManager::~NKVariablesManager() { leaveVariableList(); }

void NKVariablesManager::becomeDelegateOfVariableList() {
    if (m_variableList) m_variableList->setDelegate(this);
}

void NKVariablesManager::leaveVariableList() {
    // Another manager may have taken the list over since: its delegate stays.
    if (m_variableList && m_variableList->delegate() == this) m_variableList->setDelegate(nullptr);
}

void NKVariablesManager::setVariableList(std::shared_ptr<NCVariableList> list) {
    // Passing the current list again does nothing, so the manager does not give up and retake its
    // own delegate role.
    if (list == m_variableList) return;
    leaveVariableList();
    m_variableList = std::move(list);
    becomeDelegateOfVariableList();
}

void NKVariablesManager::post(const char* name, const std::shared_ptr<NCVariable>& variable) {
    m_center->post(name, this, variable);
}

bool NKVariablesManager::coreListHoldsName(const std::u16string& name) const {
    // The core list is asked rather than m_variablesArray, so names that others put there, such as
    // the stocks, also count as taken.
    return m_variableList->variableWithName(name, false, false) != nullptr;
}

void NKVariablesManager::loadDefaults() {
    const std::pair<const char16_t*, const char16_t*> defaults[] = {
        {u"k", u"1000"}, {u"M", u"1000000"}, {u"G", u"1000000000"}};
    // Adds k, M and G as plain variables when those names are free. Notifications are switched off
    // around each add, so the defaults arrive silently.
    for (const auto& [name, value] : defaults) {
        m_postsNotifications = false;
        if (!coreListHoldsName(name)) {
            auto variable = NCVariable::variableWithName(name, value, 0, nullptr);
            variable->setType(0);
            variable->setEnabled(true);
            addVariable(variable);
        }
        m_postsNotifications = true;
    }
}

std::shared_ptr<NCVariable> NKVariablesManager::variableFromDictionaryRepresentation(
    const NCPropertyListValue& dictionary, const NCUnitCollection* units) {
    // Anything other than a dictionary yields no variable.
    if (!dictionary.isDictionary()) return nullptr;
    std::map<std::u16string, NCVariableProperty> properties;
    for (const auto& [key, value] : dictionary.dictionary()) {
        // Aliases are the units' and documents' business; a stored list is not read back.
        if (!value || key == u"aliases") continue;
        bool ok = false;
        NCVariableProperty property = propertyOf(*value, &ok);
        if (ok) properties.emplace(key, std::move(property));
    }
    // Without a unit collection, the unit identifier is dropped and the variable is built against
    // an empty unit manager, so it comes back without a unit.
    if (!units) {
        properties.erase(u"unitIdentifier");
        NCNewUnitManager none;
        return NCVariable::variableWithDictionaryRepresentation(properties, none);
    }
    return NCVariable::variableWithDictionaryRepresentation(properties, *units);
}

bool NKVariablesManager::loadFromPath(const std::string& path) {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link still counts as present and is read
    // below. A missing file returns false without a warning.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) return false;
    std::string reason;
    auto root = NCPropertyListValue::readFromFile(path, &reason);
    // An unreadable file and a root that is not a dictionary both return false and are noted, so
    // the next save moves the file aside before writing.
    if (!root || !root->isDictionary()) {
        if (root) reason = "the property list is not a dictionary";
        NKLogLine("Warning: Variables file '" + path + "' could not be read (" + reason +
                  "); it is kept and set aside before the next save");
        m_partlyRead.note(path);
        return false;
    }
    auto list = root->valueForKey(u"NKVariables");
    // A readable dictionary without the list returns true: the file was read, but it holds nothing
    // usable.
    if (!list || !list->isArray()) {
        NKLogLine("Warning: Variables file '" + path +
                  "' holds no list of variables; it is kept and set aside before the next save");
        m_partlyRead.note(path);
        return true;
    }
    // Each entry is handled on its own. A bad or duplicate entry is skipped and marks the file as
    // partly read, while the rest still loads.
    for (const auto& entry : list->array()) {
        auto variable =
            entry ? variableFromDictionaryRepresentation(*entry, m_unitCollection.get()) : nullptr;
        if (!variable) {
            NKLogLine("Warning: skipping a stored variable without a name");
            m_partlyRead.note(path);
            continue;
        }
        const std::u16string name = variable->name().value_or(u"");
        // A name already in the core list, such as a default added earlier, wins over the stored
        // variable.
        if (coreListHoldsName(name)) {
            NKLogLine("Trying to add variable " + NKUTF8(name) + " when it already exits");
            m_partlyRead.note(path);
            continue;
        }
        convertToLocale(*variable);
        // Loaded variables go straight into both lists without passing through addVariable, so no
        // notification is posted for them.
        m_variablesArray.push_back(variable);
        m_variableList->addVariable(variable);
    }
    return true;
}

bool NKVariablesManager::saveToPath(const std::string& path,
                                    const std::optional<NKVersionInfo>& versionInfo,
                                    NSError* error) {
    // Both a path and version information are required; otherwise nothing is written.
    if (path.empty() || !versionInfo) {
        NKLogLine("Warning: Not saving variables without " +
                  std::string(path.empty() ? "a file path" : "version information"));
        return false;
    }
    namespace plf = PropertyListFile;
    PlistPtr root = plf::dictionary();
    PlistPtr list = plf::array();
    // Only the variables in m_variablesArray are written, in their order; variables that others
    // put into the core list are not.
    for (const auto& variable : m_variablesArray) {
        PlistPtr entry = plf::dictionary();
        for (const auto& [key, property] : variable->dictionaryRepresentation())
            plf::set(entry.get(), NKUTF8(key), plistOf(property));
        plf::append(list.get(), std::move(entry));
    }
    plf::set(root.get(), "NKVariables", std::move(list));
    plf::set(root.get(), NKVersionInfoKey, NKVersionInfoPlist(*versionInfo));
    // A partly read file is moved aside first; if that fails, the write is skipped and false is
    // returned.
    if (!m_partlyRead.setAsideBeforeWriting(path, error) ||
        !plf::writeAtomically(path, root.get(), error)) {
        NKLogLine("Warning: Could not save variables datasource to file '" + path + "'");
        return false;
    }
    return true;
}

void NKVariablesManager::convertToLocale(NCVariable& variable) const {
    variable.convertToLocaleWithDecimalPoint(m_variableLocale.decimalPointChar,
                                             m_variableLocale.groupingChar);
}

void NKVariablesManager::setLocale(NCSimpleLocale locale) {
    // An equal locale changes nothing and posts nothing.
    if (locale == m_variableLocale) return;
    m_variableLocale = locale;
    // Values are stored locale-free; each variable's text, as the user reads and types it, is
    // in the user's characters.
    for (const auto& variable : m_variablesArray) convertToLocale(*variable);
    // The notification is posted once, after every variable has been converted, with the manager
    // as its object.
    m_center->post(NKVariablesLocaleChanged, this, this);
}

std::shared_ptr<NCVariable> NKVariablesManager::variableNamed(const std::u16string& name) const {
    // Only the manager's own array is searched, not the core list.
    for (const auto& variable : m_variablesArray)
        if (variable->name() == name) return variable;
    return nullptr;
}

bool NKVariablesManager::addVariable(const std::shared_ptr<NCVariable>& variable) {
    if (!variable) return false;
    // The conversion happens before the name check, so a rejected variable is still left in the
    // current locale.
    convertToLocale(*variable);
    const std::u16string name = variable->name().value_or(u"");
    if (coreListHoldsName(name)) {
        NKLogLine("Warning: Trying to add a new variable named " + NKUTF8(name) +
                  " when one already exists under that name");
        return false;
    }
    // The variable goes into the core list and then onto the end of the manager's array. Observers
    // hear of it only while m_postsNotifications is on.
    m_variableList->addVariable(variable);
    m_variablesArray.push_back(variable);
    if (m_postsNotifications) post(NKVariableWasAdded, variable);
    return true;
}

void NKVariablesManager::addVariableNamed(const std::u16string& name) {
    if (coreListHoldsName(name)) return;
    // New variables start at the value 1.0.
    auto variable = NCVariable::variableWithName(name, u"1.0", 0, nullptr);
    variable->setType(0);
    variable->setEnabled(true);
    addVariable(variable);
}

std::shared_ptr<NCVariable> NKVariablesManager::standardVariable() const {
    const std::u16string base = NSLocalizedString(u"Default Variable Name");
    std::u16string name = base;
    // Tries the localised base name first, then base1, base2 and so on. For example, with
    // "Variable" and "Variable1" taken, the result is "Variable2".
    if (coreListHoldsName(name)) {
        for (int number = 1; number <= 99998; ++number) {
            name = base + NKUTF16(std::to_string(number));
            if (!coreListHoldsName(name)) break;
        }
    }
    // The variable is only built here; it is not added to either list.
    auto variable = NCVariable::variableWithName(name, u"1.0", 0, nullptr);
    variable->setType(0);
    variable->setEnabled(true);
    return variable;
}

void NKVariablesManager::moveVariable(const std::shared_ptr<NCVariable>& variable, uint64_t index) {
    auto found = std::find(m_variablesArray.begin(), m_variablesArray.end(), variable);
    if (found == m_variablesArray.end()) return;
    // An index inside the array moves the variable to that index; any index past the end moves it
    // to the end.
    if (index < m_variablesArray.size()) {
        // When the variable is already at that index nothing moves, but the notification below is
        // still posted.
        if (m_variablesArray[index] != variable) {
            m_variablesArray.erase(found);
            // The array is one shorter after the erase, hence the min. For example, moving a in
            // [a,b,c] to index 2 erases it to give [b,c], then inserts at min(2,2)=2, giving
            // [b,c,a].
            m_variablesArray.insert(
                m_variablesArray.begin() +
                    static_cast<std::ptrdiff_t>(std::min<uint64_t>(index, m_variablesArray.size())),
                variable);
        }
    } else {
        m_variablesArray.erase(found);
        m_variablesArray.push_back(variable);
    }
    post(NKVariableWasMoved, variable);
}

void NKVariablesManager::deleteVariable(const std::shared_ptr<NCVariable>& variable) {
    if (!variable) return;
    // The variable is removed from both lists and announced, whether or not the manager held it.
    m_variableList->removeVariable(variable);
    std::erase(m_variablesArray, variable);
    post(NKVariableWasRemoved, variable);
}

bool NKVariablesManager::renameVariable(const std::shared_ptr<NCVariable>& variable,
                                        const std::u16string& newName, NSError* error) {
    std::u16string name = newName;
    // The name is trimmed and checked without filling error; a rejected name gets the general
    // "Invalid name" error below.
    if (variable && validateName(name, nullptr)) {
        // Duplicates are checked only against the manager's own variables, and the variable itself
        // is among them, so renaming a variable to its current name is refused.
        for (const auto& other : m_variablesArray) {
            if (other->name() == name) {
                if (error)
                    *error = NSError::withDomain(
                        NSCocoaErrorDomain, NSKeyValueValidationError,
                        replaceFormat(NSLocalizedString(u"There is already a variable named '%@'."),
                                      name),
                        NSLocalizedString(
                            u"Please give the variable a different name and try again."));
                return false;
            }
        }
        // The core list announces the new name.
        if (variable->changeName(name)) return true;
    }
    if (error)
        *error = NSError::withDomain(
            NSCocoaErrorDomain, NSKeyValueValidationError, NSLocalizedString(u"Invalid name"),
            NSLocalizedString(u"Try renaming the variable to something else."));
    return false;
}

bool NKVariablesManager::setValueOfVariable(const std::shared_ptr<NCVariable>& variable,
                                            const std::u16string& value, NSError* error) {
    auto evaluator = NCEvaluator::sharedEvaluator();
    std::shared_ptr<NCResult> result;
    if (variable && evaluator) {
        // An empty value is evaluated as 1.0, and the expression is read with the user's locale
        // characters.
        auto expression = NCExpression::create(value.empty() ? u"1.0" : value, m_variableLocale);
        result = evaluator->evaluateExpression(expression);
    }
    // A missing variable, a missing evaluator, and a result that is not a plain value are all
    // reported as an invalid value.
    if (!result || result->resultType() != NCResultTypeValue) {
        if (error)
            *error = NSError::withDomain(NSCocoaErrorDomain, NSKeyValueValidationError,
                                         NSLocalizedString(u"Invalid value"),
                                         NSLocalizedString(u"Please enter a number or a "
                                                           u"calculation and try again."));
        return false;
    }
    // The core list announces the new value.
    variable->setResultValue(result);
    return true;
}

void NKVariablesManager::variableDidUpdateInVariableList(NCVariable* variable,
                                                         NCVariableList* list) {
    if (!variable || !list) return;
    // Observers are handed the variable itself. Every variable of the list is found there,
    // the stocks' too, which the stocks manager puts into the list without the manager.
    for (const auto& held : list->variables()) {
        if (held.get() != variable) continue;
        post(NKVariableWasModified, held);
        return;
    }
}
