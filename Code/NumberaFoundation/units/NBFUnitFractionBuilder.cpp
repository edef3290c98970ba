/*
 * Builds immutable unit fractions from two lists of retained units, in the order they were added.
 * Each change marks the cached fraction stale. getUnitFraction() then rebuilds it through
 * reuseOrBuild(), which, for reusing builders without an extra multiplier, first checks a
 * process-wide table keyed by precision, factor generation and the unit lists. build() cancels
 * powers per type and refuses any type whose power leaves -127..127. It then derives the whole
 * multiplier, the multiplier of the surviving units and the remaining extra multiplier with the
 * accumulator. The C functions at the end forward to the builder, doing nothing on a null builder.
 */
#include "NBFUnitFractionBuilder.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace NBF {

namespace {

// Precision given to the accumulator a builder creates for itself when it is handed none.
constexpr int32_t kBuilderDigits = 100;
// The largest magnitude an int8_t degree can hold, so every power that passes the check in build()
// can be narrowed without wrapping.
constexpr int32_t kMaxDegree = 127;

// Fractions built before by reusing builders, by what they were built from: the same units in
// the same order at the same precision and unit factors build the same fraction. Evaluations
// build the same few (a conversion between two currencies, km per hour) over and over, and a
// build costs thousands of digits' arithmetic. Shared by every thread: what a fraction holds
// does not change once built. Builds with an extra multiplier are rarer and are not kept.
class SharedBuilds {
  public:
    // Everything that decides a build except the extra multiplier, which is why builds with one
    // bypass the table.
    struct Key {
        int32_t digits = 0;
        uint64_t generation = 0;
        std::vector<NBFUnit*> numerator;
        std::vector<NBFUnit*> denominator;
        // Compares the unit pointers element by element, so the same objects in a different order,
        // or other objects with one identifier, form a different key.
        bool operator==(const Key&) const = default;
    };

    // The table is allocated once and deliberately leaked, so releases that run during process
    // exit still find it alive.
    static SharedBuilds& instance() {
        // Never destroyed: fractions are still released while the process exits.
        static SharedBuilds* shared = new SharedBuilds();
        return *shared;
    }

    // The fraction built from the key, retained; null when none is kept.
    NBFUnitFraction* find(const Key& key) {
        // The fraction is retained under the lock, so a concurrent clear() cannot free it before
        // the caller owns a reference.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_builds.find(key);
        return found == m_builds.end() ? nullptr : NBFUnitFractionRetain(found->second);
    }

    // Keeps the fraction (retained, with the key's units) for later builds of the key.
    void keep(const Key& key, NBFUnitFraction* fraction) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Bounded: the builds of a document are few, and a change of unit factors leaves the
        // older ones unreachable.
        if (m_builds.size() >= kMaxKept) clear();
        // If another thread kept the same key first, nothing is retained and the caller's fraction
        // simply stays unshared.
        auto [entry, added] = m_builds.try_emplace(key, fraction);
        if (!added) return;
        NBFUnitFractionRetain(fraction);
        for (NBFUnit* unit : key.numerator) NBFUnitRetain(unit);
        for (NBFUnit* unit : key.denominator) NBFUnitRetain(unit);
    }

  private:
    // When this size is reached, keep() empties the whole table before adding the new entry.
    static constexpr size_t kMaxKept = 512;

    struct Hash {
        size_t operator()(const Key& key) const {
            // Order-sensitive over the pointers, matching the element-wise ==.
            size_t hash = std::hash<uint64_t>()(key.generation) ^
                          (static_cast<size_t>(key.digits) << 1) ^ key.numerator.size() << 7;
            for (NBFUnit* unit : key.numerator) hash = hash * 31 + std::hash<const void*>()(unit);
            for (NBFUnit* unit : key.denominator) hash = hash * 37 + std::hash<const void*>()(unit);
            return hash;
        }
    };

