// The preferences as the user opens them from the keyboard: Ctrl+, on the pane shown last,
// wholly on the screen. The keystroke list draws each keystroke once, as a token. A new decimal
// sign shows in the open documents without editing them.
#include <QColor>
#include <QImage>
#include <fstream>
#include <map>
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

    // The tokens: runs of their light blue fill, one band per row of the list.
    const QImage window = x().capture(preferences.client);
    const auto isFill = [](const QColor& c) {
        return std::abs(c.red() - 214) < 12 && std::abs(c.green() - 225) < 12 &&
               std::abs(c.blue() - 246) < 12;
    };
    std::map<int, int> leftOfRow;  // first row of a band -> its leftmost fill
    int bandStart = -1;
    for (int y = 0; y < window.height(); ++y) {
        int left = -1;
        for (int x = 0; x < window.width() && left < 0; ++x)
            if (isFill(window.pixelColor(x, y))) left = x;
        if (left < 0) {
            bandStart = -1;
            continue;
        }
        if (bandStart < 0) bandStart = y;
        auto& known = leftOfRow[bandStart];
        known = known ? std::min(known, left) : left;
    }
    // The shipped list has its two keystrokes.
    ASSERT_GE(leftOfRow.size(), 2u) << screenshot("preferences-no-tokens", &preferences);
    // Nothing is drawn beside a token in its cell: no plain copy of the keystroke's text.
    for (const auto& [top, left] : leftOfRow) {
        int ink = 0;
        for (int y = top; y < top + 8 && y < window.height(); ++y)
            for (int x = std::max(0, left - 18); x < left - 3; ++x)
                ink += window.pixelColor(x, y).lightness() < 100;
        EXPECT_EQ(ink, 0) << "text beside the token at row " << top;
    }
    input().key("Escape");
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
    input().doubleClick(preferences.client.at(125, 111));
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
    EXPECT_EQ(shownDocument(window).expressionsAndResults,
              (std::vector<std::string>{"1,5 = 1,5", "2,25 * 2 = 4,5"}));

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
