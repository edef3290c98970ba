// The preferences as the user opens them from the keyboard: Ctrl+, on the pane shown last,
// wholly on the screen. The keystroke list draws each keystroke once, as a token. A new decimal
// sign shows in the open documents without editing them.
#include <QColor>
#include <QImage>
#include <fstream>
#include <sstream>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class PreferencesDesktop : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
};

TEST_F(PreferencesDesktop, TheKeystrokeListDrawsEachKeystrokeOnceAsAToken) {
    home().setSetting("NBPreferences/currentPaneIdentifier", "NBPrefPaneMathKey");
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    input().key("ctrl+comma");
    const WindowInfo preferences = activeWindowTitled(*app, "MathKey");
    waitFor(0.8);
    screenshot("preferences-mathkey-tokens", &preferences);
    EXPECT_GE(preferences.frame.x, 0);
    EXPECT_LE(preferences.frame.y + preferences.frame.height, x().screenHeight());

    // The keystrokes, in the cells the tree places them in: each shows its token, a run of
    // its light blue fill, and nothing left of it in its cell, no plain copy of its text.
    const ShownTable table = shownTable(preferences);
    const auto isFill = [](const QColor& c) {
        return std::abs(c.red() - 214) < 12 && std::abs(c.green() - 225) < 12 &&
               std::abs(c.blue() - 246) < 12;
    };
    size_t keystrokes = 0;
    for (size_t row = 0; row < table.rows.size(); ++row) {
        const Accessible key = table.cell(row, "Keystroke");
        const Rect at = key.extents();
        if (at.isEmpty()) continue;
        ++keystrokes;
        const QImage cell = x().capture(at);
        int left = -1, top = -1;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                if (isFill(cell.pixelColor(x, y)) && (left < 0 || x < left)) {
                    left = x;
                    if (top < 0) top = y;
                }
        EXPECT_GE(left, 0) << key.name()
                           << " shows no token: " << screenshot("preferences-no-token");
        if (left < 0) continue;
        int ink = 0;
        for (int y = top; y < top + 8 && y < cell.height(); ++y)
            for (int x = 2; x < left - 3; ++x) ink += cell.pixelColor(x, y).lightness() < 100;
        EXPECT_EQ(ink, 0) << "text beside the token of " << key.name();
    }
    // The shipped list has its two keystrokes.
    EXPECT_GE(keystrokes, 2u) << table.table.describe();
    input().key("Escape");
    // Quit from the document once Preferences has gone: a key sent while the window manager
    // still hands focus over goes to no window.
    activeWindowTitled(*app, "Untitled");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// A new decimal sign shows in every open document at once, and edits none of them: a file reads
// back in the signs of whoever opens it, so an untouched document asks nothing at quit and its
// file is left as it was; an edited one stays edited.
TEST_F(PreferencesDesktop, ANewDecimalSignEditsNoDocument) {
    home().setSetting("NBPreferences/currentPaneIdentifier", "NBPrefPaneNumbers");
    const std::string untouched = home().writeDocument("untouched.numbera", {"1.5", "2.25 * 2"});
    const std::string edited = home().writeDocument("edited.numbera", {"0.5"});
    const auto fileText = [](const std::string& path) {
        std::ifstream file(path);
        std::stringstream whole;
        whole << file.rdbuf();
        return whole.str();
    };
    const std::string before = fileText(untouched);
    auto app = launch({{untouched, edited}});
    activeWindowTitled(*app, "edited.numbera");
    input().key("ctrl+End");
    input().type("1");
    ASSERT_TRUE(app->waitForTitle("edited.numbera*", 10)) << app->describe();
    const WindowInfo window = activeWindowTitled(*app, "untouched.numbera");

    // Preferences, Formatting: the decimal sign field, a comma typed over its full stop.
    input().key("ctrl+comma");
    const WindowInfo preferences = activeWindowTitled(*app, "Formatting");
    // The decimal sign's field: the one that holds the full stop.
    const Accessible decimal = shownMatching(preferences, [](const Accessible& e) {
        const AtspiRole role = e.role();
        return (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) && e.text() == ".";
    });
    ASSERT_TRUE(decimal) << accessibleWindow(preferences).describe();
    input().doubleClick(decimal.extents().center());
    input().type(",\t");
    waitFor(1);
    screenshot("preferences-decimal-comma", &preferences);
    input().key("Escape");
    ASSERT_TRUE(activate(*app, window.id));
    waitFor(0.5);
    screenshot("preferences-decimal-comma-document", &window);
    EXPECT_TRUE(app->waitForTitle("edited.numbera*", 5)) << "the edited document lost its edit";
    for (const std::string& title : app->titles())
        EXPECT_NE(title.rfind("untouched.numbera*", 0), 0u) << "marked edited: " << title;
    const std::vector<std::string> withComma{"1,5 = 1,5", "2,25 * 2 = 4,5"};
    // The new sign reaches the window with its next repaint; a loaded machine takes a while.
    waitUntil([&] { return shownDocument(window).expressionsAndResults == withComma; }, 10);
    EXPECT_EQ(shownDocument(window).expressionsAndResults, withComma);

    // Quitting asks about the edited document only; the untouched file is as it was.
    input().key("ctrl+q");
    answerQuestion(*app, "d");
    EXPECT_TRUE(app->waitForExit(30)) << "a second question: " << app->describe();
    EXPECT_EQ(fileText(untouched), before);
}

// Escape on an open drop-down list closes the list, and only the next Escape the window.
TEST_F(PreferencesDesktop, EscapeClosesAnOpenListBeforeTheWindow) {
    home().setSetting("NBPreferences/currentPaneIdentifier", "NBPrefPaneLanguage");
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    input().key("ctrl+comma");
    const WindowInfo preferences = activeWindowTitled(*app, "Language");
    waitFor(0.8);
    // The pane's list of languages has the focus; Alt+Down opens it.
    input().key("alt+Down");
    ASSERT_TRUE(waitUntil([&] { return !x().popupWindowsOf(app->pid()).empty(); }))
        << "the list did not open: " << screenshot("preferences-list-not-open", &preferences);
    screenshot("preferences-language-list-open");
    input().key("Escape");
    EXPECT_TRUE(waitUntil([&] { return x().popupWindowsOf(app->pid()).empty(); }))
        << "the list stayed open";
    waitFor(0.8);
    const auto stillThere = x().window(preferences.id);
    EXPECT_TRUE(stillThere && stillThere->viewable) << "Escape closed the preferences";
    input().key("Escape");
    EXPECT_TRUE(waitUntil([&] {
        const auto now = x().window(preferences.id);
        return !now || !now->viewable;
    })) << "the second Escape left the preferences open";
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
