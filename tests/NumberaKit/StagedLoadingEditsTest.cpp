// A long document opened in stages (its lines parsed, linked and answered from the main queue
// after its window shows) takes the window's edits meanwhile: Return, a join, a paste, a cut,
// typing, undo and redo, made through the editing session as the text view makes them, between
// slices of the loading and questions for answers. At every step a line that shows an answer as
// current shows a fresh reading's answer of the text as it is then, and so does the statistic;
// once the slices are done every line does, and the answer column, drawn only from what the
// lines reported, shows each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EditingSessionRig.h"
#include "KitTestSupport.h"
#include "MainQueue.h"
#include "NCExpression.h"
#include "NCLineCollection.h"
#include "NCLineCollectionStatistics.h"
#include "NKLineReferenceTokens.h"
#include "RandomSheetLines.h"
#include "TestRandom.h"

namespace {

std::u16string u16(const std::string& text) { return asciiU16(text); }

std::string utf8(const std::u16string& text) { return asciiUtf8(text); }

std::string answerText(const std::shared_ptr<NCResult>& result) {
    const std::optional<std::u16string> text =
        result ? result->completeStringValue() : std::nullopt;
    return text ? utf8(*text) : "(none)";
}

std::string answerOf(NCLine& line) {
    const std::optional<std::u16string> answer = line.formattedResult();
    return answer ? utf8(*answer) : "(none)";
}

std::u16string randomLine(std::mt19937& random, int index) {
    return randomSheetLine(random, index, true);
}

// The session's window: the rows of the answer column drawn from the lines it was told of.
struct Window : Session {
    using Session::Session;
    std::vector<std::string> column;
    // Every row drawn from its line as the line shows it now.
    void drawAll() {
        column.assign(collection->countOfLines(), std::string());
        for (uint64_t i = 0; i < column.size(); ++i) draw(i);
    }
    void draw(uint64_t index) {
        if (index >= column.size()) return;
        const std::shared_ptr<NCLine> line = collection->lineAtIndex(index);
        const std::shared_ptr<NCResult> shown = line ? line->shownResult() : nullptr;
        column[index] = shown ? answerOf(*line) : "(none)";
    }
    bool respondsToDidReevaluateLines() const override { return true; }
    // As the window draws what it is told of: the lines' texts first, whose new layout may
    // answer the lines then in view (a report of its own, inside this one), then the rows of
    // the answer column; then the report is done with.
    void lineCollectionControllerLineCollectionDidReevaluateLines(
        NKLineCollectionController*, NCLineCollection*, const NSIndexSet& lines) override {
        answerLinesInView();
        if (column.size() != collection->countOfLines())
            drawAll();
        else
            lines.enumerateIndexes([&](uint64_t index, bool&) { draw(index); });
        controller.resetLinesToRedrawCache();
    }
    void answerLinesInView() {
        const uint64_t lines = collection->countOfLines();
        const uint64_t first = std::min(viewTop, lines),
                       count = std::min<uint64_t>(lines - first, 12);
        if (count && collection->hasPendingEvaluation())
            collection->answerPendingLinesWithoutAnswers(NSIndexSet(NSRange{first, count}), count,
                                                         true);
    }
    uint64_t viewTop = 0;
    // What an edit told the window to draw again: the rows that came, and those reevaluated.
    void drawAfter(const NKEditChanges& changes) {
        if (changes.linesCameOrWent || column.size() != collection->countOfLines())
            return drawAll();
        for (const NSIndexSet* lines :
             {&changes.linesToRedraw, &changes.linesAdded, &changes.linesInserted})
            for (uint64_t index : lines->indexes()) draw(index);
        if (changes.reevaluatedLines)
            for (uint64_t index : changes.reevaluatedLines->indexes()) draw(index);
    }
};

enum class Step { Return, Join, Paste, Cut, Typing, Undo, Redo, Slice, Ask, Count };

class StagedLoadingEdits : public testing::Test {
  protected:
    void SetUp() override {
        startFoundation();
        clock = std::make_shared<ManualClock>(1000);
        queue = std::make_shared<ManualMainQueue>(clock);
        // A line takes a millisecond.
        NCLineCollection::setPreEvaluationBlock([this](NCLine&) { clock->advance(0.001); });
    }
    void TearDown() override { NCLineCollection::setPreEvaluationBlock(nullptr); }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ManualMainQueue> queue;
};

// The answers of the texts read afresh, whole.
std::vector<std::string> freshAnswers(const std::vector<std::u16string>& texts,
                                      std::string* sum = nullptr) {
    auto fresh = std::make_shared<NCLineCollection>();
    fresh->beginBatchUpdate();
    for (const std::u16string& text : texts) fresh->addLine(NCLine::lineWithExpressionString(text));
    fresh->endBatchUpdate();
    std::vector<std::string> answers;
    for (uint64_t i = 0; i < fresh->countOfLines(); ++i)
        answers.push_back(answerOf(*fresh->lineAtIndex(i)));
    if (sum) {
        const std::shared_ptr<NCResult> total =
            NCLineCollectionStatistics(fresh).getStatistic(NCStatisticTypeSum);
        *sum = answerText(total);
    }
    return answers;
}

TEST_F(StagedLoadingEdits, EditsAndUndosWhileLoadingEndAsAFreshReading) {
    const uint32_t seed = test_random::seed(20261214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    std::map<Step, int> madeWhileLoading;
    for (int round = 0, rounds = test_random::rounds(40); round < rounds; ++round) {
        std::vector<std::u16string> texts;
        for (int i = 0, count = 30 + static_cast<int>(pick(90)); i < count; ++i)
            texts.push_back(randomLine(random, i));
        auto lines = std::make_shared<NCLineCollection>();
        lines->beginBatchUpdate();
        Window window(joinLines(texts), lines);
        lines->endBatchUpdateInStages(NCEvaluationBudget{queue, 0.004, 0.008}, 1 + pick(12));
        ASSERT_TRUE(lines->isLoading());
        // The window's keystrokes work within a budget, as a long document's do.
        window.editing.setEvaluationBudget(NCEvaluationBudget{queue, 0.004, 0.008}, 10);
        window.viewTop = pick(texts.size());
        window.drawAll();
        std::string log = "round " + std::to_string(round) + "\n";
        for (size_t i = 0; i < texts.size(); ++i)
            log += "  " + std::to_string(i) + ": " + utf8(texts[i]) + "\n";

        std::vector<std::u16string> undoTexts, redoTexts;
        for (int step = 0; step < 40 && (lines->hasPendingEvaluation() || step < 6); ++step) {
            const std::u16string before = window.rig.text.string();
            const std::vector<bool> inside = insideReferences(before);
            auto position = [&] {
                uint64_t p = pick(before.size() + 1);
                while (inside[p]) --p;
                return p;
            };
            auto lineStart = [&](uint64_t p) {
                const size_t at = p == 0 ? std::u16string::npos : before.rfind(u'\n', p - 1);
                return at == std::u16string::npos ? 0 : at + 1;
            };
            Step kind = static_cast<Step>(pick(static_cast<uint64_t>(Step::Count)));
            if (kind == Step::Undo && undoTexts.empty()) kind = Step::Slice;
            if (kind == Step::Redo && redoTexts.empty()) kind = Step::Return;
            const bool wasLoading = lines->isLoading();
            std::optional<NKEditChanges> changes;
            switch (kind) {
                case Step::Return: {
                    const uint64_t at = position();
                    log += "Return at " + std::to_string(at) + "\n";
                    changes = window.edit({at, 0}, {at, 0}, u"\n");
                    break;
                }
                case Step::Join: {
                    const uint64_t at = lineStart(position());
                    if (at == 0) continue;
                    log += "join at " + std::to_string(at) + "\n";
                    changes = window.edit({at, 0}, {at - 1, 1}, u"");
                    break;
                }
                case Step::Paste: {
                    std::u16string pasted = u16(std::to_string(pick(50)));
                    for (uint64_t n = 1 + pick(4); n > 0; --n)
                        pasted += u"\n" + randomLine(random, 0) + u" + " + u16(std::to_string(n));
                    const uint64_t at = position();
                    log += "paste at " + std::to_string(at) + ": " + utf8(pasted) + "\n";
                    changes = window.edit({at, 0}, {at, 0}, pasted);
                    break;
                }
                case Step::Cut: {
                    uint64_t from = position(), to = position();
                    if (from > to) std::swap(from, to);
                    to = std::min<uint64_t>(to, from + 60);
                    while (to > from && inside[to]) --to;
                    if (to == from) continue;
                    log += "cut " + std::to_string(from) + "+" + std::to_string(to - from) + "\n";
                    changes = window.edit({from, to - from}, {from, to - from}, u"");
                    break;
                }
                case Step::Typing: {
                    const uint64_t at = position();
                    const std::u16string typed = u16(std::to_string(pick(10)));
                    log += "type " + utf8(typed) + " at " + std::to_string(at) + "\n";
                    changes = window.edit({at, 0}, {at, 0}, typed);
                    break;
                }
                case Step::Undo:
                case Step::Redo: {
                    std::vector<std::u16string>& from = kind == Step::Undo ? undoTexts : redoTexts;
                    std::vector<std::u16string>& to = kind == Step::Undo ? redoTexts : undoTexts;
                    log += kind == Step::Undo ? "undo\n" : "redo\n";
                    changes = window.restore(from.back());
                    from.pop_back();
                    to.push_back(before);
                    break;
                }
                case Step::Slice: {
                    const NSTimeInterval seconds = 0.001 * static_cast<double>(1 + pick(8));
                    log += "slice\n";
                    lines->continuePendingEvaluation(seconds);
                    break;
                }
                case Step::Ask: {
                    // An answer asked for (a copy of it, say): current at once.
                    const uint64_t at = pick(lines->countOfLines());
                    log += "ask " + std::to_string(at) + "\n";
                    const std::string answer = answerOf(*lines->lineAtIndex(at));
                    ASSERT_EQ(answer, freshAnswers(window.collectionLines())[at])
                        << "line " << at << " asked for after\n"
                        << log;
                    break;
                }
                case Step::Count:
                    break;
            }
            if (changes) {
                window.drawAfter(*changes);
                if (kind != Step::Undo && kind != Step::Redo) {
                    undoTexts.push_back(before);
                    redoTexts.clear();
                }
                if (wasLoading) ++madeWhileLoading[kind];
            }
            const std::vector<std::u16string> now = window.collectionLines();
            ASSERT_EQ(now, window.rig.metrics->lineStrings()) << log;
            // A line that shows its answer as current shows the fresh one.
            const std::vector<std::string> fresh = freshAnswers(now);
            for (uint64_t i = 0; i < lines->countOfLines(); ++i) {
                const std::shared_ptr<NCLine> line = lines->lineAtIndex(i);
                if (!line->isEvaluated() || line->isEvaluationPending()) continue;
                ASSERT_EQ(answerOf(*line), fresh[i]) << "line " << i << " after\n" << log;
            }
        }
        queue->runPending();
        ASSERT_FALSE(lines->isLoading()) << log;
        ASSERT_FALSE(lines->hasPendingEvaluation()) << log;
        std::string sum;
        const std::vector<std::u16string> now = window.collectionLines();
        const std::vector<std::string> fresh = freshAnswers(now, &sum);
        ASSERT_EQ(window.column.size(), fresh.size()) << log;
        for (uint64_t i = 0; i < fresh.size(); ++i) {
            ASSERT_EQ(answerOf(*lines->lineAtIndex(i)), fresh[i]) << "line " << i << " after\n"
                                                                  << log;
            ASSERT_EQ(window.column[i], fresh[i]) << "the column's row " << i << " after\n" << log;
        }
        const std::shared_ptr<NCResult> total =
            NCLineCollectionStatistics(lines).getStatistic(NCStatisticTypeSum);
        EXPECT_EQ(answerText(total), sum) << log;
    }
    // Each kind of edit came while the document was still loading.
    for (Step kind :
         {Step::Return, Step::Join, Step::Paste, Step::Cut, Step::Typing, Step::Undo, Step::Redo})
        EXPECT_GT(madeWhileLoading[kind], 0) << static_cast<int>(kind);
}

}  // namespace
