// Lines that come and go through the text (Return anywhere in a line, Backspace and Delete
// joining two lines, lines pasted, lines cut, a selection across lines deleted, and any of
// these undone and redone) in a document of variables, units and references of every kind:
// after each edit the lines hold the text's lines, and every answer is the one the same texts
// give when read afresh, so no reference that should have followed its line was missed and no
// line whose answer the edit changed was left unanswered. An undo or redo gives back the text
// exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "EditingSessionRig.h"
#include "FreshAnswers.h"
#include "NCExpression.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A line of a working document: declarations and their readers, units, notes, and references
// relative, absolute and by line number, some reaching past the document's ends. `count` is the
// document's length, which the absolute references aim within.
std::u16string randomLine(std::mt19937& random, uint64_t count) {
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const std::string n = std::to_string(1 + pick(9));
    switch (pick(14)) {
        case 0:
            return u16("rent = 90" + n);
        case 1:
            return u16("food = rent / " + n);
        case 2:
            return u16("rent / 3 + food");
        case 3:
            return u16("trip = " + n + " km * ") +
                   NCExpression::absoluteLineReferenceTokenWithIndex(1);
        case 4:
            return NCExpression::relativeLineReferenceTokenWithOffset(-1 - int64_t(pick(4))) +
                   u" * 2";
        case 5:
            return NCExpression::relativeLineReferenceTokenWithOffset(-3) + u" + " +
                   NCExpression::relativeLineReferenceTokenWithOffset(-int64_t(pick(12)) - 1);
        case 6:
            return u16("total = food + ") + NCExpression::relativeLineReferenceTokenWithOffset(-2);
        case 7:
            return NCExpression::absoluteLineReferenceTokenWithIndex(pick(count + 2)) + u" + " +
                   u16(n);
        case 8:
            return u16("line" + std::to_string(1 + pick(count + 1)) + " * " + n);
        case 9:
            return u16(n + " h + 20 min");
        case 10:
            return u"// a note";
        case 11:
            return u16("@ Week " + n);
        case 12:
            return u"";
        default:
            return u16(n + " * 3 + 4");
    }
}

// An edit as the text view reports it: the range replaced and its replacement; the selection
// is the range, as the view sets it before the edit is classified.
struct DrawnEdit {
    NSRange range{0, 0};
    std::u16string replacement;
    std::string what;
};

// An edit that makes lines come or go, or types on a line, drawn at random; none when the
// drawn kind does not fit the line drawn.
std::optional<DrawnEdit> drawEdit(std::mt19937& random, NKTextViewMetrics& metrics,
                                  const std::u16string& text) {
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const uint64_t count = metrics.countOfLines();
    const uint64_t line = pick(count);
    const NSRange lineRange = metrics.rangeOfLineAtIndex(line, false);
    const uint64_t lineEnd = NSMaxRange(lineRange);
    DrawnEdit edit;
    edit.range = {lineEnd, 0};
    switch (pick(8)) {
        case 0: {
            // Return at the line's end or before a space (never inside a reference).
            std::vector<uint64_t> places{lineEnd};
            for (uint64_t p = lineRange.location; p < lineEnd; ++p)
                if (text[p] == u' ') places.push_back(p);
            edit.range = {places[pick(places.size())], 0};
            edit.replacement = u"\n";
            edit.what = "Return";
            break;
        }
        case 1:
            // Backspace at the line's start joins it to the line above.
            if (line == 0) return std::nullopt;
            edit.range = {lineRange.location - 1, 1};
            edit.what = "Backspace";
            break;
        case 2:
            // Delete at the line's end joins the line below to it.
            if (line + 1 >= count) return std::nullopt;
            edit.range = {lineEnd, 1};
            edit.what = "Delete";
            break;
        case 3:
            for (uint64_t i = 0, n = 1 + pick(3); i < n; ++i)
                edit.replacement += u"\n" + randomLine(random, count);
            edit.what = "paste";
            break;
        case 4: {
            // Whole lines cut, from the line's start to a later line's start.
            const uint64_t last = std::min<uint64_t>(count - 1, line + 1 + pick(3));
            if (last == line) return std::nullopt;
            const uint64_t end = metrics.rangeOfLineAtIndex(last, false).location;
            edit.range = {lineRange.location, end - lineRange.location};
            edit.what = "cut";
            break;
        }
        case 5: {
            // A selection from the line's end or a space in it to a space or the start of a
            // later line, deleted.
            const uint64_t last = std::min<uint64_t>(count - 1, line + 1 + pick(3));
            if (last == line) return std::nullopt;
            std::vector<uint64_t> starts{lineEnd}, ends;
            for (uint64_t p = lineRange.location; p < lineEnd; ++p)
                if (text[p] == u' ') starts.push_back(p);
            const NSRange lastRange = metrics.rangeOfLineAtIndex(last, false);
            ends.push_back(lastRange.location);
            for (uint64_t p = lastRange.location; p < NSMaxRange(lastRange); ++p)
                if (text[p] == u' ') ends.push_back(p);
            const uint64_t start = starts[pick(starts.size())];
            edit.range = {start, ends[pick(ends.size())] - start};
            edit.what = "selection deleted";
            break;
        }
        default:
            edit.replacement = u" + 1";
            edit.what = "typing";
            break;
    }
    return edit;
}

