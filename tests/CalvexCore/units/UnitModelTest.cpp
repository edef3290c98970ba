/*
 * Checks the unit model: named units, the foundation unit, container and fraction each one builds,
 * alias and composed units, value units named from a fraction, the unit string formatter, parser
 * and filter, and a manager that registers units and resolves their names. The UnitModel fixture
 * creates seven units in SetUp, and gtest builds a fresh fixture for every test, so a test that
 * renames metre or changes the dollar's factor leaves the other tests unaffected. UnitManager
 * extends the fixture by registering all seven units with an NCNewUnitManager. The randomized
 * tests use a seeded mt19937 and trace test_random's reproduction text so that a failing round can
 * be run again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "NBFUnitFractionBuilder.h"
#include "NCAliasUnit.h"
#include "NCBasicUnit.h"
#include "NCCompositeUnit.h"
#include "NCEnvironment.h"
#include "NCUnitCollection.h"
#include "NCUnitComposer.h"
#include "NCUnitFilter.h"
#include "NCUnitStringFormatter.h"
#include "NCUnitStringParser.h"
#include "NCValueUnit.h"
#include "TestRandom.h"

namespace {

using Names = NCBasicUnit::Names;

// Each test gets its own metre, kilometre, second, minute, kilogram, celsius and dollar, created
// by SetUp before the test body runs.
class UnitModel : public testing::Test {
  protected:
    void SetUp() override {
        // Called before any unit is created, as the table test also does before it evaluates
        // anything.
        initFoundationConstants();
        // The singular alias "meter" is what the lookups on aliases and unitWithName(u"meter")
        // later rely on.
        metre = NCBasicUnit::create(u"metre", NCUnitTypeLength, u"1",
                                    Names{u"metre", u"metres", {}, u"m"},
                                    {{NCUnitNameTypeSingular, {u"meter"}}});
        kilometre = NCBasicUnit::create(u"kilometre", NCUnitTypeLength, u"1000",
                                        Names{u"kilometre", u"kilometres", {}, u"km"}, {});
        second = NCBasicUnit::create(u"second", NCUnitTypeTime, u"1",
                                     Names{u"second", u"seconds", {}, u"s"}, {});
        // The minute has no symbol of its own but carries "m" as a symbol alias, which clashes
        // with the metre's symbol; AClashingNameGoesToItsRegisteredWinner resolves that clash, and
        // its very short name "min" is what a read of its symbol returns.
        minute = NCBasicUnit::create(u"minute", NCUnitTypeTime, u"60",
                                     Names{u"minute", u"minutes", u"min", {}},
                                     {{NCUnitNameTypeSymbol, {u"m"}}});
        kilogram = NCBasicUnit::create(u"kilogram", NCUnitTypeMass, u"1",
                                       Names{u"kilogram", u"kilograms", {}, u"kg"}, {});
        // This overload takes an offset, "273.15", after the factor; the alias test checks that
        // the offset reaches the foundation unit and the fraction.
        celsius = NCBasicUnit::create(u"celsius", NCUnitTypeTemperature, u"1", u"273.15",
                                      Names{u"degree Celsius", u"degrees Celsius", {}, u"\u00B0C"},
                                      {}, {});
        // Mutable, so that its factor can be changed later. It has no offset, and "USD" is both
        // its very short name and its currency code.
        dollar =
            NCMutableBasicUnit::create(u"USD", NCUnitTypeCurrency, u"1", std::nullopt,
                                       Names{u"US dollar", u"US dollars", u"USD", u"$"}, {}, {});
        // An ASSERT in SetUp ends the test before its body runs if any creation returned null, as
        // the fuel-consumption unit below does.
        ASSERT_TRUE(metre && kilometre && second && minute && kilogram && celsius && dollar);
    }

    std::shared_ptr<NCBasicUnit> metre, kilometre, second, minute, kilogram, celsius;
    std::shared_ptr<NCMutableBasicUnit> dollar;
};

TEST_F(UnitModel, NamesAreKeptByFormatAndForm) {
    EXPECT_EQ(utf8(metre->nameForFormat(NCUnitNameFormatName)), "metre");
    EXPECT_EQ(utf8(metre->nameForFormat(NCUnitNameFormatName, NCUnitNameFormPlural)), "metres");
    EXPECT_EQ(utf8(metre->nameForFormat(NCUnitNameFormatSymbol)), "m");
    EXPECT_EQ(utf8(dollar->nameForFormat(NCUnitNameFormatVeryShortName)), "USD");
    // No very short name: the preference falls back to the name.
    EXPECT_EQ(
        utf8(metre->namePreferringFormat(NCUnitNameFormatVeryShortName, NCUnitNameFormSingular)),
        "metre");
    // Neither symbol nor very short name: the singular name.
    auto hour = NCBasicUnit::create(u"hour", NCUnitTypeTime, u"3600", Names{u"hour", u"hours"}, {});
    // The hour has neither a symbol nor a very short name, so a preference for the symbol falls
    // through to the singular name.
    EXPECT_EQ(utf8(hour->namePreferringFormat(NCUnitNameFormatSymbol, NCUnitNameFormSingular)),
              "hour");
    // The foundation writes a missing symbol as the very short name.
    EXPECT_EQ(utf8(minute->nameForFormat(NCUnitNameFormatSymbol)), "min");

    // setName replaces a single format and form; the next line shows that the new name is what
    // nameForFormat reads back.
    metre->setName(u"metro", NCUnitNameFormatName, NCUnitNameFormSingular);
    EXPECT_EQ(utf8(metre->nameForFormat(NCUnitNameFormatName)), "metro");
    // Passing nullopt clears the name, so the read that follows yields an empty optional, not a
    // fallback name.
    metre->setName(std::nullopt, NCUnitNameFormatSymbol);
    EXPECT_FALSE(metre->nameForFormat(NCUnitNameFormatSymbol));

    EXPECT_EQ(utf8(dollar->currencyCode()), "USD");
    EXPECT_FALSE(metre->currencyCode());
    // Aliases are kept in a map from name type to a list of spellings.
    ASSERT_EQ(metre->aliases().count(NCUnitNameTypeSingular), 1u);
    EXPECT_EQ(metre->aliases().at(NCUnitNameTypeSingular).at(0), u"meter");
    EXPECT_EQ(minute->aliases().at(NCUnitNameTypeSymbol).at(0), u"m");
}

TEST_F(UnitModel, BasicUnitsBuildTheirFoundationUnit) {
    NBFUnitRef unit = kilometre->nbfUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(NBFUnitGetType(unit), NBFUnitTypeLength);
    EXPECT_STREQ(NBFUnitGetBaseFactor(unit), "1000");
    EXPECT_STREQ(NBFUnitGetIdentifier(unit), "kilometre");
    // The foundation unit holds a reference back to the NCBasicUnit that built it.
    EXPECT_EQ(NBFUnitGetObjectReference(unit), kilometre.get());
    EXPECT_EQ(NBFUnitGetOptions(unit), 0u);
    // The currency unit's option bits differ from the zero of an ordinary unit.
    EXPECT_EQ(NBFUnitGetOptions(dollar->nbfUnit()), 8u);
    EXPECT_EQ(NBFUnitGetName(unit, NBFUnitNameTypePlural)->units(), u"kilometres");
    EXPECT_EQ(utf8(kilometre->factor()), "1000");
    EXPECT_EQ(utf8(celsius->offset()), "273.15");
    EXPECT_EQ(NBFUnitGetOffset(celsius->nbfUnit())->units(), u"273.15");

    NBFUnitContainerRef container = kilometre->nbfUnitContainer();
    EXPECT_EQ(NBFUnitContainerGetIdentifier_cpp(container), "kilometre");
    EXPECT_EQ(NBFUnitContainerGetNameForType(container, NBFUnitNameTypeSymbol), "km");
    // The container's scalar is the unit's factor, so kilometre gives 1000.
    EXPECT_EQ(decimalText(NBFUnitContainerGetScalarMAPM(container)), "1000");
    EXPECT_FALSE(NBFUnitContainerCanBePrefixUnit(container));
    // Of these two units, only the currency unit's container may act as a prefix unit.
    EXPECT_TRUE(NBFUnitContainerCanBePrefixUnit(dollar->nbfUnitContainer()));
    EXPECT_EQ(NBFUnitFractionGetUnitType(kilometre->nbfUnitFraction()), NBFUnitTypeLength);
    EXPECT_EQ(NBFUnitContainerGetAliases(metre->nbfUnitContainer()).size(), 1u);
}

TEST_F(UnitModel, BasicUnitWithoutFactorHasNoFoundationUnit) {
    // A null factor still yields a unit with names, but no foundation unit and no fraction.
    auto bare = NCBasicUnit::create(u"thing", NCUnitTypeLength, std::nullopt, Names{u"thing"}, {});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->nbfUnit(), nullptr);
    EXPECT_EQ(bare->nbfUnitFraction(), nullptr);
    EXPECT_FALSE(bare->factor());
    EXPECT_EQ(utf8(bare->nameForFormat(NCUnitNameFormatName)), "thing");
    EXPECT_TRUE(bare->caseSensitiveNames().empty());
}

TEST_F(UnitModel, ATypeWithoutFoundationNumberIsSkippedNotFatal) {
    testing::internal::CaptureStderr();
    // Fuel consumption has no foundation type, so create writes an "Error!" line that names the
    // identifier to stderr and returns null rather than aborting.
    auto fuel =
        NCBasicUnit::create(u"mpg", NCUnitTypeFuelConsumption, u"1", Names{u"mile per gallon"}, {});
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fuel, nullptr);
    EXPECT_NE(log.find("Error!"), std::string::npos);
    EXPECT_NE(log.find("mpg"), std::string::npos);

    // Computer throughput does map to a foundation type, so the unit is built.
    auto throughput = NCBasicUnit::create(u"bps", NCUnitTypeComputerThroughput, u"1",
                                          Names{u"bit per second"}, {});
    ASSERT_TRUE(throughput);
    EXPECT_EQ(NBFUnitGetType(throughput->nbfUnit()), NBFUnitTypeComputerThroughput);
}

TEST_F(UnitModel, MutableUnitsRebuildTheirFractionWithANewFactor) {
    // The new factor reaches the container, whose scalar then reads 0.92 instead of 1.
    dollar->setFactor(u"0.92");
    EXPECT_EQ(utf8(dollar->factor()), "0.92");
    EXPECT_EQ(decimalText(NBFUnitContainerGetScalarMAPM(dollar->nbfUnitContainer())), "0.92");
}

TEST_F(UnitModel, TieBreakFactorsReachTheFoundationAsTheirSum) {
    // The public and internal tie-break factors are summed into the container and the unit: 10 + 0
    // gives 10, then 10 + 1 gives 11.
    metre->setAmbiguousTieBreakFactor(10);
    EXPECT_EQ(NBFUnitContainerGetAmbiguousTieBreakFactor(metre->nbfUnitContainer()), 10);
    EXPECT_EQ(NBFUnitGetAmbiguousTieBreakFactor(metre->nbfUnit()), 10);
    metre->setInternalAmbiguousTieBreakFactor(1);
    EXPECT_EQ(NBFUnitContainerGetAmbiguousTieBreakFactor(metre->nbfUnitContainer()), 11);
    EXPECT_EQ(NBFUnitGetAmbiguousTieBreakFactor(metre->nbfUnit()), 11);
    // An unchanged value does not touch the foundation.
    NBFUnitContainerSetAmbiguousTieBreakFactor(metre->nbfUnitContainer(), 99);
    metre->setInternalAmbiguousTieBreakFactor(1);
    EXPECT_EQ(NBFUnitContainerGetAmbiguousTieBreakFactor(metre->nbfUnitContainer()), 99);
}

TEST_F(UnitModel, EqualityFollowsTheSingularName) {
    // The identifier "metre2" differs from "metre", yet the singular names match, so isEqual and
    // hash treat the two as the same unit.
    auto other = NCBasicUnit::create(u"metre2", NCUnitTypeLength, u"1", Names{u"metre"}, {});
    EXPECT_TRUE(metre->isEqual(other.get()));
    EXPECT_EQ(metre->hash(), other->hash());
    EXPECT_FALSE(metre->isEqual(kilometre.get()));
    EXPECT_FALSE(metre->isEqual(nullptr));
}

TEST_F(UnitModel, AliasUnitsTakeTheTargetsConversion) {
    celsius->setAmbiguousTieBreakFactor(3);
    // The alias supplies its own identifier and names but takes type, factor, offset and tie-break
    // factor from the celsius unit it wraps.
    NCAliasUnit alias(u"centigrade", celsius, Names{u"centigrade", u"centigrades", {}, {}},
                      {{NCUnitNameTypePlural, {u"degrees centigrade"}}});
    auto unit = alias.unitWithAliasUnitValue();
    ASSERT_TRUE(unit);
    EXPECT_EQ(utf8(unit->identifier()), "centigrade");
    EXPECT_EQ(unit->type(), NCUnitTypeTemperature);
    EXPECT_EQ(utf8(unit->factor()), "1");
    EXPECT_EQ(utf8(unit->offset()), "273.15");
    EXPECT_EQ(NBFUnitGetOffset(unit->nbfUnit())->units(), u"273.15");
    // The tie-break factor of 3 set on celsius above is carried into both the new unit and its
    // container.
    EXPECT_EQ(unit->ambiguousTieBreakFactor(), 3);
    EXPECT_EQ(NBFUnitContainerGetAmbiguousTieBreakFactor(unit->nbfUnitContainer()), 3);
    EXPECT_EQ(utf8(unit->nameForFormat(NCUnitNameFormatName, NCUnitNameFormPlural)), "centigrades");
    EXPECT_EQ(unit->aliases().at(NCUnitNameTypePlural).at(0), u"degrees centigrade");
    // Both convert alike: the same fraction offset.
    EXPECT_EQ(decimalText(NBFUnitFractionGetOffsetMAPMReference(unit->nbfUnitFraction())),
              decimalText(NBFUnitFractionGetOffsetMAPMReference(celsius->nbfUnitFraction())));

    // The alias wraps a composite unit created with no fraction; unitWithAliasUnitValue returns
    // null for it and logs "Unexpected aliased unit class".
    NCAliasUnit toComposite(
        u"kps", NCCompositeUnit::create(u"kmps", NCUnitTypeSpeed, nullptr, Names{u"kmps"}, {}, {}),
        Names{u"kps"}, {});
    testing::internal::CaptureStderr();
    EXPECT_EQ(toComposite.unitWithAliasUnitValue(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unexpected aliased unit class"),
              std::string::npos);
}

TEST_F(UnitModel, NamesSetBeforeAnyIsReadOverrideTheFractionsNames) {
    // The fraction's names are formatted on first use; a name given earlier still wins.
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
    NBFUnitFractionBuilderAddNumeratorUnit(builder, metre->nbfUnitContainer());
    NBFUnitFractionBuilderAddDenominatorUnit(builder, second->nbfUnitContainer());
    // The value unit wraps a metre-per-second fraction, and its names are derived from that
    // fraction.
    NCValueUnit speed(NBFUnitFractionBuilderGetUnitFraction(builder));
    NBFUnitFractionBuilderRelease(builder);
    // Names are set before any name has been read; only the singular name is overridden, so the
    // plural below still comes from the fraction.
    speed.setName(u"pace", NCUnitNameFormatName, NCUnitNameFormSingular);
    speed.setName(std::nullopt, NCUnitNameFormatSymbol);
    EXPECT_EQ(utf8(speed.nameForFormat(NCUnitNameFormatName)), "pace");
    EXPECT_EQ(utf8(speed.nameForFormat(NCUnitNameFormatName, NCUnitNameFormPlural)),
              "metres per second");
    // The symbol cleared before the first read stays absent even after the fraction's names have
    // been formatted.
    EXPECT_FALSE(speed.nameForFormat(NCUnitNameFormatSymbol));
    EXPECT_TRUE(speed.isEqual(&speed));
}

TEST_F(UnitModel, ValueUnitsAreNamedFromTheirFraction) {
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
    NBFUnitFractionBuilderAddNumeratorUnit(builder, metre->nbfUnitContainer());
    NBFUnitFractionBuilderAddDenominatorUnit(builder, second->nbfUnitContainer());
    NCValueUnit speed(NBFUnitFractionBuilderGetUnitFraction(builder));
    NBFUnitFractionBuilderRelease(builder);
    // The type is derived from the fraction's dimensions: length over time gives speed.
    EXPECT_EQ(speed.type(), NCUnitTypeSpeed);
    // A value unit has no identifier.
    EXPECT_FALSE(speed.identifier());
    EXPECT_EQ(utf8(speed.nameForFormat(NCUnitNameFormatName)), "metre per second");
    EXPECT_EQ(utf8(speed.nameForFormat(NCUnitNameFormatName, NCUnitNameFormPlural)),
              "metres per second");
    EXPECT_EQ(utf8(speed.nameForFormat(NCUnitNameFormatSymbol)), "m/s");

    NBFUnitFractionBuilderRef empty = NBFUnitFractionBuilderCreate();
    // A builder with no units yields a fraction of type none, the same type as a
    // default-constructed NCValueUnit.
    NCValueUnit scalar(NBFUnitFractionBuilderGetUnitFraction(empty));
    NBFUnitFractionBuilderRelease(empty);
    EXPECT_EQ(scalar.type(), NCUnitTypeNone);
    EXPECT_EQ(NCValueUnit().type(), NCUnitTypeNone);
}

TEST_F(UnitModel, AVeryShortNameReadFirstIsTheOneAllNamesGive) {
    // An answer's currency code is formatted alone until another name is asked for: every
    // name read afterwards, in any order, is what a unit whose names were loaded whole gives.
    const std::vector<NBFUnitContainerRef> parts = {
        metre->nbfUnitContainer(),  kilometre->nbfUnitContainer(), second->nbfUnitContainer(),
        minute->nbfUnitContainer(), kilogram->nbfUnitContainer(),  celsius->nbfUnitContainer(),
        dollar->nbfUnitContainer()};
    // The five reads cover every combination these tests use; pick(5) below can reach each of
    // them.
    const std::pair<NCUnitNameFormat, NCUnitNameForm> reads[] = {
        {NCUnitNameFormatVeryShortName, NCUnitNameFormSingular},
        {NCUnitNameFormatName, NCUnitNameFormSingular},
        {NCUnitNameFormatName, NCUnitNameFormPlural},
        {NCUnitNameFormatSymbol, NCUnitNameFormSingular},
        {NCUnitNameFormatVeryShortName, NCUnitNameFormPlural}};
    const uint32_t seed = test_random::seed(20261214);
    // Every failure carries test_random's reproduction text for this seed.
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    for (int round = 0, rounds = test_random::rounds(300); round < rounds; ++round) {
        NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
        // Between 0 and 3 units are added (pick(4)), and the same unit may be drawn twice. Each
        // gets a degree of pick(5) - 2, from -2 to 2, so a draw of 0 gives -2 and a draw of 2
        // gives a degree of zero.
        for (int i = 0, n = pick(4); i < n; ++i)
            NBFUnitFractionBuilderAddUnit(builder, parts[pick(static_cast<int>(parts.size()))],
                                          static_cast<int8_t>(pick(5) - 2));
        NBFUnitFractionRef fraction = NBFUnitFractionBuilderGetUnitFraction(builder);
        // Both units wrap the same fraction and differ only in the order in which their names are
        // first read.
        NCValueUnit whole(fraction), alone(fraction);
        NBFUnitFractionBuilderRelease(builder);
        // Reading the full name first makes whole format all of its names before the very short
        // name is asked for.
        whole.nameForFormat(NCUnitNameFormatName);  // loads every name
        const auto wholeCode = whole.nameForFormat(NCUnitNameFormatVeryShortName);
        // alone reads its very short name before any other name, and the result must equal
        // whole's.
        EXPECT_EQ(alone.nameForFormat(NCUnitNameFormatVeryShortName), wholeCode)
            << "round " << round;
        EXPECT_EQ(alone.currencyCode(), whole.currencyCode()) << "round " << round;
        // The rest in a random order, a name set on the way in half the rounds.
        const bool sets = pick(2) == 1;
        if (sets) {
            alone.setName(u"pace", NCUnitNameFormatName, NCUnitNameFormSingular);
            whole.setName(u"pace", NCUnitNameFormatName, NCUnitNameFormSingular);
        }
        // Eight reads drawn with repetition, so a format may be read again after the other units
        // have been formatted.
        for (int i = 0; i < 8; ++i) {
            const auto& [format, form] = reads[pick(5)];
            EXPECT_EQ(alone.nameForFormat(format, form), whole.nameForFormat(format, form))
                << "round " << round << " format " << format << " form " << form;
        }
        // Equality must be symmetric between the two units.
        EXPECT_EQ(alone.isEqual(&whole), whole.isEqual(&alone));
    }
}

TEST_F(UnitModel, ComposedUnitsCarryTheProductOfTheirParts) {
    // The kilometre goes in the numerator and the minute in the denominator, so the composed
    // scalar is 1000 / 60.
    auto kmPerMinute = NCUnitComposer::composeUnitWithIdentifier(
        u"kmpmin", NCUnitTypeSpeed, Names{u"kilometre a minute", {}, {}, u"km/min"}, {}, {},
        {kilometre}, {minute});
    ASSERT_TRUE(kmPerMinute);
    EXPECT_EQ(kmPerMinute->type(), NCUnitTypeSpeed);
    EXPECT_EQ(utf8(kmPerMinute->nameForFormat(NCUnitNameFormatName)), "kilometre a minute");
    // 1000 m / 60 s, checked by multiplying back.
    M_APM product = m_apm_init();
    M_APM sixty = m_apm_init();
    m_apm_set_long(sixty, 60);
    m_apm_multiply(product, NBFUnitContainerGetScalarMAPM(kmPerMinute->nbfUnitContainer()), sixty);
    M_APM rounded = m_apm_init();
    m_apm_round(rounded, 20, product);
    EXPECT_EQ(decimalText(rounded), "1000");
    // Each M_APM created with m_apm_init is freed here.
    m_apm_free(product);
    m_apm_free(sixty);
    m_apm_free(rounded);
}

TEST_F(UnitModel, UnitStringsFollowFormatsPerType) {
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
    NBFUnitFractionBuilderAddNumeratorUnit(builder, kilometre->nbfUnitContainer());
    NBFUnitFractionBuilderAddDenominatorUnit(builder, second->nbfUnitContainer());
    NCValueUnit speed(NBFUnitFractionBuilderGetUnitFraction(builder));
    NBFUnitFractionBuilderRelease(builder);

    NCUnitStringFormatter formatter;
    // With no format set, the formatter writes full names and takes the form it is given.
    EXPECT_EQ(utf8(formatter.stringForUnit(&speed, NCUnitNameFormPlural)), "kilometres per second");
    EXPECT_EQ(utf8(formatter.stringForUnit(&speed, NCUnitNameFormSingular)),
              "kilometre per second");
    // An explicit format applies to every part of the unit, giving "km/s".
    EXPECT_EQ(utf8(formatter.stringForUnit(&speed, NCUnitNameFormatSymbol, NCUnitNameFormPlural)),
              "km/s");
    // A format set for the length type switches only the kilometre to its symbol; the second keeps
    // its name, giving "km/second".
    formatter.setUnitNameFormat(NCUnitNameFormatSymbol, NCUnitTypeLength);
    EXPECT_EQ(utf8(formatter.stringForUnit(&speed, NCUnitNameFormPlural)), "km/second");
    EXPECT_FALSE(formatter.stringForUnit(nullptr, NCUnitNameFormPlural));
}

TEST_F(UnitModel, FilteredUnitsShowCurrencyAloneOrAsARate) {
    // A unit without currency comes back as the same object, and null comes back as null.
    EXPECT_EQ(NCUnitFilter::filteredUnit(metre), metre);
    EXPECT_EQ(NCUnitFilter::filteredUnit(nullptr), nullptr);

    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
    NBFUnitFractionBuilderAddNumeratorUnit(builder, dollar->nbfUnitContainer());
    NBFUnitFractionBuilderAddNumeratorUnit(builder, kilogram->nbfUnitContainer());
    auto dollarKilograms =
        std::make_shared<NCValueUnit>(NBFUnitFractionBuilderGetUnitFraction(builder));
    NBFUnitFractionBuilderRelease(builder);
    // Dollar times kilogram is shown as a new unit of currency type, "US dollars", with the
    // kilogram dropped.
    auto shown = NCUnitFilter::filteredUnit(dollarKilograms);
    ASSERT_TRUE(shown);
    EXPECT_NE(shown, dollarKilograms);
    EXPECT_EQ(shown->type(), NCUnitTypeCurrency);
    EXPECT_EQ(utf8(shown->nameForFormat(NCUnitNameFormatName, NCUnitNameFormPlural)), "US dollars");

    builder = NBFUnitFractionBuilderCreate();
    NBFUnitFractionBuilderAddNumeratorUnit(builder, dollar->nbfUnitContainer());
    NBFUnitFractionBuilderAddDenominatorUnit(builder, kilogram->nbfUnitContainer());
    auto perKilogram =
        std::make_shared<NCValueUnit>(NBFUnitFractionBuilderGetUnitFraction(builder));
    NBFUnitFractionBuilderRelease(builder);
    // A currency over mass stays a rate, money to the first degree and mass to the minus first,
    // shown as "$/kg".
    auto rate = NCUnitFilter::filteredUnit(perKilogram);
    EXPECT_EQ(NBFUnitFractionGetUnitDegree(rate->nbfUnitFraction(), NBFUnitTypeMoney), 1);
    EXPECT_EQ(NBFUnitFractionGetUnitDegree(rate->nbfUnitFraction(), NBFUnitTypeMass), -1);
    EXPECT_EQ(utf8(rate->nameForFormat(NCUnitNameFormatSymbol)), "$/kg");

    // Dollar metres per kilogram: dropping the metres would leave a price per kilogram it is
    // not, so every unit stays.
    builder = NBFUnitFractionBuilderCreate();
    NBFUnitFractionBuilderAddNumeratorUnit(builder, dollar->nbfUnitContainer());
    NBFUnitFractionBuilderAddNumeratorUnit(builder, metre->nbfUnitContainer());
    NBFUnitFractionBuilderAddDenominatorUnit(builder, kilogram->nbfUnitContainer());
    auto dollarMetresPerKilogram =
        std::make_shared<NCValueUnit>(NBFUnitFractionBuilderGetUnitFraction(builder));
    NBFUnitFractionBuilderRelease(builder);
    EXPECT_EQ(NCUnitFilter::filteredUnit(dollarMetresPerKilogram), dollarMetresPerKilogram);
}

// A filtered unit that keeps its own object where filtering would change nothing: every
// answer's unit is interchangeable with the one filtering builds anew, names and all.
TEST_F(UnitModel, FilteredUnitsMatchAUnitBuiltAnew) {
    // Indices are drawn from 0 to 4 below, so only metre to kilogram are added after the leading
    // dollar.
    const std::vector<std::shared_ptr<NCUnit>> units = {metre,  kilometre, second,
                                                        minute, kilogram,  dollar};
    // Builds the expected filter result: money at its degree plus every type of negative degree,
    // with positive non-money types dropped and the extra multiplier carried over. The caller
    // releases the fraction it returns.
    const auto filteredAnew = [](const std::shared_ptr<NCUnit>& unit) -> NBFUnitFractionRef {
        NBFUnitFractionRef fraction = unit->nbfUnitFraction();
        NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
        for (const auto& [type, typeUnit] : NBFUnitFractionGetUnitsByType(fraction)) {
            const int8_t degree = NBFUnitFractionGetUnitDegree(fraction, type);
            if (type == NBFUnitTypeMoney || degree < 0)
                NBFUnitFractionBuilderAddUnit(builder, typeUnit, degree);
        }
        NBFUnitFractionBuilderSetExtraMultiplierMAPM(builder,
                                                     NBFUnitFractionGetExtraMultiplier(fraction));
        NBFUnitFractionRef made = NBFUnitFractionBuilderCreateUnitFraction(builder);
        NBFUnitFractionBuilderRelease(builder);
        return made;
    };
    const uint32_t seed = test_random::seed(6503);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    int kept = 0, made = 0;
    for (int round = 0; round < test_random::rounds(200); ++round) {
        NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
        // Always some currency, so that the filter has something to do.
        NBFUnitFractionBuilderAddNumeratorUnit(builder, dollar->nbfUnitContainer());
        // Zero to two extra units, each placed in the numerator or the denominator on a coin flip.
        const int parts = std::uniform_int_distribution<int>(0, 2)(random);
        for (int part = 0; part < parts; ++part) {
            const auto& unit = units[std::uniform_int_distribution<size_t>(0, 4)(random)];
            if (std::uniform_int_distribution<int>(0, 1)(random))
                NBFUnitFractionBuilderAddNumeratorUnit(builder, unit->nbfUnitContainer());
            else
                NBFUnitFractionBuilderAddDenominatorUnit(builder, unit->nbfUnitContainer());
        }
        // About one round in three also gets an extra multiplier of 0.5, which filteredAnew must
        // carry over.
        if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
            builder->setExtraMultiplier("0.5");
        auto unit = std::make_shared<NCValueUnit>(NBFUnitFractionBuilderGetUnitFraction(builder));
        NBFUnitFractionBuilderRelease(builder);
        const std::shared_ptr<NCUnit> shown = NCUnitFilter::filteredUnit(unit);
        ASSERT_TRUE(shown);
        // An amount with other units both above and below the line keeps them all.
        NBFUnitFractionRef own = unit->nbfUnitFraction();
        // For example, dollar·metre/kilogram sets both flags and must come back as the same
        // object, while dollar·kilogram sets only hidesNumerator and goes on to the comparison
        // with filteredAnew.
        bool hidesNumerator = false, keepsDenominator = false;
        for (const auto& [type, typeUnit] : NBFUnitFractionGetUnitsByType(own)) {
            const int8_t degree = NBFUnitFractionGetUnitDegree(own, type);
            hidesNumerator |= degree > 0 && type != NBFUnitTypeMoney;
            keepsDenominator |= degree < 0;
        }
        if (hidesNumerator && keepsDenominator) {
            EXPECT_EQ(shown, unit);
            continue;
        }
        NBFUnitFractionRef anew = filteredAnew(unit);
        EXPECT_TRUE(NBFUnitFractionIsIdenticalTo(anew, shown->nbfUnitFraction()));
        // Counts whether the filter returned the unit itself or a new one; both counts must be
        // non-zero at the end.
        ++(shown == unit ? kept : made);
        auto anewUnit = std::make_shared<NCValueUnit>(anew);
        // anewUnit is already constructed from anew when the fraction from filteredAnew is
        // released here.
        NBFUnitFractionRelease(anew);
        // The names are compared in all three formats and both forms.
        for (NCUnitNameFormat format :
             {NCUnitNameFormatName, NCUnitNameFormatSymbol, NCUnitNameFormatVeryShortName})
            for (NCUnitNameForm form : {NCUnitNameFormSingular, NCUnitNameFormPlural})
                EXPECT_EQ(utf8(shown->nameForFormat(format, form)),
                          utf8(anewUnit->nameForFormat(format, form)));
        EXPECT_EQ(shown->type(), anewUnit->type());
    }
    // Both ways were taken.
    EXPECT_GT(kept, 0);
    // Fails if the random draws never produced a round in which the filter built a new unit.
    EXPECT_GT(made, 0);
}

// Extends UnitModel, so the seven units exist before they are registered.
class UnitManager : public UnitModel {
  protected:
    void SetUp() override {
        UnitModel::SetUp();
        // Every unit is added, so the manager counts seven in all: two length units, two time
        // units and one each of mass, temperature and currency.
        manager.addUnits({metre, kilometre, second, minute, kilogram, celsius, dollar});
    }
    // Each test owns its manager by value; it is not heap-allocated.
    NCNewUnitManager manager;
};

TEST_F(UnitManager, CountsAndLookups) {
    EXPECT_EQ(manager.countOfUnits(), 7u);
    EXPECT_EQ(manager.allUnits().size(), 7u);
    EXPECT_EQ(manager.countUnitsOfType(NCUnitTypeLength), 2u);
    EXPECT_EQ(manager.countUnitsOfType(NCUnitTypeFuelConsumption), 0u);
    EXPECT_EQ(manager.unitsOfType(NCUnitTypeTime).size(), 2u);
    EXPECT_EQ(manager.unitWithIdentifier(u"kilogram"), kilogram);
    EXPECT_EQ(manager.unitWithIdentifier(u"gram"), nullptr);
    EXPECT_EQ(manager.unitWithName(u"kilometres"), kilometre);
    // The lookup still finds the unit when the words of "degrees Celsius" are separated by two
    // spaces.
    EXPECT_EQ(manager.unitWithName(u"degrees  Celsius"), celsius);
    EXPECT_EQ(manager.unitWithName(u"meter"), metre);
    // An empty name and a missing name both find nothing.
    EXPECT_EQ(manager.unitWithName(u""), nullptr);
    EXPECT_EQ(manager.unitWithName(std::nullopt), nullptr);
    EXPECT_EQ(manager.unitWithName(u"parsec"), nullptr);
    EXPECT_EQ(manager.nbfUnitCollection() != nullptr, true);
}

TEST_F(UnitManager, AClashingNameGoesToItsRegisteredWinner) {
    // "m" is the metre's symbol and the minute's alias; the registered winner takes it.
    manager.setDefaultUnitForClashingName(minute, u"m");
    // The chosen winner gets an internal tie-break factor of 1.
    EXPECT_EQ(manager.unitWithName(u"m"), minute);
    EXPECT_EQ(minute->internalAmbiguousTieBreakFactor(), 1);
    // Choosing a new winner resets the previous one to 0 and gives the new one 1, both in the
    // units and in their foundation containers.
    manager.setDefaultUnitForClashingName(metre, u"m");
    EXPECT_EQ(manager.unitWithName(u"m"), metre);
    EXPECT_EQ(minute->internalAmbiguousTieBreakFactor(), 0);
    EXPECT_EQ(metre->internalAmbiguousTieBreakFactor(), 1);
    EXPECT_EQ(NBFUnitContainerGetAmbiguousTieBreakFactor(minute->nbfUnitContainer()), 0);
    EXPECT_EQ(NBFUnitContainerGetAmbiguousTieBreakFactor(metre->nbfUnitContainer()), 1);
}

TEST_F(UnitManager, RemovalAndBaseUnits) {
    // The default unit for a type becomes the base unit for that type in the foundation
    // collection.
    manager.setDefaultUnitForType(kilometre, NCUnitTypeLength);
    EXPECT_EQ(NBFUnitCollectionGetBaseUnit(manager.nbfUnitCollection(), NBFUnitTypeLength),
              kilometre->nbfUnitContainer());
    // Removal takes away the identifier and the names, so "kilograms" no longer resolves either.
    manager.removeUnitWithIdentifier(u"kilogram");
    EXPECT_EQ(manager.countOfUnits(), 6u);
    EXPECT_EQ(manager.unitWithIdentifier(u"kilogram"), nullptr);
    EXPECT_EQ(manager.unitWithName(u"kilograms"), nullptr);
    manager.removeUnitWithIdentifier(u"kilogram");  // already gone: nothing happens
    EXPECT_EQ(manager.countOfUnits(), 6u);

    // A later unit with the same identifier replaces the earlier one here.
    auto metre2 = NCBasicUnit::create(u"metre", NCUnitTypeLength, u"1", Names{u"metro"}, {});
    // metre2 has the identifier "metre", so it replaces the metre and the count stays at 6.
    manager.addUnit(metre2);
    EXPECT_EQ(manager.unitWithIdentifier(u"metre"), metre2);
    // Adding an empty list changes nothing.
    manager.addUnits({});
    EXPECT_EQ(manager.allUnits().size(), 6u);
}

TEST_F(UnitManager, UnitsReadFromText) {
    // The no-op deleter lets the parser share the fixture's manager without the shared_ptr ever
    // deleting a member it does not own.
    auto shared = std::shared_ptr<NCUnitCollection>(&manager, [](NCUnitCollection*) {});
    NCUnitStringParser parser(shared);
    EXPECT_EQ(parser.unitManager(), shared);
    // A quotient of known symbols parses to a speed unit whose symbol reads back unchanged.
    auto speed = parser.unitFromString(u"km/s");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->type(), NCUnitTypeSpeed);
    EXPECT_EQ(utf8(speed->nameForFormat(NCUnitNameFormatSymbol)), "km/s");
    auto length = parser.unitFromString(u"kilometres");
    ASSERT_TRUE(length);
    EXPECT_EQ(length->type(), NCUnitTypeLength);
    // Arithmetic text and empty text give no unit.
    EXPECT_EQ(parser.unitFromString(u"5 * 3"), nullptr);
    EXPECT_EQ(parser.unitFromString(u""), nullptr);
    // With no manager set, even a known symbol cannot be resolved.
    parser.setUnitManager(nullptr);
    EXPECT_EQ(parser.unitFromString(u"km"), nullptr);
}

TEST(NCUnitCollection, TheInterfaceAnswersNothing) {
    // An empty subclass of the interface: counting returns 0, lookups return null and removal does
    // nothing.
    struct Plain : NCUnitCollection {};
    Plain plain;
    EXPECT_EQ(plain.countOfUnits(), 0u);
    EXPECT_EQ(plain.unitWithName(u"metre"), nullptr);
    EXPECT_EQ(plain.nbfUnitCollection(), nullptr);
    plain.removeUnitWithIdentifier(u"metre");
    // create makes an NCNewUnitManager, and sharedManager returns the same object on every call.
    auto made = NCUnitCollection::create();
    ASSERT_TRUE(std::dynamic_pointer_cast<NCNewUnitManager>(made));
    EXPECT_EQ(NCNewUnitManager::sharedManager(), NCNewUnitManager::sharedManager());

    // The shared catalogue is the current environment's.
    auto environment = std::make_shared<NCEnvironment>();
    environment->setUnitManager(made);
    // After set(), this environment is the current one, and the collection's shared manager is the
    // one stored in it.
    environment->set();
    EXPECT_EQ(NCUnitCollection::sharedManager(), made);
}

}  // namespace
