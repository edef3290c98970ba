// The answer palette as the user meets it: it belongs to its document window (above that
// window only, still there while another window is active), it opens wholly on the screen,
// flipping to the left of a window as wide as the screen, and its menu is drawn readable and
// copies the row it was opened on. A fraction lists no hex or binary row, and its fraction row
// reads back as the number it shows. It follows the caret's line through the edits that remove
// or change the line it shows.
#include <QColor>
#include <QImage>
#include <cstdlib>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class AnswerPaletteDesktop : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    // View ▸ Show Answer Palette, and the palette once it shows.
    std::optional<WindowInfo> showPalette(App& app) {
        chooseFromMenu({"View", "Show Answer Palette"});
        return app.waitForTitle("Answer Palette", 20);
    }

    // The value of the palette's first row (or its last), copied with the row's menu.
    std::string copiedRow(App& app, bool last) {
        const auto palette = app.waitForTitle("Answer Palette", 10);
        if (!palette) return "(no palette)";
        const Rect& client = palette->client;
        const Point row = last ? client.at(client.width - 24, client.height - 22)
                               : client.at(client.width - 24, 20);
        return clipboardAfter([&] {
            rightClickForMenu(row);
            input().key("Down");
            input().key("Return");
        });
    }

    bool paletteShows(App& app) {
        for (const WindowInfo& w : app.windows())
            if (titleStartsWith(w.title, "Answer Palette")) return true;
        return false;
    }

    static bool insideScreen(const Rect& frame, int width, int height) {
        return frame.x >= 0 && frame.y >= 0 && frame.x + frame.width <= width &&
               frame.y + frame.height <= height;
    }
};

TEST_F(AnswerPaletteDesktop, BelongsToItsWindowAndStaysOnTheScreen) {
    const std::string path = home().writeDocument("palette.numbera", {"0.75"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "palette.numbera", {80, 80, 700, 460});
    input().key("ctrl+End");
    const auto palette = showPalette(*app);
    ASSERT_TRUE(palette) << app->describe();
    screenshot("palette-beside-its-window");
    // Beside the window's right edge, transient for it, and not kept above every window.
    EXPECT_EQ(palette->transientFor, window.id) << XSession::describe(x().windows());
    EXPECT_FALSE(palette->hasState("ABOVE")) << XSession::describe(x().windows());
    EXPECT_NEAR(palette->client.x, window.client.x + window.client.width - 5, 3)
        << XSession::describe(x().windows());
    EXPECT_TRUE(insideScreen(palette->frame, x().screenWidth(), x().screenHeight()));

    // Another document in front: the palette stays with its window, below the other one.
    input().key("ctrl+n");
    const WindowInfo other = activeWindowTitled(*app, "Untitled");
    waitFor(1.0);
    const auto stackedAt = [&](const std::string& title) {
        const std::vector<WindowInfo> shown = app->windows();
        for (size_t at = 0; at < shown.size(); ++at)
            if (titleStartsWith(shown[at].title, title)) return static_cast<int>(at);
        return -1;
    };
    EXPECT_TRUE(paletteShows(*app))
        << "the palette went with its window inactive: " << app->describe();
    EXPECT_LT(stackedAt("Answer Palette"), stackedAt("Untitled"))
        << "the palette is above the other document: " << XSession::describe(app->windows());
    screenshot("palette-stays-behind-another-document");
    ASSERT_TRUE(activate(*app, window.id)) << app->describe();
    EXPECT_TRUE(paletteShows(*app)) << app->describe();
    x().close(other.id);
    ASSERT_TRUE(activate(*app, window.id)) << app->describe();

    // The Numbers window active, as while favourites are edited: the palette stays to be watched.
    const WindowInfo numbers = openNumbersWindow(*app, {660, 330, 600, 420});
    waitFor(1.0);
    EXPECT_TRUE(paletteShows(*app))
        << "the palette went when the Numbers window came: " << app->describe();
    screenshot("palette-stays-beside-the-numbers-window");
    x().close(numbers.id);
    ASSERT_TRUE(activate(*app, window.id)) << app->describe();

    // A window as wide as the screen: the palette opens left of its right edge, on the screen.
    const int width = x().screenWidth() - (window.frame.width - window.client.width);
    x().moveResize(window.id, {0, 80, width, 460});
    std::optional<WindowInfo> flipped;
    // Its pointer, now on its right edge, touches the window's right edge less 5.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto wide = x().window(window.id);
            flipped = app->waitForTitle("Answer Palette", 1);
            if (!wide || !flipped || wide->frame.width < width) return false;
            const int anchor = wide->client.x + wide->client.width - 5;
            return std::abs(flipped->client.x + flipped->client.width - anchor) <= 3;
        },
        20))
        << "the palette did not open left of the edge: " << XSession::describe(x().windows());
    screenshot("palette-flipped-inside-the-screen");
    if (flipped) {
        EXPECT_TRUE(insideScreen(flipped->frame, x().screenWidth(), x().screenHeight()));
    }

    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

