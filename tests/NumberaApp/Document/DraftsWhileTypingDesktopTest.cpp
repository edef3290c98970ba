// Typing that goes on without a pause is kept in a draft a moment after it starts, not only
// once it stops: a program killed while the user types brings the work back at the next launch.
#include <signal.h>

#include <chrono>
#include <filesystem>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class DraftsWhileTyping : public NumberaDesktopTest {
  protected:
    bool hasDraft() {
        std::error_code ignored;
        return std::filesystem::exists(home().draftsFolder(), ignored) &&
               !std::filesystem::is_empty(home().draftsFolder(), ignored);
    }
};

TEST_F(DraftsWhileTyping, AKillDuringTypingKeepsWhatWasTyped) {
    home().setSettledUser();
    const std::string document = home().writeDocument("work.numbera", {"1+1"});
    auto app = launch({{document}});
    activeWindowTitled(*app, "work.numbera");
    input().key("ctrl+End");
    // Keys a fifth of a second apart for six seconds: the changes never pause long enough for
    // a draft that waits for a pause.
    bool draftedWhileTyping = false;
    const auto start = std::chrono::steady_clock::now();
    int typed = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(6)) {
        input().type("+1");
        ++typed;
        waitFor(0.2);
        if (hasDraft()) {
            draftedWhileTyping = true;
            break;
        }
    }
    ASSERT_TRUE(draftedWhileTyping) << "no draft while the typing went on: " << app->describe();
    screenshot("drafts-while-typing");
    // What the draft holds is at most a key behind: one more key, then a moment for its draft.
    input().type("+1");
    ++typed;
    waitFor(3.0);
    app->process().sendSignal(SIGKILL);
    ASSERT_TRUE(app->waitForExit(10)) << app->describe();
    EXPECT_EQ(home().previewText(document), "1+1 = 2\n") << "nothing was saved over the file";

    auto again = launch();
    activeWindowTitled(*again, "work.numbera*");
    screenshot("drafts-after-kill");
    std::string expected = "1+1";
    for (int i = 0; i < typed; ++i) expected += "+1";
    expected += " = " + std::to_string(2 + typed) + "\n";
    EXPECT_EQ(savedWithCtrlS(*again, document, "work.numbera"), expected) << again->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(again->waitForExit(30)) << again->describe();
}

}  // namespace
