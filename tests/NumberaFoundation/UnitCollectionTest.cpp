/*
 * Exercises a unit collection filled from a fixed catalogue of units. The tests cover counting by
 * type, the base unit of each type, and removal with its reference counting and change counter.
 * They also cover matching words to unit names with the case and longer flags, SI-exponent and
 * non-SI links between units, choosing one unit out of an ambiguous set, and building unit
 * fractions from type fractions. The fixture creates a collection, adds every catalogue unit in
 * catalogue order and releases the collection when the test ends. The catalogue keeps its own
 * reference to each unit, so a retain count of 1 means the collection holds none.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "NBFAmbiguousUnit.h"
#include "NBFUnitCollection.h"
#include "UnitCatalogueFixture.h"

namespace {

// A missing unit is shown as "(null)" so that expected rows can be compared as plain strings.
std::string identifierOrNull(NBFUnitContainerRef unit) {
    return unit ? NBFUnitContainerGetIdentifier_cpp(unit) : "(null)";
}

// Joins each result as identifier:formatType, comma-separated and in result order. For example,
// metre with format type 3 followed by minute with 2 gives "metre:3,minute:2". No results give an
// empty string.
std::string describe(const NBFUnitCollectionSearchResults& results) {
    std::string text;
    for (const NBFUnitCollectionSearchResult& result : results) {
        text += (text.empty() ? "" : ",") + NBFUnitContainerGetIdentifier_cpp(result.unit.get()) +
                ":" + std::to_string(result.formatType);
    }
    return text;
}

// A unit with no names standing for the given basic unit.
NBFUnitContainerRef makeUnit(const char* identifier, NBFUnitRef basic) {
    NBFUnitContainerRef unit = NBFUnitContainerCreate(identifier, {}, {});
    // The builder is released once its fraction has been set on the unit; the caller owns the
    // returned unit and releases it.
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreateWithBasicUnit(basic);
    NBFUnitContainerSetUnitFraction(unit, NBFUnitFractionBuilderGetUnitFraction(builder));
    NBFUnitFractionBuilderRelease(builder);
    return unit;
}

class UnitCollectionTest : public ::testing::Test {
  protected:
    UnitCollectionTest() : collection(NBFUnitCollectionCreate()) {
        // Units go in in catalogue order, and that order decides which unit of multiplier 1
        // becomes its type's base unit.
        NBFUnitCollectionAddUnits(collection, catalogue.all().data(),
                                  static_cast<int32_t>(catalogue.all().size()));
    }
    ~UnitCollectionTest() override { NBFUnitCollectionRelease(collection); }

    std::string base(NBFUnitType type) const {
        // Reads the base unit without taking a reference, unlike NBFUnitCollectionCopyBaseUnit.
        return identifierOrNull(NBFUnitCollectionGetBaseUnit(collection, type));
    }

    UnitCatalogueFixture catalogue;
    NBFUnitCollectionRef collection;
};

TEST_F(UnitCollectionTest, CountsUnitsByType) {
    const struct {
        NBFUnitType type;
        int32_t count;
    } rows[] = {{NBFUnitTypeLength, 7},
                {NBFUnitTypeMass, 2},
                {NBFUnitTypeTime, 3},
                {NBFUnitTypeTemperature, 2},
                {NBFUnitTypeMoney, 0}};
    // The counts add up to 7 + 2 + 3 + 2 + 0 = 14, the total that later tests start from.
    int32_t total = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(NBFUnitCollectionGetCountOfUnitsWithType(collection, row.type), row.count)
            << row.type;
        total += row.count;
    }
    EXPECT_EQ(NBFUnitCollectionGetCountOfUnits(collection), total);
    // A null collection counts zero units.
    EXPECT_EQ(NBFUnitCollectionGetCountOfUnits(nullptr), 0);
    // Adding zero units, adding from a null array, adding a null unit and removing a null unit all
    // leave the count unchanged.
    NBFUnitCollectionAddUnits(collection, catalogue.all().data(), 0);
    NBFUnitCollectionAddUnits(collection, nullptr, 3);
    NBFUnitCollectionAddUnit(collection, nullptr);
    NBFUnitCollectionRemoveUnit(collection, nullptr);
    EXPECT_EQ(NBFUnitCollectionGetCountOfUnits(collection), total);
}

TEST_F(UnitCollectionTest, TheFirstUnitOfMultiplierOneIsTheBaseUnitOfItsType) {
    // Celsius has a multiplier of 1 too, but kelvin came first.
    const struct {
        NBFUnitType type;
        const char* base;
    } rows[] = {{NBFUnitTypeLength, "metre"},
                {NBFUnitTypeMass, "kilogram"},
                {NBFUnitTypeTime, "second"},
                {NBFUnitTypeTemperature, "kelvin"},
                {NBFUnitTypeMoney, "(null)"}};
    for (const auto& row : rows) EXPECT_EQ(base(row.type), row.base) << row.type;

    // An explicit base unit replaces the one chosen by order.
    NBFUnitCollectionSetBaseUnit(collection, NBFUnitTypeLength, catalogue["foot"]);
    EXPECT_EQ(base(NBFUnitTypeLength), "foot");
    // The copy is the very same object as catalogue["foot"] and carries a reference, which the
    // test releases.
    NBFUnitContainerRef copy = NBFUnitCollectionCopyBaseUnit(collection, NBFUnitTypeLength);
    EXPECT_EQ(copy, catalogue["foot"]);
    NBFUnitContainerRelease(copy);
    // Setting null clears the entry, and no other length unit takes its place.
    NBFUnitCollectionSetBaseUnit(collection, NBFUnitTypeLength, nullptr);
    EXPECT_EQ(base(NBFUnitTypeLength), "(null)");
    EXPECT_EQ(NBFUnitCollectionCopyBaseUnit(collection, NBFUnitTypeLength), nullptr);
}

TEST_F(UnitCollectionTest, RemovingAUnitClearsOnlyItsOwnBaseUnitEntry) {
    const struct {
        const char* removed;
        NBFUnitType type;
        const char* baseAfter;
    } rows[] = {
        {"foot", NBFUnitTypeLength, "metre"},
        {"celsius", NBFUnitTypeTemperature, "kelvin"},  // multiplier 1, but not the base unit
        {"kelvin", NBFUnitTypeTemperature, "(null)"},
        {"metre", NBFUnitTypeLength, "(null)"},  // even though other lengths remain
    };
    // Count and change counter are snapshotted so that each removal can be checked against the
    // previous state.
    int32_t count = NBFUnitCollectionGetCountOfUnits(collection);
    uint64_t changes = NBFUnitCollectionGetChangeCount(collection);
    for (const auto& row : rows) {
        // Per-type count before the removal; each removal must lower it by exactly one.
        int32_t ofType = NBFUnitCollectionGetCountOfUnitsWithType(collection, row.type);
        NBFUnitCollectionRemoveUnit(collection, catalogue[row.removed]);
        EXPECT_EQ(base(row.type), row.baseAfter) << row.removed;
        EXPECT_EQ(NBFUnitCollectionGetCountOfUnits(collection), --count) << row.removed;
        EXPECT_EQ(NBFUnitCollectionGetCountOfUnitsWithType(collection, row.type), ofType - 1);
        // Every removal is a change; removing what is no longer held is none.
        EXPECT_GT(NBFUnitCollectionGetChangeCount(collection), changes) << row.removed;
        changes = NBFUnitCollectionGetChangeCount(collection);
        // The unit is no longer held, so this second removal must leave the change counter where
        // it was.
        NBFUnitCollectionRemoveUnit(collection, catalogue[row.removed]);
        EXPECT_EQ(NBFUnitCollectionGetChangeCount(collection), changes) << row.removed;
    }
    // Adding a unit back counts as a change.
    NBFUnitCollectionAddUnit(collection, catalogue["metre"]);
    EXPECT_GT(NBFUnitCollectionGetChangeCount(collection), changes);
}

TEST_F(UnitCollectionTest, RemovalReleasesWhatWasRemovedAndNothingElse) {
    NBFUnitContainerRef metre = catalogue["metre"];
    NBFUnitContainerRef outsider = makeUnit("parsec", catalogue.basic("kilometre"));
    NBFUnitContainerRef twin = makeUnit("metre", catalogue.basic("metre"));
    // Links and index entries hold references too; all of them go with the unit.
    NBFUnitCollectionAddSIExponentLink(collection, metre, catalogue["kilometre"], 3);
    ASSERT_GT(metre->retainCount(), 1);

    // A unit the collection does not hold changes nothing.
    NBFUnitCollectionRemoveUnit(collection, outsider);
    EXPECT_EQ(outsider->retainCount(), 1);
    EXPECT_EQ(NBFUnitCollectionGetCountOfUnits(collection), 14);

    // Another object with the metre's identifier removes the held metre, not itself.
    NBFUnitCollectionRemoveUnit(collection, twin);
    EXPECT_EQ(twin->retainCount(), 1);
    EXPECT_EQ(metre->retainCount(), 1);  // only the catalogue's own reference is left
    EXPECT_EQ(NBFUnitCollectionGetCountOfUnits(collection), 13);
    // The name index lost metre too, so the word "metre" now finds nothing.
    Words word{"metre"};
    EXPECT_TRUE(
        NBFUnitCollectionFindUnitsMatchingWords(collection, word.get(), nullptr, nullptr).empty());

    // A second removal of the same identifier finds nothing more.
    NBFUnitCollectionRemoveUnit(collection, metre);
    EXPECT_EQ(metre->retainCount(), 1);
    EXPECT_EQ(NBFUnitCollectionGetCountOfUnits(collection), 13);
    NBFUnitContainerRelease(outsider);
    NBFUnitContainerRelease(twin);
}

TEST_F(UnitCollectionTest, AUnitAddedTwiceKeepsItsPlacesUntilRemovedTwice) {
    NBFUnitContainerRef kilogram = catalogue["kilogram"];
    // kilogram is now held twice, bringing the count to 15.
    NBFUnitCollectionAddUnit(collection, kilogram);
    NBFUnitCollectionAddSIExponentLink(collection, kilogram, catalogue["gram"], -3);
    Words kg{"kg"};
    // After the first removal, the remaining copy still keeps the base-unit entry, the -3 link to
    // gram and the "kg" name. Only the second removal clears all three and brings the count to 13.
    const struct {
        int32_t count;
        const char* base;
        const char* linked;
        size_t found;
    } afterRemoval[] = {{14, "kilogram", "gram", 1}, {13, "(null)", "(null)", 0}};
    EXPECT_EQ(NBFUnitCollectionGetCountOfUnits(collection), 15);
    for (const auto& row : afterRemoval) {
        NBFUnitCollectionRemoveUnit(collection, kilogram);
        EXPECT_EQ(NBFUnitCollectionGetCountOfUnits(collection), row.count);
        EXPECT_EQ(base(NBFUnitTypeMass), row.base);
        EXPECT_EQ(identifierOrNull(NBFUnitCollectionGetSIExponentUnit(collection, kilogram, -3)),
                  row.linked);
        EXPECT_EQ(
            NBFUnitCollectionFindUnitsMatchingWords(collection, kg.get(), nullptr, nullptr).size(),
            row.found);
    }
    // Both removals together gave back every reference the collection had taken.
    EXPECT_EQ(kilogram->retainCount(), 1);
}

TEST_F(UnitCollectionTest, ReplacingAUnitByOneOfTheSameIdentifierKeepsItsNamesFindable) {
    // The replacement shares foot's identifier and fraction and is added beside the catalogue
    // foot, so both are held for a moment.
    NBFUnitContainerRef replacement = NBFUnitContainerCreate(
        "foot", {{NBFUnitNameTypeSingular, "foot"}, {NBFUnitNameTypeSymbol, "ft"}}, {});
    NBFUnitContainerSetUnitFraction(replacement,
                                    NBFUnitContainerGetUnitFraction(catalogue["foot"]));
    NBFUnitCollectionAddUnit(collection, replacement);
    NBFUnitCollectionRemoveUnit(collection, catalogue["foot"]);  // the first one added goes
    Words ft{"ft"};
    // After the catalogue foot is removed, "ft" still resolves, and only to the replacement, so
    // its removal did not take the replacement's name entries with it.
    NBFUnitCollectionSearchResults results =
        NBFUnitCollectionFindUnitsMatchingWords(collection, ft.get(), nullptr, nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].unit.get(), replacement);
    NBFUnitContainerRelease(replacement);
}

// expected is in describe's form; exactCase and longer are the flag values the lookup must report.
struct MatchRow {
    std::vector<const char*> words;
    const char* expected;
    bool exactCase;
    bool longer;
};

TEST_F(UnitCollectionTest, MatchesWordsPreferringExactCase) {
    // "m" gives metre before minute, each with its own format type. "k" finds nothing because "K"
    // matches only in its own case. A lone "nautical" matches nothing but reports longer, while
    // "nautical miles" matches.
    const MatchRow rows[] = {
        {{"metre"}, "metre:1", true, false},
        {{"METRE"}, "metre:1", false, false},
        {{"m"}, "metre:3,minute:2", true, false},
        {{"M"}, "metre:3,minute:2", false, false},  // every name that is not case-sensitive
        {{"mm"}, "millimetre:3", true, false},      // the case-sensitive "Mm" is dropped
        {{"Mm"}, "megametre:3", true, false},
        {{"MM"}, "millimetre:3", false, false},
        {{"mM"}, "millimetre:3", false, false},
        {{"K"}, "kelvin:3", true, false},
        {{"k"}, "", false, false},  // "K" only matches in its own case
        {{"nautical"}, "", false, true},
        {{"nautical", "miles"}, "nautical-mile:1", true, false},
        {{"Nautical", "Miles"}, "nautical-mile:1", false, false},
        {{"degree", "Celsius"}, "celsius:1", true, false},
        {{"celsius"}, "celsius:1", true, false},
        {{"sec"}, "second:2", true, false},
        {{"parsec"}, "", false, false},
    };
    for (const MatchRow& row : rows) {
        std::vector<NBFStringRef> words;
        for (const char* word : row.words) words.push_back(NBFStringCreateWithUTF8(word));
        // Both flags start at the opposite of the expected value, so a pass shows that the lookup
        // wrote them.
        bool exactCase = !row.exactCase;
        bool longer = !row.longer;
        NBFUnitCollectionSearchResults results =
            NBFUnitCollectionFindUnitsMatchingWords(collection, words, &longer, &exactCase);
        // Failures name the row by its index in rows.
        SCOPED_TRACE(::testing::Message() << "row " << (&row - rows));
        EXPECT_EQ(describe(results), row.expected);
        EXPECT_EQ(exactCase, row.exactCase);
        EXPECT_EQ(longer, row.longer);

        // Starts at -1 so that the check below shows the format type was written, even when
        // nothing matched.
        NBFUnitFormatType formatType = -1;
        // The top-unit lookup, with null flag pointers, must agree with the first entry of the
        // full search, or give null when the search found nothing.
        NBF::Ref<NBF::UnitContainer> top = NBFUnitCollectionFindTopUnitMatchingWords(
            collection, words, nullptr, nullptr, &formatType);
        EXPECT_EQ(top.get(), results.empty() ? nullptr : results[0].unit.get());
        EXPECT_EQ(formatType, results.empty() ? NBFUnitFormatTypeNone : results[0].formatType);
        for (NBFStringRef word : words) NBFStringRelease(word);
    }
}

// The lookup by lower-case words reads the names in the index where they are; the lookup by
// words copies them out first. Over random word sequences, both give the same answers.
TEST_F(UnitCollectionTest, LookupByLowercaseWordsAgreesWithLookupByWords) {
    // The pool mixes names, case variants and words that match nothing, so trials cover hits,
    // misses and multi-word names.
    const char* const pool[] = {"metre", "METRE",  "m",       "M",      "mm",       "Mm",
                                "MM",    "K",      "k",       "sec",    "nautical", "miles",
                                "Miles", "degree", "Celsius", "parsec", "x",        "minute"};
    // A fixed seed makes every run draw the same word sequences, so a failing trial number can be
    // reproduced.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
    // Zero words is a possible draw, so empty input is compared as well.
    std::uniform_int_distribution<int> length(0, 3);
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<NBFStringRef> words, lowercase;
        for (int i = length(random); i > 0; --i) {
            words.push_back(NBFStringCreateWithUTF8(pool[pick(random)]));
            lowercase.push_back(NBFStringLowercaseString(words.back()));
        }
        // trial % 2 and trial % 3 together run through all four flag combinations every six
        // trials.
        bool longer = trial % 2 == 0, exactCase = trial % 3 == 0;
        bool longerInPlace = longer, exactCaseInPlace = exactCase;
        // Both lookups get the same words and the same starting flags; only the lowercase copies
        // differ in how they reach the index.
        const NBFUnitCollectionSearchResults copied =
            NBFUnitCollectionFindUnitsMatchingWords(collection, words, &longer, &exactCase);
        const NBFUnitCollectionSearchResults read =
            NBFUnitCollectionFindUnitsMatchingLowercaseWords(collection, words, lowercase,
                                                             &longerInPlace, &exactCaseInPlace);
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        EXPECT_EQ(describe(read), describe(copied));
        EXPECT_EQ(longerInPlace, longer);
        EXPECT_EQ(exactCaseInPlace, exactCase);
        for (NBFStringRef word : words) NBFStringRelease(word);
        for (NBFStringRef word : lowercase) NBFStringRelease(word);
    }
}

TEST_F(UnitCollectionTest, UnitsOfSearchResultsKeepTheirOrder) {
    Words m{"m"};
    NBFUnitCollectionSearchResults results =
        NBFUnitCollectionFindUnitsMatchingWords(collection, m.get(), nullptr, nullptr);
    // The units keep the order of the results, which the matching test shows as metre then minute
    // for "m".
    EXPECT_EQ(identifiersOf(NBFUnitCollectionUnitsFromSearchResults(results)), "metre,minute");
    EXPECT_TRUE(NBFUnitCollectionUnitsFromSearchResults({}).empty());
}

TEST(UnitCollection, NullCollectionMatchesNothingAndClearsTheFlags) {
    Words metre{"metre"};
    // Both flags start true, to show that a null collection sets them to false.
    bool longer = true;
    bool exactCase = true;
    EXPECT_TRUE(
        NBFUnitCollectionFindUnitsMatchingWords(nullptr, metre.get(), &longer, &exactCase).empty());
    EXPECT_FALSE(longer);
    EXPECT_FALSE(exactCase);
    EXPECT_FALSE(
        NBFUnitCollectionFindTopUnitMatchingWords(nullptr, metre.get(), nullptr, nullptr, nullptr));
}

// Links five units from metre: three SI links at exponents 3, -2 and -3, and two non-SI links.
class UnitLinksTest : public UnitCollectionTest {
  protected:
    UnitLinksTest() {
        NBFUnitCollectionAddSIExponentLink(collection, catalogue["metre"], catalogue["kilometre"],
                                           3);
        NBFUnitCollectionAddSIExponentLink(collection, catalogue["metre"], catalogue["centimetre"],
                                           -2);
        NBFUnitCollectionAddSIExponentLink(collection, catalogue["metre"], catalogue["millimetre"],
                                           -3);
        NBFUnitCollectionAddNonSILink(collection, catalogue["metre"], catalogue["foot"]);
        NBFUnitCollectionAddNonSILink(collection, catalogue["metre"], catalogue["nautical-mile"]);
    }

    std::string at(const char* value) const {
        // The value is parsed into a MAPM number, searched from metre, and freed before the
        // identifier is read, since the result is a unit and not the number.
        M_APM number = m_apm_init();
        m_apm_set_string(number, value);
        NBFUnitContainerRef found =
            NBFUnitCollectionFindFirstLinkedUnitWithScalarLessThanOrEqualToMAPM(
                collection, catalogue["metre"], number);
        m_apm_free(number);
        return identifierOrNull(found);
    }

    std::string si(const char* unit, int8_t exponent) const {
        return identifierOrNull(
            NBFUnitCollectionGetSIExponentUnit(collection, catalogue[unit], exponent));
    }

    std::string unity(const char* unit) const {
        return identifierOrNull(NBFUnitCollectionGetUnityLinkedUnit(collection, catalogue[unit]));
    }
};

// Exponent 0 returns the unit itself, even for foot, which has no SI links, and even with a null
// collection, as checked below. kilometre has no exponent-3 link because the links were added from
// metre.
TEST_F(UnitLinksTest, SIExponentAndUnityLinks) {
    const struct {
        const char* unit;
        int8_t exponent;
        const char* expected;
    } rows[] = {
        {"metre", 3, "kilometre"}, {"metre", -2, "centimetre"}, {"metre", -3, "millimetre"},
        {"metre", 0, "metre"},     {"metre", 6, "(null)"},      {"kilometre", 3, "(null)"},
        {"foot", 0, "foot"},       {"foot", 1, "(null)"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(si(row.unit, row.exponent), row.expected) << row.unit << " " << int(row.exponent);
    EXPECT_EQ(NBFUnitCollectionGetSIExponentUnit(nullptr, catalogue["foot"], 0), catalogue["foot"]);

    // Every unit linked from metre, by SI or non-SI link, maps back to metre; metre maps to
    // itself; second, with no links, gives null.
    const struct {
        const char* unit;
        const char* expected;
    } unityRows[] = {{"kilometre", "metre"},
                     {"millimetre", "metre"},
                     {"foot", "metre"},
                     {"metre", "metre"},
                     {"second", "(null)"}};
    for (const auto& row : unityRows) EXPECT_EQ(unity(row.unit), row.expected) << row.unit;
}

TEST_F(UnitLinksTest, FindsTheGreatestLinkedScalarNotAboveAValue) {
    // Ordered: millimetre 0.001, centimetre 0.01, foot 0.3048, metre 1, kilometre 1000,
    // nautical mile 1852.
    const struct {
        const char* value;
        const char* expected;
    } rows[] = {
        {"0.0009", "(null)"},      {"0.001", "millimetre"}, {"0.0099", "millimetre"},
        {"0.01", "centimetre"},    {"0.3", "centimetre"},   {"0.3048", "foot"},
        {"0.9999", "foot"},        {"1", "metre"},          {"999.99", "metre"},
        {"1000", "kilometre"},     {"1851", "kilometre"},   {"1852", "nautical-mile"},
        {"1e30", "nautical-mile"}, {"-5", "(null)"},
    };
    // Worked case: "0.3" lies between centimetre's 0.01 and foot's 0.3048, so centimetre. "0.0009"
    // and "-5" are below millimetre's 0.001 and give null. "1e30" lies above everything, so
    // nautical mile.
    for (const auto& row : rows) EXPECT_EQ(at(row.value), row.expected) << row.value;
    // second has no linked units, so even a value of 1 finds nothing.
    EXPECT_EQ(identifierOrNull(NBFUnitCollectionFindFirstLinkedUnitWithScalarLessThanOrEqualToMAPM(
                  collection, catalogue["second"], MM_One)),
              "(null)");
}

TEST_F(UnitLinksTest, AUnitOfAnEqualScalarDoesNotDisplaceTheFirst) {
    // klick uses kilometre's basic unit, giving it the same scalar, 1000.
    NBFUnitContainerRef klick = makeUnit("klick", catalogue.basic("kilometre"));
    NBFUnitCollectionAddNonSILink(collection, catalogue["metre"], klick);
    // The kilometre, linked first, still answers at 1000; the later unit with an equal scalar is
    // not chosen. klick still gets its unity link back to metre.
    EXPECT_EQ(at("1000"), "kilometre");
    EXPECT_EQ(identifierOrNull(NBFUnitCollectionGetUnityLinkedUnit(collection, klick)), "metre");
    NBFUnitContainerRelease(klick);
}

TEST_F(UnitLinksTest, RemovingAUnitDropsItsLinks) {
    NBFUnitCollectionRemoveUnit(collection, catalogue["kilometre"]);
    EXPECT_EQ(si("metre", 3), "(null)");
    // With kilometre gone, 1500 falls back to metre (1 ≤ 1500 < 1852), while 2000 reaches nautical
    // mile at 1852.
    EXPECT_EQ(at("1500"), "metre");
    EXPECT_EQ(at("2000"), "nautical-mile");
    EXPECT_EQ(unity("kilometre"), "(null)");

    // Removing metre drops every link that started from it: centimetre loses its unity link and
    // nothing is found at 1.
    NBFUnitCollectionRemoveUnit(collection, catalogue["metre"]);
    EXPECT_EQ(si("metre", -2), "(null)");
    EXPECT_EQ(at("1"), "(null)");
    EXPECT_EQ(unity("centimetre"), "(null)");  // it pointed at the removed metre
    EXPECT_EQ(unity("metre"), "(null)");
}

struct AmbiguityRow {
    NBFUnitTypeBitmap bitmap;
    // Optional name passed to the lookup.
    const char* name;  // null for none
    const char* expected;
};

TEST(AmbiguousUnit, ScoresTypesNamesAndTieBreakFactors) {
    UnitCatalogueFixture catalogue;
    NBFAmbiguousUnitRef m = NBFAmbiguousUnitCreate({catalogue["metre"], catalogue["minute"]});
    const NBFUnitTypeBitmap length = NBFUnitTypeBitmapMake(NBFUnitTypeLength);
    const NBFUnitTypeBitmap time = NBFUnitTypeBitmapMake(NBFUnitTypeTime);
    const NBFUnitTypeBitmap mass = NBFUnitTypeBitmapMake(NBFUnitTypeMass);
    // The bitmap is the union of the candidates' types.
    EXPECT_EQ(NBFAmbiguousUnitGetUnitTypeBitmap(m), length | time);
    // metre: tie-break 10; minute: tie-break 5.
    const AmbiguityRow rows[] = {
        {length, "m", "metre"},
        {time, "m", "minute"},
        {NBFUnitTypeBitmapZero, "m", "metre"},  // both have the name; the tie-break decides
        {mass, nullptr, "metre"},
        {length | time, nullptr, "metre"},
        {length, "min", "minute"},  // the name bonus outweighs a type match
        {NBFUnitTypeBitmapZero, "Metre", "metre"},
        {time, "metre", "metre"},
    };
    for (const AmbiguityRow& row : rows) {
        // A name string is created only when the row has one and is released after its lookup.
        NBFStringRef name = row.name ? NBFStringCreateWithUTF8(row.name) : nullptr;
        EXPECT_EQ(identifierOrNull(NBFAmbiguousUnitGetUnambiguousUnit(m, row.bitmap, name)),
                  row.expected)
            << (&row - rows);
        NBFStringRelease(name);
    }
    NBFAmbiguousUnitRelease(m);

    // Equal scores keep candidate order.
    NBFAmbiguousUnitRef even = NBFAmbiguousUnitCreate({catalogue["foot"], catalogue["second"]});
    EXPECT_EQ(identifierOrNull(NBFAmbiguousUnitGetUnambiguousUnit(even, 0, nullptr)), "foot");
    NBFAmbiguousUnitRelease(even);
    NBFAmbiguousUnitRef single = NBFAmbiguousUnitCreate({catalogue["gram"]});
    // A single candidate comes back even under a bitmap of another type; an empty candidate set
    // gives null.
    EXPECT_EQ(identifierOrNull(NBFAmbiguousUnitGetUnambiguousUnit(single, time, nullptr)), "gram");
    NBFAmbiguousUnitRelease(single);
    NBFAmbiguousUnitRef none = NBFAmbiguousUnitCreate({});
    EXPECT_EQ(NBFAmbiguousUnitGetUnambiguousUnit(none, time, nullptr), nullptr);
    NBFAmbiguousUnitRelease(none);
}

TEST_F(UnitCollectionTest, BuildsFractionsFromTypesWithTheCollectionsBaseUnits) {
    NBFMAPMAccumulatorRef accumulator = NBFMAPMAccumulatorCreate(100);
    // The expected text is numerator identifiers, a slash, then denominator identifiers. A
    // negative exponent puts time's base unit below the line, and exponent 2 repeats metre. money
    // has no base unit, so no fraction is made.
    const struct {
        NBF::UnitTypeFraction types;
        const char* expected;  // numerator identifiers / denominator identifiers
    } rows[] = {
        {NBF::UnitTypeFraction(NBFUnitTypeMass, 1), "kilogram/"},
        {NBF::UnitTypeFraction(NBFUnitTypeLength, 1, NBFUnitTypeTime, -1), "metre/second"},
        {NBF::UnitTypeFraction(NBFUnitTypeLength, 2), "metre,metre/"},
        {NBF::UnitTypeFraction(NBFUnitTypeMoney, 1), "(null)"},
    };
    for (const auto& row : rows) {
        NBFUnitFractionRef fraction = NBFUnitFractionCreateFromTypeFraction(
            collection, accumulator, nullptr, NBFEvalUnitsMap(), row.types);
        std::string text = "(null)";
        if (fraction) {
            text.clear();
            for (NBFUnit* unit : NBFUnitFractionGetNumeratorUnits(fraction))
                text += (text.empty() ? "" : ",") + std::string(NBFUnitGetIdentifier(unit));
            text += "/";
            std::string below;
            for (NBFUnit* unit : NBFUnitFractionGetDenominatorUnits(fraction))
                below += (below.empty() ? "" : ",") + std::string(NBFUnitGetIdentifier(unit));
            text += below;
            EXPECT_EQ(decimalText(NBFUnitFractionGetMultiplier(fraction)), "1");
        }
        EXPECT_EQ(text, row.expected) << row.types.stringRepresentation();
        NBFUnitFractionRelease(fraction);
    }
    // Removing kilogram clears mass's base unit, so a fraction needing mass can no longer be
    // built.
    NBFUnitCollectionRemoveUnit(collection, catalogue["kilogram"]);
    EXPECT_EQ(
        NBFUnitFractionCreateFromTypeFraction(collection, accumulator, nullptr, NBFEvalUnitsMap(),
                                              NBF::UnitTypeFraction(NBFUnitTypeMass, 1)),
        nullptr);
    NBFMAPMAccumulatorRelease(accumulator);
}

}  // namespace
