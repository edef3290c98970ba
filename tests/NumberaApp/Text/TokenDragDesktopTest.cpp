// A reference token as a user moves it with the mouse or the clipboard: pressed and dragged past
// the drag distance it goes where it is dropped, still referring to its line (its answer follows
// that line), in one step to undo; pressed and let go where it was, it is only selected. Put
// right after a number, it gets the default operator in front of it, so that it never reads as
// a product with the number; after an operator, or at a line's start, it comes alone.
#include <QColor>
#include <QImage>

#include "DesktopTestSupport.h"
#include "TextGeometry.h"

namespace {

using namespace Desktop;

class TokenDrag : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    Point tokenOnRow(const WindowInfo& window, int row) {
        return Desktop::tokenOnRow(x(), window, row);
    }

    bool titled(App& app, const std::string& title) {
        return app.waitForWindow([&](const WindowInfo& w) { return w.title == title; }, 20)
            .has_value();
    }

    void quit(App& app) {
        input().key("ctrl+q");
        if (app.waitForWindow([](const WindowInfo& w) { return w.hasState("MODAL"); }, 3))
            input().key("d");
        EXPECT_TRUE(app.waitForExit(30)) << app.describe();
    }
};

// How the reference reaches its place, and where that is on the third line.
struct PlacingCase {
    const char* name;
    bool drop;            // dragged from the second line; else copied there and pasted
    const char* target;   // the third line's text before
    bool atLineStart;     // the reference goes before the line's text, else after it
    const char* placed;   // the third line as the previewer reads it afterwards
    const char* follows;  // the same once the first line reads 100
};

std::ostream& operator<<(std::ostream& out, const PlacingCase& c) { return out << c.name; }

class TokenPlacing : public TokenDrag, public ::testing::WithParamInterface<PlacingCase> {};

// The second line is a reference to the first (120), alone. It goes to the third line by a drop
// or a paste: the window and the saved file show it there with the operator the case asks for,
// one undo takes the whole of it back, and the reference still follows the first line.
TEST_P(TokenPlacing, KeepsItsReferenceAndTakesTheOperatorItNeeds) {
    const PlacingCase& c = GetParam();
    const std::string name = std::string("placing-") + c.name + ".numbera";
    const std::string path = home().writeDocument(name, {"120", "line1", c.target});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, name, {120, 100, 760, 480});
    const std::vector<int> row = lineRows(window, 3);
    const Point target = c.atLineStart ? Point{textLeft(window) + 1, row[2]}
                                       : Point{textEndOnRow(x(), window, row[2]) + 40, row[2]};
    if (c.drop) {
        dragAtAHandsPace(tokenOnRow(window, row[1]), target);
    } else {
        input().key("ctrl+Home");
        input().key("Down");
        input().key("shift+End");
        EXPECT_EQ(clipboardAfter([&] { input().key("ctrl+c"); }), "120") << app->describe();
        input().key("Down");
        input().key(c.atLineStart ? "Home" : "End");
        input().key("ctrl+v");
        waitFor(0.8);
    }
    screenshot(std::string("token-placed-") + c.name, &window);
    EXPECT_TRUE(titled(*app, name + "*")) << app->describe();

    // One step back, the document is as it was opened: not edited.
    input().key("ctrl+z");
    EXPECT_TRUE(titled(*app, name))
        << "one undo did not take the whole of it back: " << app->describe();
    screenshot(std::string("token-placed-undone-") + c.name, &window);
    input().key("ctrl+shift+z");
    waitFor(0.5);
    const std::string second = c.drop ? "" : "120 = 120";
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, name), "");
    EXPECT_EQ(home().previewText(path), "120 = 120\n" + second + "\n" + c.placed + "\n");

    // The first line changed: the reference reads it.
    input().key("ctrl+Home");
    input().key("shift+End");
    input().type("100");
    waitFor(0.5);
    screenshot(std::string("token-placed-follows-") + c.name, &window);
    EXPECT_EQ(savedWithCtrlS(*app, path, name),
              std::string("100 = 100\n") + (c.drop ? "" : "100 = 100") + "\n" + c.follows + "\n");
    quit(*app);
}

INSTANTIATE_TEST_SUITE_P(
    DropAndPaste, TokenPlacing,
    ::testing::Values(
        PlacingCase{"DropAfterANumber", true, "9", false, "9+120 = 129", "9+100 = 109"},
        PlacingCase{"DropAfterAnOperator", true, "2*", false, "2*120 = 240", "2*100 = 200"},
        PlacingCase{"DropAtLineStart", true, "*2", true, "120*2 = 240", "100*2 = 200"},
        PlacingCase{"PasteAfterANumber", false, "9", false, "9+120 = 129", "9+100 = 109"},
        PlacingCase{"PasteAfterAnOperator", false, "2*", false, "2*120 = 240", "2*100 = 200"},
        PlacingCase{"PasteAtLineStart", false, "*2", true, "120*2 = 240", "100*2 = 200"}),
    [](const ::testing::TestParamInfo<PlacingCase>& info) { return std::string(info.param.name); });

// Within its own line the token moves from the line's start to its end: the line reads the
// other way round and answers so, in the window as in the file.
TEST_F(TokenDrag, ATokenMovedWithinItsLine) {
    const std::string path = home().writeDocument("within.numbera", {"120", "line1-20*"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "within.numbera", {120, 100, 760, 480});
    const std::vector<int> row = lineRows(window, 2);
    dragAtAHandsPace(tokenOnRow(window, row[1]), {textEndOnRow(x(), window, row[1]) + 40, row[1]});
    screenshot("token-moved-within-line", &window);
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "within.numbera"), "");
    EXPECT_EQ(home().previewText(path), "120 = 120\n-20*120 = -2,400\n");
    quit(*app);
}

// A press on a token let go where it was selects the token alone: Return then opens its
// editor. A double click opens the editor, which stays open once the button is up. Neither
// changes the document.
TEST_F(TokenDrag, APressWithoutMovingIsStillAClickOnTheToken) {
    const std::string path = home().writeDocument("click.numbera", {"120", "line1"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "click.numbera", {120, 100, 760, 480});
    const std::vector<int> row = lineRows(window, 2);
    const Point token = tokenOnRow(window, row[1]);
    const auto editorShows = [&] {
        for (const WindowInfo& w : x().visibleWindowsOf(app->pid()))
            if (w.title == "Token Editor") return true;
        return false;
    };
    input().click(token);
    waitFor(0.5);
    screenshot("token-clicked", &window);
    input().key("Return");
    EXPECT_TRUE(waitForTokenEditor(*app))
        << "Return after a click opened no editor: " << app->describe();
    input().key("Escape");
    EXPECT_TRUE(waitUntil([&] { return !editorShows(); }, 10)) << app->describe();
    ASSERT_TRUE(activate(*app, window.id));
    input().doubleClick(token);
    EXPECT_TRUE(waitForTokenEditor(*app)) << "a double click opened no editor: " << app->describe();
    waitFor(1.0);
    screenshot("token-double-clicked");
    EXPECT_TRUE(editorShows()) << "the editor closed once the button came up";
    input().key("Escape");
    EXPECT_TRUE(waitUntil([&] { return !editorShows(); }, 10)) << app->describe();
    EXPECT_TRUE(titled(*app, "click.numbera")) << app->describe();
    EXPECT_EQ(home().previewText(path), "120 = 120\n120 = 120\n");
    quit(*app);
}

}  // namespace
