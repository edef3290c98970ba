// Lines inserted and removed one at a time, each processed at once, leave every answer as a
// document loaded afresh from the same texts would give it: the graph, the variables and the
// parsed forms kept up to date by the edits agree with those built from scratch.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "FreshAnswers.h"
#include "NCDependencyGraph.h"
#include "NCEvaluator.h"
#include "NCLineCollection.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool declares(const std::u16string& text) { return text.find(u" = ") != std::u16string::npos; }

// Numbers, uses of two names, references of both kinds (some pointing past either end of the
// document or at their own line) and, when asked for, declarations of the names.
std::u16string randomText(std::mt19937& random, bool declarations) {
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const std::string n = std::to_string(1 + pick(9));
    int kind = pick(9);
    while (!declarations && (kind == 1 || kind == 2 || kind == 7)) kind = pick(9);
    switch (kind) {
        case 0:
            return u16(n);
        case 1:
            return u16("a = " + n);
        case 2:
            return u16("b = a + " + n);
        case 3:
            return u16("a * " + n);
        case 4:
            return u16("b + a");
        case 5:
            return NCExpression::relativeLineReferenceTokenWithOffset(pick(9) - 6) + u" + 1";
        case 6:
            return NCExpression::absoluteLineReferenceTokenWithIndex(pick(14)) + u" * 2";
        case 7:
            return u16("a = a + " + n);
        default:
            return u"";
    }
}

