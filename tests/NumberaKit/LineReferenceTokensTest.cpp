// Finding the references a line's stored text holds, wherever in the text they stand.
#include <gtest/gtest.h>

#include <random>

#include "KitTestSupport.h"
#include "NCExpression.h"
#include "NCExpressionParser.h"
#include "NCLineReferenceSubstituter.h"
#include "NKLineReferenceTokens.h"
#include "TestRandom.h"

namespace {

struct Found {
    NCLineReferenceType kind;
    int64_t number;
    uint64_t location;
    uint64_t length;
    bool operator==(const Found&) const = default;
};

std::vector<Found> found(NCLineReferenceType mask, const std::u16string& text, bool parsed = true) {
    std::vector<Found> all;
    for (const auto& token : parsed ? NKLineReferenceTokensOfTypeInString(mask, text)
                                    : NKStoredLineReferenceTokensInString(mask, text))
        all.push_back({token->lineReferenceType(), token->lineReferenceNumber(),
                       token->range().location, token->range().length});
    return all;
}

constexpr NCLineReferenceType kStored = NCLineReferenceTypeRelative | NCLineReferenceTypeAbsolute |
                                        NCLineReferenceTypeFixedRelative | NCLineReferenceTypeNull;

}  // namespace

// The parse of a line ends at a bracket closed that was never opened; the references after it
// are still the line's, found as the parse finds them elsewhere.
TEST(LineReferenceTokens, StoredReferencesAfterWhereTheParseEndsAreFound) {
    startFoundation();
    const std::u16string rel = NCExpression::relativeLineReferenceTokenWithOffset(-1);
    const std::u16string abs = NCExpression::absoluteLineReferenceTokenWithIndex(2);
    const std::u16string fixed = NCExpression::fixedRelativeLineReferenceTokenWithOffset(-12);
    const std::u16string dead = NCExpression::nullLineReferenceToken();
    const std::u16string self = NCExpression::relativeLineReferenceTokenWithOffset(0);
    // Read where the parse reaches them: the same kinds, numbers and lengths.
    const std::vector<Found> parsed =
        found(kStored, rel + u" + " + abs + u" + " + fixed + u" + " + dead);
    ASSERT_EQ(parsed.size(), 4u);
    const std::u16string cut = u"5)2 * ";
    const std::vector<Found> after =
        found(kStored, cut + rel + u" + " + abs + u" + " + fixed + u" + " + dead);
    ASSERT_EQ(after.size(), parsed.size());
    for (size_t i = 0; i < parsed.size(); ++i) {
        Found expected = parsed[i];
        expected.location += cut.size();
        EXPECT_EQ(after[i], expected) << i;
    }
    // One before the end of the parse and one after, in text order, each once.
    EXPECT_EQ(found(kStored, rel + u" * 2) + " + self),
              (std::vector<Found>{{NCLineReferenceTypeRelative, -1, 0, rel.size()},
                                  {NCLineReferenceTypeRelative, 0, rel.size() + 8, self.size()}}));
    // Only the kinds asked for; a form cut short is no reference.
    EXPECT_EQ(found(NCLineReferenceTypeAbsolute, cut + rel + abs).size(), 1u);
    EXPECT_TRUE(found(kStored, u"1) + (___rel_line(-1)").empty());
    EXPECT_TRUE(found(kStored, u"1) + (___rel_line(x))").empty());
}