    // Drops the one retain the table holds on each fraction and on each unit in every key. Callers
    // must hold m_mutex.
    void clear() {
        for (auto& [key, fraction] : m_builds) {
            NBFUnitFractionRelease(fraction);
            for (NBFUnit* unit : key.numerator) NBFUnitRelease(unit);
            for (NBFUnit* unit : key.denominator) NBFUnitRelease(unit);
        }
        m_builds.clear();
    }

    std::mutex m_mutex;
    // Owns one retain of each fraction and of every unit listed in its key.
    std::unordered_map<Key, NBFUnitFraction*, Hash> m_builds;
};

class UnitFractionBuilderImpl final : public UnitFractionBuilder {
  public:
    // The accumulator is shared with the caller when given one, otherwise created here. Either way
    // the builder holds one reference.
    UnitFractionBuilderImpl(NBFMAPMAccumulatorRef accumulator, bool reuses)
        : m_accumulator(accumulator ? NBFMAPMAccumulatorRetain(accumulator)
                                    : NBFMAPMAccumulatorCreate(kBuilderDigits)),
          m_reuses(reuses) {}

    // Each list entry was retained once when appended, so each is released once here.
    ~UnitFractionBuilderImpl() override {
        for (NBFUnit* unit : m_numerator) NBFUnitRelease(unit);
        for (NBFUnit* unit : m_denominator) NBFUnitRelease(unit);
        if (m_extraMultiplier) m_apm_free_mt(m_extraMultiplier);
        NBFUnitFractionRelease(m_fraction);
        NBFMAPMAccumulatorRelease(m_accumulator);
    }

    UnitFractionBuilder* addUnit(NBFUnit* unit, int8_t power) override {
        // The cache is marked stale even for a null unit, so the next getUnitFraction() rebuilds
        // anyway.
        m_valid = false;
        if (!unit) return this;
        auto& list = power >= 0 ? m_numerator : m_denominator;
        // The power is widened before abs, so -128 appends 128 copies instead of overflowing.
        for (int i = 0; i < std::abs(static_cast<int>(power)); ++i) {
            list.push_back(NBFUnitRetain(unit));
        }
        return this;
    }

    // A null container, or one whose unitFraction() is null, adds nothing but still marks the
    // cache stale.
    UnitFractionBuilder* addUnit(UnitContainer* unit, int8_t power) override {
        if (!unit) {
            m_valid = false;
            return this;
        }
        return addUnit(unit->unitFraction(), power);
    }

    UnitFractionBuilder* addUnit(NBFUnitFraction* fraction, int8_t power) override {
        m_valid = false;
        if (!fraction) return this;
        std::vector<NBFUnit*> numerator = NBFUnitFractionGetNumeratorUnits(fraction);
        std::vector<NBFUnit*> denominator = NBFUnitFractionGetDenominatorUnits(fraction);
        // A power of 0 loops zero times, so the swap is harmless. A power of -2 with m/s appends s
        // twice to the numerator and m twice to the denominator.
        if (power <= 0) std::swap(numerator, denominator);
        for (int i = 0; i < std::abs(static_cast<int>(power)); ++i) {
            for (NBFUnit* unit : numerator) m_numerator.push_back(NBFUnitRetain(unit));
            for (NBFUnit* unit : denominator) m_denominator.push_back(NBFUnitRetain(unit));
        }
        return this;
    }

    // Replaces any earlier value. The copy is taken under the arbitrary-precision lock, so the
    // caller keeps ownership of value.
    UnitFractionBuilder* setExtraMultiplier(M_APM value) override {
        m_valid = false;
        m_apm_enter();
        if (m_extraMultiplier) m_apm_free(m_extraMultiplier);
        m_extraMultiplier = nullptr;
        if (value) {
            m_extraMultiplier = m_apm_init();
            m_apm_copy(m_extraMultiplier, value);
        }
        m_apm_leave();
        return this;
    }

