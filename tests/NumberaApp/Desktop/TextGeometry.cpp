#include "TextGeometry.h"

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdlib>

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
    // Past the line numbers' column first: with numbers of three digits or more its plain
    // background reaches into the picture and would read as the divider.
    int width = 0;
    while (width < image.width() && qGray(image.pixel(width, 0)) < 250) ++width;
    for (width = std::max(width, 10); width < image.width(); ++width) {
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

Point tokenOnRow(const XSession& x, const WindowInfo& window, int row) {
    const Rect area = textAreaOf(x, window);
    const QImage image = x.capture({area.x, row, area.width, 1});
    const auto fill = [&](int px) {
        if (px >= image.width()) return false;
        const QRgb pixel = image.pixel(px, 0);
        const auto near = [pixel](int r, int g, int b) {
            return std::abs(qRed(pixel) - r) <= 12 && std::abs(qGreen(pixel) - g) <= 12 &&
                   std::abs(qBlue(pixel) - b) <= 12;
        };
        return near(214, 225, 246) || near(99, 140, 233);
    };
    for (int px = 0; px < image.width(); ++px) {
        if (!fill(px)) continue;
        int end = px;
        while (fill(end)) ++end;
        if (end - px >= 4) return {area.x + (px + end) / 2, row};
        px = end;
    }
    return firstWordOnRow(x, window, row);
}

std::optional<Point> blinkingCaret(const XSession& x, const WindowInfo& window, double seconds) {
    const Rect area = textAreaOf(x, window);
    // Each column's pixels that differed between one picture and the next, over the time.
    std::vector<std::vector<bool>> changed(static_cast<size_t>(area.width),
                                           std::vector<bool>(static_cast<size_t>(area.height)));
    QImage previous = x.capture(area);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
           seconds) {
        waitFor(0.08);
        const QImage now = x.capture(area);
        if (now.size() != previous.size()) return std::nullopt;
        for (int px = 0; px < now.width(); ++px)
            for (int y = 0; y < now.height(); ++y)
                if (now.pixel(px, y) != previous.pixel(px, y))
                    changed[static_cast<size_t>(px)][static_cast<size_t>(y)] = true;
        previous = now;
    }
    // The caret is the column with the longest run of changed pixels, a line's height; two
    // columns side by side are one caret, at the left one.
    int best = -1, bestRun = 0, bestMiddle = 0;
    for (int px = 0; px < area.width; ++px) {
        int run = 0, longest = 0, end = 0;
        for (int y = 0; y < area.height; ++y) {
            run = changed[static_cast<size_t>(px)][static_cast<size_t>(y)] ? run + 1 : 0;
            if (run > longest) longest = run, end = y;
        }
        if (longest > bestRun) best = px, bestRun = longest, bestMiddle = end - longest / 2;
    }
    if (best < 0 || bestRun < 10) return std::nullopt;
    return Point{area.x + best, area.y + bestMiddle};
}

}  // namespace Desktop
