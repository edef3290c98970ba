// An open menu as the user sees it: its items, top to bottom, each with its title, enabled or
// disabled, highlighted, checked, and where it shows on the screen; separators and hidden items
// are left out. The menu and its items are read from the program's accessibility tree (a menu
// counts as open once the program says it shows it, by then it has the keys), its window and
// its picture from the X server.
#ifndef NUMBERA_TESTS_MENU_READING_H
#define NUMBERA_TESTS_MENU_READING_H

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "AccessibilityTree.h"
#include "NumberaDesktop.h"
#include "XInput.h"
#include "XSession.h"

namespace Desktop {

struct MenuItemRow {
    Rect area;  // on the screen
    bool enabled = false;
    bool highlighted = false;
    std::string title;  // as the menu shows it ("Copy Expression & Result")
    bool checked = false;
    bool opensSubmenu = false;
};

// The items of a picture of a menu, read from its pixels alone (greyed text is disabled): for
// what only the picture shows; their titles stay empty.
std::vector<MenuItemRow> menuItemRows(const QImage& menu, const Rect& onScreen);

// The topmost menu of the program (0: of any) once one shows, with its picture.
struct OpenMenu {
    WindowInfo window;
    QImage picture;
    std::vector<MenuItemRow> items;
    Accessible element;  // the menu in the program's tree
    // "1101…": one character per item, 1 enabled, 0 disabled.
    std::string pattern() const;
    // The items' titles, top to bottom.
    std::vector<std::string> titles() const;
    // The row of the item titled so; none when the menu has none.
    std::optional<size_t> item(const std::string& title) const;
};
std::optional<OpenMenu> waitForMenu(XSession& x, App& app, size_t atLeast = 1, double seconds = 10);
// `atLeast` counts the program's open menus (2: a submenu opened from a menu).
std::optional<OpenMenu> waitForMenu(XSession& x, pid_t program, size_t atLeast = 1,
                                    double seconds = 10);
// The topmost menu once it shows at least `items` items, and its picture once drawn (as many
// rows of text on the picture as items; a loaded machine can be caught drawing it).
std::optional<OpenMenu> waitForDrawnMenu(XSession& x, pid_t program, size_t items,
                                         double seconds = 10);
// Closes every open menu (Escape, as often as there are menus); false when one stays open.
bool closeMenus(XSession& x, XInput& input, pid_t program);
bool closeMenus(XSession& x, XInput& input, App& app);

// The menu bar of the program's window that has the keys (0: of any program), as its tree
// holds it; null when there is none.
Accessible activeMenuBar(XSession& x, pid_t program);
// A menu bar's item titled so, its place on the screen, and whether it is enabled.
std::optional<MenuItemRow> menuBarItem(const Accessible& menuBar, const std::string& title);

}  // namespace Desktop

#endif
