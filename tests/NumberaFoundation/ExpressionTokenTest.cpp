/*
 * Checks expression tokens, which are built from one or more basic tokens of a scanned text,
 * together with the basic-token list they keep. A helper scans a text and wraps its whole run of
 * basic tokens into one expression token, whose decimal text is then compared across number forms
 * and locales. Other tests cover tokens made from plain strings, the mapping from basic kinds to
 * expression kinds, and retain counts when a token names functions, variables and units. A seeded
 * random test compares NBF::BasicTokenList with std::vector, including tokens and tree nodes made
 * from random runs.
 */
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

#include "NBFEPExpressionTree.h"
#include "NBFExpressionScanner.h"
#include "NBFExpressionToken.h"
#include "TestRandom.h"
#include "TokenTestSupport.h"

namespace {

using TokenRef = NBF::Ref<NBF::ExpressionToken>;

// One expression token over all basic tokens of the text, as the analyser makes number runs.
TokenRef tokenOver(const std::string& text, NBFLocale locale) {
    NBFExpressionScannerInit();
    auto expression = makeExpression(text);
    auto scanner = NBF::Ref<NBF::ExpressionScanner>::adopt(NBF::ExpressionScanner::create(locale));
    NBFBasicTokenVector basicTokens = scanner->scan(expression.get());
    TokenRef token = TokenRef::adopt(NBFExpressionTokenCreateWithBasicTokenVector(basicTokens));
    // The expression token keeps its own references to the basic tokens (retain count 3 in
    // KindsRangesAndSubtypes), so the scan's references are dropped here.
    for (NBFBasicTokenRef basicToken : basicTokens) basicToken->release();
    return token;
}

// Turns a null string into "(null)", so rows can expect a missing decimal value as plain text.
std::string text(NBFStringRef string) { return string ? NBFStringGetCppString(string) : "(null)"; }

TEST(NBFExpressionToken, DecimalTextOfNumbers) {
    const NBFLocale european = NBFLocaleMake(u',', u'.');
    struct Row {
        std::string text;
        NBFLocale locale;
        std::string expected;
    };
    // "1,234.5" in the default locale and "1.234,5" in the european one both give "1234.5": the
    // decimal text uses '.' and drops grouping.
    const Row rows[] = {
        {"1,234.5", kNBFLocaleDefault, "1234.5"},
        {"1.234,5", european, "1234.5"},
        {"1 000", kNBFLocaleDefault, "1000"},
        // Every filler a number run may hold goes, not only spaces.
        {"1\t000", kNBFLocaleDefault, "1000"},
        {"1\x16 000\x17", kNBFLocaleDefault, "1000"},
        {"0x1F", kNBFLocaleDefault, "31"},
        {"0b101", kNBFLocaleDefault, "5"},
        {"0b102", kNBFLocaleDefault, "(null)"},  // no binary value
        {".5", kNBFLocaleDefault, ".5"},
        {"kg", kNBFLocaleDefault, "1"},  // not a number
    };
    for (const Row& row : rows) {
        TokenRef token = tokenOver(row.text, row.locale);
        ASSERT_TRUE(token) << row.text;
        // The token's own text stays as scanned; only the decimal text is normalised.
        EXPECT_EQ(text(NBFExpressionTokenGetStringReference(token.get())), row.text);
        // Prefixed numbers come out in base ten: 0x1F is 1×16+15 = 31 and 0b101 is 4+1 = 5. The
        // text 0b102 gives null, and a non-number such as "kg" gives "1".
        EXPECT_EQ(text(NBFExpressionTokenGetDecimalStringReference(token.get())), row.expected)
            << row.text;
    }
}

TEST(NBFExpressionToken, TokensMadeFromStrings) {
    // Type 3 and subtype 8 are the kinds that plain basic numbers map to in the table below.
    TokenRef number = TokenRef::adopt(NBFExpressionTokenCreateWithString("12", 3, 8));
    EXPECT_EQ(text(NBFExpressionTokenGetDecimalStringReference(number.get())), "12");
    // A token made from a string has no place in a text: its range length and first character are
    // 0, and it takes the default locale.
    EXPECT_EQ(NBFExpressionTokenGetRange(number.get()).length, 0);
    EXPECT_EQ(NBFExpressionTokenGetFirstCharacter(number.get()), 0);
    EXPECT_EQ(number->locale(), kNBFLocaleDefault);
    // A prefixed number that is no scanned prefix has no decimal value, and does not stop us.
    TokenRef odd = TokenRef::adopt(NBFExpressionTokenCreateWithString("ff", 3, 9));
    EXPECT_EQ(NBFExpressionTokenGetDecimalStringReference(odd.get()), nullptr);
    // An empty vector of basic tokens makes no token at all.
    EXPECT_EQ(NBFExpressionTokenCreateWithBasicTokenVector({}), nullptr);
}

TEST(NBFExpressionToken, KindsRangesAndSubtypes) {
    NBFExpressionScannerInit();
    auto expression = makeExpression("a + b");
    auto scanner = NBF::Ref<NBF::ExpressionScanner>::adopt(NBF::ExpressionScanner::create());
    NBFBasicTokenVector basicTokens = scanner->scan(expression.get());
    // "a + b" scans as a, space, +, space, b, so index 2 is the plus.
    ASSERT_EQ(basicTokens.size(), 5u);
    TokenRef plus = TokenRef::adopt(NBFExpressionTokenCreateWithBasicToken(basicTokens[2]));
    EXPECT_EQ(NBFExpressionTokenGetType(plus.get()), kNBFTokenTypeOperator);
    EXPECT_EQ(NBFExpressionTokenGetActualSubType(plus.get()), kNBFTokenSubTypePlus);
    // Setting the actual subtype leaves the scanned subtype in place, so GetSubType still reports
    // plus.
    NBFExpressionTokenSetActualSubType(plus.get(), kNBFTokenSubTypeWordOperator);
    EXPECT_EQ(NBFExpressionTokenGetActualSubType(plus.get()), kNBFTokenSubTypeWordOperator);
    EXPECT_EQ(NBFExpressionTokenGetSubType(plus.get()), kNBFTokenSubTypePlus);
    EXPECT_EQ(NBFExpressionTokenGetFirstCharacter(plus.get()), u'+');
    // The single basic token's text is shared, not copied.
    EXPECT_EQ(plus->string(), basicTokens[2]->string());

    // The run from index 2 covers "+ b": location 2, length 3, three basic tokens.
    TokenRef tail = TokenRef::adopt(NBFExpressionTokenCreateWithBasicTokenVector(
        NBFBasicTokenVector(basicTokens.begin() + 2, basicTokens.end())));
    EXPECT_EQ(NBFExpressionTokenGetRange(tail.get()).location, 2);
    EXPECT_EQ(NBFExpressionTokenGetRange(tail.get()).length, 3);
    EXPECT_EQ(text(NBFExpressionTokenGetStringReference(tail.get())), "+ b");
    EXPECT_EQ(NBFExpressionTokenGetBasicTokenCount(tail.get()), 3);
    EXPECT_EQ(basicTokens[2]->retainCount(), 3);  // scanner's, plus's, tail's
    for (NBFBasicTokenRef basicToken : basicTokens) basicToken->release();

    // The getters accept null and return empty, zero or null.
    EXPECT_TRUE(NBFExpressionTokenGetBasicTokens(nullptr).empty());
    EXPECT_EQ(NBFExpressionTokenGetType(nullptr), 0);
    EXPECT_EQ(NBFExpressionTokenGetStringReference(nullptr), nullptr);
}

TEST(NBFExpressionToken, BasicKindsBecomeExpressionKinds) {
    struct Row {
        int32_t basicType, basicSubType, type, subType;
    };
    // Each row maps a basic type and subtype to an expression type and subtype. Because -1 is the
    // starting value, an expected -1 means either no write or a write of -1. Basic types 0 and 8
    // leave both outputs at -1.
    const Row rows[] = {
        {1, 1, 3, 8},    {1, 2, 3, 9},    {2, 13, 8, -1}, {2, 15, 8, 34}, {2, 16, 8, -1},
        {3, 3, 1, 10},   {3, 4, 1, 11},   {3, 5, 1, 12},  {3, 6, 1, 13},  {4, 9, 10, 29},
        {5, 11, 18, 31}, {5, 12, 18, 32}, {6, 7, 14, 1},  {6, 8, 14, 2},  {7, 18, 13, 0},
        {7, 17, 19, 33}, {0, 1, -1, -1},  {8, 1, -1, -1},
    };
    for (const Row& row : rows) {
        token_type type = -1;
        NBFTokenSubType subType = -1;
        NBFBasicTokenTypesToTokenTypes(row.basicType, row.basicSubType, &type, &subType);
        EXPECT_EQ(type, row.type) << row.basicType << "/" << row.basicSubType;
        EXPECT_EQ(subType, row.subType) << row.basicType << "/" << row.basicSubType;
    }
    token_type type = -1;
    // With a null subtype pointer the type is not written either: it stays -1, though 1/1 maps to
    // 3 above.
    NBFBasicTokenTypesToTokenTypes(1, 1, &type, nullptr);
    EXPECT_EQ(type, -1);
    EXPECT_TRUE(NBFTokenTypeIsNumeric(kNBFTokenTypeGroup));
    EXPECT_TRUE(NBFTokenTypeIsNumeric(kNBFTokenTypeVariable));
    EXPECT_FALSE(NBFTokenTypeIsNumeric(kNBFTokenTypeUnit));
}

TEST(NBFExpressionToken, SettersRetainAndReleaseWhatTheTokenNames) {
    TokenRef token = TokenRef::adopt(NBFExpressionTokenCreateWithString("sqrt", 6, 0));
    NBFFunctionRef first = NBFFunctionCreate("sqrt", {});
    NBFFunctionRef second = NBFFunctionCreate("cbrt", {});
    NBFExpressionTokenSetFunction(token.get(), first);
    // Setting the same function twice keeps a single hold by the token; the count of 2 is the
    // creator's reference plus the token's.
    NBFExpressionTokenSetFunction(token.get(), first);
    EXPECT_EQ(first->retainCount(), 2);
    NBFExpressionTokenSetFunction(token.get(), second);
    // Replacing the function releases the old one, which falls back to the creator's reference
    // alone.
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_EQ(NBFExpressionTokenGetFunction(token.get()), second);

    NBFVariableRef variable = NBFVariableCreate();
    NBFScopedVariableRef scoped = NBFScopedVariableCreate(variable, 4);
    NBFExpressionTokenSetVariable(token.get(), scoped);
    // The token keeps the scoped variable, so scope index 4 is still readable after the creator's
    // references go.
    NBFScopedVariableRelease(scoped);
    NBFVariableRelease(variable);
    EXPECT_EQ(NBFScopedVariableGetScopeIndex(NBFExpressionTokenGetVariable(token.get())), 4u);

    NBFUnitContainerRef unit = NBFUnitContainerCreate();
    NBFAmbiguousUnitRef ambiguous = NBFAmbiguousUnitCreate({unit, unit});
    NBFExpressionTokenSetUnitContainer(token.get(), unit);
    NBFExpressionTokenSetAmbiguousUnit(token.get(), ambiguous);
    // Four references: the creator's, two from the ambiguous unit's list and one from the token.
    EXPECT_EQ(unit->retainCount(), 4);
    NBFExpressionTokenSetUnitFormatType(token.get(), NBFUnitFormatTypeSymbol);
    EXPECT_EQ(NBFExpressionTokenGetUnitFormatType(token.get()), NBFUnitFormatTypeSymbol);
    NBFAmbiguousUnitRelease(ambiguous);

    token = TokenRef();  // the last release lets everything go
    EXPECT_EQ(second->retainCount(), 1);
    // The count falls to 1 only because freeing the token also lets go of the ambiguous unit,
    // which the token still held after its creator's release.
    EXPECT_EQ(unit->retainCount(), 1);
    NBFUnitContainerRelease(unit);
    NBFFunctionRelease(first);
    NBFFunctionRelease(second);
}

}  // namespace

