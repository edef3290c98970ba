// The menus as the checks read them agree with what the user sees: for every menu of a
// document's menu bar, the items the program's accessibility tree lists are the rows of text on
// the menu's picture, one for one, each greyed exactly where the tree calls it disabled and
// lying where the tree places it (an item whose command sits in two menus included), so a click
// on an item found by its title lands on that item. Context menus are no one's child in the
// tree and are read from their pictures alone.
#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class MenuReading : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBNumberLineVisible", "true");
    }

    // How the tree's items and the picture's rows of the menu disagree; empty when they agree.
    static std::string disagreement(const OpenMenu& menu, const std::string& name) {
        const std::vector<MenuItemRow> drawn = menuItemRows(menu.picture, menu.window.client);
        const std::string titles = ::testing::PrintToString(menu.titles());
        const std::string shot = saveScreenshot(menu.picture, "menu-reading-" + name);
        if (drawn.size() != menu.items.size())
            return name + ": " + std::to_string(drawn.size()) + " rows drawn for the items " +
                   titles + " (" + shot + ")";
        std::string text;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const MenuItemRow& item = menu.items[i];
            if (item.title.empty())
                text += name + ": item " + std::to_string(i) + " has no title\n";
            if (drawn[i].enabled != item.enabled)
                text += name + ": " + item.title + " is drawn " +
                        (drawn[i].enabled ? "enabled" : "greyed") + "\n";
            if (!item.area.contains(drawn[i].area.center()))
                text += name + ": " + item.title + " is placed at " + item.area.toString() +
                        ", drawn at " + drawn[i].area.toString() + "\n";
        }
        return text.empty() ? text : text + titles + " (" + shot + ")";
    }
};

TEST_F(MenuReading, TheTreesItemsAreTheRowsTheMenusDraw) {
    const std::string path =
        home().writeDocument("reading.numbera", {"10", "line1 * 2", "3 km in m"});
    auto app = launch({{path}});
    const WindowInfo window = openedWindow(*app, "reading.numbera");
    input().key("ctrl+End");
    // Something to undo, and text on the clipboard: items of both states in the Edit menu.
    input().type("+1");
    x().setSelectionText(Selection::clipboard, "7");

    const Accessible bar = activeMenuBar(x(), app->pid());
    ASSERT_FALSE(bar.isNull()) << accessibleWindow(window).describe(2);
    std::vector<std::string> menus;
    for (const Accessible& menu : bar.children()) menus.push_back(menu.name());
    EXPECT_EQ(menus,
              (std::vector<std::string>{"File", "Edit", "Format", "View", "Window", "Help"}));
    for (const std::string& title : menus) {
        const auto menu = openMenuFromBar(title, 1, app->pid());
        ASSERT_TRUE(menu) << title << " never opened: " << app->describe();
        EXPECT_EQ(disagreement(*menu, title), "");
        closeMenus(x(), input(), *app);
        input().key("Escape");  // the menu bar lets the keys go back to the text
    }

    input().key("ctrl+q");
    answerQuestion(*app, "d");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
