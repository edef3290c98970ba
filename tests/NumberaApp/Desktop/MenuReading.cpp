#include "MenuReading.h"

#include <QColor>
#include <algorithm>
#include <map>

#include "DesktopServer.h"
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

AccessibilityTree& tree() { return Server::shared().accessibility(); }

bool inside(const Rect& outer, const Rect& inner) {
    return !inner.isEmpty() && outer.contains({inner.x, inner.y}) &&
           outer.contains({inner.x + inner.width - 1, inner.y + inner.height - 1});
}

// The items of a menu shown at `area`, as its tree holds them. An item whose command sits in
// the menus of several windows is one element of the tree, belonging to the menu it was first
// asked about: its place there (none once that window has gone), not in the menu shown. Such
// items lie, in their order, in the gap the menu's own items leave between them; the menu bar's
// menus hide no item, so each gap holds exactly the items the tree lists there.
std::vector<MenuItemRow> itemsOf(const Accessible& menu, const Rect& area) {
    struct Child {
        MenuItemRow row;
        bool separator = false;
        bool placed = false;
    };
    std::vector<Child> children;
    for (const Accessible& element : menu.children()) {
        Child child;
        child.separator = element.role() == ATSPI_ROLE_SEPARATOR;
        child.row.area = element.extents();
        child.placed = inside(area, child.row.area);
        if (!child.separator) {
            const AccessibleStates states = element.states();
            child.row.title = element.name();
            child.row.enabled = states.has(ATSPI_STATE_ENABLED);
            child.row.highlighted = states.has(ATSPI_STATE_FOCUSED);
            child.row.checked = states.has(ATSPI_STATE_CHECKED);
            child.row.opensSubmenu = !element.children().empty();
        }
        children.push_back(child);
    }
    // The heights the menu gives its items and its separators, from those it placed.
    const auto usualHeight = [&](bool separator) {
        std::vector<int> heights;
        for (const Child& child : children)
            if (child.placed && child.separator == separator && child.row.area.height > 0)
                heights.push_back(child.row.area.height);
        if (heights.empty()) return separator ? 8 : 24;
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        return heights[heights.size() / 2];
    };
    const int itemHeight = usualHeight(false), separatorHeight = usualHeight(true);
    for (size_t first = 0; first < children.size();) {
        if (children[first].placed) {
            ++first;
            continue;
        }
        size_t end = first;
        int wanted = 0;
        while (end < children.size() && !children[end].placed)
            wanted += children[end++].separator ? separatorHeight : itemHeight;
        const int top = first > 0
                            ? children[first - 1].row.area.y + children[first - 1].row.area.height
                            : area.y;
        const int bottom = end < children.size() ? children[end].row.area.y : area.y + area.height;
        // A collapsed separator takes no room: a gap too small for the run's items leaves
        // them out rather than laying them over their neighbours.
        const double scale = bottom > top ? double(bottom - top) / wanted : 0;
        if (scale > 0.5) {
            double y = top;
            for (size_t i = first; i < end; ++i) {
                const double height =
                    (children[i].separator ? separatorHeight : itemHeight) * scale;
                children[i].row.area = {area.x, static_cast<int>(y), area.width,
                                        static_cast<int>(height)};
                children[i].placed = true;
                y += height;
            }
        }
        first = end;
    }
    std::vector<MenuItemRow> rows;
    for (const Child& child : children)
        if (!child.separator && child.placed) rows.push_back(child.row);
    return rows;
}

bool sameRect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The menu the element's active item opened, when it shows.
Accessible openedBy(const Accessible& menu) {
    for (const Accessible& item : menu.children()) {
        if (!item.states().has(ATSPI_STATE_FOCUSED)) continue;
        const std::vector<Accessible> below = item.children();
        if (!below.empty() && below.front().states().has(ATSPI_STATE_SHOWING)) return below.front();
        return {};
    }
    return {};
}

// The menus the window's menu bar shows, outermost first: the menu of the bar's active item,
// then the submenu of each open menu's active item.
std::vector<Accessible> menuBarMenus(const Accessible& frame) {
    std::vector<Accessible> menus;
    const Accessible bar =
        frame.find([](const Accessible& e) { return e.role() == ATSPI_ROLE_MENU_BAR; }, 1);
    for (Accessible menu = openedBy(bar); menu; menu = openedBy(menu)) menus.push_back(menu);
    return menus;
}