class LineShiftAnswers : public testing::Test {
  protected:
    void SetUp() override { startFoundation(); }
};

// A household's sheet of random lines under its variables, where the walks start.
std::u16string householdText(std::mt19937& random, int lines = 40) {
    std::u16string text = u"@ Household\nhourly = 24\nfare = 0.30";
    for (int i = 0; i < lines; ++i) text += u"\n" + randomLine(random, lines + 3);
    return text;
}

TEST_F(LineShiftAnswers, LinesComingAndGoingAnswerAsTheTextReadAfresh) {
    const uint32_t seed = test_random::seed(20261214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const auto startingText = [&] { return householdText(random); };
    auto session = std::make_unique<Session>(
        startingText(), std::make_shared<NCLineCollection>(sharedRealEnvironment()));
    int returns = 0, joins = 0, pastes = 0, cuts = 0, followed = 0;
    // Each kind of edit is to be made many times, and references are to follow their lines
    // many times: a seed whose first rounds make one of them too seldom goes on longer (with 1,
    // references followed their lines 24 times in 300 rounds).
    const int steps = test_random::rounds(300), least = steps / 12;
    const auto seenEnough = [&] {
        return std::min({returns, joins, pastes, cuts, followed}) > least;
    };
    for (int step = 0; step < steps || (!seenEnough() && step < 4 * steps); ++step) {
        NKTextViewMetrics& metrics = *session->rig.metrics;
        const uint64_t count = metrics.countOfLines();
        if (count < 8 || count > 90) {
            session = std::make_unique<Session>(
                startingText(), std::make_shared<NCLineCollection>(sharedRealEnvironment()));
            continue;
        }
        const std::u16string before = session->rig.text.string();
        const uint64_t line = pick(count);
        const NSRange lineRange = metrics.rangeOfLineAtIndex(line, false);
        const uint64_t lineEnd = NSMaxRange(lineRange);
        NSRange range{lineEnd, 0};
        std::u16string replacement;
        std::string what;
        switch (pick(6)) {
            case 0:
            case 1: {
                // Return at the line's end, or inside it before a space (never inside a
                // reference, which holds none).
                std::vector<uint64_t> places{lineEnd};
                for (uint64_t p = lineRange.location; p < lineEnd; ++p)
                    if (before[p] == u' ') places.push_back(p);
                range = {places[pick(places.size())], 0};
                replacement = u"\n";
                what = "Return";
                ++returns;
                break;
            }
            case 2:
                // Backspace at the line's start joins it to the line above.
                if (line == 0) continue;
                range = {lineRange.location - 1, 1};
                what = "Backspace";
                ++joins;
                break;
            case 3:
                // Lines pasted after the line.
                for (uint64_t i = 0, n = 1 + pick(3); i < n; ++i)
                    replacement += u"\n" + randomLine(random, count);
                what = "paste";
                ++pastes;
                break;
            case 4: {
                // Whole lines cut, from the line's start to a later line's start.
                const uint64_t last = std::min<uint64_t>(count - 1, line + 1 + pick(3));
                if (last == line) continue;
                const uint64_t end = metrics.rangeOfLineAtIndex(last, false).location;
                range = {lineRange.location, end - lineRange.location};
                what = "cut";
                ++cuts;
                break;
            }
            default:
                replacement = u" + 1";
                what = "typing";
                break;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what + " at (" +
                     std::to_string(range.location) + "," + std::to_string(range.length) +
                     ") of line " + std::to_string(line) + " in\n" + utf8(before));
        const NKEditChanges changes = session->edit({NSMaxRange(range), 0}, range, replacement);
        ASSERT_FALSE(changes.needsFullSynchronization);
        const std::vector<std::u16string> texts = session->collectionLines();
        ASSERT_EQ(texts, metrics.lineStrings());
        const std::vector<std::string> answers = answersOf(*session->collection);
        const std::vector<std::string> fresh = freshAnswers(texts);
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(answers[i], fresh[i]) << "line " << i << ": " << utf8(texts[i]);
        if (HasFailure()) return;
        if (session->rig.text.string().size() != before.size() + replacement.size() - range.length)
            ++followed;  // a reference was written anew
    }
    EXPECT_GT(returns, least);
    EXPECT_GT(joins, least);
    EXPECT_GT(pastes, least);
    EXPECT_GT(cuts, least);
    EXPECT_GT(followed, least);
}

// Edits of every kind, each undone and redone in random order as the text view's undo
// steps (an edit with the references its lines rewrote): every undo and redo gives the text
// exactly as it stood, the lines follow it without reading every line again, and every answer
// is the one the texts give read afresh.
TEST_F(LineShiftAnswers, UndoAndRedoGiveTheTextBackAndAnswerAsItReadAfresh) {
    const uint32_t seed = test_random::seed(20261217);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const auto startingText = [&] { return householdText(random); };
    const auto newSession = [&] {
        return std::make_unique<Session>(
            startingText(), std::make_shared<NCLineCollection>(sharedRealEnvironment()));
    };
    auto session = newSession();
    // Each step: the text before and after it, the lines' rewrites taken in.
    struct Step {
        std::u16string before, after;
    };
    std::vector<Step> undoable, redoable;
    // Undos that bring lines back, and that take lines away.
    int undos = 0, redos = 0, deletes = 0, linesBack = 0, linesAway = 0;
    for (int step = 0, steps = test_random::rounds(400); step < steps; ++step) {
        NKTextViewMetrics& metrics = *session->rig.metrics;
        const uint64_t count = metrics.countOfLines();
        if (count < 8 || count > 90) {
            session = newSession();
            undoable.clear();
            redoable.clear();
            continue;
        }
        const std::u16string before = session->rig.text.string();
        const uint64_t choice = pick(10);
        NKEditChanges changes;
        std::string what;
        std::optional<std::u16string> expected;
        if (choice < 3 && !undoable.empty()) {
            what = "undo";
            expected = undoable.back().before;
            const auto breaks = [](const std::u16string& text) {
                return std::count(text.begin(), text.end(), u'\n');
            };
            linesBack += breaks(before) < breaks(*expected);
            linesAway += breaks(before) > breaks(*expected);
            redoable.push_back(undoable.back());
            undoable.pop_back();
            ++undos;
        } else if (choice < 5 && !redoable.empty()) {
            what = "redo";
            expected = redoable.back().after;
            undoable.push_back(redoable.back());
            redoable.pop_back();
            ++redos;
        }
        std::optional<DrawnEdit> edit;
        if (!expected) {
            edit = drawEdit(random, metrics, before);
            if (!edit) continue;
            what = edit->what + " at (" + std::to_string(edit->range.location) + "," +
                   std::to_string(edit->range.length) + ") of \"" + utf8(edit->replacement) + "\"";
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what + " in\n" + utf8(before));
        if (expected) {
            changes = session->restore(*expected);
            ASSERT_EQ(utf8(session->rig.text.string()), utf8(*expected));
            EXPECT_FALSE(changes.droppedRewrittenLines);
        } else {
            deletes += edit->what == "Delete" || edit->what == "selection deleted";
            changes = session->edit(edit->range, edit->range, edit->replacement);
            undoable.push_back({before, session->rig.text.string()});
            redoable.clear();
        }
        ASSERT_FALSE(changes.needsFullSynchronization);
        ASSERT_FALSE(changes.isNone);
        const std::vector<std::u16string> texts = session->collectionLines();
        ASSERT_EQ(texts, metrics.lineStrings());
        const std::vector<std::string> answers = answersOf(*session->collection);
        const std::vector<std::string> fresh = freshAnswers(texts);
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(answers[i], fresh[i]) << "line " << i << ": " << utf8(texts[i]);
        if (HasFailure()) return;
    }
    const int least = test_random::rounds(400) / 12;
    EXPECT_GT(undos, least);
    EXPECT_GT(redos, least / 2);
    EXPECT_GT(deletes, least);
    EXPECT_GT(linesBack, least / 3);
    EXPECT_GT(linesAway, least / 3);
}

// A line that refers to nothing (a number, a duration, a note, an empty line) answers the same
// wherever it stands.
bool readsNoOtherLine(const std::u16string& text) {
    return text.empty() || text.rfind(u"//", 0) == 0 ||
           std::all_of(text.begin(), text.end(), [](char16_t c) {
               return (c >= u'0' && c <= u'9') || c == u' ' || c == u'*' || c == u'+' ||
                      c == u'h' || c == u'm' || c == u'i' || c == u'n';
           });
}

// Runs of 2 to 50 lines pasted into a long working document, whole lines cut, and these undone
// and redone: every answer is the one the texts give read afresh, and the lines after the run,
// which only moved, are not read again: of the lines the edit left as they were, none that
// refers to no other line is evaluated (unless the run declares a variable, which may change
// what any line names).
TEST_F(LineShiftAnswers, RunsOfLinesPastedCutAndUndoneReadOnlyTheLinesTheyConcern) {
    const uint32_t seed = test_random::seed(20261215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const auto declares = [](const std::u16string& text) {
        return text.find(u" = ") != std::u16string::npos;
    };
    const auto newSession = [&] {
        return std::make_unique<Session>(
            householdText(random, 200),
            std::make_shared<NCLineCollection>(sharedRealEnvironment()));
    };
    auto session = newSession();
    std::vector<std::u16string> undoable, redoable;
    std::vector<NCLine*> evaluated;
    int counted = 0, pastes = 0, cuts = 0, undos = 0;
    for (int step = 0, steps = test_random::rounds(120); step < steps; ++step) {
        NKTextViewMetrics& metrics = *session->rig.metrics;
        const uint64_t count = metrics.countOfLines();
        if (count < 120 || count > 400) {
            session = newSession();
            undoable.clear();
            redoable.clear();
            continue;
        }
        const std::u16string before = session->rig.text.string();
        std::vector<std::shared_ptr<NCLine>> linesBefore;
        std::vector<std::u16string> textsBefore;
        for (uint64_t i = 0; i < count; ++i) {
            linesBefore.push_back(session->collection->lineAtIndex(i));
            textsBefore.push_back(linesBefore.back()->expressionString().value_or(u""));
        }
        // Lines in the middle of the document, so that many follow the run.
        const uint64_t line = count / 4 + pick(count / 2);
        const NSRange lineRange = metrics.rangeOfLineAtIndex(line, false);
        NSRange range{NSMaxRange(lineRange), 0};
        std::u16string replacement;
        std::string what;
        bool declaring = false;
        const uint64_t choice = pick(8);
        if (choice < 2 && !undoable.empty()) {
            what = "undo";
            redoable.push_back(before);
            ++undos;
        } else if (choice < 3 && !redoable.empty()) {
            what = "redo";
            undoable.push_back(before);
        } else if (choice < 6) {
            // Lines pasted after the line: some declare variables, some refer to the lines
            // around them.
            const bool mayDeclare = pick(4) == 0;
            for (uint64_t i = 0, k = 2 + pick(49); i < k; ++i) {
                std::u16string pasted = randomLine(random, count);
                while (!mayDeclare && declares(pasted)) pasted = randomLine(random, count);
                declaring |= declares(pasted);
                replacement += u"\n" + pasted;
            }
            what = "paste";
            ++pastes;
        } else {
            // Whole lines cut, from the line's start to a later line's start.
            const uint64_t last = std::min<uint64_t>(count - 1, line + 2 + pick(49));
            const uint64_t end = metrics.rangeOfLineAtIndex(last, false).location;
            range = {lineRange.location, end - lineRange.location};
            for (uint64_t i = line; i < last; ++i) declaring |= declares(textsBefore[i]);
            what = "cut";
            ++cuts;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what + " at line " +
                     std::to_string(line));
        uint64_t lineOfStart = metrics.indexOfLineAtCharacterIndex(range.location);
        evaluated.clear();
        NCLineCollection::setPreEvaluationBlock([&](NCLine& line) { evaluated.push_back(&line); });
        NKEditChanges changes;
        if (what == "undo" || what == "redo") {
            std::vector<std::u16string>& from = what == "undo" ? undoable : redoable;
            const std::u16string target = from.back();
            from.pop_back();
            // What the step brings back or takes away, read as an edit of that span.
            size_t head = 0, tail = 0;
            while (head < before.size() && head < target.size() && before[head] == target[head])
                ++head;
            while (tail < before.size() - head && tail < target.size() - head &&
                   before[before.size() - 1 - tail] == target[target.size() - 1 - tail])
                ++tail;
            range = {head, before.size() - head - tail};
            lineOfStart = metrics.indexOfLineAtCharacterIndex(range.location);
            replacement = target.substr(head, target.size() - head - tail);
            declaring = declares(before.substr(head, range.length)) || declares(replacement);
            changes = session->restore(target);
            ASSERT_EQ(utf8(session->rig.text.string()), utf8(target));
        } else {
            changes = session->edit(range, range, replacement);
            undoable.push_back(before);
            redoable.clear();
        }
        NCLineCollection::setPreEvaluationBlock(nullptr);
        ASSERT_FALSE(changes.needsFullSynchronization);
        const std::vector<std::u16string> texts = session->collectionLines();
        ASSERT_EQ(texts, metrics.lineStrings());
        const std::vector<std::string> answers = answersOf(*session->collection);
        const std::vector<std::string> fresh = freshAnswers(texts);
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(answers[i], fresh[i]) << "line " << i << ": " << utf8(texts[i]);
        if (HasFailure()) return;
        if (declaring) continue;
        // The lines the edit's span covers now are its own (the lines before it keep their
        // places, though their rewritten references may change their lengths).
        const uint64_t first = lineOfStart;
        const uint64_t last = first + static_cast<uint64_t>(std::count(replacement.begin(),
                                                                       replacement.end(), u'\n'));
        int untouchedRead = 0;
        for (const NCLine* read : evaluated) {
            const auto was = std::find_if(linesBefore.begin(), linesBefore.end(),
                                          [&](const auto& line) { return line.get() == read; });
            if (was == linesBefore.end()) continue;  // brought in by the edit
            const std::u16string& text = textsBefore[was - linesBefore.begin()];
            const uint64_t now = read->index();
            if ((now >= first && now <= last) || !readsNoOtherLine(text) ||
                read->expressionString().value_or(u"") != text)
                continue;
            ++untouchedRead;
            ADD_FAILURE() << "line " << now << " \"" << utf8(text) << "\" (was "
                          << (was - linesBefore.begin()) << ") read again, the edit's lines "
                          << first << " to " << last;
        }
        EXPECT_EQ(untouchedRead, 0) << "lines that moved and refer to no other line were read "
                                    << "again, of " << evaluated.size() << " evaluated";
        ++counted;
    }
    const int least = test_random::rounds(120) / 12;
    EXPECT_GT(pastes, least);
    EXPECT_GT(cuts, least);
    EXPECT_GT(undos, least);
    EXPECT_GT(counted, least);
}

}  // namespace
