/*
 * Keeps a catalogue of unit containers behind one shared_mutex: the list of held units, an index
 * of them by unit type, one base unit per type, three link tables keyed by unit identifier, and a
 * search index kept in step with the list. Writers take the lock exclusively and most of them bump
 * a change counter; readers take it shared, and the Get functions hand back the held pointer
 * without a new reference, while Copy retains. Link calls fill the unity table and a scale-ordered
 * set that the less-or-equal lookup reads, and SI links add an exponent table. Removal finds a
 * unit by identifier, then drops type, base and link entries only once that object is no longer
 * held, and finally puts back into the index any other unit with the same identifier. Searches
 * read index entries for a word list and split them into exact matches and case-tolerant
 * candidates.
 */
#include "NBFUnitCollection.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>

#include "NBFNumber.h"
#include "NBFUnitSearchIndex.h"

namespace {

using UnitRef = NBF::Ref<NBF::UnitContainer>;

// A relative in a scale-ordered link set. The scalar is a snapshot taken when the link is
// made, so the set's order cannot change under it when a unit's fraction is later replaced.
struct OrderedUnitItem {
    UnitRef unit;
    // Made in addLinks from the member's scalar and adopted, so each item owns its own number.
    NBF::Ref<NBF::Number> scalar;
};

// Ascending scalar; items of equal scalar are one item. Also compares against a bare value.
struct OrderedUnitItem_lt {
    using is_transparent = void;
    bool operator()(const OrderedUnitItem& a, const OrderedUnitItem& b) const {
        return m_apm_compare_mt(a.scalar->mapmRef(), b.scalar->mapmRef()) < 0;
    }
    // These two overloads, together with is_transparent, let upper_bound take a bare M_APM without
    // building an item.
    bool operator()(const OrderedUnitItem& a, M_APM value) const {
        return m_apm_compare_mt(a.scalar->mapmRef(), value) < 0;
    }
    bool operator()(M_APM value, const OrderedUnitItem& b) const {
        return m_apm_compare_mt(value, b.scalar->mapmRef()) < 0;
    }
};

typedef std::set<OrderedUnitItem, OrderedUnitItem_lt> OrderedUnitSet;

const std::string& identifierOf(NBFUnitContainerRef unit) {
    return NBFUnitContainerGetIdentifier_cpp(unit);
}

}  // namespace

// Every field except changes and searchIndex is read and written only under lock; changes is
// atomic, so it is read without the lock.
struct NBFUnitCollection : NBF::Object<NBFUnitCollection> {
    mutable std::shared_mutex lock;
    std::vector<UnitRef> units;
    std::multimap<NBFUnitType, NBFUnitContainerRef> unitsByType;  // borrowed from units
    // One base unit per type; an addition only fills an empty slot, and SetBaseUnit may replace
    // it.
    std::map<NBFUnitType, UnitRef> baseUnits;
    // Identifier of a unit, then exponent, then linked unit; one unit per exponent, and a later
    // link replaces the earlier one.
    std::map<std::string, std::map<int8_t, UnitRef>> siExponentLinks;
    // Identifier of a unit, then its relatives ordered by scalar, the unit itself included.
    std::map<std::string, OrderedUnitSet> orderedLinks;
    // Identifier, then the unit it is linked to, which may be the unit itself.
    std::map<std::string, UnitRef> unityLinks;
    NBFUnitSearchIndexRef const searchIndex = NBFUnitSearchIndexCreate();
    // Lets callers notice a change by comparing counts taken at two moments.
    std::atomic<uint64_t> changes{0};

    ~NBFUnitCollection() override { NBFUnitSearchIndexRelease(searchIndex); }

    // Linear scan comparing identifier strings; the caller holds the lock.
    bool holdsIdentifier(const std::string& identifier) const {
        return std::any_of(units.begin(), units.end(), [&](const UnitRef& held) {
            return identifierOf(held.get()) == identifier;
        });
    }

