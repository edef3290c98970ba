// A Return or a join made while a long document's lines are being linked (the stage of the
// loading after the parsing) moves what is linked with the lines, as the change pass moves a
// document's graph: the lines linked stay linked, and the loading goes on from the line it was
// at. Once loaded, every line's answer and every line's readers are those of a fresh reading
// of the text as it is then.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EditingSessionRig.h"
#include "KitTestSupport.h"
#include "MainQueue.h"
#include "NCLineCollection.h"
#include "RandomSheetLines.h"
#include "TestRandom.h"

namespace {

// Lines with no formatted result read as "(none)", so two readings still match line by line when
// neither has an answer; answers pass through asciiUtf8 for the failure messages.
std::string answerOf(NCLine& line) {
    const std::optional<std::u16string> answer = line.formattedResult();
    return answer ? asciiUtf8(*answer) : "(none)";
}

// Each line's answer and the lines that read it, directly or not.
struct Reading {
    // answers[i] is the formatted answer of line i.
    std::vector<std::string> answers;
    // readers[i] holds the indexes of the lines depending on line i, in the order the collection's
    // index set yields them.
    std::vector<std::vector<uint64_t>> readers;
    // The defaulted comparison checks both vectors element by element, so a missing, extra or
    // reordered reader makes two readings differ.
    bool operator==(const Reading&) const = default;
};

// Walks every line by index and pairs its answer with its dependents as the collection reports
// them now; used on both the document under test and the fresh copy.
Reading readingOf(NCLineCollection& lines) {
    Reading reading;
    for (uint64_t i = 0; i < lines.countOfLines(); ++i) {
        reading.answers.push_back(answerOf(*lines.lineAtIndex(i)));
        std::vector<uint64_t> readers;
        for (uint64_t reader : lines.indexesOfLinesDependingOnLineAtIndex(i).indexes())
            readers.push_back(reader);
        reading.readers.push_back(std::move(readers));
    }
    return reading;
}

// The baseline: a new collection gets all the texts inside one batch update, with no staging, no
// edits and no queue, and is read after the batch ends.
Reading freshReading(const std::vector<std::u16string>& texts) {
    auto fresh = std::make_shared<NCLineCollection>();
    fresh->beginBatchUpdate();
    for (const std::u16string& text : texts) fresh->addLine(NCLine::lineWithExpressionString(text));
    fresh->endBatchUpdate();
    return readingOf(*fresh);
}

// One row per line, such as "  2: 7 read by 3 4"; both readings are printed this way when they
// differ.
std::string describe(const Reading& reading) {
    std::string text;
    for (size_t i = 0; i < reading.answers.size(); ++i) {
        text += "  " + std::to_string(i) + ": " + reading.answers[i] + " read by";
        for (uint64_t reader : reading.readers[i]) text += " " + std::to_string(reader);
        text += "\n";
    }
    return text;
}

class StagedLoadingShift : public testing::Test {
  protected:
    void SetUp() override {
        startFoundation();
        // The clock starts at 1000 and drives the manual queue; the tests drain that queue
        // themselves with runPending once their edits are made.
        clock = std::make_shared<ManualClock>(1000);
        queue = std::make_shared<ManualMainQueue>(clock);
    }

