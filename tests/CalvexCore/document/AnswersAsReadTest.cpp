// A document read whole answers each line as soon as the dependency graph has read it, when
// every line it reads was answered so, from the one analysis both need. Over random documents
// (references above, below, to the line itself and in cycles, variables read before, after and
// while they are redefined, units, words and comments) and random edits after the read, every
// answer, error and token is that of the same document evaluated after the whole graph.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "NCLine.h"
#include "NCLineCollection.h"
#include "RandomLines.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Lines of a working document, each reading what lines of its kind read.
std::u16string randomText(std::mt19937& random, uint64_t at,
                          const std::vector<std::u16string>& others) {
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const std::string n = std::to_string(1 + pick(9));
    const std::string name = std::string(1, static_cast<char>('a' + pick(3)));
    const int64_t near = static_cast<int64_t>(at) + pick(7) - 4;
    switch (pick(14)) {
        case 0:
            return NCExpression::relativeLineReferenceTokenWithOffset(pick(7) - 5) + u" * 2";
        case 1:
            return u16(name + " = ") +
                   NCExpression::absoluteLineReferenceTokenWithIndex(near < 0 ? 0 : near);
        case 2:
            return u16(name + " = " + n + " km");
        case 3:
            return u16(name + " * " + n + " + b");
        case 4:
            return u16(name + " = " + name + " + " + n);
        case 5:
            return u16("total = " + name + " + ") +
                   NCExpression::relativeLineReferenceTokenWithOffset(-2);
        case 6:
            return u16(n + " USD + " + name + " in EUR");
        case 7:
            return u16("line" + n + " + 1");
        case 8:
            return u16("// " + name + " note");
        case 9:
            return NCExpression::relativeLineReferenceTokenWithOffset(0) + u" + 1";
        case 10:
            return u16(name + " + sqrt(" + n + ") / pi");
        default:
            return others[static_cast<size_t>(pick(static_cast<int>(others.size())))];
    }
}

using LineShape = std::tuple<std::optional<std::u16string>, int, int64_t, bool,
                             std::vector<std::tuple<int, int, uint64_t, uint64_t>>>;

// What a line shows and holds: its answer as shown, the answer's kind, the evaluation's
// error, whether it has an answer, and its tokens.
LineShape shapeOf(NCLine& line) {
    std::shared_ptr<NCResult> result = line.result();
    std::vector<std::tuple<int, int, uint64_t, uint64_t>> tokens;
    if (std::shared_ptr<NCParsedExpression> parsed = line.parsedExpression())
        parsed->forEachToken([&](const NCExpressionToken& token) {
            tokens.emplace_back(token.type(), token.subType(), token.range().location,
                                token.range().length);
        });
    return {line.formattedResult(), result ? static_cast<int>(result->resultType()) : -1,
            line.evaluationError(), result != nullptr, tokens};
}

void readWhole(NCLineCollection& lines, const std::vector<std::u16string>& texts) {
    lines.beginBatchUpdate();
    for (const auto& text : texts) lines.addLine(NCLine::lineWithExpressionString(text));
    lines.endBatchUpdate();
}

void expectSameLines(NCLineCollection& asRead, NCLineCollection& afterGraph,
                     const std::string& when) {
    ASSERT_EQ(asRead.countOfLines(), afterGraph.countOfLines()) << when;
    for (uint64_t i = 0; i < asRead.countOfLines(); ++i) {
        const std::u16string text = asRead.lineAtIndex(i)->expressionString().value_or(u"");
        EXPECT_EQ(shapeOf(*asRead.lineAtIndex(i)), shapeOf(*afterGraph.lineAtIndex(i)))
            << when << ", line " << i << ": " << std::string(text.begin(), text.end());
    }
}

}  // namespace

TEST(AnswersAsRead, AreTheAnswersOfEvaluatingAfterTheWholeGraph) {
    const uint32_t seed = test_random::seed(6408);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const std::vector<std::u16string> others = randomLines(seed, 64);
    for (int round = 0, rounds = test_random::rounds(40); round < rounds; ++round) {
        std::vector<std::u16string> texts;
        for (uint64_t i = 0, count = 1 + pick(24); i < count; ++i)
            texts.push_back(randomText(random, i, others));
        NCLineCollection asRead(sharedRealEnvironment()), afterGraph(sharedRealEnvironment());
        afterGraph.setEvaluatesLinesAsRead(false);
        readWhole(asRead, texts);
        readWhole(afterGraph, texts);
        expectSameLines(asRead, afterGraph, "round " + std::to_string(round) + " as read");
        // Edits after the read go the usual way in both, from what the read left.
        for (int edit = 0; edit < 6; ++edit) {
            const uint64_t count = asRead.countOfLines();
            const uint64_t at = pick(count + 1);
            const std::u16string text = randomText(random, at, others);
            switch (pick(3)) {
                case 0:
                    asRead.insertLine(NCLine::lineWithExpressionString(text), at);
                    afterGraph.insertLine(NCLine::lineWithExpressionString(text), at);
                    break;
                case 1:
                    if (count > 1) {
                        asRead.removeLineAtIndex(at % count);
                        afterGraph.removeLineAtIndex(at % count);
                        break;
                    }
                    [[fallthrough]];
                default:
                    asRead.lineAtIndex(at % count)->setExpressionString(text);
                    afterGraph.lineAtIndex(at % count)->setExpressionString(text);
                    break;
            }
            expectSameLines(asRead, afterGraph,
                            "round " + std::to_string(round) + " edit " + std::to_string(edit));
        }
    }
}

// The working document's kinds of line, read whole: the lines that read only lines above
// them are answered as read, and their answers are those of the graph's order.
TEST(AnswersAsRead, AWorkingDocumentReadsAsTheGraphOrdersIt) {
    const std::vector<std::u16string> texts = {
        u"@ Household",
        u"hourly = 24",
        u"fare = 0.30",
        u"rent = 900",
        u"food = 40.50 * 7",
        u"rent / 3 + food",
        u"trip = 12 km * (" + NCExpression::absoluteLineReferenceTokenWithIndex(2) + u") EUR/km",
        u"Lunch: 12.40 + 3.90 + 3",
        NCExpression::relativeLineReferenceTokenWithOffset(-1) + u" * 2",
        u"rent * 12 // a year",
        u"total = food + " + NCExpression::relativeLineReferenceTokenWithOffset(-4),
        u"rent + 3 h * " + NCExpression::absoluteLineReferenceTokenWithIndex(1) + u" USD/h",
        u"later + 1",
        u"later = 5",
        u"later * 2",
        NCExpression::relativeLineReferenceTokenWithOffset(2) + u" + 1",
        u"7",
        u"8"};
    NCLineCollection asRead(sharedRealEnvironment()), afterGraph(sharedRealEnvironment());
    afterGraph.setEvaluatesLinesAsRead(false);
    readWhole(asRead, texts);
    readWhole(afterGraph, texts);
    expectSameLines(asRead, afterGraph, "read");
    for (uint64_t i = 0; i < asRead.countOfLines(); ++i)
        EXPECT_TRUE(asRead.lineAtIndex(i)->isEvaluated()) << i;
}
