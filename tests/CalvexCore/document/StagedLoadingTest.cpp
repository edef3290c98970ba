// Loading in stages: a document read so that its lines are parsed, linked and answered from the
// main queue, a slice at a time, after the read has answered. Held against the same file read
// whole: with edits and questions for answers coming while it still loads, it ends with the
// same texts, answers, total and file. Time is a manual clock that moves one second per line
// evaluated; a slice of the loading itself takes a few lines, as the read was told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "MainQueue.h"
#include "NCFile.h"
#include "NCLineCollection.h"
#include "NCLineCollectionStatistics.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string answerText(const std::shared_ptr<NCResult>& result) {
    if (!result) return "(none)";
    return utf8(result->completeStringValue());
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines of every kind a pass links: references above, below and by number, typed line numbers,
// variables declared and read (plain values: a variable read above its first declaration from
// the reading line would make a cycle, whose answers depend on the order of evaluation), units,
// headings and notes.
std::u16string randomText(std::mt19937& random) {
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const std::string n = std::to_string(1 + pick(9));
    switch (pick(12)) {
        case 0:
            return u16(n);
        case 1:
        case 2:
            return NCExpression::relativeLineReferenceTokenWithOffset(-1 - pick(3)) + u" + " +
                   u16(n);
        case 3:
            return NCExpression::absoluteLineReferenceTokenWithIndex(pick(30)) + u" * 2";
        case 4:
            return u16(std::string(1, "xyz"[pick(3)]) + " = " + n);
        case 5:
            return u16(std::string(1, "xyz"[pick(3)]) + " * " + n);
        case 6:
            return u16("line" + std::to_string(1 + pick(20)) + " + x");
        case 7:
            return u16(n + " km in m");
        case 8:
            return u"@ Week " + u16(n);
        case 9:
            return NCExpression::relativeLineReferenceTokenWithOffset(1 + pick(2)) + u" - 1";
        case 10:
            return u16("$" + n + " + 2 EUR");
        default:
            return u"note";
    }
}

class StagedLoadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initFoundationConstants();
        // A document read from a file is evaluated in the current environment.
        sharedRealEnvironment()->set();
        clock = std::make_shared<ManualClock>(1000);
        queue = std::make_shared<ManualMainQueue>(clock);
        NCLineCollection::setPreEvaluationBlock([this](NCLine&) { clock->advance(1); });
        path = std::filesystem::temp_directory_path() /
               ("staged-" + std::to_string(::getpid()) + ".numbera");
    }
    void TearDown() override {
        NCLineCollection::setPreEvaluationBlock(nullptr);
        std::filesystem::remove(path);
        std::filesystem::remove(path.string() + ".whole");
        std::filesystem::remove(path.string() + ".staged");
    }

    void write(const std::vector<std::u16string>& texts) {
        NCLineCollection lines(sharedRealEnvironment());
        lines.beginBatchUpdate();
        for (const auto& text : texts) lines.addLine(NCLine::lineWithExpressionString(text));
        lines.endBatchUpdate();
        std::string error;
        ASSERT_TRUE(lines.archiveToPath(path.string(), {}, &error)) << error;
    }
    std::shared_ptr<NCLineCollection> readWhole() {
        return NCFile::initWithContentsOfFileAtPath(path.string())->lineCollection();
    }
    std::shared_ptr<NCLineCollection> readInStages(size_t linesPerSlice) {
        const std::shared_ptr<NCFile> file = NCFile::initWithContentsOfFileAtPath(path.string());
        file->setEvaluationBudget(NCEvaluationBudget{queue, 2, 3}, 0);
        file->setLoadsInStages(true, linesPerSlice);
        return file->lineCollection();
    }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ManualMainQueue> queue;
    std::filesystem::path path;
};

