// Runs of lines coming and going at once (lines pasted, cut, deleted, moved elsewhere, and such
// an edit undone) in a document of variables, units and references up and down: after each
// edit every line's text and answer and the document's variables are those of the same texts
// read afresh, and an edit that declares nothing evaluates and reads again only the lines it
// concerns (those that came, the line after those that went, the edited ones, the lines whose
// references may reach across the run, and every line depending on any of them), never the
// whole document.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "FreshAnswers.h"
#include "NCLineCollection.h"
#include "NCLineCollectionVariable.h"
#include "NCWrittenLineReferences.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The farthest relative offset a line writes.
constexpr int64_t kReach = 12;

// A line of a working document; a declaration only when `declarations`. Relative references
// point up and down; now and then one is absolute or by line number, within `count` lines.
std::u16string randomLine(std::mt19937& random, uint64_t count, bool declarations) {
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const std::string n = std::to_string(1 + pick(9));
    const auto relative = [](int64_t offset) {
        return NCExpression::relativeLineReferenceTokenWithOffset(offset);
    };
    switch (pick(declarations ? 18 : 14)) {
        case 0:
            return u16(n + " * 3 + 4");
        case 1:
            return u"rent / 3 + food";
        case 2:
            return u16(n + " km + 300 m");
        case 3:
            return u16(n + " h + 20 min");
        case 4:
            return relative(-1 - int64_t(pick(4))) + u" * 2";
        case 5:
            return relative(1 + int64_t(pick(3))) + u" + " + u16(n);
        case 6:
            return relative(-3) + u" + " + relative(-int64_t(pick(kReach)) - 1);
        case 7:
            return u"total * 2 + trip";
        case 8:
            return u"// a note";
        case 9:
            return u16("@ Week " + n);
        case 10:
            return u"";
        case 11:
            // Now and then a reference by the place of its target.
            if (pick(4) == 0)
                return NCExpression::absoluteLineReferenceTokenWithIndex(pick(count + 2)) + u" + " +
                       u16(n);
            return u16("hourly * " + n);
        case 12:
            if (pick(4) == 0) return u16("line" + std::to_string(1 + pick(count + 1)) + " * " + n);
            return u16("fare * " + n + " km");
        case 13:
            return u16("rent + " + n);
        case 14:
            return u16("rent = 90" + n);
        case 15:
            return u16("food = rent / " + n);
        case 16:
            return u"total = food + " + relative(-2);
        default:
            return u16("trip = " + n + " km");
    }
}

bool declares(const NCLine& line) {
    return line.lineType() == NCLineExpressionTypeVariableDeclaration;
}

std::vector<std::u16string> textsOf(NCLineCollection& lines) {
    std::vector<std::u16string> texts;
    for (const auto& line : lines.lines()) texts.push_back(std::u16string(line->expressionText()));
    return texts;
}

// Each line variable of the document: its name, the lines declaring it, and its value at
// every line, by name.
std::vector<std::string> variablesOf(NCLineCollection& lines) {
    std::vector<std::string> variables;
    for (const auto& member : lines.variables()->variables()) {
        auto variable = std::dynamic_pointer_cast<NCLineCollectionVariable>(member);
        if (!variable) continue;
        std::string row = utf8(variable->name()) + " declared on";
        for (uint64_t owner : variable->ownerIndexes()) row += " " + std::to_string(owner);
        row += ", values";
        for (uint64_t i = 0; i < lines.countOfLines(); ++i)
            row += " " + utf8(variable->valueForLineAtIndex(i));
        variables.push_back(row);
    }
    std::sort(variables.begin(), variables.end());
    return variables;
}

// One edit of a run of lines, kept to be undone.
struct RunEdit {
    bool inserted = false;  // else removed
    uint64_t at = 0;
    std::vector<std::u16string> texts;  // of the lines of the run
    // A line edited with the run (a paste in the middle of a line, a join), by its index
    // after the edit, and its texts before and after.
    std::optional<uint64_t> edited;
    std::u16string editedBefore, editedAfter;
};

class LineRunShift : public testing::Test {
  protected:
    void SetUp() override {
        NCLineCollection::setPreEvaluationBlock([this](NCLine& line) {
            if (counting) evaluated.insert(line.index());
        });
    }
    void TearDown() override { NCLineCollection::setPreEvaluationBlock(nullptr); }

    bool counting = false;
    std::set<uint64_t> evaluated;
};

