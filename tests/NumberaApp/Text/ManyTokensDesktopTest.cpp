// Documents with thousands of line references, as a user meets them: another program's text of
// a thousand lines naming lines by number pasted in, and a keystroke undone in a document of
// thousands of tokens. The program must take each in without freezing and keep every line.
#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

// A whole number as the previewer writes an answer: grouped in threes with commas.
std::string grouped(int value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
}

class ManyTokens : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
};

// Before the mend, a thousand such lines held the window for about 15 s in an optimised build,
// and the time grew with the cube of the count.
TEST_F(ManyTokens, AThousandPastedLinesNamingLinesBecomeTokensWithoutFreezing) {
    const std::string path = home().writeDocument("pasted.numbera", {"5", "7"});
    constexpr int kLines = 1000;
    std::string pasted, expected = "5 = 5\n7 = 7\n";
    for (int i = 0; i < kLines; ++i) {
        pasted += "\nline1 + line2 + " + std::to_string(i);
        expected += "5 + 7 + " + std::to_string(i) + " = " + grouped(12 + i) + "\n";
    }
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "pasted.numbera");
    input().key("ctrl+End");
    x().setSelectionText(Selection::clipboard, pasted);
    input().key("ctrl+v");
    ASSERT_TRUE(app->waitForTitle("pasted.numbera*", 60)) << app->describe();
    const double seconds = secondsUntilResponsive(*app);
    std::cout << "a paste of " << kLines << " lines naming lines: responsive after " << seconds
              << " s\n";
    screenshot("many-tokens-pasted", &window);
    EXPECT_EQ(savedWithCtrlS(*app, path, "pasted.numbera"), expected) << app->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Undo once redrew every token's line one by one, each a layout of the rest of the text.
TEST_F(ManyTokens, AKeystrokeUndoneAmongThousandsOfTokensKeepsEveryLine) {
    constexpr int kLines = 3000;
    std::vector<std::string> lines{"5"};
    std::string expected = "5 = 5\n";
    for (int i = 1; i < kLines; ++i) {
        lines.push_back("(___abs_line(0)) + " + std::to_string(i));
        if (i < kLines - 1) expected += "5 + " + std::to_string(i) + " = " + grouped(5 + i) + "\n";
    }
    expected += "5 + " + std::to_string(kLines - 1) + "+1 = " + grouped(5 + kLines) + "\n";
    const std::string path = home().writeDocument("tokens.numbera", lines);
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "tokens.numbera");
    input().key("ctrl+End");
    input().type("7");
    ASSERT_TRUE(app->waitForTitle("tokens.numbera*", 30)) << app->describe();
    input().key("ctrl+z");
    const double seconds = secondsUntilResponsive(*app);
    std::cout << "undo among " << kLines << " token lines: responsive after " << seconds << " s\n";
    // The undone "7" is gone and the text takes the next keystrokes where the caret stood.
    input().type("+1");
    // The undo left the document as saved; the keystrokes edit it again.
    ASSERT_TRUE(app->waitForTitle("tokens.numbera*", 30)) << app->describe();
    screenshot("many-tokens-undone", &window);
    EXPECT_EQ(savedWithCtrlS(*app, path, "tokens.numbera"), expected) << app->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
