// Evaluation in slices: a pass under a budget evaluates until its time is spent and leaves the
// rest of its lines pending, in dependency order, for slices run from the main queue. Time here
// is a manual clock that moves one second per line evaluated, so that each pass and slice
// evaluates a known number of lines. A collection under the budget is held against one that
// evaluates every pass whole (the default): any line it shows as evaluated has that one's
// answer, and once nothing is pending every line does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "MainQueue.h"
#include "NCFile.h"
#include "NCLineCollection.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string above(int64_t offset = -1) {
    return NCExpression::relativeLineReferenceTokenWithOffset(offset);
}

// The answer as the file and the statistics read it; "(none)" without one.
std::string answerText(const std::shared_ptr<NCResult>& result) {
    if (!result) return "(none)";
    return utf8(result->completeStringValue());
}

// Hears the collection's reports.
struct Reports : NCLineCollectionDelegate {
    std::vector<NSIndexSet> updated;
    int finished = 0;
    void didUpdateLinesAtIndexes(NCLineCollection*, const NSIndexSet& lines) override {
        updated.push_back(lines);
    }
    void didFinishPendingEvaluation(NCLineCollection*) override { ++finished; }
};

class PendingEvaluationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initFoundationConstants();
        clock = std::make_shared<ManualClock>(1000);
        queue = std::make_shared<ManualMainQueue>(clock);
        // Every line evaluated takes a second of the clock, and is recorded.
        NCLineCollection::setPreEvaluationBlock([this](NCLine& line) {
            clock->advance(1);
            evaluated.push_back(&line);
        });
        lines = std::make_shared<NCLineCollection>(sharedRealEnvironment());
        lines->setDelegate(&reports);
    }
    void TearDown() override {
        NCLineCollection::setPreEvaluationBlock(nullptr);
        lines->setDelegate(nullptr);
    }

    NCEvaluationBudget budget(double pass = 3, double slice = 5) const {
        return NCEvaluationBudget{queue, pass, slice};
    }
    void load(NCLineCollection& collection, const std::vector<std::u16string>& texts) {
        collection.beginBatchUpdate();
        for (const auto& text : texts) collection.addLine(NCLine::lineWithExpressionString(text));
        collection.endBatchUpdate();
    }
    // "1", then each line the line above plus one.
    std::vector<std::u16string> chain(int count) {
        std::vector<std::u16string> texts{u"1"};
        for (int i = 1; i < count; ++i) texts.push_back(above() + u" + 1");
        return texts;
    }
    // An edit as typing makes it: under the budget, which goes with the pass.
    void typeInto(uint64_t index, const std::u16string& text) {
        lines->setEvaluationBudget(budget());
        lines->lineAtIndex(index)->setExpressionString(text);
        lines->setEvaluationBudget(std::nullopt);
    }
    // A new collection of the lines, as a document is opened: under a budget of one line, the
    // first line is evaluated and every other one is pending, without an answer to show.
    void loadPending(const std::vector<std::u16string>& texts) {
        lines->setDelegate(nullptr);
        lines = std::make_shared<NCLineCollection>(sharedRealEnvironment());
        lines->setDelegate(&reports);
        lines->beginBatchUpdate();
        for (const auto& text : texts) lines->addLine(NCLine::lineWithExpressionString(text));
        lines->setEvaluationBudget(budget(1, 1));
        lines->endBatchUpdate();
        lines->setEvaluationBudget(std::nullopt);
    }
    std::string shown(uint64_t index) {
        return answerText(lines->lineAtIndex(index)->shownResult());
    }
    std::vector<uint64_t> indexesOf(const std::vector<const NCLine*>& evaluatedLines) {
        std::vector<uint64_t> indexes;
        for (const NCLine* line : evaluatedLines) indexes.push_back(line->index());
        return indexes;
    }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ManualMainQueue> queue;
    std::vector<const NCLine*> evaluated;
    Reports reports;
    std::shared_ptr<NCLineCollection> lines;
};