// Stored references read from the characters alone are those the parse finds, with the same
// kinds, numbers and places: random texts of references whole, cut short, misspelt, nested,
// quoted, in comments, headings and a page's markup, with numbers past the bound.
// The reserved names' underscores are found where a plain search finds them, from any place,
// in random texts of underscores, brackets and other characters.
TEST(LineReferenceTokens, ReservedNameMarksAreFoundWhereASearchFindsThem) {
    const uint32_t seed = test_random::seed(1215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    const char16_t characters[] = {u'_', u'_', u'_', u'(', u'a', u' ', u'\u5f5f', u'\u015f'};
    std::uniform_int_distribution<size_t> character(0, std::size(characters) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0, rounds = test_random::rounds(3000); round < rounds; ++round) {
        std::u16string text;
        for (int n = length(random); n > 0; --n) text += characters[character(random)];
        SCOPED_TRACE(NKUTF8(text));
        for (size_t from = 0; from <= text.size() + 3; ++from)
            EXPECT_EQ(NKFindReservedNameMark(text, from),
                      std::u16string_view(text).find(u"___", from))
                << "from " << from;
    }
}

TEST(LineReferenceTokens, StoredReferencesReadFromTheCharactersAreThoseTheParseFinds) {
    startFoundation();
    const uint32_t seed = test_random::seed(1214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    const std::vector<std::u16string> pieces = {
        NCExpression::relativeLineReferenceTokenWithOffset(-1),
        NCExpression::relativeLineReferenceTokenWithOffset(3),
        NCExpression::absoluteLineReferenceTokenWithIndex(0),
        NCExpression::absoluteLineReferenceTokenWithIndex(12),
        NCExpression::fixedRelativeLineReferenceTokenWithOffset(-2),
        NCExpression::nullLineReferenceToken(),
        u"(___rel_line(99999999999999999999))",
        u"(___abs_line(-4))",
        u"(___rel_line(+1))",
        u"(___rel_line( -1))",
        u"(___rel_line(-1)",
        u"___rel_line(-1)",
        u"(___rel_line(01))",
        u"(___abs_line(x))",
        u"(___rel_linex(1))",
        u"(___abs_line_numbered(2))",
        u"(___",
        u"(",
        u")",
        u"1",
        u"2.5",
        u" + ",
        u" * ",
        u"x",
        u"line2",
        u" ",
        u"// ",
        u"@ ",
        u"\"",
        u"'",
        u"#",
        u"km",
        u"=",
        u"sum",
        u"\t"};
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 9);
    std::uniform_int_distribution<int> maskBits(1, 15);
    const NCLineReferenceType kinds[] = {NCLineReferenceTypeRelative, NCLineReferenceTypeAbsolute,
                                         NCLineReferenceTypeFixedRelative, NCLineReferenceTypeNull};
    for (int round = 0, rounds = test_random::rounds(3000); round < rounds; ++round) {
        std::u16string text;
        for (int n = length(random); n > 0; --n) text += pieces[piece(random)];
        NCLineReferenceType mask = 0;
        const int bits = maskBits(random);
        for (int k = 0; k < 4; ++k)
            if (bits & (1 << k)) mask |= kinds[k];
        SCOPED_TRACE(NKUTF8(text) + " mask " + std::to_string(mask));
        EXPECT_EQ(found(mask, text, false), found(mask, text));
    }
}

// Texts the characters alone clear of references of a kind are those the parse finds none of
// that kind in: random texts of words, digits, reserved names, comments and characters outside
// ASCII, each kind and a typed line number asked for.
TEST(LineReferenceTokens, TextsClearedWithoutParsingHoldNoReferences) {
    startFoundation();
    const uint32_t seed = test_random::seed(1215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    const std::vector<std::u16string> pieces = {u"line",
                                                u"Line",
                                                u"LINE",
                                                u"lin",
                                                u"e",
                                                u"2",
                                                u"0",
                                                u"12",
                                                u" ",
                                                u"// ",
                                                u"@ ",
                                                u":",
                                                u"paid by card",
                                                u"km",
                                                u"(",
                                                u")",
                                                u" + ",
                                                u"_",
                                                u"__",
                                                u"(___abs_line_numbered(",
                                                u"(___rel_line(-1))",
                                                u"\u00BD",
                                                u"\u00B2",
                                                u"\u0662",
                                                u"\uFF11",
                                                u"\u2212",
                                                u"x",
                                                u";",
                                                u"\"",
                                                u"$",
                                                u"%",
                                                u"."};
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 8);
    const NCLineReferenceType masks[] = {NCLineReferenceTypeByLineNumber,
                                         NCLineReferenceTypeRelative | NCLineReferenceTypeAbsolute,
                                         kStored | NCLineReferenceTypeByLineNumber};
    int cleared = 0;
    for (int round = 0, rounds = test_random::rounds(3000); round < rounds; ++round) {
        std::u16string text;
        for (int n = length(random); n > 0; --n) text += pieces[piece(random)];
        const NCLineReferenceType mask = masks[random() % std::size(masks)];
        if (NKMayHoldLineReferencesOfType(mask, text)) continue;
        ++cleared;
        SCOPED_TRACE(NKUTF8(text) + " mask " + std::to_string(mask));
        NCExpressionParser parser(NCLineReferenceSubstituter::parsingEnvironment());
        std::shared_ptr<NCParsedExpression> parsed =
            parser.parseExpression(NCExpression::expressionWithString(text));
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(NCExpressionParser::lineReferenceTokensOfType(mask, *parsed)
                        .value_or(NCExpressionTokenArray{})
                        .empty());
    }
    EXPECT_GT(cleared, 0);
}
