/*
 * Checks the converters between the core's types and the foundation's: UTF-16 text against UTF-8
 * and foundation strings, ranges, trigonometry modes, unit types, unit name formats and name
 * types, token types and subtypes, result flags, line references and locales. Each test passes
 * values through one converter or both, including values outside the mapped range. Where the
 * converters log for unmapped values, stderr is captured so that the mapped values must log
 * nothing and the unmapped ones must leave their message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NCUtilityFunctions.h"

namespace {

TEST(NCUtilityFunctions, StringsRoundTripThroughUTF8AndFoundationStrings) {
    const std::u16string text = u"5 \u00D7 3 \u20AC \U0001F600";
    const std::string utf8 = "5 \xC3\x97 3 \xE2\x82\xAC \xF0\x9F\x98\x80";
    EXPECT_EQ(NCNSStringToCStringUTF8(text), utf8);
    EXPECT_EQ(NCNSStringFromCStringUTF8(utf8.c_str()), text);
    // A null C string gives an empty optional, not an empty string.
    EXPECT_FALSE(NCNSStringFromCStringUTF8(nullptr).has_value());

    NBFStringRef foundation = NCNBFStringCreateFromNSString(text);
    EXPECT_EQ(NBFStringLength(foundation), 10);  // the emoji takes two code units
    ASSERT_NE(NCNSStringFromNBFStringReference(foundation), nullptr);
    // The returned pointer has the address of the foundation string's own units, so it shares that
    // storage instead of holding a copy.
    EXPECT_EQ(NCNSStringFromNBFStringReference(foundation), &foundation->units());
    EXPECT_EQ(NCNSStringCreateFromNBFString(foundation), text);
    NBFStringRelease(foundation);
    EXPECT_EQ(NCNSStringFromNBFStringReference(nullptr), nullptr);
    // A null foundation string gives nullptr from the reference form and an empty optional from
    // the copying form.
    EXPECT_FALSE(NCNSStringCreateFromNBFString(nullptr).has_value());
    EXPECT_EQ(NCNBFStringFromNSStringReference(u"abc")->units(), u"abc");
    EXPECT_EQ(NCNBFCharToUniChar(NCNBFCharFromUniChar(u'\u2212')), u'\u2212');
}

TEST(NCUtilityFunctions, RangesKeepTheirOpenEnd) {
    // NSNotFound as a length marks an open end: it becomes 0x7fffffff in the foundation range and
    // turns back into NSNotFound, so the open end survives the round trip.
    NBFRange open = NCNSRangeToNBFRange({4, NSNotFound});
    EXPECT_EQ(open.location, 4);
    EXPECT_EQ(open.length, 0x7fffffff);
    EXPECT_EQ(NCNSRangeFromNBFRange(open), (NSRange{4, NSNotFound}));
    // NSUIntegerMax as a length is clamped to the same foundation length.
    EXPECT_EQ(NCNSRangeToNBFRange({4, NSUIntegerMax}).length, 0x7fffffff);

    EXPECT_EQ(NCNSRangeFromNBFRange({3, 7}), (NSRange{3, 7}));
    NBFRange plain = NCNSRangeToNBFRange({3, 7});
    EXPECT_EQ(plain.location, 3);
    EXPECT_EQ(plain.length, 7);
    // The two invalid locations map to each other in both directions, whatever the length.
    EXPECT_EQ(NCNSRangeFromNBFRange({NBFRangeLocationInvalid, 0}).location, NSNotFound);
    EXPECT_EQ(NCNSRangeToNBFRange({NSNotFound, 0}).location, NBFRangeLocationInvalid);
}

TEST(NCUtilityFunctions, TrigonometryModes) {
    struct Row {
        int32_t core, foundation, back;
    };
    // Unknown core modes give the foundation's 0; everything but radians reads back as degrees.
    const Row rows[] = {{1, 1, 1}, {2, 2, 2}, {3, 0, 1}, {0, 0, 1}, {-1, 0, 1}};
    // Traced from the rows: core 3 goes to foundation 0, which reads back as 1, so only 1 and 2
    // come back to themselves.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.core);
        EXPECT_EQ(NCTrigonometryModeToNBFTrigonometryMode(row.core), row.foundation);
        EXPECT_EQ(NCTrigonometryModeFromNBFTrigonometryMode(row.foundation), row.back);
    }
}

TEST(NCUtilityFunctions, EveryFoundationUnitTypeIsItsOwnNumber) {
    testing::internal::CaptureStderr();
    // Types 0 to 20 map to the same number in both directions, and the check accepts each one with
    // nothing logged.
    for (int32_t type = 0; type <= 20; ++type) {
        EXPECT_EQ(NCUnitTypeToNBFUnitType(static_cast<NCUnitType>(type)), type);
        EXPECT_EQ(NCUnitTypeFromNBFUnitType(type), static_cast<NCUnitType>(type));
        EXPECT_TRUE(NCUnitTypeHasNBFUnitType(static_cast<NCUnitType>(type)));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    // Fuel consumption has no foundation type, so the check fails and the conversion gives 0;
    // foundation values 21 and -3 give NCUnitTypeNone. These paths log, and the log must hold both
    // "Error!" and the file's name.
    EXPECT_FALSE(NCUnitTypeHasNBFUnitType(NCUnitTypeFuelConsumption));
    EXPECT_EQ(NCUnitTypeToNBFUnitType(NCUnitTypeFuelConsumption), 0);
    EXPECT_EQ(NCUnitTypeFromNBFUnitType(21), NCUnitTypeNone);
    EXPECT_EQ(NCUnitTypeFromNBFUnitType(-3), NCUnitTypeNone);
    EXPECT_FALSE(NCUnitTypeHasNBFUnitType(-3));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error!"), std::string::npos);
    EXPECT_NE(log.find("NCUtilityFunctions"), std::string::npos);
}

TEST(NCUtilityFunctions, UnitNameFormatsAndNameTypes) {
    testing::internal::CaptureStderr();
    for (int32_t value = 0; value < 4; ++value) {
        EXPECT_EQ(NCUnitNameFormatFromNBFUnitFormatType(value), value);
        EXPECT_EQ(NCUnitNameFormatToNBFUnitFormatType(value), value);
    }
    // Going to the foundation also accepts 4, while coming from it maps only 0 to 3 back silently.
    EXPECT_EQ(NCUnitNameFormatToNBFUnitFormatType(4), 4);
    for (int32_t value = 1; value <= 4; ++value) {
        EXPECT_EQ(NCUnitNameTypeToNBFUnitNameType(value), value);
        EXPECT_EQ(NBFUnitNameTypeToNCUnitNameType(value), value);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    EXPECT_EQ(NCUnitNameFormatFromNBFUnitFormatType(4), 1);  // the identifier has no core format
    // Values past each range give 0, and the log must name the unexpected value.
    EXPECT_EQ(NCUnitNameFormatToNBFUnitFormatType(5), 0);
    EXPECT_EQ(NCUnitNameTypeToNBFUnitNameType(5), 0);
    EXPECT_EQ(NBFUnitNameTypeToNCUnitNameType(0), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Unexpected type '4'"), std::string::npos);
    EXPECT_NE(log.find("Unexpected name type 5"), std::string::npos);
}

TEST(NCUtilityFunctions, TokenTypesFromTheFoundation) {
    // Foundation type -> core type, for the whole foundation range and both sides of it.
    const std::vector<std::pair<int32_t, int32_t>> rows = {
        {0, 9},  {1, 2},  {2, 7},   {3, 1},   {4, 9},   {5, 9},   {6, 6},   {7, 9},  {8, 4},
        {9, 9},  {10, 3}, {11, 5},  {12, 15}, {13, 8},  {14, 11}, {15, 12}, {16, 9}, {17, 9},
        {18, 9}, {19, 4}, {20, 18}, {21, 9},  {22, 16}, {23, 17}, {24, 9},  {-1, 9},
    };
    // Foundation types 8 and 19 both give core 4, and every type without a mapping of its own,
    // including -1 and 24, gives 9, so this direction is not one-to-one.
    for (auto [foundation, core] : rows) {
        SCOPED_TRACE(foundation);
        EXPECT_EQ(NCExpressionTokenTypeFromNBFTokenType(foundation), core);
    }
}

TEST(NCUtilityFunctions, TokenTypesToTheFoundation) {
    const std::vector<std::pair<int32_t, int32_t>> rows = {
        {0, 0},  {1, 3},   {2, 1},   {3, 10},  {4, 0},   {5, 11},  {6, 6},
        {7, 2},  {8, 0},   {9, 0},   {10, 0},  {11, 14}, {12, 15}, {13, 0},
        {14, 0}, {15, 12}, {16, 22}, {17, 23}, {18, 20}, {19, 0},
    };
    // Core types 0, 4, 8, 9, 10, 13, 14 and 19 have no foundation type and give 0. For example, 13
    // goes to 0 and then back to 9, which is why the round trip below lists only the other types.
    for (auto [core, foundation] : rows) {
        SCOPED_TRACE(core);
        EXPECT_EQ(NCExpressionTokenTypeToNBFTokenType(core), foundation);
    }
    // Every type with a foundation row comes back to itself.
    for (int32_t core : {1, 2, 3, 5, 6, 7, 11, 12, 15, 16, 17, 18})
        EXPECT_EQ(NCExpressionTokenTypeFromNBFTokenType(NCExpressionTokenTypeToNBFTokenType(core)),
                  core);
}

TEST(NCUtilityFunctions, TokenSubTypesFromTheFoundation) {
    const std::vector<std::pair<int32_t, int32_t>> rows = {
        {0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},
        {8, 10},  {9, 11},  {10, 12}, {11, 13}, {12, 16}, {13, 17}, {14, 21}, {15, 22},
        {16, 23}, {17, 14}, {18, 15}, {19, 24}, {20, 0},  {21, 25}, {22, 20}, {23, 17},
        {24, 16}, {25, 0},  {26, 28}, {27, 29}, {28, 30}, {29, 0},  {35, 0},  {-2, 0},
    };
    // Foundation 12 and 24 both give 16, and 13 and 23 both give 17; 20, 25, 29 and values past
    // either end give 0.
    for (auto [foundation, core] : rows) {
        SCOPED_TRACE(foundation);
        EXPECT_EQ(NCExpressionTokenSubTypeFromNBFTokenSubType(foundation), core);
    }
}

TEST(NCUtilityFunctions, ResultFlagsKeepOnlyThePercentageBit) {
    // Only the low bit crosses in either direction: 0xFF gives 1, 0xFE gives 0 and 3 gives 1.
    EXPECT_EQ(NCResultFlagsToNBFResultFlags(0xFFu), 1u);
    EXPECT_EQ(NCResultFlagsFromNBFResultFlags(0xFEu), 0u);
    EXPECT_EQ(NCResultFlagsFromNBFResultFlags(3u), 1u);
}

TEST(NCUtilityFunctions, LineReferenceIdentifiersAndIndexes) {
    // The identifier writes the first number, then the second with its sign always shown, so a
    // zero offset appears as "+0".
    EXPECT_EQ(NCLineReferenceIdentifier(4, -1), u"4-1");
    EXPECT_EQ(NCLineReferenceIdentifier(0, 0), u"0+0");
    EXPECT_EQ(NCLineReferenceIdentifier(-3, 12), u"-3+12");

    struct Row {
        NCLineReferenceType kind;
        int64_t number, lineIndex, expected;
    };
    const Row rows[] = {
        {NCLineReferenceTypeByLineNumber, 7, 0, 6},
        {NCLineReferenceTypeRelative, -2, 7, 5},
        {NCLineReferenceTypeRelative, -2, 5, 3},
        {NCLineReferenceTypeFixedRelative, 1, 5, 6},
        {NCLineReferenceTypeAbsolute, 0, 5, 0},
        {NCLineReferenceTypeByLineNumber, 1, 5, 0},
        {NCLineReferenceTypeNull, 0, 5, 0},
        {NCLineReferenceTypeNull, 9, 5, 0},
        {3, 9, 5, 9},
    };
    // Traced from the rows: by line number gives number minus 1 whatever the line index (7 gives
    // 6); relative and fixed relative add the number to the line index (7 - 2 = 5, 5 + 1 = 6);
    // absolute gives the number; null always gives 0; a raw kind of 3 with number 9 gives 9.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(NCLineReferenceIndex(row.kind, row.number, row.lineIndex), row.expected);
    }
}

TEST(NCUtilityFunctions, LocaleAndSystemVersion) {
    NCSimpleLocale german{u',', u'.'};
    // The simple locale's two characters, in order, make the foundation locale, and the simple
    // default maps to the foundation default.
    EXPECT_EQ(NCNBFLocaleFromNCSimpleLocale(german), NBFLocaleMake(u',', u'.'));
    EXPECT_EQ(NCNBFLocaleFromNCSimpleLocale(kNCSimpleLocalDefault), kNBFLocaleDefault);
    EXPECT_GE(NCCurrentMacOSVersion(), 0x1080u);
}

}  // namespace