// Inserts, removes, changes, splits and joins lines at random (Return at a line's end or in a
// declaration's value, and its undoing, among them) and compares every answer with the
// document loaded afresh. With `declarations` the edited lines may declare, redeclare or stop
// declaring the names, so the lines after them change meaning; without, the declarations of the
// starting document stand while the lines around them move.
void editAtRandom(uint32_t defaultSeed, bool declarations) {
    const uint32_t seed = test_random::seed(defaultSeed);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    std::vector<std::u16string> texts;
    for (int i = 0; i < 12; ++i) texts.push_back(randomText(random, true));
    NCLineCollection lines(sharedRealEnvironment());
    lines.beginBatchUpdate();
    for (const auto& text : texts) lines.addLine(NCLine::lineWithExpressionString(text));
    lines.endBatchUpdate();

    // A new line typed into the line at the index, its text cut between the two.
    const auto split = [&](uint64_t at, const std::u16string& head, const std::u16string& tail) {
        texts[at] = head;
        texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at) + 1, tail);
        lines.beginBatchUpdate();
        lines.insertLine(NCLine::lineWithExpressionString(u""), at + 1);
        lines.lineAtIndex(at)->setExpressionString(head);
        lines.lineAtIndex(at + 1)->setExpressionString(tail);
        lines.endBatchUpdate();
    };
    for (int step = 0, steps = test_random::rounds(400); step < steps; ++step) {
        const uint64_t count = texts.size();
        std::vector<uint64_t> editable;
        for (uint64_t i = 0; i < count; ++i)
            if (declarations || !declares(texts[i])) editable.push_back(i);
        const uint64_t kind = editable.empty() ? 0 : count > 24 ? 1 : pick(8);
        std::string what;
        if (kind == 0) {
            const uint64_t at = pick(count + 1);
            const std::u16string text = randomText(random, declarations);
            what = "insert at " + std::to_string(at) + ": " + utf8(text);
            texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), text);
            if (at == count && pick(2))
                lines.addLine(NCLine::lineWithExpressionString(text));
            else
                lines.insertLine(NCLine::lineWithExpressionString(text), at);
        } else if (kind == 1) {
            const uint64_t at = editable[pick(editable.size())];
            what = "remove at " + std::to_string(at);
            texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(at));
            lines.removeLineAtIndex(at);
        } else if (kind == 3) {
            // A new line typed in the middle of another: its text split between the two.
            const uint64_t at = editable[pick(editable.size())];
            const std::u16string head = randomText(random, declarations);
            const std::u16string tail = randomText(random, declarations);
            what = "split " + std::to_string(at) + ": " + utf8(head) + " | " + utf8(tail);
            split(at, head, tail);
        } else if (kind == 5 || kind == 6) {
            // Return at the end of a line, which is written again as it was, or inside a
            // declaration, which keeps its name and gets a shorter value.
            const uint64_t at = editable[pick(editable.size())];
            const size_t equals = texts[at].find(u" = ");
            std::u16string head = texts[at];
            if (kind == 6 && equals != std::u16string::npos)
                head = texts[at].substr(0, equals) + u" = " + u16(std::to_string(1 + pick(9)));
            const std::u16string tail = kind == 6 ? u16(std::to_string(pick(90))) : u"";
            what = "return in " + std::to_string(at) + ": " + utf8(head) + " | " + utf8(tail);
            split(at, head, tail);
        } else if (kind == 7 && editable.front() + 1 < count) {
            // That undone: the line after one written again as it was taken away.
            const uint64_t at = editable[pick(editable.size())];
            if (at + 1 >= count || declares(texts[at + 1])) continue;
            what = "unreturn " + std::to_string(at);
            texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(at) + 1);
            lines.beginBatchUpdate();
            lines.lineAtIndex(at)->setExpressionString(texts[at]);
            lines.removeLineAtIndex(at + 1);
            lines.endBatchUpdate();
        } else if (kind == 4 && editable.front() + 1 < count) {
            // A line joined to the one before it.
            const uint64_t at = editable[pick(editable.size())];
            const uint64_t next = std::min<uint64_t>(at + 1, count - 1);
            if (next == at) continue;
            const std::u16string joined = randomText(random, declarations);
            what = "join " + std::to_string(at) + ": " + utf8(joined);
            texts[at] = joined;
            texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(next));
            lines.beginBatchUpdate();
            lines.lineAtIndex(at)->setExpressionString(joined);
            lines.removeLineAtIndex(next);
            lines.endBatchUpdate();
        } else if (kind == 2 && editable.size() > 1) {
            // Several lines written anew in one step, as references rewritten after a line
            // came or went are.
            lines.beginBatchUpdate();
            for (uint64_t i = 0, n = 2 + pick(3); i < n; ++i) {
                const uint64_t at = editable[pick(editable.size())];
                texts[at] = randomText(random, declarations);
                what += "edit at " + std::to_string(at) + ": " + utf8(texts[at]) + "; ";
                lines.lineAtIndex(at)->setExpressionString(texts[at]);
            }
            lines.endBatchUpdate();
        } else {
            const uint64_t at = editable[pick(editable.size())];
            texts[at] = randomText(random, declarations);
            what = "edit at " + std::to_string(at) + ": " + utf8(texts[at]);
            lines.lineAtIndex(at)->setExpressionString(texts[at]);
        }
        SCOPED_TRACE("step " + std::to_string(step) + ", " + what);
        std::string document;
        for (const auto& text : texts) document += utf8(text) + "\n";
        ASSERT_EQ(answersOf(lines), freshAnswers(texts)) << document;
        // Each line reading a name depends on the declaration governing it, as found afresh
        // (the edited graph may keep edges a fresh one lacks until their lines are rebuilt).
        NCLineCollection fresh(sharedRealEnvironment());
        fresh.beginBatchUpdate();
        for (const auto& text : texts) fresh.addLine(NCLine::lineWithExpressionString(text));
        fresh.endBatchUpdate();
        for (uint64_t i = 0; i < texts.size(); ++i) {
            const NSIndexSet readers = fresh.lineIndexesDirectlyDependingOnIndexesInRange(
                {i, 1}, NBFDependencyTypeVariable);
            const NSIndexSet edited = lines.lineIndexesDirectlyDependingOnIndexesInRange(
                {i, 1}, NBFDependencyTypeVariable);
            for (uint64_t reader : readers.indexes())
                ASSERT_TRUE(edited.containsIndex(reader))
                    << "line " << reader << " reads line " << i << "\n"
                    << document;
        }
    }
}

