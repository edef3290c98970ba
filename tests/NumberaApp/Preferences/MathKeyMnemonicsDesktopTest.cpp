// Alt and a menu's letter open the menu and never type into the text: the shipped keystroke
// replacements keep clear of the menus' letters, and a replacement the user puts on one is taken
// only after a warning in the MathKey pane.

#include "DesktopTestSupport.h"
#include "MenuReading.h"

namespace {

using namespace Desktop;

class MathKeyMnemonics : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    // The centre of the first keystroke of the MathKey pane's list, where its token shows.
    std::optional<Point> firstToken(const WindowInfo& preferences) {
        const Rect cell = shownTable(preferences).cell(0, "Keystroke").extents();
        if (cell.isEmpty()) return std::nullopt;
        return cell.center();
    }

    // Records the combination on the first replacement of the pane; the question it asks, if
    // it asks, is answered with `answer`. Answers whether a question came.
    bool recordOnFirstReplacement(App& app, const std::string& keys, const std::string& answer) {
        input().key("ctrl+comma");
        const auto preferences = app.waitForTitle("MathKey", 20);
        if (!preferences || !app.waitUntilActive(preferences->id)) return false;
        waitFor(0.8);
        const auto token = firstToken(*preferences);
        if (!token) return false;
        input().doubleClick(*token);
        waitFor(0.5);
        input().key(keys);
        waitFor(0.3);
        input().key("Return");
        const auto question = app.waitForWindow(
            [](const WindowInfo& w) { return w.hasState("MODAL") || w.type == "DIALOG"; }, 5);
        if (question) {
            app.waitUntilActive(question->id);
            waitFor(0.3);
            screenshot("mathkey-opens-a-menu-question", &*question);
            input().key(answer);
            waitUntil([&] {
                const auto now = x().window(question->id);
                return !now || !now->viewable;
            });
        }
        screenshot("mathkey-pane-after-" + answer);
        input().key("Escape");  // the preferences
        waitUntil([&] {
            const auto now = x().window(preferences->id);
            return !now || !now->viewable;
        });
        return question.has_value();
    }
};

TEST_F(MathKeyMnemonics, AltAndAMenusLetterOpensTheMenuAndShippedKeysTypeTheirSymbols) {
    const std::string path = home().writeDocument("keys.numbera", {""});
    auto app = launch({{path}});
    activeWindowTitled(*app, "keys.numbera");
    // Alt+V: the View menu, nothing typed.
    input().key("alt+v");
    const auto view = waitForMenu(x(), *app);
    ASSERT_TRUE(view) << "Alt+V opened no menu: " << app->describe();
    EXPECT_EQ(view->items.size(), 6u);
    saveScreenshot(view->picture, "mathkey-alt-v-view-menu");
    closeMenus(x(), input(), *app);
    input().key("Escape");  // the menu bar lets the keys go back to the text
    // The shipped replacements: Alt+R a root, Alt+P pi.
    input().key("alt+r");
    input().type("9+");
    input().key("alt+p");
    EXPECT_EQ(savedWithCtrlS(*app, path, "keys.numbera"), "√9+π = 6.14\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

TEST_F(MathKeyMnemonics, AReplacementOnAMenusKeyIsTakenOnlyAfterAWarning) {
    home().setSetting("NBPreferences/currentPaneIdentifier", "NBPrefPaneMathKey");
    const std::string path = home().writeDocument("keys.numbera", {""});
    auto app = launch({{path}});
    const WindowInfo document = activeWindowTitled(*app, "keys.numbera");

    // Cancelled: the first replacement keeps Alt+P, and Alt+V keeps the View menu.
    EXPECT_TRUE(recordOnFirstReplacement(*app, "alt+v", "Escape")) << app->describe();
    ASSERT_TRUE(activate(*app, document.id));
    input().key("alt+v");
    EXPECT_TRUE(waitForMenu(x(), *app)) << "Alt+V opened no menu: " << app->describe();
    closeMenus(x(), input(), *app);
    input().key("Escape");  // the menu bar lets the keys go back to the text
    input().key("alt+p");
    EXPECT_EQ(savedWithCtrlS(*app, path, "keys.numbera"), "π = 3.14\n");

    // Confirmed ("Use Alt+V"): Alt+V types the replacement, pi.
    EXPECT_TRUE(recordOnFirstReplacement(*app, "alt+v", "alt+u")) << app->describe();
    ASSERT_TRUE(activate(*app, document.id));
    input().key("ctrl+End");
    input().type("*");
    input().key("alt+v");
    waitFor(0.5);
    EXPECT_TRUE(x().popupWindowsOf(app->pid()).empty()) << "Alt+V still opened a menu";
    closeMenus(x(), input(), *app);
    EXPECT_EQ(savedWithCtrlS(*app, path, "keys.numbera"), "π*π = 9.87\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