    void addLinks(NBFUnitContainerRef unit, NBFUnitContainerRef linkedUnit) {
        // The linked unit always maps to unit and replaces any earlier entry, while unit maps to
        // itself only if it had no entry: after linking km to m and then cm to m, "km" and "cm"
        // both map to m and "m" maps to m.
        unityLinks[identifierOf(linkedUnit)] = UnitRef::retainOf(unit);
        unityLinks.try_emplace(identifierOf(unit), UnitRef::retainOf(unit));
        // Both members go into the set under unit's identifier; when an item with an equal scalar
        // is already there, the insert keeps that item and drops the new one.
        OrderedUnitSet& ordered = orderedLinks[identifierOf(unit)];
        for (NBFUnitContainerRef member : {linkedUnit, unit}) {
            ordered.insert({UnitRef::retainOf(member),
                            NBF::Ref<NBF::Number>::adopt(NBFNumberCreateWithMAPM(
                                NBFUnitContainerGetScalarMAPM(member), NBFNumberTypeNumber))});
        }
    }

    // Links hold their units, so a removed unit must not stay reachable through them. Links
    // kept under its identifier go only when no other held unit has that identifier.
    void dropLinks(NBFUnitContainerRef removed) {
        const std::string& identifier = identifierOf(removed);
        // The removed unit has already been erased from units, so this asks whether another held
        // unit still carries the identifier.
        if (!holdsIdentifier(identifier)) {
            siExponentLinks.erase(identifier);
            orderedLinks.erase(identifier);
            unityLinks.erase(identifier);
        }
        // Entries pointing at the removed object are erased everywhere, even those under an
        // identifier that is kept, since the unit can be a relative of other units.
        for (auto& [key, byExponent] : siExponentLinks)
            std::erase_if(byExponent,
                          [&](const auto& entry) { return entry.second.get() == removed; });
        for (auto& [key, ordered] : orderedLinks)
            std::erase_if(ordered,
                          [&](const OrderedUnitItem& item) { return item.unit.get() == removed; });
        std::erase_if(unityLinks, [&](const auto& entry) { return entry.second.get() == removed; });
    }
};

NBFUnitCollectionRef NBFUnitCollectionCreate() { return new NBFUnitCollection(); }

NBFUnitCollectionRef NBFUnitCollectionRetain(NBFUnitCollectionRef collection) {
    return NBF::retain(collection);
}

void NBFUnitCollectionRelease(NBFUnitCollectionRef collection) { NBF::release(collection); }

void NBFUnitCollectionAddUnits(NBFUnitCollectionRef collection, NBFUnitContainerRef const* units,
                               int32_t count) {
    // A null array or a count below one leaves the collection and the change count untouched.
    if (!collection || !units || count < 1) return;
    // The index is updated under the collection's lock too (always taken first), so a removal
    // racing this addition finds the unit either nowhere or both in the list and the index.
    std::unique_lock guard(collection->lock);
    for (int32_t i = 0; i < count; ++i) {
        NBFUnitContainerRef unit = units[i];
        if (!unit) continue;
        // Adding the same unit again makes a second entry holding its own reference.
        collection->units.push_back(UnitRef::retainOf(unit));
        NBFUnitType type = NBFUnitContainerGetUnitType(unit);
        collection->unitsByType.emplace(type, unit);
        // The first base unit of a type stays; later base units of that type are held but do not
        // take its place.
        if (!collection->baseUnits.count(type) && NBFUnitContainerIsBaseUnit(unit))
            collection->baseUnits.emplace(type, UnitRef::retainOf(unit));
    }
    // The whole array goes to the index in one call, still under the collection's lock.
    NBFUnitSearchIndexAddUnits(collection->searchIndex, units, count);
    // Bumped once per call, whatever number of units were added.
    ++collection->changes;
}

void NBFUnitCollectionAddUnit(NBFUnitCollectionRef collection, NBFUnitContainerRef unit) {
    NBFUnitCollectionAddUnits(collection, &unit, 1);
}

