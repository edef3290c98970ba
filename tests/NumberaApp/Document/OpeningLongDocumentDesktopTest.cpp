// Opening a long document on a real desktop: the window shows its text while the answers of
// the lines further down are still being worked out, the text takes keys at once, and an edit
// at the top made meanwhile reaches every line that reads it: once all is in, each answer the
// window shows is the one the previewer reads from the saved file.
#include <string>
#include <vector>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

constexpr int kLines = 20000;

// A variable at the top, then lines that read it, lines that read the line above, lines with
// functions and lines with units, over and over.
std::vector<std::string> longDocument() {
    std::vector<std::string> lines{"a = 1"};
    for (int i = 1; i < kLines; ++i) {
        switch (i % 4) {
            case 1:
                lines.push_back("a * 3");
                break;
            case 2:
                lines.push_back("(___rel_line(-1)) + 1");
                break;
            case 3:
                lines.push_back("sqrt(" + std::to_string(i) + ") + sin(" + std::to_string(i) +
                                ")^2");
                break;
            default:
                lines.push_back(std::to_string(i % 500) + " km in miles");
                break;
        }
    }
    return lines;
}

class OpeningLongDocument : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
    // Edit ▸ Copy Result of the line with the caret, clicked where the menu shows it (the keys
    // that walk a menu skip its disabled items, which depend on the session); what it copied.
    std::string copiedResultOfCurrentLine(const WindowInfo& window) {
        return clipboardAfter([&] { clickEditMenuItem(window, kEditMenuCopyResult); });
    }
};

TEST_F(OpeningLongDocument, TheTextTakesKeysAtOnceAndEveryAnswerComesRight) {
    const std::string path = home().writeDocument("opening.numbera", longDocument());
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "opening.numbera");
    ASSERT_NE(window.id, 0u);

    // At once: the variable at the top takes a new value, typed over the old one.
    input().key("ctrl+Home");
    input().key("End");
    input().key("BackSpace");
    input().type("7");
    ASSERT_TRUE(app->waitForTitle("opening.numbera*", 30)) << app->describe();
    EXPECT_EQ(copiedResultOfCurrentLine(window), "7") << app->describe();
    // The lines below it that read it show the new value.
    input().key("Down");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "21") << app->describe();
    input().key("Down");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "22") << app->describe();
    screenshot("opening-long-document-typed-at-the-top", &window);
    secondsUntilResponsive(*app);

    // The last lines, brought into view, are answered with the new value too.
    input().key("ctrl+End");
    input().key("Up");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "22") << app->describe();
    screenshot("opening-long-document-at-the-end", &window);

    // Every answer the window shows is the previewer's from the saved file.
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "opening.numbera", 120), "");

    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
