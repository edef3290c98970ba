/*
 * Checks the expression scanner, which cuts a text into basic tokens that each carry a range, a
 * type and a subtype. A table of texts compares the full token list from the procedural scan
 * helper against the expected ranges and kinds. It covers numbers, separators, prefixes, comments,
 * markers, surrogate pairs and embedded NULs. Seeded random tests check three things: tokens tile
 * the text with no gaps, word breakers follow the set a scanner is built with, and the shared
 * default breaker table cuts texts the same way as a scanner built from a copy of the default set.
 * A last test drives single-step scanning and the array interface.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "NBFExpressionScanner.h"
#include "TestCaseNames.h"
#include "TestRandom.h"
#include "TokenTestSupport.h"

namespace {

using namespace std::string_literals;

// Runs the procedural API end to end: initialise, build an expression from the UTF-8 text, scan
// with the given locale, and reduce each token to location, length, type and subtype. Each token
// is released right after it is read, and the scanner after the loop, so the returned vector holds
// only plain values.
std::vector<TokenSpec> scan(const std::string& text, NBFLocale locale = kNBFLocaleDefault) {
    NBFExpressionScannerInit();
    auto expression = makeExpression(text);
    NBFExpressionScannerRef scanner = NBFExpressionScannerCreate(locale);
    std::vector<TokenSpec> specs;
    for (NBFBasicTokenRef token : NBFExpressionScannerScanExpression(scanner, expression.get())) {
        NBFRange range = NBFBasicTokenGetRange(token);
        specs.push_back({range.location, range.length, NBFBasicTokenGetType(token),
                         NBFBasicTokenGetSubType(token)});
        NBFBasicTokenRelease(token);
    }
    NBFExpressionScannerRelease(scanner);
    return specs;
}

// One table case: the input text and the exact tokens expected, in order.
struct ScanRow {
    std::string text;
    std::vector<TokenSpec> tokens;
};

class ScannerTable : public ::testing::TestWithParam<ScanRow> {};

// Whole-vector equality, so a missing, extra or reordered token fails the case as surely as a
// wrong range or kind.
TEST_P(ScannerTable, TokensWithRangeTypeAndSubtype) {
    EXPECT_EQ(scan(GetParam().text), GetParam().tokens);
}

// Types: 1 number, 2 word, 3 operator, 4 whitespace, 5 marker, 6 bracket, 7 equals/comment.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScannerTable,
    ::testing::Values(
        ScanRow{"12.5 kg", {{0, 4, 1, 1}, {4, 1, 4, 9}, {5, 2, 2, 13}}},
        ScanRow{"1,000.25", {{0, 8, 1, 1}}},
        ScanRow{"1.2.3", {{0, 5, 2, 13}}},  // two decimal separators: a word
        ScanRow{".", {{0, 1, 2, 13}}},      // a lone separator: a word
        ScanRow{"5.", {{0, 2, 1, 1}}}, ScanRow{".5", {{0, 2, 1, 1}}},
        ScanRow{"0xFF", {{0, 4, 1, 2}}}, ScanRow{"0x", {{0, 2, 2, 13}}},
        ScanRow{"0xg", {{0, 2, 2, 13}, {2, 1, 2, 13}}},
        ScanRow{"0b102", {{0, 5, 1, 2}}},  // binary digits are not checked here
        ScanRow{"3%", {{0, 1, 1, 1}, {1, 1, 2, 15}}},
        ScanRow{"a:b", {{0, 1, 2, 13}, {1, 1, 2, 15}, {2, 1, 2, 13}}},
        ScanRow{"// note", {{0, 2, 7, 17}, {2, 1, 4, 9}, {3, 4, 2, 13}}},
        ScanRow{"2e5", {{0, 1, 1, 1}, {1, 1, 2, 16}, {2, 1, 1, 1}}},
        ScanRow{"euro", {{0, 4, 2, 16}}}, ScanRow{"km2", {{0, 2, 2, 13}, {2, 1, 1, 1}}},
        ScanRow{"x=(y)", {{0, 1, 2, 13}, {1, 1, 7, 18}, {2, 1, 6, 7}, {3, 1, 2, 13}, {4, 1, 6, 8}}},
        ScanRow{"-5", {{0, 1, 3, 4}, {1, 1, 1, 1}}}, ScanRow{"", {}},
        ScanRow{"3*4/2+1",
                {{0, 1, 1, 1},
                 {1, 1, 3, 5},
                 {2, 1, 1, 1},
                 {3, 1, 3, 6},
                 {4, 1, 1, 1},
                 {5, 1, 3, 3},
                 {6, 1, 1, 1}}},
        ScanRow{"8/ /", {{0, 1, 1, 1}, {1, 1, 3, 6}, {2, 1, 4, 9}, {3, 1, 3, 6}}},
        ScanRow{"e.g. a.5", {{0, 4, 2, 16}, {4, 1, 4, 9}, {5, 1, 2, 13}, {6, 2, 1, 1}}},
        ScanRow{"a..b", {{0, 1, 2, 13}, {1, 2, 2, 13}, {3, 1, 2, 13}}},
        ScanRow{"x.)", {{0, 2, 2, 13}, {2, 1, 6, 8}}},
        ScanRow{"abc!=", {{0, 3, 2, 13}, {3, 1, 2, 15}, {4, 1, 7, 18}}},
        ScanRow{"5 000", {{0, 1, 1, 1}, {1, 1, 4, 9}, {2, 3, 1, 1}}},
        ScanRow{" \t\r\n1", {{0, 4, 4, 9}, {4, 1, 1, 1}}},
        ScanRow{"1\x16\x17", {{0, 1, 1, 1}, {1, 1, 5, 11}, {2, 1, 5, 12}}},
        ScanRow{"\"a b\"",
                {{0, 1, 2, 15}, {1, 1, 2, 13}, {2, 1, 4, 9}, {3, 1, 2, 13}, {4, 1, 2, 15}}},
        ScanRow{"€5", {{0, 1, 2, 13}, {1, 1, 1, 1}}},
        ScanRow{"😀5", {{0, 2, 2, 13}, {2, 1, 1, 1}}},  // one word over the surrogate pair
        // An embedded NUL is a word character: the tokens still cover the whole text.
        ScanRow{"a\0b"s, {{0, 3, 2, 13}}}, ScanRow{"\0\0"s, {{0, 2, 2, 13}}},
        ScanRow{"5\0"s, {{0, 1, 1, 1}, {1, 1, 2, 13}}},
        ScanRow{"(\0"s, {{0, 1, 6, 7}, {1, 1, 2, 13}}}),
    casesNamedBy(&ScanRow::text));

TEST(NBFExpressionScanner, LocaleDecidesTheSeparators) {
    // The arguments go decimal separator first, thousands separator second: with ',' then '.',
    // "1.234,5" reads as one number, and with '.' then ' ' the space groups thousands.
    const NBFLocale european = NBFLocaleMake(u',', u'.');
    EXPECT_EQ(scan("1.234,5", european), (std::vector<TokenSpec>{{0, 7, 1, 1}}));
    // "." is an ordinary word character here.
    EXPECT_EQ(scan("e.g. 2,5", european),
              (std::vector<TokenSpec>{{0, 4, 2, 16}, {4, 1, 4, 9}, {5, 3, 1, 1}}));
    // A thousands separator that is whitespace still ends a number.
    EXPECT_EQ(scan("1 000", NBFLocaleMake(u'.', u' ')),
              (std::vector<TokenSpec>{{0, 1, 1, 1}, {1, 1, 4, 9}, {2, 3, 1, 1}}));
    // Pins kNBFLocaleDefault to a fixed integer, so any change to the default fails here.
    EXPECT_EQ(kNBFLocaleDefault, 2883630u);
}

// Whatever the text, the tokens follow each other without gaps to its end.
TEST(NBFExpressionScanner, TokensAlwaysCoverTheWholeText) {
    // Mixes digits, both separators, prefix and exponent letters, whitespace, operators, brackets,
    // the two marker characters, a NUL and a non-ASCII symbol; the s suffix keeps the NUL inside
    // the string.
    const std::u16string alphabet = u"0159.,xbeE aZ+-*/=()!%:;@\"^\t\n\x16\x17\0€"s;
    const uint32_t seed = test_random::seed(7);
    // The reproduction trace is attached to every failure in the loop, so a failing random text
    // can be rerun from its seed.
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    for (int round = 0, count = test_random::rounds(2000); round < count; ++round) {
        std::u16string text;
        // Lengths run from 0 to 11, so the empty text is among the cases.
        size_t length = random() % 12;
        for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        NBFExpressionScannerInit();
        // Builds the string from UTF-16 directly, so NULs and non-ASCII characters reach the
        // scanner without a UTF-8 round trip.
        auto string = NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF16(text));
        auto expression = NBF::Ref<NBF::Expression>::adopt(NBF::Expression::create(string.get()));
        NBF::Ref<NBF::ExpressionScanner> scanner =
            NBF::Ref<NBF::ExpressionScanner>::adopt(NBF::ExpressionScanner::create());
        // Tracks where the next token must start: each token begins where the previous one ended
        // and is non-empty, and the sum equals the text length. For example, "ab 1" gives 0+2, 2+1
        // and 3+1, ending at 4.
        int32_t expected = 0;
        for (NBFBasicTokenRef token : scanner->scan(expression.get())) {
            EXPECT_EQ(token->range().location, expected);
            EXPECT_GT(token->range().length, 0);
            expected += token->range().length;
            // Each token from scan is released by the caller once it has been checked.
            token->release();
        }
        EXPECT_EQ(expected, static_cast<int32_t>(text.size()));
    }
}

