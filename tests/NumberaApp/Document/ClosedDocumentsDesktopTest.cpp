// A document the user closed does not come back. With "Don't ask to save documents when closing
// them" ticked, an edited Untitled closes without a question by every way a user closes a
// window (Ctrl+W, the window's close button, File ▸ Close, the last window, a kill right after),
// and no later launch brings it back: nothing is left for restoration to take (no draft, no
// entry in the window state).
#include <signal.h>

#include <filesystem>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

// How the user closes the window.
enum class Close { ctrlW, closeButton, fileMenu };

struct ClosePath {
    const char* name;
    Close how;
    // Whether another window stays open: closing the last one ends the program.
    bool another;
    // What ends the session afterwards: Ctrl+Q, or a kill without warning.
    bool killed = false;
};

class ClosedDocuments : public NumberaDesktopTest, public ::testing::WithParamInterface<ClosePath> {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBSuppressSaveAlert", "true");
    }
    size_t drafts() {
        std::error_code ignored;
        size_t count = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(home().draftsFolder(), ignored))
            count += entry.path().extension() == ".numbera";
        return count;
    }
    // A launch shows no document with unsaved work: the closed one did not come back.
    void expectNothingCameBack(const std::string& when) {
        auto app = launch();
        ASSERT_TRUE(app->waitForTitle("Untitled")) << when << ": " << app->describe();
        waitFor(1.5);
        for (const std::string& title : app->titles())
            EXPECT_EQ(title.find('*'), std::string::npos)
                << when << ", a closed document came back: " << app->describe();
        screenshot(std::string("closed-untitled-") + GetParam().name + "-" + when);
        input().key("ctrl+q");
        ASSERT_TRUE(app->waitForExit(30)) << app->describe();
        EXPECT_EQ(drafts(), 0u) << when;
    }
};

TEST_P(ClosedDocuments, AClosedUntitledNeverComesBack) {
    const ClosePath& path = GetParam();
    auto app = launch();
    const WindowInfo untitled = activeWindowTitled(*app, "Untitled");
    input().type("4 * 4");
    ASSERT_TRUE(app->waitForTitle("Untitled*")) << app->describe();
    // Its unsaved work is kept as a draft, as any edited document's is.
    ASSERT_TRUE(waitUntil([&] { return drafts() == 1; }, 20)) << app->describe();
    if (path.another) {
        input().key("ctrl+n");
        activeWindowTitled(*app, "Untitled 2");
        ASSERT_TRUE(activate(*app, untitled.id)) << app->describe();
    }
    switch (path.how) {
        case Close::ctrlW:
            input().key("ctrl+w");
            break;
        case Close::closeButton:
            x().close(untitled.id);
            break;
        case Close::fileMenu:
            chooseFromMenu({"File", "Close"});
            break;
    }
    // No question: the window goes at once, and its draft with it.
    EXPECT_TRUE(waitUntil([&] { return !x().window(untitled.id).has_value(); }, 20))
        << "the window stayed: " << screenshot(std::string("closed-untitled-stayed-") + path.name)
        << app->describe();
    for (const WindowInfo& window : app->windows())
        EXPECT_FALSE(window.hasState("MODAL")) << "a question came: " << app->describe();
    EXPECT_TRUE(waitUntil([&] { return drafts() == 0; }, 10)) << app->describe();
    if (path.another) {
        // The window state the session keeps no longer names it either.
        waitFor(2.5);
        if (path.killed) {
            app->process().sendSignal(SIGKILL);
        } else {
            activeWindowTitled(*app, "Untitled 2");
            input().key("ctrl+q");
        }
    }
    ASSERT_TRUE(app->waitForExit(30)) << app->describe();
    expectNothingCameBack("first-launch");
    // Nor at the launch after.
    expectNothingCameBack("second-launch");
}

const ClosePath kClosePaths[] = {
    {"CtrlW", Close::ctrlW, true},
    {"CloseButton", Close::closeButton, true},
    {"FileMenuClose", Close::fileMenu, true},
    {"TheLastWindow", Close::ctrlW, false},
    {"CtrlWThenKilled", Close::ctrlW, true, true},
};

INSTANTIATE_TEST_SUITE_P(Paths, ClosedDocuments, ::testing::ValuesIn(kClosePaths), CaseName());

}  // namespace
