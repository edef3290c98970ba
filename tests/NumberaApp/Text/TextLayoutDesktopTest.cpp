// Where the text is drawn is where clicks and arrow keys take the caret: a click right of a
// line's end puts the caret at that end, a click in the spacing below a line at the start of the
// next one, Down and Up move row by row through a wrapped line and keep their column; and a long
// document scrolled to its end and back is drawn as it was.
#include <QImage>
#include <algorithm>
#include <sstream>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

// The rows of ink (painted text) in a picture, as runs from top to bottom.
struct Band {
    int top = 0;
    int bottom = 0;  // the last row with ink
    int left = 0;    // the first column with ink
    int middle() const { return (top + bottom) / 2; }
};

std::vector<Band> inkBands(const QImage& picture) {
    std::vector<Band> bands;
    bool inside = false;
    for (int y = 0; y < picture.height(); ++y) {
        int first = -1;
        for (int x = 0; x < picture.width() && first < 0; ++x)
            if (qGray(picture.pixel(x, y)) < 140) first = x;
        const bool ink = first >= 0;
        if (ink && !inside) bands.push_back({y, y, first});
        if (ink) {
            bands.back().bottom = y;
            bands.back().left = std::min(bands.back().left, first);
        }
        inside = ink;
    }
    return bands;
}

// The expressions of the saved document as the previewer reads it, one per line.
std::vector<std::string> expressions(const std::string& preview) {
    std::vector<std::string> lines;
    std::istringstream rows(preview);
    for (std::string row; std::getline(rows, row);) {
        const size_t answer = row.find(" = ");
        lines.push_back(answer == std::string::npos ? row : row.substr(0, answer));
    }
    return lines;
}

class TextLayoutOnTheDesktop : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBNumberLineVisible", "false");
    }

    // The top of the text's white page in the window: the first of many white rows down the
    // text's left margin, below the bars.
    int textTop(const WindowInfo& window) {
        const QImage margin = x().capture({window.client.x + 3, window.client.y, 1, 300});
        for (int y = 0; y + 30 < margin.height(); ++y) {
            bool white = true;
            for (int k = 0; k < 30 && white; ++k)
                white = QColor(margin.pixel(0, y + k)).lightness() == 255;
            if (white) return window.client.y + y;
        }
        return window.client.y;
    }
};

TEST_F(TextLayoutOnTheDesktop, ClicksAndArrowKeysLandWhereTheLinesAreDrawn) {
    std::string sum = "1";
    for (int i = 0; i < 110; ++i) sum += " + 1";
    const std::string path =
        home().writeDocument("layout.numbera", {"111", sum, "222", "(___rel_line(-1)) + 1", "333"});
    auto app = launch({{path}});
    WindowInfo window = activeWindowTitled(*app, "layout.numbera");
    // "111", the sum's rows, "222", the token's line, "333", once drawn where the window has
    // settled.
    std::vector<Band> bands;
    Rect strip;
    waitUntil([&] {
        if (const auto now = x().window(window.id)) window = *now;
        strip = {window.client.x + 4, textTop(window), 330, 420};
        bands = inkBands(x().capture(strip));
        return bands.size() >= 6;
    });
    const std::string shot = screenshot("text-layout-opened", &window);
    ASSERT_GE(bands.size(), 6u) << shot;

    // A click reaches the program apart from the keys (a busy program may take a key typed
    // right after it first): the keys wait until it has been handled.
    const auto click = [&](Point point) {
        input().click(point);
        waitFor(0.5);
        waitUntil([&] { return app->answersPing(1); });
    };
    // Right of "111": its end.
    click(strip.at(200, bands[0].middle()));
    input().type("5");
    // Just above the sum's first row, at the left edge of its first digit: the start of the
    // sum, whether the point lies in the spacing below "111" or on the sum's first row.
    click(strip.at(bands[1].left + 1, bands[1].top - 6));
    input().type("9");
    screenshot("text-layout-clicked", &window);
    // Down from the end of "1115": the sum's first row, at that column; Down again: its second
    // row, at the same column.
    input().key("ctrl+Home");
    input().key("End");
    input().key("Down");
    input().type("6");
    input().key("Down");
    input().type("7");
    // Up from the end of "333", over the token's line: the end of "222".
    input().key("ctrl+End");
    input().key("Up", 2);
    input().type("8");
    screenshot("text-layout-keys", &window);

    const std::vector<std::string> lines =
        expressions(savedWithCtrlS(*app, path, "layout.numbera"));
    ASSERT_EQ(lines.size(), 5u) << home().previewText(path);
    EXPECT_EQ(lines[0], "1115");
    EXPECT_EQ(lines[2], "2228");
    const std::string& wrapped = lines[1];
    EXPECT_EQ(wrapped.find('9'), 0u) << wrapped;
    const size_t six = wrapped.find('6');
    const size_t seven = wrapped.find('7');
    ASSERT_NE(six, std::string::npos) << wrapped;
    ASSERT_NE(seven, std::string::npos) << wrapped;
    EXPECT_LT(six, 10u) << wrapped;
    EXPECT_GT(seven, six + 10) << "the second Down stayed on the first row: " << wrapped;
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

TEST_F(TextLayoutOnTheDesktop, ALongDocumentScrolledToItsEndAndBackLooksTheSame) {
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        std::string line = std::to_string(i) + " * 3";
        if (i % 7 == 3)
            for (int k = 0; k < 40; ++k) line += " + " + std::to_string(k);
        lines.push_back(line);
    }
    const std::string path = home().writeDocument("long.numbera", lines);
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "long.numbera");
    waitFor(1.0);
    const int top = textTop(window);
    // The text, right of the caret's column, which blinks, and left of the answers (whose
    // scroller follows the height of the text as it is measured).
    const Rect page{window.client.x + 20, top, 380,
                    window.client.y + window.client.height - top - 40};
    const QImage before = x().capture(page);
    input().key("ctrl+End");
    ASSERT_TRUE(waitUntil([&] { return x().capture(page) != before; }, 20)) << app->describe();
    screenshot("text-layout-long-end", &window);
    const std::vector<Band> end = inkBands(x().capture(page));
    EXPECT_GE(end.size(), 5u) << "the end of the document shows no lines";
    // Back to the top: the caret's line brought into view, then the page's top margin too.
    input().key("ctrl+Home");
    input().wheel({page.x + 100, page.y + 100}, -5);
    const bool same = waitUntil([&] { return x().capture(page) == before; }, 20);
    saveScreenshot(before, "text-layout-long-top-before");
    EXPECT_TRUE(same) << "the top of the document looks different after scrolling: "
                      << saveScreenshot(x().capture(page), "text-layout-long-top-after");
    EXPECT_TRUE(app->answersPing(5)) << app->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
