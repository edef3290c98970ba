// The parser by the trees it builds, printed with every operation in brackets: "(2+(3*4))".
#include <gtest/gtest.h>

#include "AnalyzerTestSupport.h"
#include "NBFErrorLog.h"
#include "NBFExpressionNodeTreePrinter.h"
#include "NBFParseLimits.h"
#include "NBFParser.h"
#include "TestCaseNames.h"

namespace {

using analyzer_test::Environment;
using analyzer_test::releaseTokens;
using analyzer_test::tokenizeLine;

// The printed tree and error code of one parse.
struct Parsed {
    std::string tree;  // "" without a tree
    NBFParseError error;
};

// Returns "" for a null tree, so an empty expected tree in a row means the parser built none.
std::string print(NBFExpressionTreeRef tree) {
    if (!tree) return "";
    NBFExpressionNodeTreePrinterRef printer = NBFExpressionNodeTreePrinterCreate(tree);
    std::string text = NBFExpressionNodeTreePrinterCreateString(printer);
    NBFExpressionNodeTreePrinterRelease(printer);
    return text;
}

// A fresh parser for each parse; the tree is printed before it is released, and the error is read
// from the parser afterwards.
Parsed parseTokens(const NBFExpressionTokenVector& tokens) {
    NBFParserRef parser = NBFParserCreate();
    NBFExpressionTreeRef tree =
        NBFParserCreateExpressionTreeByParsingExpressionTokens(parser, &tokens);
    Parsed parsed{print(tree), NBFParserGetError(parser)};
    NBF::release(tree);
    NBFParserRelease(parser);
    return parsed;
}

// The environment's analyzer turns the tokenized line into expression tokens; these are released
// only after the tree has been printed.
Parsed parse(Environment& environment, const std::string& text) {
    auto tokenized = tokenizeLine(text);
    NBFExpressionTokenVector tokens =
        NBFContextualAnalyzerAnalyzeTokenizedExpression(environment.analyzer, tokenized.get(), 0);
    Parsed parsed = parseTokens(tokens);
    releaseTokens(tokens);
    return parsed;
}

// error defaults to 0, the value rows use when no error is expected.
struct ParseRow {
    std::string text;
    std::string tree;
    NBFParseError error = 0;
};

// Lets gtest print a row by its text in failure messages.
std::ostream& operator<<(std::ostream& out, const ParseRow& row) { return out << row.text; }

class ParsedLines : public ::testing::TestWithParam<ParseRow> {};

// A fresh environment per row, so no row sees another's changes.
TEST_P(ParsedLines, BuildTheseTrees) {
    Environment environment;
    Parsed parsed = parse(environment, GetParam().text);
    EXPECT_EQ(parsed.tree, GetParam().tree);
    EXPECT_EQ(parsed.error, GetParam().error);
}

// `u-` and `u+` are the signs, `fact` the factorial, `e10` times ten to the power; functions
// print their argument list in square brackets.
INSTANTIATE_TEST_SUITE_P(
    Precedence, ParsedLines,
    ::testing::Values(ParseRow{"2 + 3 * 4", "(2+(3*4))"}, ParseRow{"2 * 3 + 4", "((2*3)+4)"},
                      ParseRow{"2^3^2", "(2^(3^2))"}, ParseRow{"10-4-3", "((10-4)-3)"},
                      ParseRow{"8 / 4 / 2", "((8/4)/2)"}, ParseRow{"2 * 3 / 4", "((2*3)/4)"},
                      // Unary minus and power share a strength; the sign waits for the power.
                      ParseRow{"-2^2", "(`u-`(2^2))"}, ParseRow{"(-2^2)", "(`u-`(2^2))"},
                      ParseRow{"2^-2", "(2^(`u-`2))"}, ParseRow{"--2", "(`u-`(`u-`2))"},
                      ParseRow{"2 - -3", "(2-(`u-`3))"}, ParseRow{"+5", "(`u+`5)"},
                      ParseRow{"5! + 1", "((`fact`5)+1)"}, ParseRow{"2^3!", "(2^(`fact`3))"},
                      ParseRow{"1 + 50%", "(1+(%50))"}, ParseRow{"2e3", "(2`e10`3)"},
                      ParseRow{"2e-3", "(2`e10`(`u-`3))"},
                      // The times-ten power is reduced before a power.
                      ParseRow{"2e3^2", "((2`e10`3)^2)"}, ParseRow{"(1 + 2) * 3", "((1+2)*3)"},
                      ParseRow{"((((7))))", "7"}),
    casesNamedBy(&ParseRow::text));

// Implicit multiplication: in 1/2y the product 2y forms before the division, and in 2y^2 the power
// forms before the product.
INSTANTIATE_TEST_SUITE_P(ImplicitOperators, ParsedLines,
                         ::testing::Values(ParseRow{"2y", "(2*{variable:y})"},
                                           ParseRow{"2(3)", "(2*3)"}, ParseRow{"(1)(2)", "(1*2)"},
                                           ParseRow{"(2)y", "(2*{variable:y})"},
                                           // A number before a variable binds tighter than division
                                           // and power binds tighter still.
                                           ParseRow{"1/2y", "(1/(2*{variable:y}))"},
                                           ParseRow{"2y^2", "(2*({variable:y}^2))"},
                                           ParseRow{"2 sqrt 4", "(2*sqrt([4]))"}),
                         casesNamedBy(&ParseRow::text));

// Semicolons separate list items; a bracketed list alone prints as a list, and after a function
// name it becomes the arguments.
INSTANTIATE_TEST_SUITE_P(
    FunctionsAndLists, ParsedLines,
    ::testing::Values(ParseRow{"(1;2)", "[1;2]"}, ParseRow{"(1; 2; 3) + 0", "([1;2;3]+0)"},
                      ParseRow{"max(1;2)", "max([1;2])"}, ParseRow{"sqrt(16)", "sqrt([16])"},
                      // Without brackets a function takes the operand after it.
                      ParseRow{"sin 30 + 1", "(sin([30])+1)"},
                      ParseRow{"sqrt sqrt 16", "sqrt([sqrt([16])])"},
                      ParseRow{"sin 2y", "sin([(2*{variable:y})])"},
                      ParseRow{"sin(30)^2", "(sin([30])^2)"},
                      // Too few arguments: the call is a missing operand.
                      ParseRow{"max(1)", ""}, ParseRow{"sqrt", ""}),
    casesNamedBy(&ParseRow::text));

// "7 __mod 3" and "7 mod 3" build the same modulo node.
INSTANTIATE_TEST_SUITE_P(WordOperators, ParsedLines,
                         ::testing::Values(ParseRow{"3 of 4", "(3`of`4)"},
                                           ParseRow{"2 + 3 of 4", "(2+(3`of`4))"},
                                           ParseRow{"6 per 3 per 2", "((6`per`3)`per`2)"},
                                           ParseRow{"7 mod 3", "(7`mod`3)"},
                                           ParseRow{"7 __mod 3", "(7`mod`3)"},
                                           ParseRow{"7 _as_percent", "(`_as_percent`7)"},
                                           ParseRow{"twice 4", "(`twice`4)"}),
                         casesNamedBy(&ParseRow::text));

// Recovery drops what the parser cannot use: "5 +" keeps 5, "3 apples 4" keeps 4, a lone unknown
// word or empty brackets give no tree, and two operators in a row give a general error with no
// tree.
INSTANTIATE_TEST_SUITE_P(
    Recovery, ParsedLines,
    ::testing::Values(ParseRow{"5 +", "5"}, ParseRow{"/ 4", "4"}, ParseRow{"2) + 3", "2"},
                      ParseRow{"(3 + 4", "(3+4)"}, ParseRow{"2 * (3", "(2*3)"},
                      ParseRow{"(1; )", "[1;{empty_operand}]"}, ParseRow{"3 apples 4", "4"},
                      ParseRow{"apples * 3", "({empty_operand}*3)"},
                      ParseRow{"5 / / 2", "", NBFParseErrorGeneral},
                      ParseRow{"2 + * 3", "", NBFParseErrorGeneral}, ParseRow{"", ""},
                      ParseRow{"apples", ""}, ParseRow{"()", ""}),
    casesNamedBy(&ParseRow::text));

// Checks the tree's shape by operator types in pre-order rather than by printing, so the template
// spelling is covered as well.
TEST(Parser, ModuloBindsAsMultiplicationDoes) {
    struct Row {
        const char* text;
        std::vector<NBFOperatorType> preOrder;  // operators and (as 0) operands, root first
    };
    const std::vector<Row> rows = {
        {"7 __mod 3", {NBFOperatorTypeModulo, 0, 0}},
        {"1 + 7 __mod 3", {NBFOperatorTypeAdd, 0, NBFOperatorTypeModulo, 0, 0}},
        {"2 * 7 __mod 3", {NBFOperatorTypeModulo, NBFOperatorTypeMultiply, 0, 0, 0}},
        {"7 __mod 3 ^ 2", {NBFOperatorTypeModulo, 0, NBFOperatorTypePower, 0, 0}},
        // The template of the word operator "mod", as its compiler writes it.
        {"(_op1())__mod(_op2())", {NBFOperatorTypeModulo, 0, 0}},
    };
    Environment environment;
    // _op1 and _op2 are registered as functions so the template row reads them as calls.
    for (const char* name : {"_op1", "_op2"}) {
        NBFFunctionRef operand = NBFFunctionCreateWithName(name, 0);
        NBFFunctionListAddFunction(environment.functions, operand);
        NBFFunctionRelease(operand);
    }
    for (const Row& row : rows) {
        auto tokenized = tokenizeLine(row.text);
        NBFExpressionTokenVector tokens = NBFContextualAnalyzerAnalyzeTokenizedExpression(
            environment.analyzer, tokenized.get(), 0);
        // Preset to 99 so the check below proves the parse writes 0.
        NBFParseError error = 99;
        NBFExpressionTreeRef tree = NBFParserImplParse(tokens, &error);
        ASSERT_TRUE(tree) << row.text;
        EXPECT_EQ(error, 0u);
        std::vector<NBFOperatorType> preOrder;
        // A stack walk: children are pushed in reverse so the first child is popped first, giving
        // pre-order. Example: "2 * 7 __mod 3" yields Modulo, Multiply, 0, 0, 0, meaning (2 * 7)
        // mod 3.
        std::vector<NBFExpressionNodeRef> pending{tree->root()};
        while (!pending.empty()) {
            NBFExpressionNodeRef node = pending.back();
            pending.pop_back();
            // Operand nodes report 0.
            preOrder.push_back(NBFExpressionNodeGetOperatorType(node));
            const NBFExpressionNodeVector& children = NBFExpressionNodeGetChildren(node);
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
        EXPECT_EQ(preOrder, row.preOrder) << row.text;
        NBF::release(tree);
        releaseTokens(tokens);
    }
}

// Each node keeps the token it came from: the sum has "+" at index 3, the negation "-" at 0, its
// operand "2" at 1, and y is at 5; the spaces at 2 and 4 belong to no node.
TEST(Parser, NodesRecordTheirTokens) {
    Environment environment;
    auto tokenized = tokenizeLine("-2 + y");
    NBFExpressionTokenVector tokens =
        NBFContextualAnalyzerAnalyzeTokenizedExpression(environment.analyzer, tokenized.get(), 0);
    ASSERT_EQ(tokens.size(), 6u);  // -, 2, space, +, space, y
    // A null error pointer is accepted.
    NBFExpressionTreeRef tree = NBFParserImplParse(tokens, nullptr);
    ASSERT_TRUE(tree);
    NBFExpressionNodeRef sum = tree->root();
    NBFExpressionNodeRef negation = NBFExpressionNodeGetChildren(sum)[0];
    EXPECT_EQ(NBFExpressionNodeGetExpressionToken(sum), tokens[3]);
    EXPECT_EQ(NBFExpressionNodeGetExpressionToken(negation), tokens[0]);
    EXPECT_EQ(NBFExpressionNodeGetOperatorType(negation), NBFOperatorTypeUnaryMinus);
    EXPECT_EQ(NBFExpressionNodeGetExpressionToken(NBFExpressionNodeGetChildren(negation)[0]),
              tokens[1]);
    EXPECT_EQ(NBFExpressionNodeGetExpressionToken(NBFExpressionNodeGetChildren(sum)[1]), tokens[5]);
    NBF::release(tree);
    releaseTokens(tokens);
}

// A null parser or a null token vector gives no tree, and the error of a null parser reads 0.
TEST(Parser, NullArgumentsAndErrorsOfTheLastParse) {
    NBFParserRef parser = NBFParserCreate();
    EXPECT_EQ(NBFParserGetError(parser), 0u);
    EXPECT_EQ(NBFParserCreateExpressionTreeByParsingExpressionTokens(parser, nullptr), nullptr);
    NBFExpressionTokenVector none;
    EXPECT_EQ(NBFParserCreateExpressionTreeByParsingExpressionTokens(nullptr, &none), nullptr);
    EXPECT_EQ(NBFParserGetError(nullptr), 0u);
    // Retain returns the same parser, so two releases are needed to balance the create and the
    // retain.
    EXPECT_EQ(NBFParserRetain(parser), parser);
    NBFParserRelease(parser);
    NBFParserRelease(parser);
    // Both error codes must differ from 0, the value rows use for success, and from each other.
    EXPECT_NE(NBFParseErrorNone, 0u);
    EXPECT_NE(NBFParseErrorNoRecovery, NBFParseErrorGeneral);
}

// The bracket depth and tree height limits: exactly the limit parses, one more is refused with no
// tree.
TEST(Parser, RefusesNestingBeyondItsBounds) {
    Environment environment;
    struct Row {
        std::string text;
        NBFParseError error;
    };
    auto repeat = [](const std::string& part, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += part;
        return text;
    };
    const int depth = NBFMaxBracketDepth;
    const int height = NBFMaxExpressionTreeHeight;
    // 5000 signs or 5000 chained powers nest as deeply as a sum of 5000 terms, so each is refused;
    // 100000 unclosed brackets are refused as well.
    const std::vector<Row> rows = {
        {repeat("(", depth) + "1" + repeat(")", depth), 0},
        {repeat("(", depth + 1) + "1" + repeat(")", depth + 1), NBFParseErrorNoRecovery},
        {repeat("(", 100000) + "1", NBFParseErrorNoRecovery},
        // A sum of n terms is a tree of height n.
        {"1" + repeat("+1", height - 1), 0},
        {"1" + repeat("+1", height), NBFParseErrorNoRecovery},
        {repeat("-", 5000) + "1", NBFParseErrorNoRecovery},
        {"2" + repeat("^2", 5000), NBFParseErrorNoRecovery},
    };
    for (const Row& row : rows) {
        Parsed parsed = parse(environment, row.text);
        EXPECT_EQ(parsed.error, row.error) << row.text.substr(0, 40);
        // Every refused row must leave no tree and every accepted row must leave one; messages
        // show only the first 40 characters of the long texts.
        EXPECT_EQ(parsed.tree.empty(), row.error != 0) << row.text.substr(0, 40);
    }
}

}  // namespace
