// The Edit menu's reference and line commands as a user chooses them: a reference inserted
// after a number comes with the operator a paste or a drop would put there (never a product),
// as one step to undo; the items are enabled where the document's commands say (the reference
// to the line above on the first line too, Comment Line while the answers are jumped, which
// brings the text back without commenting it).
#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

// The Edit menu's items, separators left out.
constexpr size_t kInsertReferenceToLineAbove = 12;
constexpr size_t kJumpAnswers = 14;
constexpr size_t kCommentLine = 15;
constexpr size_t kEditMenuItems = 20;

class EditMenuReferences : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBAddSpacesAroundOperators", "true");
    }

    // The Edit menu as it shows now; closed again before the keys go on.
    std::optional<OpenMenu> editMenu(const WindowInfo& window, const std::string& picture) {
        auto menu = openMenuFromKeyboard(1, kEditMenuItems, window.pid);
        if (menu) saveScreenshot(menu->picture, picture);
        closeMenus(x(), input(), window.pid);
        return menu;
    }
};

TEST_F(EditMenuReferences, AReferenceAfterANumberComesWithTheDefaultOperator) {
    const std::string path = home().writeDocument("above.numbera", {"7", "4"});
    auto app = launch({{path}});
    const WindowInfo window = openedWindow(*app, "above.numbera");
    input().key("ctrl+End");
    ASSERT_TRUE(clickEditMenuItem(window, kInsertReferenceToLineAbove)) << app->describe();
    waitFor(0.5);
    screenshot("edit-menu-reference-above-inserted", &window);
    EXPECT_EQ(savedWithCtrlS(*app, path, "above.numbera"), "7 = 7\n4 + 7 = 11\n");
    // The operator and the reference are one step.
    input().key("ctrl+z");
    EXPECT_TRUE(
        app->waitForWindow([](const WindowInfo& w) { return w.title == "above.numbera*"; }, 10))
        << app->describe();
    EXPECT_EQ(savedWithCtrlS(*app, path, "above.numbera"), "7 = 7\n4 = 4\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

TEST_F(EditMenuReferences, TheItemsAreEnabledAsTheCommandsSay) {
    const std::string path = home().writeDocument("items.numbera", {"7", "4"});
    auto app = launch({{path}});
    const WindowInfo window = openedWindow(*app, "items.numbera");
    input().key("ctrl+Home");
    const auto onFirstLine = editMenu(window, "edit-menu-first-line");
    ASSERT_TRUE(onFirstLine) << app->describe();
    EXPECT_TRUE(onFirstLine->items[kInsertReferenceToLineAbove].enabled)
        << "Insert Reference to Line Above is greyed on the first line";

    ASSERT_TRUE(clickEditMenuItem(window, kJumpAnswers)) << app->describe();
    waitFor(0.5);
    screenshot("edit-menu-answers-jumped", &window);
    const auto jumped = editMenu(window, "edit-menu-answers-jumped-menu");
    ASSERT_TRUE(jumped) << app->describe();
    EXPECT_TRUE(jumped->items[kCommentLine].enabled) << "Comment Line is greyed";
    EXPECT_FALSE(jumped->items[kInsertReferenceToLineAbove].enabled);
    // Chosen, it brings the text back and comments nothing, as a key would.
    ASSERT_TRUE(clickEditMenuItem(window, kCommentLine)) << app->describe();
    waitFor(0.5);
    screenshot("edit-menu-comment-while-jumped", &window);
    const auto back = editMenu(window, "edit-menu-text-back");
    ASSERT_TRUE(back) << app->describe();
    EXPECT_TRUE(back->items[kJumpAnswers].enabled);
    EXPECT_TRUE(back->items[kInsertReferenceToLineAbove].enabled);
    EXPECT_TRUE(
        app->waitForWindow([](const WindowInfo& w) { return w.title == "items.numbera"; }, 5))
        << "the document was edited: " << app->describe();
    EXPECT_EQ(home().previewText(path), "7 = 7\n4 = 4\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