TEST_F(AnswerPaletteDesktop, ItsMenuIsReadableAndCopiesTheLastRowAFraction) {
    const std::string path = home().writeDocument("fraction.numbera", {"0.75"});
    auto app = launch({{path}});
    placedWindow(*app, "fraction.numbera", {80, 80, 700, 460});
    input().key("ctrl+End");
    const auto palette = showPalette(*app);
    ASSERT_TRUE(palette) << app->describe();
    waitFor(0.5);
    // The lowest row of the table, 8 above the balloon's bottom edge.
    const Point lastRow =
        palette->client.at(palette->client.width - 24, palette->client.height - 22);
    rightClickForMenu(lastRow);
    screenshot("palette-menu");
    // The menu is drawn with its background, not black: a point inside it, below the first item.
    const QImage menu = x().capture(Rect{lastRow.x + 20, lastRow.y + 30, 40, 12});
    int light = 0;
    for (int y = 0; y < menu.height(); ++y)
        for (int x = 0; x < menu.width(); ++x) light += menu.pixelColor(x, y).lightness() > 150;
    EXPECT_GT(light, menu.width() * menu.height() / 2) << "the palette's menu is dark";
    const std::string copied = clipboardAfter([&] {
        input().key("Down");
        input().key("Return");
    });
    // The last row is the fraction: no empty hex or binary row follows it.
    EXPECT_EQ(copied, "3/4") << app->describe();

    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// The fraction row of 1.5 reads as a cook writes it, 1 1/2, and that text, copied from the
// row's menu or dragged from the row into a line, reads back as 1.5 (not 11/2).
TEST_F(AnswerPaletteDesktop, ItsMixedFractionReadsBackAsTheSameNumber) {
    const std::string path = home().writeDocument("mixed.numbera", {"3/2"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "mixed.numbera", {80, 80, 700, 460});
    input().key("ctrl+End");
    const auto palette = showPalette(*app);
    ASSERT_TRUE(palette) << app->describe();
    waitFor(0.5);
    screenshot("palette-mixed-fraction");
    // The fraction is the last row: right click it, and its menu's first item copies it.
    const auto lastRow = [&](const WindowInfo& shown) {
        return shown.client.at(shown.client.width - 24, shown.client.height - 22);
    };
    const std::string copied = clipboardAfter([&] {
        rightClickForMenu(lastRow(*palette));
        input().key("Down");
        input().key("Return");
    });
    EXPECT_EQ(copied, "1 1/2") << app->describe();

    // Pasted into a new line; then dragged from the row, back on the first line, into a third
    // line, where the pointer lets go.
    ASSERT_TRUE(activate(*app, window.id)) << app->describe();
    input().key("ctrl+End");
    input().key("Return");
    input().key("ctrl+v");
    input().key("Return");
    input().key("ctrl+Home");
    waitFor(1.0);
    const auto back = app->waitForTitle("Answer Palette", 20);
    ASSERT_TRUE(back) << app->describe();
    input().drag(lastRow(*back), window.client.at(60, 38 + 2 * 39));
    waitFor(1.0);
    screenshot("palette-mixed-fraction-read-back");
    EXPECT_EQ(savedWithCtrlS(*app, path, "mixed.numbera"), "3/2 = 1.5\n1 1/2 = 1.5\n1 1/2 = 1.5\n")
        << app->describe();

    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// The palette on a line that is then deleted lists the line that takes its place, the caret's
// line; and when that line is edited, its new values.
TEST_F(AnswerPaletteDesktop, FollowsTheCaretsLineWhenItsLineIsDeleted) {
    const std::string path = home().writeDocument("follow.numbera", {"1", "0.75", "-17", "9"});
    auto app = launch({{path}});
    placedWindow(*app, "follow.numbera", {80, 80, 700, 460});
    input().key("ctrl+Home");
    input().key("Down");
    ASSERT_TRUE(showPalette(*app)) << app->describe();
    waitFor(0.5);
    EXPECT_EQ(copiedRow(*app, false), "0.75");
    EXPECT_EQ(copiedRow(*app, true), "3/4");

    // The second line deleted: the caret's line is the one that read -17.
    input().key("Home");
    input().key("shift+Down");
    input().key("BackSpace");
    waitFor(0.8);
    screenshot("palette-after-its-line-deleted");
    EXPECT_EQ(copiedRow(*app, false), "-17");
    EXPECT_NE(copiedRow(*app, true), "3/4");

    // The first line deleted under the palette, then the line taking its place edited.
    input().key("ctrl+Home");
    waitFor(0.5);
    EXPECT_EQ(copiedRow(*app, false), "1");
    input().key("shift+Down");
    input().key("Delete");
    waitFor(0.5);
    EXPECT_EQ(copiedRow(*app, false), "-17");
    input().key("End");
    input().type("0");
    waitFor(0.8);
    screenshot("palette-after-its-line-edited");
    EXPECT_EQ(copiedRow(*app, false), "-170");

    input().key("ctrl+q");
    answerQuestion(*app, "d");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
