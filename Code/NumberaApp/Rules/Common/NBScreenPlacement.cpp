/*
 * Geometry for placing windows and popups on a screen area, built on rectPlacedInside: the popup
 * and cascade rules choose a position, then clamp it into the area with that function.
 */
#include "NBScreenPlacement.h"

#include <algorithm>

NBScreenRect rectPlacedInside(NBScreenRect frame, const NBScreenRect& area) {
    if (area.width <= 0 || area.height <= 0) return frame;
    frame.width = std::min(frame.width, area.width);
    frame.height = std::min(frame.height, area.height);
    // Shrinking first keeps each clamp's lower bound at or below its upper one. Example: area
    // {0,0,100,100} and frame {90,10,30,200} give height 100, x 70, y 0.
    frame.x = std::clamp(frame.x, area.x, area.right() - frame.width);
    frame.y = std::clamp(frame.y, area.y, area.bottom() - frame.height);
    return frame;
}

NBPopupPlacement popupPlacementBesideAnchor(int anchorX, int anchorY, int width, int height,
                                            int pointerFromTop, const NBScreenRect& area) {
    NBPopupPlacement placement;
    placement.frame = {anchorX, anchorY - pointerFromTop, width, height};
    if (area.width <= 0 || area.height <= 0) return placement;
    const int roomRight = area.right() - anchorX;
    const int roomLeft = anchorX - area.x;
    // Flipping needs both a too-small right side and more room on the left. Example: area x 0
    // width 100, anchor 90, width 30 leaves 10 right and 90 left, so x becomes 60.
    if (width > roomRight && roomLeft > roomRight) {
        placement.pointsRight = true;
        placement.frame.x = anchorX - width;
    }
    placement.frame = rectPlacedInside(placement.frame, area);
    return placement;
}

NBScreenRect cascadedFrame(const NBScreenRect* from, int width, int height,
                           const std::vector<NBScreenRect>& others, const NBScreenRect& area,
                           int step) {
    if (!from) {
        const NBScreenRect centred{area.x + (area.width - width) / 2,
                                   area.y + (area.height - height) / 2, width, height};
        return rectPlacedInside(centred, area);
    }
    const auto taken = [&](const NBScreenRect& frame) {
        return std::any_of(others.begin(), others.end(), [&](const NBScreenRect& other) {
            return other.x == frame.x && other.y == frame.y;
        });
    };
    NBScreenRect frame{from->x, from->y, width, height};
    NBScreenRect first;
    // Each other window takes at most one place, so one more step than there are windows
    // finds a free one where the area has room for that many.
    for (size_t attempt = 0; attempt <= others.size() + 1; ++attempt) {
        frame.x += step;
        frame.y += step;
        // Each edge wraps on its own; only top-left corners are compared, so windows overlapping
        // at other offsets do not block a place.
        if (frame.bottom() > area.bottom()) frame.y = area.y;
        if (frame.right() > area.right()) frame.x = area.x;
        frame = rectPlacedInside(frame, area);
        if (attempt == 0) first = frame;
        if (!taken(frame)) return frame;
    }
    // When every place tried is taken, the first step is used.
    return first;
}