TEST_F(PendingEvaluationTest, AKeystrokesPassLeavesTheRestPendingInOrderShowingTheirLastAnswers) {
    load(*lines, chain(20));
    lines->addLine(NCLine::lineWithExpressionString(u"7 * 6"));  // depends on nothing
    ASSERT_EQ(shown(19), "20");
    evaluated.clear();
    reports.updated.clear();

    typeInto(0, u"10");
    // The pass's time is three lines: the head and the two below it.
    EXPECT_EQ(indexesOf(evaluated), (std::vector<uint64_t>{0, 1, 2}));
    EXPECT_EQ(lines->indexesOfPendingLines(), NSIndexSet(NSRange{3, 17}));
    ASSERT_EQ(reports.updated.size(), 1u);
    EXPECT_EQ(reports.updated[0], NSIndexSet(NSRange{0, 3}));
    for (uint64_t i = 3; i < 20; ++i) {
        const std::shared_ptr<NCLine> line = lines->lineAtIndex(i);
        EXPECT_TRUE(line->isEvaluationPending()) << i;
        EXPECT_FALSE(line->isEvaluated()) << i;
        // The last answer shows until the new one comes, and nothing is evaluated to show it.
        EXPECT_EQ(shown(i), std::to_string(i + 1)) << i;
    }
    EXPECT_EQ(evaluated.size(), 3u);
    EXPECT_EQ(shown(20), "42");
    EXPECT_EQ(queue->pendingCount(), 1u);

    // Each slice goes on in order for its own time and is reported.
    EXPECT_TRUE(lines->continuePendingEvaluation(5));
    EXPECT_EQ(indexesOf(evaluated), (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(reports.updated.back(), NSIndexSet(NSRange{3, 5}));
    EXPECT_EQ(shown(7), "17");
    EXPECT_EQ(shown(8), "9");
    EXPECT_EQ(reports.finished, 0);

    // The queue runs the rest; each line was evaluated once, after the line it reads.
    queue->runPending();
    EXPECT_FALSE(lines->hasPendingEvaluation());
    std::vector<uint64_t> order = indexesOf(evaluated);
    std::vector<uint64_t> expected(20);
    for (uint64_t i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
    for (uint64_t i = 0; i < 20; ++i) EXPECT_EQ(shown(i), std::to_string(i + 10)) << i;
    EXPECT_EQ(reports.finished, 1);
    EXPECT_EQ(queue->pendingCount(), 0u);
}

TEST_F(PendingEvaluationTest, WithoutABudgetEveryPassIsWholeAsBefore) {
    load(*lines, chain(30));
    evaluated.clear();
    lines->lineAtIndex(0)->setExpressionString(u"5");
    EXPECT_EQ(evaluated.size(), 30u);
    EXPECT_FALSE(lines->hasPendingEvaluation());
    EXPECT_EQ(queue->pendingCount(), 0u);
    EXPECT_EQ(shown(29), "34");
    EXPECT_EQ(reports.finished, 0);
}

TEST_F(PendingEvaluationTest, ReadingAPendingAnswerFinishesThePendingLinesInOrder) {
    load(*lines, {u"a = 2", above() + u" * a", above() + u" * a", above() + u" * a",
                  above() + u" * a", above() + u" + a", u"b = " + above() + u" + 1", u"b * 2"});
    ASSERT_EQ(answerText(lines->lineAtIndex(7)->result()), "70");
    typeInto(0, u"a = 3");
    ASSERT_TRUE(lines->hasPendingEvaluation());
    ASSERT_TRUE(lines->lineAtIndex(7)->isEvaluationPending());
    evaluated.clear();
    // An exact reader (a file, an export, a total) asks for the answer itself.
    EXPECT_EQ(answerText(lines->lineAtIndex(7)->result()), "494");
    EXPECT_FALSE(lines->hasPendingEvaluation());
    EXPECT_EQ(reports.finished, 1);
    // Only the lines that were pending were evaluated, each once.
    EXPECT_EQ(evaluated.size(), 8u - 3u);
}

TEST_F(PendingEvaluationTest, AFileWrittenWhileLinesArePendingHoldsEveryAnswer) {
    load(*lines, chain(40));
    typeInto(0, u"100");
    ASSERT_TRUE(lines->hasPendingEvaluation());
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("pending-" + std::to_string(::getpid()) + ".numbera");
    std::string error;
    ASSERT_TRUE(lines->archiveToPath(path.string(), {}, &error)) << error;
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::filesystem::remove(path);
    std::vector<std::string> answers;
    const std::string xml = text.str();
    for (size_t at = xml.find("<answer>"); at != std::string::npos;
         at = xml.find("<answer>", at + 1)) {
        const size_t start = at + 8;
        answers.push_back(xml.substr(start, xml.find('<', start) - start));
    }
    ASSERT_EQ(answers.size(), 40u);
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], std::to_string(100 + i));
    EXPECT_FALSE(lines->hasPendingEvaluation());
}

// An edit while lines are pending: in the middle of the pending part, then at the head again,
// then a line inserted among them. The edited line and the lines depending on it come first,
// no line is left out or evaluated twice for one round of inputs, and no line shows an answer
// as current that the new inputs changed.
TEST_F(PendingEvaluationTest, AnEditWhileLinesArePendingJoinsThemInOneOrder) {
    load(*lines, chain(30));
    typeInto(0, u"10");
    ASSERT_TRUE(lines->continuePendingEvaluation(5));  // lines 0 to 7 are done
    evaluated.clear();

    // Line 20 now starts a chain of its own, answered in its own pass before the lines still
    // pending above it; then the head changes again before the lines that the first edits made
    // due are done.
    typeInto(20, u"1000");
    EXPECT_EQ(indexesOf(evaluated), (std::vector<uint64_t>{20, 21, 22}));
    typeInto(0, u"20");
    const auto checkEvaluatedAreCurrent = [&](const std::string& when) {
        for (uint64_t i = 0; i < lines->countOfLines(); ++i) {
            const std::shared_ptr<NCLine> line = lines->lineAtIndex(i);
            if (!line->isEvaluated()) continue;
            const std::string expected = i < 20 ? std::to_string(20 + i) : std::to_string(980 + i);
            EXPECT_EQ(answerText(line->result()), expected) << when << ", line " << i;
        }
    };
    checkEvaluatedAreCurrent("after the edits");
    while (lines->continuePendingEvaluation(5)) checkEvaluatedAreCurrent("after a slice");
    checkEvaluatedAreCurrent("at the end");

    // Since line 20 was typed: every line once, never before the line it reads.
    std::map<uint64_t, int> times;
    std::map<uint64_t, size_t> position;
    for (size_t k = 0; k < evaluated.size(); ++k) {
        const uint64_t index = evaluated[k]->index();
        ++times[index];
        position[index] = k;
    }
    for (uint64_t i = 0; i < 30; ++i) {
        EXPECT_EQ(times[i], 1) << "line " << i;
        if (i != 0 && i != 20) {
            EXPECT_LT(position[i - 1], position[i]) << "line " << i;
        }
    }

    // A line inserted among pending lines: the lines below it read it now.
    typeInto(0, u"30");
    lines->setEvaluationBudget(budget());
    lines->insertLine(NCLine::lineWithExpressionString(above() + u" * 2"), 5);
    lines->setEvaluationBudget(std::nullopt);
    queue->runPending();
    EXPECT_FALSE(lines->hasPendingEvaluation());
    for (uint64_t i = 0; i < 5; ++i) EXPECT_EQ(shown(i), std::to_string(30 + i)) << i;
    EXPECT_EQ(shown(5), "68");
    EXPECT_EQ(shown(6), "69");
    EXPECT_EQ(shown(20), "83");
    EXPECT_EQ(shown(21), "1000");
}

TEST_F(PendingEvaluationTest, RemovedPendingLinesAreLetBe) {
    load(*lines, chain(12));
    typeInto(0, u"2");
    ASSERT_TRUE(lines->lineAtIndex(8)->isEvaluationPending());
    const std::shared_ptr<NCLine> removed = lines->lineAtIndex(8);
    lines->setEvaluationBudget(budget());
    lines->removeLineAtIndex(8);
    lines->setEvaluationBudget(std::nullopt);
    EXPECT_FALSE(removed->isEvaluationPending());
    evaluated.clear();
    queue->runPending();
    for (const NCLine* line : evaluated) EXPECT_NE(line, removed.get());
    ASSERT_EQ(lines->countOfLines(), 11u);
    EXPECT_EQ(shown(7), "9");
    EXPECT_EQ(shown(10), "12");
}

TEST_F(PendingEvaluationTest, ACollectionGoneBeforeItsSliceLeavesTheQueueHarmless) {
    load(*lines, chain(12));
    typeInto(0, u"2");
    ASSERT_EQ(queue->pendingCount(), 1u);
    lines->setDelegate(nullptr);
    lines.reset();
    queue->runPending();
    EXPECT_EQ(queue->pendingCount(), 0u);
    lines = std::make_shared<NCLineCollection>(sharedRealEnvironment());
}

// Random documents of references, variables and text, edited at random under the budget with
// slices between the edits, against the same edits evaluated whole. Variables are given plain
// values: a variable read above its first declaration whose value comes from the reading line
// makes a cycle, whose answers depend on the order of every evaluation before.
std::u16string randomText(std::mt19937& random) {
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const std::string n = std::to_string(1 + pick(9));
    switch (pick(9)) {
        case 0:
            return u16(n);
        case 1:
        case 2:
            return above(-1 - pick(3)) + u" + " + u16(n);
        case 3:
            return NCExpression::absoluteLineReferenceTokenWithIndex(pick(12)) + u" * 2";
        case 4:
            return u16(std::string(1, "xy"[pick(2)]) + " = " + n);
        case 5:
            return u16(std::string(1, "xy"[pick(2)]) + " = " + n + " * 2");
        case 6:
            return u16(std::string(1, "xy"[pick(2)]) + " * " + n);
        case 7:
            return u16("line" + std::to_string(1 + pick(10)) + " + x");
        default:
            return u"note";
    }
}

TEST_F(PendingEvaluationTest, RandomEditsInSlicesEndWithTheAnswersOfWholePasses) {
    const uint32_t seed = test_random::seed(20261212);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    for (int round = 0, rounds = test_random::rounds(12); round < rounds; ++round) {
        std::vector<std::u16string> texts;
        for (int i = 0; i < 24; ++i) texts.push_back(randomText(random));
        lines = std::make_shared<NCLineCollection>(sharedRealEnvironment());
        NCLineCollection whole(sharedRealEnvironment());
        load(*lines, texts);
        load(whole, texts);
        std::string log;
        for (int step = 0; step < 40; ++step) {
            const uint64_t count = whole.countOfLines();
            const std::u16string text = randomText(random);
            lines->setEvaluationBudget(budget(1 + pick(4), 1 + pick(6)));
            switch (count < 10 ? 0 : count > 40 ? 1 : pick(5)) {
                case 0: {
                    const uint64_t at = pick(count + 1);
                    log += "insert " + std::to_string(at) + " " + utf8(text) + "\n";
                    lines->insertLine(NCLine::lineWithExpressionString(text), at);
                    whole.insertLine(NCLine::lineWithExpressionString(text), at);
                    break;
                }
                case 1: {
                    const uint64_t at = pick(count);
                    log += "remove " + std::to_string(at) + "\n";
                    lines->removeLineAtIndex(at);
                    whole.removeLineAtIndex(at);
                    break;
                }
                default: {
                    const uint64_t at = pick(count);
                    log += "edit " + std::to_string(at) + " " + utf8(text) + "\n";
                    lines->lineAtIndex(at)->setExpressionString(text);
                    whole.lineAtIndex(at)->setExpressionString(text);
                    break;
                }
            }
            lines->setEvaluationBudget(std::nullopt);
            // Some slices run before the next edit, or none.
            for (uint64_t slices = pick(3); slices > 0; --slices)
                lines->continuePendingEvaluation(1 + pick(4));
            // A line shown as evaluated has the answer the whole passes gave it.
            for (uint64_t i = 0; i < count && i < lines->countOfLines(); ++i) {
                const std::shared_ptr<NCLine> line = lines->lineAtIndex(i);
                if (!line->isEvaluated()) continue;
                ASSERT_EQ(answerText(line->result()), answerText(whole.lineAtIndex(i)->result()))
                    << "line " << i << " after\n"
                    << log;
            }
        }
        queue->runPending();
        ASSERT_FALSE(lines->hasPendingEvaluation());
        ASSERT_EQ(lines->countOfLines(), whole.countOfLines());
        for (uint64_t i = 0; i < whole.countOfLines(); ++i) {
            EXPECT_TRUE(lines->lineAtIndex(i)->isEvaluated()) << "line " << i << "\n" << log;
            ASSERT_EQ(answerText(lines->lineAtIndex(i)->result()),
                      answerText(whole.lineAtIndex(i)->result()))
                << "line " << i << " after\n"
                << log;
        }
    }
}

// A document read under a budget: the read answers once its lines are read and linked, with
// the answers the pass had no time for pending (and shown as none, never as a wrong one), and
// the queue brings every one of them, each that of a read evaluated whole.
TEST_F(PendingEvaluationTest, ADocumentReadUnderABudgetAnswersAtOnceAndFillsInFromTheQueue) {
    std::vector<std::u16string> texts = chain(30);
    texts[10] = u"x = " + above() + u" * 2";
    texts[20] = u"x + " + above();
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("read-budget-" + std::to_string(::getpid()) + ".numbera");
    load(*lines, texts);
    std::string error;
    ASSERT_TRUE(lines->archiveToPath(path.string(), {}, &error)) << error;
    const std::shared_ptr<NCLineCollection> whole =
        NCFile::initWithContentsOfFileAtPath(path.string())->lineCollection();
    ASSERT_TRUE(whole);
    ASSERT_FALSE(whole->hasPendingEvaluation());

    // A document no longer than the lines to answer whole is answered before the read returns.
    const std::shared_ptr<NCFile> shortFile = NCFile::initWithContentsOfFileAtPath(path.string());
    shortFile->setEvaluationBudget(budget(3, 5), 30);
    ASSERT_TRUE(shortFile->lineCollection());
    EXPECT_FALSE(shortFile->lineCollection()->hasPendingEvaluation());
    EXPECT_EQ(queue->pendingCount(), 0u);

    evaluated.clear();
    const std::shared_ptr<NCFile> file = NCFile::initWithContentsOfFileAtPath(path.string());
    file->setEvaluationBudget(budget(3, 5), 29);
    const std::shared_ptr<NCLineCollection> read = file->lineCollection();
    std::filesystem::remove(path);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->countOfLines(), 30u);
    // The pass had the time of three lines; the rest wait for the queue.
    EXPECT_EQ(evaluated.size(), 3u);
    EXPECT_EQ(read->indexesOfPendingLines().count(), 27u);
    EXPECT_EQ(queue->pendingCount(), 1u);
    for (uint64_t i = 0; i < 30; ++i) {
        const std::shared_ptr<NCLine> line = read->lineAtIndex(i);
        if (line->isEvaluated()) continue;
        EXPECT_TRUE(line->isEvaluationPending()) << i;
        EXPECT_EQ(answerText(line->shownResult()), "(none)") << i;
    }
    queue->runPending();
    EXPECT_FALSE(read->hasPendingEvaluation());
    EXPECT_EQ(evaluated.size(), 30u);
    for (uint64_t i = 0; i < 30; ++i)
        EXPECT_EQ(answerText(read->lineAtIndex(i)->shownResult()),
                  answerText(whole->lineAtIndex(i)->result()))
            << i;
    // Later edits are evaluated whole again.
    read->lineAtIndex(0)->setExpressionString(u"5");
    EXPECT_FALSE(read->hasPendingEvaluation());
    EXPECT_EQ(answerText(read->lineAtIndex(9)->shownResult()), "14");
}

