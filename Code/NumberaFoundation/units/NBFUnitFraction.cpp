/*
 * Builds and queries unit fractions: products of units raised to signed degrees, together with a
 * multiplier. Creation sums the given unit degrees per unit and per type, splits units into
 * numerator and denominator lists that repeat each unit once per degree, and fills fixed arrays
 * indexed by unit type with each type's representative unit and net degree. The queries below read
 * these precomputed views rather than recomputing them. Each referenced unit is retained once and
 * released by the destructor. Copies are rebuilt from the unit lists through a fraction builder
 * and cached on the source fraction under one process-wide mutex, keyed by the unit factor
 * generation, so a copy asked for again at an unchanged generation returns the cached object.
 */
#include "NBFUnitFraction.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <set>

#include "NBFErrorLog.h"
#include "NBFObject.h"
#include "NBFUnitFractionBuilder.h"
#include "NBFUnitTypeFraction.h"

namespace {

// Everything a fraction was created from, plus the per-type counts derived from it;
// NBFUnitFractionIsIdenticalTo compares these field by field.
struct Components {
    NBFUnitTypeDegreeMap typeDegrees;
    NBFUnitDegreeMap unitDegrees;
    NBFUnitsByTypeMap unitsByType;
    // Holds the same units as units, but ordered by the set's comparator instead of by arrival.
    std::set<NBFUnit*, NBF::UniqueObj> unitSet;
    // One entry for each entry of the given unit-degree map, in its iteration order. A unit with
    // degree 0 stays here even though it is in neither the numerator list nor the denominator
    // list.
    std::vector<NBFUnit*> units;
    // Number of types whose net degree is positive (numerator) or negative (denominator) and that
    // have a unit in unitsByType. This counts types, not units.
    uint8_t numeratorTypeCount = 0;
    uint8_t denominatorTypeCount = 0;
    // Owned copies, freed by the destructor; null when the creator passed none.
    M_APM extraMultiplier = nullptr;
    M_APM unitMultiplier = nullptr;
};

M_APM copyOrNull(M_APM value) {
    if (!value) return nullptr;
    M_APM copy = m_apm_init();
    m_apm_copy(copy, value);
    return copy;
}

}  // namespace

// Fractions live in the shared unit catalogue and are retained by evaluations on any thread.
struct NBFUnitFraction : NBF::Object<NBFUnitFraction> {
    ~NBFUnitFraction() override;
    Components components;
    // Indexed by NBFUnitTypeToArrayIndex. A type with a positive net degree gets its unitsByType
    // unit and that degree in the numerator arrays; a negative type gets the negated degree in the
    // denominator arrays. A type with net degree 0, or with no unitsByType entry, leaves every
    // slot empty, and the totals and type queries then ignore it.
    NBFUnit* numeratorUnitByType[NBFUnitTypeArraySize] = {};
    NBFUnit* denominatorUnitByType[NBFUnitTypeArraySize] = {};
    uint8_t numeratorDegreeByType[NBFUnitTypeArraySize] = {};
    uint8_t denominatorDegreeByType[NBFUnitTypeArraySize] = {};
    // Each unit is repeated once per unit of its degree: metre:1, second:-2 gives [metre] and
    // [second, second].
    std::vector<NBFUnit*> numeratorUnits;
    std::vector<NBFUnit*> denominatorUnits;
    // Always set and owned; MM_One is used when the creator passes null.
    M_APM multiplier = nullptr;
    // Every unit referenced anywhere above, retained once each.
    std::vector<NBFUnit*> retainedUnits;
    // The last recomputed copy (retained; under s_copyMutex), and for a recomputed copy the
    // factor generation it was computed at (0 for any other fraction).
    NBFUnitFraction* recomputedCopy = nullptr;
    uint64_t recomputedAtGeneration = 0;
};

namespace {
// One lock shared by all fractions, guarding their recomputedCopy pointers.
std::mutex s_copyMutex;
}  // namespace