void NBFUnitCollectionRemoveUnit(NBFUnitCollectionRef collection, NBFUnitContainerRef unit) {
    if (!collection || !unit) return;
    UnitRef removed;
    {
        std::unique_lock guard(collection->lock);
        auto& units = collection->units;
        // Matched by identifier, not by object: the first held unit with the argument's identifier
        // is removed, even if it is another object, and only that one entry goes per call.
        auto held = std::find_if(units.begin(), units.end(), [&](const UnitRef& candidate) {
            return identifierOf(candidate.get()) == identifierOf(unit);
        });
        if (held == units.end()) return;
        // Bumped only when a unit was found.
        ++collection->changes;
        // The list's reference moves into removed, so the unit stays alive through the link and
        // index clean-up below even when it was its last holder.
        removed = std::move(*held);
        units.erase(held);
        // Found by object: the entry's type is that of the fraction the unit had when added.
        auto& byType = collection->unitsByType;
        auto entry = std::find_if(byType.begin(), byType.end(),
                                  [&](const auto& item) { return item.second == removed.get(); });
        if (entry != byType.end()) byType.erase(entry);
        // A unit added twice stays the base unit and keeps its links while it is still held.
        bool stillHeld = std::any_of(units.begin(), units.end(), [&](const UnitRef& other) {
            return other.get() == removed.get();
        });
        if (!stillHeld) {
            std::erase_if(collection->baseUnits,
                          [&](const auto& item) { return item.second.get() == removed.get(); });
            collection->dropLinks(removed.get());
        }

        NBFUnitSearchIndexRef index = collection->searchIndex;
        NBFUnitSearchIndexRemoveUnit(index, removed.get());
        // The index tells units apart by identifier: another held unit with this identifier
        // lost its names with the removed one's and gets them back.
        for (const UnitRef& other : units)
            if (identifierOf(other.get()) == identifierOf(removed.get()))
                NBFUnitSearchIndexAddUnit(index, other.get());
    }
}

// Null gives 0, the same as a collection that has never changed.
uint64_t NBFUnitCollectionGetChangeCount(NBFUnitCollectionRef collection) {
    return collection ? collection->changes.load() : 0;
}

int32_t NBFUnitCollectionGetCountOfUnits(NBFUnitCollectionRef collection) {
    if (!collection) return 0;
    std::shared_lock guard(collection->lock);
    // Counts entries, so a unit added twice counts twice.
    return static_cast<int32_t>(collection->units.size());
}

int32_t NBFUnitCollectionGetCountOfUnitsWithType(NBFUnitCollectionRef collection,
                                                 NBFUnitType type) {
    if (!collection) return 0;
    std::shared_lock guard(collection->lock);
    return static_cast<int32_t>(collection->unitsByType.count(type));
}

void NBFUnitCollectionSetBaseUnit(NBFUnitCollectionRef collection, NBFUnitType type,
                                  NBFUnitContainerRef unit) {
    if (!collection) return;
    std::unique_lock guard(collection->lock);
    // A null unit clears the type's slot; neither case changes the change count, and the unit need
    // not be in the list.
    if (unit)
        collection->baseUnits[type] = UnitRef::retainOf(unit);
    else
        collection->baseUnits.erase(type);
}

NBFUnitContainerRef NBFUnitCollectionGetBaseUnit(NBFUnitCollectionRef collection,
                                                 NBFUnitType type) {
    if (!collection) return nullptr;
    std::shared_lock guard(collection->lock);
    auto found = collection->baseUnits.find(type);
    // No new reference: the pointer is the one the collection holds.
    return found == collection->baseUnits.end() ? nullptr : found->second.get();
}

NBFUnitContainerRef NBFUnitCollectionCopyBaseUnit(NBFUnitCollectionRef collection,
                                                  NBFUnitType type) {
    if (!collection) return nullptr;
    std::shared_lock guard(collection->lock);
    auto found = collection->baseUnits.find(type);
    // Retained under the lock; the caller owns one reference and releases it.
    return found == collection->baseUnits.end() ? nullptr : NBF::retain(found->second.get());
}

