/*
 * Checks how NCExpressionParser handles text with line references in three forms. The stored text
 * is what the user typed. The evaluation text rewrites line words such as "line2" into calls. The
 * display text counts each call-style reference as one character. Each token carries a range in
 * every form, and the parser converts ranges and locations between them. The fixture's environment
 * holds the line reference functions and a variable list that `declare` fills after the parser is
 * made. Further tests pin variable declaration detection, parsed expression queries and the
 * environment a default parser picks up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "NCExpressionParser.h"
#include "NCUtilityFunctions.h"

namespace {

// Brackets each token's text so order and spaces show in one string; tokens "1", " ", "+" give
// "[1][ ][+]".
std::string textsOf(const NCExpressionTokenArray& tokens) {
    std::string text;
    for (const auto& token : tokens) text += "[" + utf8(token->string()) + "]";
    return text;
}

class ExpressionParser : public testing::Test {
  protected:
    // The parser is built holding the environment, which already holds `variables`, so later
    // `declare` calls change the list it reads.
    void SetUp() override {
        environment = std::make_shared<NCEnvironment>();
        environment->setFunctions(lineReferenceFunctions());
        variables = std::make_shared<NCVariableList>();
        environment->setVariables(variables);
        parser = std::make_unique<NCExpressionParser>(environment);
    }

    // Puts a variable with value "1" straight into the underlying list, then registers a state
    // change on the wrapper.
    void declare(const std::u16string& name) {
        NBFVariableRef variable = NBFVariableCreate();
        NBFVariableSetName(variable, NCNBFStringFromNSStringReference(name).get());
        NBFVariableSetValue(variable, NCNBFStringFromNSStringReference(u"1").get(), 0, nullptr);
        NBFVariableListAddVariable(variables->nbfVariableList(), variable);
        NBFVariableRelease(variable);
        variables->registerStateChange();
    }

    std::shared_ptr<NCEnvironment> environment;
    std::shared_ptr<NCVariableList> variables;
    std::unique_ptr<NCExpressionParser> parser;
};

// Stored:  "(___rel_line(-1)) + line2 * (___abs_line(0))", 44 characters.
// Display: each functional reference is one character, "line2" stays: 13 characters.
const char16_t* const kThreeForms = u"(___rel_line(-1)) + line2 * (___abs_line(0))";

// Nine tokens: reference, space, "+", space, "line2", space, "*", space, reference. range() is
// stored, lowLevelRange() evaluation and highLevelRange() display. "line2" grows from 5 to 25
// characters, so everything after it moves 20 to the right in the evaluation text: the last
// reference goes from 28 to 48, and "*" from 26 to 46.
TEST_F(ExpressionParser, TheThreeTextForms) {
    auto expression = NCExpression::create(std::u16string(kThreeForms));
    EXPECT_EQ(utf8(expression->stringForEvaluation()),
              "(___rel_line(-1)) + (___abs_line_numbered(2)) * (___abs_line(0))");
    auto parsed = parser->parseExpression(expression);
    const auto& tokens = parsed->tokens();
    ASSERT_EQ(tokens.size(), 9u);
    // Stored, evaluation and display ranges of the three references.
    EXPECT_EQ(tokens[0]->range(), (NSRange{0, 17}));
    EXPECT_EQ(tokens[0]->lowLevelRange(), (NSRange{0, 17}));
    // The 17-character call shows as one display character, so " + " follows at display 1 to 3 and
    // "line2" starts at display 4.
    EXPECT_EQ(tokens[0]->highLevelRange(), (NSRange{0, 1}));
    EXPECT_EQ(tokens[4]->range(), (NSRange{20, 5}));
    EXPECT_EQ(tokens[4]->lowLevelRange(), (NSRange{20, 25}));
    EXPECT_EQ(tokens[4]->highLevelRange(), (NSRange{4, 5}));
    EXPECT_EQ(tokens[8]->range(), (NSRange{28, 16}));
    EXPECT_EQ(tokens[8]->lowLevelRange(), (NSRange{48, 16}));
    EXPECT_EQ(tokens[8]->highLevelRange(), (NSRange{12, 1}));
    EXPECT_EQ(tokens[6]->highLevelRange(), (NSRange{10, 1}));  // "*"
    EXPECT_EQ(tokens[6]->lowLevelRange(), (NSRange{46, 1}));
}

// Display positions are 0 reference, 1 to 3 " + ", 4 to 8 "line2", 9 to 11 " * ", 12 reference.
// Display {6,2} starts 2 into "line2", so it maps to stored 22 and runs to its end at 25, giving
// {22,3}.
TEST_F(ExpressionParser, RangesConvertBetweenDisplayedAndStoredText) {
    auto expression = NCExpression::create(std::u16string(kThreeForms));
    struct Row {
        NSRange display, stored;
    };
    const Row displayToStored[] = {
        {{0, 1}, {0, 17}},                       // the first reference
        {{2, 1}, {18, 1}},                       // "+"
        {{4, 5}, {20, 5}},                       // "line2"
        {{0, 13}, {0, 44}},                      // everything
        {{12, 1}, {28, 16}}, {{6, 2}, {22, 3}},  // inside "line2": to its end
        {{13, 0}, {44, 0}},                      // the end of the text
    };
    for (const Row& row : displayToStored) {
        SCOPED_TRACE(row.display.location);
        EXPECT_EQ(parser->convertHighLevelRange(row.display, expression), row.stored);
    }
    // Stored {26,18} covers "*", a space and the last reference (26 to 43), which are display 10
    // to 12, so {10,3}.
    const Row storedToDisplay[] = {
        {{0, 1}, {0, 17}}, {{0, 1}, {5, 3}},  // inside a reference: the whole reference
        {{2, 1}, {18, 1}}, {{4, 5}, {20, 5}}, {{10, 3}, {26, 18}}, {{13, 0}, {44, 0}},
    };
    for (const Row& row : storedToDisplay) {
        SCOPED_TRACE(row.stored.location);
        EXPECT_EQ(parser->convertLowLevelRange(row.stored, expression), row.display);
    }
    // Without references the two texts are the same.
    auto plain = NCExpression::create(std::u16string(u"12 + 3"));
    EXPECT_EQ(parser->convertHighLevelRange({3, 2}, plain), (NSRange{3, 2}));
    EXPECT_EQ(parser->convertLowLevelRange({0, 6}, plain), (NSRange{0, 6}));
    // With no expression the range comes back unchanged.
    EXPECT_EQ(parser->convertLowLevelRange({2, 1}, nullptr), (NSRange{2, 1}));
}

// Stored location 22 lies inside "line2", which is a by-number reference. Display location 12 is
// the last reference, an absolute one. With useHighLevelLocations set, the two-argument call reads
// display locations, and display 2 is the "+". Stored 44 is the text's length, so no token is
// there.
TEST_F(ExpressionParser, TokensAtAndAroundALocation) {
    auto expression = NCExpression::create(std::u16string(kThreeForms));
    auto stored = parser->tokenInExpression(expression, 22, false);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type(), NCExpressionTokenTypeLineReference);
    EXPECT_EQ(stored->subType(), NCExpressionTokenSubTypeLineReferenceByLineNumber);
    auto displayed = parser->tokenInExpression(expression, 12, true);
    ASSERT_TRUE(displayed);
    EXPECT_EQ(displayed->lineReferenceType(), NCLineReferenceTypeAbsolute);
    parser->useHighLevelLocations = true;
    EXPECT_EQ(parser->tokenInExpression(expression, 2)->type(), NCExpressionTokenTypeOperator);
    parser->useHighLevelLocations = false;
    EXPECT_EQ(parser->tokenInExpression(expression, 44), nullptr);  // past the end
    EXPECT_EQ(parser->tokenInExpression(nullptr, 0), nullptr);
    EXPECT_EQ(utf8(parser->tokenInString(u"5 + 3", 2)->string()), "+");

    // "1", " ", "+", " ", "2", " ", "*", " ", "3"
    const std::u16string sum = u"1 + 2 * 3";
    // These rows pin findTokensInString on the nine tokens above; "" means no token came back.
    EXPECT_EQ(textsOf(parser->findTokensInString(sum, 3, 1, 3, true)), "[+][ ][1]");
    EXPECT_EQ(textsOf(parser->findTokensInString(sum, 3, 1, 3, false)), "[ ][+][ ]");
    EXPECT_EQ(textsOf(parser->findTokensInString(sum, 0, 0, 2, false)), "[1][ ]");
    EXPECT_EQ(textsOf(parser->findTokensInString(sum, 9, 1, 3, true)), "[3][ ][*]");
    EXPECT_EQ(textsOf(parser->findTokensInString(sum, 9, 1, 3, false)), "");
    EXPECT_EQ(textsOf(parser->findTokensInString(sum, 7, 0, 10, false)), "[ ][3]");
    EXPECT_EQ(textsOf(parser->findTokensInString(sum, 2, 2, 3, false)), "");
}

// Type 2 rows are declarations, the only rows whose ranges are checked. The name range is the last
// word before "=" with the space after it: "my total = 5" gives {3,6}, "total ", at equals token
// 4. The value range runs to the end, comment included, and is empty for "price=".
TEST_F(ExpressionParser, VariableDeclarations) {
    declare(u"known");
    struct Row {
        const char16_t* text;
        NCExpressionType type;
        int64_t equalsIndex;
        NSRange name, value;
    };
    const Row rows[] = {
        {u"a = 3", 2, 2, {0, 2}, {3, 2}},
        {u"my total = 5", 2, 4, {3, 6}, {10, 2}},
        {u"a = 3 // note", 2, 2, {0, 2}, {3, 10}},
        {u"price=", 2, 1, {0, 5}, {6, 0}},
        {u"= 3", 3, 0, {}, {}},
        {u"a = b = 3", 3, 0, {}, {}},
        // Words before "=" are never resolved, so a known name may be declared again...
        {u"sqrt = 3", 2, 2, {0, 5}, {6, 2}},
        {u"known = 3", 2, 2, {0, 6}, {7, 2}},
        // ...but a call before it is no name.
        {u"sqrt(2) = 3", 3, 0, {}, {}},
        {u"2 a = 3", 2, 4, {2, 2}, {5, 2}},
        {u"a + b = 3", 3, 0, {}, {}},
        {u"3 + 4", 1, 0, {}, {}},
        {u"5 // a = 3", 1, 0, {}, {}},
        {u"", 1, 0, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(utf8(std::u16string(row.text)));
        auto parsed = parser->parseExpression(NCExpression::create(std::u16string(row.text)));
        NCVarDecl declaration;
        EXPECT_EQ(NCExpressionParser::expressionTypeOfTokenizedExpression(*parsed, &declaration),
                  row.type);
        if (row.type != NCExpressionTypeVariableDeclaration) continue;
        EXPECT_EQ(declaration.equalsTokenIndex, row.equalsIndex);
        EXPECT_EQ(declaration.nameRange, row.name);
        EXPECT_EQ(declaration.valueRange, row.value);
    }
    // Even with no declaration to fill, a plain expression is reported as no declaration, and the
    // flag passed in as true comes back false.
    bool bad = true;
    auto plain = parser->parseExpression(NCExpression::create(std::u16string(u"3 + 4")));
    EXPECT_FALSE(
        NCExpressionParser::findVariableDeclarationInTokenizedExpression(*plain, nullptr, &bad));
    EXPECT_FALSE(bad);
}

// A declared name becomes a variable token and is matched case-sensitively: "total" is found and
// "Total" is not. With enableComments off, the same text parses with no comment token.
TEST_F(ExpressionParser, TheEnvironmentNamesVariablesAndCommentsCanBeOff) {
    declare(u"total");
    auto expression = NCExpression::create(std::u16string(u"total * 2 // sum"));
    auto parsed = parser->parseExpression(expression);
    EXPECT_EQ(parsed->tokens().front()->type(), NCExpressionTokenTypeVariable);
    EXPECT_TRUE(parsed->hasReferenceToVariableWithName(u"total"));
    EXPECT_FALSE(parsed->hasReferenceToVariableWithName(u"Total"));
    EXPECT_EQ(parsed->variableReferences(), std::set<std::u16string>{u"total"});
    EXPECT_EQ(parsed->tokensOfType(NCExpressionTokenTypeComment).size(), 1u);
    parser->enableComments = false;
    EXPECT_TRUE(
        parser->parseExpression(expression)->tokensOfType(NCExpressionTokenTypeComment).empty());
}

// For line references, the Null type gives no value at all, while All gives the three references.
TEST_F(ExpressionParser, ParsedExpressionQueries) {
    auto expression = NCExpression::create(std::u16string(kThreeForms));
    auto parsed = parser->parseExpression(expression);
    EXPECT_EQ(parsed->expression(), expression);
    EXPECT_EQ(parsed->countOfTokens(), 9u);
    EXPECT_EQ(parsed->lineReferenceTokensOfType(NCLineReferenceTypeRelative)->size(), 1u);
    EXPECT_EQ(parsed->lineReferenceTokensOfType(NCLineReferenceTypeAll)->size(), 3u);
    EXPECT_FALSE(parsed->lineReferenceTokensOfType(NCLineReferenceTypeNull).has_value());
    EXPECT_EQ(parsed->tokensOfType(NCExpressionTokenTypeLineReference).size(), 3u);

    // Location type 1 reads display locations, so display 12 is the last reference. Type 2 logs
    // "Unexpected type 2" yet still returns the token at stored 18, the "+".
    EXPECT_EQ(parsed->tokenAtLocation(12, 1), parsed->tokens()[8]);
    testing::internal::CaptureStderr();
    EXPECT_EQ(parsed->tokenAtLocation(18, 2), parsed->tokens()[2]);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unexpected type 2"), std::string::npos);

    auto plus = parsed->tokens()[2];
    // Direction 0 gives the next token and 1 the previous one. Direction 2 gives null, and so does
    // asking for the token before the first one.
    EXPECT_EQ(parsed->tokenAfter(plus, 0), parsed->tokens()[3]);
    EXPECT_EQ(parsed->tokenAfter(plus, 1), parsed->tokens()[1]);
    EXPECT_EQ(parsed->tokenAfter(plus, 2), nullptr);
    EXPECT_EQ(parsed->tokenAfter(parsed->tokens()[0], 1), nullptr);
    EXPECT_EQ(NCParsedExpressionHelpers::indexOfToken(*parsed->tokens()[6], *parsed), 6u);

    std::vector<uint64_t> seen;
    // Setting *stop after the third token ends the walk, so only stored locations 0, 17 and 18 are
    // seen.
    parsed->enumerateTokensWithBlock(
        [&](const std::shared_ptr<NCExpressionToken>& token, bool* stop) {
            seen.push_back(token->range().location);
            *stop = seen.size() == 3;
        });
    EXPECT_EQ(seen, (std::vector<uint64_t>{0, 17, 18}));
    seen.clear();
    // Direction 1 walks backwards from the "+": the space at 17, then the reference at 0.
    parsed->enumerateTokensAfterToken(plus, 1,
                                      [&](const std::shared_ptr<NCExpressionToken>& token, bool*) {
                                          seen.push_back(token->range().location);
                                      });
    EXPECT_EQ(seen, (std::vector<uint64_t>{17, 0}));

    // A list expression holds only the tokens it is given, so location 18, the "+" in the full
    // parse, finds nothing.
    NCTokenListParsedExpression list(expression, {parsed->tokens()[0], parsed->tokens()[1]});
    EXPECT_EQ(list.countOfTokens(), 2u);
    EXPECT_EQ(list.tokenAtLocation(17), parsed->tokens()[1]);
    EXPECT_EQ(list.tokenAtLocation(18), nullptr);
    NCParsedExpression bare(expression);
    EXPECT_EQ(bare.countOfTokens(), 0u);
    EXPECT_EQ(bare.tokenAtLocation(0), nullptr);
}

// set() makes a shared environment current, and a parser made with no environment takes the
// current one.
TEST(NCExpressionParser, TakesTheCurrentEnvironment) {
    auto environment = std::make_shared<NCEnvironment>();
    environment->set();
    EXPECT_EQ(NCExpressionParser().environment(), environment);
    NCEnvironment unshared;
    unshared.set();  // not held in a shared pointer: nothing happens
    EXPECT_EQ(NCEnvironment::current(), environment);
    // After setIsSet(true), setting ',' and '.' leaves the default locale, and a new empty
    // function list reads back as null.
    environment->setIsSet(true);
    environment->setLocale({u',', u'.'});
    EXPECT_EQ(environment->locale(), kNCSimpleLocalDefault);
    environment->setFunctions(std::make_shared<NCFunctionList>());
    EXPECT_EQ(environment->functions(), nullptr);
}

}  // namespace