// Takes its own copies of all three multipliers; the MAPM work is bracketed by m_apm_enter and
// m_apm_leave, as in the destructor.
NBFUnitFractionRef NBFUnitFractionCreateWithComponents(const NBFUnitDegreeMap& unitDegrees,
                                                       const NBFUnitsByTypeMap& unitsByType,
                                                       M_APM unitMultiplier, M_APM extraMultiplier,
                                                       M_APM multiplier) {
    auto* fraction = new NBFUnitFraction();
    Components& c = fraction->components;
    m_apm_enter();
    fraction->multiplier = m_apm_init();
    m_apm_copy(fraction->multiplier, multiplier ? multiplier : MM_One);
    c.unitMultiplier = copyOrNull(unitMultiplier);
    c.extraMultiplier = copyOrNull(extraMultiplier);
    m_apm_leave();

    // Net degree of each type across its units. Units of one type with opposite degrees cancel
    // here: metre:1 with kilometre:-1 sums to 0 for length, while each unit keeps its own degree
    // in unitDegrees.
    std::map<NBFUnitType, int32_t> typeSums;
    for (const auto& [unit, degree] : unitDegrees) {
        typeSums[NBFUnitGetType(unit)] += degree;
        c.unitDegrees[unit] += degree;
        c.unitSet.insert(unit);
        c.units.push_back(unit);
    }
    for (const auto& [type, sum] : typeSums) {
        // The per-type degree is stored as int8_t, so a sum beyond ±127 is logged and clamped
        // instead of wrapping.
        if (sum < -127 || sum > 127)
            NBF_LOG_ERROR("Unit degree %d of type %d out of range", sum, type);
        c.typeDegrees[type] = static_cast<int8_t>(std::clamp(sum, -127, 127));
    }
    c.unitsByType = unitsByType;

    // A degree of 0 pushes nothing, and the sign chooses the list, so a unit never sits in both
    // lists.
    for (NBFUnit* unit : c.units) {
        int degree = c.unitDegrees[unit];
        auto& list = degree > 0 ? fraction->numeratorUnits : fraction->denominatorUnits;
        for (int i = 0; i < std::abs(degree); ++i) list.push_back(unit);
    }
    // Only types listed in unitsByType get array slots, and a type whose net degree is 0 is
    // skipped. In the metre/kilometre example no length slot is filled.
    for (const auto& [type, unit] : c.unitsByType) {
        auto found = c.typeDegrees.find(type);
        int degree = found == c.typeDegrees.end() ? 0 : found->second;
        if (degree == 0) continue;
        int index = NBFUnitTypeToArrayIndex(type);
        if (degree > 0) {
            fraction->numeratorUnitByType[index] = unit;
            fraction->numeratorDegreeByType[index] = static_cast<uint8_t>(degree);
            ++c.numeratorTypeCount;
        } else {
            fraction->denominatorUnitByType[index] = unit;
            fraction->denominatorDegreeByType[index] = static_cast<uint8_t>(-degree);
            ++c.denominatorTypeCount;
        }
    }

    // The union of the listed units and the type representatives, deduplicated and stripped of
    // null, so each unit is retained exactly once here and released once by the destructor.
    std::set<NBFUnit*> distinct(c.units.begin(), c.units.end());
    for (const auto& entry : c.unitsByType) distinct.insert(entry.second);
    distinct.erase(nullptr);
    for (NBFUnit* unit : distinct) fraction->retainedUnits.push_back(NBFUnitRetain(unit));
    return fraction;
}

// Frees the owned multipliers, then drops the unit references taken at creation and the cached
// copy.
NBFUnitFraction::~NBFUnitFraction() {
    m_apm_enter();
    m_apm_free(multiplier);
    if (components.unitMultiplier) m_apm_free(components.unitMultiplier);
    if (components.extraMultiplier) m_apm_free(components.extraMultiplier);
    m_apm_leave();
    for (NBFUnit* unit : retainedUnits) NBFUnitRelease(unit);
    NBFUnitFractionRelease(recomputedCopy);
}

NBFUnitFractionRef NBFUnitFractionRetain(NBFUnitFractionRef fraction) {
    return NBF::retain(fraction);
}

void NBFUnitFractionRelease(NBFUnitFractionRef fraction) { NBF::release(fraction); }

