/*
 * Computes a row selection from a click using plain value types. NBRowsBetween turns an anchor and
 * a row into one closed range. NBRowSelectionAfterClick chooses Shift, Ctrl or plain handling and
 * returns the new anchor together with the rows.
 */
#include "NBRowClickSelection.h"

#include <algorithm>

NSIndexSet NBRowsBetween(uint64_t anchor, uint64_t row) {
    const uint64_t from = std::min(anchor, row);
    const uint64_t to = std::max(anchor, row);
    // Example: anchor 7 and row 3 give a range starting at 3 of length 5, which is rows 3 to 7.
    return NSIndexSet(NSRange{from, to - from + 1});
}

NBRowClickSelection NBRowSelectionAfterClick(const NSIndexSet& selected, int64_t anchor,
                                             uint64_t row, bool shift, bool control) {
    // Shift takes precedence when Ctrl is also held.
    if (shift && anchor >= 0) return {NBRowsBetween(static_cast<uint64_t>(anchor), row), anchor};
    const int64_t clicked = static_cast<int64_t>(row);
    if (control) {
        NSIndexSet rows = selected;
        if (rows.containsIndex(row))
            rows.removeIndex(row);
        else
            rows.addIndex(row);
        return {rows, clicked};
    }
    return {NSIndexSet(row), clicked};
}
