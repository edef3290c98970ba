// The sums of a document's answers kept as its lines change: the runs of lines they are kept in
// follow every kind of edit (lines inserted one by one and many at once, removed singly and in
// runs, moved, answered anew), so that after any mix of edits the sums over every line and over
// any chosen lines are those of the same lines read afresh, in their order.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "NCAnswerSums.h"
#include "NCLineCollection.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Answers without a unit and in several units, lines without an answer, a variable's
// declarations and uses (whose answers change when another line changes).
std::u16string randomText(std::mt19937& random) {
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const std::string n = std::to_string(pick(50)) + "." + std::to_string(pick(10));
    switch (pick(9)) {
        case 0:
            return u16(n + " m");
        case 1:
            return u16(n + " ft");
        case 2:
            return u16(n + " km");
        case 3:
            return u16("rate = " + n);
        case 4:
            return u"rate * 2";
        case 5:
            return u"notes";
        case 6:
            return u"";
        default:
            return u16(n);
    }
}

// Everything the sums hold, in one text.
std::string described(const NCAnswerSums& sums) {
    std::string text = std::to_string(sums.values) + " values, " +
                       std::to_string(sums.percentages) + " %, " + std::to_string(sums.unreadable) +
                       " unreadable; sum " + utf8(sums.sum.text()) + ", squares " +
                       utf8(sums.squares.text()) + ", head " + utf8(sums.head.text()) + ", units " +
                       utf8(sums.firstUnit) + " .. " + utf8(sums.lastUnit) + ":";
    for (const auto& [unit, sum] : sums.units)
        text += " " + utf8(unit) + " ×" + std::to_string(sum.count) + " " + utf8(sum.sum.text());
    text += "; runs:";
    for (const auto& [unit, run] : sums.unitRuns) text += " " + utf8(unit) + " " + utf8(run.text());
    text += "; decimals:";
    for (const auto& [key, count] : sums.decimals)
        text += " " + std::to_string(key) + "×" + std::to_string(count);
    text += "; exponents:";
    for (const auto& [key, count] : sums.exponents)
        text += " " + std::to_string(key) + "×" + std::to_string(count);
    return text;
}

TEST(AnswerSums, KeptSumsFollowEveryKindOfEditAsTheLinesReadAfreshGiveThem) {
    const uint32_t seed = test_random::seed(20260640);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    auto lines = std::make_shared<NCLineCollection>(sharedRealEnvironment());
    lines->beginBatchUpdate();
    for (int i = 0; i < 1500; ++i)
        lines->addLine(NCLine::lineWithExpressionString(randomText(random)));
    lines->endBatchUpdate();
    NCAnswerSumsTracker& kept = lines->answerSums();
    ASSERT_TRUE(kept.bringUpToDate(NCAnswerSumsTracker::Clock::time_point::max()));
    for (int round = 0, rounds = test_random::rounds(40); round < rounds; ++round) {
        std::string what;
        // A few edits between two looks, each of a kind drawn at random.
        for (int edit = 0; edit < 3; ++edit) {
            const uint64_t count = lines->countOfLines();
            const uint64_t at = pick(count);
            switch (count < 300 ? 1 : pick(6)) {
                case 0:
                    what += " text of " + std::to_string(at);
                    lines->lineAtIndex(at)->setExpressionString(randomText(random));
                    break;
                case 1: {
                    // Enough lines at one place to make a run of lines grow past its length.
                    const uint64_t many = 1 + pick(400);
                    what += " " + std::to_string(many) + " inserted at " + std::to_string(at);
                    lines->beginBatchUpdate();
                    for (uint64_t i = 0; i < many; ++i)
                        lines->insertLine(NCLine::lineWithExpressionString(randomText(random)),
                                          at + i);
                    lines->endBatchUpdate();
                    break;
                }
                case 2: {
                    const uint64_t many = std::min<uint64_t>(1 + pick(300), count - at);
                    what += " " + std::to_string(many) + " removed at " + std::to_string(at);
                    lines->beginBatchUpdate();
                    for (uint64_t i = 0; i < many; ++i) lines->removeLineAtIndex(at);
                    lines->endBatchUpdate();
                    break;
                }
                case 3: {
                    const uint64_t to = pick(count);
                    what += " moved " + std::to_string(at) + " to " + std::to_string(to);
                    if (to != at) lines->moveLineAtIndex(at, to);
                    break;
                }
                case 4:
                    what += " appended";
                    lines->addLine(NCLine::lineWithExpressionString(randomText(random)));
                    break;
                default:
                    // Every line reading the variable is answered anew.
                    what += " rate changed at " + std::to_string(at);
                    lines->lineAtIndex(at)->setExpressionString(
                        u16("rate = " + std::to_string(pick(90))));
                    break;
            }
        }
        SCOPED_TRACE("round " + std::to_string(round) + ":" + what);
        ASSERT_TRUE(kept.bringUpToDate(NCAnswerSumsTracker::Clock::time_point::max()));
        NCAnswerSumsTracker afresh(*lines);
        ASSERT_TRUE(afresh.bringUpToDate(NCAnswerSumsTracker::Clock::time_point::max()));
        EXPECT_EQ(described(kept.sumsOfEveryLine()), described(afresh.sumsOfEveryLine()));
        const uint64_t count = lines->countOfLines();
        for (int choice = 0; choice < 4; ++choice) {
            NSIndexSet chosen;
            const uint64_t from = pick(count + 1);
            chosen.addIndexesInRange(NSRange{from, pick(count + 10)});
            for (int scattered = 0; scattered < 5; ++scattered) chosen.addIndex(pick(count + 3));
            EXPECT_EQ(described(kept.sumsOfLinesAtIndexes(chosen)),
                      described(afresh.sumsOfLinesAtIndexes(chosen)))
                << "from " << from << ", " << chosen.count() << " lines";
        }
    }
}

// The sums of runs appended one after another are those of their answers appended one by one,
// however the answers are cut into runs: values without a unit count in the unit before them.
TEST(AnswerSums, RunsAppendAsTheirAnswersDo) {
    const uint32_t seed = test_random::seed(20260641);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    const char* const units[] = {"", "", "m", "ft", "km"};
    for (int round = 0, rounds = test_random::rounds(200); round < rounds; ++round) {
        std::vector<NCAnswerTerm> terms(std::uniform_int_distribution<size_t>(0, 12)(random));
        for (NCAnswerTerm& term : terms) {
            term.value = *NCExactDecimal::withPlainText(
                u16(std::to_string(static_cast<int>(random() % 2001) - 1000) + "." +
                    std::to_string(random() % 100)));
            term.unit = u16(units[random() % 5]);
        }
        NCAnswerSums oneByOne;
        for (const NCAnswerTerm& term : terms) oneByOne.append(term);
        NCAnswerSums inRuns, run;
        for (const NCAnswerTerm& term : terms) {
            run.append(term);
            if (random() % 3 == 0) {
                inRuns.append(run);
                run = NCAnswerSums();
            }
        }
        inRuns.append(run);
        EXPECT_EQ(described(inRuns), described(oneByOne)) << "round " << round;
    }
}

}  // namespace