// Rebuilds the fraction from its unit lists through a builder, so the multiplier is recomputed
// from the current unit factors. The result is a new reference that the caller releases.
NBFUnitFractionRef NBFUnitFractionCopyWithRecomputedMultiplier(NBFUnitFractionRef fraction) {
    if (!fraction) return nullptr;
    // Read before building: a factor changed meanwhile leaves the copy older than the count.
    const uint64_t generation = NBFUnitGetFactorGeneration();
    // A copy holds its surviving units only, with no extra multiplier: copied again from the
    // same factors it comes out the same.
    if (fraction->recomputedAtGeneration == generation) return NBFUnitFractionRetain(fraction);
    {
        // A cached copy made at the current generation is reused; an older one is rebuilt.
        std::lock_guard<std::mutex> lock(s_copyMutex);
        NBFUnitFraction* kept = fraction->recomputedCopy;
        if (kept && kept->recomputedAtGeneration == generation) return NBFUnitFractionRetain(kept);
    }
    // Built outside the lock. Two threads may both build a copy; the later store wins the cache,
    // and each thread returns its own copy.
    NBF::Ref<NBF::UnitFractionBuilder> builder =
        NBF::Ref<NBF::UnitFractionBuilder>::adopt(NBF::UnitFractionBuilder::create());
    // Adding each repeated entry with degree ±1 reproduces the unit degrees: [second, second] in
    // the denominator adds second twice, for degree -2. Units of degree 0 are not carried over.
    for (NBFUnit* unit : fraction->numeratorUnits) builder->addUnit(unit, 1);
    for (NBFUnit* unit : fraction->denominatorUnits) builder->addUnit(unit, -1);
    NBFUnitFraction* copy = builder->getUnitFraction();
    // A failed build returns null and leaves the cache as it was.
    if (!copy) return nullptr;
    copy->recomputedAtGeneration = generation;
    // The cache takes one reference and the caller gets another. The replaced copy is released
    // after the lock is dropped, so its destructor never runs while the mutex is held.
    NBFUnitFraction* replaced = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_copyMutex);
        replaced = fraction->recomputedCopy;
        fraction->recomputedCopy = NBFUnitFractionRetain(copy);
    }
    NBFUnitFractionRelease(replaced);
    return NBFUnitFractionRetain(copy);
}

// Both of these entry points recompute, and neither passes the original multiplier or the extra
// multiplier to the builder.
NBFUnitFractionRef NBFUnitFractionCopy(NBFUnitFractionRef fraction) {
    return NBFUnitFractionCopyWithRecomputedMultiplier(fraction);
}

NBFUnitFractionRef NBFUnitFractionCopyWithoutExtraMultiplier(NBFUnitFractionRef fraction) {
    return NBFUnitFractionCopyWithRecomputedMultiplier(fraction);
}

// Net per-type degree after clamping; 0 for a null fraction or for an absent type.
int8_t NBFUnitFractionGetUnitDegree(NBFUnitFractionRef fraction, NBFUnitType type) {
    if (!fraction) return 0;
    auto found = fraction->components.typeDegrees.find(type);
    return found == fraction->components.typeDegrees.end() ? 0 : found->second;
}

// Null unless the type's net degree is positive and unitsByType named a unit for it.
NBFUnit* NBFUnitFractionGetOnlyNumeratorUnitOfType(NBFUnitFractionRef fraction, NBFUnitType type) {
    return fraction ? fraction->numeratorUnitByType[NBFUnitTypeToArrayIndex(type)] : nullptr;
}

NBFUnit* NBFUnitFractionGetOnlyDenominatorUnitOfType(NBFUnitFractionRef fraction,
                                                     NBFUnitType type) {
    return fraction ? fraction->denominatorUnitByType[NBFUnitTypeToArrayIndex(type)] : nullptr;
}

// Returns a copy of the repeated list, so a unit of degree 2 appears twice.
std::vector<NBFUnit*> NBFUnitFractionGetNumeratorUnits(NBFUnitFractionRef fraction) {
    return fraction ? fraction->numeratorUnits : std::vector<NBFUnit*>();
}

std::vector<NBFUnit*> NBFUnitFractionGetDenominatorUnits(NBFUnitFractionRef fraction) {
    return fraction ? fraction->denominatorUnits : std::vector<NBFUnit*>();
}

namespace {

// Keeps repetitions, so the result's length is the summed degree of that type's units on that
// side.
std::vector<NBFUnit*> unitsOfType(const std::vector<NBFUnit*>& units, NBFUnitType type) {
    std::vector<NBFUnit*> result;
    for (NBFUnit* unit : units) {
        if (NBFUnitGetType(unit) == type) result.push_back(unit);
    }
    return result;
}

}  // namespace

