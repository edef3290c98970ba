// A long document's edits evaluate their own lines within a short pass and leave the rest to
// later slices. Meanwhile the answer column shows each line's answer as the line holds it: a
// line the edit did not touch (its text the same, but for the line numbers its references
// name) had an answer before the edit and must show one after it, at once, for every kind of
// edit the window makes: Return, a join, a paste, a cut, an undo, a redo and Replace All; a
// line the edit brought in is answered with it. Once the slices are done, every answer is a
// fresh document's.
#include <gtest/gtest.h>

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
#include "NKLineReferenceTokens.h"
#include "RandomSheetLines.h"
#include "TestRandom.h"

namespace {

std::u16string u16(const std::string& text) { return asciiU16(text); }

std::string utf8(const std::u16string& text) { return asciiUtf8(text); }

// A line's text with each reference one character, as the text view shows a token: what the
// user reads of it, whichever line number the reference names.
std::u16string masked(std::u16string text) {
    const NCExpressionTokenArray tokens =
        NKLineReferenceTokensOfTypeInString(NCLineReferenceTypeAll, text);
    for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
        const NSRange range = (*token)->range();
        if (NSMaxRange(range) <= text.size()) text.replace(range.location, range.length, u"\uFFFC");
    }
    return text;
}

std::u16string randomLine(std::mt19937& random, int index) {
    return randomSheetLine(random, index, false);
}

enum class EditKind { Return, Join, Paste, Cut, Typing, Undo, Redo, ReplaceAll, Count };

const char* nameOf(EditKind kind) {
    static const char* names[] = {"Return", "join", "paste", "cut",
                                  "typing", "undo", "redo",  "Replace All"};
    return names[static_cast<int>(kind)];
}

// What a line showed before an edit, by the line itself.
struct Shown {
    std::u16string text;  // masked
    bool answered = false;
};

class AnswersThroughEdits : public testing::Test {
  protected:
    void SetUp() override {
        startFoundation();
        clock = std::make_shared<ManualClock>(1000);
        queue = std::make_shared<ManualMainQueue>(clock);
        // A line takes a millisecond; the keystroke's pass below evaluates two, so that every kind
        // of edit (a redo, Replace All) leaves lines pending.
        NCLineCollection::setPreEvaluationBlock([this](NCLine&) { clock->advance(0.001); });
    }
    void TearDown() override { NCLineCollection::setPreEvaluationBlock(nullptr); }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<ManualMainQueue> queue;
};