TEST(LineInsertionRemoval, SingleEditsAnswerAsADocumentLoadedAfresh) {
    editAtRandom(20261210, false);
}

TEST(LineInsertionRemoval, EditsOfDeclarationsAnswerAsADocumentLoadedAfresh) {
    editAtRandom(20261211, true);
}

TEST(LineInsertionRemoval, LinesAddedOneByOneAnswerAsWhenAddedTogether) {
    const uint32_t seed = test_random::seed(1210);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    std::vector<std::u16string> texts;
    NCLineCollection lines(sharedRealEnvironment());
    for (int i = 0, count = test_random::rounds(60); i < count; ++i) {
        texts.push_back(randomText(random, true));
        lines.addLine(NCLine::lineWithExpressionString(texts.back()));
    }
    EXPECT_EQ(answersOf(lines), freshAnswers(texts));
}

// Removing a declaration moves a reference onto its own line, and the first declaration of
// the name now governs the lines the removed one did.
TEST(LineInsertionRemoval, ReferenceMovedOntoItsOwnLineAndDeclarationRemoved) {
    const std::u16string toLine7 = NCExpression::absoluteLineReferenceTokenWithIndex(7) + u" * 2";
    std::vector<std::u16string> texts = {u"a = 2", u"1",         u"a = 7", u"9",   u"a * 5",
                                         u"5",     u"b = a + 4", u"a * 5", toLine7};
    NCLineCollection lines(sharedRealEnvironment());
    lines.beginBatchUpdate();
    for (const auto& text : texts) lines.addLine(NCLine::lineWithExpressionString(text));
    lines.endBatchUpdate();
    ASSERT_EQ(answersOf(lines)[8], "70");

    lines.removeLineAtIndex(2);
    texts.erase(texts.begin() + 2);
    const std::vector<std::string> answers = answersOf(lines);
    EXPECT_EQ(answers, freshAnswers(texts));
    EXPECT_EQ(answers[3], "10");
    EXPECT_EQ(answers[7], "-");
}

// A reference too far past the last line to have an edge in the graph comes within its bound
// as lines come in below it, one by one or together: once the line it names is there, and when
// that line changes, the reference's line answers as the same texts read afresh.
TEST(LineInsertionRemoval, AReferenceFarPastTheEndFollowsTheDocumentGrowingToReachIt) {
    // Line 1004 (index 1003) is a thousand lines past the end of the three-line document.
    const uint64_t target = 1003;
    const struct Row {
        const char* what;
        std::u16string reference;
        bool oneByOne;
    } rows[] = {
        {"absolute, one by one", NCExpression::absoluteLineReferenceTokenWithIndex(target), true},
        {"absolute, together", NCExpression::absoluteLineReferenceTokenWithIndex(target), false},
        {"relative, together", NCExpression::relativeLineReferenceTokenWithOffset(target), false},
        {"by line number, one by one", u"line1004", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::u16string> texts = {row.reference + u" + 1", u"5", u"6"};
        NCLineCollection lines(sharedRealEnvironment());
        lines.beginBatchUpdate();
        for (const auto& text : texts) lines.addLine(NCLine::lineWithExpressionString(text));
        lines.endBatchUpdate();
        if (!row.oneByOne) lines.beginBatchUpdate();
        for (uint64_t i = 0; texts.size() <= target; ++i) {
            const std::u16string text = u16(std::to_string(7 + i % 5));
            lines.insertLine(NCLine::lineWithExpressionString(text), 2);
            texts.insert(texts.begin() + 2, text);
        }
        if (!row.oneByOne) lines.endBatchUpdate();
        EXPECT_EQ(answersOf(lines), freshAnswers(texts));
        lines.lineAtIndex(target)->setExpressionString(u"40");
        texts[target] = u"40";
        const std::vector<std::string> answers = answersOf(lines);
        EXPECT_EQ(answers, freshAnswers(texts));
        EXPECT_EQ(answers[0], "41");
    }
}

}  // namespace
