// Edits applied through the generator and the controller together, as the document window
// drives them: worked examples, then thousands of random edits checked after each one.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>

#include "EditingSessionRig.h"
#include "KitTestSupport.h"
#include "NCExpression.h"
#include "NCLineCollection.h"
#include "NCUtilityFunctions.h"
#include "NKEditingSession.h"
#include "NKLineCollectionController.h"
#include "NKLineReferenceTokens.h"
#include "NKTextHelpers.h"
#include "NKTextSyncHelper.h"
#include "TestCaseNames.h"
#include "TestRandom.h"

namespace {

std::u16string rel(int64_t offset) {
    return NCExpression::relativeLineReferenceTokenWithOffset(offset);
}
const std::u16string dead = u"(___dead_line(0))";

std::string utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out +=
            c == u'\n' ? std::string("\\n") : std::string(1, c < 128 ? static_cast<char>(c) : '?');
    return out;
}

struct Example {
    const char* what;
    std::u16string text;
    NSRange selection, range;
    std::u16string replacement;
    std::vector<std::u16string> lines;
};

}  // namespace

class EditingSession : public testing::Test {
  protected:
    void SetUp() override { startFoundation(); }
};

TEST_F(EditingSession, WorkedExamples) {
    const Example examples[] = {
        {"new line at the end", u"1\n2\n3", {5, 0}, {5, 0}, u"\n", {u"1", u"2", u"3", u""}},
        {"new line inside", u"1\n2\n3", {1, 0}, {1, 0}, u"\n", {u"1", u"", u"2", u"3"}},
        {"three lines pasted",
         u"1\n2\n3",
         {1, 0},
         {1, 0},
         u"a\nb\nc",
         {u"1a", u"b", u"c", u"2", u"3"}},
        {"references follow an inserted line",
         u"5\n" + rel(-1) + u"*2",
         {0, 0},
         {0, 0},
         u"\n",
         {u"", u"5", rel(-1) + u"*2"}},
        {"reference to a joined line dies",
         u"5\n" + rel(-1) + u"*2",
         {2, 0},
         {1, 1},
         u"",
         {u"5" + dead + u"*2"}},
        {"reference keeps its target across a removed line",
         u"5\n\n" + rel(-2),
         {3, 0},
         {2, 1},
         u"",
         {u"5", rel(-1)}},
        {"a line split below its target",
         u"7\n1+" + rel(-1),
         {4, 0},
         {4, 0},
         u"\n",
         {u"7", u"1+", rel(-2)}},
        {"removed target",
         u"1\n2\n3\n" + rel(-1) + u"+" + rel(-3),
         {2, 2},
         {2, 2},
         u"",
         {u"1", u"3", rel(-1) + u"+" + rel(-2)}},
        {"removed target dies",
         u"1\n2\n3\n" + rel(-2) + u"+" + rel(-3),
         {2, 2},
         {2, 2},
         u"",
         {u"1", u"3", dead + u"+" + rel(-2)}},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.what);
        Session session(example.text);
        NKEditChanges changes = session.edit(example.selection, example.range, example.replacement);
        ASSERT_EQ(changes.textActions.size(), 1u);
        const NKTextAction& action = changes.textActions.front();
        EXPECT_FALSE(changes.needsFullSynchronization);
        EXPECT_EQ(session.collectionLines(), example.lines);
        EXPECT_EQ(session.rig.metrics->lineStrings(), example.lines);
        EXPECT_FALSE(NKTextSyncHelper::isForceSynchronizeRequiredForTextAction(
            action, session.controller, *session.rig.metrics, &session.rig.text));
    }
}

