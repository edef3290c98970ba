/*
 * Wraps a foundation unit collection with two maps guarded by one mutex: one from identifier to
 * unit object, and one from clashing name to chosen identifier. Foundation calls are made outside
 * the lock. Counts come from the foundation, while listing and identifier lookup use the map, so a
 * unit without an identifier sits in the foundation but is never returned. Name lookup checks the
 * clash map first; otherwise it asks the foundation for its best match and maps that match back by
 * identifier.
 */
#include "NCUnitCollection.h"

#include <unicode/uchar.h>

#include "NCEnvironment.h"
#include "NCUtilityFunctions.h"

// Null when no environment is current.
std::shared_ptr<NCUnitCollection> NCUnitCollection::sharedManager() {
    std::shared_ptr<NCEnvironment> environment = NCEnvironment::current();
    return environment ? environment->unitManager() : nullptr;
}

std::shared_ptr<NCUnitCollection> NCUnitCollection::create() {
    return std::make_shared<NCNewUnitManager>();
}

void NCUnitCollection::removeUnitWithIdentifier(const std::u16string& identifier) {
    if (auto unit = unitWithIdentifier(identifier)) removeUnit(unit);
}

NCNewUnitManager::NCNewUnitManager() : unitCollection(NBFUnitCollectionCreate()) {}

NCNewUnitManager::~NCNewUnitManager() { NBFUnitCollectionRelease(unitCollection); }

std::shared_ptr<NCNewUnitManager> NCNewUnitManager::sharedManager() {
    // Created once, on the first call; function-local static initialisation is thread-safe.
    static const std::shared_ptr<NCNewUnitManager> shared = std::make_shared<NCNewUnitManager>();
    return shared;
}

uint64_t NCNewUnitManager::countOfUnits() const {
    return static_cast<uint64_t>(NBFUnitCollectionGetCountOfUnits(unitCollection));
}

std::vector<std::shared_ptr<NCUnit>> NCNewUnitManager::allUnits() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::shared_ptr<NCUnit>> units;
    units.reserve(unitsByIdentifier.size());
    for (const auto& entry : unitsByIdentifier) units.push_back(entry.second);
    return units;
}

// Null units are skipped on both sides, and a unit whose identifier is already mapped replaces the
// earlier map entry.
void NCNewUnitManager::addUnits(const std::vector<std::shared_ptr<NCUnit>>& units) {
    if (units.empty()) return;
    std::vector<NBFUnitContainerRef> containers;
    containers.reserve(units.size());
    for (const auto& unit : units)
        if (unit) containers.push_back(unit->nbfUnitContainer());
    NBFUnitCollectionAddUnits(unitCollection, containers.data(),
                              static_cast<int32_t>(containers.size()));
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& unit : units)
        if (unit && unit->identifier()) unitsByIdentifier[*unit->identifier()] = unit;
}

// The map entry is erased by identifier, whichever unit holds it now.
void NCNewUnitManager::removeUnit(const std::shared_ptr<NCUnit>& unit) {
    if (!unit) return;
    NBFUnitCollectionRemoveUnit(unitCollection, unit->nbfUnitContainer());
    std::lock_guard<std::mutex> lock(mutex);
    if (unit->identifier()) unitsByIdentifier.erase(*unit->identifier());
}

uint64_t NCNewUnitManager::countUnitsOfType(NCUnitType type) const {
    // Types without a foundation number answer 0.
    if (!NCUnitTypeHasNBFUnitType(type)) return 0;
    return static_cast<uint64_t>(
        NBFUnitCollectionGetCountOfUnitsWithType(unitCollection, NCUnitTypeToNBFUnitType(type)));
}

// Scans the whole map under the lock.
std::vector<std::shared_ptr<NCUnit>> NCNewUnitManager::unitsOfType(NCUnitType type) const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::shared_ptr<NCUnit>> units;
    for (const auto& entry : unitsByIdentifier)
        if (entry.second->type() == type) units.push_back(entry.second);
    return units;
}

std::shared_ptr<NCUnit> NCNewUnitManager::unitWithName(
    const std::optional<std::u16string>& name) const {
    if (!name || name->empty()) return nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A name chosen through setDefaultUnitForClashingName wins; if its unit is no longer
        // mapped, the word search below runs instead.
        auto clash = nameClashIdentifiersByName.find(*name);
        if (clash != nameClashIdentifiersByName.end()) {
            auto found = unitsByIdentifier.find(clash->second);
            if (found != unitsByIdentifier.end()) return found->second;
        }
    }
    std::vector<NBF::Ref<NBF::String>> words;
    size_t start = 0;
    // Splits the name on blank characters and skips empty runs: "km  per h" gives "km", "per" and
    // "h".
    while (start < name->size()) {
        size_t end = start;
        while (end < name->size() && !u_isblank((*name)[end])) ++end;
        if (end > start)
            words.push_back(NCNBFStringFromNSStringReference(name->substr(start, end - start)));
        start = end + 1;
    }
    if (words.empty()) return nullptr;
    std::vector<NBFStringRef> wordRefs;
    for (const auto& word : words) wordRefs.push_back(word.get());
    NBF::Ref<NBF::UnitContainer> top = NBFUnitCollectionFindTopUnitMatchingWords(
        unitCollection, wordRefs, nullptr, nullptr, nullptr);
    if (!top) return nullptr;
    // The foundation's match is mapped back by identifier, so this answers null if that unit was
    // not added with one.
    return unitWithIdentifier(NBFUTF8ToUTF16(NBFUnitContainerGetIdentifier_cpp(top.get())));
}

std::shared_ptr<NCUnit> NCNewUnitManager::unitWithIdentifier(
    const std::u16string& identifier) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = unitsByIdentifier.find(identifier);
    return found == unitsByIdentifier.end() ? nullptr : found->second;
}

void NCNewUnitManager::setDefaultUnitForClashingName(const std::shared_ptr<NCUnit>& unit,
                                                     const std::u16string& name) {
    if (!unit || !unit->identifier()) return;
    std::shared_ptr<NCUnit> previous;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto clash = nameClashIdentifiersByName.find(name);
        if (clash != nameClashIdentifiersByName.end()) {
            auto found = unitsByIdentifier.find(clash->second);
            if (found != unitsByIdentifier.end()) previous = found->second;
        }
        // An earlier choice for the same name is replaced. After the lock is released, the earlier
        // unit loses the internal tie-break point and the new one gains it.
        nameClashIdentifiersByName[name] = *unit->identifier();
    }
    if (previous) previous->setInternalAmbiguousTieBreakFactor(0);
    unit->setInternalAmbiguousTieBreakFactor(1);
}

void NCNewUnitManager::setDefaultUnitForType(const std::shared_ptr<NCUnit>& unit, NCUnitType type) {
    if (!NCUnitTypeHasNBFUnitType(type)) return;
    // A null unit passes a null container to the foundation.
    NBFUnitCollectionSetBaseUnit(unitCollection, NCUnitTypeToNBFUnitType(type),
                                 unit ? unit->nbfUnitContainer() : nullptr);
}