// The scanner reads ASCII word breakers from a table made from its set: for random sets and
// texts, a breaker is a word of its own, and no other word holds one, as the set says.
TEST(NBFExpressionScanner, WordsBreakWhereTheSetSays) {
    // Adds '?', '#', '&', DEL and 'ü' as characters that may join the breaker set, alongside the
    // ones the scanner already treats specially.
    const std::u16string alphabet = u"0159.,xbe aZ+-*/=()!%:;@\"^?#&\x7f\x16\x17€ü"s;
    const uint32_t seed = test_random::seed(11);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    for (int round = 0, count = test_random::rounds(1000); round < count; ++round) {
        // Numbers, "e" and the separators make words of their own rules; the rest may break.
        std::set<NBFChar> breakers;
        // Each candidate joins the set with chance one in three, so a set can be anything from
        // empty to all candidates.
        for (char16_t c : u"aZ=()!%:;@\"^?#&\x7f€ü"s)
            if (random() % 3 == 0) breakers.insert(c);
        std::u16string text;
        for (size_t i = 0, length = random() % 14; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        auto string = NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF16(text));
        auto expression = NBF::Ref<NBF::Expression>::adopt(NBF::Expression::create(string.get()));
        // Built straight from the random set rather than through create, so this scanner builds
        // its own table from that set.
        auto scanner = NBF::Ref<NBF::ExpressionScannerImpl>::adopt(
            new NBF::ExpressionScannerImpl(breakers, kNBFLocaleDefault));
        for (NBFBasicTokenRef token : scanner->scan(expression.get())) {
            const NBFRange range = token->range();
            const std::u16string part = text.substr(range.location, range.length);
            // A breaker token is exactly one character, and that character is in the set.
            if (token->subType() == kNBFBasicTokenSubTypeWordBreaker) {
                EXPECT_EQ(part.size(), 1u);
                EXPECT_TRUE(breakers.count(part[0])) << "a breaker outside the set";
            } else if (token->type() == kNBFBasicTokenTypeWord) {
                for (char16_t c : part)
                    EXPECT_FALSE(breakers.count(c)) << "a breaker inside a word";
            }
            token->release();
        }
    }
}

