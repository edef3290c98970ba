// The bars of a document window leave the keys with its text: a click anywhere on the
// formatting bar or the statistics bar (a field, a pop-up, a menu, a check box, the empty bar),
// then Escape, and the next key goes into the line. Every control is reached by clicking across
// each bar, so one added later is met too. The find panel, a window of its own, gives the keys
// back to the text when Escape closes it from either of its fields.
#include <QImage>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class BarKeys : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
};

TEST_F(BarKeys, AClickOnAnyPlaceOfTheBarsThenEscapeLeavesTheKeysWithTheText) {
    home().setSetting("NBFormattingBarVisible", "true");
    const std::string path = home().writeDocument("bars.numbera", {"12", "3"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "bars.numbera", {80, 80, 760, 420});
    input().key("ctrl+Home");
    input().key("End");
    screenshot("bar-keys-window", &window);
    // The formatting bar lies below the menu bar, the statistics bar at the window's bottom.
    const int formattingBar = 35;
    const int statisticsBar = window.client.height - 12;
    std::string typed;
    int clicks = 0;
    for (const int row : {formattingBar, statisticsBar})
        for (int at = 12; at < window.client.width - 20; at += 30) {
            input().click(window.client.at(at, row));
            waitFor(0.4);
            // A pop-up list or a menu that opened is closed; a field gives the keys back.
            input().key("Escape");
            waitFor(0.3);
            closeMenus(x(), input(), *app);
            if (++clicks == 9) screenshot("bar-keys-after-clicks", &window);
            const std::string digit = std::to_string(clicks % 10);
            input().type(digit);
            typed += digit;
        }
    EXPECT_EQ(savedWithCtrlS(*app, path, "bars.numbera").substr(0, 2 + typed.size()), "12" + typed)
        << screenshot("bar-keys-after-typing", &window);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Escape in either field of the find panel closes it, and the keys are the text's again.
TEST_F(BarKeys, EscapeInTheFindPanelsFieldsGivesTheKeysBackToTheText) {
    const std::string path = home().writeDocument("find.numbera", {"12", "3"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "find.numbera", {80, 80, 700, 400});
    input().key("ctrl+Home");
    input().key("End");
    for (const char* field : {"find", "replace"}) {
        input().key("ctrl+f");
        const auto panel =
            app->waitForWindow([](const WindowInfo& w) { return w.title == "Find"; });
        ASSERT_TRUE(panel) << app->describe();
        ASSERT_TRUE(app->waitUntilActive(panel->id)) << app->describe();
        if (std::string(field) == "replace") input().key("Tab");
        input().type("9");
        screenshot(std::string("find-panel-") + field + "-field");
        input().key("Escape");
        EXPECT_TRUE(app->waitUntilActive(window.id)) << field << ": " << app->describe();
        input().type("+1");
    }
    EXPECT_EQ(savedWithCtrlS(*app, path, "find.numbera"), "12+1+1 = 14\n3 = 3\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