std::vector<NBFUnit*> NBFUnitFractionGetNumeratorUnitsOfType(NBFUnitFractionRef fraction,
                                                             NBFUnitType type) {
    return fraction ? unitsOfType(fraction->numeratorUnits, type) : std::vector<NBFUnit*>();
}

std::vector<NBFUnit*> NBFUnitFractionGetDenominatorUnitsOfType(NBFUnitFractionRef fraction,
                                                               NBFUnitType type) {
    return fraction ? unitsOfType(fraction->denominatorUnits, type) : std::vector<NBFUnit*>();
}

NBFUnitsByTypeMap NBFUnitFractionGetUnitsByType(NBFUnitFractionRef fraction) {
    return fraction ? fraction->components.unitsByType : NBFUnitsByTypeMap();
}

// Returns a reference into the fraction, valid only while the fraction lives; for null it returns
// a function-local static empty vector.
const std::vector<NBFUnit*>& NBFUnitFractionGetUnits(NBFUnitFractionRef fraction) {
    static const std::vector<NBFUnit*> none;
    return fraction ? fraction->components.units : none;
}

NBFUnitTypeDegreeMap NBFUnitFractionGetDegrees(NBFUnitFractionRef fraction) {
    return fraction ? fraction->components.typeDegrees : NBFUnitTypeDegreeMap();
}

NBFUnitDegreeMap NBFUnitFractionGetUnitDegrees(NBFUnitFractionRef fraction) {
    return fraction ? fraction->components.unitDegrees : NBFUnitDegreeMap();
}

M_APM NBFUnitFractionGetMultiplier(NBFUnitFractionRef fraction) {
    return fraction ? fraction->multiplier : nullptr;
}

M_APM NBFUnitFractionGetExtraMultiplier(NBFUnitFractionRef fraction) {
    return fraction ? fraction->components.extraMultiplier : nullptr;
}

bool NBFUnitFractionHasExtraMultiplier(NBFUnitFractionRef fraction) {
    return NBFUnitFractionGetExtraMultiplier(fraction) != nullptr;
}

M_APM NBFUnitFractionGetUnitMultiplier(NBFUnitFractionRef fraction) {
    return fraction ? fraction->components.unitMultiplier : nullptr;
}

namespace {

// Scans the numerator type slots only. It returns the unit when exactly one has an offset, and
// null when none or several do. Offsets of denominator units are never considered.
NBFUnit* onlyOffsetNumeratorUnit(NBFUnitFractionRef fraction) {
    if (!fraction) return nullptr;
    NBFUnit* found = nullptr;
    for (NBFUnit* unit : fraction->numeratorUnitByType) {
        if (!unit || !NBFUnitGetOffset(unit)) continue;
        if (found) return nullptr;
        found = unit;
    }
    return found;
}

}  // namespace

bool NBFUnitFractionHasOnlyOneOffsetNumeratorUnit(NBFUnitFractionRef fraction) {
    return onlyOffsetNumeratorUnit(fraction) != nullptr;
}

M_APM NBFUnitFractionGetOffsetMAPMReference(NBFUnitFractionRef fraction) {
    return NBFUnitGetOffsetMAPMReference(onlyOffsetNumeratorUnit(fraction));
}

// Sums the per-type array, so types with net degree 0 add nothing: m²/s gives 2 here and 1 for the
// denominator.
int32_t NBFUnitFractionGetNumeratorTotalDegree(NBFUnitFractionRef fraction) {
    if (!fraction) return 0;
    int32_t total = 0;
    for (uint8_t degree : fraction->numeratorDegreeByType) total += degree;
    return total;
}

int32_t NBFUnitFractionGetDenominatorTotalDegree(NBFUnitFractionRef fraction) {
    if (!fraction) return 0;
    int32_t total = 0;
    for (uint8_t degree : fraction->denominatorDegreeByType) total += degree;
    return total;
}

// Counts types, not units: m·km counts as one numerator type.
int32_t NBFUnitFractionCountNumeratorUnits(NBFUnitFractionRef fraction) {
    return fraction ? fraction->components.numeratorTypeCount : 0;
}