    UnitFractionBuilder* setExtraMultiplier(const char* text) override {
        // The cast picks the M_APM overload, which clears the multiplier.
        if (!text) return setExtraMultiplier(static_cast<M_APM>(nullptr));
        M_APM value = m_apm_init_mt();
        m_apm_set_string_mt(value, text);
        setExtraMultiplier(value);
        m_apm_free_mt(value);
        return this;
    }

    // Forces a build when stale, and answers null when the build overflowed.
    M_APM multiplier() override { return NBFUnitFractionGetMultiplier(getUnitFraction()); }

    UnitFractionBuilder* invert() override {
        m_valid = false;
        std::swap(m_numerator, m_denominator);
        return this;
    }

    // m_fraction holds one reference, from build() or from the table's find(). The old one is
    // released before it is replaced.
    NBFUnitFraction* getUnitFraction() override {
        if (!m_valid) {
            NBFUnitFractionRelease(m_fraction);
            m_fraction = reuseOrBuild();
            m_valid = true;
        }
        return m_fraction;
    }

    // Builds first, so the answer reflects every change made since the last build.
    bool hasDegreeOverflow() override {
        getUnitFraction();
        return m_overflow;
    }

  private:
    NBFUnitFraction* reuseOrBuild();
    NBFUnitFraction* build();

    // Add order matters: it selects which units survive cancellation and is part of the sharing
    // key.
    std::vector<NBFUnit*> m_numerator;  // retained, once per entry
    std::vector<NBFUnit*> m_denominator;
    M_APM m_extraMultiplier = nullptr;
    NBFMAPMAccumulatorRef m_accumulator;
    const bool m_reuses;
    bool m_valid = false;
    // Set by build() and cleared when a kept build is reused, since kept builds never overflowed.
    bool m_overflow = false;
    NBFUnitFraction* m_fraction = nullptr;
};

// Multiplies each unit's factor into up / down (exact); needs the arbitrary-precision lock.
void multiplyFactors(M_APM up, M_APM down, const std::vector<NBFUnit*>& units) {
    // Denominator units are passed with up and down swapped, so their factors divide.
    for (NBFUnit* unit : units) NBFUnitMultiplyExactBaseFactor(unit, up, down);
}

NBFUnitFraction* UnitFractionBuilderImpl::reuseOrBuild() {
    // Non-reusing builders and builds with an extra multiplier go straight to build().
    if (!m_reuses || m_extraMultiplier) return build();
    SharedBuilds& shared = SharedBuilds::instance();
    // Read before building: factors changed meanwhile leave the build under the older count,
    // where no later build looks.
    SharedBuilds::Key key{NBFMAPMAccumulatorGetSignificantDigits(m_accumulator),
                          NBFUnitGetFactorGeneration(), m_numerator, m_denominator};
    // A hit skips all arithmetic. The returned fraction already carries the retain that m_fraction
    // needs.
    if (NBFUnitFraction* kept = shared.find(key)) {
        m_overflow = false;
        return kept;
    }
    NBFUnitFraction* fraction = build();
    // A null result from an overflow is not kept. getUnitFraction() caches that null until the
    // next change.
    if (fraction) shared.keep(key, fraction);
    return fraction;
}

