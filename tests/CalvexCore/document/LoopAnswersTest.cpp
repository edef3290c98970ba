// Lines that read each other in a loop, through declarations, line references or both, answer
// after any edit as the same text read afresh: no member reads what a member left in an
// earlier pass, however the loop came to be, was edited, broken or made again.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "FreshAnswers.h"
#include "MainQueue.h"
#include "NCLineCollection.h"
#include "TestRandom.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Few names and short reaches, so that most documents hold loops: declarations reading names
// declared below them or themselves, references up and down, by index, offset and number.
std::u16string loopyText(std::mt19937& random) {
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    static const char* const names[] = {"apple", "pear", "plum"};
    const std::string name = names[pick(3)], other = names[pick(3)];
    const std::string n = std::to_string(1 + pick(5));
    switch (pick(12)) {
        case 0:
            return u16(name + " = " + other + " + " + n);
        case 1:
            return u16(name + " = " + other + " * 2 + " + name);
        case 2:
            return u16(name + " = ") + NCExpression::absoluteLineReferenceTokenWithIndex(pick(7));
        case 3:
            return u16(name + " = ") +
                   NCExpression::relativeLineReferenceTokenWithOffset(pick(7) - 3) + u16(" + " + n);
        case 4:
            return u16(name + " * 2 + " + n);
        case 5:
            return NCExpression::relativeLineReferenceTokenWithOffset(pick(7) - 3) +
                   u16(" + " + name);
        case 6:
            return NCExpression::absoluteLineReferenceTokenWithIndex(pick(7)) + u" * 3";
        case 7:
            return u16("line" + n + " + " + name);
        case 8:
            return u16(name + " = line" + n + " + 1");
        case 9:
            return u16(n + " kg");
        case 10:
            return NCExpression::fixedRelativeLineReferenceTokenWithOffset(pick(5) - 2) +
                   u16(" + " + other);
        default:
            return u"";
    }
}

std::vector<std::u16string> textsOf(NCLineCollection& lines) {
    std::vector<std::u16string> texts;
    for (uint64_t i = 0; i < lines.countOfLines(); ++i)
        texts.push_back(lines.lineAtIndex(i)->expressionString().value_or(u""));
    return texts;
}

std::vector<std::string> shownAnswersOf(NCLineCollection& lines) {
    std::vector<std::string> answers;
    for (uint64_t i = 0; i < lines.countOfLines(); ++i)
        answers.push_back(utf8(lines.lineAtIndex(i)->formattedResult()));
    return answers;
}

std::vector<std::string> freshShownAnswers(const std::vector<std::u16string>& texts) {
    NCLineCollection lines(sharedRealEnvironment());
    lines.beginBatchUpdate();
    for (const auto& text : texts) lines.addLine(NCLine::lineWithExpressionString(text));
    lines.endBatchUpdate();
    return shownAnswersOf(lines);
}

// One edit as the user makes it, and the edit that takes it back.
struct Edit {
    enum Kind { Type, Insert, Remove, Paste, Reevaluate } kind;
    uint64_t index = 0;
    std::vector<std::u16string> before, after;  // the texts at the index, replaced
};

void apply(NCLineCollection& lines, const Edit& edit, bool undo) {
    const std::vector<std::u16string>& from = undo ? edit.after : edit.before;
    const std::vector<std::u16string>& to = undo ? edit.before : edit.after;
    switch (edit.kind) {
        case Edit::Type:
            lines.lineAtIndex(edit.index)->setExpressionString(to.front());
            return;
        case Edit::Insert:
        case Edit::Remove:
            if (to.size() > from.size())
                lines.insertLine(NCLine::lineWithExpressionString(to.front()), edit.index);
            else
                lines.removeLineAtIndex(edit.index);
            return;
        case Edit::Paste: {
            // Pasted over a run of lines: one batch that rewrites, adds and removes lines.
            lines.beginBatchUpdate();
            const size_t kept = std::min(from.size(), to.size());
            for (size_t i = 0; i < kept; ++i)
                lines.lineAtIndex(edit.index + i)->setExpressionString(to[i]);
            for (size_t i = kept; i < to.size(); ++i)
                lines.insertLine(NCLine::lineWithExpressionString(to[i]), edit.index + i);
            for (size_t i = kept; i < from.size(); ++i) lines.removeLineAtIndex(edit.index + kept);
            lines.endBatchUpdate();
            return;
        }
        case Edit::Reevaluate:
            lines.evaluateAllLinesWithReportingMode(0);
            return;
    }
}

