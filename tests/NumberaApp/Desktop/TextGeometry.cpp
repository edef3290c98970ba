#include "TextGeometry.h"

#include <QImage>
#include <algorithm>

#include "DesktopWaiting.h"

namespace Desktop {

namespace {

// The line numbers lie in the client area's first 26 pixels, below the menu bar.
constexpr int kNumbersRight = 26;
constexpr int kMenuBar = 22;

// Darker than the backgrounds (white, the column's light grey): the glyphs, grey ones too.
bool inked(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 200; }

}  // namespace

// The first column of pixels, from the left, drawn in one colour other than white from top to
// bottom: the text view's frame.
Rect textAreaOf(const XSession& x, const WindowInfo& window) {
    const Rect& c = window.client;
    const Rect area{c.x + 30, c.y + kMenuBar + 2, c.width - 40, c.height - kMenuBar - 40};
    const QImage image = x.capture(area);
    int width = 10;
    for (; width < image.width(); ++width) {
        const QRgb top = image.pixel(width, 0);
        if (qGray(top) >= 250) continue;
        int y = 1;
        while (y < image.height() && image.pixel(width, y) == top) ++y;
        if (y == image.height()) break;
    }
    return {area.x, area.y, width - 2, area.height};
}

int textLeft(const WindowInfo& window) { return window.client.x + 33; }

std::vector<int> lineRowsInView(const XSession& x, const WindowInfo& window, size_t count) {
    std::vector<int> found;
    waitUntil([&] { return (found = lineRowsInView(x, window)).size() >= count; }, 10);
    found.resize(std::max(found.size(), count), 0);
    return found;
}

std::vector<int> lineRowsInView(const XSession& x, const WindowInfo& window) {
    const Rect& c = window.client;
    const Rect column{c.x + 2, c.y + kMenuBar, kNumbersRight - 4, c.height - kMenuBar - 30};
    const QImage image = x.capture(column);
    std::vector<int> rows;
    // A number's rows of ink, its strokes' gaps closed: a band with gaps of a few pixels.
    int top = -1, bottom = -1;
    for (int y = 0; y <= image.height(); ++y) {
        bool ink = false;
        for (int px = 0; y < image.height() && px < image.width() && !ink; ++px)
            ink = inked(image, px, y);
        if (ink) {
            if (top < 0) top = y;
            bottom = y;
        } else if (top >= 0 && y - bottom > 5) {
            rows.push_back(column.y + (top + bottom) / 2);
            top = -1;
        }
    }
    return rows;
}

int textEndOnRow(const XSession& x, const WindowInfo& window, int row) {
    const Rect area = textAreaOf(x, window);
    const QImage image = x.capture({area.x, row - 6, area.width, 12});
    int end = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int px = 0; px < image.width(); ++px)
            if (inked(image, px, y)) end = std::max(end, px + 1);
    return end ? area.x + end : textLeft(window);
}

Point firstWordOnRow(const XSession& x, const WindowInfo& window, int row) {
    const Rect area = textAreaOf(x, window);
    const QImage image = x.capture({area.x, row - 6, area.width, 12});
    int first = -1, last = -1;
    for (int px = 0; px < image.width(); ++px) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y) ink = inked(image, px, y);
        if (ink && first < 0) first = px;
        if (ink) last = px;
        // A gap wider than a token's inside (its capsule's outline is ink) ends the word.
        if (!ink && first >= 0 && px - last > 30) break;
    }
    return {area.x + (first < 0 ? 4 : (first + last) / 2), row};
}

}  // namespace Desktop
