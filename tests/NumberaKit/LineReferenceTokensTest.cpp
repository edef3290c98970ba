// Finding the references a line's stored text holds, wherever in the text they stand.
#include <gtest/gtest.h>

#include <random>

#include "KitTestSupport.h"
#include "NCExpression.h"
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

std::vector<Found> foundIn(const NCExpressionTokenArray& tokens) {
    std::vector<Found> all;
    for (const auto& token : tokens)
        all.push_back({token->lineReferenceType(), token->lineReferenceNumber(),
                       token->range().location, token->range().length});
    return all;
}

std::vector<Found> found(NCLineReferenceType mask, const std::u16string& text) {
    return foundIn(NKLineReferenceTokensOfTypeInString(mask, text));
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

namespace {

// Pieces of stored texts: references in their stored forms, forms cut short or run into words,
// function calls, comments, brackets closed that were never opened, quotes and other words.
const std::u16string kPieces[] = {u"(___rel_line(-1))",
                                  u"(___abs_line(2))",
                                  u"(___rel_line_fixed(-12))",
                                  u"(___dead_line(0))",
                                  u"(___rel_line(0))",
                                  u"(___abs_line_numbered(3))",
                                  u"(___rel_line(x))",
                                  u"___rel_line(-2)",
                                  u"(___rel_line(-1)",
                                  u"(____rel_line(1))",
                                  u"(___abs_line(99999999999999999))",
                                  u" ",
                                  u"+",
                                  u"*",
                                  u"-",
                                  u"/",
                                  u"^",
                                  u"(",
                                  u")",
                                  u",",
                                  u".",
                                  u"=",
                                  u"2",
                                  u"12.5",
                                  u"km",
                                  u"sqrt",
                                  u"abs",
                                  u"x",
                                  u"total",
                                  u"in",
                                  u"EUR",
                                  u"$",
                                  u"%",
                                  u"//",
                                  u"#",
                                  u"\"",
                                  u"'",
                                  u"line 2",
                                  u"_",
                                  u"\u00e9",
                                  u"10 USD",
                                  u";",
                                  u":"};

}  // namespace

// The stored references of a text read by hand are those the parse finds, the forms it does
// not reach added: the same kinds, numbers and places, over random texts and every mask.
TEST(LineReferenceTokens, ReadingByHandFindsWhatTheParseFinds) {
    startFoundation();
    const uint32_t seed = test_random::seed(6408);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const NCLineReferenceType masks[] = {kStored, NCLineReferenceTypeRelative,
                                         NCLineReferenceTypeAbsolute,
                                         NCLineReferenceTypeFixedRelative, NCLineReferenceTypeNull};
    for (int round = 0, rounds = test_random::rounds(3000); round < rounds; ++round) {
        std::u16string text;
        for (uint64_t piece = 0, pieces = pick(9); piece < pieces; ++piece)
            text += kPieces[pick(std::size(kPieces))];
        for (NCLineReferenceType mask : masks)
            ASSERT_EQ(found(mask, text),
                      foundIn(NKParsedLineReferenceTokensOfTypeInString(mask, text)))
                << "mask " << mask << " round " << round << ": \""
                << std::string(text.begin(), text.end()) << "\"";
    }
}