// Scanners with the default set read the table made once with it; one given a copy of the
// set makes its own: both cut random texts alike.
TEST(NBFExpressionScanner, TheDefaultTableIsTheSets) {
    NBFExpressionScannerInit();
    // Held by value, so the second scanner below is given its own copy of the default set.
    const std::set<NBFChar> copy = NBFExpressionScannerGetDefaultWordBreakers();
    const std::u16string alphabet = u"0159.,xbe aZ+-*/=()!%:;@\"^?#&\x7f\x16\x17€ü"s;
    const uint32_t seed = test_random::seed(13);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    // Reduces one scan to plain specs and releases each token, so the results of two scanners
    // compare as values.
    auto specs = [](NBF::ExpressionScanner& scanner, NBF::Expression* expression) {
        std::vector<TokenSpec> found;
        for (NBFBasicTokenRef token : scanner.scan(expression)) {
            found.push_back(
                {token->range().location, token->range().length, token->type(), token->subType()});
            token->release();
        }
        return found;
    };
    for (int round = 0, count = test_random::rounds(1000); round < count; ++round) {
        std::u16string text;
        for (size_t i = 0, length = random() % 14; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        auto string = NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF16(text));
        auto expression = NBF::Ref<NBF::Expression>::adopt(NBF::Expression::create(string.get()));
        auto shared = NBF::Ref<NBF::ExpressionScanner>::adopt(NBF::ExpressionScanner::create());
        auto own = NBF::Ref<NBF::ExpressionScannerImpl>::adopt(
            new NBF::ExpressionScannerImpl(copy, kNBFLocaleDefault));
        // Both scanners read the same expression; list equality checks every range, type and
        // subtype.
        EXPECT_EQ(specs(*shared, expression.get()), specs(*own, expression.get()));
    }
}

