/*
 * Checks the high-priority operator matcher, which crawls an analysis tree and re-marks some
 * multiply, divide and "__uc" tokens with their high-priority subtypes, depending on the units and
 * numbers around them. Each case builds a tree from a text, gives the chosen child indexes unit or
 * operator kinds, crawls the root and compares every child's subtype afterwards. One table covers
 * unit expressions, including units raised to powers; another covers fractions written as one word
 * before a unit. The last tests check crawling into bracket groups and the raw match interface.
 */
#include <gtest/gtest.h>

#include "AnalysisTreeTestSupport.h"
#include "NBFRagelMatcher.h"
#include "TestCaseNames.h"

namespace {

// KindOverrides keys are child indexes: in "60 km/h" the children are 60, space, km, /, h, so
// index 2 is "km" and 4 is "h".
constexpr token_type U = kNBFTokenTypeUnit;
constexpr NBFTokenSubType standalone = kNBFTokenSubTypeStandaloneUnit;  // 28
constexpr NBFTokenSubType afterValue = kNBFTokenSubTypeUnitAfterValue;  // 27
const std::pair<token_type, NBFTokenSubType> uc = {kNBFTokenTypeOperator,
                                                   kNBFTokenSubTypeUnitConversion};
const std::pair<token_type, NBFTokenSubType> power = {kNBFTokenTypeOperator, kNBFTokenSubTypePower};

struct MatchRow {
    std::string text;
    KindOverrides kinds;
    std::vector<NBFTokenSubType> expected;  // every child's subtype after the crawl
};

class HighPriorityOperators : public ::testing::TestWithParam<MatchRow> {};

// Subtypes: 8 number, 29 whitespace, 12/13 multiply/divide, 19 "__uc", 23/24/25 their
// high-priority forms.
TEST_P(HighPriorityOperators, MarksTheOperatorOfEachMatch) {
    // For example, in "60 km/h", with km a unit after a value and h a standalone unit, the '/'
    // goes from 13 to 23.
    NBFEPExpressionTreeRef tree = makeAnalysisTree(GetParam().text, GetParam().kinds);
    NBFRagelMatcherRef matcher = NBFStandardRagelMatchersCreateHighPriorityOperators();
    // The crawl changes subtypes in place, and the tree is read afterwards.
    ragel_matcher_crawl(matcher, NBFEPExpressionTreeGetRootNode(tree));
    EXPECT_EQ(childSubTypes(NBFEPExpressionTreeGetRootNode(tree)), GetParam().expected);
    NBFRagelMatcherRelease(matcher);
    NBFEPExpressionTreeRelease(tree);
}

// "5 kg / 2" keeps 13 because the divisor is a number; "60 km - h" keeps the minus at 11; in "__uc
// 3 m / 2" both "__uc" and '/' stay unchanged.
INSTANTIATE_TEST_SUITE_P(
    Lines, HighPriorityOperators,
    ::testing::Values(
        MatchRow{"60 km/h", {{2, {U, afterValue}}, {4, {U, standalone}}}, {8, 29, 27, 23, 28}},
        MatchRow{"6 m * 2 s",
                 {{2, {U, afterValue}}, {8, {U, afterValue}}},
                 {8, 29, 27, 29, 12, 29, 8, 29, 27}},
        MatchRow{
            "5 kg / m", {{2, {U, afterValue}}, {6, {U, standalone}}}, {8, 29, 27, 29, 23, 29, 28}},
        MatchRow{"5 kg / 2", {{2, {U, afterValue}}}, {8, 29, 27, 29, 13, 29, 8}},
        MatchRow{
            "2 m * s", {{2, {U, afterValue}}, {6, {U, standalone}}}, {8, 29, 27, 29, 24, 29, 28}},
        MatchRow{"__uc 3 / 2", {{0, uc}}, {25, 29, 8, 29, 13, 29, 8}},
        MatchRow{"__uc m * 2", {{0, uc}, {2, {U, standalone}}}, {25, 29, 28, 29, 12, 29, 8}},
        MatchRow{
            "__uc 3 m / 2", {{0, uc}, {4, {U, afterValue}}}, {19, 29, 8, 29, 27, 29, 13, 29, 8}},
        // Only the first "/": the search resumes after the first s.
        MatchRow{"1 m/s/s",
                 {{2, {U, afterValue}}, {4, {U, standalone}}, {6, {U, standalone}}},
                 {8, 29, 27, 23, 28, 13, 28}},
        MatchRow{
            "60 km - h", {{2, {U, afterValue}}, {6, {U, standalone}}}, {8, 29, 27, 29, 11, 29, 28}},
        // A unit raised to a power (m^3, and m³ read as one) is a unit before the operator
        // as well: 12 m³/h is 12 of (m³ per h). Subtype 14 is the power operator.
        MatchRow{"12 m^3/h",
                 {{2, {U, afterValue}}, {3, power}, {6, {U, standalone}}},
                 {8, 29, 27, 14, 8, 23, 28}},
        MatchRow{"50 m^3 / 12 m^3/h",
                 {{2, {U, afterValue}},
                  {3, power},
                  {10, {U, afterValue}},
                  {11, power},
                  {14, {U, standalone}}},
                 {8, 29, 27, 14, 8, 29, 13, 29, 8, 29, 27, 14, 8, 23, 28}},
        MatchRow{"5 m^2 * s",
                 {{2, {U, afterValue}}, {3, power}, {8, {U, standalone}}},
                 {8, 29, 27, 14, 8, 29, 24, 29, 28}},
        MatchRow{"1 s^-1/kg",
                 {{2, {U, afterValue}}, {3, power}, {7, {U, standalone}}},
                 {8, 29, 27, 14, 11, 8, 23, 28}},
        // A power of a number is no unit.
        MatchRow{"2^3/h", {{1, power}, {4, {U, standalone}}}, {8, 14, 8, 13, 28}}),
    casesNamedBy(&MatchRow::text));

// A fraction of two numbers written as one word before a unit after the value: its "/"
// binds first. Subtypes as above, 14 the power operator.
class FractionsOfAUnit : public ::testing::TestWithParam<MatchRow> {};

TEST_P(FractionsOfAUnit, MarkOnlyTheDivideOfAWrittenFraction) {
    // The same crawl as the table above, with the text added to the failure message.
    NBFEPExpressionTreeRef tree = makeAnalysisTree(GetParam().text, GetParam().kinds);
    NBFRagelMatcherRef matcher = NBFStandardRagelMatchersCreateHighPriorityOperators();
    ragel_matcher_crawl(matcher, NBFEPExpressionTreeGetRootNode(tree));
    EXPECT_EQ(childSubTypes(NBFEPExpressionTreeGetRootNode(tree)), GetParam().expected)
        << GetParam().text;
    NBFRagelMatcherRelease(matcher);
    NBFEPExpressionTreeRelease(tree);
}

// "3/4 cup" and "3/4cup" mark '/' as 23, since the fraction is one word before a unit after a
// value; "3/4" alone and "8/2/4 kg" stay at 13.
INSTANTIATE_TEST_SUITE_P(
    Lines, FractionsOfAUnit,
    ::testing::Values(
        MatchRow{"3/4 cup", {{4, {U, afterValue}}}, {8, 23, 8, 29, 27}},
        MatchRow{"3/4cup", {{3, {U, afterValue}}}, {8, 23, 8, 27}},
        MatchRow{"1 + 1/2 cup", {{8, {U, afterValue}}}, {8, 29, 10, 29, 8, 23, 8, 29, 27}},
        // Spaced, before a plain number, or a numerator another operator holds: unmarked.
        MatchRow{"6 / 2 h", {{6, {U, afterValue}}}, {8, 29, 13, 29, 8, 29, 27}},
        MatchRow{"6 /2 h", {{5, {U, afterValue}}}, {8, 29, 13, 8, 29, 27}},
        MatchRow{"3/4", {}, {8, 13, 8}},
        MatchRow{"2^3/4 kg",
                 {{1, {kNBFTokenTypeOperator, kNBFTokenSubTypePower}}, {6, {U, afterValue}}},
                 {8, 14, 8, 13, 8, 29, 27}},
        MatchRow{"8/2/4 kg", {{6, {U, afterValue}}}, {8, 13, 8, 13, 8, 29, 27}}),
    casesNamedBy(&MatchRow::text));

TEST(HighPriorityOperators, CrawlsIntoGroups) {
    NBFEPExpressionTreeRef tree = NBFEPExpressionTreeCreate();
    NBFEPExpressionTreeNodeRef group = NBFEPExpressionTreeNodeCreate();
    NBFExpressionTreeNodeSetTokenType(group, kNBFTokenTypeGroup);
    NBFExpressionTreeNodeSetTokenSubType(group, kNBFTokenSubTypeBracketGroup);
    // Indexes count inside the brackets: "(", 60, space, km, /, h, ")" puts "km" at 3 and "h" at
    // 5.
    addLeaves(group, "(60 km/h)", {{3, {U, afterValue}}, {5, {U, standalone}}});
    NBFExpressionTreeNodeAddChild(NBFEPExpressionTreeGetRootNode(tree), group);
    NBFRagelMatcherRef matcher = NBFStandardRagelMatchersCreateHighPriorityOperators();
    ragel_matcher_crawl(matcher, NBFEPExpressionTreeGetRootNode(tree));
    // The '/' inside the group still becomes 23, so the crawl descends into group children.
    EXPECT_EQ(childSubTypes(group), (std::vector<NBFTokenSubType>{1, 8, 29, 27, 23, 28, 2}));
    NBFRagelMatcherRelease(matcher);
    // The test drops its own reference to the group before releasing the tree.
    NBFEPExpressionTreeNodeRelease(group);
    NBFEPExpressionTreeRelease(tree);
}

TEST(HighPriorityOperators, MatchPositionsAndSymbols) {
    // The children are x, space, 5, space, kg, space, /, space, m, so kg sits at 4 and m at 8.
    NBFEPExpressionTreeRef tree =
        makeAnalysisTree("x 5 kg / m", {{4, {U, afterValue}}, {8, {U, standalone}}});
    const NBFEPExpressionTreeNodeVector& nodes =
        NBFExpressionTreeNodeGetChildren(NBFEPExpressionTreeGetRootNode(tree));
    NBFRagelMatcherRef matcher = NBFStandardRagelMatchersCreateHighPriorityOperators();
    int32_t start = -1, end = -1;
    NBFSyntax syntax = kNBFSyntaxNone;
    NBFEPExpressionTreeNodeRef marked = nullptr;
    // Start and end both come back as 8, the index of m, and the marked node is 6, the '/'.
    ASSERT_TRUE(NBFRagelMatcherFindNextMatch(matcher, nodes.data(), nodes.data() + nodes.size(),
                                             &start, &end, &syntax, &marked));
    EXPECT_EQ(syntax, kNBFSyntaxHighPriorityUnitOperator);
    EXPECT_EQ(start, 8);
    EXPECT_EQ(end, 8);
    EXPECT_EQ(marked, nodes[6]);
    // Searching from after the match finds nothing more.
    EXPECT_FALSE(NBFRagelMatcherFindNextMatch(
        matcher, nodes.data() + 9, nodes.data() + nodes.size(), &start, &end, &syntax, &marked));
    // The implementation maps each type and subtype to one symbol for the matcher; these checks
    // pin four of those symbols as fixed values.
    const NBFRagelMatcherImplementation& symbols = *matcher->implementation;
    EXPECT_EQ(symbols.ragelToken(kNBFTokenTypeGroup, 35), 4);
    EXPECT_EQ(symbols.ragelToken(kNBFTokenTypeOperator, kNBFTokenSubTypePercent), '5');
    EXPECT_EQ(symbols.ragelToken(kNBFTokenTypeWhitespace, 29), 100);
    EXPECT_EQ(symbols.ragelToken(kNBFTokenTypeWord, 0), 0);
    NBFRagelMatcherRelease(matcher);
    NBFEPExpressionTreeRelease(tree);
}

}  // namespace