void NBFUnitCollectionAddSIExponentLink(NBFUnitCollectionRef collection, NBFUnitContainerRef unit,
                                        NBFUnitContainerRef linkedUnit, int8_t exponent) {
    if (!collection || !unit || !linkedUnit) return;
    // A link needs both scalars, since the ordered set snapshots them; without one nothing is
    // recorded.
    if (!NBFUnitContainerGetScalarMAPM(unit) || !NBFUnitContainerGetScalarMAPM(linkedUnit)) return;
    std::unique_lock guard(collection->lock);
    // Keyed by unit's identifier, so every held unit with that identifier shares the entry.
    collection->siExponentLinks[identifierOf(unit)][exponent] = UnitRef::retainOf(linkedUnit);
    collection->addLinks(unit, linkedUnit);
}

void NBFUnitCollectionAddNonSILink(NBFUnitCollectionRef collection, NBFUnitContainerRef unit,
                                   NBFUnitContainerRef linkedUnit) {
    if (!collection || !unit || !linkedUnit) return;
    if (!NBFUnitContainerGetScalarMAPM(unit) || !NBFUnitContainerGetScalarMAPM(linkedUnit)) return;
    std::unique_lock guard(collection->lock);
    collection->addLinks(unit, linkedUnit);
}

NBFUnitContainerRef NBFUnitCollectionGetUnityLinkedUnit(NBFUnitCollectionRef collection,
                                                        NBFUnitContainerRef unit) {
    if (!collection || !unit) return nullptr;
    std::shared_lock guard(collection->lock);
    auto found = collection->unityLinks.find(identifierOf(unit));
    return found == collection->unityLinks.end() ? nullptr : found->second.get();
}

NBFUnitContainerRef NBFUnitCollectionGetSIExponentUnit(NBFUnitCollectionRef collection,
                                                       NBFUnitContainerRef unit, int8_t exponent) {
    // Exponent 0 is the unit itself, and is returned even for a null collection.
    if (exponent == 0) return unit;
    if (!collection || !unit) return nullptr;
    std::shared_lock guard(collection->lock);
    auto links = collection->siExponentLinks.find(identifierOf(unit));
    if (links == collection->siExponentLinks.end()) return nullptr;
    auto found = links->second.find(exponent);
    return found == links->second.end() ? nullptr : found->second.get();
}

NBFUnitContainerRef NBFUnitCollectionFindFirstLinkedUnitWithScalarLessThanOrEqualToMAPM(
    NBFUnitCollectionRef collection, NBFUnitContainerRef unit, M_APM value) {
    if (!collection || !unit || !value) return nullptr;
    std::shared_lock guard(collection->lock);
    auto links = collection->orderedLinks.find(identifierOf(unit));
    if (links == collection->orderedLinks.end()) return nullptr;
    // With relatives of scalar 1, 1000 and 1000000 and a value of 5000, upper_bound lands on
    // 1000000 and the item before it is 1000; a value of exactly 1000 also yields 1000, and a
    // value of 0.5 lands on the first item, so the result is null.
    auto above = links->second.upper_bound(value);
    if (above == links->second.begin()) return nullptr;
    return std::prev(above)->unit.get();
}

namespace {

// Exact matches and candidates among the index entries found for the words.
struct EntriesRead {
    // Borrowed, so the words must outlive this reader.
    std::span<const NBFStringRef> words;
    NBFUnitCollectionSearchResults exact;
    NBFUnitCollectionSearchResults candidates;

    // Exact matches when there are any, else the candidates.
    NBFUnitCollectionSearchResults results(bool longer, bool* hasLongerMatches, bool* exactCase) {
        if (hasLongerMatches) *hasLongerMatches = longer;
        if (exactCase) *exactCase = !exact.empty();
        return exact.empty() ? std::move(candidates) : std::move(exact);
    }

    void read(const NBFUnitSearchIndexResults& entries) {
        for (const NBFUnitSearchIndexResult& entry : entries) {
            // Exact means the same number of words, each comparing equal in order.
            bool exactMatch = entry.words.size() == words.size();
            for (size_t i = 0; exactMatch && i < words.size(); ++i)
                exactMatch = NBFStringCompare(entry.words[i].get(), words[i]) == 0;
            if (exactMatch) exact.push_back({entry.unit, entry.formatType});
            // Candidates take the exact matches plus any entry whose matched name is not
            // case-sensitive, so a case-sensitive name met in another case is left out.
            if (exactMatch || !NBFUnitContainerIsNameCaseSensitive(
                                  entry.unit.get(), NBFStringGetCppString(entry.name.get())))
                candidates.push_back({entry.unit, entry.formatType});
        }
    }
};

}  // namespace