TEST(NBFExpressionScanner, StepsOneTokenAtATime) {
    NBFExpressionScannerInit();
    auto expression = makeExpression("ab 1");
    // create returns the base type; the cast reaches the stepping and character-class methods of
    // ExpressionScannerImpl.
    auto* scanner = static_cast<NBF::ExpressionScannerImpl*>(NBF::ExpressionScanner::create());
    NBF::BasicToken* token = nullptr;
    // Starting at offset 3 of "ab 1" skips "ab" and the space, so one step yields the token "1"
    // and moves position to 4, the end of the text.
    int32_t position = 3;
    ASSERT_TRUE(scanner->getNextBasicToken(expression.get(), &token, &position));
    EXPECT_EQ(position, 4);
    EXPECT_EQ(NBFBasicTokenGetFirstCharacter(token), u'1');
    // The token is last because it ends the text, and not first because it starts at 3.
    EXPECT_TRUE(NBFBasicTokenIsLastToken(token));
    EXPECT_FALSE(NBFBasicTokenIsFirstToken(token));
    EXPECT_EQ(NBFStringGetCppString(NBFBasicTokenGetStringReference(token)), "1");
    token->release();
    // Stepping fails at the end of the text, from a negative position, and for a null expression.
    EXPECT_FALSE(scanner->getNextBasicToken(expression.get(), &token, &position));
    position = -1;
    EXPECT_FALSE(scanner->getNextBasicToken(expression.get(), &token, &position));
    EXPECT_FALSE(scanner->getNextBasicToken(nullptr, &token, &position));
    // Under the default locale the thousands separator ',' is a basic word character, while the
    // decimal separator '.' is not.
    EXPECT_TRUE(scanner->isBasicWordChar(u','));
    EXPECT_FALSE(scanner->isBasicWordChar(u'.'));
    // This matches the "0xg" row, where the prefix word stops before 'g'.
    EXPECT_TRUE(scanner->isHexNumberChar(u'F'));
    EXPECT_FALSE(scanner->isHexNumberChar(u'g'));
    EXPECT_EQ(scanner->wordBreakers().size(), 10u);
    // The raw pointer from create is owned here, so it is released by hand rather than through a
    // Ref.
    scanner->release();

    NBFExpressionScannerRef procedural = NBFExpressionScannerCreate();
    NBFArrayRef tokens =
        NBFExpressionScannerGetBasicTokensForExpression(procedural, expression.get());
    // "ab 1" splits into "ab", " " and "1".
    EXPECT_EQ(NBFArrayCount(tokens), 3);
    // Each token item is released before the array itself.
    NBFArrayApplyItemFunction(
        tokens, [](void* t) { NBFBasicTokenRelease(static_cast<NBFBasicTokenRef>(t)); });
    NBFArrayRelease(tokens);
    // A null expression yields an empty vector, not a failure.
    EXPECT_TRUE(NBFExpressionScannerScanExpression(procedural, nullptr).empty());
    NBFExpressionScannerRelease(procedural);
}

}  // namespace
