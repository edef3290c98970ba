// A line's tokens walked one at a time, as a render reads them without keeping them, are the
// tokens its token array holds: same kinds, places in all three texts, line references and
// texts, over random lines of every kind evaluated in a document. And a line's plain tokens,
// let go once its analysis is kept, scan again into the same tokens and the same answers.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "NCLineCollection.h"
#include "NCParsedExpression.h"
#include "RandomLines.h"
#include "UnitsFileTestSupport.h"

namespace {

std::string describe(const NCExpressionToken& token) {
    std::ostringstream text;
    text << token.type() << '/' << token.subType() << " low " << token.lowLevelRange().location
         << '+' << token.lowLevelRange().length << " stored " << token.range().location << '+'
         << token.range().length << " shown " << token.highLevelRange().location << '+'
         << token.highLevelRange().length << " ref " << token.lineReferenceType() << ':'
         << token.lineReferenceNumber() << " '" << utf8(token.string()) << "'";
    return text.str();
}

std::shared_ptr<NCLineCollection> evaluated(const std::vector<std::u16string>& texts) {
    auto lines = std::make_shared<NCLineCollection>(sharedRealEnvironment());
    lines->beginBatchUpdate();
    for (const auto& text : texts) lines->addLine(NCLine::lineWithExpressionString(text));
    lines->endBatchUpdate();
    return lines;
}

TEST(TokenWalkTest, WalkedTokensAreTheTokenArray) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        const std::vector<std::u16string> texts = randomLines(seed, 150);
        std::shared_ptr<NCLineCollection> lines = evaluated(texts);
        for (uint64_t index = 0; index < lines->countOfLines(); ++index) {
            std::shared_ptr<NCLine> line = lines->lineAtIndex(index);
            std::shared_ptr<NCParsedExpression> parsed = line->parsedExpression();
            if (!parsed) continue;
            // The walk first, while the evaluation's tokens are not yet made into an array.
            std::vector<std::string> walked;
            parsed->forEachToken(
                [&](const NCExpressionToken& token) { walked.push_back(describe(token)); });
            std::vector<std::string> held;
            for (const auto& token : parsed->tokens()) held.push_back(describe(*token));
            EXPECT_EQ(walked, held)
                << "seed " << seed << " line " << index << ": " << NBFUTF16ToUTF8(texts[index]);
            // And again once the array is made.
            std::vector<std::string> again;
            parsed->forEachToken(
                [&](const NCExpressionToken& token) { again.push_back(describe(token)); });
            EXPECT_EQ(again, held) << NBFUTF16ToUTF8(texts[index]);
        }
    }
}

struct LineState {
    std::string answer;
    int64_t error;
    std::vector<std::string> tokens;
    std::vector<NCSimpleToken> plain;
    bool operator==(const LineState&) const = default;
};

std::vector<LineState> statesOf(NCLineCollection& lines) {
    std::vector<LineState> states;
    for (uint64_t index = 0; index < lines.countOfLines(); ++index) {
        std::shared_ptr<NCLine> line = lines.lineAtIndex(index);
        LineState state{utf8(line->formattedResult()), line->evaluationError(), {}, {}};
        if (auto parsed = line->parsedExpression())
            parsed->forEachToken(
                [&](const NCExpressionToken& token) { state.tokens.push_back(describe(token)); });
        if (auto plain = line->simpleTokenizedExpression())
            plain->enumerateTokensWithBlock(
                [&](const NCSimpleToken& token, bool*) { state.plain.push_back(token); });
        states.push_back(std::move(state));
    }
    return states;
}

TEST(TokenWalkTest, PlainTokensLetGoScanAgainIntoTheSameAnswers) {
    for (uint32_t seed : {4u, 5u}) {
        const std::vector<std::u16string> texts = randomLines(seed, 150);
        std::shared_ptr<NCLineCollection> lines = evaluated(texts);
        const std::vector<LineState> first = statesOf(*lines);
        // Parsed and evaluated again, every analysis is made anew from plain tokens scanned
        // again where they were let go.
        lines->unparseAllLines();
        lines->evaluateLines();
        const std::vector<LineState> again = statesOf(*lines);
        ASSERT_EQ(first.size(), again.size());
        for (size_t i = 0; i < first.size(); ++i)
            EXPECT_EQ(first[i], again[i])
                << "seed " << seed << " line " << i << ": " << NBFUTF16ToUTF8(texts[i])
                << " answers " << first[i].answer << " / " << again[i].answer;
    }
}

// The walk holds what it reads: a visitor that has the line read afresh meanwhile still gets
// every token of the text it began with.
TEST(TokenWalkTest, WalkSurvivesTheLineReadAfresh) {
    const std::u16string text = u"12 km in miles + sqrt(4) // trip";
    std::vector<std::string> expected;
    {
        std::shared_ptr<NCLineCollection> fresh = evaluated({text});
        std::shared_ptr<NCParsedExpression> parsed = fresh->lineAtIndex(0)->parsedExpression();
        ASSERT_TRUE(parsed);
        for (const auto& token : parsed->tokens()) expected.push_back(describe(*token));
    }
    std::shared_ptr<NCLineCollection> lines = evaluated({text});
    std::shared_ptr<NCLine> line = lines->lineAtIndex(0);
    std::shared_ptr<NCParsedExpression> parsed = line->parsedExpression();
    ASSERT_TRUE(parsed);
    std::vector<std::string> walked;
    parsed->forEachToken([&](const NCExpressionToken& token) {
        walked.push_back(describe(token));
        line->unparse();
        line->setExpressionString(u"1 + 2");
    });
    EXPECT_EQ(walked, expected);
    EXPECT_GE(walked.size(), 8u);
}

// A reference shows as the one character of its token wherever it stands in the line, in a
// comment too (a commented line keeps its references): every token's shown range lies within
// the line as it shows, and the last one ends where it ends.
TEST(TokenWalkTest, ShownRangesLieWithinTheLineAsItShows) {
    const std::vector<std::u16string> texts = {
        u"31",
        u"// total (___rel_line(-1))",
        u"10 + (___rel_line(-2)) // see (___abs_line(1)) and (___rel_line(-2))",
        u"(___rel_line(-1)) * 2 // twice (___rel_line(-1))",
        u"x = 5 // from (___abs_line(1))",
        u"// (___rel_line(-99999999999999999999)) (___rel_line_fixed(-1)) (___dead_line(0))",
        u"// (___not_a_line(1)) (___rel_line(x))",
    };
    std::shared_ptr<NCLineCollection> lines = evaluated(texts);
    const std::regex stored(R"(\(___(rel_line|abs_line|rel_line_fixed|dead_line)\(-?[0-9]+\)\))");
    for (uint64_t index = 0; index < lines->countOfLines(); ++index) {
        const std::string text = NBFUTF16ToUTF8(texts[index]);
        SCOPED_TRACE(text);
        const uint64_t shownLength = std::regex_replace(text, stored, "#").size();
        std::shared_ptr<NCParsedExpression> parsed = lines->lineAtIndex(index)->parsedExpression();
        if (!parsed) continue;
        uint64_t end = 0;
        parsed->forEachToken([&](const NCExpressionToken& token) {
            const NSRange shown = token.highLevelRange();
            EXPECT_LE(shown.location + shown.length, shownLength) << describe(token);
            end = std::max<uint64_t>(end, shown.location + shown.length);
        });
        EXPECT_EQ(end, shownLength);
    }
}

}  // namespace
