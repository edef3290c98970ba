/*
 * Caches one line's text, range and rectangles, dropping the text on invalidation and taking it
 * back when the line still reads the same.
 */
#include "NKCachedLine.h"

const std::optional<std::u16string> NKCachedLine::kNoString;

void NKCachedLine::invalidate() {
    // Kept, dropped, for restoreStringIfEqual.
    m_dropped = m_string.has_value();
    range = {NSNotFound, 0};
    oldRect = NSZeroRect;
    invalidateGeometry();
}

void NKCachedLine::invalidateGeometry() {
    oldRect = rect;
    rect = NSZeroRect;
}

void NKCachedLine::offsetRectY(double delta) {
    if (rect.size.height > 0) rect.origin.y += delta;
}

// Works once per invalidation: the flag clears on the first call, and an unequal text discards the
// kept string.
bool NKCachedLine::restoreStringIfEqual(std::u16string_view text) {
    if (!m_dropped) return false;
    m_dropped = false;
    if (m_string && *m_string == text) return true;
    m_string.reset();
    return false;
}
