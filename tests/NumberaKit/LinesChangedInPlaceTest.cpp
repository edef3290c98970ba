// Several lines changed at once without lines coming or going (Replace All, commenting lines):
// the text view gathers them and has them read again together, and Qt reports their undo or
// redo as one change from the first to the last. Either way only the lines whose texts changed
// are read again, in one pass, and every answer is a fresh reading's of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "EditingSessionRig.h"
#include "KitTestSupport.h"
#include "NCExpression.h"
#include "NCLineCollection.h"
#include "NKEditingSession.h"
#include "TestRandom.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Lines of a working sheet: variables declared and read, references to lines above, notes.
std::u16string randomLine(std::mt19937& random, int index) {
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const std::u16string number = u16(std::to_string(1 + pick(90)));
    switch (pick(7)) {
        case 0:
            return u"v" + u16(std::to_string(pick(4))) + u" = " + number;
        case 1:
            return u"v" + u16(std::to_string(pick(4))) + u" * " + number;
        case 2:
            if (index > 0)
                return NCExpression::relativeLineReferenceTokenWithOffset(
                           -1 - pick(std::min(index, 12))) +
                       u" + " + number;
            return number;
        case 3:
            if (index > 0)
                return NCExpression::absoluteLineReferenceTokenWithIndex(
                           static_cast<uint64_t>(pick(index))) +
                       u" * 2";
            return number;
        case 4:
            return u"// note " + number;
        default:
            return number + u" + 4 * 3";
    }
}

// The answers of a fresh document of the lines, one per line.
using Answers = std::vector<std::optional<std::u16string>>;

Answers freshAnswers(const std::vector<std::u16string>& lines) {
    NCLineCollection fresh;
    for (const std::u16string& text : lines) fresh.addLine(NCLine::lineWithExpressionString(text));
    fresh.evaluateLines();
    Answers answers;
    for (uint64_t i = 0; i < fresh.countOfLines(); ++i)
        answers.push_back(fresh.lineAtIndex(i)->formattedResult());
    return answers;
}

Answers answersOf(const NCLineCollection& lines) {
    Answers answers;
    for (uint64_t i = 0; i < lines.countOfLines(); ++i)
        answers.push_back(lines.lineAtIndex(i)->formattedResult());
    return answers;
}

// How the changes reach the session.
enum class Road { Gathered, Undo, GatheredAtOnce };

class LinesChangedInPlace : public testing::TestWithParam<Road> {
  protected:
    void SetUp() override { startFoundation(); }
};