    // A document of the texts, loading in stages of `perSlice` lines, its linking begun.
    std::unique_ptr<Session> loadUntilLinking(const std::vector<std::u16string>& texts,
                                              size_t perSlice) {
        auto lines = std::make_shared<NCLineCollection>();
        // The batch is opened before the session is built on the joined text, then closed in
        // stages of perSlice lines on the shared queue.
        lines->beginBatchUpdate();
        auto window = std::make_unique<Session>(joinLines(texts), lines);
        lines->endBatchUpdateInStages(NCEvaluationBudget{queue, 0.004, 0.008}, perSlice);
        // The editing side gets a budget on the same queue as the staged loading.
        window->editing.setEvaluationBudget(NCEvaluationBudget{queue, 0.004, 0.008}, 10);
        // Steps one slice at a time and stops at the first slice that links lines, so a document
        // still loading comes back in its linking stage; if loading ends first, it comes back
        // loaded.
        while (lines->isLoading() && lines->linesLinkedWhileLoading() == 0)
            lines->continueLoading(1);
        return window;
    }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ManualMainQueue> queue;
};

// The end of line `index` of the text.
uint64_t endOfLine(const std::u16string& text, uint64_t index) {
    uint64_t at = 0;
    for (uint64_t line = 0; line <= index; ++line) at = text.find(u'\n', line ? at + 1 : 0);
    // When no break follows the line, as for the last line, the text's length is its end.
    return at == std::u16string::npos ? text.size() : at;
}

TEST_F(StagedLoadingShift, AReturnOrAJoinKeepsTheLinesLinkedAndMovesThem) {
    std::vector<std::u16string> texts;
    // Sixty lines: every fifth sets v, the rest add a relative reference to the line above and an
    // absolute reference, so nearly every line reads other lines.
    for (int i = 0; i < 60; ++i)
        texts.push_back(i % 5 == 0 ? u"v = " + asciiU16(std::to_string(i))
                                   : u"v + (___rel_line(-1)) + (___abs_line(2))");
    struct Case {
        const char* name;
        uint64_t line;  // the edit at the end of this line
        bool join;
        int64_t moved;  // how the count of lines linked moves
    };
    for (const Case& edit :
         {Case{"a Return above the lines linked", 3, false, 1},
          Case{"a join above the lines linked", 3, true, -1},
          Case{"a Return below them", 50, false, 0}, Case{"a join below them", 50, true, 0}}) {
        SCOPED_TRACE(edit.name);
        // Slices of 8: loadUntilLinking stops after the first linked slice, and one more slice
        // makes two, hence the 16 asserted below.
        std::unique_ptr<Session> window = loadUntilLinking(texts, 8);
        NCLineCollection& lines = *window->collection;
        lines.continueLoading(1);
        const uint64_t linked = lines.linesLinkedWhileLoading();
        ASSERT_EQ(linked, 16u);
        // The offset where the line ends in the rig's text: a join deletes the one character
        // there, the line feed, and a Return inserts one there, adding an empty line below.
        const uint64_t at = endOfLine(window->rig.text.string(), edit.line);
        if (edit.join)
            window->edit({at, 0}, {at, 1}, u"");
        else
            window->edit({at, 0}, {at, 0}, u"\n");
        // The edit must not end the loading; the count is checked while linking is still under
        // way.
        ASSERT_TRUE(lines.isLoading());
        EXPECT_EQ(lines.linesLinkedWhileLoading(),
                  static_cast<uint64_t>(static_cast<int64_t>(linked) + edit.moved));
        // Draining the queue runs the rest of the loading and any evaluation the edit left
        // pending; both must be over before the readings are compared.
        queue->runPending();
        ASSERT_FALSE(lines.isLoading());
        ASSERT_FALSE(lines.hasPendingEvaluation());
        // The comparison is to a fresh reading of the lines as they stand after the edit, not of
        // the texts the document started from.
        const Reading fresh = freshReading(window->collectionLines());
        const Reading now = readingOf(lines);
        EXPECT_EQ(now, fresh) << "now\n" << describe(now) << "fresh\n" << describe(fresh);
    }
}

TEST_F(StagedLoadingShift, ReturnsAndJoinsWhileLinkingEndAsAFreshReading) {
    // Every random choice below draws from this one generator, so the seed replays the whole run,
    // and the trace tells how to reproduce it.
    const uint32_t seed = test_random::seed(20261215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    // pick(n) draws from 0 to n - 1, so n must be at least 1.
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    // Counts edits that found lines linked and left some still linked.
    int keptLinked = 0;
    for (int round = 0, rounds = test_random::rounds(40); round < rounds; ++round) {
        std::vector<std::u16string> texts;
        // Between 30 and 119 lines of random sheet text.
        for (int i = 0, count = 30 + static_cast<int>(pick(90)); i < count; ++i)
            texts.push_back(randomSheetLine(random, i, true));
        // Slices of 1 to 12 lines, so each round reaches its linking stage at a different point.
        std::unique_ptr<Session> window = loadUntilLinking(texts, 1 + pick(12));
        NCLineCollection& lines = *window->collection;
        std::string log = "round " + std::to_string(round) + "\n";
        for (size_t i = 0; i < texts.size(); ++i)
            log += "  " + std::to_string(i) + ": " + asciiUtf8(texts[i]) + "\n";
        // At most 12 steps a round, ending early once loading is done.
        for (int step = 0; step < 12 && lines.isLoading(); ++step) {
            const std::u16string before = window->rig.text.string();
            const std::vector<bool> inside = insideReferences(before);
            // A position from 0 to the text's length, moved back while it lies inside a
            // reference's stored text, so the edit does not land within a reference.
            uint64_t at = pick(before.size() + 1);
            while (inside[at]) --at;
            const uint64_t linked = lines.linesLinkedWhileLoading();
            switch (pick(3)) {
                case 0:
                    log += "Return at " + std::to_string(at) + "\n";
                    window->edit({at, 0}, {at, 0}, u"\n");
                    break;
                case 1: {
                    // The line feed before at: searching back from at - 1 finds the break that
                    // ends the line above. On the first line there is none, and the step is used
                    // up with no edit and no check.
                    const size_t previous =
                        at == 0 ? std::u16string::npos : before.rfind(u'\n', at - 1);
                    if (previous == std::u16string::npos) continue;
                    log += "join at " + std::to_string(previous) + "\n";
                    // Deletes that line feed, joining at's line onto the one above.
                    window->edit({previous + 1, 0}, {previous, 1}, u"");
                    break;
                }
                default:
                    // A third of the steps link one more slice instead of editing, and they skip
                    // the checks below.
                    log += "slice\n";
                    lines.continueLoading(1);
                    continue;
            }
            // Counted only when lines were linked before the edit and some still are after it.
            if (linked && lines.linesLinkedWhileLoading()) ++keptLinked;
            // After each edit the collection's lines must match the text view's lines; on a
            // mismatch the steps so far are printed.
            ASSERT_EQ(window->collectionLines(), window->rig.metrics->lineStrings()) << log;
        }
        // The queue then finishes loading and evaluation, and the document must read the same as a
        // fresh copy of its current lines.
        queue->runPending();
        ASSERT_FALSE(lines.isLoading()) << log;
        ASSERT_FALSE(lines.hasPendingEvaluation()) << log;
        const Reading fresh = freshReading(window->collectionLines());
        const Reading now = readingOf(lines);
        ASSERT_EQ(now, fresh) << log << "now\n" << describe(now) << "fresh\n" << describe(fresh);
    }
    // Edits came while lines were linked, and the linking went on from where it was.
    EXPECT_GT(keptLinked, 0);
}

}  // namespace
