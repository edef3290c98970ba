// The base currency as the user switches currencies off in the Numbers window: switching the
// base currency off moves the base to another enabled currency and the panel says so.
#include <QColor>
#include <QImage>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class BaseCurrencyDesktop : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBSelectedNumeralsPane", "NBCurrenciesPane");
        home().setSetting("NBBaseCurrency", "EUR");
    }
};

TEST_F(BaseCurrencyDesktop, SwitchingTheBaseCurrencyOffMovesTheBaseToAnEnabledOne) {
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    const WindowInfo shown = openNumbersWindow(*app, {60, 60, 900, 520});
    screenshot("base-currency-panel", &shown);

    // The category list's right edge, where its chosen category's highlight ends, and the
    // check boxes just right of it: the first is the top row's, EUR's, the base.
    const auto right = categoryListRight(shown);
    ASSERT_TRUE(right);
    const int listRight = *right;
    const QImage window = x().capture(shown.client);
    int boxTop = -1, boxBottom = -1;
    for (int y = 60; y < window.height() / 2; ++y) {
        bool ink = false;
        for (int x = listRight + 6; x < listRight + 32 && !ink; ++x)
            ink = window.pixelColor(x, y).lightness() < 90;
        if (ink && boxTop < 0) boxTop = y;
        if (ink) boxBottom = y;
        if (!ink && boxTop >= 0) break;
    }
    ASSERT_GT(boxTop, 0) << "no check box found";
    input().click(shown.client.at(listRight + 18, (boxTop + boxBottom) / 2));
    waitFor(0.8);
    screenshot("base-currency-moved", &shown);

    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
    // The rates are against an enabled currency: the base moved on, to the first favourite
    // still enabled.
    EXPECT_EQ(home().setting("NBBaseCurrency"), "GBP");
}

// "All" adds the favourites column before the dates: in a narrow window each date still takes
// one line of its row, never wrapped.
TEST_F(BaseCurrencyDesktop, TheDatesStayOnOneLineWhenAllCurrenciesShow) {
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    // Narrow: the columns before the dates have less room than they would take.
    const WindowInfo numbers = openNumbersWindow(*app, {40, 60, 680, 420});
    const auto listRight = categoryListRight(numbers);
    ASSERT_TRUE(listRight);
    // The scope bar's "All", just after "Favourites" at the panel's top left, on the row below
    // the menu bar.
    input().click(numbers.client.at(*listRight + 140, 33));
    waitFor(1.0);
    const std::string shot = screenshot("currencies-all", &numbers);
    // The dates: the grey text in the table's right part, a band of rows of grey pixels for
    // each line of text. Rows are some 30 pixels apart: between the lines of two rows lie a
    // dozen blank pixel rows or more; between the two lines of a wrapped date, two or three.
    const QImage table = x().capture(
        Rect{numbers.client.x + numbers.client.width - 100, numbers.client.y + 70, 80, 200});
    std::vector<std::pair<int, int>> bands;  // first and last pixel row
    for (int y = 0; y < table.height(); ++y) {
        bool grey = false;
        for (int x = 0; x < table.width() && !grey; ++x) {
            const QColor c = table.pixelColor(x, y);
            grey = c.lightness() < 170 && c.hslSaturation() < 40;
        }
        if (!grey) continue;
        if (!bands.empty() && bands.back().second == y - 1)
            bands.back().second = y;
        else
            bands.emplace_back(y, y);
    }
    ASSERT_GT(bands.size(), 3u) << shot;
    int narrowest = table.height();
    for (size_t i = 1; i < bands.size(); ++i)
        narrowest = std::min(narrowest, bands[i].first - bands[i - 1].second);
    EXPECT_GT(narrowest, 8) << "dates wrap onto a second line: " << shot;
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// At the window's smallest size each date still shows whole, among the favourites and among
// all currencies: the names give up their room first. The first row's date, as a wide window
// draws it, is found whole in the first row of the smallest window.
TEST_F(BaseCurrencyDesktop, AtTheSmallestSizeEachDateShowsWhole) {
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    // The first row, below the scope bar and the table's header.
    const auto firstRow = [&](const WindowInfo& numbers, const std::string& name) {
        waitFor(1.0);
        const auto now = x().window(numbers.id);
        if (!now) return QImage();
        screenshot("currencies-date-" + name, &*now);
        return x().capture(Rect{now->client.x, now->client.y + 82, now->client.width, 12});
    };
    const WindowInfo numbers = openNumbersWindow(*app, {40, 60, 1200, 420});
    const auto listRight = categoryListRight(numbers);
    ASSERT_TRUE(listRight);
    // The wide window's date: its last run of grey ink, right of the rate's black.
    const QImage wide = firstRow(numbers, "favourites-wide");
    int end = -1, start = -1;
    for (int px = wide.width() - 1; px >= 0; --px) {
        int inked = 0;
        bool black = false;
        for (int y = 0; y < wide.height(); ++y) {
            const int lightness = wide.pixelColor(px, y).lightness();
            inked += lightness < 200;
            black = black || lightness < 100;
        }
        // A line from top to bottom is the grid's or the frame's.
        const bool ink = inked > 0 && inked < wide.height();
        if (black && end >= 0) break;
        if (ink && end < 0) end = px;
        if (ink) start = px;
        if (!ink && end >= 0 && start - px > 12) break;
    }
    ASSERT_GT(end - start, 40) << "no date in the first row";
    const QImage date = wide.copy(start - 2, 0, end - start + 5, wide.height());
    saveScreenshot(date, "currencies-date-itself");
    const auto showsDate = [&](const QImage& row) {
        for (int at = 0; at + date.width() <= row.width(); ++at) {
            bool same = true;
            for (int y = 0; y < date.height() && same; ++y)
                for (int px = 0; px < date.width() && same; ++px)
                    same = row.pixel(at + px, y) == date.pixel(px, y);
            if (same) return true;
        }
        return false;
    };
    // The manager keeps the window at its smallest size.
    x().moveResize(numbers.id, {40, 60, 200, 420});
    EXPECT_TRUE(showsDate(firstRow(numbers, "favourites-smallest"))) << "the date is cut";
    // The scope bar's "All", just after "Favourites" at the panel's top left.
    input().click(numbers.client.at(*listRight + 140, 33));
    EXPECT_TRUE(showsDate(firstRow(numbers, "all-smallest"))) << "the date is cut";
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
