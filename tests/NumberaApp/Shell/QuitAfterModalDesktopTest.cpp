// Ctrl+Q quits once a modal window opened from a menu has closed: a menu opened with the mouse
// (a click on its title, a click on its item), an alert, a sheet or a panel, closed with Escape
// or Return. Ctrl+Q comes as soon as the document shows active again, as a user sees it: the
// desktop hands the focus back some tens of milliseconds after the modal window goes, and keys
// sent within that moment reach no window of the program (the window manager holds the focus),
// which no user's next key can do.
#include <optional>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

struct ModalRow {
    const char* name;
    // The menu bar's menu and the item that opens the modal window.
    std::vector<std::string> item;
    // The key that closes it.
    const char* closingKey;
};

std::ostream& operator<<(std::ostream& out, const ModalRow& row) { return out << row.name; }

const ModalRow kRows[] = {
    // No mail program in the case's home: an alert says so.
    {"MailAlertEscape", {"File", "Send to Mail"}, "Escape"},
    {"MailAlertReturn", {"File", "Send to Mail"}, "Return"},
    {"UpdatesAlertEscape", {"Help", "Check for Updates…"}, "Escape"},
    {"UpdatesAlertReturn", {"Help", "Check for Updates…"}, "Return"},
    {"ExportSheetEscape", {"File", "Export…"}, "Escape"},
    {"PageSetupEscape", {"File", "Page Setup…"}, "Escape"},
    {"PageSetupReturn", {"File", "Page Setup…"}, "Return"},
    {"SaveAsPanelEscape", {"File", "Save As…"}, "Escape"},
};

class QuitAfterModal : public NumberaDesktopTest, public ::testing::WithParamInterface<ModalRow> {
  protected:
    // The menu opened with a click on its title in the active window's menu bar, and its item
    // clicked; false, with the case failed, when either is missing.
    bool clickMenuItem(const std::vector<std::string>& titles, pid_t program) {
        std::optional<MenuItemRow> title;
        waitUntil(
            [&] {
                title = menuBarItem(activeMenuBar(x(), program), titles.front());
                return title.has_value();
            },
            10);
        if (!title) {
            ADD_FAILURE() << "no menu " << titles.front() << " in the bar";
            return false;
        }
        input().click(title->area.center());
        const auto menu = waitForDrawnMenu(x(), program, 2, 10);
        if (!menu) {
            ADD_FAILURE() << "a click on " << titles.front() << " opened no menu ("
                          << screenshot("quit-after-modal-no-menu") << ")";
            return false;
        }
        const auto row = menu->item(titles.back());
        if (!row || !menu->items[*row].enabled) {
            ADD_FAILURE() << "no enabled item " << titles.back() << " in "
                          << ::testing::PrintToString(menu->titles());
            closeMenus(x(), input(), program);
            return false;
        }
        input().click(menu->items[*row].area.center());
        return true;
    }
};

TEST_P(QuitAfterModal, CtrlQTypedAsTheModalWindowClosesQuits) {
    const ModalRow& row = GetParam();
    const std::string path = home().writeDocument("quit.numbera", {"12"});
    auto app = launch({{path}});
    const WindowInfo window = openedWindow(*app, "quit.numbera");
    ASSERT_TRUE(clickMenuItem(row.item, app->pid()));
    const auto modal = app->waitForWindow(
        [&](const WindowInfo& w) {
            return w.id != window.id && (w.hasState("MODAL") || w.type == "DIALOG");
        },
        60);
    ASSERT_TRUE(modal) << app->describe();
    ASSERT_TRUE(app->waitUntilActive(modal->id)) << app->describe();
    waitFor(0.5);
    screenshot(std::string("quit-after-modal-") + row.name + "-open");
    input().key(row.closingKey);
    ASSERT_TRUE(app->waitUntilActive(window.id)) << app->describe();
    // The program is told a moment after the desktop shows it.
    waitFor(0.3);
    screenshot(std::string("quit-after-modal-") + row.name + "-closed");
    input().key("ctrl+q");
    const bool quit = app->waitForExit(30);
    EXPECT_TRUE(quit) << row.closingKey << " then Ctrl+Q left the program running ("
                      << screenshot(std::string("quit-after-modal-") + row.name + "-still-running")
                      << "): " << app->describe();
}

INSTANTIATE_TEST_SUITE_P(MenuCommandsWithModalWindows, QuitAfterModal, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ModalRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