namespace {

// Copies the list's items into a vector so they can be compared with == against the expected
// vector.
std::vector<NBFBasicTokenRef> held(const NBF::BasicTokenList& list) {
    return {list.begin(), list.end()};
}

}  // namespace

// A token's basic tokens are kept in place while there is one: the list answers as a vector
// of the same tokens would, through random additions, replacements and clearings, and the
// tokens and analysis nodes made from random runs hold exactly the run.
TEST(NBFBasicTokenList, HoldsWhatAVectorHolds) {
    NBFExpressionScannerInit();
    auto expression = makeExpression("a + 12 * (b - 3) / c");
    auto scanner = NBF::Ref<NBF::ExpressionScanner>::adopt(NBF::ExpressionScanner::create());
    // Every list entry points into this pool of scanned tokens; the pool's references are dropped
    // only at the end.
    const NBFBasicTokenVector pool = scanner->scan(expression.get());
    const uint32_t seed = test_random::seed(5);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    NBF::BasicTokenList list;
    std::vector<NBFBasicTokenRef> expected;
    for (int round = 0, count = test_random::rounds(3000); round < count; ++round) {
        // Actions 0 to 4 push (five in eight), 5 and 6 assign a run (two in eight) and 7 clears,
        // so lists grow long between clearings.
        const uint32_t action = random() % 8;
        if (action < 5) {
            // About one push in nine adds a null pointer, which the list keeps like any other
            // entry.
            NBFBasicTokenRef token = random() % 9 == 0 ? nullptr : pool[random() % pool.size()];
            list.push_back(token);
            expected.push_back(token);
        } else if (action < 7) {
            const size_t first = random() % pool.size();
            // Length runs from 0 to the number of tokens left after first, so empty runs and runs
            // to the pool's end both occur; with 5 tokens left, lengths 0 to 5 are possible.
            const size_t length = random() % (pool.size() - first + 1);
            const std::span<NBFBasicTokenRef const> run(pool.data() + first, length);
            list.assign(run);
            expected.assign(run.begin(), run.end());

            TokenRef token = TokenRef::adopt(NBFExpressionTokenCreateWithBasicTokenVector(run));
            // An empty run makes no token; any other run makes one.
            ASSERT_EQ(token.get() == nullptr, length == 0);
            if (!token) continue;
            EXPECT_EQ(held(token->basicTokens()), expected);
            EXPECT_EQ(NBFExpressionTokenGetBasicTokenCount(token.get()),
                      static_cast<int32_t>(length));
            // The token's range runs from the start of the run's first token to the end of its
            // last.
            EXPECT_EQ(token->range().location, run.front()->range().location);
            EXPECT_EQ(NBFRangeEnd(token->range()), NBFRangeEnd(run.back()->range()));
            // A tree node given the token exposes the same basic tokens as its leaf list.
            NBFEPExpressionTreeNodeRef node = NBFEPExpressionTreeNodeCreate();
            NBFExpressionTreeNodeSetExpressionToken(node, token.get());
            const NBF::BasicTokenList* leaf = NBFExpressionTreeNodeGetLeafBasicTokens(node);
            ASSERT_NE(leaf, nullptr);
            EXPECT_EQ(held(*leaf), expected);
            NBFEPExpressionTreeNodeRelease(node);
        } else {
            list.clear();
            expected.clear();
        }
        ASSERT_EQ(list.size(), expected.size());
        ASSERT_EQ(list.empty(), expected.empty());
        ASSERT_EQ(held(list), expected);
        if (!expected.empty()) {
            EXPECT_EQ(list.front(), expected.front());
            EXPECT_EQ(list.back(), expected.back());
            // Checks indexing at the middle as well as at both ends.
            EXPECT_EQ(list[expected.size() / 2], expected[expected.size() / 2]);
        }
    }
    for (NBFBasicTokenRef token : pool) token->release();
}
