// Where a document window shows its lines, read from its pixels: the rows of the line numbers
// and where the ink of a row of text ends. The window's client area holds the line numbers at
// its left, the text beside them and the answers right of the text.
#ifndef NUMBERA_TESTS_NUMBERA_TEXT_GEOMETRY_H
#define NUMBERA_TESTS_NUMBERA_TEXT_GEOMETRY_H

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
// The text's area: right of the line numbers, left of the answers (the text view's frame parts
// them), below the menu bar.
Rect textAreaOf(const XSession& x, const WindowInfo& window);
// The text's left edge, where a line starts.
int textLeft(const WindowInfo& window);

}  // namespace Desktop

#endif
