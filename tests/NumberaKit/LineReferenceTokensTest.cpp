// Finding the references a line's stored text holds, wherever in the text they stand.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "NCExpression.h"
#include "NKLineReferenceTokens.h"

namespace {

struct Found {
    NCLineReferenceType kind;
    int64_t number;
    uint64_t location;
    uint64_t length;
    bool operator==(const Found&) const = default;
};

std::vector<Found> found(NCLineReferenceType mask, const std::u16string& text) {
    std::vector<Found> all;
    for (const auto& token : NKLineReferenceTokensOfTypeInString(mask, text))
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
