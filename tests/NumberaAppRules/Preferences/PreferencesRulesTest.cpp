/*
 * Checks the preference rules against tables of inputs: which marks may act as decimal or
 * thousands separator, which sign pairs with a chosen one, how precision and notation-threshold
 * entries are accepted, capped or refused, and when unit settings need a restart. Parameterised
 * suites take their rows from a table and name each case with casesNamedBy on one field. PrintTo
 * gives gtest a readable form of a row in failure messages. Each rule function is called directly,
 * and no state is shared between cases.
 */
#include <gtest/gtest.h>

#include "NBPreferencesRules.h"
#include "TestCaseNames.h"

namespace {

using namespace NBPreferencesRules;

// One row of the separator table: the candidate text, and whether it should pass as a decimal mark
// and as a thousands mark.
struct SignCase {
    std::u16string sign;
    bool asDecimal;
    bool asThousands;
};

void PrintTo(const SignCase& c, std::ostream* out) {
    *out << "U+";
    // Prints every UTF-16 unit in hex, so invisible or non-ASCII marks such as the lone surrogate
    // are still told apart; an empty sign prints just the prefix, and std::hex stays set on the
    // stream afterwards.
    for (char16_t unit : c.sign) *out << std::hex << static_cast<int>(unit) << ' ';
}

class SeparatorSigns : public ::testing::TestWithParam<SignCase> {};

TEST_P(SeparatorSigns, OnlyOneMarkThatNumbersCanBeWrittenWith) {
    // The boolean picks the role, true for decimal and false for thousands; the table shows that
    // one mark can pass in one role and fail in the other.
    EXPECT_EQ(isValidSeparatorSign(GetParam().sign, true), GetParam().asDecimal);
    EXPECT_EQ(isValidSeparatorSign(GetParam().sign, false), GetParam().asThousands);
}

// Rows cover marks accepted in both roles, marks accepted in only one, and refusals: empty text,
// digits in two scripts, letters, a doubled mark, a sign, control characters and a lone surrogate
// unit.
INSTANTIATE_TEST_SUITE_P(
    Table, SeparatorSigns,
    ::testing::Values(
        SignCase{u",", true, true}, SignCase{u".", true, true}, SignCase{u"\u066B", true, false},
        SignCase{u" ", false, true}, SignCase{u"'", false, true}, SignCase{u"\u00A0", false, true},
        SignCase{u"\u066C", false, true}, SignCase{u"", false, false}, SignCase{u"5", false, false},
        SignCase{u"0", false, false}, SignCase{u"\u0663", false, false},  // an Arabic-Indic digit
        SignCase{u"a", false, false}, SignCase{u"\u00E9", false, false},
        SignCase{u",,", false, false}, SignCase{u"+", false, false}, SignCase{u"\t", false, false},
        SignCase{u"\n", false, false}, SignCase{std::u16string(1, char16_t(0xD83D)), false, false}),
    casesNamedBy(&SignCase::sign));

// A stop pairs with a comma, and a comma with a stop; space and apostrophe both pair with a comma,
// the first of the three that differs from them.
TEST(PartnerSign, IsTheFirstOfCommaStopAndSpaceThatDiffers) {
    EXPECT_EQ(partnerSignFor(u","), u".");
    EXPECT_EQ(partnerSignFor(u"."), u",");
    EXPECT_EQ(partnerSignFor(u" "), u",");
    EXPECT_EQ(partnerSignFor(u"'"), u",");
}

// value is checked only for Accepted and TooLarge rows; Refused rows put 0 there as filler.
struct PrecisionCase {
    std::u16string text;
    PrecisionEntry::Kind kind;
    int64_t value;
};

void PrintTo(const PrecisionCase& c, std::ostream* out) {
    *out << '"' << std::string(c.text.begin(), c.text.end()) << '"';
}

class PrecisionEntries : public ::testing::TestWithParam<PrecisionCase> {};

TEST_P(PrecisionEntries, AreTakenCorrectedOrRefused) {
    const PrecisionEntry entry = precisionForEntry(GetParam().text);
    EXPECT_EQ(entry.kind, GetParam().kind);
    // A refused entry carries no meaningful value, so only its kind is compared.
    if (entry.kind != PrecisionEntry::Refused) {
        EXPECT_EQ(entry.value, GetParam().value);
    }
}

// Empty text is accepted as -1. Anything above 50 is capped at 50 and marked TooLarge, even a
// number too long for int64. A sign, a fraction or words are refused.
INSTANTIATE_TEST_SUITE_P(Table, PrecisionEntries,
                         ::testing::Values(PrecisionCase{u"", PrecisionEntry::Accepted, -1},
                                           PrecisionCase{u"0", PrecisionEntry::Accepted, 0},
                                           PrecisionCase{u"50", PrecisionEntry::Accepted, 50},
                                           PrecisionCase{u"51", PrecisionEntry::TooLarge, 50},
                                           PrecisionCase{u"60", PrecisionEntry::TooLarge, 50},
                                           PrecisionCase{u"99999999999999999999",
                                                         PrecisionEntry::TooLarge, 50},
                                           PrecisionCase{u"-3", PrecisionEntry::Refused, 0},
                                           PrecisionCase{u"2.5", PrecisionEntry::Refused, 0},
                                           PrecisionCase{u"ten", PrecisionEntry::Refused, 0}),
                         casesNamedBy(&PrecisionCase::text));

// Only digit strings from 1 to 100 give a value; 0, 101, empty text and exponent form all give
// nullopt.
TEST(NotationThreshold, IsAWholeNumberOfDigitsFromOneToAHundred) {
    EXPECT_EQ(notationThresholdForEntry(u"12"), 12);
    EXPECT_EQ(notationThresholdForEntry(u"1"), 1);
    EXPECT_EQ(notationThresholdForEntry(u"100"), 100);
    EXPECT_EQ(notationThresholdForEntry(u"0"), std::nullopt);
    EXPECT_EQ(notationThresholdForEntry(u"101"), std::nullopt);
    EXPECT_EQ(notationThresholdForEntry(u""), std::nullopt);
    EXPECT_EQ(notationThresholdForEntry(u"1e3"), std::nullopt);
}

// In these rows, metric with SI matches 0 and 0, and US customary with binary matches 2 and 1;
// changing either number, or giving no measurement system, asks for a restart.
TEST(UnitRestart, IsNeededWhenTheLoadedOptionsDifferFromThePreferences) {
    const std::u16string metric = u"NCUnitsMeasurementSystemMetric";
    const std::u16string si = u"NCUnitsPreferenceBytePrefixOptionSI";
    const std::u16string binary = u"NCUnitsPreferenceBytePrefixOptionBinary";
    EXPECT_FALSE(unitRelatedRestartRequired(metric, si, 0, 0));
    EXPECT_TRUE(unitRelatedRestartRequired(metric, si, 1, 0));
    EXPECT_TRUE(unitRelatedRestartRequired(metric, si, 0, 1));
    EXPECT_FALSE(unitRelatedRestartRequired(u"NCUnitsMeasurementSystemUSCustomary", binary, 2, 1));
    EXPECT_TRUE(unitRelatedRestartRequired(std::nullopt, si, 0, 0));
}

}  // namespace