// Each type's net power is the count of its numerator entries minus its denominator entries.
// unitsByType ends with the last denominator unit of a type when the type has any, and otherwise
// with its last numerator unit.
NBFUnitFraction* UnitFractionBuilderImpl::build() {
    m_overflow = false;
    NBFUnitsByTypeMap unitsByType;
    std::map<NBFUnitType, int32_t> typePowers;
    std::map<NBFUnitType, std::vector<NBFUnit*>> numeratorOfType;
    std::map<NBFUnitType, std::vector<NBFUnit*>> denominatorOfType;
    for (NBFUnit* unit : m_numerator) {
        NBFUnitType type = NBFUnitGetType(unit);
        unitsByType[type] = unit;
        typePowers[type] += 1;
        numeratorOfType[type].push_back(unit);
    }
    for (NBFUnit* unit : m_denominator) {
        NBFUnitType type = NBFUnitGetType(unit);
        unitsByType[type] = unit;
        typePowers[type] -= 1;
        denominatorOfType[type].push_back(unit);
    }

    // The latest-added units of the winning side survive, one power each.
    std::map<NBFUnit*, int32_t, NBF::UniqueObj> unitPowers;
    std::vector<NBFUnit*> survivorsUp;  // each entry one power
    std::vector<NBFUnit*> survivorsDown;
    int32_t totalPower = 0;
    // A type whose power is 0 gets no survivors, but it stays in unitsByType.
    for (const auto& [type, power] : typePowers) {
        if (power > kMaxDegree || power < -kMaxDegree) m_overflow = true;
        totalPower += std::abs(power);
        const auto& side = power > 0 ? numeratorOfType[type] : denominatorOfType[type];
        int32_t count = std::abs(power);
        for (int32_t i = 0; i < count && i < static_cast<int32_t>(side.size()); ++i) {
            // Survivors are taken from the end of the winning side. For the numerator [m, km] and
            // the denominator [cm], length has power +1 and km survives.
            NBFUnit* unit = side[side.size() - 1 - static_cast<size_t>(i)];
            unitPowers[unit] += power > 0 ? 1 : -1;
            (power > 0 ? survivorsUp : survivorsDown).push_back(unit);
        }
    }
    // An overflowed build makes no fraction and leaves m_overflow true for hasDegreeOverflow().
    if (m_overflow) return nullptr;

    // Products are exact; each quotient is one rounding, so cancelling factors such as
    // 3600 / 1000 come out exact.
    m_apm_enter();
    M_APM numerator = m_apm_init();
    M_APM denominator = m_apm_init();
    M_APM multiplier = m_apm_init();
    M_APM unitMultiplier = nullptr;
    M_APM extraMultiplier = nullptr;
    // The extra multiplier is folded into the numerator, so the whole multiplier includes it.
    m_apm_copy(numerator, m_extraMultiplier ? m_extraMultiplier : MM_One);
    m_apm_copy(denominator, MM_One);
    multiplyFactors(numerator, denominator, m_numerator);
    multiplyFactors(denominator, numerator, m_denominator);
    m_apm_leave();
    // The accumulator is called only between m_apm_leave() and m_apm_enter(), and later steps keep
    // that pattern.
    NBFMAPMAccumulatorInitialize(m_accumulator, numerator);
    NBFMAPMAccumulatorDivideBy(m_accumulator, denominator);
    // One division, so only one rounding at the accumulator's precision.
    m_apm_copy_mt(multiplier, NBFMAPMAccumulatorGetResult(m_accumulator));

    m_apm_enter();
    // A total of 0 means every type cancelled, and unitMultiplier stays null, as a fraction
    // without units has none.
    if (totalPower != 0) {
        M_APM up = m_apm_init();
        M_APM down = m_apm_init();
        m_apm_copy(up, MM_One);
        m_apm_copy(down, MM_One);
        multiplyFactors(up, down, survivorsUp);
        multiplyFactors(down, up, survivorsDown);
        m_apm_leave();
        // The survivors' own ratio. With factors m 1 and km 1000, [m, km]/[m] gives a
        // unitMultiplier of 1000.
        NBFMAPMAccumulatorInitialize(m_accumulator, up);
        NBFMAPMAccumulatorDivideBy(m_accumulator, down);
        unitMultiplier = m_apm_init_mt();
        m_apm_copy_mt(unitMultiplier, NBFMAPMAccumulatorGetResult(m_accumulator));
        m_apm_enter();
        // extra = (numerator · down) / (denominator · up)
        m_apm_multiply(numerator, numerator, down);
        m_apm_multiply(denominator, denominator, up);
        m_apm_free(up);
        m_apm_free(down);
    }
    m_apm_leave();
    // numerator and denominator now hold the whole product divided by the survivors' product. For
    // km/m with factors 1000 and 1, nothing survives and this gives 1000.
    NBFMAPMAccumulatorInitialize(m_accumulator, numerator);
    NBFMAPMAccumulatorDivideBy(m_accumulator, denominator);
    m_apm_enter();
    // The extra multiplier is stored only when it differs from exactly 1. For [m, km]/[m], it is
    // (1000·1)/(1·1000) = 1, so none is stored.
    if (m_apm_compare(NBFMAPMAccumulatorGetResult(m_accumulator), MM_One) != 0) {
        extraMultiplier = m_apm_init();
        m_apm_copy(extraMultiplier, NBFMAPMAccumulatorGetResult(m_accumulator));
    }
    m_apm_leave();

    NBFUnitDegreeMap degrees;
    // Each unit's count comes from its type's magnitude, which the overflow check above bounds to
    // 127.
    for (const auto& [unit, power] : unitPowers) degrees[unit] = static_cast<int8_t>(power);
    // Takes copies of the multipliers, so all the temporaries are freed below.
    NBFUnitFraction* fraction = NBFUnitFractionCreateWithComponents(
        degrees, unitsByType, unitMultiplier, extraMultiplier, multiplier);

    m_apm_enter();
    m_apm_free(numerator);
    m_apm_free(denominator);
    m_apm_free(multiplier);
    if (unitMultiplier) m_apm_free(unitMultiplier);
    if (extraMultiplier) m_apm_free(extraMultiplier);
    m_apm_leave();
    return fraction;
}

}  // namespace