// The lines in view come first: the pending lines asked for, and those they read through
// references and variables, are evaluated before the others, and every answer is the one an
// evaluation in order gives.
TEST_F(PendingEvaluationTest, LinesBroughtForwardAreEvaluatedFirstWithTheAnswersOfAnOrderedPass) {
    const std::vector<std::u16string> texts = {u"a = 2", u"5",      above() + u" * a",
                                               u"7",     u"8",      u"b = " + above(-3) + u" + 1",
                                               u"9",     u"b * 10", u"11"};
    const std::shared_ptr<NCLineCollection> whole =
        std::make_shared<NCLineCollection>(sharedRealEnvironment());
    load(*whole, texts);
    loadPending(texts);
    evaluated.clear();
    ASSERT_TRUE(lines->hasPendingEvaluation());
    // Line 7 reads b (line 5), which reads line 2, which reads line 1 and a (line 0, done).
    EXPECT_EQ(lines->bringPendingLinesForward(NSIndexSet(7)), 4u);
    lines->continuePendingEvaluation(4);
    EXPECT_EQ(indexesOf(evaluated), (std::vector<uint64_t>{1, 2, 5, 7}));
    EXPECT_EQ(shown(7), "110");
    EXPECT_EQ(shown(8), "(none)");
    // Nothing pending is asked for: nothing moves.
    EXPECT_EQ(lines->bringPendingLinesForward(NSIndexSet(7)), 0u);
    EXPECT_EQ(lines->bringPendingLinesForward(NSIndexSet(40)), 0u);
    queue->runPending();
    EXPECT_FALSE(lines->hasPendingEvaluation());
    for (uint64_t i = 0; i < whole->countOfLines(); ++i)
        EXPECT_EQ(shown(i), answerText(whole->lineAtIndex(i)->result())) << i;
}

