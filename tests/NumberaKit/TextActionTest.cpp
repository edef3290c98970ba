// Text actions: their defaults, queries, descriptions and comparison.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "NKTextAction.h"

TEST(TextAction, FreshActionHasNothing) {
    NKTextAction action;
    EXPECT_TRUE(action.isValid());
    EXPECT_FALSE(action.hasIndexes());
    EXPECT_FALSE(action.willCauseLineCountToChange());
    EXPECT_TRUE(action.indexesSets().empty());
    EXPECT_EQ(action.textActionType(), 0);
    EXPECT_EQ(action.textActionDescription(), u"NKTextActionAddedSingleCharacter");
    EXPECT_EQ(action.affectedRange(), (NSRange{0, 0}));
}

// An empty but present set still counts for hasIndexes, so it tracks whether a set is present, not
// what it holds. Per these checks, empty redraw and remove sets leave the line count unchanged,
// while a non-empty insert set changes it.
TEST(TextAction, EmptyRedrawSetCountsAsIndexes) {
    NKTextAction action;
    action.setIndexesToRedraw(NSIndexSet{});
    EXPECT_TRUE(action.hasIndexes());
    EXPECT_FALSE(action.willCauseLineCountToChange());
    action.setIndexesToRemove(NSIndexSet{});
    EXPECT_FALSE(action.willCauseLineCountToChange());
    action.setIndexesToInsert(NSIndexSet{4});
    EXPECT_TRUE(action.willCauseLineCountToChange());
}

// The sets are stored in the order re-evaluate, redraw, add, yet indexesSets returns them as add,
// redraw, re-evaluate. Only the three present sets come back.
TEST(TextAction, SetsInTheirOrder) {
    NKTextAction action;
    action.setIndexesToReevaluate(NSIndexSet{5});
    action.setIndexesToRedraw(NSIndexSet{3});
    action.setIndexesToAdd(NSIndexSet{1});
    std::vector<NSIndexSet> sets = action.indexesSets();
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0], NSIndexSet{1});  // add
    EXPECT_EQ(sets[1], NSIndexSet{3});  // redraw
    EXPECT_EQ(sets[2], NSIndexSet{5});  // re-evaluate
}

// Types 16 and 17 share one description. Values outside the named types, such as 42 or -1, all
// read "Undefined Text Action".
TEST(TextAction, TypeDescriptions) {
    const std::pair<int32_t, std::u16string> rows[] = {
        {2, u"NKTextActionAddedNewLineToEnd"},
        {9, u"NKTextActionPastedManyLinesOverSelection"},
        {15, u"NKTextActionManyLinesDeletedFromSomewhere"},
        {16, u"NKTextActionAddedCharacterReplacingMultipleLines"},
        {17, u"NKTextActionAddedCharacterReplacingMultipleLines"},
        {18, u"NKTextActionNone"},
        {19, u"NKTextActionScrewy"},
        {42, u"Undefined Text Action"},
        {-1, u"Undefined Text Action"},
    };
    for (const auto& [type, text] : rows) {
        NKTextAction action;
        action.setTextActionType(type);
        EXPECT_EQ(action.textActionDescription(), text) << type;
    }
}

// Each field is filled so the reset can be seen clearing it. invalidate only marks the action
// invalid and keeps its sets, which is why hasIndexes stays true. resetAllIndexSets then makes the
// action valid again, sets the type to NKTextActionNone and drops the string, the adjustment and
// the expressions.
TEST(TextAction, InvalidateThenReset) {
    NKTextAction action;
    action.setIndexesToAdd(NSIndexSet{1});
    action.setStringOfTextAction(u"x");
    action.setLineReferencesToAdjust(NKLineReferenceAdjustment{1, {0, 2}, 1, std::nullopt});
    action.setIndexesToReevaluate(NSIndexSet{0});
    action.setExpressionsOfLinesToReevaluate({u"1+x"});
    action.invalidate();
    EXPECT_FALSE(action.isValid());
    EXPECT_TRUE(action.hasIndexes());
    action.resetAllIndexSets();
    EXPECT_TRUE(action.isValid());
    EXPECT_EQ(action.textActionType(), NKTextActionNone);
    EXPECT_FALSE(action.hasIndexes());
    EXPECT_FALSE(action.stringOfTextAction().has_value());
    EXPECT_FALSE(action.lineReferencesToAdjust().has_value());
    EXPECT_TRUE(action.expressionsOfLinesToReevaluate().empty());
}