TEST_F(StagedLoadingTest, TheReadAnswersBeforeAnyLineIsLinkedAndTheQueueBringsEveryAnswer) {
    std::mt19937 random(20261214);
    std::vector<std::u16string> texts;
    for (int i = 0; i < 40; ++i) texts.push_back(randomText(random));
    write(texts);
    const std::shared_ptr<NCLineCollection> whole = readWhole();
    const std::shared_ptr<NCLineCollection> lines = readInStages(4);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->countOfLines(), whole->countOfLines());
    EXPECT_TRUE(lines->isLoading());
    EXPECT_TRUE(lines->hasPendingEvaluation());
    EXPECT_EQ(lines->indexesOfPendingLines().count(), 40u);
    EXPECT_EQ(queue->pendingCount(), 1u);
    // Every line shows as pending, with no answer to show yet, and none was parsed.
    for (uint64_t i = 0; i < lines->countOfLines(); ++i) {
        const std::shared_ptr<NCLine> line = lines->lineAtIndex(i);
        EXPECT_TRUE(line->isEvaluationPending()) << i;
        EXPECT_FALSE(line->isEvaluated()) << i;
        EXPECT_FALSE(line->isParsed()) << i;
    }
    // A slice of the loading parses a few lines and answers none.
    lines->continuePendingEvaluation(1);
    EXPECT_TRUE(lines->isLoading());
    for (uint64_t i = 0; i < lines->countOfLines(); ++i)
        EXPECT_FALSE(lines->lineAtIndex(i)->isEvaluated()) << i;
    queue->runPending();
    EXPECT_FALSE(lines->isLoading());
    EXPECT_FALSE(lines->hasPendingEvaluation());
    for (uint64_t i = 0; i < whole->countOfLines(); ++i)
        EXPECT_EQ(answerText(lines->lineAtIndex(i)->result()),
                  answerText(whole->lineAtIndex(i)->result()))
            << i << ": " << utf8(texts[i]);
}

TEST_F(StagedLoadingTest, LinesAskedForWhileLoadingComeFirstOnceItIsPlanned) {
    const std::vector<std::u16string> texts = {
        u"a = 2",
        u"5",
        NCExpression::relativeLineReferenceTokenWithOffset(-1) + u" * a",
        u"7",
        u"8",
        u"b = " + NCExpression::relativeLineReferenceTokenWithOffset(-3) + u" + 1",
        u"9",
        u"b * 10"};
    write(texts);
    const std::shared_ptr<NCLineCollection> lines = readInStages(2);
    ASSERT_TRUE(lines && lines->isLoading());
    EXPECT_EQ(lines->bringPendingLinesForward(NSIndexSet(7)), 0u);
    std::vector<uint64_t> order;
    NCLineCollection::setPreEvaluationBlock([&](NCLine& line) {
        clock->advance(1);
        order.push_back(line.index());
    });
    queue->runPending();
    ASSERT_GE(order.size(), 4u);
    // Line 7 reads b (line 5), which reads line 2, which reads line 1 and a (line 0).
    EXPECT_EQ(std::vector<uint64_t>(order.begin(), order.begin() + 5),
              (std::vector<uint64_t>{0, 1, 2, 5, 7}));
    EXPECT_EQ(answerText(lines->lineAtIndex(7)->result()), "110");
}

// A declaration inserted while every line is still due, read in stages or under a budget: the
// line below that reads the variable is answered after it, with its value.
TEST_F(StagedLoadingTest, ADeclarationInsertedWhileLinesAreDueComesBeforeItsReaders) {
    const std::u16string above = NCExpression::relativeLineReferenceTokenWithOffset(-1);
    write({u"z = 7", u"note", u"z * 5", above + u" + 1", u"note", u"z * 9", u"1"});
    for (const bool inStages : {true, false}) {
        SCOPED_TRACE(inStages ? "in stages" : "under a budget");
        std::shared_ptr<NCLineCollection> lines;
        if (inStages) {
            lines = readInStages(3);
        } else {
            const std::shared_ptr<NCFile> file =
                NCFile::initWithContentsOfFileAtPath(path.string());
            file->setEvaluationBudget(NCEvaluationBudget{queue, 1, 3}, 0);
            lines = file->lineCollection();
        }
        ASSERT_TRUE(lines && lines->hasPendingEvaluation());
        lines->insertLine(NCLine::lineWithExpressionString(u"z = 2"), 4);
        EXPECT_EQ(answerText(lines->lineAtIndex(6)->result()), "18");
        EXPECT_EQ(answerText(lines->lineAtIndex(2)->result()), "35");
        queue->runPending();
    }
}