UnitFractionBuilder* UnitFractionBuilder::create() {
    // A plain builder never shares builds.
    return new UnitFractionBuilderImpl(nullptr, false);
}

UnitFractionBuilder* UnitFractionBuilder::create(NBFMAPMAccumulatorRef accumulator) {
    return new UnitFractionBuilderImpl(accumulator, false);
}

// Only this factory enables the process-wide table.
UnitFractionBuilder* UnitFractionBuilder::createReusing(NBFMAPMAccumulatorRef accumulator) {
    return new UnitFractionBuilderImpl(accumulator, true);
}

// Starts the builder with the unit at power 1. A null unit leaves it empty.
UnitFractionBuilder* UnitFractionBuilder::create(NBFUnit* unit) {
    UnitFractionBuilder* builder = create();
    builder->addUnit(unit, 1);
    return builder;
}

UnitFractionBuilder* UnitFractionBuilder::create(UnitContainer* unit) {
    UnitFractionBuilder* builder = create();
    builder->addUnit(unit, 1);
    return builder;
}

UnitFractionBuilder* UnitFractionBuilder::create(NBFUnitFraction* fraction) {
    UnitFractionBuilder* builder = create();
    builder->addUnit(fraction, 1);
    return builder;
}

}  // namespace NBF

NBFUnitFractionBuilderRef NBFUnitFractionBuilderCreate() {
    return NBF::UnitFractionBuilder::create();
}

NBFUnitFractionBuilderRef NBFUnitFractionBuilderCreate(NBFMAPMAccumulatorRef accumulator) {
    return NBF::UnitFractionBuilder::create(accumulator);
}

NBFUnitFractionBuilderRef NBFUnitFractionBuilderCreateReusing(NBFMAPMAccumulatorRef accumulator) {
    return NBF::UnitFractionBuilder::createReusing(accumulator);
}

NBFUnitFractionBuilderRef NBFUnitFractionBuilderCreateWithBasicUnit(NBFUnit* unit) {
    return NBF::UnitFractionBuilder::create(unit);
}

NBFUnitFractionBuilderRef NBFUnitFractionBuilderCreateWithContentsOfUnit(
    NBF::UnitContainer* container) {
    return NBF::UnitFractionBuilder::create(container);
}

