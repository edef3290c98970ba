/*
 * Tests the unit fraction factorizer on its own and through its fixture, which builds a standard
 * and an experimental factorizer and simplifier over one catalogue's unit collection.
 * FindAllFactorizations is checked to list every type-fraction shape it can reach except the
 * start, within a bound on count. ScoreFactorization is checked against hand-computed weights,
 * Undecompose for the units an answer is presented in and its extra multiplier, and UnitsCancel
 * with CreateReducedFraction for cancelling units. Random samples check that each shape found or
 * answer reduced keeps the starting dimension, measured by expanding derived types into base
 * quantities. Reduced answers must also keep their multiplier.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DerivedUnitCatalogue.h"
#include "NBFUnitFractionFactorizer.h"
#include "NBFUnitFractionSimplifier.h"
#include "NBFUnitTypeFactorings.h"
#include "TestRandom.h"

namespace {

using NBF::UnitTypeFactorings;
using NBF::UnitTypeFraction;

// Short names for the two base types most rows use.
const NBFUnitType L = NBFUnitTypeLength, T = NBFUnitTypeTime;

// Keys as a set ignore order and merge duplicates; the random search test uses this to detect
// repeated shapes by comparing sizes.
std::set<std::string> keysOf(const std::vector<UnitTypeFraction>& fractions) {
    std::set<std::string> keys;
    for (const UnitTypeFraction& fraction : fractions) keys.insert(fraction.stringRepresentation());
    return keys;
}

// The dimension in SI base quantities, from the physical definitions of the types, so that
// fractions the tables relate in different ways (volt against ampere · ohm) compare equal.
std::string siDimension(const UnitTypeFraction& fraction) {
    // Each type with a definition is replaced by its base-quantity expansion times its degree, and
    // other types pass through unchanged. For example, power¹·voltage⁻¹ sums M¹L²T⁻³ and
    // M⁻¹L⁻²T³I¹, leaving I¹, which is current.
    const NBFUnitType M = NBFUnitTypeMass, I = NBFUnitTypeCurrent;
    const std::map<NBFUnitType, UnitTypeFraction> definitions = {
        {NBFUnitTypeArea, UnitTypeFraction(L, 2)},
        {NBFUnitTypeVolume, UnitTypeFraction(L, 3)},
        {NBFUnitTypeVelocity, UnitTypeFraction(L, 1, T, -1)},
        {NBFUnitTypeAcceleration, UnitTypeFraction(L, 1, T, -2)},
        {NBFUnitTypeFrequency, UnitTypeFraction(T, -1)},
        {NBFUnitTypeForce, UnitTypeFraction(M, 1, L, 1, T, -2)},
        {NBFUnitTypePressure, UnitTypeFraction(M, 1, L, -1, T, -2)},
        {NBFUnitTypeEnergy, UnitTypeFraction(M, 1, L, 2, T, -2)},
        {NBFUnitTypePower, UnitTypeFraction(M, 1, L, 2, T, -3)},
        {NBFUnitTypeVoltage, UnitTypeFraction(M, 1, L, 2, T, -3, I, -1)},
        {NBFUnitTypeResistance, UnitTypeFraction(M, 1, L, 2, T, -3, I, -2)},
    };
    // degreeOffset adds to whatever degree the type already holds, so expansions of several types
    // combine.
    UnitTypeFraction result;
    for (const auto& [type, degree] : fraction.components()) {
        auto found = definitions.find(type);
        if (found == definitions.end()) {
            result.degreeOffset(type, degree);
            continue;
        }
        for (const auto& [baseType, baseDegree] : found->second.components()) {
            result.degreeOffset(baseType, baseDegree * degree);
        }
    }
    return result.stringRepresentation();
}

// The catalogue is declared before the factorizers and simplifiers, so it is already built when
// their initializers call catalogue.collection(). The destructor releases all four before the
// catalogue itself goes away.
class UnitFractionFactorizerTest : public ::testing::Test {
  protected:
    UnitFractionFactorizerTest()
        : standard(NBFUnitFractionFactorizerCreate(catalogue.collection(),
                                                   UnitTypeFactorings::standardInstance())),
          experimental(NBFUnitFractionFactorizerCreate(catalogue.collection(),
                                                       UnitTypeFactorings::experimentalInstance())),
          standardSimplifier(NBF::UnitFractionSimplifier::create(
              catalogue.collection(), UnitTypeFactorings::standardInstance())),
          experimentalSimplifier(NBF::UnitFractionSimplifier::create(
              catalogue.collection(), UnitTypeFactorings::experimentalInstance())) {}
    ~UnitFractionFactorizerTest() override {
        NBFUnitFractionFactorizerRelease(standard);
        NBFUnitFractionFactorizerRelease(experimental);
        NBFUnitFractionSimplifierRelease(standardSimplifier);
        NBFUnitFractionSimplifierRelease(experimentalSimplifier);
    }

    // type -> unit, from basic unit identifiers.
    NBFEvalUnitsMap units(const std::vector<std::pair<NBFUnitType, std::string>>& entries) const {
        // A type listed twice keeps the later identifier's unit.
        NBFEvalUnitsMap map;
        for (const auto& [type, identifier] : entries) map[type] = catalogue.basic(identifier);
        return map;
    }

    // The evaluator's last step: simplify the answer's unit, then present it.
    UnitFractionHolder present(bool useExperimental, const UnitPowers& evaluated,
                               const NBFEvalUnitsMap& preferred,
                               const NBFEvalUnitsMap& required) const {
        // The answer is simplified with the chosen table first. A failed simplification gives
        // null, and otherwise the original answer goes in as the evaluated fraction, so the
        // presentation keeps its quantity.
        UnitFractionHolder answer = catalogue.fraction(evaluated);
        NBFUnitFractionSimplifierRef simplifier =
            useExperimental ? experimentalSimplifier : standardSimplifier;
        UnitFractionHolder simplified(simplifier->createSimplifiedUnitFraction(answer.get()));
        if (!simplified) return nullptr;
        return UnitFractionHolder(NBFUnitFractionFactorizerUndecompose(
            useExperimental ? experimental : standard, simplified.get(), preferred, required,
            answer.get()));
    }

    DerivedUnitCatalogue catalogue;
    NBFUnitFractionFactorizerRef standard;
    NBFUnitFractionFactorizerRef experimental;
    NBFUnitFractionSimplifierRef standardSimplifier;
    NBFUnitFractionSimplifierRef experimentalSimplifier;
};

// The start shape is never among the results. A lone voltage or an empty fraction has none, and a
// null factorizer gives an empty list.
TEST_F(UnitFractionFactorizerTest, FindAllFactorizationsReachesEveryShapeButTheStart) {
    const struct {
        bool experimental;
        UnitTypeFraction start;
        std::set<std::string> keys;
    } rows[] = {
        // Velocity by relation 4, time · acc by the derived relation, frequency from time⁻¹,
        // and acc / freq from time · acc.
        {false,
         UnitTypeFraction(L, 1, T, -1),
         {"[velocity:1]", "[time:1][acc:1]", "[length:1][freq:1]", "[freq:-1][acc:1]"}},
        {false, UnitTypeFraction(L, 2), {"[area:1]", "[length:-1][volume:1]"}},
        {false, UnitTypeFraction(L, 3), {"[volume:1]", "[length:1][area:1]"}},
        {false, UnitTypeFraction(NBFUnitTypeVoltage, 1), {}},
        {false, UnitTypeFraction(NBFUnitTypeVoltage, 1, NBFUnitTypeCurrent, 1), {"[power:1]"}},
        {false, UnitTypeFraction(), {}},
        {true, UnitTypeFraction(NBFUnitTypeVoltage, 1), {}},
    };
    for (const auto& row : rows) {
        std::set<std::string> keys = keysOf(NBFUnitFractionFactorizerFindAllFactorizations(
            row.experimental ? experimental : standard, row.start));
        // On failure the start's key is printed to name the row.
        EXPECT_EQ(keys, row.keys) << row.start.stringRepresentation();
    }
    // Mass · length · time⁻² reaches many shapes; force, mass · acc and two frequencies among
    // them.
    std::set<std::string> keys = keysOf(NBFUnitFractionFactorizerFindAllFactorizations(
        experimental, UnitTypeFraction(NBFUnitTypeMass, 1, L, 1, T, -2)));
    for (const char* key : {"[force:1]", "[mass:1][acc:1]", "[length:1][mass:1][freq:2]"}) {
        EXPECT_EQ(keys.count(key), 1u) << key;
    }
    // Although many shapes are reached from M·L·T⁻², the unfactored start is excluded.
    EXPECT_EQ(keys.count("[length:1][mass:1][time:-2]"), 0u);
    EXPECT_TRUE(
        NBFUnitFractionFactorizerFindAllFactorizations(nullptr, UnitTypeFraction(L, 1)).empty());
}

// For high powers the search stops at a bounded number of shapes but still holds those one
// relation away from the start.
TEST_F(UnitFractionFactorizerTest, SearchesFromHighPowersStopAfterABoundedNumberOfShapes) {
    // (m/s)^60 reaches far more shapes than any answer needs; the nearest ones are kept.
    const UnitTypeFraction start(L, 60, T, -60);
    std::vector<UnitTypeFraction> found =
        NBFUnitFractionFactorizerFindAllFactorizations(standard, start);
    EXPECT_LE(found.size(), 4096u);
    std::set<std::string> keys = keysOf(found);
    for (const char* key : {"[length:59][time:-59][velocity:1]", "[length:58][time:-60][area:1]",
                            "[length:60][time:-59][freq:1]"}) {
        EXPECT_EQ(keys.count(key), 1u) << key;
    }
    // Powers of 6 are searched completely: (m/s)^6 itself is among the shapes.
    keys = keysOf(
        NBFUnitFractionFactorizerFindAllFactorizations(standard, UnitTypeFraction(L, 6, T, -6)));
    // At power 6 the search runs to completion, so six velocity replacements are reached.
    EXPECT_EQ(keys.count("[velocity:6]"), 1u);
}

// Each row is scored with preferred and required type maps. An empty fraction scores the lowest
// int32 value, as a null factorizer does below.
TEST_F(UnitFractionFactorizerTest, WeightsFollowTheScoringRules) {
    const NBFEvalUnitsMap lengthAndTime =
        units({{NBFUnitTypeLength, "metre"}, {NBFUnitTypeTime, "second"}});
    const NBFEvalUnitsMap none;
    const NBFEvalUnitsMap volume = units({{NBFUnitTypeVolume, "litre"}});
    const NBFEvalUnitsMap velocity = units({{NBFUnitTypeVelocity, "metre-per-second"}});
    const NBFEvalUnitsMap frequency = units({{NBFUnitTypeFrequency, "hertz"}});
    const NBFEvalUnitsMap timeOnly = units({{NBFUnitTypeTime, "second"}});
    const struct {
        UnitTypeFraction fraction;
        const NBFEvalUnitsMap* preferred;
        const NBFEvalUnitsMap* required;
        int32_t weight;
    } rows[] = {
        // 8 + 8, 6 for all matched, 6 for the trivial relation 4, 8 / 2.
        {UnitTypeFraction(L, 1, T, -1), &lengthAndTime, &none, 32},
        {UnitTypeFraction(NBFUnitTypeVelocity, 1), &lengthAndTime, &none, 8},
        // Relation 3 holds the decomposed key of length², and it is not trivial.
        {UnitTypeFraction(L, 2), &lengthAndTime, &none, 16},
        {UnitTypeFraction(NBFUnitTypeArea, 1), &lengthAndTime, &none, 8},
        {UnitTypeFraction(NBFUnitTypeVolume, 1, L, -1), &lengthAndTime, &none, 15},
        {UnitTypeFraction(L, 3), &lengthAndTime, &none, 20},
        {UnitTypeFraction(NBFUnitTypeVolume, 1), &lengthAndTime, &none, 8},
        {UnitTypeFraction(NBFUnitTypeVolume, 1), &lengthAndTime, &volume, 522},
        // A required type counts 500 whatever else the fraction holds.
        {UnitTypeFraction(NBFUnitTypeVelocity, 1), &lengthAndTime, &velocity, 522},
        // A negative degree sum lowers the weight: 8 + 6 + 8 − 1.
        {UnitTypeFraction(T, -1), &timeOnly, &none, 21},
        // Frequency: 3 for the non-trivial relation 6; required it counts like any type.
        {UnitTypeFraction(NBFUnitTypeFrequency, 1), &timeOnly, &none, 11},
        {UnitTypeFraction(NBFUnitTypeFrequency, 1), &timeOnly, &frequency, 525},
        // Frequency in a denominator costs 10000; velocity beside other types costs 50.
        {UnitTypeFraction(NBFUnitTypeFrequency, -1, NBFUnitTypeAcceleration, 1), &none, &none,
         -9996},
        {UnitTypeFraction(NBFUnitTypeVelocity, 1, NBFUnitTypeMass, 1), &none, &none, -46},
        {UnitTypeFraction(), &lengthAndTime, &none, std::numeric_limits<int32_t>::min()},
    };
    // The fraction's key is printed so a wrong weight names its row.
    for (const auto& row : rows) {
        EXPECT_EQ(NBFUnitFractionFactorizerScoreFactorization(standard, row.fraction,
                                                              *row.preferred, *row.required),
                  row.weight)
            << row.fraction.stringRepresentation();
    }
}

// Each row simulates an evaluated expression with the units it preferred and required. The result
// must show the expected units and extra multiplier, and its overall multiplier must equal the
// evaluated fraction's, so choosing other units never changes the quantity. For example, one
// hectare shown in square metres carries 10000, and one metre per second shown in km/h carries
// 3.6.
TEST_F(UnitFractionFactorizerTest, AnswersArePresentedInTheUnitsTheExpressionAskedFor) {
    const auto none = NBFEvalUnitsMap();
    const struct {
        const char* label;
        bool experimental;
        UnitPowers evaluated;
        NBFEvalUnitsMap preferred;
        NBFEvalUnitsMap required;
        const char* units;
        const char* extra;  // null: no extra multiplier
    } rows[] = {
        {"m * m", false, {{"metre", 2}}, units({{L, "metre"}}), none, "metre^2", nullptr},
        {"hectare",
         false,
         {{"hectare", 1}},
         units({{NBFUnitTypeArea, "hectare"}}),
         none,
         "hectare",
         nullptr},
        {"hectare in m²",
         false,
         {{"hectare", 1}},
         units({{NBFUnitTypeArea, "hectare"}}),
         units({{NBFUnitTypeArea, "square-metre"}}),
         "square-metre",
         "10000"},
        {"litre",
         false,
         {{"litre", 1}},
         units({{NBFUnitTypeVolume, "litre"}}),
         none,
         "litre",
         nullptr},
        {"litre in m³",
         false,
         {{"litre", 1}},
         units({{NBFUnitTypeVolume, "litre"}}),
         units({{NBFUnitTypeVolume, "cubic-metre"}}),
         "cubic-metre",
         "0.001"},
        {"km/h",
         false,
         {{"kilometre", 1}, {"hour", -1}},
         units({{L, "kilometre"}, {T, "hour"}}),
         none,
         "hour^-1 kilometre",
         nullptr},
        {"m/s in km/h",
         false,
         {{"metre-per-second", 1}},
         units({{NBFUnitTypeVelocity, "metre-per-second"}, {L, "kilometre"}, {T, "hour"}}),
         units({{L, "kilometre"}, {T, "hour"}}),
         "hour^-1 kilometre",
         "3.6"},
        {"litres per km",
         false,
         {{"litre", 1}, {"kilometre", -1}},
         units({{NBFUnitTypeVolume, "litre"}, {L, "kilometre"}}),
         none,
         "kilometre^-1 litre",
         nullptr},
        {"cm³ as volume",
         false,
         {{"centimetre", 3}},
         units({{L, "centimetre"}}),
         units({{NBFUnitTypeVolume, "litre"}}),
         "litre",
         "0.001"},
        {"V * A", false, {{"volt", 1}, {"ampere", 1}}, none, none, "watt", nullptr},
        {"W / V", false, {{"watt", 1}, {"volt", -1}}, none, none, "ampere", nullptr},
        // The named power outweighs the bare current.
        {"kW / V",
         false,
         {{"kilowatt", 1}, {"volt", -1}},
         units({{NBFUnitTypePower, "kilowatt"}}),
         none,
         "kilowatt volt^-1",
         nullptr},
        {"1 / s", false, {{"second", -1}}, units({{T, "second"}}), none, "second^-1", nullptr},
        {"1 / s in Hz",
         false,
         {{"second", -1}},
         units({{T, "second"}}),
         units({{NBFUnitTypeFrequency, "hertz"}}),
         "hertz",
         nullptr},
        {"s", false, {{"second", 1}}, units({{T, "second"}}), none, "second", nullptr},
        {"kWh",
         false,
         {{"kilowatt", 1}, {"hour", 1}},
         units({{NBFUnitTypePower, "kilowatt"}, {T, "hour"}}),
         none,
         "hour kilowatt",
         nullptr},
        {"J / s",
         true,
         {{"joule", 1}, {"second", -1}},
         units({{NBFUnitTypeEnergy, "joule"}, {T, "second"}}),
         none,
         "joule second^-1",
         nullptr},
        {"J / s in W",
         true,
         {{"joule", 1}, {"second", -1}},
         units({{NBFUnitTypeEnergy, "joule"}, {T, "second"}}),
         units({{NBFUnitTypePower, "watt"}}),
         "watt",
         nullptr},
        {"N * m",
         true,
         {{"newton", 1}, {"metre", 1}},
         units({{NBFUnitTypeForce, "newton"}, {L, "metre"}}),
         none,
         "metre newton",
         nullptr},
        {"N * m in kJ",
         true,
         {{"newton", 1}, {"metre", 1}},
         units({{NBFUnitTypeForce, "newton"}, {L, "metre"}}),
         units({{NBFUnitTypeEnergy, "kilojoule"}}),
         "kilojoule",
         "0.001"},
        {"V * A experimental", true, {{"volt", 1}, {"ampere", 1}}, none, none, "watt", nullptr},
        // Units that cancel leave a plain number with their ratio as extra multiplier.
        {"km / m",
         false,
         {{"kilometre", 1}, {"metre", -1}},
         units({{L, "metre"}}),
         none,
         "",
         "1000"},
        {"celsius",
         false,
         {{"celsius", 1}},
         units({{NBFUnitTypeTemperature, "celsius"}}),
         none,
         "celsius",
         nullptr},
    };
    for (const auto& row : rows) {
        UnitFractionHolder result =
            present(row.experimental, row.evaluated, row.preferred, row.required);
        // ASSERT stops the loop on a null result, since the checks below would dereference it.
        ASSERT_TRUE(result) << row.label;
        EXPECT_EQ(describeUnits(result.get()), row.units) << row.label;
        // A null expectation means the result must have no extra multiplier; the message prints
        // the one found.
        EXPECT_TRUE(decimalNearlyEquals(NBFUnitFractionGetExtraMultiplier(result.get()), row.extra))
            << row.label << ": " << decimalText(NBFUnitFractionGetExtraMultiplier(result.get()));
        UnitFractionHolder evaluated = catalogue.fraction(row.evaluated);
        EXPECT_TRUE(decimalNearlyEquals(NBFUnitFractionGetMultiplier(result.get()),
                                        NBFUnitFractionGetMultiplier(evaluated.get())))
            << row.label;
    }
}

// Without an evaluated fraction, the required foot-per-second is used for the speed itself, and
// the test expects its multiplier to stay 1.
TEST_F(UnitFractionFactorizerTest, WithoutEvaluatedFractionTheFractionStandsForItself) {
    UnitFractionHolder speed = catalogue.fraction({{"metre", 1}, {"second", -1}});
    UnitFractionHolder result(
        NBFUnitFractionFactorizerUndecompose(standard, speed.get(), NBFEvalUnitsMap(),
                                             units({{NBFUnitTypeVelocity, "foot-per-second"}})));
    ASSERT_TRUE(result);
    EXPECT_EQ(describeUnits(result.get()), "foot-per-second");
    EXPECT_TRUE(decimalNearlyEquals(NBFUnitFractionGetMultiplier(result.get()), "1"));
}

// A null factorizer or fraction gives null. A null evaluated fraction still gives an answer, in
// the fraction's own units, and a null factorizer scores the int32 minimum.
TEST_F(UnitFractionFactorizerTest, MissingPiecesGiveNullOrFallBack) {
    UnitFractionHolder speed = catalogue.fraction({{"metre", 1}, {"second", -1}});
    const NBFEvalUnitsMap none;
    EXPECT_EQ(NBFUnitFractionFactorizerUndecompose(nullptr, speed.get(), none, none), nullptr);
    EXPECT_EQ(NBFUnitFractionFactorizerUndecompose(standard, nullptr, none, none), nullptr);
    UnitFractionHolder itself(
        NBFUnitFractionFactorizerUndecompose(standard, speed.get(), none, none, nullptr));
    EXPECT_EQ(describeUnits(itself.get()), "metre second^-1");
    EXPECT_EQ(
        NBFUnitFractionFactorizerScoreFactorization(nullptr, UnitTypeFraction(L, 1), none, none),
        std::numeric_limits<int32_t>::min());
}

// Frequency outscores time⁻¹ by more than one, so with hertz in the collection it wins. A
// factorizer created without a collection has no unit of frequency to hand, so the higher-scoring
// shape is skipped and second⁻¹ stays.
TEST_F(UnitFractionFactorizerTest, CandidatesThatNoUnitCanExpressAreSkipped) {
    // Per second weighs less than a frequency, which the catalogue's hertz can express.
    // Without a collection only the answer's own second is at hand, so it keeps its shape.
    UnitFractionHolder perSecond = catalogue.fraction({{"second", -1}});
    const NBFEvalUnitsMap none;
    EXPECT_GT(
        NBFUnitFractionFactorizerScoreFactorization(
            standard, UnitTypeFraction(NBFUnitTypeFrequency, 1), none, none),
        NBFUnitFractionFactorizerScoreFactorization(standard, UnitTypeFraction(T, -1), none, none) +
            1);
    UnitFractionHolder withCatalogue(
        NBFUnitFractionFactorizerUndecompose(standard, perSecond.get(), none, none));
    EXPECT_EQ(describeUnits(withCatalogue.get()), "hertz");
    NBFUnitFractionFactorizerRef bare =
        NBFUnitFractionFactorizerCreate(nullptr, UnitTypeFactorings::standardInstance());
    UnitFractionHolder withoutCatalogue(
        NBFUnitFractionFactorizerUndecompose(bare, perSecond.get(), none, none));
    EXPECT_EQ(describeUnits(withoutCatalogue.get()), "second^-1");
    NBFUnitFractionFactorizerRelease(bare);
}

// Units of one kind above and below the line cancel, and the answer is shown in what they
// leave when that has each base type once; a product, a rate of a quantity that shares no kind
// with it, or a rest with a power of a base type keeps its shape (null).
TEST_F(UnitFractionFactorizerTest, UnitsThatCancelAreShownInWhatTheyLeave) {
    // "shown" is the reduced fraction's unit description.
    struct Case {
        UnitPowers evaluated;
        bool cancels;
        const char* shown;  // unit identifiers in their order, or "(null)"
    };
    // Joule over volt leaves ampere second, a charge, which needs two base types once each. Cubic
    // metre over litre cancels as volumes and leaves only the hour.
    const Case cases[] = {
        {{{"joule", 1}, {"watt", -1}}, true, "second"},
        {{{"joule", 1}, {"kilowatt", -1}}, true, "second"},
        {{{"joule", 1}, {"volt", -1}}, true, "ampere second"},
        {{{"metre", 3}, {"litre", -1}, {"hour", 1}}, true, "hour"},
        {{{"joule", 1}, {"newton", -1}}, true, "metre"},
        {{{"hectare", 1}, {"metre", -2}, {"hour", 1}}, true, "hour"},
        {{{"joule", 1}, {"second", -1}}, true, "watt"},
        {{{"newton", 1}, {"metre", 1}, {"second", -1}}, true, "watt"},
        {{{"joule", 1}, {"newton", -1}}, true, "metre"},
        {{{"litre", 1}, {"kilometre", -1}}, true, "(null)"},  // an area
        {{{"joule", 1}, {"kilometre", -1}}, false, "(null)"},
        {{{"watt", 1}, {"metre", -2}}, false, "(null)"},
        {{{"newton", 1}, {"metre", 1}}, false, "(null)"},
        {{{"volt", 1}, {"ampere", 1}}, false, "(null)"},
        {{{"metre", 1}, {"hour", -1}}, false, "(null)"},
    };
    // One metadata object serves every case.
    NBFEvalMetadataRef metadata = NBFEvalMetadataCreate();
    for (const Case& c : cases) {
        UnitFractionHolder evaluated = catalogue.fraction(c.evaluated);
        SCOPED_TRACE(describeUnits(evaluated.get()));
        // Cancelling and reducing are checked apart: litre per kilometre cancels, yet what it
        // leaves is an area, so nothing is shown.
        EXPECT_EQ(NBFUnitFractionFactorizerUnitsCancel(experimental, evaluated.get()), c.cancels);
        UnitFractionHolder shown(NBFUnitFractionFactorizerCreateReducedFraction(
            experimental, evaluated.get(), metadata));
        EXPECT_EQ(describeUnits(shown.get()), c.shown);
    }
    NBFEvalMetadataRelease(metadata);
}

// A unit whose name is two units' names written together (Wh: W and h) counts as their
// product: over the watt it leaves the hour, over the hour the watt. What it takes apart into
// follows the collection: without the hour, the watt hour over the watt is in seconds.
TEST_F(UnitFractionFactorizerTest, AUnitNamedAsAProductTakesApartIntoItsUnits) {
    // An energy unit with factor 3600 whose singular and very short names are set, so its very
    // short name "Wh" can be read as W followed by h.
    NBFUnitRef basic = NBFUnitCreate(NBFUnitTypeEnergy, "3600", "watt-hour");
    NBF::UnitContainer::NameMap names;
    for (const auto& [nameType, text] :
         {std::pair<NBFUnitNameType, const char*>{NBFUnitNameTypeSingular, "watt hour"},
          {NBFUnitNameTypeVeryShort, "Wh"}}) {
        NBFStringRef name = NBFStringCreateWithUTF8(text);
        NBFUnitSetName(basic, name, nameType);
        NBFStringRelease(name);
        // The container gets the same names as the unit so both are found under them.
        names[nameType] = text;
    }
    // The container takes its fraction from a builder over the basic unit, and is added to the
    // shared collection. It is removed and released at the end of the test.
    NBFUnitContainerRef wattHour = NBFUnitContainerCreate("watt-hour", names, {});
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreateWithBasicUnit(basic);
    NBFUnitContainerSetUnitFraction(wattHour, NBFUnitFractionBuilderGetUnitFraction(builder));
    NBFUnitFractionBuilderRelease(builder);
    NBFUnitCollectionAddUnit(catalogue.collection(), wattHour);
    NBFEvalMetadataRef metadata = NBFEvalMetadataCreate();
    // Reduces basic/over. A result whose multiplier differs from the quotient's is prefixed "(not
    // the quantity)", so an answer with the wrong quantity fails the comparison visibly.
    auto reduced = [&](NBFUnitRef over) {
        NBFUnitFractionBuilderRef quotient = NBFUnitFractionBuilderCreate();
        // addUnit returns the builder, so the two steps chain.
        quotient->addUnit(basic, 1)->addUnit(over, -1);
        UnitFractionHolder shown(NBFUnitFractionFactorizerCreateReducedFraction(
            experimental, NBFUnitFractionBuilderGetUnitFraction(quotient), metadata));
        const bool same =
            shown && decimalNearlyEquals(NBFUnitFractionGetMultiplier(shown.get()),
                                         NBFUnitFractionGetMultiplier(
                                             NBFUnitFractionBuilderGetUnitFraction(quotient)));
        NBFUnitFractionBuilderRelease(quotient);
        return same ? describeUnits(shown.get())
                    : "(not the quantity) " + describeUnits(shown.get());
    };
    EXPECT_EQ(reduced(catalogue.basic("watt")), "hour");
    EXPECT_EQ(reduced(catalogue.basic("kilowatt")), "hour");
    EXPECT_EQ(reduced(catalogue.basic("hour")), "watt");
    // With the hour removed, the answer falls back to seconds. Once it is added back the hour
    // returns, so the test expects the collection's current contents to decide.
    NBFUnitCollectionRemoveUnit(catalogue.collection(), catalogue["hour"]);
    EXPECT_EQ(reduced(catalogue.basic("watt")), "second");
    NBFUnitCollectionAddUnit(catalogue.collection(), catalogue["hour"]);
    EXPECT_EQ(reduced(catalogue.basic("watt")), "hour");
    NBFEvalMetadataRelease(metadata);
    NBFUnitCollectionRemoveUnit(catalogue.collection(), wattHour);
    NBFUnitContainerRelease(wattHour);
    NBFUnitRelease(basic);
}

// Over random quotients and products of the catalogue's units, in both tables: a reduced answer
// denotes the evaluated quantity (the same dimension and multiplier), and none of its units
// cancel one another any more.
TEST_F(UnitFractionFactorizerTest, ReducedAnswersKeepTheirQuantityAndCancelNoFurther) {
    // The seed helper sets the seed, and the trace prints how to reproduce a failing run.
    const uint32_t seed = test_random::seed(62u);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    std::vector<std::string> identifiers;
    // Temperature units are left out of the samples.
    for (const auto& [identifier, unit] : catalogue.basicUnits())
        if (NBFUnitGetType(unit) != NBFUnitTypeTemperature) identifiers.push_back(identifier);
    NBFEvalMetadataRef metadata = NBFEvalMetadataCreate();
    size_t reduced = 0;
    for (int sample = 0, samples = test_random::rounds(400); sample < samples; ++sample) {
        UnitPowers parts;
        // Two or three catalogue units, each with power +1 or −1.
        for (int count = 2 + static_cast<int>(random() % 2); count > 0; --count)
            parts.push_back({identifiers[random() % identifiers.size()], random() % 2 ? 1 : -1});
        UnitFractionHolder evaluated = catalogue.fraction(parts);
        for (NBFUnitFractionFactorizerRef factorizer : {standard, experimental}) {
            UnitFractionHolder shown(NBFUnitFractionFactorizerCreateReducedFraction(
                factorizer, evaluated.get(), metadata));
            // A null result means the fraction keeps its shape, so nothing is checked for it.
            if (!shown) continue;
            ++reduced;
            SCOPED_TRACE(describeUnits(evaluated.get()) + " -> " + describeUnits(shown.get()));
            // Comparing through siDimension lets shapes built from different derived types count
            // as the same quantity.
            EXPECT_EQ(siDimension(UnitTypeFraction(shown.get())),
                      siDimension(UnitTypeFraction(evaluated.get())));
            EXPECT_TRUE(decimalNearlyEquals(NBFUnitFractionGetMultiplier(shown.get()),
                                            NBFUnitFractionGetMultiplier(evaluated.get())));
            EXPECT_FALSE(NBFUnitFractionFactorizerUnitsCancel(factorizer, shown.get()));
        }
    }
    // At least one sample must actually have been reduced, or the checks above would prove
    // nothing.
    EXPECT_GT(reduced, 0u);
    NBFEvalMetadataRelease(metadata);
}

// Random starts over six types must end with results that have no duplicate shapes and that all
// have the start's SI dimension, in both tables.
TEST_F(UnitFractionFactorizerTest, RandomSearchesEndAndKeepTheDimension) {
    const uint32_t seed = test_random::seed(99u);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    const NBFUnitType baseTypes[] = {
        L, NBFUnitTypeMass, T, NBFUnitTypeCurrent, NBFUnitTypeVoltage, NBFUnitTypeResistance};
    for (int sample = 0, samples = test_random::rounds(300); sample < samples; ++sample) {
        UnitTypeFraction start;
        for (NBFUnitType type : baseTypes) {
            // Each type joins with even odds, at a degree from −4 to 4, zero included.
            if (random() % 2) start.degreeOffset(type, static_cast<int32_t>(random() % 9) - 4);
        }
        for (bool useExperimental : {false, true}) {
            NBFUnitFractionFactorizerRef factorizer = useExperimental ? experimental : standard;
            // The start's dimension is computed once and compared against every shape found.
            const std::string dimension = siDimension(start);
            std::vector<UnitTypeFraction> found =
                NBFUnitFractionFactorizerFindAllFactorizations(factorizer, start);
            EXPECT_EQ(keysOf(found).size(), found.size()) << start.stringRepresentation();
            for (const UnitTypeFraction& fraction : found) {
                EXPECT_EQ(siDimension(fraction), dimension)
                    << start.stringRepresentation() << " -> " << fraction.stringRepresentation();
            }
        }
    }
}

}  // namespace
