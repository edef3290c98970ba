/*
 * Tests the unit fraction builder, which collects units, containers and earlier fractions with
 * signed powers, an optional inversion and an optional extra multiplier, and hands out the
 * resulting unit fraction. The tests check that the built fraction is cached until the next
 * change, and that degrees add up across pieces and cancel to a scalar. They check that the
 * multiplier is the product of the unit factors and the extra multiplier, and that a degree beyond
 * the ±127 range is refused. A reusing builder must match a plain one on the same random steps,
 * including after a unit's factor changes and across threads. Null builders must be tolerated.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "NBFUnitFractionBuilder.h"
#include "UnitTestCatalog.h"

namespace {

// Gives the fraction's degree text, such as "[length:1][time:-1]", so that tests compare
// dimensions rather than object identity.
std::string degreesOf(NBFUnitFractionRef fraction) {
    return NBFUnitFractionGetStringRepresentation(fraction);
}

// Get hands out the cached fraction without giving ownership, so only the result of Create is
// released here. Any add, even one with power zero, discards the cached fraction.
TEST(UnitFractionBuilder, InvertAndCache) {
    UnitTestCatalog units;
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreateWithBasicUnit(units["m"]);
    NBFUnitFractionBuilderAddUnit(builder, units["s"], -1);
    NBFUnitFractionRef speed = NBFUnitFractionBuilderGetUnitFraction(builder);
    EXPECT_EQ(NBFUnitFractionBuilderGetUnitFraction(builder), speed);  // cached
    NBFUnitFractionBuilderInvert(builder);
    // Create returns a reference the caller owns, released below, and the test expects it to
    // become the cached fraction that Get returns next.
    NBFUnitFractionRef pace = NBFUnitFractionBuilderCreateUnitFraction(builder);
    EXPECT_EQ(degreesOf(pace), "[length:-1][time:1]");
    EXPECT_EQ(NBFUnitFractionBuilderGetUnitFraction(builder), pace);
    NBFUnitFractionBuilderAddUnit(builder, units["kg"], 0);  // no unit, but a rebuild
    NBFUnitFractionRef rebuilt = NBFUnitFractionBuilderGetUnitFraction(builder);
    // The power-zero add leaves the degrees alone but still forces a new object, so the pointers
    // differ while the texts match.
    EXPECT_NE(rebuilt, pace);
    EXPECT_EQ(degreesOf(rebuilt), "[length:-1][time:1]");
    NBFUnitFractionRelease(pace);
    NBFUnitFractionBuilderRelease(builder);
}

// Adding a whole fraction with a power multiplies each of its degrees by that power. Power 0
// leaves a scalar, and negative powers swap the sides: (m/s)^-2 has length -2 and time 2.
TEST(UnitFractionBuilder, AddingFractionsWithPowers) {
    UnitTestCatalog units;
    // The catalog's fraction is owned by the test and released at the end.
    NBFUnitFractionRef speed = units.fraction({{"m", 1}, {"s", -1}});
    struct Row {
        int8_t power;
        const char* degrees;
    } rows[] = {
        {1, "[length:1][time:-1]"},  {2, "[length:2][time:-2]"},  {0, ""},
        {-1, "[length:-1][time:1]"}, {-2, "[length:-2][time:2]"},
    };
    for (const Row& row : rows) {
        NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
        NBFUnitFractionBuilderAddUnit(builder, speed, row.power);
        EXPECT_EQ(degreesOf(NBFUnitFractionBuilderGetUnitFraction(builder)), row.degrees);
        NBFUnitFractionBuilderRelease(builder);
    }
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
    NBFUnitFractionBuilderAddUnit(builder, speed, -2);
    NBFUnitFractionRef squared = NBFUnitFractionBuilderGetUnitFraction(builder);
    // Each side lists a unit once per degree, so s²/m² has two seconds above and two metres below.
    EXPECT_EQ(NBFUnitFractionGetNumeratorUnits(squared),
              (std::vector<NBFUnit*>{units["s"], units["s"]}));
    EXPECT_EQ(NBFUnitFractionGetDenominatorUnits(squared),
              (std::vector<NBFUnit*>{units["m"], units["m"]}));
    NBFUnitFractionBuilderRelease(builder);
    NBFUnitFractionRelease(speed);
}

// A container adds its unit fraction to either side. A container without a fraction and a null
// fraction add nothing. A fraction and its container count alike.
TEST(UnitFractionBuilder, ContainersAndTheirFractions) {
    UnitTestCatalog units;
    NBFUnitContainerRef kph = units.container("kph", {{"km", 1}, {"h", -1}});
    NBFUnitContainerRef bare = NBFUnitContainerCreate();
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreateWithContentsOfUnit(kph);
    NBFUnitFractionBuilderAddDenominatorUnit(builder, bare);  // no fraction: nothing
    NBFUnitFractionBuilderAddDenominatorUnitFraction(builder, nullptr);
    EXPECT_EQ(degreesOf(NBFUnitFractionBuilderGetUnitFraction(builder)), "[length:1][time:-1]");
    // kph over kph cancels every degree, and its multiplier, km/h over km/h, is expected to print
    // as exactly "1".
    NBFUnitFractionBuilderAddDenominatorUnit(builder, kph);
    NBFUnitFractionRef none = NBFUnitFractionBuilderGetUnitFraction(builder);
    EXPECT_TRUE(NBFUnitFractionIsScalar(none));
    EXPECT_EQ(decimalText(NBFUnitFractionBuilderGetMultiplier(builder)), "1");
    // After the cancellation both numerator adds give length 0+1+1 = 2 and time 0−1−1 = −2.
    NBFUnitFractionBuilderAddNumeratorUnitFraction(builder, NBFUnitContainerGetUnitFraction(kph));
    NBFUnitFractionBuilderAddNumeratorUnit(builder, kph);
    EXPECT_EQ(degreesOf(NBFUnitFractionBuilderGetUnitFraction(builder)), "[length:2][time:-2]");
    NBFUnitFractionBuilderRelease(builder);
    NBFUnitContainerRelease(kph);
    NBFUnitContainerRelease(bare);
}

// Base factors may be written as ratios. 5/9 times the extra multiplier 9 gives the multiplier 5,
// while the extra multiplier is still reported on its own as 9.
TEST(UnitFractionBuilder, RatioFactorsGiveExactMultipliers) {
    // Nine degrees of a 5/9 unit per second are exactly five base units per second.
    NBFUnitRef rankine = NBFUnitCreate(NBFUnitTypeTemperature, "5/9", "rankine");
    NBFUnitRef second = NBFUnitCreate(NBFUnitTypeTime, "1", "second");
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreateWithBasicUnit(rankine);
    NBFUnitFractionBuilderAddUnit(builder, second, -1);
    NBFUnitFractionBuilderSetExtraMultiplierString(builder, "9");
    NBFUnitFractionRef rate = NBFUnitFractionBuilderGetUnitFraction(builder);
    EXPECT_EQ(decimalText(NBFUnitFractionGetMultiplier(rate)), "5");
    EXPECT_EQ(decimalText(NBFUnitFractionGetExtraMultiplier(rate)), "9");
    // Over its own kind the ratio cancels to nothing.
    NBFUnitFractionBuilderSetExtraMultiplierMAPM(builder, nullptr);
    NBFUnitFractionBuilderAddUnit(builder, rankine, -1);
    NBFUnitFractionBuilderAddUnit(builder, second, 1);
    EXPECT_EQ(decimalText(NBFUnitFractionBuilderGetMultiplier(builder)), "1");
    NBFUnitFractionBuilderRelease(builder);
    NBFUnitRelease(rankine);
    NBFUnitRelease(second);
}

// An empty builder is a scalar with multiplier 1. The extra multiplier may be set before any unit
// and still applies: 0.3048 per foot × 12 = 3.6576.
TEST(UnitFractionBuilder, ExtraMultiplier) {
    UnitTestCatalog units;
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
    EXPECT_EQ(decimalText(NBFUnitFractionBuilderGetMultiplier(builder)), "1");
    EXPECT_TRUE(NBFUnitFractionIsScalar(NBFUnitFractionBuilderGetUnitFraction(builder)));
    NBFUnitFractionBuilderSetExtraMultiplierString(builder, "12");
    NBFUnitFractionBuilderAddUnit(builder, units["ft"], 1);
    NBFUnitFractionRef foot12 = NBFUnitFractionBuilderGetUnitFraction(builder);
    EXPECT_EQ(decimalText(NBFUnitFractionGetMultiplier(foot12)), "3.6576");
    EXPECT_EQ(decimalText(NBFUnitFractionGetUnitMultiplier(foot12)), "0.3048");
    EXPECT_EQ(decimalText(NBFUnitFractionGetExtraMultiplier(foot12)), "12");
    // Setting null removes the extra multiplier entirely instead of leaving a factor of 1
    // recorded.
    NBFUnitFractionBuilderSetExtraMultiplierMAPM(builder, nullptr);
    EXPECT_FALSE(NBFUnitFractionHasExtraMultiplier(NBFUnitFractionBuilderGetUnitFraction(builder)));
    NBFUnitFractionBuilderRelease(builder);
}

// Degrees must stay within −127…127. When they do not, the builder reports overflow and returns no
// fraction. The rows expect only the final sum to count: 100+100−100 passes as 100, while 100+100
// and 127+1 fail.
TEST(UnitFractionBuilder, DegreesNeverWrap) {
    UnitTestCatalog units;
    struct Row {
        std::vector<int> powers;  // of the metre, added in turn
        bool overflow;
        const char* degrees;
    } rows[] = {
        {{127}, false, "[length:127]"},
        {{-127}, false, "[length:-127]"},
        {{-128}, true, ""},
        {{100, 100}, true, ""},
        {{100, 100, -100}, false, "[length:100]"},
        {{127, 1}, true, ""},
    };
    for (const Row& row : rows) {
        NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
        // The C++ methods are called directly on the handle. Every row's value fits int8_t, so the
        // cast does not change it.
        for (int power : row.powers) builder->addUnit(units["m"], static_cast<int8_t>(power));
        NBFUnitFractionRef fraction = builder->getUnitFraction();
        EXPECT_EQ(NBFUnitFractionBuilderHasDegreeOverflow(builder), row.overflow);
        EXPECT_EQ(fraction == nullptr, row.overflow);
        if (fraction) {
            EXPECT_EQ(degreesOf(fraction), row.degrees);
        }
        NBFUnitFractionBuilderRelease(builder);
    }
    // A fraction already at the limit raised again is refused as well.
    NBFUnitFractionRef big = units.fraction({{"m", 100}});
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreateWithContentsOfUnitFraction(big);
    builder->addUnit(big, 1);
    EXPECT_EQ(builder->getUnitFraction(), nullptr);
    EXPECT_EQ(NBFUnitFractionBuilderGetMultiplier(builder), nullptr);
    NBFUnitFractionBuilderRelease(builder);
    NBFUnitFractionRelease(big);
}

// One random recipe of a fraction: units and earlier fractions with powers, inversions, an
// extra multiplier now and then, made by a reusing builder and by a plain one at once.
struct TwoBuilders {
    // Both builders share one accumulator. The destructor releases them even when an ASSERT leaves
    // compareRandomRecipes early.
    explicit TwoBuilders(NBFMAPMAccumulatorRef accumulator)
        : reusing(NBF::UnitFractionBuilder::createReusing(accumulator)),
          plain(NBF::UnitFractionBuilder::create(accumulator)) {}
    ~TwoBuilders() {
        NBFUnitFractionBuilderRelease(reusing);
        NBFUnitFractionBuilderRelease(plain);
    }
    NBF::UnitFractionBuilder* reusing;
    NBF::UnitFractionBuilder* plain;
};

// What a fraction holds, as text: degrees, units on either side and the three multipliers.
std::string contentsOf(NBFUnitFractionRef fraction) {
    // An overflowing recipe gives a null fraction in both builders, which compare equal as
    // "(none)".
    if (!fraction) return "(none)";
    std::string text = degreesOf(fraction) + " up";
    // Units are written as pointer values, so the two builders must use the very same unit objects
    // in the same order, not just units with equal names.
    for (NBFUnit* unit : NBFUnitFractionGetNumeratorUnits(fraction))
        text += " " + std::to_string(reinterpret_cast<uintptr_t>(unit));
    text += " down";
    for (NBFUnit* unit : NBFUnitFractionGetDenominatorUnits(fraction))
        text += " " + std::to_string(reinterpret_cast<uintptr_t>(unit));
    return text + " x" + decimalText(NBFUnitFractionGetMultiplier(fraction)) + " extra " +
           decimalText(NBFUnitFractionGetExtraMultiplier(fraction)) + " unit " +
           decimalText(NBFUnitFractionGetUnitMultiplier(fraction));
}

// Random recipes built by a reusing builder and a plain one come out the same: the same
// units, degrees and multipliers, the same refusal of an overflowing degree, at several
// precisions, after a unit's factor changed, and on two threads at once.
void compareRandomRecipes(const UnitTestCatalog& units, unsigned seed, int rounds) {
    static const char* const kNames[] = {"m", "km", "cm", "ft", "mi", "s", "min",
                                         "h", "kg", "g",  "B",  "V",  "K"};
    // A fixed seed replays the same recipes on every run, so the same seed is used again after the
    // factors change.
    std::mt19937 random(seed);
    NBFMAPMAccumulatorRef accumulators[] = {NBFMAPMAccumulatorCreate(20),
                                            NBFMAPMAccumulatorCreate(100)};
    std::vector<NBFUnitFractionRef> earlier;
    for (int round = 0; round < rounds; ++round) {
        // Each round picks one of the two accumulators at random, so both are exercised.
        TwoBuilders both(accumulators[random() % 2]);
        // Between 0 and 5 steps; zero steps compares two empty builders.
        const int steps = static_cast<int>(random() % 6);
        std::string recipe;
        for (int step = 0; step < steps; ++step) {
            // Powers run from −3 to 3. About one step in forty uses ±100 instead, so two such
            // steps in one round can exceed 127 and test the overflow refusal.
            int power = static_cast<int>(random() % 7) - 3;
            if (random() % 40 == 0) power = random() % 2 ? 100 : -100;
            // Kind 0 inverts. Kind 1 reuses an earlier fraction once one exists, and kind 2 sets
            // or clears the extra multiplier one time in three. When their conditions fail, kinds
            // 1 and 2 fall through to adding a named unit, as all other kinds do.
            const auto kind = random() % 8;
            if (kind == 0) {
                both.reusing->invert();
                both.plain->invert();
                recipe += " invert";
            } else if (kind == 1 && !earlier.empty()) {
                NBFUnitFractionRef fraction = earlier[random() % earlier.size()];
                both.reusing->addUnit(fraction, static_cast<int8_t>(power));
                both.plain->addUnit(fraction, static_cast<int8_t>(power));
                recipe += " fraction^" + std::to_string(power);
            } else if (kind == 2 && random() % 3 == 0) {
                const char* extra = random() % 2 ? "2.5" : nullptr;
                both.reusing->setExtraMultiplier(extra);
                both.plain->setExtraMultiplier(extra);
                recipe += extra ? " extra" : " no-extra";
            } else {
                const char* name = kNames[random() % std::size(kNames)];
                both.reusing->addUnit(units[name], static_cast<int8_t>(power));
                both.plain->addUnit(units[name], static_cast<int8_t>(power));
                recipe += std::string(" ") + name + "^" + std::to_string(power);
            }
        }
        NBFUnitFractionRef reused = both.reusing->getUnitFraction();
        NBFUnitFractionRef built = both.plain->getUnitFraction();
        // The recipe text in the message lets a mismatch be replayed by hand.
        ASSERT_EQ(contentsOf(reused), contentsOf(built)) << "round " << round << ":" << recipe;
        ASSERT_EQ(both.reusing->hasDegreeOverflow(), both.plain->hasDegreeOverflow()) << recipe;
        // Up to 16 built fractions are retained past their builders' release and fed back as
        // ingredients, so later recipes nest fractions. They are released after the loop.
        if (built && earlier.size() < 16) earlier.push_back(NBFUnitFractionRetain(built));
    }
    for (NBFUnitFractionRef fraction : earlier) NBFUnitFractionRelease(fraction);
    for (NBFMAPMAccumulatorRef accumulator : accumulators) NBFMAPMAccumulatorRelease(accumulator);
}

// Constants are set up before any building. Seed 3 runs again after the foot and minute factors
// change, so a reusing builder must not serve values kept from the old factors. Two more seeds
// then run at once on two threads over the shared catalog.
TEST(UnitFractionBuilder, ReusedBuildsEqualFreshOnes) {
    initFoundationConstants();
    UnitTestCatalog units;
    compareRandomRecipes(units, 3, 3000);
    // A factor changed: what was kept of the older factor no longer serves.
    NBFUnitSetBaseFactor(units["ft"], "0.3");
    NBFUnitSetBaseFactor(units["min"], "61/1");
    compareRandomRecipes(units, 3, 3000);
    std::thread other([&] { compareRandomRecipes(units, 5, 2000); });
    compareRandomRecipes(units, 7, 2000);
    other.join();
}

// Every entry point accepts a null builder: the mutators do nothing and the getters return null.
TEST(UnitFractionBuilder, NullBuildersAreTolerated) {
    NBFUnitFractionBuilderAddUnit(nullptr, static_cast<NBFUnit*>(nullptr), 1);
    NBFUnitFractionBuilderInvert(nullptr);
    EXPECT_EQ(NBFUnitFractionBuilderGetUnitFraction(nullptr), nullptr);
    EXPECT_EQ(NBFUnitFractionBuilderCreateUnitFraction(nullptr), nullptr);
    EXPECT_EQ(NBFUnitFractionBuilderGetMultiplier(nullptr), nullptr);
    NBFUnitFractionBuilderRelease(nullptr);
}

}  // namespace
