/*
 * Exercises unit fractions built from named units with signed powers: how like units merge and
 * cancel, how multipliers follow from the units' base factors, how per-type queries, type
 * comparison, equality and identity behave, and how copies are kept and refreshed. Most units are
 * looked up by identifier in a UnitTestCatalog. Most fractions come from adding units to a builder
 * and then asking it for the fraction; the catalogue can also build one straight from identifier
 * and power pairs. The last two tests cover the type-only UnitTypeFraction, built from type and
 * degree pairs or from a unit fraction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "NBFUnitFraction.h"
#include "NBFUnitTypeFraction.h"
#include "TestRandom.h"
#include "UnitTestCatalog.h"

namespace {

// Joins the identifiers with single spaces in list order and gives an empty string for an empty
// list, so a side with no units is expected as "".
std::string identifiers(const std::vector<NBFUnit*>& units) {
    std::string text;
    for (NBFUnit* unit : units) {
        text += std::string(text.empty() ? "" : " ") + NBFUnitGetIdentifier(unit);
    }
    return text;
}

// The 2, the 99 sevens and the final 8 make 101 decimal places; the last place reads 8 because the
// 7 after it rounds it up.
const std::string kOver3600 = "0.2" + std::string(99, '7') + "8";  // 1000/3600 to 101 digits

// One expected outcome per list of identifier and power pairs. A unit appears once per degree in
// the numerator and denominator texts. The multipliers are compared as decimalText renders them:
// the rows expect "(null)" as the unit multiplier when no units are left, and as the extra
// multiplier unless a unit cancelled against a different unit of its type.
struct FractionRow {
    std::vector<std::pair<const char*, int>> parts;
    const char* numerator;
    const char* denominator;
    const char* degrees;
    NBFUnitType unitType;
    std::string multiplier;
    std::string unitMultiplier;
    std::string extraMultiplier;
};

// Worked rows: 0.09290304 is 0.3048 squared, 1000 for grams per cubic centimetre equals 0.001 /
// 0.01³, and metre-hours per second-kilometre gives 3600 / 1000 = 3.6, held as both multiplier and
// extra multiplier.
TEST(UnitFraction, BuiltFractions) {
    const FractionRow rows[] = {
        {{{"km", 1}, {"m", -1}}, "", "", "", 0, "1000", "(null)", "1000"},
        {{{"m", 2}, {"s", -1}}, "m m", "s", "[length:2][time:-1]", 1, "1", "1", "(null)"},
        {{{"s", -1}}, "", "s", "[time:-1]", NBFUnitTypeFrequency, "1", "1", "(null)"},
        {{{"m", 1}, {"s", -1}},
         "m",
         "s",
         "[length:1][time:-1]",
         NBFUnitTypeVelocity,
         "1",
         "1",
         "(null)"},
        {{{"B", 1}, {"s", -1}},
         "B",
         "s",
         "[time:-1][comp storage:1]",
         NBFUnitTypeComputerThroughput,
         "1",
         "1",
         "(null)"},
        {{{"m", 1}}, "m", "", "[length:1]", NBFUnitTypeLength, "1", "1", "(null)"},
        {{{"kg", 1}, {"m", 1}, {"s", -1}},
         "kg m",
         "s",
         "[length:1][mass:1][time:-1]",
         NBFUnitTypeVelocity,
         "1",
         "1",
         "(null)"},
        {{{"km", 1}, {"h", -1}},
         "km",
         "h",
         "[length:1][time:-1]",
         NBFUnitTypeVelocity,
         kOver3600,
         kOver3600,
         "(null)"},
        // The latest-added kilometre survives; the metre it stands for becomes 0.001 km.
        {{{"m", 1}, {"km", 1}, {"km", -1}},
         "km",
         "",
         "[length:1]",
         NBFUnitTypeLength,
         "1",
         "1000",
         "0.001"},
        {{{"km", 1}, {"h", 1}, {"h", -1}},
         "km",
         "",
         "[length:1]",
         NBFUnitTypeLength,
         "1000",
         "1000",
         "(null)"},
        {{{"m", 1}, {"h", 1}, {"s", -1}, {"km", -1}}, "", "", "", 0, "3.6", "(null)", "3.6"},
        {{{"km", 1}, {"s", 1}, {"h", -1}, {"m", -1}},
         "",
         "",
         "",
         0,
         kOver3600,
         "(null)",
         kOver3600},
        {{{"ft", 2}},
         "ft ft",
         "",
         "[length:2]",
         NBFUnitTypeMixed,
         "0.09290304",
         "0.09290304",
         "(null)"},
        {{{"g", 1}, {"cm", -3}},
         "g",
         "cm cm cm",
         "[length:-3][mass:1]",
         NBFUnitTypeMixed,
         "1000",
         "1000",
         "(null)"},
        {{}, "", "", "", 0, "1", "(null)", "(null)"},
    };
    UnitTestCatalog units;
    for (const FractionRow& row : rows) {
        NBFUnitFractionRef fraction =
            NBFUnitFractionCreateWithComponents({}, {}, nullptr, nullptr, nullptr);
        NBFUnitFractionRelease(fraction);
        // A fresh builder for each row, so units from one row never merge into the next.
        NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
        for (const auto& [identifier, power] : row.parts) {
            builder->addUnit(units[identifier], static_cast<int8_t>(power));
        }
        fraction = NBFUnitFractionBuilderGetUnitFraction(builder);
        SCOPED_TRACE(row.degrees);
        ASSERT_NE(fraction, nullptr);
        EXPECT_EQ(identifiers(NBFUnitFractionGetNumeratorUnits(fraction)), row.numerator);
        EXPECT_EQ(identifiers(NBFUnitFractionGetDenominatorUnits(fraction)), row.denominator);
        EXPECT_EQ(NBFUnitFractionGetStringRepresentation(fraction), row.degrees);
        EXPECT_EQ(NBFUnitFractionGetUnitType(fraction), row.unitType);
        EXPECT_EQ(decimalText(NBFUnitFractionGetMultiplier(fraction)), row.multiplier);
        EXPECT_EQ(decimalText(NBFUnitFractionGetUnitMultiplier(fraction)), row.unitMultiplier);
        EXPECT_EQ(decimalText(NBFUnitFractionGetExtraMultiplier(fraction)), row.extraMultiplier);
        // A fraction is expected to be scalar exactly when its degrees text is empty, which covers
        // both the fully cancelled rows and the row with no units.
        EXPECT_EQ(NBFUnitFractionIsScalar(fraction), std::string(row.degrees).empty());
        NBFUnitFractionBuilderRelease(builder);
    }
}

TEST(UnitFraction, PerTypeQueries) {
    UnitTestCatalog units;
    // m² · kg / s: two distinct numerator units whose total degree is 2 + 1 = 3, and one
    // denominator unit of degree 1.
    NBFUnitFractionRef fraction = units.fraction({{"m", 2}, {"s", -1}, {"kg", 1}});
    EXPECT_EQ(NBFUnitFractionGetUnitDegree(fraction, NBFUnitTypeLength), 2);
    EXPECT_EQ(NBFUnitFractionGetUnitDegree(fraction, NBFUnitTypeTime), -1);
    // A type absent from the fraction reports degree 0.
    EXPECT_EQ(NBFUnitFractionGetUnitDegree(fraction, NBFUnitTypeMoney), 0);
    EXPECT_EQ(NBFUnitFractionGetOnlyNumeratorUnitOfType(fraction, NBFUnitTypeLength), units["m"]);
    // No time unit sits in the numerator, so this lookup gives nullptr, while the denominator
    // lookup finds the second.
    EXPECT_EQ(NBFUnitFractionGetOnlyNumeratorUnitOfType(fraction, NBFUnitTypeTime), nullptr);
    EXPECT_EQ(NBFUnitFractionGetOnlyDenominatorUnitOfType(fraction, NBFUnitTypeTime), units["s"]);
    // Per-type lists repeat a unit once per degree, as the builder rows do.
    EXPECT_EQ(identifiers(NBFUnitFractionGetNumeratorUnitsOfType(fraction, NBFUnitTypeLength)),
              "m m");
    EXPECT_EQ(identifiers(NBFUnitFractionGetDenominatorUnitsOfType(fraction, NBFUnitTypeTime)),
              "s");
    EXPECT_EQ(NBFUnitFractionGetNumeratorTotalDegree(fraction), 3);
    EXPECT_EQ(NBFUnitFractionGetDenominatorTotalDegree(fraction), 1);
    EXPECT_EQ(NBFUnitFractionCountNumeratorUnits(fraction), 2);
    EXPECT_EQ(NBFUnitFractionCountDenominatorUnits(fraction), 1);
    // Here each distinct unit appears once, whatever its degree or side.
    EXPECT_EQ(identifiers(NBFUnitFractionGetUnits(fraction)), "kg m s");
    // The numerator holds two units, so this is false.
    EXPECT_FALSE(NBFUnitFractionHasOnlyOneUnityDegreeNumeratorUnit(fraction));
    EXPECT_EQ(NBFUnitFractionGetOnlyNumeratorUnit(fraction), units["kg"]);
    NBFUnitFractionRelease(fraction);

    // The hour, added at -1 and +1, cancels to degree 0 and leaves the kilometre alone in the
    // numerator.
    NBFUnitFractionRef cancelled = units.fraction({{"km", 1}, {"h", -1}, {"h", 1}});
    NBFUnitsByTypeMap byType = NBFUnitFractionGetUnitsByType(cancelled);
    EXPECT_EQ(byType[NBFUnitTypeTime], units["h"]);  // kept for later conversions
    EXPECT_TRUE(NBFUnitFractionHasOnlyOneUnityDegreeNumeratorUnit(cancelled));
    EXPECT_EQ(NBFUnitFractionGetOnlyNumeratorUnit(cancelled), units["km"]);
    NBFUnitFractionRelease(cancelled);
}

TEST(UnitFraction, OffsetUnits) {
    UnitTestCatalog units;
    NBFUnitFractionRef celsius = units.fraction({{"degC", 1}});
    NBFUnitFractionRef kelvin = units.fraction({{"K", 1}});
    // Celsius in the denominator does not count as a lone offset numerator unit.
    NBFUnitFractionRef perCelsius = units.fraction({{"m", 1}, {"degC", -1}});
    EXPECT_TRUE(NBFUnitFractionHasOnlyOneOffsetNumeratorUnit(celsius));
    // The Celsius offset reference is 273.15; a unit with no offset gives nullptr instead.
    EXPECT_EQ(decimalText(NBFUnitFractionGetOffsetMAPMReference(celsius)), "273.15");
    EXPECT_FALSE(NBFUnitFractionHasOnlyOneOffsetNumeratorUnit(kelvin));
    EXPECT_EQ(NBFUnitFractionGetOffsetMAPMReference(kelvin), nullptr);
    EXPECT_FALSE(NBFUnitFractionHasOnlyOneOffsetNumeratorUnit(perCelsius));
    NBFUnitFractionRelease(celsius);
    NBFUnitFractionRelease(kelvin);
    NBFUnitFractionRelease(perCelsius);
}

TEST(UnitFraction, TypeComparisonAndEquality) {
    UnitTestCatalog units;
    // compares: same or inverted type degrees; inverse: the inverted case. The rows show that
    // equality needs the same units left after cancelling, not just the same types: km and m
    // compare but are not equal, while the six-part row cancels down to km/m and is equal.
    struct Row {
        std::vector<std::pair<const char*, int>> a, b;
        bool compares, inverse, equal;
    } rows[] = {
        {{{"m", 1}, {"s", -1}}, {{"s", 1}, {"m", -1}}, true, true, false},
        {{{"m", 1}, {"s", -1}}, {{"km", 1}, {"h", -1}}, true, false, false},
        {{{"km", 1}}, {{"m", 1}}, true, false, false},
        {{{"km", 1}}, {{"km", 1}}, true, false, true},
        {{}, {{"km", 1}, {"m", -1}}, true, false, false},
        {{{"km", 1}, {"m", -1}},
         {{"h", 1}, {"min", -1}, {"km", 1}, {"m", -1}, {"min", 1}, {"h", -1}},
         true,
         false,
         true},
        {{{"m", 1}}, {{"kg", 1}}, false, false, false},
        {{{"m", 2}}, {{"m", 1}}, false, false, false},
    };
    for (const Row& row : rows) {
        NBFUnitFractionBuilderRef a = NBFUnitFractionBuilderCreate();
        NBFUnitFractionBuilderRef b = NBFUnitFractionBuilderCreate();
        for (const auto& [id, power] : row.a) a->addUnit(units[id], static_cast<int8_t>(power));
        for (const auto& [id, power] : row.b) b->addUnit(units[id], static_cast<int8_t>(power));
        // Starts the flag at the opposite of the expected value, so a row passes only if the call
        // writes the flag, including false when the types do not compare.
        bool inverse = !row.inverse;
        NBFUnitFractionRef fa = a->getUnitFraction();
        NBFUnitFractionRef fb = b->getUnitFraction();
        EXPECT_EQ(NBFUnitFractionTypesCompare(fa, fb, &inverse), row.compares);
        EXPECT_EQ(inverse, row.inverse);
        EXPECT_EQ(NBFUnitFractionIsEqualToUnitFraction(fa, fb), row.equal);
        NBFUnitFractionBuilderRelease(a);
        NBFUnitFractionBuilderRelease(b);
    }
    // Two null fractions count as equal but never compare by type; the comparison here is given a
    // null flag pointer.
    EXPECT_TRUE(NBFUnitFractionIsEqualToUnitFraction(nullptr, nullptr));
    EXPECT_FALSE(NBFUnitFractionTypesCompare(nullptr, nullptr, nullptr));
}

// Two fractions built alike are interchangeable; one differing in a unit, a power or the extra
// multiplier is not, however equal its type and multiplier.
TEST(UnitFraction, IdenticalOnlyWhenBuiltAlike) {
    UnitTestCatalog units;
    const std::vector<std::string> names = {"m", "km", "cm", "s", "min", "h", "kg", "g", "B", "V"};
    const std::vector<std::string> extras = {"", "2.5", "0.001", "1"};
    // SCOPED_TRACE attaches the reproduction text for this seed to every failure in the test.
    const uint32_t seed = test_random::seed(6502);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    // Uniform index from 0 to size - 1; size must be at least 1.
    const auto pick = [&](size_t size) {
        return std::uniform_int_distribution<size_t>(0, size - 1)(random);
    };
    struct Part {
        std::string unit;
        int power;
    };
    // The builder is released once the fraction is made, and an empty extra means
    // setExtraMultiplier is never called.
    const auto build = [&](const std::vector<Part>& parts, const std::string& extra) {
        NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
        for (const Part& part : parts)
            builder->addUnit(units[part.unit], static_cast<int8_t>(part.power));
        if (!extra.empty()) builder->setExtraMultiplier(extra.c_str());
        NBFUnitFractionRef made = NBFUnitFractionBuilderCreateUnitFraction(builder);
        NBFUnitFractionBuilderRelease(builder);
        return made;
    };
    for (int round = 0; round < test_random::rounds(300); ++round) {
        // From 0 to 3 parts, each with a power from -2 to 2, so a power of 0 or an opposite later
        // power can cancel a unit entirely.
        std::vector<Part> parts(pick(4));
        for (Part& part : parts) part = {names[pick(names.size())], static_cast<int>(pick(5)) - 2};
        const std::string extra = extras[pick(extras.size())];
        NBFUnitFractionRef a = build(parts, extra);
        NBFUnitFractionRef b = build(parts, extra);
        EXPECT_TRUE(NBFUnitFractionIsIdenticalTo(a, b));
        EXPECT_TRUE(NBFUnitFractionIsIdenticalTo(a, a));
        // One change of one kind.
        std::vector<Part> changed = parts;
        std::string changedExtra = extra;
        // Case 0 adds a unit at power 1, case 1 changes the extra multiplier, and the default case
        // swaps the front unit between km and m.
        switch (pick(3)) {
            case 0:
                changed.push_back({names[pick(names.size())], 1});
                break;
            case 1:
                // "2.5" becomes "3"; any other extra, including none, becomes "2.5".
                changedExtra = extra == "2.5" ? "3" : "2.5";
                break;
            default:
                // An empty list gains a metre, so there is a front unit to swap.
                if (changed.empty()) changed.push_back({"m", 1});
                changed.front().unit = changed.front().unit == "km" ? "m" : "km";
                break;
        }
        NBFUnitFractionRef c = build(changed, changedExtra);
        // The same units and powers in another order make the same fraction.
        std::vector<Part> sum = parts, other = changed;
        const auto degreesOf = [](const std::vector<Part>& list) {
            std::map<std::string, int> degrees;
            for (const Part& part : list) degrees[part.unit] += part.power;
            std::erase_if(degrees, [](const auto& entry) { return entry.second == 0; });
            return degrees;
        };
        // Units are compared by summed degree with zeros dropped, and no extra counts the same as
        // "1". For example, swapping a front unit whose power is 0 leaves both degree maps empty,
        // so no difference is asserted then.
        const auto same = degreesOf(sum) == degreesOf(other) &&
                          (changedExtra == extra || (changedExtra.empty() && extra == "1") ||
                           (extra.empty() && changedExtra == "1"));
        if (!same) {
            EXPECT_FALSE(NBFUnitFractionIsIdenticalTo(a, c));
            EXPECT_FALSE(NBFUnitFractionIsIdenticalTo(c, a));
        }
        EXPECT_FALSE(NBFUnitFractionIsIdenticalTo(a, nullptr));
        // A copy recomputed from the factors (marked with their generation) is the fraction
        // built anew from its unit: one unit of power one, no extra multiplier.
        std::vector<Part> simple;
        // Keeps the first occurrence of each unit at power 1 or -1, taking the sign of its first
        // power; a power of 0 counts as +1.
        for (const Part& part : parts)
            if (std::none_of(simple.begin(), simple.end(),
                             [&](const Part& kept) { return kept.unit == part.unit; }))
                simple.push_back({part.unit, part.power < 0 ? -1 : 1});
        NBFUnitFractionRef plain = build(simple, "");
        NBFUnitFractionRef copy = NBFUnitFractionCopy(plain);
        // Only single-unit fractions are asserted identical to their copy.
        if (simple.size() == 1) EXPECT_TRUE(NBFUnitFractionIsIdenticalTo(copy, plain));
        NBFUnitFractionRelease(copy);
        NBFUnitFractionRelease(plain);
        NBFUnitFractionRelease(a);
        NBFUnitFractionRelease(b);
        NBFUnitFractionRelease(c);
    }
    EXPECT_TRUE(NBFUnitFractionIsIdenticalTo(nullptr, nullptr));
}

TEST(UnitFraction, DistinctObjectsWithOneIdentifierAreOneUnit) {
    NBFUnitRef first = NBFUnitCreate(NBFUnitTypeLength, "1000", "km");
    NBFUnitRef second = NBFUnitCreate(NBFUnitTypeLength, "1000", "km");
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
    // Two separate unit objects with the identifier "km" merge into one unit of degree 2, so the
    // multiplier is 1000 × 1000 = 1000000.
    builder->addUnit(first, 1)->addUnit(second, 1);
    NBFUnitFractionRef fraction = builder->getUnitFraction();
    EXPECT_EQ(NBFUnitFractionGetUnits(fraction).size(), 1u);
    EXPECT_EQ(NBFUnitFractionGetUnitDegrees(fraction).begin()->second, 2);
    EXPECT_EQ(decimalText(NBFUnitFractionGetMultiplier(fraction)), "1000000");
    NBFUnitFractionBuilderRelease(builder);
    NBFUnitRelease(first);
    NBFUnitRelease(second);
}

TEST(UnitFraction, CopiesRecomputeTheMultiplier) {
    UnitTestCatalog units;
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
    builder->addUnit(units["km"], 1)->setExtraMultiplier("2.5");
    NBFUnitFractionRef original = builder->getUnitFraction();
    // 2500 is the kilometre's 1000 times the extra 2.5.
    EXPECT_EQ(decimalText(NBFUnitFractionGetMultiplier(original)), "2500");
    EXPECT_EQ(decimalText(NBFUnitFractionGetExtraMultiplier(original)), "2.5");
    NBFUnitFractionRef copy = NBFUnitFractionCopy(original);
    // The copy is rebuilt from the units alone, so the extra multiplier is gone and the multiplier
    // falls back to 1000.
    EXPECT_EQ(decimalText(NBFUnitFractionGetMultiplier(copy)), "1000");
    EXPECT_FALSE(NBFUnitFractionHasExtraMultiplier(copy));
    NBFUnitFractionRef plain = NBFUnitFractionCopyWithoutExtraMultiplier(original);
    EXPECT_TRUE(NBFUnitFractionIsEqualToUnitFraction(copy, plain));
    NBFUnitFractionRelease(copy);
    NBFUnitFractionRelease(plain);
    NBFUnitFractionBuilderRelease(builder);
    // Copying null gives nullptr.
    EXPECT_EQ(NBFUnitFractionCopy(nullptr), nullptr);
}

TEST(UnitFraction, KeptCopiesFollowAChangedBaseFactor) {
    // A copy is kept and handed out again, until a unit's base factor changes: then the next
    // copy has the new multiplier, whether copied from the original or from an older copy.
    NBFUnitRef metre = NBFUnitCreate(NBFUnitTypeLength, "1", "m");
    NBFUnitRef rate = NBFUnitCreate(NBFUnitTypeMoney, "0.9", "EUR");
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
    // The metre goes in at -1, +1 and -1, which nets one metre in the denominator. With its factor
    // of 1, the multiplier stays at the rate's 0.9.
    builder->addUnit(rate, 1)->addUnit(metre, -1)->addUnit(metre, 1)->addUnit(metre, -1);
    NBFUnitFractionRef original = builder->getUnitFraction();
    NBFUnitFractionRef first = NBFUnitFractionCopy(original);
    NBFUnitFractionRef again = NBFUnitFractionCopy(original);
    NBFUnitFractionRef ofCopy = NBFUnitFractionCopy(first);
    EXPECT_EQ(decimalText(NBFUnitFractionGetMultiplier(first)), "0.9");
    // While no base factor has changed, a repeated copy and a copy of a copy give back the same
    // object.
    EXPECT_EQ(again, first);
    EXPECT_EQ(ofCopy, first);
    struct Step {
        const char* factor;
        const char* multiplier;
    } steps[] = {{"0.95", "0.95"}, {"1.25", "1.25"}, {"0.9", "0.9"}};
    for (const Step& step : steps) {
        NBFUnitSetBaseFactor(rate, step.factor);
        NBFUnitFractionRef fromOriginal = NBFUnitFractionCopy(original);
        NBFUnitFractionRef fromOldCopy = NBFUnitFractionCopy(first);
        EXPECT_EQ(decimalText(NBFUnitFractionGetMultiplier(fromOriginal)), step.multiplier);
        EXPECT_EQ(decimalText(NBFUnitFractionGetMultiplier(fromOldCopy)), step.multiplier);
        EXPECT_TRUE(NBFUnitFractionIsEqualToUnitFraction(fromOriginal, fromOldCopy));
        NBFUnitFractionRelease(fromOriginal);
        NBFUnitFractionRelease(fromOldCopy);
    }
    for (NBFUnitFractionRef fraction : {first, again, ofCopy}) NBFUnitFractionRelease(fraction);
    NBFUnitFractionBuilderRelease(builder);
    NBFUnitRelease(metre);
    NBFUnitRelease(rate);
}

TEST(UnitTypeFraction, KeysSubsetsAndInverse) {
    using NBF::UnitTypeFraction;
    EXPECT_EQ(UnitTypeFraction().stringRepresentation(), "");
    // The zero degree for mass is dropped, which leaves two components, written with length before
    // volume.
    UnitTypeFraction density(NBFUnitTypeVolume, 1, NBFUnitTypeLength, -1, NBFUnitTypeMass, 0);
    EXPECT_EQ(density.stringRepresentation(), "[length:-1][volume:1]");
    EXPECT_EQ(density.countOfComponents(), 2);
    // Inverting negates each degree.
    EXPECT_EQ(density.inverse().stringRepresentation(), "[length:1][volume:-1]");
    // Type 2 is given twice, and the later degree 3 wins, as the length query shows.
    UnitTypeFraction pairs(std::vector<std::pair<NBFUnitType, int32_t>>{{2, 1}, {2, 3}});
    EXPECT_EQ(pairs.degree(NBFUnitTypeLength), 3);

    struct Row {
        UnitTypeFraction a, b;
        bool subset;
    } rows[] = {
        {UnitTypeFraction(), UnitTypeFraction(2, 1), true},
        {UnitTypeFraction(2, 1), UnitTypeFraction(2, 2), true},
        {UnitTypeFraction(2, 2), UnitTypeFraction(2, 1), false},
        {UnitTypeFraction(5, -1), UnitTypeFraction(5, -2, 2, 1), true},
        {UnitTypeFraction(5, -2), UnitTypeFraction(5, -1), false},
        {UnitTypeFraction(5, -1), UnitTypeFraction(5, 1), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.a.isSubsetOf(row.b), row.subset)
            << row.a.stringRepresentation() << " in " << row.b.stringRepresentation();
    }

    UnitTypeFraction velocity(NBFUnitTypeLength, 1, NBFUnitTypeTime, -1);
    UnitTypeFraction wider(NBFUnitTypeLength, 1, NBFUnitTypeTime, -1, NBFUnitTypeMass, 1);
    EXPECT_TRUE(velocity == wider);  // entries only the other has are not looked at
    EXPECT_FALSE(wider == velocity);
    // Length becomes 1 + 4 = 5, time becomes -1 - 1 = -2, and mass goes from 0 to 1.
    velocity.degreeIncrement(NBFUnitTypeMass).degreeDecrement(NBFUnitTypeTime).degreeOffset(2, 4);
    EXPECT_EQ(velocity.stringRepresentation(), "[length:5][mass:1][time:-2]");
}

TEST(UnitTypeFraction, FromAUnitFraction) {
    UnitTestCatalog units;
    // Kilometres per hour squared keeps only type degrees: length 1, time -2.
    NBFUnitFractionRef fraction = units.fraction({{"km", 1}, {"h", -2}});
    EXPECT_EQ(NBF::UnitTypeFraction(fraction).stringRepresentation(), "[length:1][time:-2]");
    EXPECT_EQ(NBFUnitFractionGetDegrees(fraction).at(NBFUnitTypeTime), -2);
    // A null fraction gives an empty degree map.
    EXPECT_TRUE(NBFUnitFractionGetDegrees(nullptr).empty());
    NBFUnitFractionRelease(fraction);
}

}  // namespace