Edit randomEdit(std::mt19937& random, NCLineCollection& lines) {
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const std::vector<std::u16string> texts = textsOf(lines);
    const uint64_t count = texts.size();
    Edit edit;
    switch (pick(8)) {
        case 0:
            edit.kind = Edit::Insert;
            edit.index = pick(count + 1);
            edit.after = {loopyText(random)};
            return edit;
        case 1:
            if (count > 1) {
                edit.kind = Edit::Remove;
                edit.index = pick(count);
                edit.before = {texts[edit.index]};
                return edit;
            }
            break;
        case 2:
        case 3: {
            edit.kind = Edit::Paste;
            edit.index = pick(count + 1);
            const uint64_t replaced = std::min<uint64_t>(pick(4), count - edit.index);
            edit.before.assign(texts.begin() + static_cast<std::ptrdiff_t>(edit.index),
                               texts.begin() + static_cast<std::ptrdiff_t>(edit.index + replaced));
            for (uint64_t i = 0, pasted = 1 + pick(3); i < pasted; ++i)
                edit.after.push_back(loopyText(random));
            return edit;
        }
        case 4:
            edit.kind = Edit::Reevaluate;
            return edit;
        default:
            break;
    }
    edit.kind = Edit::Type;
    edit.index = pick(count);
    edit.before = {texts[edit.index]};
    edit.after = {loopyText(random)};
    return edit;
}

// Edits at random, each made after `beforeEdit` and followed by `settle`; once `settle` answers
// that nothing is left pending, the answers are those of the same text read afresh.
using Step = std::function<bool(NCLineCollection&, std::mt19937&)>;
void editAtRandom(uint32_t ownSeed, const Step& beforeEdit, const Step& settle) {
    const uint32_t seed = test_random::seed(ownSeed);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    for (int round = 0, rounds = test_random::rounds(12); round < rounds; ++round) {
        NCLineCollection lines(sharedRealEnvironment());
        lines.beginBatchUpdate();
        for (uint64_t i = 0, count = 3 + pick(6); i < count; ++i)
            lines.addLine(NCLine::lineWithExpressionString(loopyText(random)));
        lines.endBatchUpdate();
        settle(lines, random);
        std::vector<Edit> done;
        std::string history;
        for (int step = 0; step < 16; ++step) {
            // Now and then the last edits are taken back, each in its turn.
            const bool undo = !done.empty() && pick(4) == 0;
            const Edit edit = undo ? done.back() : randomEdit(random, lines);
            if (undo)
                done.pop_back();
            else
                done.push_back(edit);
            std::string previous;
            for (const auto& text : textsOf(lines)) previous += "  " + utf8(text) + "\n";
            beforeEdit(lines, random);
            apply(lines, edit, undo);
            const bool settled = settle(lines, random);
            history += (undo ? "undo " : "") + std::to_string(static_cast<int>(edit.kind)) +
                       " at " + std::to_string(edit.index) +
                       (settled ? "\n" : " (lines left pending)\n");
            for (const auto& text : edit.after) history += "    " + utf8(text) + "\n";
            if (!settled) continue;
            const std::vector<std::u16string> texts = textsOf(lines);
            std::string document;
            for (const auto& text : texts) document += "  " + utf8(text) + "\n";
            ASSERT_EQ(shownAnswersOf(lines), freshShownAnswers(texts))
                << "round " << round << " step " << step << "\n"
                << history << "from\n"
                << previous << "to\n"
                << document;
        }
    }
}

TEST(LoopAnswers, EditsOfLinesReadingEachOtherAnswerAsTheTextReadAfresh) {
    const Step nothing = [](NCLineCollection&, std::mt19937&) { return true; };
    editAtRandom(20261214, nothing, nothing);
}

// The same under a budget: each edit's pass evaluates a few lines and leaves the rest pending,
// some slices run, and the next edit joins its lines to those still pending.
TEST(LoopAnswers, EditsInSlicesAnswerAsTheTextReadAfresh) {
    auto clock = std::make_shared<ManualClock>(1000);
    auto queue = std::make_shared<ManualMainQueue>(clock);
    // Every line evaluated takes a second of the clock.
    NCLineCollection::setPreEvaluationBlock([clock](NCLine&) { clock->advance(1); });
    auto pick = [](std::mt19937& random, uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    editAtRandom(
        20261215,
        [&](NCLineCollection& lines, std::mt19937& random) {
            const double pass = 1.0 + static_cast<double>(pick(random, 3));
            lines.setEvaluationBudget(NCEvaluationBudget{queue, pass, 1.0});
            return true;
        },
        [&](NCLineCollection& lines, std::mt19937& random) {
            lines.setEvaluationBudget(std::nullopt);
            for (uint64_t slices = pick(random, 3); slices > 0; --slices)
                lines.continuePendingEvaluation(1.0 + static_cast<double>(pick(random, 3)));
            // Half the time the next edit finds the lines still pending and joins them.
            if (pick(random, 2) == 0) lines.finishPendingEvaluation();
            return !lines.hasPendingEvaluation();
        });
    NCLineCollection::setPreEvaluationBlock(nullptr);
}

}  // namespace