// The edit made in one batch, as the document's controller makes it: lines inserted empty and
// then given their texts (or removed from the last), then the edited line's text.
void apply(NCLineCollection& lines, const RunEdit& edit) {
    lines.beginBatchUpdate();
    if (edit.inserted) {
        for (size_t i = 0; i < edit.texts.size(); ++i)
            lines.insertLine(NCLine::lineWithExpressionString(u""), edit.at + i);
        for (size_t i = 0; i < edit.texts.size(); ++i)
            lines.lineAtIndex(edit.at + i)->setExpressionString(edit.texts[i]);
    } else {
        for (size_t i = edit.texts.size(); i-- > 0;) lines.removeLineAtIndex(edit.at + i);
    }
    if (edit.edited) lines.lineAtIndex(*edit.edited)->setExpressionString(edit.editedAfter);
    lines.endBatchUpdate();
}

// The same edit taken back. The line after the lines that went stands after them again.
RunEdit reversal(const RunEdit& edit) {
    RunEdit back = edit;
    back.inserted = !edit.inserted;
    if (edit.edited && back.inserted) back.edited = *edit.edited + edit.texts.size();
    back.editedBefore = edit.editedAfter;
    back.editedAfter = edit.editedBefore;
    return back;
}

TEST_F(LineRunShift, RunsOfLinesAnswerAsReadAfreshAndReadOnlyTheLinesTheyConcern) {
    const uint32_t seed = test_random::seed(20261215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const auto newDocument = [&] {
        auto lines = std::make_shared<NCLineCollection>(sharedRealEnvironment());
        lines->beginBatchUpdate();
        lines->addLine(NCLine::lineWithExpressionString(u"hourly = 24"));
        lines->addLine(NCLine::lineWithExpressionString(u"fare = 0.30"));
        for (int i = 0; i < 298; ++i)
            lines->addLine(NCLine::lineWithExpressionString(randomLine(random, 300, true)));
        lines->endBatchUpdate();
        return lines;
    };
    std::shared_ptr<NCLineCollection> lines = newDocument();
    std::vector<RunEdit> undoable;
    int counted = 0, soundRoad = 0, undos = 0;
    uint64_t boundLines = 0, documentLines = 0;
    for (int step = 0, steps = test_random::rounds(120); step < steps; ++step) {
        uint64_t count = lines->countOfLines();
        if (count < 120 || count > 600) {
            lines = newDocument();
            undoable.clear();
            continue;
        }
        RunEdit edit;
        std::string what;
        const uint64_t choice = pick(10);
        if (choice < 2 && !undoable.empty()) {
            edit = reversal(undoable.back());
            undoable.pop_back();
            what = "undo";
            ++undos;
        } else {
            const uint64_t run = 2 + pick(49);
            edit.inserted = choice % 2 == 0 || count < run + 2;
            // Lines that declare come or go now and then: the pass must read them anew.
            const bool declarations = pick(5) == 0;
            if (edit.inserted) {
                edit.at = pick(count + 1);
                for (uint64_t i = 0; i < run; ++i)
                    edit.texts.push_back(randomLine(random, count, declarations));
            } else {
                edit.at = pick(count - run + 1);
                for (uint64_t i = 0; i < run; ++i)
                    edit.texts.push_back(
                        std::u16string(lines->lineAtIndex(edit.at + i)->expressionText()));
            }
            // A paste into the middle of a line rewrites the line above the run; a join, the
            // line after the lines that went. Its text keeps declaring nothing, unless the
            // run brings declarations.
            const uint64_t countAfter = edit.inserted ? count + run : count - run;
            const std::optional<uint64_t> editable =
                edit.inserted
                    ? (edit.at > 0 ? std::optional<uint64_t>(edit.at - 1) : std::nullopt)
                    : (edit.at < countAfter ? std::optional<uint64_t>(edit.at) : std::nullopt);
            if (editable && pick(2) == 0) {
                const uint64_t before = edit.inserted ? *editable : *editable + run;
                std::shared_ptr<NCLine> line = lines->lineAtIndex(before);
                if (declarations || !declares(*line)) {
                    edit.edited = editable;
                    edit.editedBefore = std::u16string(line->expressionText());
                    edit.editedAfter = randomLine(random, count, declarations);
                }
            }
            what = std::string(edit.inserted ? "paste of " : "cut of ") + std::to_string(run) +
                   " lines at " + std::to_string(edit.at);
            undoable.push_back(edit);
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);

        // Whether the edit declares nothing: none of its lines declares, before or after.
        bool declaresNothing = true;
        if (!edit.inserted)
            for (size_t i = 0; i < edit.texts.size(); ++i)
                declaresNothing &= !declares(*lines->lineAtIndex(edit.at + i));
        const std::vector<std::shared_ptr<NCLine>> before = lines->lines();
        std::map<const NCLine*, const void*> parsedBefore;
        for (const auto& line : before)
            parsedBefore[line.get()] =
                line->lineExpression() ? line->lineExpression()->parsedExpression().get() : nullptr;
        if (edit.edited) {
            // Where the edited line stands before the edit.
            const uint64_t run = edit.texts.size();
            const uint64_t at = *edit.edited < edit.at ? *edit.edited
                                : edit.inserted        ? *edit.edited - run
                                                       : *edit.edited + run;
            declaresNothing &= !declares(*lines->lineAtIndex(at));
        }

        evaluated.clear();
        counting = true;
        apply(*lines, edit);
        counting = false;
        std::set<uint64_t> parsed;
        for (const auto& line : lines->lines()) {
            auto found = parsedBefore.find(line.get());
            const void* now =
                line->lineExpression() ? line->lineExpression()->parsedExpression().get() : nullptr;
            if (found == parsedBefore.end() || (now && found->second != now))
                parsed.insert(line->index());
        }
        count = lines->countOfLines();
        if (edit.inserted)
            for (size_t i = 0; i < edit.texts.size(); ++i)
                declaresNothing &= !declares(*lines->lineAtIndex(edit.at + i));
        if (edit.edited) declaresNothing &= !declares(*lines->lineAtIndex(*edit.edited));

        // The same texts read afresh.
        const std::vector<std::u16string> texts = textsOf(*lines);
        NCLineCollection fresh(sharedRealEnvironment());
        fresh.beginBatchUpdate();
        for (const auto& text : texts) fresh.addLine(NCLine::lineWithExpressionString(text));
        fresh.endBatchUpdate();
        ASSERT_EQ(texts.size(),
                  before.size() + (edit.inserted ? 1 : -1) * int64_t(edit.texts.size()));
        if (edit.inserted)
            for (size_t i = 0; i < edit.texts.size(); ++i)
                ASSERT_EQ(utf8(texts[edit.at + i]), utf8(edit.texts[i]));
        const std::vector<std::string> answers = answersOf(*lines);
        const std::vector<std::string> freshOnes = answersOf(fresh);
        for (size_t i = 0; i < texts.size(); ++i)
            ASSERT_EQ(answers[i], freshOnes[i]) << "line " << i << ": " << utf8(texts[i]);
        ASSERT_EQ(variablesOf(*lines), variablesOf(fresh));
        if (!declaresNothing) {
            ++soundRoad;
            continue;
        }

        // The lines the edit concerns, and every line depending on them.
        NSIndexSet concerned;
        const uint64_t run = edit.texts.size();
        const uint64_t runEnd = edit.inserted ? edit.at + run : edit.at;
        if (edit.at < count) concerned.addIndexesInRange({edit.at, runEnd - edit.at + 1});
        if (edit.edited) concerned.addIndex(*edit.edited);
        const auto addClipped = [&](int64_t from, int64_t to) {
            from = std::max<int64_t>(from, 0);
            to = std::min<int64_t>(to, int64_t(count));
            if (to > from) concerned.addIndexesInRange({uint64_t(from), uint64_t(to - from)});
        };
        addClipped(int64_t(edit.at) - kReach, int64_t(runEnd) + kReach + 1);
        // References near the ends may reach past them, and references by place anywhere.
        addClipped(0, kReach);
        addClipped(int64_t(count) - kReach, int64_t(count));
        for (uint64_t i = 0; i < count; ++i)
            if (NCMayHoldPlacedLineReferences(texts[i], u"line")) concerned.addIndex(i);
        concerned.removeIndexesInRange({count, NSNotFound - count});
        NSIndexSet bound = concerned;
        bound.addIndexes(fresh.indexesOfLinesDependingOnLinesAtIndexes(concerned));
        for (uint64_t line : evaluated)
            EXPECT_TRUE(bound.containsIndex(line))
                << "line " << line << " evaluated: " << utf8(texts[std::min(line, count - 1)]);
        for (uint64_t line : parsed)
            EXPECT_TRUE(bound.containsIndex(line))
                << "line " << line << " read again: " << utf8(texts[std::min(line, count - 1)]);
        if (HasFailure()) return;
        ++counted;
        boundLines += bound.count();
        documentLines += count;
    }
    // Edits of every kind were made, and the lines an edit concerns are few enough in the
    // documents drawn that an edit reading every line could not pass for one that does not.
    EXPECT_GT(counted, test_random::rounds(120) / 3);
    EXPECT_GT(soundRoad, test_random::rounds(120) / 20);
    EXPECT_GT(undos, test_random::rounds(120) / 20);
    EXPECT_LT(boundLines * 2, documentLines);
}

}  // namespace
