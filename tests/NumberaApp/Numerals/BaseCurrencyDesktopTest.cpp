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
// one line of its row, cut rather than wrapped.
TEST_F(BaseCurrencyDesktop, TheDatesStayOnOneLineWhenAllCurrenciesShow) {
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    // Narrow: the dates get what the other columns leave them, less than their text needs.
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

}  // namespace