// Random documents of references and variables opened with every line pending, their lines
// in view (a window anywhere in the document, moved now and then) brought forward between
// slices: the lines in view are evaluated within the slice that follows, no line shows an
// answer that an ordered evaluation would not give, and once done every answer is that one.
TEST_F(PendingEvaluationTest, RandomDocumentsEvaluatedViewFirstEndWithTheAnswersOfAnOrderedPass) {
    const uint32_t seed = test_random::seed(20261213);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    for (int round = 0, rounds = test_random::rounds(20); round < rounds; ++round) {
        std::vector<std::u16string> texts;
        const uint64_t count = 20 + pick(60);
        for (uint64_t i = 0; i < count; ++i) texts.push_back(randomText(random));
        std::string document;
        for (const auto& text : texts) document += utf8(text) + "\n";
        SCOPED_TRACE("document:\n" + document);
        NCLineCollection whole(sharedRealEnvironment());
        load(whole, texts);
        loadPending(texts);
        while (lines->hasPendingEvaluation()) {
            const uint64_t first = pick(count), last = std::min(count - 1, first + pick(8));
            const NSIndexSet view(NSRange{first, last - first + 1});
            const size_t forward = lines->bringPendingLinesForward(view);
            if (forward) {
                lines->continuePendingEvaluation(static_cast<double>(forward));
                for (uint64_t i = first; i <= last; ++i)
                    ASSERT_TRUE(lines->lineAtIndex(i)->isEvaluated()) << "line " << i;
            } else {
                lines->continuePendingEvaluation(1 + pick(3));
            }
            for (uint64_t i = 0; i < count; ++i) {
                const std::shared_ptr<NCLine> line = lines->lineAtIndex(i);
                if (!line->isEvaluated()) continue;
                ASSERT_EQ(answerText(line->shownResult()),
                          answerText(whole.lineAtIndex(i)->result()))
                    << "line " << i;
            }
        }
        for (uint64_t i = 0; i < count; ++i) {
            ASSERT_TRUE(lines->lineAtIndex(i)->isEvaluated()) << "line " << i;
            ASSERT_EQ(answerText(lines->lineAtIndex(i)->shownResult()),
                      answerText(whole.lineAtIndex(i)->result()))
                << "line " << i;
        }
    }
}

}  // namespace