TEST_P(LinesChangedInPlace, OnlyTheChangedLinesAreReadAgainAndEveryAnswerIsAFreshReadings) {
    const Road road = GetParam();
    const uint32_t seed = test_random::seed(4985 + static_cast<uint32_t>(road));
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](size_t bound) {
        return std::uniform_int_distribution<size_t>(0, bound - 1)(random);
    };
    std::vector<std::u16string> lines;
    for (int i = 0; i < 160; ++i) lines.push_back(randomLine(random, i));
    Session session(joinLines(lines));
    session.collection->evaluateLines();

    const int rounds = test_random::rounds(40);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A few lines far apart, each given a new text, or "//" in front as commenting does.
        std::map<size_t, std::u16string> changed;
        for (size_t n = 2 + pick(8); n > 0; --n) {
            const size_t at = pick(lines.size());
            changed[at] =
                pick(3) == 0 ? u"//" + lines[at] : randomLine(random, static_cast<int>(at));
        }
        std::vector<std::u16string> after = lines;
        NSIndexSet expected;
        for (const auto& [at, text] : changed) {
            if (after[at] != text) expected.addIndex(at);
            after[at] = text;
        }
        if (expected.empty()) continue;
        const std::u16string before = session.rig.text.string();
        const std::u16string target = joinLines(after);

        const Answers answersBefore = answersOf(*session.collection);
        std::optional<NSIndexSet> reread;
        std::optional<NSIndexSet> told;
        if (road == Road::Gathered) {
            // Each line's change made in the text, from the last up; the lines read once.
            for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
                const NSRange range = session.rig.metrics->rangeOfLineAtIndex(it->first, false);
                session.rig.text.replaceCharactersInRange(range, it->second);
                session.rig.metrics->resetAllCachesOnAndAfterLineIndex(it->first);
            }
            ASSERT_EQ(session.rig.text.string(), target);
            const NKEditChanges changes = session.editing.rereadLines(expected);
            ASSERT_EQ(changes.textActions.size(), 1u);
            reread = changes.textActions.front().indexesToReevaluate();
            told = changes.reevaluatedLines;
        } else if (road == Road::GatheredAtOnce) {
            // As the text view gathers them: each change found from the last up with the
            // records as they stand, then all made in the text at once and their resets told
            // together.
            std::vector<std::pair<NSRange, std::u16string>> edits;
            std::vector<uint64_t> resets;
            for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
                edits.emplace_back(session.rig.metrics->rangeOfLineAtIndex(it->first, false),
                                   it->second);
                resets.push_back(it->first);
            }
            std::u16string text = before;
            for (const auto& [range, replacement] : edits)
                text.replace(range.location, range.length, replacement);
            session.rig.text.setString(text);
            session.rig.metrics->resetAllCachesOnAndAfterLineIndexes(resets);
            ASSERT_EQ(session.rig.text.string(), target);
            const NKEditChanges changes = session.editing.rereadLines(expected);
            ASSERT_EQ(changes.textActions.size(), 1u);
            reread = changes.textActions.front().indexesToReevaluate();
            told = changes.reevaluatedLines;
        } else {
            // One report from the first change to the last, as Qt makes of the undo or redo
            // of the changes' step.
            size_t head = 0, tail = 0;
            while (before[head] == target[head]) ++head;
            // The common tail stops where the common head ends, in the shorter text: "//x"
            // made "////x" shares its head and its tail over the same characters.
            const size_t shorter = std::min(before.size(), target.size());
            while (head + tail < shorter &&
                   before[before.size() - 1 - tail] == target[target.size() - 1 - tail])
                ++tail;
            const NSRange range{head, before.size() - head - tail};
            session.rig.text.setSelectedRange(range);
            const NKEditChanges changes =
                session.editing.edit(range, target.substr(head, target.size() - head - tail), true);
            ASSERT_FALSE(changes.needsFullSynchronization);
            ASSERT_EQ(changes.textActions.size(), 1u);
            reread = changes.textActions.front().indexesToReevaluate();
            told = changes.reevaluatedLines;
        }
        ASSERT_EQ(session.rig.text.string(), target);
        // Exactly the lines whose texts changed, references as the lines keep them.
        ASSERT_TRUE(reread);
        EXPECT_EQ(*reread, expected);
        EXPECT_EQ(session.collectionLines(), after);
        const Answers answersAfter = answersOf(*session.collection);
        EXPECT_EQ(answersAfter, freshAnswers(after));
        // A line whose answer changed with a name it reads is told as evaluated, to be
        // coloured and drawn again.
        NSIndexSet drawn = told.value_or(NSIndexSet{});
        drawn.addIndexes(expected);
        for (uint64_t i = 0; i < answersAfter.size(); ++i) {
            if (answersAfter[i] != answersBefore[i]) {
                EXPECT_TRUE(drawn.containsIndex(i)) << "line " << i + 1 << " was not told";
            }
        }
        lines = after;
    }
}

// Of a change that keeps its count of lines, the lines whose shown texts changed, and apart
// those left alone that hold a token (U+FFFC): whether those changed only their stored texts
// tell.
TEST(LinesOfChangeInPlace, SplitsChangedLinesFromLinesHoldingTokens) {
    struct Row {
        std::u16string before, after;
        uint64_t firstLine;
        std::optional<std::vector<uint64_t>> changed, holdingTokens;
    };
    const Row rows[] = {
        {u"a\nb\nc", u"a\nB\nc", 5, {{6}}, {{}}},
        {u"x\uFFFC\nb\n\uFFFC", u"x\uFFFC\nB\n\uFFFC", 0, {{1}}, {{0, 2}}},
        {u"\uFFFC1\n2", u"\uFFFC2\n2", 3, {{3}}, {{}}},
        {u"a\nb", u"a\nb\nc", 0, std::nullopt, std::nullopt},
        {u"ab", u"ac", 0, std::nullopt, std::nullopt},
    };
    const auto set = [](const std::vector<uint64_t>& indexes) {
        NSIndexSet lines;
        for (uint64_t index : indexes) lines.addIndex(index);
        return lines;
    };
    for (const Row& row : rows) {
        const std::optional<NKLinesOfChangeInPlace> lines =
            NKLinesOfChangeInPlaceOf(row.before, row.after, row.firstLine);
        const std::optional<NSIndexSet> both =
            NKLinesChangedInPlace(row.before, row.after, row.firstLine);
        ASSERT_EQ(lines.has_value(), row.changed.has_value());
        ASSERT_EQ(both.has_value(), row.changed.has_value());
        if (!lines) continue;
        EXPECT_EQ(lines->changed, set(*row.changed));
        EXPECT_EQ(lines->holdingTokens, set(*row.holdingTokens));
        NSIndexSet all = lines->changed;
        all.addIndexes(lines->holdingTokens);
        EXPECT_EQ(*both, all);
    }
}

std::string roadName(const testing::TestParamInfo<Road>& info) {
    static const char* const names[] = {"Gathered", "Undo", "GatheredAtOnce"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Roads, LinesChangedInPlace,
                         testing::Values(Road::Gathered, Road::Undo, Road::GatheredAtOnce),
                         roadName);

}  // namespace