int32_t NBFUnitFractionCountDenominatorUnits(NBFUnitFractionRef fraction) {
    return fraction ? fraction->components.denominatorTypeCount : 0;
}

// True only when the fraction reduces to one type to the first degree, such as km; km² and m/s
// both give false.
bool NBFUnitFractionHasOnlyOneUnityDegreeNumeratorUnit(NBFUnitFractionRef fraction) {
    return fraction && NBFUnitFractionGetNumeratorTotalDegree(fraction) == 1 &&
           NBFUnitFractionGetDenominatorTotalDegree(fraction) == 0;
}

// Returns the unit of the lowest-indexed type whose numerator degree is 1.
NBFUnit* NBFUnitFractionGetOnlyNumeratorUnit(NBFUnitFractionRef fraction) {
    if (!fraction) return nullptr;
    for (int i = 0; i < NBFUnitTypeArraySize; ++i) {
        if (fraction->numeratorDegreeByType[i] == 1) return fraction->numeratorUnitByType[i];
    }
    return nullptr;
}

// A null fraction also reads as scalar, since both of its totals are 0.
bool NBFUnitFractionIsScalar(NBFUnitFractionRef fraction) {
    return NBFUnitFractionGetNumeratorTotalDegree(fraction) == 0 &&
           NBFUnitFractionGetDenominatorTotalDegree(fraction) == 0;
}

// Checks the named compounds first, reading only the two slots each one tests, then a lone type to
// the first degree. For example, km/h gives velocity, 1/s gives frequency, m² gives mixed, and a
// scalar gives none.
NBFUnitType NBFUnitFractionGetUnitType(NBFUnitFractionRef fraction) {
    if (!fraction) return NBFUnitTypeNone;
    auto numerator = [fraction](NBFUnitType type) {
        return fraction->numeratorDegreeByType[NBFUnitTypeToArrayIndex(type)];
    };
    auto denominator = [fraction](NBFUnitType type) {
        return fraction->denominatorDegreeByType[NBFUnitTypeToArrayIndex(type)];
    };
    if (numerator(NBFUnitTypeLength) == 1 && denominator(NBFUnitTypeTime) == 1) {
        return NBFUnitTypeVelocity;
    }
    if (numerator(NBFUnitTypeComputerStorage) == 1 && denominator(NBFUnitTypeTime) == 1) {
        return NBFUnitTypeComputerThroughput;
    }
    int32_t numeratorTotal = NBFUnitFractionGetNumeratorTotalDegree(fraction);
    int32_t denominatorTotal = NBFUnitFractionGetDenominatorTotalDegree(fraction);
    if (numeratorTotal == 0 && denominatorTotal == 1 &&
        NBFUnitFractionGetUnitDegree(fraction, NBFUnitTypeTime) == -1) {
        return NBFUnitTypeFrequency;
    }
    if (denominatorTotal == 0 && numeratorTotal == 1) {
        for (int i = 0; i < NBFUnitTypeArraySize; ++i) {
            if (fraction->numeratorDegreeByType[i] == 1) return NBFUnitTypeFromArrayIndex(i);
        }
    }
    return numeratorTotal + denominatorTotal > 0 ? NBFUnitTypeMixed : NBFUnitTypeNone;
}

// Compares per-type degrees slot by slot, tracking equality and reciprocity together and stopping
// once both fail. For m/s against s/m, the equality test fails at length while the reciprocal test
// holds, so the result is true with inverse set. A type never fills both slots of one fraction, so
// for non-scalar fractions the two tests are never both true.
bool NBFUnitFractionTypesCompare(NBFUnitFractionRef a, NBFUnitFractionRef b, bool* inverse) {
    if (inverse) *inverse = false;
    if (!a || !b) return false;
    // When both are scalar, they match and inverse stays false. A scalar against a non-scalar
    // fails both tests below.
    if (NBFUnitFractionIsScalar(a) && NBFUnitFractionIsScalar(b)) return true;
    bool same = true;
    bool inverted = true;
    for (int i = 0; i < NBFUnitTypeArraySize && (same || inverted); ++i) {
        same = same && a->numeratorDegreeByType[i] == b->numeratorDegreeByType[i] &&
               a->denominatorDegreeByType[i] == b->denominatorDegreeByType[i];
        inverted = inverted && a->numeratorDegreeByType[i] == b->denominatorDegreeByType[i] &&
                   a->denominatorDegreeByType[i] == b->numeratorDegreeByType[i];
    }
    if (inverse) *inverse = inverted;
    return same || inverted;
}

