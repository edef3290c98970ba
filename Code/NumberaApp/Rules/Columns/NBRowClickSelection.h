// What a click on a row of a column of lines (the line numbers, the answers) leaves selected,
// as the list views of the desktop do: a plain click selects the row alone, Shift+click the
// rows from the anchor to the clicked one, Ctrl+click adds or takes away the clicked row alone.
#ifndef NUMBERA_APP_RULES_NB_ROW_CLICK_SELECTION_H
#define NUMBERA_APP_RULES_NB_ROW_CLICK_SELECTION_H

#include <cstdint>

#include "NSIndexSet.h"

struct NBRowClickSelection {
    NSIndexSet rows;
    // The row a later Shift+click extends from; -1 for none.
    int64_t anchor = -1;
};

// The rows from one to the other, both included, whichever comes first.
NSIndexSet NBRowsBetween(uint64_t anchor, uint64_t row);

// The selection after a click on `row` with `selected` rows and the `anchor` of the clicks
// before (-1 for none). Shift without an anchor is a plain click; Shift keeps the anchor;
// Ctrl and a plain click make the clicked row the anchor.
NBRowClickSelection NBRowSelectionAfterClick(const NSIndexSet& selected, int64_t anchor,
                                             uint64_t row, bool shift, bool control);

#endif