// Random documents read in stages, with random edits, pastes, undos, slices and questions for
// answers while they load, end as the same documents read whole and edited the same way, and as
// their final texts read afresh. An edit joins the loading: it is still loading afterwards.
TEST_F(StagedLoadingTest, RandomEditsWhileLoadingEndAsTheWholeReadEditedTheSameWay) {
    const uint32_t seed = test_random::seed(20261214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    for (int round = 0, rounds = test_random::rounds(16); round < rounds; ++round) {
        std::vector<std::u16string> texts;
        const uint64_t count = 12 + pick(40);
        for (uint64_t i = 0; i < count; ++i) texts.push_back(randomText(random));
        write(texts);
        const std::shared_ptr<NCLineCollection> whole = readWhole();
        const std::shared_ptr<NCLineCollection> lines = readInStages(1 + pick(6));
        ASSERT_TRUE(whole && lines);
        // The document, then each step, for a failure's message.
        std::string log = "round " + std::to_string(round) + "\n";
        for (uint64_t i = 0; i < texts.size(); ++i)
            log += "  " + std::to_string(i) + ": " + utf8(texts[i]) + "\n";
        // The edits made, each as what undoes it: a line to remove, or a text to put back at
        // an index (as a line inserted when `insert`).
        struct Undo {
            uint64_t at;
            std::optional<std::u16string> text;
            bool insert;
        };
        std::vector<Undo> undos;
        // Both collections edited alike, each edit as one pass or one batch.
        const auto insert = [&](uint64_t at, const std::u16string& text) {
            lines->insertLine(NCLine::lineWithExpressionString(text), at);
            whole->insertLine(NCLine::lineWithExpressionString(text), at);
        };
        const auto textAt = [&](uint64_t at) {
            return whole->lineAtIndex(at)->expressionString().value_or(u"");
        };
        // Until the loading and its evaluation are through, and some steps after.
        for (int step = 0; step < 60 && (lines->hasPendingEvaluation() || step < 8); ++step) {
            const uint64_t lineCount = whole->countOfLines();
            const std::u16string text = randomText(random);
            const bool wasLoading = lines->isLoading();
            bool edit = true;
            switch (pick(10)) {
                case 0: {
                    const uint64_t at = pick(lineCount + 1);
                    log += "insert " + std::to_string(at) + " " + utf8(text) + "\n";
                    insert(at, text);
                    undos.push_back({at, std::nullopt, false});
                    break;
                }
                case 1: {
                    if (lineCount < 4) break;
                    const uint64_t at = pick(lineCount);
                    log += "remove " + std::to_string(at) + "\n";
                    undos.push_back({at, textAt(at), true});
                    lines->removeLineAtIndex(at);
                    whole->removeLineAtIndex(at);
                    break;
                }
                case 2: {
                    const uint64_t at = pick(lineCount);
                    log += "edit " + std::to_string(at) + " " + utf8(text) + "\n";
                    undos.push_back({at, textAt(at), false});
                    lines->lineAtIndex(at)->setExpressionString(text);
                    whole->lineAtIndex(at)->setExpressionString(text);
                    break;
                }
                case 3: {
                    // A paste of a few lines: one batch.
                    const uint64_t at = pick(lineCount + 1), pasted = 2 + pick(3);
                    log += "paste " + std::to_string(at) + ":";
                    lines->beginBatchUpdate();
                    whole->beginBatchUpdate();
                    for (uint64_t i = 0; i < pasted; ++i) {
                        const std::u16string each = i ? randomText(random) : text;
                        log += " " + utf8(each) + ";";
                        insert(at + i, each);
                    }
                    lines->endBatchUpdate();
                    whole->endBatchUpdate();
                    log += "\n";
                    for (uint64_t i = 0; i < pasted; ++i)
                        undos.push_back({at, std::nullopt, false});
                    break;
                }
                case 4: {
                    if (undos.empty()) {
                        edit = false;
                        break;
                    }
                    const Undo undo = undos.back();
                    undos.pop_back();
                    log += "undo at " + std::to_string(undo.at) + "\n";
                    if (!undo.text) {
                        lines->removeLineAtIndex(undo.at);
                        whole->removeLineAtIndex(undo.at);
                    } else if (undo.insert) {
                        insert(undo.at, *undo.text);
                    } else {
                        lines->lineAtIndex(undo.at)->setExpressionString(*undo.text);
                        whole->lineAtIndex(undo.at)->setExpressionString(*undo.text);
                    }
                    break;
                }
                case 5: {
                    edit = false;
                    // An answer asked for: exact at once, whatever is still due.
                    const uint64_t at = pick(lineCount);
                    log += "ask " + std::to_string(at) + "\n";
                    ASSERT_EQ(answerText(lines->lineAtIndex(at)->result()),
                              answerText(whole->lineAtIndex(at)->result()))
                        << "line " << at << " after\n"
                        << log;
                    break;
                }
                default:
                    edit = false;
                    log += "slice\n";
                    lines->continuePendingEvaluation(1 + pick(4));
                    break;
            }
            // The edit joined the loading instead of finishing it.
            if (edit && wasLoading) ASSERT_TRUE(lines->isLoading()) << log;
            // A line shown as evaluated has the answer of the whole read.
            ASSERT_EQ(lines->countOfLines(), whole->countOfLines()) << log;
            for (uint64_t i = 0; i < lines->countOfLines(); ++i) {
                const std::shared_ptr<NCLine> line = lines->lineAtIndex(i);
                if (!line->isEvaluated()) continue;
                ASSERT_EQ(answerText(line->result()), answerText(whole->lineAtIndex(i)->result()))
                    << "line " << i << " after\n"
                    << log;
            }
        }
        queue->runPending();
        ASSERT_FALSE(lines->isLoading()) << log;
        ASSERT_FALSE(lines->hasPendingEvaluation()) << log;
        ASSERT_EQ(lines->countOfLines(), whole->countOfLines()) << log;
        for (uint64_t i = 0; i < whole->countOfLines(); ++i) {
            ASSERT_EQ(utf8(lines->lineAtIndex(i)->expressionString().value_or(u"")),
                      utf8(whole->lineAtIndex(i)->expressionString().value_or(u"")))
                << "line " << i << " after\n"
                << log;
            ASSERT_EQ(answerText(lines->lineAtIndex(i)->result()),
                      answerText(whole->lineAtIndex(i)->result()))
                << "line " << i << " after\n"
                << log;
        }
        EXPECT_EQ(answerText(NCLineCollectionStatistics(lines).getStatistic(NCStatisticTypeSum)),
                  answerText(NCLineCollectionStatistics(whole).getStatistic(NCStatisticTypeSum)))
            << log;
        std::string error;
        ASSERT_TRUE(whole->archiveToPath(path.string() + ".whole", {}, &error)) << error;
        ASSERT_TRUE(lines->archiveToPath(path.string() + ".staged", {}, &error)) << error;
        EXPECT_EQ(fileText(path.string() + ".staged"), fileText(path.string() + ".whole")) << log;
        // The final texts read afresh give the same answers.
        const std::shared_ptr<NCLineCollection> fresh =
            NCFile::initWithContentsOfFileAtPath(path.string() + ".staged")->lineCollection();
        ASSERT_TRUE(fresh);
        ASSERT_EQ(fresh->countOfLines(), lines->countOfLines()) << log;
        for (uint64_t i = 0; i < fresh->countOfLines(); ++i)
            ASSERT_EQ(answerText(lines->lineAtIndex(i)->result()),
                      answerText(fresh->lineAtIndex(i)->result()))
                << "line " << i << " read afresh after\n"
                << log;
    }
}

}  // namespace