// rfind with a start of 0 checks only whether the text begins with the given prefix. The text
// starts with a line break, then the type name, then each set, and an absent add set prints as
// "(null)".
TEST(TextAction, DescriptionListsTheSets) {
    NKTextAction action;
    action.setTextActionType(4);
    action.setIndexesToInsert(NSIndexSet{2});
    std::u16string text = action.description();
    EXPECT_EQ(text.rfind(u"\nType: NKTextActionInsertedNewLineBelow\n IndexesToAdd: (null)\n"
                         u" indexesToInsert: ",
                         0),
              0u);
    EXPECT_NE(text.find(u"indexes: (2)"), std::u16string::npos);
}

// Each row changes one field of a copy of a baseline that has type 2, add {3} and remove {7}. A
// difference must log exactly one message naming that field, and an equal pair must log nothing.
// An adjustment set on one side only, or a different string, still compares equal.
TEST(TextAction, EqualityLogsTheFirstDifference) {
    struct Row {
        const char* what;
        void (*change)(NKTextAction&);
        bool equal;
        const char* message;
    };
    const Row rows[] = {
        {"same", [](NKTextAction&) {}, true, nullptr},
        {"type", [](NKTextAction& a) { a.setTextActionType(3); }, false,
         "Action Types Are Different"},
        {"add absent", [](NKTextAction& a) { a.setIndexesToAdd(std::nullopt); }, false,
         "Indexes to Add Are Different"},
        {"insert", [](NKTextAction& a) { a.setIndexesToInsert(NSIndexSet{}); }, false,
         "Indexes to Insert Are Different"},
        {"remove", [](NKTextAction& a) { a.setIndexesToRemove(NSIndexSet{8}); }, false,
         "Indexes to Remove Are Different"},
        {"reevaluate",
         [](NKTextAction& a) {
             // The baseline has no re-evaluate set, so any present set differs from it.
             a.setIndexesToReevaluate(NSIndexSet{1, 2});
         },
         false, "Indexes to Reevaluate Are Different"},
        {"redraw", [](NKTextAction& a) { a.setIndexesToRedraw(NSIndexSet{0}); }, false,
         "Indexes to Redraw Are Different"},
        {"one adjustment only",
         [](NKTextAction& a) { a.setLineReferencesToAdjust(NKLineReferenceAdjustment{}); }, true,
         nullptr},
        {"string ignored", [](NKTextAction& a) { a.setStringOfTextAction(u"zzz"); }, true, nullptr},
    };
    for (const Row& row : rows) {
        NKTextAction expected;
        expected.setTextActionType(2);
        expected.setIndexesToAdd(NSIndexSet{3});
        expected.setIndexesToRemove(NSIndexSet{7});
        // A copy starts out equal to the baseline, so the row's change is the only thing that
        // separates the two.
        NKTextAction produced = expected;
        row.change(produced);
        LogCapture log;
        EXPECT_EQ(produced.isEqual(expected), row.equal) << row.what;
        if (row.message) {
            ASSERT_EQ(log.lines.size(), 1u) << row.what;
            EXPECT_EQ(log.lines[0], row.message);
        } else {
            EXPECT_TRUE(log.lines.empty()) << row.what;
        }
    }
}

// Each entry changes one value of the adjustment, and every such change must make isEqual false
// without logging anything.
TEST(TextAction, EqualityComparesAdjustmentsWithoutLogging) {
    NKTextAction a, b;
    a.setLineReferencesToAdjust(NKLineReferenceAdjustment{4, {1, 3}, -1, std::nullopt});
    b.setLineReferencesToAdjust(NKLineReferenceAdjustment{4, {1, 3}, -1, std::nullopt});
    EXPECT_TRUE(a.isEqual(b));
    const NKLineReferenceAdjustment different[] = {{5, {1, 3}, -1, std::nullopt},
                                                   {4, {0, 3}, -1, std::nullopt},
                                                   {4, {1, 4}, -1, std::nullopt},
                                                   {4, {1, 3}, 1, std::nullopt}};
    // The capture starts after the equal comparison, so it sees only the mismatching comparisons.
    LogCapture log;
    for (const NKLineReferenceAdjustment& adjustment : different) {
        b.setLineReferencesToAdjust(adjustment);
        EXPECT_FALSE(a.isEqual(b));
    }
    EXPECT_TRUE(log.lines.empty());
}
