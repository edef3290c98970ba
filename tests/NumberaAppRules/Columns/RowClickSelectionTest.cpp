// Clicks on the rows of the line-number and answer columns: what each leaves selected and
// where a later Shift+click extends from.
#include <gtest/gtest.h>

#include "NBRowClickSelection.h"

namespace {

// One case of the table: the selection and anchor before the click, the clicked row, its modifier
// keys, and the rows and anchor expected afterwards. An anchor of -1 stands for no anchor, as the
// "shift without an anchor" row uses it.
struct Click {
    const char* name;
    NSIndexSet selected;
    int64_t anchor;
    uint64_t row;
    bool shift;
    bool control;
    NSIndexSet rows;
    int64_t newAnchor;
};

// Writes a set as its indexes followed by spaces, so a failed comparison prints readable rows. For
// example, NSRange{2, 4}, rows 2 to 5, prints as "2 3 4 5 ".
std::string describe(const NSIndexSet& rows) {
    std::string text;
    for (uint64_t row : rows.indexes()) text += std::to_string(row) + " ";
    return text;
}

}  // namespace

TEST(RowClickSelection, EachClickLeavesItsRowsAndAnchor) {
    // Worked case: with anchor 2, Shift+click on row 5 selects NSRange{2, 4}, rows 2 to 5, and
    // keeps the anchor. Control+click toggles the clicked row and moves the anchor to it, even
    // when the click removes that row.
    const std::vector<Click> clicks = {
        {"plain click", NSIndexSet({1, 4}), 1, 3, false, false, NSIndexSet(3), 3},
        {"shift below the anchor", NSIndexSet(2), 2, 5, true, false, NSIndexSet(NSRange{2, 4}), 2},
        {"shift above the anchor", NSIndexSet(4), 4, 1, true, false, NSIndexSet(NSRange{1, 4}), 4},
        {"shift on the anchor", NSIndexSet(NSRange{2, 3}), 2, 2, true, false, NSIndexSet(2), 2},
        // A second Shift+click replaces the range, from the same anchor.
        {"shift again, shorter", NSIndexSet(NSRange{2, 5}), 2, 3, true, false,
         NSIndexSet(NSRange{2, 2}), 2},
        {"shift without an anchor", NSIndexSet(), -1, 3, true, false, NSIndexSet(3), 3},
        {"control adds", NSIndexSet(1), 1, 4, false, true, NSIndexSet({1, 4}), 4},
        {"control takes away", NSIndexSet({1, 4}), 4, 1, false, true, NSIndexSet(4), 1},
        {"shift and control extend", NSIndexSet({0, 6}), 1, 3, true, true,
         NSIndexSet(NSRange{1, 3}), 1},
    };
    for (const Click& click : clicks) {
        // All cases share one test, so this puts the case's name on any failure reported inside
        // the loop.
        SCOPED_TRACE(click.name);
        const NBRowClickSelection after = NBRowSelectionAfterClick(
            click.selected, click.anchor, click.row, click.shift, click.control);
        EXPECT_EQ(describe(after.rows), describe(click.rows));
        EXPECT_EQ(after.anchor, click.newAnchor);
    }
}
