#include "MenuReading.h"

#include <QColor>
#include <algorithm>
#include <map>

#include "DesktopWaiting.h"

namespace Desktop {

namespace {

// The colour most of the picture is: the menu's background.
QRgb backgroundOf(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) ++counts[image.pixel(x, y) & 0xffffff];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

int difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

std::vector<MenuItemRow> menuItemRows(const QImage& menu, const Rect& onScreen) {
    std::vector<MenuItemRow> rows;
    if (menu.isNull() || menu.width() < 20 || menu.height() < 10) return rows;
    const QImage image = menu.convertToFormat(QImage::Format_RGB32);
    const QRgb background = backgroundOf(image);
    const int bgLightness = QColor(background).lightness();
    // The text column: clear of the frame and of the check and icon column on the left.
    const int left = 4, right = image.width() - 4;
    struct Line {
        int inked = 0;  // pixels unlike the background
        int darkest = 255;
    };
    std::vector<Line> lines(static_cast<size_t>(image.height()));
    for (int y = 2; y < image.height() - 2; ++y) {
        Line& line = lines[static_cast<size_t>(y)];
        for (int x = left; x < right; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (difference(pixel, background) < 24) continue;
            ++line.inked;
            line.darkest = std::min(line.darkest, QColor(pixel).lightness());
        }
    }
    const int width = right - left;
    for (int y = 0; y < image.height();) {
        if (lines[static_cast<size_t>(y)].inked == 0) {
            ++y;
            continue;
        }
        int end = y;
        int full = 0, darkest = 255;
        while (end < image.height() && lines[static_cast<size_t>(end)].inked > 0) {
            full += lines[static_cast<size_t>(end)].inked > width * 9 / 10;
            darkest = std::min(darkest, lines[static_cast<size_t>(end)].darkest);
            ++end;
        }
        const int height = end - y;
        MenuItemRow row;
        row.area = {onScreen.x, onScreen.y + y, onScreen.width, height};
        if (height <= 3 && full == height) {
            // A separator's line.
        } else if (full * 2 > height) {
            // A highlighted item: only enabled items take the highlight.
            row.highlighted = row.enabled = true;
            rows.push_back(row);
        } else {
            // Text in the text's colour, or greyed: well darker than the background, or not.
            row.enabled = darkest < bgLightness - 110;
            rows.push_back(row);
        }
        y = end;
    }
    return rows;
}

std::string OpenMenu::pattern() const {
    std::string text;
    for (const MenuItemRow& row : items) text += row.enabled ? '1' : '0';
    return text;
}

// The last column of the row unlike the row's own colour (its background, or its highlight).
int OpenMenu::titleEnd(size_t item) const {
    if (item >= items.size()) return -1;
    const Rect& row = items[item].area;
    const Rect& menuArea = window.client;
    const int top = row.y - menuArea.y, bottom = top + row.height;
    // Between the title and the shortcuts: the row's own colour.
    const QRgb ground = picture.pixel(picture.width() * 62 / 100, top + row.height / 2);
    int end = -1;
    for (int x = 4; x < picture.width() * 60 / 100; ++x)
        for (int y = std::max(top, 0); y < std::min(bottom, picture.height()); ++y) {
            const QRgb pixel = picture.pixel(x, y);
            if (std::max({std::abs(qRed(pixel) - qRed(ground)),
                          std::abs(qGreen(pixel) - qGreen(ground)),
                          std::abs(qBlue(pixel) - qBlue(ground))}) > 60) {
                end = x;
                break;
            }
        }
    return end;
}

std::optional<OpenMenu> waitForMenu(XSession& x, App& app, size_t atLeast, double seconds) {
    return waitForMenu(x, app.pid(), atLeast, seconds);
}

std::optional<OpenMenu> waitForMenu(XSession& x, pid_t program, size_t atLeast, double seconds) {
    std::optional<OpenMenu> found;
    waitUntil(
        [&] {
            const std::vector<WindowInfo> popups = x.popupWindowsOf(program);
            if (popups.size() < atLeast) return false;
            OpenMenu menu;
            menu.window = popups.back();
            if (menu.window.client.width < 40 || menu.window.client.height < 20) return false;
            // A menu that is still opening has nothing drawn yet.
            waitFor(0.3);
            menu.picture = x.capture(menu.window.client);
            menu.items = menuItemRows(menu.picture, menu.window.client);
            if (menu.items.empty()) return false;
            found = std::move(menu);
            return true;
        },
        seconds);
    return found;
}

std::optional<OpenMenu> waitForDrawnMenu(XSession& x, pid_t program, size_t items, double seconds) {
    std::optional<OpenMenu> found;
    waitUntil(
        [&] {
            auto menu = waitForMenu(x, program, 1, 1);
            if (!menu || menu->items.size() < items) return false;
            waitFor(0.2);
            const QImage again = x.capture(menu->window.client);
            if (menuItemRows(again, menu->window.client).size() != menu->items.size()) return false;
            found = std::move(menu);
            return true;
        },
        seconds);
    return found;
}

bool closeMenus(XSession& x, XInput& input, pid_t program) {
    // A menu closes a moment after its key: each Escape waits until there is one menu fewer.
    for (int i = 0; i < 4; ++i) {
        const size_t open = x.popupWindowsOf(program).size();
        if (open == 0) return true;
        input.key("Escape");
        waitUntil([&] { return x.popupWindowsOf(program).size() < open; }, 2);
    }
    return x.popupWindowsOf(program).empty();
}

bool closeMenus(XSession& x, XInput& input, App& app) { return closeMenus(x, input, app.pid()); }

}  // namespace Desktop
