/*
 * Keeps the unit catalogue in two places: a map of every loaded unit by identifier, and the unit
 * collection the evaluator works with. Loading a units file fills both, while loading currencies
 * fills only the map. setUnitEnabled moves units into and out of the collection. The preference
 * choices are handed to the parser at load time, so changing them affects only later loads.
 */
#include "NKUnitsManager.h"

#include "NCUnitType.h"
#include "NCUnitsFileParser.h"

NKUnitsManager::NKUnitsManager()
    : m_ncUnitManager(NCUnitCollection::create()),
      m_preferences(NCUnitsPreferences::defaultPreferences()) {}

void NKUnitsManager::loadUnitsFromFile(const std::string& unitsFile,
                                       const std::optional<std::string>& localizationFile,
                                       const std::optional<std::string>& fallbackLocalizationFile) {
    // Absent localisation files are passed to the parser as empty paths.
    auto loaded =
        NCUnitsFileParser::readUnitsFile(unitsFile, localizationFile.value_or(""),
                                         fallbackLocalizationFile.value_or(""), m_preferences);
    if (!loaded) return;
    for (const auto& unit : loaded->units())
        if (unit && unit->identifier()) m_unitsByIdentifier[*unit->identifier()] = unit;
    m_ncUnitManager->addContentsOfLoadedUnitsFile(*loaded);
}

void NKUnitsManager::loadCurrenciesFromLocalizationFile(const std::string& path) {
    // Currency units loaded here go only into the map; they reach the collection through
    // setUnitEnabled.
    if (m_ncUnitManager->countUnitsOfType(NCUnitTypeCurrency) > 0) return;
    for (const auto& unit : NCUnitsFileParser::loadCurrencyUnitsFromLocalizationFile(path))
        if (unit && unit->identifier()) m_unitsByIdentifier[*unit->identifier()] = unit;
}

std::shared_ptr<NCUnit> NKUnitsManager::unitWithIdentifier(const std::u16string& identifier) const {
    auto found = m_unitsByIdentifier.find(identifier);
    return found == m_unitsByIdentifier.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<NCUnit>> NKUnitsManager::allUnits() const {
    std::vector<std::shared_ptr<NCUnit>> units;
    units.reserve(m_unitsByIdentifier.size());
    // The units come out in identifier order, as the map keeps them.
    for (const auto& [identifier, unit] : m_unitsByIdentifier) units.push_back(unit);
    return units;
}

void NKUnitsManager::setUnitEnabled(const std::shared_ptr<NCUnit>& unit, bool enabled) {
    if (!unit) return;
    if (enabled)
        m_ncUnitManager->addUnit(unit);
    else
        m_ncUnitManager->removeUnit(unit);
}

void NKUnitsManager::setUnitsEnabled(bool enabled) {
    // Currency units are left as they are.
    for (const auto& unit : allUnits())
        if (unit->type() != NCUnitTypeCurrency) setUnitEnabled(unit, enabled);
}

std::optional<std::u16string> NKUnitsManager::unitsPreferenceOptionForPreferenceName(
    const std::u16string& name) const {
    auto found = m_preferences.find(name);
    if (found == m_preferences.end()) return std::nullopt;
    return found->second;
}
