// Where a document window shows its lines, read from its pixels: the rows of the line numbers
// and where the ink of a row of text ends. The window's client area holds the line numbers at
// its left, the text beside them and the answers right of the text.
#ifndef NUMBERA_TESTS_NUMBERA_TEXT_GEOMETRY_H
#define NUMBERA_TESTS_NUMBERA_TEXT_GEOMETRY_H

#include <optional>
#include <vector>

#include "XSession.h"

namespace Desktop {

// The screen's y of the middle of each line in view, top to bottom, from the line numbers.
std::vector<int> lineRowsInView(const XSession& x, const WindowInfo& window);
// The same once at least `count` rows show, waiting up to ten seconds; where fewer show, the
// missing rows are 0.
std::vector<int> lineRowsInView(const XSession& x, const WindowInfo& window, size_t count);
// The screen's x just right of the last ink of the text on the row (the text's left edge for an
// empty line).
int textEndOnRow(const XSession& x, const WindowInfo& window, int row);
// The middle of the first run of ink of the text on the row, gaps narrower than a token's inside
// closed: a word to double-click, or a token at the line's start.
Point firstWordOnRow(const XSession& x, const WindowInfo& window, int row);
// A point inside the first token drawn on the row: in the first run of its capsule's fill,
// plain or highlighted (under the mouse or selected), wider than a stroke. The first word of
// the row when no capsule shows.
Point tokenOnRow(const XSession& x, const WindowInfo& window, int row);
// The text's area: right of the line numbers, left of the answers (the text view's frame parts
// them), below the menu bar.
Rect textAreaOf(const XSession& x, const WindowInfo& window);
// The text's left edge, where a line starts.
int textLeft(const WindowInfo& window);
// Where the caret is drawn in the window's text, found as it blinks: the pixels of the text
// that come and go while nothing else changes, a bar as tall as a line; its x and the middle
// of its height. None when nothing blinks within the time (no caret, or one that stays drawn
// without blinking, as a drag's drop mark left behind does).
std::optional<Point> blinkingCaret(const XSession& x, const WindowInfo& window,
                                   double seconds = 1.6);

}  // namespace Desktop

#endif
