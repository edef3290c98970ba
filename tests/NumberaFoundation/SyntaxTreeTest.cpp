/*
 * Checks the syntax-tree rewriting pass. Analysis trees are built from short lines and crawled
 * with the standard unary-operators tree, and the subtypes of the root's children are then
 * compared with the expected rows. makeAnalysisTree splits a line into one child per token,
 * including whitespace, and a row can override the kind of chosen tokens. The crawl rewrites those
 * children in place and also reaches into a group child. Two further tests build syntax trees by
 * hand with NBFSyntaxTreeAddLink: one checks that a rewrite which keeps matching its own result
 * stops with a printed error, the other checks how same-key links become siblings and the order of
 * a depth-first walk.
 */
#include <gtest/gtest.h>

#include "AnalysisTreeTestSupport.h"
#include "NBFSyntaxTree.h"
#include "TestCaseNames.h"

namespace {

constexpr token_type U = kNBFTokenTypeUnit;
// Token kinds pasted over chosen tokens through KindOverrides; a variable carries subtype 0, which
// is the 0 expected for x in "3 * +x".
const std::pair<token_type, NBFTokenSubType> unit = {U, kNBFTokenSubTypeStandaloneUnit};
const std::pair<token_type, NBFTokenSubType> percent = {kNBFTokenTypeOperator,
                                                        kNBFTokenSubTypePercent};
const std::pair<token_type, NBFTokenSubType> variable = {kNBFTokenTypeVariable, 0};
const std::pair<token_type, NBFTokenSubType> power = {kNBFTokenTypeOperator, kNBFTokenSubTypePower};

// The override keys line up with where a token starts in the text: in "km / h" the keys 0 and 4
// fall on km and h, and in "m^3 / h" the keys 0, 1 and 6 fall on m, ^ and h.
struct SignRow {
    std::string text;
    KindOverrides kinds;
    std::vector<NBFTokenSubType> expected;
};

class UnaryOperatorsTree : public ::testing::TestWithParam<SignRow> {};

// Subtypes: 8 number, 29 whitespace, 10/11 plus/minus, 17/18 unary plus/minus, 12/13
// multiply/divide, 23 high-priority divide.
TEST_P(UnaryOperatorsTree, SignsBecomeUnaryAndUnitOperatorsBindTighter) {
    // Each test initialises the standard trees before fetching a reference, so it does not rely on
    // another test having done so.
    NBFStandardSyntaxTreesInit();
    NBFEPExpressionTreeRef tree = makeAnalysisTree(GetParam().text, GetParam().kinds);
    NBFEPExpressionTreeNodeRef root = NBFEPExpressionTreeGetRootNode(tree);
    // The crawl rewrites the root's children in place, so the same root is read back for the
    // comparison.
    syntax_tree_crawl_expression_node(NBFStandardSyntaxTreesGetUnaryOperatorsTreeReference(), root);
    EXPECT_EQ(childSubTypes(root), GetParam().expected);
    // A rewritten node keeps its text.
    for (NBFEPExpressionTreeNodeRef child : NBFExpressionTreeNodeGetChildren(root))
        EXPECT_EQ(NBFExpressionTreeNodeGetBasicTokens(child).size(), 1u);
    NBFEPExpressionTreeRelease(tree);
}

// A sign becomes unary (17 or 18) when nothing or an operator stands before it, even across
// whitespace as in " -2" and "3 * - 2", and after the ^ in "s^-1". It stays binary 11 after a
// number, after the percent operator, and at the end of "3 -". A divide between units becomes 23,
// but "2^3 / h" keeps 13 because a number is on its left. In "s^-1*kg" the multiply becomes 24.
INSTANTIATE_TEST_SUITE_P(
    Lines, UnaryOperatorsTree,
    ::testing::Values(
        SignRow{"3 * -2", {}, {8, 29, 12, 29, 18, 8}},
        SignRow{"-2 + 1", {}, {18, 8, 29, 10, 29, 8}}, SignRow{" -2", {}, {29, 18, 8}},
        SignRow{"3 - 2", {}, {8, 29, 11, 29, 8}},
        SignRow{"3 * - 2", {}, {8, 29, 12, 29, 18, 29, 8}},
        SignRow{"2 - -3", {}, {8, 29, 11, 29, 18, 8}},
        SignRow{"3 * +x", {{5, variable}}, {8, 29, 12, 29, 17, 0}},
        SignRow{"5% - 2", {{1, percent}}, {8, 22, 29, 11, 29, 8}},
        SignRow{"km / h", {{0, unit}, {4, unit}}, {28, 29, 23, 29, 28}},
        // A unit raised to a power is a unit before the operator as well.
        SignRow{"m^3 / h", {{0, unit}, {1, power}, {6, unit}}, {28, 14, 8, 29, 23, 29, 28}},
        SignRow{"s^-1*kg", {{0, unit}, {1, power}, {5, unit}}, {28, 14, 18, 8, 24, 28}},
        SignRow{"2^3 / h", {{1, power}, {6, unit}}, {8, 14, 8, 29, 13, 29, 28}},
        SignRow{"3 -", {}, {8, 29, 11}}),
    casesNamedBy(&SignRow::text));

TEST(UnaryOperatorsTree, SignOpeningABracketGroup) {
    NBFStandardSyntaxTreesInit();
    NBFEPExpressionTreeRef tree = makeAnalysisTree("2 *");
    NBFEPExpressionTreeNodeRef group = NBFEPExpressionTreeNodeCreate();
    NBFExpressionTreeNodeSetTokenType(group, kNBFTokenTypeGroup);
    NBFExpressionTreeNodeSetTokenSubType(group, kNBFTokenSubTypeBracketGroup);
    // The group holds the tokens of "( -4)", so the minus follows the opening bracket and a space.
    addLeaves(group, "( -4)");
    NBFExpressionTreeNodeAddChild(NBFEPExpressionTreeGetRootNode(tree), group);
    syntax_tree_crawl_expression_node(NBFStandardSyntaxTreesGetUnaryOperatorsTreeReference(),
                                      NBFEPExpressionTreeGetRootNode(tree));
    // The crawl went down into the group: its minus became unary 18 even though the group is not a
    // direct token of the line.
    EXPECT_EQ(childSubTypes(group), (std::vector<NBFTokenSubType>{1, 29, 18, 8, 2}));
    // Drops the reference taken by NBFEPExpressionTreeNodeCreate; the analysis tree is released
    // afterwards.
    NBFEPExpressionTreeNodeRelease(group);
    NBFEPExpressionTreeRelease(tree);
    // Crawling with the unary-operators tree leaves the special-operators standard tree with no
    // children at its root.
    EXPECT_EQ(NBFSyntaxTreeGetRootNode(NBFStandardSyntaxTreesGetSpecialOperatorsTreeReference())
                  ->children.size(),
              0u);
}

// A rewrite that matches its own result again is stopped.
TEST(SyntaxTree, GivesUpOnARewriteThatNeverEnds) {
    NBFSyntaxTreeRef tree = NBFSyntaxTreeCreate();
    NBFSyntaxTreeNodeRef number =
        NBFSyntaxTreeAddLink(tree, nullptr, kNBFTokenTypeNumber, 0, nullptr, 0, 0, 0);
    NBFSyntaxTreeNodeRef variableTest =
        NBFSyntaxTreeAddLink(tree, nullptr, kNBFTokenTypeVariable, 0, nullptr, 0, 0, 0);
    // Both a number and a variable are rewritten into a variable, so the result of a rewrite
    // matches the rule again.
    for (NBFSyntaxTreeNodeRef parent : {number, variableTest})
        NBFSyntaxTreeAddLink(tree, parent, kNBFSyntaxTreeSyntaxVariable, 0, nullptr,
                             kNBFSyntaxTreeLinkTerminal, 1, 0);
    NBFEPExpressionTreeRef analysis = makeAnalysisTree("7 + 1");
    NBFEPExpressionTreeNodeRef root = NBFEPExpressionTreeGetRootNode(analysis);
    // The crawl reports giving up on standard output, so stdout is captured to compare the
    // message.
    testing::internal::CaptureStdout();
    syntax_tree_crawl_expression_node(tree, root);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: infinite loop in syntax tree crawl\n");
    // The first child still shows the one rewrite that was applied: the number 7 is now a
    // variable.
    EXPECT_EQ(NBFExpressionTreeNodeGetTokenType(NBFExpressionTreeNodeGetChildren(root)[0]),
              kNBFTokenTypeVariable);
    NBFEPExpressionTreeRelease(analysis);
    NBFSyntaxTreeRelease(tree);
}

TEST(SyntaxTree, LinksSiblingsAndExploresDepthFirst) {
    NBFSyntaxTreeRef tree = NBFSyntaxTreeCreate();
    // The last argument is read back as location in the walk below. a and b share type 1 and
    // subtype 0 at the root.
    NBFSyntaxTreeNodeRef a = NBFSyntaxTreeAddLink(tree, nullptr, 1, 0, nullptr, 0, 0, 1);
    NBFSyntaxTreeNodeRef b = NBFSyntaxTreeAddLink(tree, nullptr, 1, 0, nullptr, 0, 0, 2);
    NBFSyntaxTreeNodeRef c = NBFSyntaxTreeAddLink(tree, a, 3, 0, nullptr, 0, 0, 3);
    // The root has one child because b, with the same key as a, was attached as a's sibling rather
    // than as a second child.
    ASSERT_EQ(NBFSyntaxTreeGetRootNode(tree)->children.size(), 1u);
    EXPECT_EQ(NBFArrayGetItemAtIndex(a->siblings, 0), b);  // same key: a sibling
    EXPECT_TRUE(NBFSyntaxTreeNodeIsLeaf(b));
    EXPECT_FALSE(NBFSyntaxTreeNodeIsLeaf(a));
    // Static, because the callback is a lambda without captures and cannot capture a local. It is
    // cleared because a static outlives a single run of the test.
    static std::vector<uint16_t> order;
    order.clear();
    NBFSyntaxTreeNodeExploreDFS(NBFSyntaxTreeGetRootNode(tree),
                                [](NBFSyntaxTreeNodeRef node) { order.push_back(node->location); });
    // Children first, then siblings, then the node: c, b, a, root.
    EXPECT_EQ(order, (std::vector<uint16_t>{3, 2, 1, 0}));
    // Only the tree holds c; the pointer returned by NBFSyntaxTreeAddLink carries no extra
    // reference.
    EXPECT_EQ(c->retainCount(), 1);
    NBFSyntaxTreeRelease(tree);
}

}  // namespace