NBFUnitFractionBuilderRef NBFUnitFractionBuilderCreateWithContentsOfUnitFraction(
    NBFUnitFraction* fraction) {
    return NBF::UnitFractionBuilder::create(fraction);
}

NBFUnitFractionBuilderRef NBFUnitFractionBuilderRetain(NBFUnitFractionBuilderRef builder) {
    return NBF::retain(builder);
}

void NBFUnitFractionBuilderRelease(NBFUnitFractionBuilderRef builder) { NBF::release(builder); }

void NBFUnitFractionBuilderAddUnit(NBFUnitFractionBuilderRef builder, NBFUnit* unit, int8_t power) {
    if (builder) builder->addUnit(unit, power);
}

void NBFUnitFractionBuilderAddUnit(NBFUnitFractionBuilderRef builder, NBF::UnitContainer* unit,
                                   int8_t power) {
    if (builder) builder->addUnit(unit, power);
}

void NBFUnitFractionBuilderAddUnit(NBFUnitFractionBuilderRef builder, NBFUnitFraction* fraction,
                                   int8_t power) {
    if (builder) builder->addUnit(fraction, power);
}

void NBFUnitFractionBuilderAddNumeratorUnit(NBFUnitFractionBuilderRef builder,
                                            NBF::UnitContainer* container) {
    // A container without a fraction is skipped before reaching the builder, so the builder's
    // cache stays valid.
    if (builder && container && container->unitFraction()) builder->addUnit(container, 1);
}

void NBFUnitFractionBuilderAddDenominatorUnit(NBFUnitFractionBuilderRef builder,
                                              NBF::UnitContainer* container) {
    if (builder && container && container->unitFraction()) builder->addUnit(container, -1);
}

void NBFUnitFractionBuilderAddNumeratorUnitFraction(NBFUnitFractionBuilderRef builder,
                                                    NBFUnitFraction* fraction) {
    if (builder && fraction) builder->addUnit(fraction, 1);
}

void NBFUnitFractionBuilderAddDenominatorUnitFraction(NBFUnitFractionBuilderRef builder,
                                                      NBFUnitFraction* fraction) {
    // Power -1 swaps the fraction's numerator and denominator units.
    if (builder && fraction) builder->addUnit(fraction, -1);
}

void NBFUnitFractionBuilderSetExtraMultiplierMAPM(NBFUnitFractionBuilderRef builder, M_APM value) {
    if (builder) builder->setExtraMultiplier(value);
}

void NBFUnitFractionBuilderSetExtraMultiplierString(NBFUnitFractionBuilderRef builder,
                                                    const char* text) {
    if (builder) builder->setExtraMultiplier(text);
}

M_APM NBFUnitFractionBuilderGetMultiplier(NBFUnitFractionBuilderRef builder) {
    // The multiplier is borrowed from the builder's cached fraction.
    return builder ? builder->multiplier() : nullptr;
}

void NBFUnitFractionBuilderInvert(NBFUnitFractionBuilderRef builder) {
    if (builder) builder->invert();
}

NBFUnitFraction* NBFUnitFractionBuilderGetUnitFraction(NBFUnitFractionBuilderRef builder) {
    // Borrowed: it stays valid only until the builder changes or is released.
    return builder ? builder->getUnitFraction() : nullptr;
}

NBFUnitFraction* NBFUnitFractionBuilderCreateUnitFraction(NBFUnitFractionBuilderRef builder) {
    // Adds a reference for the caller, which must release it.
    return builder ? NBFUnitFractionRetain(builder->getUnitFraction()) : nullptr;
}

bool NBFUnitFractionBuilderHasDegreeOverflow(NBFUnitFractionBuilderRef builder) {
    // A null builder answers false, as if there were no overflow.
    return builder && builder->hasDegreeOverflow();
}
