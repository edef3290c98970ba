// The token walk: ranges handed to the delegate always point at the text as it stands, in place
// and into a separate destination, and the walk stops at an index past the document.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "NKLineCollectionSyntaxFormatter.h"

namespace {

// Lines joined by line feeds; brackets every formatted line and angle-brackets every token.
class WrappingDelegate : public NKLineCollectionSyntaxFormatterDelegate {
  public:
    // Keeps the original lines; line ranges come from them, not from the destination as it grows.
    explicit WrappingDelegate(std::vector<std::u16string> lines) : m_lines(std::move(lines)) {}

    NSRange rangeOfLineAtIndex(uint64_t index, void*) override {
        // Each earlier line adds its length plus one line feed; for kLines and index 2 that is (3
        // + 1) + (5 + 1) = 10, giving {10, 3}.
        uint64_t location = 0;
        for (uint64_t i = 0; i < index; ++i) location += m_lines[i].size() + 1;
        return {location, m_lines[index].size()};
    }
    void preFormatLine(NCLine&, NSRange, const NSAttributedString&, NSAttributedString& destination,
                       NSRange range, void*) override {
        // Inserts "[" at the line's start, so every token of the line now sits one place later in
        // the destination, and the formatter must shift the ranges it hands next.
        destination.replaceCharactersInRange({range.location, 0}, u"[");
    }
    void formatToken(const NCExpressionToken& token, NSRange sourceRange,
                     const NSAttributedString& source, uint64_t, NSAttributedString& destination,
                     NSRange range, void*) override {
        const std::u16string text = token.string().value_or(u"");
        // Both ranges must show the token's own text.
        sourceTexts.push_back(source.string().substr(sourceRange.location, sourceRange.length));
        destinationTexts.push_back(destination.string().substr(range.location, range.length));
        tokenTexts.push_back(text);
        // Whitespace is recorded but not wrapped, so "3 * 4" ends as "<3> <*> <4>".
        if (token.type() == NCExpressionTokenTypeWhitespace) return;
        // Each wrap adds two characters, which the ranges of later tokens and lines must take into
        // account.
        destination.replaceCharactersInRange(range, u"<" + text + u">");
    }
    void postFormatLine(NCLine&, NSRange, const NSAttributedString&,
                        NSAttributedString& destination, NSRange range, void*) override {
        // The "]" goes at the end of the range handed here, which must already cover the "[" and
        // the wrapped tokens for the bracket to follow the last token, as the expected strings
        // show.
        destination.replaceCharactersInRange({range.location + range.length, 0}, u"]");
    }

    // In walk order: the source's text at the source range, the destination's text at its range,
    // and the token's own text.
    std::vector<std::u16string> sourceTexts, destinationTexts, tokenTexts;