NBFUnitCollectionSearchResults NBFUnitCollectionFindUnitsMatchingLowercaseWords(
    NBFUnitCollectionRef collection, std::span<const NBFStringRef> words,
    std::span<const NBFStringRef> lowercaseWords, bool* hasLongerMatches, bool* exactCase) {
    bool longer = false;
    // Read in the index, where they are: most words name no unit, and a copy of the names
    // found would be made for every word looked up.
    EntriesRead found{words, {}, {}};
    // As NBFUnitSearchIndexFindUnits: a missing word finds nothing.
    const bool complete =
        std::find(words.begin(), words.end(), nullptr) == words.end() && !words.empty();
    // An empty word list, a null word or a null collection skips the index, leaving empty results,
    // no longer matches and exactCase false.
    if (collection && complete)
        NBFUnitSearchIndexReadUnitsWithLowercaseQuery(
            collection->searchIndex, lowercaseWords, &longer,
            [](const NBFUnitSearchIndexResults& entries, void* read) {
                static_cast<EntriesRead*>(read)->read(entries);
            },
            &found);
    return found.results(longer, hasLongerMatches, exactCase);
}

NBFUnitCollectionSearchResults NBFUnitCollectionFindUnitsMatchingWords(
    NBFUnitCollectionRef collection, const std::vector<NBFStringRef>& words, bool* hasLongerMatches,
    bool* exactCase) {
    bool longer = false;
    NBFUnitSearchIndexResults entries;
    // A null collection leaves entries empty, so the results are empty and longer stays false.
    if (collection) entries = NBFUnitSearchIndexFindUnits(collection->searchIndex, words, &longer);
    EntriesRead found{words, {}, {}};
    found.read(entries);
    return found.results(longer, hasLongerMatches, exactCase);
}

NBF::Ref<NBF::UnitContainer> NBFUnitCollectionFindTopUnitMatchingWords(
    NBFUnitCollectionRef collection, const std::vector<NBFStringRef>& words, bool* hasLongerMatches,
    bool* exactCase, NBFUnitFormatType* formatType) {
    NBFUnitCollectionSearchResults results =
        NBFUnitCollectionFindUnitsMatchingWords(collection, words, hasLongerMatches, exactCase);
    // The first result is the top one; with no results the format type is NBFUnitFormatTypeNone
    // and the unit is an empty Ref.
    if (formatType) *formatType = results.empty() ? NBFUnitFormatTypeNone : results[0].formatType;
    return results.empty() ? NBF::Ref<NBF::UnitContainer>() : results[0].unit;
}

std::vector<NBFUnitContainerRef> NBFUnitCollectionUnitsFromSearchResults(
    const NBFUnitCollectionSearchResults& results) {
    std::vector<NBFUnitContainerRef> units;
    units.reserve(results.size());
    // The pointers are borrowed from results and stay valid only while results holds its units.
    for (const NBFUnitCollectionSearchResult& result : results) units.push_back(result.unit.get());
    return units;
}

NBFUnitFractionRef NBFUnitFractionCreateFromTypeFraction(
    NBFUnitCollectionRef unitCollection, NBFMAPMAccumulatorRef accumulator,
    NBFUnitFractionRef referenceFraction, const NBFEvalUnitsMap& preferredUnits,
    const NBF::UnitTypeFraction& typeFraction) {
    // The base units found stay held until the builder has taken their units.
    std::vector<UnitRef> held;
    return NBFUnitFractionCreateFromTypeFraction(
        [&](NBFUnitType type) {
            // Adopts the reference Copy made; a type with no base unit pushes an empty Ref and
            // hands the builder null, and held releases everything once the builder returns.
            held.push_back(UnitRef::adopt(NBFUnitCollectionCopyBaseUnit(unitCollection, type)));
            return held.back().get();
        },
        accumulator, referenceFraction, preferredUnits, typeFraction);
}
