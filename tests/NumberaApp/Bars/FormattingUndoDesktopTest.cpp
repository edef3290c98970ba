// Changes of the lines' formatting chosen in the Format menu are steps to undo like any edit:
// Ctrl+Z puts back the answers and the saved file as they were, Ctrl+Shift+Z gives the change
// again, and the document opened anew shows what was saved.
#include "DesktopTestSupport.h"
#include "MenuReading.h"

namespace {

using namespace Desktop;

class FormattingUndo : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    // Format ▸ the item of that row, or the submenu item of that row under it.
    void chooseFormat(App& app, size_t item, size_t subitem = SIZE_MAX) {
        input().key("alt+o");
        const auto menu = waitForMenu(x(), app);
        ASSERT_TRUE(menu) << "the Format menu did not open: " << app.describe();
        ASSERT_GT(menu->items.size(), item);
        ASSERT_TRUE(menu->items[item].enabled);
        input().click(menu->items[item].area.center());
        if (subitem != SIZE_MAX) {
            const auto submenu = waitForMenu(x(), app, 2);
            ASSERT_TRUE(submenu) << "no submenu: " << app.describe();
            ASSERT_GT(submenu->items.size(), subitem);
            input().click(submenu->items[subitem].area.center());
        }
        waitFor(0.5);
        ASSERT_TRUE(closeMenus(x(), input(), app)) << app.describe();
    }

    static constexpr size_t kThousandsSeparator = 3, kTrigonometry = 6, kRadians = 1;
    static constexpr const char* kTitle = "formats.numbera";
};

// Thousands separators, then radians, over every line; each undone and redone in turn. After
// each step the window's answers are the saved file's, and the file's answers are those of the
// step's state.
TEST_F(FormattingUndo, FormatChangesAreUndoneAndRedoneWithTheirAnswersAndFile) {
    const std::string path =
        home().writeDocument(kTitle, {"1234567.5", "sin(30)", "line1 / 2 + line2"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, kTitle, {120, 100, 760, 480});
    const std::string plain = home().previewText(path);
    ASSERT_FALSE(plain.empty());

    input().key("ctrl+a");
    chooseFormat(*app, kThousandsSeparator);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(app->waitForTitle(std::string(kTitle) + "*", 20)) << app->describe();
    const std::string separated = savedWithCtrlS(*app, path, kTitle);
    EXPECT_NE(separated, plain) << "the thousands separator changed no answer";
    screenshot("formatting-undo-separated", &window);

    chooseFormat(*app, kTrigonometry, kRadians);
    if (HasFatalFailure()) return;
    const std::string radians = savedWithCtrlS(*app, path, kTitle);
    EXPECT_NE(radians, separated) << "radians changed no answer";
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, kTitle), "");

    // Back one step, then the other: each time the answers and the file are the earlier ones.
    input().key("ctrl+z");
    EXPECT_EQ(savedWithCtrlS(*app, path, kTitle), separated) << "Ctrl+Z left radians on";
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, kTitle), "");
    screenshot("formatting-undo-radians-undone", &window);
    input().key("ctrl+z");
    EXPECT_EQ(savedWithCtrlS(*app, path, kTitle), plain) << "Ctrl+Z left the separators on";
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, kTitle), "");

    // And forward again.
    input().key("ctrl+shift+z");
    input().key("ctrl+shift+z");
    EXPECT_EQ(savedWithCtrlS(*app, path, kTitle), radians) << "redo did not give both back";
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, kTitle), "");
    EXPECT_TRUE(quitWithoutSaving(*app)) << app->describe();

    // Opened anew, the document shows what was saved.
    auto again = launch({{path}});
    const WindowInfo reopened = placedWindow(*again, kTitle, {120, 100, 760, 480});
    EXPECT_EQ(disagreementWithSavedFile(*again, reopened, path, kTitle), "");
    EXPECT_EQ(home().previewText(path), radians);
    screenshot("formatting-undo-reopened", &reopened);
    EXPECT_TRUE(quitWithoutSaving(*again)) << again->describe();
}

}  // namespace
