/*
 * Exercises how an expression's stored text, its evaluation text after substitution and its
 * display text line up, token by token and range by range. Most tests build an NCExpression, take
 * its tokenized form through the fixture, which attaches the line-reference functions, and compare
 * a one-line-per-token description against hand-worked expectations. Other tests check what the
 * expression derives lazily and caches: mappings and evaluation strings only appear after the
 * first request, a locale change drops them, and variable-list or refresh changes mark tokens
 * stale until they are next read. The last tests cover the fixed stored forms of line references
 * and the observer of formatting options.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "NCExpression.h"
#include "NCExpressionFormattingOptions.h"
#include "NCExpressionSubstituter.h"
#include "NCTokenizedExpression.h"
#include "NCUtilityFunctions.h"
#include "RandomLines.h"
#include "TestRandom.h"

namespace {

// Prints a range as "(location,length)", so {5,1} reads "(5,1)".
std::string rangeText(NSRange range) {
    return "(" + std::to_string(range.location) + "," + std::to_string(range.length) + ")";
}

// "type/subtype stored evaluation display", one token per line.
std::string describe(const std::vector<std::shared_ptr<NCExpressionToken>>& tokens) {
    // Each token adds one newline-terminated line; the " ref type:number" suffix is written only
    // when the token's line-reference type is nonzero, so plain tokens end right after their
    // display range.
    std::string text;
    for (const auto& token : tokens) {
        text += std::to_string(token->type()) + "/" + std::to_string(token->subType()) + " " +
                rangeText(token->range()) + " " + rangeText(token->lowLevelRange()) + " " +
                rangeText(token->highLevelRange());
        if (token->lineReferenceType())
            text += " ref " + std::to_string(token->lineReferenceType()) + ":" +
                    std::to_string(token->lineReferenceNumber());
        text += "\n";
    }
    return text;
}

// SetUp runs before every test, so each test gets its own line-reference function list, and
// tokenized() attaches it to the expression's tokenized form before any tokens are read.
class Expressions : public testing::Test {
  protected:
    void SetUp() override { functions = lineReferenceFunctions(); }

    std::shared_ptr<NCTokenizedExpression> tokenized(
        const std::shared_ptr<NCExpression>& expression) {
        auto tokenizedExpression = expression->tokenizedExpression();
        tokenizedExpression->setFunctions(functions);
        return tokenizedExpression;
    }

    std::shared_ptr<NCFunctionList> functions;
};

// One row per expression: name becomes the test-name suffix and so must be a valid gtest
// identifier, text is the stored text and evaluation is the expected evaluation string.
struct TokenRow {
    const char* name;
    const char16_t* text;
    const char16_t* evaluation;
    // Worked out by hand from the three texts: a line reference is one display character and
    // a substituted stretch keeps its stored length on display.
    const char* tokens;
};

class TokenTable : public Expressions, public testing::WithParamInterface<TokenRow> {};

// Checks the evaluation string first, then every token's type, subtype, its three ranges and any
// line reference.
TEST_P(TokenTable, TokensKnowTheirPlaceInAllThreeTexts) {
    const TokenRow& row = GetParam();
    auto expression = NCExpression::create(std::u16string(row.text));
    EXPECT_EQ(utf8(expression->stringForEvaluation()), utf8(std::u16string(row.evaluation)));
    EXPECT_EQ(describe(tokenized(expression)->tokens()), row.tokens);
}

// Worked example, WordReference: "line3" is stored at (0,5) but becomes the 25-unit
// "(___abs_line_numbered(3))" in evaluation text, so the following space sits at stored 5 but
// evaluation 25, and every later token is shifted by 20; display keeps the stored length, so
// display ranges match stored ones. In TwoReferences the second reference starts at stored
// 17+1+1+1=20 but display 1+1+1+1=4, because each 17- or 16-unit reference shows as one character.
const TokenRow kTokenRows[] = {
    {"RelativeReference", u"(___rel_line(-2))", u"(___rel_line(-2))",
     "10/9 (0,17) (0,17) (0,1) ref 1:-2\n"},
    {"TwoReferences", u"(___rel_line(-1)) + (___abs_line(2))",
     u"(___rel_line(-1)) + (___abs_line(2))",
     "10/9 (0,17) (0,17) (0,1) ref 1:-1\n"
     "3/0 (17,1) (17,1) (1,1)\n"
     "2/12 (18,1) (18,1) (2,1)\n"
     "3/0 (19,1) (19,1) (3,1)\n"
     "10/9 (20,16) (20,16) (4,1) ref 2:2\n"},
    {"FixedAndNullReferences", u"(___rel_line_fixed(1))*(___dead_line(0))",
     u"(___rel_line_fixed(1))*(___dead_line(0))",
     "10/9 (0,22) (0,22) (0,1) ref 8:1\n"
     "2/16 (22,1) (22,1) (1,1)\n"
     "10/9 (23,17) (23,17) (2,1) ref 16:0\n"},
    {"WordReference", u"line3 + 1", u"(___abs_line_numbered(3)) + 1",
     "10/8 (0,5) (0,25) (0,5) ref 4:3\n"
     "3/0 (5,1) (25,1) (5,1)\n"
     "2/12 (6,1) (26,1) (6,1)\n"
     "3/0 (7,1) (27,1) (7,1)\n"
     "1/10 (8,1) (28,1) (8,1)\n"},
    {"ReferenceAfterWordReference", u"line1+(___rel_line(-1))",
     u"(___abs_line_numbered(1))+(___rel_line(-1))",
     "10/8 (0,5) (0,25) (0,5) ref 4:1\n"
     "2/12 (5,1) (25,1) (5,1)\n"
     "10/9 (6,17) (26,17) (6,1) ref 1:-1\n"},
    {"SquareRoot", u"\u221A4",
     u"\x16sqrt\x17"
     u"4",
     "6/0 (0,1) (0,6) (0,1)\n"
     "1/10 (1,1) (6,1) (1,1)\n"},
    {"TimesSign", u"5 \u00D7 3", u"5 * 3",
     "1/10 (0,1) (0,1) (0,1)\n"
     "3/0 (1,1) (1,1) (1,1)\n"
     "2/16 (2,1) (2,1) (2,1)\n"
     "3/0 (3,1) (3,1) (3,1)\n"
     "1/10 (4,1) (4,1) (4,1)\n"},
    {"CommentWithWordReference", u"1 // see line2", u"1 // see (___abs_line_numbered(2))",
     "1/10 (0,1) (0,1) (0,1)\n"
     "3/0 (1,1) (1,1) (1,1)\n"
     "12/7 (2,12) (2,32) (2,12)\n"},
    {"Declaration", u"a = 3", u"a = 3",
     "4/0 (0,1) (0,1) (0,1)\n"
     "3/0 (1,1) (1,1) (1,1)\n"
     "8/0 (2,1) (2,1) (2,1)\n"
     "3/0 (3,1) (3,1) (3,1)\n"
     "1/10 (4,1) (4,1) (4,1)\n"},
};

// The lambda names each instance after its row, giving names such as
// Lines/TokenTable.TokensKnowTheirPlaceInAllThreeTexts/SquareRoot.
INSTANTIATE_TEST_SUITE_P(Lines, TokenTable, testing::ValuesIn(kTokenRows),
                         [](const testing::TestParamInfo<TokenRow>& info) {
                             return info.param.name;
                         });

// Tokens are read straight from the expression without tokenized(), so no function list is
// attached, yet the reference still gets its type 1 and offset -3.
TEST_F(Expressions, ReferenceNamesAreRecognisedEvenWhenNoFunctionHasThem) {
    auto expression = NCExpression::create(std::u16string(u"(___rel_line(-3))"));
    EXPECT_EQ(describe(expression->tokenizedExpression()->tokens()),
              "10/9 (0,17) (0,17) (0,1) ref 1:-3\n");
}

// Two phrase templates are registered; the "% off" stretch stored as 5 units becomes 14 units of
// evaluation text, so the following space moves from stored 7 to evaluation 16.
TEST_F(Expressions, PercentagePhrasesBecomeTheirWordOperators) {
    NBFWordOperatorListRef list = NBFWordOperatorListCreate();
    NBFWordOperatorListAddASCII(list, "_percent_off", 3, "(${2}*(1 - (${1})%))", 8, 1);
    NBFWordOperatorListAddASCII(list, "_as_percent_of", 3, "(${1}/${2}*100)%", 8, 1);
    auto words = std::make_shared<NCWordOperatorList>(list);
    // The wrapper is built from the list before this release, which balances the Create call.
    NBFWordOperatorListRelease(list);

    auto off = NCExpression::create(std::u16string(u"20% off 50"));
    auto offTokens = tokenized(off);
    offTokens->setWordOperators(words);
    EXPECT_EQ(describe(offTokens->tokens()),
              "1/10 (0,2) (0,2) (0,2)\n"
              "2/25 (2,5) (2,14) (2,5)\n"
              "3/0 (7,1) (16,1) (7,1)\n"
              "1/10 (8,2) (17,2) (8,2)\n");
    auto of = NCExpression::create(std::u16string(u"20 as a % of 50"));
    auto ofTokens = tokenized(of);
    ofTokens->setWordOperators(words);
    EXPECT_EQ(describe(ofTokens->tokens()),
              "1/10 (0,2) (0,2) (0,2)\n"
              "3/0 (2,1) (2,1) (2,1)\n"
              "2/25 (3,9) (3,14) (3,9)\n"
              "3/0 (12,1) (17,1) (12,1)\n"
              "1/10 (13,2) (18,2) (13,2)\n");
    EXPECT_EQ(utf8(ofTokens->tokens()[2]->string()), "as a % of");
}

// Both an empty string and a missing string give an empty expression with no tokens in either the
// wrapper list or the foundation list.
TEST_F(Expressions, EmptyLinesHaveNoTokens) {
    for (auto expression :
         {NCExpression::create(std::u16string()), NCExpression::create(std::nullopt)}) {
        EXPECT_TRUE(expression->isEmpty());
        EXPECT_TRUE(expression->tokenizedExpression()->tokens().empty());
        EXPECT_TRUE(expression->tokenizedExpression()->nbfExpressionTokens().empty());
    }
}

// A variable named "total" with value "12" is built in the foundation list that the wrapper
// exposes, then released once added.
TEST_F(Expressions, VariablesAndUnitsFromTheNamespace) {
    auto variables = std::make_shared<NCVariableList>();
    NBFVariableRef total = NBFVariableCreate();
    NBFVariableSetName(total, NCNBFStringFromNSStringReference(u"total").get());
    NBFVariableSetValue(total, NCNBFStringFromNSStringReference(u"12").get(), 0, nullptr);
    NBFVariableListAddVariable(variables->nbfVariableList(), total);
    NBFVariableRelease(total);

    auto expression = NCExpression::create(std::u16string(u"total * 2"));
    auto tokens = tokenized(expression);
    // Before the list is set, only the first five characters are checked: "total" is then a type-4
    // token.
    EXPECT_EQ(describe(tokens->tokens()).substr(0, 5), "4/0 (");  // unknown without the list
    tokens->setVariableList(variables);
    // Setting the list marks the tokens stale; the following tokens() call tokenizes again, which
    // is why isTokenized turns true only after it.
    EXPECT_FALSE(tokens->isTokenized());
    EXPECT_EQ(describe(tokens->tokens()),
              "7/26 (0,5) (0,5) (0,5)\n"
              "3/0 (5,1) (5,1) (5,1)\n"
              "2/16 (6,1) (6,1) (6,1)\n"
              "3/0 (7,1) (7,1) (7,1)\n"
              "1/10 (8,1) (8,1) (8,1)\n");
    EXPECT_TRUE(tokens->isTokenized());
    EXPECT_EQ(utf8(tokens->tokens()[0]->string()), "total");
    EXPECT_EQ(tokens->nbfExpressionTokens().size(), 5u);

    // A structural change of the list makes the tokens stale.
    variables->registerStateChange();
    EXPECT_FALSE(tokens->isTokenized());
    EXPECT_EQ(tokens->tokens().size(), 5u);
    EXPECT_TRUE(tokens->isTokenized());
    tokens->setNeedsRefresh();
    EXPECT_FALSE(tokens->isTokenized());
}

// The five tokens are "line3", space, "+", space and the 17-unit reference, each read back by
// range from the stored text.
TEST_F(Expressions, ATokenReadsItsStoredText) {
    auto expression = NCExpression::create(std::u16string(u"line3 + (___rel_line(-1))"));
    const auto& tokens = tokenized(expression)->tokens();
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(utf8(tokens.front()->string()), "line3");
    EXPECT_EQ(utf8(tokens.back()->string()), "(___rel_line(-1))");

    // This token is not made by tokenizing, so until an expression is attached string() has
    // nothing to read from.
    NCExpressionToken outside({0, 3}, {24, 5}, {24, 5}, 1, 10);
    EXPECT_FALSE(outside.string());  // no expression
    outside._setExpression(expression);
    // After attaching, its range 24..29 runs past the 25-unit stored text, so string() yields
    // nothing and logs the range error to stderr, captured here to check the message.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(outside.string());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("incorrect range in expression"),
              std::string::npos);

    // Tokens do not keep their expression alive, but keep their text.
    auto shortLived = NCExpression::create(std::u16string(u"(___rel_line(-1))"));
    std::weak_ptr<NCExpression> watch = shortLived;
    auto token = tokenized(shortLived)->tokens().front();
    shortLived.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(utf8(token->string()), "(___rel_line(-1))");
}

// Equality and hash follow the stored text, whichever factory made the expression.
TEST(NCExpression, StoredTextIdentityAndSimpleStrings) {
    initFoundationConstants();
    auto a = NCExpression::expressionWithString(u"5 \u00D7 3");
    auto b = NCExpression::create(std::u16string(u"5 \u00D7 3"));
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_EQ(utf8(a->description()), "5 \xC3\x97 3");
    EXPECT_FALSE(a->isEqual(NCExpression::create(std::u16string(u"5")).get()));
    // Mappings are made lazily: absent until stringForEvaluation runs, then present, and here
    // empty because "×" to "*" keeps the length.
    EXPECT_EQ(a->expressionMappings(), nullptr);
    EXPECT_EQ(utf8(a->stringForEvaluation()), "5 * 3");
    ASSERT_NE(a->expressionMappings(), nullptr);
    EXPECT_EQ(a->expressionMappings()->count(), 0u);

    // withSimpleString skips substitution entirely: "×" and "line2" stay as they are and no
    // mappings are ever made.
    auto simple = NCExpression::withSimpleString(u"5 \u00D7 3 line2");
    EXPECT_EQ(utf8(simple->stringForEvaluation()), "5 \xC3\x97 3 line2");
    EXPECT_EQ(simple->expressionMappings(), nullptr);
    // A given evaluation string is used verbatim, both as the evaluation string and as the
    // foundation expression's text.
    auto given = NCExpression::create(std::u16string(u"x"), kNCSimpleLocalDefault, u"y");
    EXPECT_EQ(utf8(given->stringForEvaluation()), "y");
    EXPECT_EQ(NBFExpressionGetStringReference(given->nbfExpression())->units(), u"y");

    NBFExpressionRef foundation = NBFExpressionCreate("7 + 8");
    EXPECT_EQ(utf8(NCExpression::withContentsOfNBFExpression(foundation)->originalString()),
              "7 + 8");
    NBFExpressionRelease(foundation);
}

// "stored evaluation" per mapping, in order.
std::string describe(const NCExpressionMappings& mappings) {
    std::string text;
    mappings.enumerateMappings([&](NSRange stored, NSRange evaluation) {
        text += rangeText(stored) + " " + rangeText(evaluation) + "\n";
    });
    return text;
}

// An expression keeps its evaluation string and mappings only where substitution rewrote the
// text: what it hands out is what the substituter makes of a copy, before and after a change
// of locale.
TEST(NCExpression, EvaluationFormsMatchAFreshSubstitution) {
    // The seed comes through test_random so a failing run can be repeated from the trace; the
    // number of rounds scales from 400.
    initFoundationConstants();
    const uint32_t seed = test_random::seed(6501);
    SCOPED_TRACE(test_random::reproduction(seed));
    const std::vector<std::u16string> lines =
        randomLines(seed, static_cast<size_t>(test_random::rounds(400)));
    for (const std::u16string& line : lines) {
        SCOPED_TRACE(utf8(line));
        std::u16string fresh = line;
        const NCExpressionMappings mappings =
            NCExpressionSubstituter::defaultSubstituter().applySubstitutionsToMutableString(fresh);
        auto expression = NCExpression::create(line);
        // Two passes: the locale round trip at the end of the first pass drops the cached forms,
        // so the second pass checks that they start absent again and are rebuilt identical.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(expression->expressionMappings(), nullptr);
            EXPECT_EQ(utf8(expression->stringForEvaluation()), utf8(fresh));
            ASSERT_NE(expression->expressionMappings(), nullptr);
            EXPECT_EQ(describe(*expression->expressionMappings()), describe(mappings));
            const std::u16string* text = nullptr;
            const NCExpressionMappings* shared = nullptr;
            ASSERT_TRUE(expression->substitutedBySharedSubstituter(&text, &shared));
            EXPECT_EQ(utf8(*text), utf8(fresh));
            EXPECT_EQ(shared, expression->expressionMappings());
            EXPECT_EQ(utf8(NBFExpressionGetStringReference(expression->nbfExpression())->units()),
                      utf8(fresh));
            EXPECT_EQ(utf8(expression->originalString()), utf8(line));
            // Another locale drops the derived forms; back in this one they are made again.
            expression->setLocaleWithDecimalPoint(u',', u'.');
            expression->setLocaleWithDecimalPoint(u'.', u',');
        }
        // A given evaluation string is kept as given, the same text as the stored one or not.
        for (const std::u16string& given : {line, fresh + u" "}) {
            auto made = NCExpression::create(line, kNCSimpleLocalDefault, given);
            EXPECT_EQ(utf8(made->stringForEvaluation()), utf8(given));
            EXPECT_EQ(made->expressionMappings(), nullptr);
            const std::u16string* text = nullptr;
            const NCExpressionMappings* shared = nullptr;
            EXPECT_FALSE(made->substitutedBySharedSubstituter(&text, &shared));
        }
    }
}

// Converting "1,234.5 + 2" to a comma decimal point rewrites the stored text to "1.234,5 + 2",
// while delocalizedString still gives the period form.
TEST(NCExpression, LocalesRewriteAndDropTheDerivedForms) {
    initFoundationConstants();
    auto expression = NCExpression::create(std::u16string(u"1,234.5 + 2"));
    EXPECT_EQ(utf8(expression->delocalizedString()), "1,234.5 + 2");
    auto before = expression->tokenizedExpression();
    expression->convertToLocaleWithDecimalPoint(u',', u'.');
    EXPECT_EQ(utf8(expression->originalString()), "1.234,5 + 2");
    EXPECT_EQ(expression->locale(), (NCSimpleLocale{u',', u'.'}));
    EXPECT_EQ(utf8(expression->delocalizedString()), "1,234.5 + 2");
    // The derived forms are made again, in the new locale.
    auto after = expression->tokenizedExpression();
    // Conversion drops the cached tokenized form; the new one reads "1.234,5" as one number token
    // whose foundation decimal string is "1234.5".
    EXPECT_NE(before, after);
    ASSERT_FALSE(after->tokens().empty());
    EXPECT_EQ(utf8(after->tokens()[0]->string()), "1.234,5");
    EXPECT_EQ(after->tokens()[0]->type(), NCExpressionTokenTypeNumber);
    EXPECT_EQ(NBFStringGetCppString(
                  NBFExpressionTokenGetDecimalStringReference(after->nbfExpressionTokens()[0])),
              "1234.5");

    // Setting the same locale keeps everything.
    expression->setLocaleWithDecimalPoint(u',', u'.');
    EXPECT_EQ(expression->tokenizedExpression(), after);
    // Setting another one keeps the text and drops the rest.
    expression->setLocaleWithDecimalPoint(u'.', u',');
    EXPECT_EQ(utf8(expression->originalString()), "1.234,5 + 2");
    EXPECT_NE(expression->tokenizedExpression(), after);
    // An expression with no string has no delocalized string either.
    EXPECT_FALSE(NCExpression::create(std::nullopt)->delocalizedString());
}

// Each reference kind has its own wrapped function call as stored form; the fixed relative kind
// maps to type 8 and a name that is not a reference maps to 0.
TEST(NCExpression, LineReferenceStoredForms) {
    EXPECT_EQ(utf8(NCExpression::relativeLineReferenceTokenWithOffset(-1)), "(___rel_line(-1))");
    EXPECT_EQ(utf8(NCExpression::relativeLineReferenceTokenWithOffset(3)), "(___rel_line(3))");
    EXPECT_EQ(utf8(NCExpression::absoluteLineReferenceTokenWithIndex(2)), "(___abs_line(2))");
    EXPECT_EQ(utf8(NCExpression::absoluteLineReferenceFunctionWithLineNumber(3)),
              "(___abs_line_numbered(3))");
    EXPECT_EQ(utf8(NCExpression::fixedRelativeLineReferenceTokenWithOffset(-4)),
              "(___rel_line_fixed(-4))");
    EXPECT_EQ(utf8(NCExpression::nullLineReferenceToken()), "(___dead_line(0))");
    EXPECT_EQ(NCExpression::lineReferenceTypeForFunctionName(u"___rel_line_fixed"), 8);
    EXPECT_EQ(NCExpression::lineReferenceTypeForFunctionName(u"sqrt"), 0);
}

// The first set to 0 is not announced, so 0 is the starting value; observers hear a key only when
// the stored value changes, and nothing after removal.
TEST(NCExpressionFormattingOptions, AnnouncesOnlyRealChanges) {
    NCExpressionFormattingOptions options;
    std::vector<std::string> heard;
    uint64_t token = options.addObserver([&](const std::string& key) { heard.push_back(key); });
    options.setTextAlignment(0);
    options.setTextAlignment(2);
    options.setTextAlignment(2);
    EXPECT_EQ(options.textAlignment(), 2);
    EXPECT_EQ(heard, std::vector<std::string>{"textAlignment"});
    options.removeObserver(token);
    options.setTextAlignment(1);
    EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