  private:
    std::vector<std::u16string> m_lines;
};

// Six lines, the fourth empty; joined by line feeds they are the source text of every walk case.
const std::vector<std::u16string> kLines = {u"1+2", u"3 * 4", u"5-6", u"", u"7", u"8 / 2"};

std::shared_ptr<NCLineCollection> collection() {
    auto lines = std::make_shared<NCLineCollection>();
    for (const std::u16string& line : kLines)
        lines->addLine(NCLine::lineWithExpressionString(line));
    return lines;
}

NSIndexSet indexes(std::initializer_list<uint64_t> list) {
    NSIndexSet set;
    for (uint64_t index : list) set.addIndex(index);
    return set;
}

// inPlace makes the destination the source itself; expected is the destination's text after the
// walk; warns says whether the out-of-count message is logged.
struct WalkCase {
    const char* name;
    bool inPlace;
    std::vector<uint64_t> indexes;
    const char16_t* expected;
    bool warns;
};

class SyntaxFormatterWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(SyntaxFormatterWalk, RangesFollowTheGrowingText) {
    const WalkCase& c = GetParam();
    WrappingDelegate delegate(kLines);
    NKLineCollectionSyntaxFormatter formatter(collection());
    formatter.setDelegate(&delegate);
    NSAttributedString source(joinLines(kLines));
    // A copy: when the walk is not in place, the source stays as it was, so source ranges must
    // still show the original token text while the copy grows.
    NSAttributedString separate = source;
    NSIndexSet set;
    for (uint64_t index : c.indexes) set.addIndex(index);
    LogCapture log;
    formatter.formatLinesAtIndexes(set, source, c.inPlace ? source : separate, nullptr);
    // Checks whichever string received the edits.
    EXPECT_EQ(NKUTF8((c.inPlace ? source : separate).string()), NKUTF8(c.expected));
    EXPECT_EQ(log.contains("which is beyond the count"), c.warns);
    // Keeps the equalities below from passing on empty vectors.
    ASSERT_FALSE(delegate.tokenTexts.empty());
    EXPECT_EQ(delegate.destinationTexts, delegate.tokenTexts);
    if (!c.inPlace) {
        EXPECT_EQ(delegate.sourceTexts, delegate.tokenTexts);
    }
}

const WalkCase kWalkCases[] = {
    {"InPlace", true, {0, 1}, u"[<1><+><2>]\n[<3> <*> <4>]\n5-6\n\n7\n8 / 2", false},
    {"Separate", false, {1, 5}, u"1+2\n[<3> <*> <4>]\n5-6\n\n7\n[<8> </> <2>]", false},
    {"PastTheEnd", true, {2, 5, 9}, u"1+2\n3 * 4\n[<5><-><6>]\n\n7\n[<8> </> <2>]", true},
    {"EmptyLineGrownByPreFormat", false, {3, 4}, u"1+2\n3 * 4\n5-6\n[]\n[<7>]\n8 / 2", false},
};

// Each case's name field names its test.
INSTANTIATE_TEST_SUITE_P(Cases, SyntaxFormatterWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines shown cut short: the tokens of the part shown are walked, one running past the cut
// ends there, the rest is passed over without a warning; shorter lines are walked whole.
TEST(SyntaxFormatter, WalksOnlyThePartShownOfALongerLine) {
    const std::vector<std::u16string> lines = {u"123 + 45", u"6 * 7", u"8"};
    auto document = std::make_shared<NCLineCollection>();
    for (const std::u16string& line : lines)
        document->addLine(NCLine::lineWithExpressionString(line));
    WrappingDelegate delegate(lines);
    NKLineCollectionSyntaxFormatter formatter(document);
    formatter.setDelegate(&delegate);
    // Only the first two characters of each line are shown.
    formatter.setLengthShown(2);
    NSAttributedString source(joinLines(lines));
    NSAttributedString destination = source;
    LogCapture log;
    formatter.formatLinesAtIndexes(indexes({0, 1, 2}), source, destination, nullptr);
    const std::vector<std::u16string> walked = {u"12", u"6", u" ", u"8"};
    EXPECT_EQ(delegate.sourceTexts, walked);
    EXPECT_EQ(delegate.destinationTexts, walked);
    // The message is built only on failure, when the log has a first line to show.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// A line's own walk, for a writer that builds its text from the tokens: the ranges lie in the
// line's range, in stored or display places, and a cut line is walked as formatLines walks it.
TEST(SyntaxFormatter, WalksTheTokensOfOneLine) {
    auto document = std::make_shared<NCLineCollection>();
    document->addLine(NCLine::lineWithExpressionString(u"123 + 45"));
    document->addLine(NCLine::lineWithExpressionString(
        NCExpression::absoluteLineReferenceTokenWithIndex(0) + u" + 1"));
    // lineRange is where the line lies in the text, and the expected ranges start from its
    // location; highLevel picks display places, where a reference is one character, over stored
    // ones; an empty lengthShown means no cut.
    struct Case {
        const char* name;
        uint64_t line;
        NSRange lineRange;
        bool highLevel;
        std::optional<uint64_t> lengthShown;
        std::vector<NSRange> expected;
    };
    // The tokens of "123 + 45" are 123, space, +, space and 45, starting at 10, 13, 14, 15 and 16
    // from location 10. A cut of 5 keeps "123 +", three tokens; a cut of 2 ends inside 123, handed
    // as {0, 2}; a cut of 20 keeps all. The reference spans 16 units in stored places and one in
    // display places.
    const Case cases[] = {
        {"Whole", 0, {10, 8}, true, std::nullopt, {{10, 3}, {13, 1}, {14, 1}, {15, 1}, {16, 2}}},
        {"CutAfterAToken", 0, {10, 8}, true, 5, {{10, 3}, {13, 1}, {14, 1}}},
        {"CutInsideAToken", 0, {0, 8}, true, 2, {{0, 2}}},
        {"LongerThanTheLine", 0, {0, 8}, true, 20, {{0, 3}, {3, 1}, {4, 1}, {5, 1}, {6, 2}}},
        {"StoredReference",
         1,
         {0, 20},
         false,
         std::nullopt,
         {{0, 16}, {16, 1}, {17, 1}, {18, 1}, {19, 1}}},
        {"ShownReference", 1, {0, 5}, true, std::nullopt, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
    };
    for (const Case& c : cases) {
        // A new formatter for each case, so no setting carries over; no delegate is needed,
        // because forEachTokenOfLine hands its ranges to the callback.
        NKLineCollectionSyntaxFormatter formatter(document);
        formatter.setUseHighLevelLocations(c.highLevel);
        formatter.setLengthShown(c.lengthShown);
        std::vector<NSRange> walked;
        LogCapture log;
        formatter.forEachTokenOfLine(
            *document->lineAtIndex(c.line), c.lineRange,
            [&](const NCExpressionToken&, NSRange range) { walked.push_back(range); });
        EXPECT_EQ(walked, c.expected) << c.name;
        // No warning is allowed, not even for the cut cases.
        EXPECT_TRUE(log.lines.empty()) << c.name;
    }
}

TEST(SyntaxFormatter, NothingWithoutDelegateOrIndexes) {
    NKLineCollectionSyntaxFormatter formatter(collection());
    NSAttributedString text(joinLines(kLines));
    LogCapture log;
    // With no delegate, the walk logs that it requires one.
    formatter.formatLinesAtIndexes(indexes({0}), text, text, nullptr);
    EXPECT_TRUE(log.contains("requires a delegate"));
    WrappingDelegate delegate(kLines);
    formatter.setDelegate(&delegate);
    // With a delegate but no indexes, the text stays exactly as it was joined.
    formatter.formatLinesAtIndexes(NSIndexSet(), text, text, nullptr);
    EXPECT_EQ(text.string(), joinLines(kLines));
    // useHighLevelLocations is true by default.
    EXPECT_TRUE(formatter.useHighLevelLocations());
}

}  // namespace
