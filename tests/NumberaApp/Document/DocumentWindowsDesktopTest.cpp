// A document's window as the user finds it again: opening a file that is already open, or
// starting the program once more, brings its window back to the front, also from the task bar
// where the user minimized it.
#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

struct Reopening {
    const char* name;
    bool namesTheFile;  // the second launch names the document's file, or nothing
};

class MinimizedDocument : public NumberaDesktopTest,
                          public ::testing::WithParamInterface<Reopening> {};

TEST_P(MinimizedDocument, ComesBackWhenOpenedAgain) {
    home().setSettledUser();
    const std::string document = home().writeDocument("sums.numbera", {"2+3", "line1*4"});
    auto app = launch({{document}});
    const WindowInfo window = activeWindowTitled(*app, "sums.numbera");
    chooseFromMenu(4, 0);  // Window ▸ Minimize
    ASSERT_TRUE(waitUntil([&] {
        const auto shown = x().window(window.id);
        return shown && shown->hasState("HIDDEN");
    })) << "the window did not minimize: "
        << XSession::describe(x().windows());
    screenshot("minimized-document");

    std::vector<std::string> arguments;
    if (GetParam().namesTheFile) arguments.push_back(document);
    auto second = launch({arguments});
    ASSERT_TRUE(second->waitForExit(20)) << second->describe();
    EXPECT_EQ(second->process().exitStatus(), 0) << second->describe();
    ASSERT_TRUE(waitUntil([&] {
        const auto shown = x().window(window.id);
        return shown && shown->viewable && !shown->hasState("HIDDEN") &&
               x().activeWindow() == window.id;
    })) << "the minimized window stayed so: "
        << XSession::describe(x().windows());
    EXPECT_EQ(app->titles(), std::vector<std::string>{"sums.numbera"}) << app->describe();
    screenshot(std::string("restored-document-") + GetParam().name);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(Launches, MinimizedDocument,
                         ::testing::Values(Reopening{"file", true}, Reopening{"program", false}),
                         [](const ::testing::TestParamInfo<Reopening>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// New windows as the desktop places them: the first centred on the screen, each Ctrl+N window
// one step down and right of the active one, none exactly over another, all on the screen; the
// next launch's first window where the user last had one.
class NewWindows : public NumberaDesktopTest {
  protected:
    bool onScreen(const Rect& frame) {
        return frame.x >= 0 && frame.y >= 0 && frame.x + frame.width <= x().screenWidth() &&
               frame.y + frame.height <= x().screenHeight();
    }
};

TEST_F(NewWindows, AreCentredThenCascadedFromTheActiveOneNeverOverAnother) {
    home().setSettledUser();
    auto app = launch();
    WindowInfo first = activeWindowTitled(*app, "Untitled");
    waitFor(0.8);
    if (const auto now = x().window(first.id)) first = *now;
    // Centred, to the manager's rounding.
    EXPECT_NEAR(first.frame.x + first.frame.width / 2, x().screenWidth() / 2, 4)
        << first.frame.toString();
    EXPECT_NEAR(first.frame.y + first.frame.height / 2, x().screenHeight() / 2, 4)
        << first.frame.toString();

    std::vector<WindowInfo> windows = {first};
    for (int i = 2; i <= 7; ++i) {
        const WindowInfo& active = windows.back();
        input().key("ctrl+n");
        const std::string title = "Untitled " + std::to_string(i);
        auto opened = app->waitForTitle(title, 20);
        ASSERT_TRUE(opened) << title << ": " << app->describe();
        ASSERT_TRUE(app->waitUntilActive(opened->id)) << app->describe();
        waitFor(0.5);
        if (const auto now = x().window(opened->id)) opened = *now;
        const Rect& frame = opened->frame;
        EXPECT_TRUE(onScreen(frame)) << title << " " << frame.toString();
        // Down and right of the active window, or begun again at an edge of the screen.
        EXPECT_TRUE(frame.x > active.frame.x || frame.x == 0)
            << title << " " << frame.toString() << " from " << active.frame.toString();
        EXPECT_TRUE(frame.y > active.frame.y || frame.y == 0)
            << title << " " << frame.toString() << " from " << active.frame.toString();
        for (const WindowInfo& other : windows)
            EXPECT_FALSE(other.frame.x == frame.x && other.frame.y == frame.y)
                << title << " lies over " << other.title << " at " << frame.toString();
        windows.push_back(*opened);
    }
    screenshot("new-windows-cascaded");

    // The user moves the last window and quits: the next launch's first window is there.
    const Rect moved{140, 90, windows.back().client.width, windows.back().client.height};
    x().moveResize(windows.back().id, moved);
    ASSERT_TRUE(waitUntil([&] {
        const auto now = x().window(windows.back().id);
        return now && now->client.x == moved.x && now->client.y == moved.y;
    })) << app->describe();
    const Rect left = x().window(windows.back().id)->frame;
    input().key("ctrl+q");
    ASSERT_TRUE(app->waitForExit(30)) << app->describe();

    auto again = launch();
    WindowInfo back = activeWindowTitled(*again, "Untitled");
    waitFor(0.8);
    if (const auto now = x().window(back.id)) back = *now;
    EXPECT_EQ(back.frame.x, left.x) << back.frame.toString() << " left at " << left.toString();
    EXPECT_EQ(back.frame.y, left.y) << back.frame.toString() << " left at " << left.toString();
    screenshot("new-window-where-the-user-left-one");
    input().key("ctrl+q");
    EXPECT_TRUE(again->waitForExit(30)) << again->describe();
}

}  // namespace