// One edit is told once, with what it changed: the lines that came or went, the lines to
// draw again (those it touched and those evaluated again because they read one), the lines
// that took pasted text, and the lines whose references were rewritten, which the text view
// takes once.
TEST_F(EditingSession, OneEditIsToldOnceWithWhatItChanged) {
    struct Row {
        const char* what;
        std::u16string text;
        NSRange range;
        std::u16string replacement;
        bool linesCameOrWent;
        std::vector<uint64_t> drawn;        // among the lines to draw, added or inserted
        std::vector<uint64_t> reevaluated;  // among the lines evaluated again
        bool pasted;
        std::vector<uint64_t> rewritten;
        std::vector<std::u16string> answers;
    };
    const Row rows[] = {
        {"a digit typed",
         u"5\n" + rel(-1) + u"*2",
         {1, 0},
         u"1",
         false,
         {0, 1},
         {1},
         false,
         {},
         {u"51", u"102"}},
        {"a line added at the end",
         u"5\n6",
         {3, 0},
         u"\n",
         true,
         {2},
         {},
         false,
         {},
         {u"5", u"6", u""}},
        {"lines pasted",
         u"1\n2",
         {1, 0},
         u"0\n3\n4",
         true,
         {0, 1, 2},
         {},
         true,
         {},
         {u"10", u"3", u"4", u"2"}},
        {"a referenced line removed",
         u"1\n2\n3\n" + rel(-1) + u"+" + rel(-3),
         {2, 2},
         u"",
         true,
         {},
         {},
         false,
         {2},
         {u"1", u"3", u"4"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Session session(row.text);
        session.rig.text.setSelectedRange(NSRange{NSMaxRange(row.range), 0});
        const NKEditChanges changes = session.editing.edit(row.range, row.replacement);
        EXPECT_FALSE(changes.isNone);
        EXPECT_FALSE(changes.needsFullSynchronization);
        EXPECT_FALSE(changes.droppedRewrittenLines);
        EXPECT_EQ(changes.linesCameOrWent, row.linesCameOrWent);
        NSIndexSet drawn = changes.linesToRedraw;
        drawn.addIndexes(changes.linesAdded);
        drawn.addIndexes(changes.linesInserted);
        for (uint64_t line : row.drawn) EXPECT_TRUE(drawn.containsIndex(line)) << line;
        for (uint64_t line : row.reevaluated) {
            ASSERT_TRUE(changes.reevaluatedLines.has_value());
            EXPECT_TRUE(changes.reevaluatedLines->containsIndex(line));
            EXPECT_TRUE(changes.linesToRedraw.containsIndex(line));
        }
        EXPECT_EQ(!changes.pastedLines.empty(), row.pasted);
        EXPECT_EQ(changes.rewrittenLines.indexes(), row.rewritten);
        // The rewritten lines are handed over once.
        const std::optional<NSIndexSet> taken = session.editing.takeRewrittenLines();
        EXPECT_EQ(taken ? taken->indexes() : std::vector<uint64_t>(), row.rewritten);
        EXPECT_FALSE(session.editing.takeRewrittenLines().has_value());
        std::vector<std::u16string> answers;
        for (uint64_t i = 0; i < session.collection->countOfLines(); ++i)
            answers.push_back(session.collection->lineAtIndex(i)->formattedResult().value_or(u""));
        EXPECT_EQ(answers, row.answers);
    }
}

// A change of no character (Qt reports new formats of lines, or a token's, so) over one line or
// several, typed or undone, names no line to read again or redraw: a pass over no line would
// still rebuild every variable's scope, a long document's whole. Every line keeps its text and
// its answer.
TEST_F(EditingSession, AChangeOfNoCharacterNamesNoLine) {
    const std::u16string text = u"rate = 4\n5 * rate\n" + rel(-1) + u" + 1\nrate = 6\nrate * 2";
    struct Row {
        const char* what;
        NSRange range;
        bool undo;
    };
    const Row rows[] = {
        {"within a line", {9, 3}, false},
        {"a declaration whole", {0, 8}, false},
        {"across lines and a token", {4, 30}, false},
        {"undone across lines", {2, 20}, true},
        {"an empty range", {5, 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Session session(text);
        session.collection->evaluateLines();
        const std::vector<std::u16string> lines = session.collectionLines();
        std::vector<std::optional<std::u16string>> answers;
        for (uint64_t i = 0; i < session.collection->countOfLines(); ++i)
            answers.push_back(session.collection->lineAtIndex(i)->formattedResult());
        session.rig.text.setSelectedRange(row.range);
        const NKEditChanges changes = session.editing.edit(
            row.range, session.rig.text.string().substr(row.range.location, row.range.length),
            row.undo);
        EXPECT_FALSE(changes.needsFullSynchronization);
        for (const NKTextAction& action : changes.textActions) EXPECT_FALSE(action.hasIndexes());
        EXPECT_TRUE(!changes.reevaluatedLines || changes.reevaluatedLines->empty());
        EXPECT_TRUE(changes.linesToRedraw.empty());
        EXPECT_EQ(session.rig.text.string(), text);
        EXPECT_EQ(session.collectionLines(), lines);
        for (uint64_t i = 0; i < session.collection->countOfLines(); ++i)
            EXPECT_EQ(session.collection->lineAtIndex(i)->formattedResult(), answers[i]) << i;
    }
}

// An undo brings back text that holds its references as they were: the lines rewrite none of
// them and read the text as it stands. References an earlier edit rewrote that the view has
// not taken yet no longer match that text: they are dropped, and the edit says so, for the
// lines to be read again at the undo's end. A change the road cannot describe asks for every
// line to be read again.
TEST_F(EditingSession, UndoRewritesNoReferenceAndDropsRewritesNotTaken) {
    Session session(u"1\n2\n3\n" + rel(-1) + u"+" + rel(-3));
    session.rig.text.setSelectedRange({2, 2});
    const NKEditChanges undone = session.editing.edit({2, 2}, u"", true);
    EXPECT_FALSE(undone.droppedRewrittenLines);
    EXPECT_TRUE(undone.rewrittenLines.empty());
    EXPECT_FALSE(session.editing.takeRewrittenLines().has_value());
    EXPECT_EQ(session.collectionLines(), session.rig.metrics->lineStrings());

    // A Return above both targets, whose rewrite the view has not taken, undone.
    Session pending(u"1\n2\n3\n" + rel(-1) + u"+" + rel(-3));
    pending.rig.text.setSelectedRange({1, 0});
    pending.editing.edit({1, 0}, u"\n");
    pending.rig.text.setSelectedRange({1, 1});
    const NKEditChanges dropped = pending.editing.edit({1, 1}, u"", true);
    EXPECT_TRUE(dropped.droppedRewrittenLines);
    EXPECT_TRUE(dropped.rewrittenLines.empty());
    EXPECT_FALSE(pending.editing.takeRewrittenLines().has_value());

    const NKEditChanges whole = session.editing.fullSynchronization();
    EXPECT_TRUE(whole.needsFullSynchronization);
    ASSERT_EQ(whole.textActions.size(), 1u);
    EXPECT_FALSE(whole.textActions.front().isValid());
}

// What the user sees: absolute references and references typed as "line" and a number keep
// naming the same line, so their answers stay, when lines are inserted or removed above
// their targets; a reference whose target went dies. "?" marks an answer not looked at (a
// dead reference's).
TEST_F(EditingSession, ReferencesOfEveryKindKeepTheirAnswers) {
    struct Row {
        const char* what;
        std::vector<std::u16string> lines;
        std::vector<std::u16string> answers;
        NSRange range;
        std::u16string replacement;
        std::vector<std::u16string> linesAfter;
        std::vector<std::u16string> answersAfter;
    };
    auto join = [](const std::vector<std::u16string>& lines) {
        std::u16string text;
        for (size_t i = 0; i < lines.size(); ++i) text += (i ? u"\n" : u"") + lines[i];
        return text;
    };
    std::vector<std::u16string> twelve, twelveAnswers;
    for (int i = 1; i <= 12; ++i) {
        twelve.push_back(NKUTF16(std::to_string(i * 10)));
        twelveAnswers.push_back(twelve.back());
    }
    std::vector<std::u16string> thirteen = twelve, thirteenAnswers = twelveAnswers;
    thirteen.insert(thirteen.begin() + 1, u"");
    thirteenAnswers.insert(thirteenAnswers.begin() + 1, u"");
    twelve.push_back(u"line12 - line2 + line1");
    twelveAnswers.push_back(u"110");
    thirteen.push_back(u"line13 - line3 + line1");
    thirteenAnswers.push_back(u"110");

    const Row rows[] = {
        {"an empty line inserted at the top",
         {u"10", u"20", u"(___abs_line(1)) + 1", u"line2 + 1"},
         {u"10", u"20", u"21", u"21"},
         {0, 0},
         u"\n",
         {u"", u"10", u"20", u"(___abs_line(2)) + 1", u"line3 + 1"},
         {u"", u"10", u"20", u"21", u"21"}},
        {"a line inserted below the target",
         {u"10", u"20", u"(___abs_line(1)) + 1", u"line2 + 1"},
         {u"10", u"20", u"21", u"21"},
         {5, 0},
         u"\n",
         {u"10", u"20", u"", u"(___abs_line(1)) + 1", u"line2 + 1"},
         {u"10", u"20", u"", u"21", u"21"}},
        {"the user's spelling is kept",
         {u"10", u"20", u"Line2 * LINE1", u"(___rel_line(-2)) + line1"},
         {u"10", u"20", u"200", u"30"},
         {2, 0},
         u"\n5",
         {u"10", u"5", u"20", u"Line3 * LINE1", u"(___rel_line(-2)) + line1"},
         {u"10", u"5", u"20", u"200", u"30"}},
        {"a line removed above the target",
         {u"5", u"10", u"20", u"(___abs_line(2)) + 1", u"line3 + line2"},
         {u"5", u"10", u"20", u"21", u"30"},
         {0, 2},
         u"",
         {u"10", u"20", u"(___abs_line(1)) + 1", u"line2 + line1"},
         {u"10", u"20", u"21", u"30"}},
        {"the target removed",
         {u"10", u"20", u"(___abs_line(1)) + 1", u"line2 + line1"},
         {u"10", u"20", u"21", u"30"},
         {3, 3},
         u"",
         {u"10", dead + u" + 1", dead + u" + line1"},
         {u"10", u"?", u"?"}},
        {"a reference joined onto its target",
         {u"10", u"(___abs_line(0)) * 2", u"line1 * 3"},
         {u"10", u"20", u"30"},
         {2, 1},
         u"",
         {u"10" + dead + u" * 2", u"line1 * 3"},
         {u"?", u"?"}},
        {"numbers of two digits", twelve, twelveAnswers, {2, 0}, u"\n", thirteen, thirteenAnswers},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Session session(join(row.lines));
        auto answers = [&] {
            std::vector<std::u16string> all;
            for (uint64_t i = 0; i < session.collection->countOfLines(); ++i)
                all.push_back(session.collection->lineAtIndex(i)->formattedResult().value_or(u""));
            return all;
        };
        auto checked = [](std::vector<std::u16string> seen,
                          const std::vector<std::u16string>& expected) {
            for (size_t i = 0; i < seen.size() && i < expected.size(); ++i)
                if (expected[i] == u"?") seen[i] = u"?";
            return seen;
        };
        EXPECT_EQ(answers(), row.answers);
        session.edit({NSMaxRange(row.range), 0}, row.range, row.replacement);
        EXPECT_EQ(session.collectionLines(), row.linesAfter);
        EXPECT_EQ(session.rig.metrics->lineStrings(), row.linesAfter);
        EXPECT_EQ(checked(answers(), row.answersAfter), row.answersAfter);
    }
}

namespace {

// The kinds of reference the documents hold.
const NCLineReferenceType kTrackedKinds = NCLineReferenceTypeRelative |
                                          NCLineReferenceTypeAbsolute |
                                          NCLineReferenceTypeByLineNumber | NCLineReferenceTypeNull;

// A reference token of the text: where it stands and the line object it points at.
struct TrackedReference {
    NSRange range;  // in the whole text
    NCLineReferenceType kind = NCLineReferenceTypeRelative;
    bool isDead = false;
    std::shared_ptr<NCLine> target;  // none when dead or pointing outside the lines
    uint64_t targetIndex = 0;        // where the target stood when the reference was read
};

// The references of the text in text order, with their targets taken from the collection as
// it stands.
std::vector<TrackedReference> referencesOf(Session& session) {
    std::vector<TrackedReference> references;
    uint64_t count = session.rig.metrics->countOfLines();
    for (uint64_t i = 0; i < count; ++i) {
        NSRange lineRange = session.rig.metrics->rangeOfLineAtIndex(i, false);
        std::u16string text = session.rig.metrics->stringForLineAtIndex(i, false).value_or(u"");
        for (const auto& token : NKLineReferenceTokensOfTypeInString(kTrackedKinds, text)) {
            TrackedReference reference;
            reference.range = {lineRange.location + token->range().location, token->range().length};
            reference.kind = token->lineReferenceType();
            reference.isDead = reference.kind == NCLineReferenceTypeNull;
            int64_t target = NCLineReferenceIndex(reference.kind, token->lineReferenceNumber(),
                                                  static_cast<int64_t>(i));
            if (!reference.isDead && target >= 0) {
                reference.target = session.collection->lineAtIndex(static_cast<uint64_t>(target));
                reference.targetIndex = static_cast<uint64_t>(target);
            }
            references.push_back(reference);
        }
    }
    return references;
}

// Whether an edit starting at the position would write next to the number of a reference by
// line number ("line2" followed by "5" is another reference): that is the user retyping the
// reference, not an edit it must survive.
bool touchesTypedNumber(uint64_t position, const std::vector<TrackedReference>& references) {
    for (const TrackedReference& reference : references)
        if (reference.kind == NCLineReferenceTypeByLineNumber &&
            NSMaxRange(reference.range) == position)
            return true;
    return false;
}

// Positions where an edit may begin or end: never inside a reference, which the text view
// shows as one character, nor right after a reference by line number.
std::vector<uint64_t> editablePositions(const std::u16string& text,
                                        const std::vector<TrackedReference>& references) {
    std::vector<bool> inside(text.size() + 1, false);
    for (const TrackedReference& reference : references) {
        for (uint64_t p = reference.range.location + 1; p < NSMaxRange(reference.range); ++p)
            inside[p] = true;
        if (reference.kind == NCLineReferenceTypeByLineNumber)
            inside[NSMaxRange(reference.range)] = true;
    }
    std::vector<uint64_t> positions;
    for (uint64_t p = 0; p <= text.size(); ++p)
        if (!inside[p]) positions.push_back(p);
    return positions;
}

}  // namespace

struct RandomRun {
    uint32_t seed;
    std::u16string start;
    int edits;
};

class RandomEditing : public testing::TestWithParam<RandomRun> {
  protected:
    void SetUp() override { startFoundation(); }
};

INSTANTIATE_TEST_SUITE_P(
    Seeds, RandomEditing,
    testing::Values(
        RandomRun{20261210, u"1\n2\n3\n4\n5\n6", 3000},
        RandomRun{7, u"10\n" + rel(-1) + u"*2\n\n" + rel(-2) + u"+" + rel(-1) + u"\nx", 2000},
        RandomRun{424242, u"", 2000},
        RandomRun{31337,
                  u"10\n20\n(___abs_line(1)) + 1\nline2 + 1\n" + rel(-3) + u"\nLine1*LINE4\n7",
                  3000},
        // Offsets written as sums or with a space, which only the parser reads.
        RandomRun{1211, u"5\n6\n(___rel_line(-1-1)) + 1\n7\n8\n(___rel_line( -4)) * 2\n9", 2000}),
    casesNamedBy([](const RandomRun& run) { return "seed " + std::to_string(run.seed); }));

TEST_P(RandomEditing, RandomEditsKeepLinesAndReferencesInStep) {
    const RandomRun& run = GetParam();
    // A seed from the environment is shared by the cases; their starting documents differ.
    const uint32_t seed = test_random::seed(run.seed);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {  // 0 ... bound - 1
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    // No "/": two of them start a comment, which hides the references after it.
    const std::u16string alphabet = u"0123456789+-*^ xyz";
    auto randomText = [&](uint64_t length, bool withLineBreaks) {
        std::u16string text;
        for (uint64_t i = 0; i < length; ++i)
            text += withLineBreaks && pick(4) == 0 ? u'\n' : alphabet[pick(alphabet.size())];
        return text;
    };

    auto owner = std::make_unique<Session>(run.start);
    const int edits = test_random::rounds(run.edits);
    int checkedReferences = 0, deadReferences = 0;
    std::map<NCLineReferenceType, int> followedKinds;
    std::vector<int> typesSeen(20, 0);
    const char16_t* words[] = {u"line", u"Line", u"LINE"};

    // Drawn at random, the edits wear the document down to a line or two for long stretches,
    // where no reference can be placed and no line can move under one: some seeds would end
    // the run short of the mix checked at its end. Whenever a count lags its share of the run
    // so far, one edit in three is chosen to bring it on instead of drawn: a reference placed,
    // the line it names moved down, or that line removed. It is checked as any other edit.
    const auto lags = [&](int count, int minimum, int step) {
        return 4LL * count * edits < 5LL * (minimum + 1) * (step + 1);
    };
    struct Steered {
        NSRange selection, range;
        std::u16string replacement;
    };
    // A reference of the kind at the start of a line, to another line; first a second line
    // when there is one line only.
    const auto placeReference = [&](Session& session, NCLineReferenceType kind) {
        NKTextViewMetrics& metrics = *session.rig.metrics;
        const uint64_t count = metrics.countOfLines();
        if (count < 2) {
            const uint64_t end = session.rig.text.string().size();
            return Steered{{end, 0}, {end, 0}, u"\n" + std::u16string(1, alphabet[pick(10)])};
        }
        const uint64_t host = pick(count);
        uint64_t target = pick(count - 1);
        if (target >= host) ++target;
        const uint64_t at = metrics.rangeOfLineAtIndex(host, false).location;
        std::u16string token = kind == NCLineReferenceTypeAbsolute
                                   ? NCExpression::absoluteLineReferenceTokenWithIndex(target)
                               : kind == NCLineReferenceTypeByLineNumber
                                   ? words[pick(3)] + NKUTF16(std::to_string(target + 1)) + u" "
                                   : rel(static_cast<int64_t>(target) - static_cast<int64_t>(host));
        return Steered{{at, 0}, {at, 0}, token};
    };
    // The live references of the kind (of any kind when none is given) to another line.
    const auto liveReferences = [&](Session& session,
                                    const std::vector<TrackedReference>& references,
                                    std::optional<NCLineReferenceType> kind) {
        std::vector<const TrackedReference*> live;
        for (const TrackedReference& reference : references)
            if (reference.target && (!kind || reference.kind == *kind) &&
                session.rig.metrics->indexOfLineAtCharacterIndex(reference.range.location) !=
                    reference.targetIndex)
                live.push_back(&reference);
        return live;
    };
    // A Return that moves the line a reference of the kind names down by one: at the start of
    // that line, or at the end of the line above an empty one.
    const auto moveTarget = [&](Session& session, const std::vector<TrackedReference>& references,
                                const std::vector<uint64_t>& positions,
                                NCLineReferenceType kind) -> std::optional<Steered> {
        const auto live = liveReferences(session, references, kind);
        if (live.empty()) return std::nullopt;
        const NSRange line =
            session.rig.metrics->rangeOfLineAtIndex(live[pick(live.size())]->targetIndex, false);
        uint64_t at = line.location;
        if (line.length == 0) {
            if (at == 0 || !std::binary_search(positions.begin(), positions.end(), at - 1))
                return std::nullopt;
            --at;
        }
        return Steered{{at, 0}, {at, 0}, u"\n"};
    };
    // The line a reference names removed with its line break.
    const auto removeTarget =
        [&](Session& session, const std::vector<TrackedReference>& references,
            const std::vector<uint64_t>& positions) -> std::optional<Steered> {
        const auto live = liveReferences(session, references, std::nullopt);
        if (live.empty()) return std::nullopt;
        NKTextViewMetrics& metrics = *session.rig.metrics;
        const uint64_t target = live[pick(live.size())]->targetIndex;
        const NSRange line = metrics.rangeOfLineAtIndex(target, true);
        NSRange range = line;
        if (target + 1 >= metrics.countOfLines()) {  // the last line: the break before it
            if (line.location == 0 ||
                !std::binary_search(positions.begin(), positions.end(), line.location - 1))
                return std::nullopt;
            range = {line.location - 1, session.rig.text.string().size() - line.location + 1};
        }
        return Steered{range, range, u""};
    };
    const NCLineReferenceType followedKindsChecked[] = {
        NCLineReferenceTypeRelative, NCLineReferenceTypeAbsolute, NCLineReferenceTypeByLineNumber};
    const NCLineReferenceType anyKind = followedKindsChecked[0];

    for (int step = 0; step < edits; ++step) {
        Session& session = *owner;
        const std::u16string before = session.rig.text.string();
        std::vector<TrackedReference> references = referencesOf(session);
        std::vector<uint64_t> positions = editablePositions(before, references);
        uint64_t a = positions[pick(positions.size())];
        uint64_t b = positions[pick(positions.size())];
        if (a > b) std::swap(a, b);
        // Mostly short selections: long ones empty the document quickly.
        if (b - a > 12 && pick(8) != 0) b = a;
        NSRange selection{a, b - a};
        NSRange range = selection;
        std::u16string replacement;

        std::optional<Steered> steered;
        if (step % 3 == 0) {
            for (NCLineReferenceType kind : followedKindsChecked)
                if (!steered && lags(followedKinds[kind], edits / 200, step)) {
                    steered = moveTarget(session, references, positions, kind);
                    if (!steered) steered = placeReference(session, kind);
                }
            if (!steered && lags(deadReferences, edits / 60, step)) {
                steered = removeTarget(session, references, positions);
                if (!steered) steered = placeReference(session, anyKind);
            }
            if (!steered && lags(checkedReferences, edits / 4, step))
                steered = placeReference(session, followedKindsChecked[pick(3)]);
        }
        switch (pick(12)) {
            case 0:
                replacement = std::u16string(1, alphabet[pick(alphabet.size())]);
                break;
            case 1:
                replacement = u"\n";
                break;
            case 2:
                replacement = randomText(2 + pick(5), true);
                break;
            case 3:
                replacement = randomText(2 + pick(3), false);
                break;
            case 9:  // a dead reference cleared away, as the user would
                for (const TrackedReference& reference : references)
                    if (reference.isDead) {
                        range = reference.range;
                        selection = {range.location, 0};
                        break;
                    }
                if (range.length == 0) break;
                break;
            case 4:
            case 8:
            case 10: {  // a reference of any kind to a line above (or below) the caret's line
                range.length = 0;
                selection.length = 0;
                uint64_t line = session.rig.metrics->indexOfLineAtCharacterIndex(a);
                uint64_t count = session.rig.metrics->countOfLines();
                int64_t target = static_cast<int64_t>(pick(count));
                if (target == static_cast<int64_t>(line)) break;
                switch (pick(4)) {
                    case 0:
                        replacement = NCExpression::absoluteLineReferenceTokenWithIndex(
                            static_cast<uint64_t>(target));
                        break;
                    case 1:  // typed, with a space so that no digit typed later joins it
                        replacement = words[pick(3)] + NKUTF16(std::to_string(target + 1)) + u" ";
                        break;
                    default:
                        replacement = rel(target - static_cast<int64_t>(line));
                        break;
                }
                break;
            }
            case 5:  // backspace
                if (a == 0) break;
                range = {a - 1, 1};
                for (const TrackedReference& reference : references)
                    if (NSMaxRange(reference.range) == a) range = reference.range;
                selection = {a, 0};
                break;
            case 6:  // forward delete
                if (a >= before.size()) break;
                range = {a, 1};
                for (const TrackedReference& reference : references)
                    if (reference.range.location == a) range = reference.range;
                selection = {a, 0};
                break;
            default:  // a selection deleted, possibly across lines
                if (range.length == 0)
                    range.length = std::min<uint64_t>(before.size() - a, pick(8));
                while (range.length > 0 && std::find(positions.begin(), positions.end(),
                                                     NSMaxRange(range)) == positions.end())
                    ++range.length;
                selection = range;
                break;
        }
        if (steered) {  // in place of the edit drawn
            selection = steered->selection;
            range = steered->range;
            replacement = steered->replacement;
        }
        if (replacement.empty() && range.length == 0) continue;
        if (touchesTypedNumber(range.location, references)) continue;
        SCOPED_TRACE("edit " + std::to_string(step) + " of \"" + utf8(before) + "\" at (" +
                     std::to_string(range.location) + "," + std::to_string(range.length) +
                     ") with \"" + utf8(replacement) + "\"");

        // Which references survive the edit: those wholly outside the replaced range.
        std::vector<TrackedReference> kept, after;
        for (const TrackedReference& reference : references) {
            if (NSMaxRange(reference.range) <= range.location)
                kept.push_back(reference);
            else if (reference.range.location >= NSMaxRange(range))
                after.push_back(reference);
        }
        size_t pasted = NKLineReferenceTokensOfTypeInString(kTrackedKinds, replacement).size();

        NKEditChanges changes = session.edit(selection, range, replacement);
        ASSERT_EQ(changes.textActions.size(), 1u);
        const NKTextAction& action = changes.textActions.front();
        ++typesSeen[std::clamp(action.textActionType(), 0, 19)];

        ASSERT_EQ(session.collectionLines(), session.rig.metrics->lineStrings())
            << utf8(session.rig.text.string()) << "\n"
            << utf8(action.description());
        ASSERT_FALSE(NKTextSyncHelper::isForceSynchronizeRequiredForTextAction(
            action, session.controller, *session.rig.metrics, &session.rig.text));
        ASSERT_FALSE(changes.needsFullSynchronization);

        // Every surviving reference points at the line it pointed at, or is dead with it.
        std::vector<TrackedReference> now = referencesOf(session);
        ASSERT_EQ(now.size(), kept.size() + pasted + after.size());
        std::vector<TrackedReference> expected = kept;
        expected.insert(expected.end(), after.begin(), after.end());
        for (size_t i = 0, j = 0; i < now.size(); ++i) {
            if (i >= kept.size() && i < kept.size() + pasted) continue;  // new ones
            const TrackedReference& was = expected[j++];
            const TrackedReference& is = now[i];
            uint64_t host = session.rig.metrics->indexOfLineAtCharacterIndex(is.range.location);
            bool targetGone = !was.target ||
                              session.collection->lineAtIndex(was.target->index()) != was.target ||
                              was.target->index() == host;
            if (was.isDead || targetGone) {
                if (!was.isDead && !was.target) continue;  // pointed outside the lines before
                EXPECT_TRUE(is.isDead) << "reference " << i << " on line " << host << " in \""
                                       << utf8(session.rig.text.string()) << "\"";
                ++deadReferences;
            } else {
                ++checkedReferences;
                if (was.target->index() != was.targetIndex) ++followedKinds[was.kind];
                EXPECT_EQ(is.kind, was.kind) << "reference " << i;
                EXPECT_FALSE(is.isDead) << "reference " << i;
                EXPECT_EQ(is.target, was.target)
                    << "reference " << i << " on line " << host << " in \""
                    << utf8(session.rig.text.string()) << "\"";
            }
        }
        if (HasFailure()) return;
        // Keep the document from growing without bound or dying out.
        if (session.rig.text.string().size() > 1500) owner = std::make_unique<Session>(run.start);
    }
    // The mix exercised the rules broadly and references were followed many times.
    int typesUsed = 0;
    std::string unused;
    for (size_t type = 0; type < typesSeen.size(); ++type) {
        typesUsed += typesSeen[type] > 0;
        if (!typesSeen[type]) unused += " " + std::to_string(type);
    }
    std::cout << "types " << typesUsed << " (not:" << unused << "), references followed "
              << checkedReferences << " (to a moved target: relative "
              << followedKinds[NCLineReferenceTypeRelative] << ", absolute "
              << followedKinds[NCLineReferenceTypeAbsolute] << ", by line number "
              << followedKinds[NCLineReferenceTypeByLineNumber] << "), found dead "
              << deadReferences << "\n";
    EXPECT_GE(typesUsed, 14);
    EXPECT_GT(checkedReferences, edits / 4);
    EXPECT_GT(deadReferences, edits / 60);
    // References of every kind followed their target to another place.
    for (NCLineReferenceType kind : {NCLineReferenceTypeRelative, NCLineReferenceTypeAbsolute,
                                     NCLineReferenceTypeByLineNumber})
        EXPECT_GT(followedKinds[kind], edits / 200) << "kind " << kind;
}

// Selections that disagree with the edit and ranges past the text come from a confused
// caller, never from the text view; they must still neither crash nor corrupt memory, and
// the synchronisation rule must catch any line count that went astray.
// Text dragged from one place of the document to another goes as a removal and then an
// insertion: a whole line it takes is removed, and the references of other lines to it turn
// null. Noted before the move, they follow its text to where it landed, in the kind they were;
// a line only part of which moved, or lines the move did not reach, keep theirs as they are.
TEST_F(EditingSession, AReferenceToADraggedLineFollowsIt) {
    const std::u16string abs1 = NCExpression::absoluteLineReferenceTokenWithIndex(1);
    struct Move {
        const char* what;
        std::vector<std::u16string> lines;
        NSRange taken;
        uint64_t landing;  // where the text goes, in the text after the removal
        std::vector<std::u16string> linesAfter;
    };
    const Move moves[] = {
        {"a line with its break, to the top",
         {u"3", u"10", u"4", rel(-2) + u"*2"},
         {2, 3},
         0,
         {u"10", u"3", u"4", rel(-3) + u"*2"}},
        {"a line with the break before it, to the end",
         {u"5", u"2", rel(-1) + u"*3", u"7"},
         {1, 2},
         6 + rel(-1).size(),
         {u"5", rel(2) + u"*3", u"7", u"2"}},
        {"a line an absolute reference names, down past another",
         {u"3", u"10", u"4", abs1 + u"+1"},
         {2, 3},
         4,
         {u"3", u"4", u"10", NCExpression::absoluteLineReferenceTokenWithIndex(2) + u"+1"}},
        {"part of a line: the line stays, and so does the reference",
         {u"3", u"10", u"4", rel(-2) + u"*2"},
         {3, 1},
         0,
         {u"03", u"1", u"4", rel(-2) + u"*2"}},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.what);
        std::u16string text;
        for (size_t i = 0; i < move.lines.size(); ++i) text += (i ? u"\n" : u"") + move.lines[i];
        Session session(text);
        session.collection->evaluateLines();
        const std::u16string moved = text.substr(move.taken.location, move.taken.length);
        const uint64_t first =
            session.rig.metrics->indexOfLineAtCharacterIndex(move.taken.location);
        const uint64_t last =
            session.rig.metrics->indexOfLineAtCharacterIndex(NSMaxRange(move.taken));
        const auto held = session.controller.referencesToLines({first, last - first + 1});
        session.edit(move.taken, move.taken, u"");
        session.edit({move.landing, 0}, {move.landing, 0}, moved);
        const uint64_t landed = session.rig.metrics->indexOfLineAtCharacterIndex(move.landing);
        const bool atLineStart =
            session.rig.metrics->rangeOfLineAtIndex(landed, false).location == move.landing;
        session.controller.followMovedLines(held, {first, last - first + 1}, landed, atLineStart);
        if (const std::optional<NSIndexSet> rewritten = session.editing.takeRewrittenLines())
            for (uint64_t index : rewritten->indexes()) session.reloadLine(index);
        EXPECT_EQ(session.collectionLines(), move.linesAfter);
        EXPECT_EQ(session.rig.metrics->lineStrings(), move.linesAfter);
    }
}

TEST_F(EditingSession, InconsistentEditsAreSurvived) {
    const uint32_t seed = test_random::seed(99);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const std::u16string pieces[] = {u"", u"\n", u"x", u"\n\n", u"ab\ncd", rel(-1), rel(3)};
    Session session(u"1\n" + rel(-1) + u"\n3\n" + rel(-2));
    int resynchronised = 0;
    for (int step = 0, steps = test_random::rounds(400); step < steps; ++step) {
        uint64_t length = session.rig.text.string().size();
        NSRange range{pick(length + 3), pick(4)};
        NSRange selection =
            pick(5) == 0 ? NSRange{NSNotFound, 0} : NSRange{pick(length + 3), pick(3)};
        session.rig.text.setSelectedRange(selection);
        NKEditChanges changes = session.editing.edit(range, pieces[pick(7)]);
        ASSERT_EQ(changes.textActions.size(), 1u);
        // An action the lines could not take was dropped: the rule finds the lines astray.
        if (changes.needsFullSynchronization ||
            NKTextSyncHelper::isForceSynchronizeRequiredForTextAction(
                changes.textActions.front(), session.controller, *session.rig.metrics,
                &session.rig.text)) {
            ++resynchronised;
            session.collection->removeAllLines();
            for (const std::u16string& line : session.rig.metrics->lineStrings())
                session.collection->addLine(NCLine::lineWithExpressionString(line));
        }
        EXPECT_EQ(session.collection->countOfLines(), session.rig.metrics->countOfLines());
    }
    EXPECT_GT(resynchronised, 0);
}