TEST_F(AnswersThroughEdits, NoUntouchedLineLosesItsAnswerWhileTheRestArePending) {
    const uint32_t seed = test_random::seed(6502);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };

    std::vector<std::u16string> lines;
    for (int i = 0; i < 240; ++i) lines.push_back(randomLine(random, i));
    Session session(joinLines(lines));
    session.collection->evaluateLines();
    session.editing.setEvaluationBudget(NCEvaluationBudget{queue, 0.002, 0.008}, 100);

    std::vector<std::u16string> undoTexts, redoTexts;
    std::map<EditKind, int> checkedKinds;
    const int rounds = test_random::rounds(200);
    for (int round = 0; round < rounds; ++round) {
        const std::u16string before = session.rig.text.string();
        std::map<const NCLine*, Shown> shownBefore;
        // Held for the round: a line made by the edit never takes the place of one it removed.
        std::vector<std::shared_ptr<NCLine>> linesBefore;
        for (uint64_t i = 0; i < session.collection->countOfLines(); ++i) {
            const std::shared_ptr<NCLine>& line =
                linesBefore.emplace_back(session.collection->lineAtIndex(i));
            shownBefore[line.get()] = {masked(line->expressionString().value_or(u"")),
                                       line->shownResult() != nullptr};
        }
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

        EditKind kind = static_cast<EditKind>(pick(static_cast<uint64_t>(EditKind::Count)));
        if (kind == EditKind::Undo && (undoTexts.empty() || undoTexts.back() == before))
            kind = EditKind::Return;
        if (kind == EditKind::Redo && (redoTexts.empty() || redoTexts.back() == before))
            kind = EditKind::Join;
        std::string what = nameOf(kind);
        switch (kind) {
            case EditKind::Return: {
                const uint64_t at = position();
                session.edit({at, 0}, {at, 0}, u"\n");
                what += " at " + std::to_string(at);
                break;
            }
            case EditKind::Join: {
                const uint64_t at = lineStart(position());
                if (at == 0) continue;
                session.edit({at, 0}, {at - 1, 1}, u"");
                what += " at " + std::to_string(at);
                break;
            }
            case EditKind::Paste: {
                std::u16string pasted = u16(std::to_string(pick(50)));
                for (uint64_t n = 1 + pick(4); n > 0; --n)
                    pasted += u"\n" + randomLine(random, 0) + u" + " + u16(std::to_string(n));
                const uint64_t at = position();
                session.edit({at, 0}, {at, 0}, pasted);
                what += " at " + std::to_string(at);
                break;
            }
            case EditKind::Cut: {
                uint64_t from = position(), to = position();
                if (from > to) std::swap(from, to);
                to = std::min<uint64_t>(to, from + 120);
                while (to > from && inside[to]) --to;
                if (to == from) continue;
                session.edit({from, to - from}, {from, to - from}, u"");
                what += " of (" + std::to_string(from) + "," + std::to_string(to - from) + ")";
                break;
            }
            case EditKind::Typing: {
                const uint64_t at = position();
                session.edit({at, 0}, {at, 0}, u16(std::to_string(pick(10))));
                what += " at " + std::to_string(at);
                break;
            }
            case EditKind::Undo:
            case EditKind::Redo: {
                std::vector<std::u16string>& from = kind == EditKind::Undo ? undoTexts : redoTexts;
                std::vector<std::u16string>& to = kind == EditKind::Undo ? redoTexts : undoTexts;
                session.restore(from.back());
                from.pop_back();
                to.push_back(before);
                break;
            }
            case EditKind::ReplaceAll: {
                // A digit after a space for another wherever the user reads it, one edit per line
                // from the last line up, as the window makes them.
                const char16_t found = static_cast<char16_t>(u'1' + pick(9));
                const std::u16string replacement(
                    1, static_cast<char16_t>(u'1' + (found - u'1' + 1 + pick(8)) % 9));
                for (uint64_t at = before.size(); at-- > 1;)
                    if (before[at] == found && before[at - 1] == u' ' && !inside[at])
                        session.edit({at, 1}, {at, 1}, replacement);
                what += " of " + utf8(std::u16string(1, found)) + " by " + utf8(replacement);
                break;
            }
            case EditKind::Count:
                break;
        }
        if (kind != EditKind::Undo && kind != EditKind::Redo) {
            undoTexts.push_back(before);
            redoTexts.clear();
        }
        SCOPED_TRACE("round " + std::to_string(round) + ": " + what);
        ASSERT_EQ(session.collectionLines(), session.rig.metrics->lineStrings());

        // What the answer column shows now, before any slice ran.
        int untouched = 0;
        for (uint64_t i = 0; i < session.collection->countOfLines(); ++i) {
            const std::shared_ptr<NCLine> line = session.collection->lineAtIndex(i);
            const auto was = shownBefore.find(line.get());
            // A line the edit brought in (a few at a time here) is answered with the edit.
            if (was == shownBefore.end()) {
                EXPECT_NE(line->shownResult(), nullptr)
                    << "line " << i + 1 << " \"" << utf8(line->expressionString().value_or(u""))
                    << "\", brought in, shows no answer";
                continue;
            }
            if (!was->second.answered ||
                was->second.text != masked(line->expressionString().value_or(u"")))
                continue;
            ++untouched;
            EXPECT_NE(line->shownResult(), nullptr)
                << "line " << i + 1 << " \"" << utf8(line->expressionString().value_or(u""))
                << "\" shows no answer" << (line->isEvaluationPending() ? " (pending)" : "");
        }
        if (HasFailure()) return;
        if (untouched > 0 && session.collection->hasPendingEvaluation()) ++checkedKinds[kind];

        // Mostly the slices finish before the next edit; now and then the next edit comes first.
        if (pick(4) != 0 || round + 1 == rounds) {
            session.collection->finishPendingEvaluation();
            ASSERT_FALSE(session.collection->hasPendingEvaluation());
        }
        if (round % 25 == 24 || round + 1 == rounds) {
            session.collection->finishPendingEvaluation();
            NCLineCollection fresh;
            for (const std::u16string& text : session.collectionLines())
                fresh.addLine(NCLine::lineWithExpressionString(text));
            fresh.evaluateLines();
            for (uint64_t i = 0; i < fresh.countOfLines(); ++i)
                ASSERT_EQ(session.collection->lineAtIndex(i)->formattedResult(),
                          fresh.lineAtIndex(i)->formattedResult())
                    << "line " << i + 1;
        }
        // The document keeps a working length.
        if (session.collection->countOfLines() < 150) {
            const uint64_t end = session.rig.text.string().size();
            std::u16string more;
            for (int i = 0; i < 60; ++i) more += u"\n" + randomLine(random, 0);
            session.edit({end, 0}, {end, 0}, more);
            session.collection->finishPendingEvaluation();
            undoTexts.clear();
            redoTexts.clear();
        }
    }
    // Every kind of edit was checked while lines were pending.
    for (int kind = 0; kind < static_cast<int>(EditKind::Count); ++kind)
        EXPECT_GT(checkedKinds[static_cast<EditKind>(kind)], 0)
            << nameOf(static_cast<EditKind>(kind));
}

}  // namespace
