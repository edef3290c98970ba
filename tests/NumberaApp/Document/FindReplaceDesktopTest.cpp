// Replacing text through the find panel, as a user does it: Ctrl+H, the text looked for, the
// replacement, Replace All. Every line that changed is evaluated anew and the references to
// them follow; the whole replacement is one step to undo; Escape hands the keys back to the
// text; Return in the replacement replaces the found text and goes on to the next.
#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class FindReplace : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    bool titled(App& app, const std::string& title) {
        return app.waitForWindow([&](const WindowInfo& w) { return w.title == title; }, 20)
            .has_value();
    }

    // Ctrl+H from the text: the panel, active, with the keys in its first empty field.
    WindowInfo openReplacePanel(App& app) {
        input().key("ctrl+h");
        return activeWindowTitled(app, "Find");
    }

    // Escape in the panel: it closes and the document's window has the keys again.
    void closePanel(App& app, const WindowInfo& panel, const WindowInfo& document) {
        input().key("Escape");
        EXPECT_TRUE(waitUntil([&] {
            const auto now = x().window(panel.id);
            return !now || !now->viewable;
        })) << app.describe();
        EXPECT_TRUE(waitUntil([&] { return x().activeWindow() == document.id; }, 10))
            << "the text did not get the keys back: " << app.describe();
        waitFor(0.3);
    }

    void quit(App& app) {
        input().key("ctrl+q");
        if (app.waitForWindow([](const WindowInfo& w) { return w.hasState("MODAL"); }, 3))
            input().key("d");
        EXPECT_TRUE(app.waitForExit(30)) << app.describe();
    }
};

// "5" replaced by "7" everywhere: the lines holding it answer anew, so does the line that only
// refers to one of them, and the reference inside a changed line stays a reference. One Ctrl+Z
// takes every line back.
TEST_F(FindReplace, ReplaceAllIsOneEditOfTheLinesAndOneStepToUndo) {
    const std::string path =
        home().writeDocument("replace.numbera", {"5+5", "line1*2", "15", "line1+5"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "replace.numbera", {120, 100, 760, 480});
    const std::string original = "5+5 = 10\n10*2 = 20\n15 = 15\n10+5 = 15\n";
    ASSERT_EQ(home().previewText(path), original);
    input().key("ctrl+Home");
    const WindowInfo panel = openReplacePanel(*app);
    input().type("5");
    input().key("Tab");
    input().type("7");
    // On to Replace All, and pressed.
    input().key("Tab");
    input().key("space");
    waitFor(0.8);
    screenshot("replace-all-panel");
    closePanel(*app, panel, window);
    screenshot("replace-all-done", &window);
    EXPECT_TRUE(titled(*app, "replace.numbera*")) << app->describe();

    // One step back, the document is as it was opened.
    input().key("ctrl+z");
    EXPECT_TRUE(titled(*app, "replace.numbera"))
        << "one undo did not take the replacement back: " << app->describe();
    screenshot("replace-all-undone", &window);
    EXPECT_EQ(savedWithCtrlS(*app, path, "replace.numbera"), original);

    input().key("ctrl+shift+z");
    waitFor(0.5);
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "replace.numbera"), "");
    EXPECT_EQ(home().previewText(path), "7+7 = 14\n14*2 = 28\n17 = 17\n14+7 = 21\n");
    // The keys went back to the text: typing goes there.
    input().key("ctrl+End");
    input().type("-1");
    EXPECT_EQ(savedWithCtrlS(*app, path, "replace.numbera"),
              "7+7 = 14\n14*2 = 28\n17 = 17\n14+7-1 = 20\n");
    quit(*app);
}

// Return in the replacement: the first finds the next "7" and selects it, the second replaces
// it and selects the one after, which typing then replaces.
TEST_F(FindReplace, ReturnInTheReplacementReplacesTheFoundTextAndFindsTheNext) {
    const std::string path = home().writeDocument("return.numbera", {"7+7", "17"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "return.numbera", {120, 100, 760, 480});
    input().key("ctrl+Home");
    const WindowInfo panel = openReplacePanel(*app);
    input().type("7");
    input().key("Tab");
    input().type("9");
    input().key("Return");
    waitFor(0.3);
    input().key("Return");
    waitFor(0.8);
    screenshot("replace-return-panel");
    closePanel(*app, panel, window);
    // The second "7" is selected: typing replaces it.
    input().type("3");
    EXPECT_EQ(savedWithCtrlS(*app, path, "return.numbera"), "9+3 = 12\n17 = 17\n");
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "return.numbera"), "");
    quit(*app);
}

}  // namespace
