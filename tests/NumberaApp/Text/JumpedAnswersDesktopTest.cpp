// The answers jumped into the text (Edit ▸ Jump Answers into Text) are shown, not edited: a key
// that would change the text brings the typed text back and is refused with a beep, which the
// server reports as a bell. The document keeps its lines, unedited.
#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class JumpedAnswers : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    // The whole text as the window shows it, copied with Ctrl+A and Ctrl+C.
    std::string shownText() {
        return clipboardAfter([&] {
            input().key("ctrl+a");
            input().key("ctrl+c");
        });
    }
};

TEST_F(JumpedAnswers, AKeyThatWouldEditBringsTheTextBackAndIsRefusedWithABeep) {
    const std::string path = home().writeDocument("jumped.numbera", {"2*3", "10/4"});
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "jumped.numbera");
    ASSERT_NE(window.id, 0u);
    waitFor(0.5);
    BellCounter bells(Server::shared().display());
    ASSERT_TRUE(bells.ok());
    struct Key {
        const char* name;
        const char* chord;
    };
    const std::vector<Key> keys = {
        {"a typed character", "x"}, {"a typed digit", "7"}, {"Backspace", "BackSpace"},
        {"Delete", "Delete"},       {"Return", "Return"},   {"paste", "ctrl+v"},
        {"cut", "ctrl+x"},          {"undo", "ctrl+z"},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(key.name);
        // Edit ▸ Jump Answers into Text.
        input().key("ctrl+End");
        chooseFromMenu({"Edit", "Jump Answers into Text"});
        waitFor(0.8);
        ASSERT_EQ(shownText(), "2*3 = 6\n10/4 = 2.5")
            << screenshot("jumped-answers-shown", &window) << app->describe();
        input().key("ctrl+End");
        x().setSelectionText(Selection::clipboard, "9");
        const int rung = bells.count();
        input().key(key.chord);
        EXPECT_TRUE(waitUntil([&] { return bells.count() > rung; }, 10))
            << "no beep: " << screenshot("jumped-answers-no-beep", &window);
        screenshot("jumped-answers-after-key-" + std::to_string(&key - &keys[0]), &window);
        // The typed lines are back, as they were, and the document is not edited.
        EXPECT_EQ(shownText(), "2*3\n10/4") << app->describe();
        EXPECT_EQ(bells.count(), rung + 1);
        const auto now = x().window(window.id);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->title, "jumped.numbera");
    }
    // Nothing was edited: quitting asks no question.
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
