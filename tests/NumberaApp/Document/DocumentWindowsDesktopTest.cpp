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
    chooseFromMenu({"Window", "Minimize"});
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

namespace {

// A document opened with no window state of its own shows its first lines, wherever its caret
// was when it was saved: the caret comes back, and the view starts at the top. Its first line is
// the one long line, every other one short. Saved at its end, closed, and opened again from the
// desktop (at launch) and from the running program's File ▸ Open.
struct Opening {
    std::string name;
    bool atLaunch;
};

class OpenedDocument : public NumberaDesktopTest, public ::testing::WithParamInterface<Opening> {
  protected:
    // The long first line reaches further right than the short second one: the rightmost ink
    // of the first two rows of text in view, between the line numbers and the answers of the
    // window placed as `place` puts it.
    bool showsFirstLine(const WindowInfo& window) {
        const QImage text = x().capture(
            {window.client.x + 46, window.client.y + 24, 340, window.client.height - 80});
        std::vector<int> rowEnds;  // per band of rows with ink, its rightmost ink
        bool inBand = false;
        for (int y = 0; y < text.height() && rowEnds.size() <= 2; ++y) {
            int end = 0;
            for (int px = 0; px < text.width(); ++px)
                if (text.pixelColor(px, y).lightness() < 160) end = px + 1;
            if (end && !inBand) rowEnds.push_back(0);
            if (end) rowEnds.back() = std::max(rowEnds.back(), end);
            inBand = end > 0;
        }
        return rowEnds.size() >= 2 && rowEnds[0] > rowEnds[1] + 100;
    }
    WindowInfo place(App& app) { return placedWindow(app, "long.numbera", {80, 80, 760, 420}); }
};

TEST_P(OpenedDocument, WithoutASavedStateShowsItsFirstLines) {
    home().setSettledUser();
    std::vector<std::string> lines = {"1000 + 2000 + 3000 + 4000"};
    for (int line = 2; line <= 150; ++line) lines.push_back(std::to_string(line));
    const std::string path = home().writeDocument("long.numbera", lines);
    {
        auto first = launch({{path}});
        const WindowInfo window = place(*first);
        EXPECT_TRUE(showsFirstLine(window)) << screenshot("first-open", &window);
        input().key("ctrl+End");
        input().type("+1");
        EXPECT_FALSE(savedWithCtrlS(*first, path, "long.numbera").empty());
        // Closed first: the next launch restores no window of it.
        input().key("ctrl+w");
        if (!first->waitForExit(20)) {
            input().key("ctrl+q");
            ASSERT_TRUE(first->waitForExit(30)) << first->describe();
        }
    }
    auto app = GetParam().atLaunch ? launch({{path}}) : launch();
    if (!GetParam().atLaunch) {
        activeWindowTitled(*app, "Untitled");
        input().key("ctrl+o");
        ASSERT_TRUE(typeIntoFilePanel(*app, path)) << app->describe();
    }
    const WindowInfo window = place(*app);
    const std::string shot = screenshot("opened-without-state-" + GetParam().name, &window);
    EXPECT_TRUE(showsFirstLine(window)) << "the first line is not in view: " << shot;
    // The caret is where it was saved: typing goes on at the end.
    input().type("0");
    EXPECT_EQ(savedWithCtrlS(*app, path, "long.numbera").substr(0, 9), "1000 + 20");
    const std::string saved = home().previewText(path);
    EXPECT_NE(saved.find("150+10 = 160"), std::string::npos) << saved.substr(saved.size() - 40);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(Ways, OpenedDocument,
                         ::testing::Values(Opening{"launch", true}, Opening{"open-panel", false}),
                         CaseName());

}  // namespace