// Per-type degrees and the multiplier decide the result, not the particular units: two fractions
// over different units of the same types, with equal multipliers, compare equal.
bool NBFUnitFractionIsEqualToUnitFraction(NBFUnitFractionRef a, NBFUnitFractionRef b) {
    if (!a || !b) return !a && !b;
    bool inverse = false;
    if (!NBFUnitFractionTypesCompare(a, b, &inverse) || inverse) return false;
    return m_apm_compare_mt(a->multiplier, b->multiplier) == 0;
}

namespace {

// Two absent values match; one absent and one present do not.
bool sameValue(M_APM a, M_APM b) {
    if (!a || !b) return !a && !b;
    return m_apm_compare_mt(a, b) == 0;
}

// Keys by their objects, not by the maps' own order alone.
template <typename Map>
bool sameEntries(const Map& a, const Map& b) {
    // Pairs are compared by position, so equal contents match only when both maps iterate them in
    // the same order.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.first == y.first && x.second == y.second;
           });
}

}  // namespace

// Compares every stored field except the retained-unit list and the copy cache. The retained list
// follows from units and unitsByType.
bool NBFUnitFractionIsIdenticalTo(NBFUnitFractionRef a, NBFUnitFractionRef b) {
    if (!a || !b) return !a && !b;
    if (a == b) return true;
    const Components& x = a->components;
    const Components& y = b->components;
    return sameEntries(x.typeDegrees, y.typeDegrees) && sameEntries(x.unitDegrees, y.unitDegrees) &&
           sameEntries(x.unitsByType, y.unitsByType) && x.unitSet.size() == y.unitSet.size() &&
           std::equal(x.unitSet.begin(), x.unitSet.end(), y.unitSet.begin()) &&
           x.units == y.units && x.numeratorTypeCount == y.numeratorTypeCount &&
           x.denominatorTypeCount == y.denominatorTypeCount &&
           sameValue(x.extraMultiplier, y.extraMultiplier) &&
           sameValue(x.unitMultiplier, y.unitMultiplier) &&
           std::equal(std::begin(a->numeratorUnitByType), std::end(a->numeratorUnitByType),
                      std::begin(b->numeratorUnitByType)) &&
           std::equal(std::begin(a->denominatorUnitByType), std::end(a->denominatorUnitByType),
                      std::begin(b->denominatorUnitByType)) &&
           std::equal(std::begin(a->numeratorDegreeByType), std::end(a->numeratorDegreeByType),
                      std::begin(b->numeratorDegreeByType)) &&
           std::equal(std::begin(a->denominatorDegreeByType), std::end(a->denominatorDegreeByType),
                      std::begin(b->denominatorDegreeByType)) &&
           a->numeratorUnits == b->numeratorUnits && a->denominatorUnits == b->denominatorUnits &&
           sameValue(a->multiplier, b->multiplier);
    // The generation a copy was recomputed at only spares recomputing it again: a fraction
    // with the same units and multipliers copies to the same fraction.
}

// Delegates the formatting to an NBF::UnitTypeFraction built over this fraction.
std::string NBFUnitFractionGetStringRepresentation(NBFUnitFractionRef fraction) {
    if (!fraction) return std::string();
    return NBF::UnitTypeFraction(fraction).stringRepresentation();
}

// Takes types from the unit lists, not from the per-type arrays, so a type whose units cancel
// still sets its bit. metre:1 with kilometre:-1 sets the length bit even though both degree totals
// are 0.
NBFUnitTypeBitmap NBFUnitTypeBitmapMakeWithUnitFraction(const NBFUnitFraction* fraction) {
    if (!fraction) return NBFUnitTypeBitmapZero;
    NBFUnitTypeBitmap bitmap = NBFUnitTypeBitmapZero;
    for (NBFUnit* unit : fraction->numeratorUnits)
        bitmap |= NBFUnitTypeBitmapMake(NBFUnitGetType(unit));
    for (NBFUnit* unit : fraction->denominatorUnits) {
        bitmap |= NBFUnitTypeBitmapMake(NBFUnitGetType(unit));
    }
    return bitmap;
}
