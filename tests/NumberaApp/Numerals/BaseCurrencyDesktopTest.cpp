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

    // The currencies' table, its top row EUR's, the base: its check box, in the first column.
    ASSERT_EQ(numbersCategory(shown), "Currencies");
    const ShownTable table = shownTable(shown);
    ASSERT_FALSE(table.rows.empty()) << table.table.describe();
    ASSERT_EQ(table.cell(0, "Currency").name().rfind("EUR", 0), 0u) << table.table.describe();
    const Accessible box = table.rows[0][0];
    ASSERT_TRUE(box.states().has(ATSPI_STATE_CHECKED)) << table.table.describe();
    input().click(box.extents().center());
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
    // The scope bar's "All".
    const Accessible all = shownButton(numbers, "All");
    ASSERT_TRUE(all) << accessibleWindow(numbers).describe();
    input().click(all.extents().center());
    waitFor(1.0);
    const std::string shot = screenshot("currencies-all", &numbers);
    // Each date shown, in its cell as the tree places it: its text spans the pixel rows of
    // one line, under twice the height of the rate's beside it (a descender leaves a gap of
    // a pixel row below a line, so the gaps tell a wrap from one line less surely).
    const ShownTable table = shownTable(numbers);
    // The first and last pixel rows of a cell's text; a row grey from end to end is a grid
    // line, not text.
    const auto textRows = [&](const Rect& at) {
        const QImage cell = x().capture(Rect{at.x + 2, at.y + 2, at.width - 4, at.height - 4});
        int first = -1, last = -1;
        for (int y = 0; y < cell.height(); ++y) {
            int ink = 0;
            for (int x = 0; x < cell.width(); ++x) {
                const QColor c = cell.pixelColor(x, y);
                ink += c.lightness() < 170 && c.hslSaturation() < 40;
            }
            if (ink == 0 || ink >= cell.width() * 9 / 10) continue;
            if (first < 0) first = y;
            last = y;
        }
        return std::pair{first, last};
    };
    const auto inWindow = [&](const Rect& at) {
        return !at.isEmpty() && numbers.client.contains({at.x, at.y}) &&
               numbers.client.contains({at.x + at.width - 1, at.y + at.height - 1});
    };
    size_t dates = 0;
    for (size_t row = 0; row < table.rows.size(); ++row) {
        const Accessible cell = table.cell(row, "Date");
        const Rect at = cell.extents(), rateAt = table.cell(row, "Rate").extents();
        if (cell.name().empty() || !inWindow(at) || !inWindow(rateAt)) continue;
        const auto [first, last] = textRows(at);
        const auto [rateFirst, rateLast] = textRows(rateAt);
        ASSERT_GE(first, 0) << cell.name() << " shows no text: " << shot;
        ASSERT_GE(rateFirst, 0) << "no rate beside " << cell.name() << ": " << shot;
        ++dates;
        EXPECT_LT(last - first + 1, 2 * (rateLast - rateFirst + 1))
            << cell.name() << " is not one line of its row (its text in pixel rows " << first
            << " to " << last << "): " << shot;
    }
    EXPECT_GT(dates, 3u) << table.table.describe();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// At the window's smallest size each date still shows whole, among the favourites and among
// all currencies: the names give up their room first. The first row's date, as a wide window
// draws it, is found whole in the first row of the smallest window.
TEST_F(BaseCurrencyDesktop, AtTheSmallestSizeEachDateShowsWhole) {
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    // The first row's date cell, as the window shows it now, and a picture of the row across
    // the whole window at its height.
    struct Row {
        Rect date;
        QImage picture;
    };
    const auto firstRow = [&](const WindowInfo& numbers, const std::string& name) {
        waitFor(1.0);
        const auto now = x().window(numbers.id);
        if (!now) return Row{};
        screenshot("currencies-date-" + name, &*now);
        const Rect date = shownTable(*now).cell(0, "Date").extents();
        if (date.isEmpty()) return Row{};
        return Row{date, x().capture(Rect{now->client.x, date.y, now->client.width, date.height})};
    };
    const WindowInfo numbers = openNumbersWindow(*app, {40, 60, 1200, 420});
    // The wide window's date: the ink within its cell, a grid line (a line from top to bottom)
    // left out.
    const Row wide = firstRow(numbers, "favourites-wide");
    ASSERT_FALSE(wide.date.isEmpty()) << accessibleWindow(numbers).describe();
    const QImage cell = x().capture(wide.date);
    int start = -1, end = -1;
    for (int px = 0; px < cell.width(); ++px) {
        int inked = 0;
        for (int y = 0; y < cell.height(); ++y) inked += cell.pixelColor(px, y).lightness() < 200;
        if (inked == 0 || inked >= cell.height() - 2) continue;
        if (start < 0) start = px;
        end = px;
    }
    ASSERT_GT(end - start, 40) << "no date in the first row";
    const int left = wide.date.x - numbers.client.x + start;
    const QImage date = wide.picture.copy(left - 2, 0, end - start + 5, wide.picture.height());
    saveScreenshot(date, "currencies-date-itself");
    const auto showsDate = [&](const Row& row) {
        const QImage& picture = row.picture;
        if (picture.height() != date.height()) return false;
        for (int at = 0; at + date.width() <= picture.width(); ++at) {
            bool same = true;
            for (int y = 0; y < date.height() && same; ++y)
                for (int px = 0; px < date.width() && same; ++px)
                    same = picture.pixel(at + px, y) == date.pixel(px, y);
            if (same) return true;
        }
        return false;
    };
    // The manager keeps the window at its smallest size.
    x().moveResize(numbers.id, {40, 60, 200, 420});
    EXPECT_TRUE(showsDate(firstRow(numbers, "favourites-smallest"))) << "the date is cut";
    // The scope bar's "All".
    const auto smallest = x().window(numbers.id);
    ASSERT_TRUE(smallest);
    const Accessible all = shownButton(*smallest, "All");
    ASSERT_TRUE(all) << accessibleWindow(*smallest).describe();
    input().click(all.extents().center());
    EXPECT_TRUE(showsDate(firstRow(numbers, "all-smallest"))) << "the date is cut";
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