// The program's topmost menu when it shows at least `atLeast` popups and the topmost at least
// `items` items. A menu bar's menu is read from the tree; a popup the tree does not hold (a
// context menu, which the toolkit lists as no one's child, or a list) from its picture, once
// drawn, without titles.
std::optional<OpenMenu> menuShownNow(XSession& x, pid_t program, size_t atLeast, size_t items) {
    const std::vector<WindowInfo> popups = x.popupWindowsOf(program);
    if (popups.size() < atLeast) return std::nullopt;
    OpenMenu menu;
    menu.window = popups.back();
    if (menu.window.client.width < 40 || menu.window.client.height < 20) return std::nullopt;
    const Accessible root = tree().application(menu.window.pid, 2);
    for (const Accessible& frame : root.children()) {
        if (!frame.states().has(ATSPI_STATE_SHOWING)) continue;
        for (const Accessible& shown : menuBarMenus(frame))
            if (sameRect(shown.extents(), menu.window.client)) menu.element = shown;
        if (menu.element) break;
    }
    if (menu.element) {
        menu.items = itemsOf(menu.element, menu.window.client);
    } else {
        // A popup still opening has nothing drawn yet.
        waitFor(0.3);
        menu.picture = x.capture(menu.window.client);
        menu.items = menuItemRows(menu.picture, menu.window.client);
    }
    if (menu.items.size() < std::max<size_t>(items, 1)) return std::nullopt;
    return menu;
}

// The menu's picture once it shows its items drawn (as many rows of text as items), or as it is
// after a while: the keys reach a menu drawn or not, the pictures are for the eye. A menu read
// from its picture is read again on a second one: a loaded machine can be caught drawing it.
bool takePictureOnceDrawn(XSession& x, OpenMenu& menu, double seconds) {
    const bool fromPicture = menu.element.isNull();
    const size_t count = menu.items.size();
    return waitUntil(
        [&] {
            if (fromPicture) waitFor(0.2);
            menu.picture = x.capture(menu.window.client);
            std::vector<MenuItemRow> drawn = menuItemRows(menu.picture, menu.window.client);
            if (fromPicture) {
                if (drawn.size() != count) return false;
                menu.items = std::move(drawn);
                return true;
            }
            return drawn.size() >= count;
        },
        seconds);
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
        if (height <= 3) {
            // A separator's line (a section's is drawn short of the menu's sides): no text is
            // so thin.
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

std::vector<std::string> OpenMenu::titles() const {
    std::vector<std::string> list;
    for (const MenuItemRow& row : items) list.push_back(row.title);
    return list;
}

std::optional<size_t> OpenMenu::item(const std::string& title) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].title == title) return i;
    return std::nullopt;
}

std::optional<OpenMenu> waitForMenu(XSession& x, App& app, size_t atLeast, double seconds) {
    return waitForMenu(x, app.pid(), atLeast, seconds);
}

std::optional<OpenMenu> waitForMenu(XSession& x, pid_t program, size_t atLeast, double seconds) {
    std::optional<OpenMenu> found;
    waitUntil([&] { return (found = menuShownNow(x, program, atLeast, 1)).has_value(); }, seconds);
    if (found) takePictureOnceDrawn(x, *found, 2);
    return found;
}

std::optional<OpenMenu> waitForDrawnMenu(XSession& x, pid_t program, size_t items, double seconds) {
    std::optional<OpenMenu> found;
    waitUntil(
        [&] {
            found = menuShownNow(x, program, 1, items);
            return found && (found->element || takePictureOnceDrawn(x, *found, 0));
        },
        seconds);
    if (found && found->element) takePictureOnceDrawn(x, *found, 2);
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

Accessible activeMenuBar(XSession& x, pid_t program) {
    const WindowId active = x.activeWindow();
    const auto window = x.window(active);
    if (!window || (program != 0 && window->pid != program)) return {};
    const Accessible root = tree().application(window->pid, 5);
    for (const Accessible& frame : root.children()) {
        if (!frame.states().has(ATSPI_STATE_ACTIVE)) continue;
        for (const Accessible& child : frame.children())
            if (child.role() == ATSPI_ROLE_MENU_BAR) return child;
    }
    return {};
}

std::optional<MenuItemRow> menuBarItem(const Accessible& menuBar, const std::string& title) {
    for (const Accessible& element : menuBar.children()) {
        if (element.name() != title) continue;
        MenuItemRow row;
        row.title = title;
        row.area = element.extents();
        row.enabled = element.states().has(ATSPI_STATE_ENABLED);
        row.opensSubmenu = true;
        return row;
    }
    return std::nullopt;
}

}  // namespace Desktop
