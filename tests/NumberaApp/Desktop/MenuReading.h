// An open menu as the user sees it: its items, top to bottom, each enabled (drawn in the text's
// colour, or highlighted) or disabled (greyed), read from the menu's pixels; separators are
// left out. Menus are found as the windows that bypass the window manager.
#ifndef NUMBERA_TESTS_MENU_READING_H
#define NUMBERA_TESTS_MENU_READING_H

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "NumberaDesktop.h"
#include "XInput.h"
#include "XSession.h"

namespace Desktop {

struct MenuItemRow {
    Rect area;  // on the screen
    bool enabled = false;
    bool highlighted = false;
};

// The items of a picture of a menu.
std::vector<MenuItemRow> menuItemRows(const QImage& menu, const Rect& onScreen);

// The topmost menu of the program (0: of any) once one shows, with its picture.
struct OpenMenu {
    WindowInfo window;
    QImage picture;
    std::vector<MenuItemRow> items;
    // "1101…": one character per item, 1 enabled, 0 disabled.
    std::string pattern() const;
    // Where the title of the item ends, left of the shortcuts' column (a column on the
    // picture), or -1 for an item without one: tells a bare "Undo" from a named step.
    int titleEnd(size_t item) const;
};
std::optional<OpenMenu> waitForMenu(XSession& x, App& app, size_t atLeast = 1, double seconds = 10);
std::optional<OpenMenu> waitForMenu(XSession& x, pid_t program, size_t atLeast = 1,
                                    double seconds = 10);
// The topmost menu once it is drawn whole: at least `items` items, read the same on two
// pictures taken apart (a loaded machine can be caught drawing it).
std::optional<OpenMenu> waitForDrawnMenu(XSession& x, pid_t program, size_t items,
                                         double seconds = 10);
// Closes every open menu (Escape, as often as there are menus); false when one stays open.
bool closeMenus(XSession& x, XInput& input, pid_t program);
bool closeMenus(XSession& x, XInput& input, App& app);

}  // namespace Desktop

#endif
