// The stocks panel as the user fills it: the first stock added through the sheet brings the
// update button and the status onto the bottom bar at once, with no other step. The quote
// service answers from a server of the test's own on 127.0.0.1.
#include <QColor>
#include <QImage>
#include <mutex>
#include <optional>
#include <vector>

#include "QuoteServerDesktopTest.h"

namespace {

using namespace Desktop;

const char* const kQuotes = "\"BRK-B\",\"Berkshire Hathaway Inc.\",412.50\n";

class StocksPanelDesktop : public QuoteServerDesktopTest {
  protected:
    void SetUp() override {
        QuoteServerDesktopTest::SetUp();
        m_server.Get("/d/quotes.csv", [this](const httplib::Request& request,
                                             httplib::Response& reply) {
            const std::string symbols = request.get_param_value("s");
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_asked.push_back(symbols);
            }
            // Any other ticker is a company of its own.
            const size_t start = symbols.find_first_not_of("+ ");
            const std::string ticker = start == std::string::npos ? "" : symbols.substr(start);
            if (ticker == "BRK-B")
                reply.set_content(kQuotes, "text/csv");
            else
                reply.set_content("\"" + ticker + "\",\"" + ticker + " Inc.\",10.00\n", "text/csv");
        });
        ASSERT_NO_FATAL_FAILURE(startServing("NBStocksPane", false));
    }

    // Whether a lookup asked the service for the ticker.
    bool asked(const std::string& ticker) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string& symbols : m_asked)
            if (symbols.find(ticker) != std::string::npos) return true;
        return false;
    }

    std::mutex m_mutex;
    std::vector<std::string> m_asked;

    // Dark pixels in the right half of the bottom bar, where the panel's controls sit.
    int inkOnTheBar(const WindowInfo& numbers) {
        const QImage bar = x().capture(Rect{numbers.client.x + numbers.client.width / 2,
                                            numbers.client.y + numbers.client.height - 28,
                                            numbers.client.width / 2 - 4, 24});
        int ink = 0;
        for (int y = 0; y < bar.height(); ++y)
            for (int x = 0; x < bar.width(); ++x) ink += bar.pixelColor(x, y).lightness() < 90;
        return ink;
    }
};

TEST_F(StocksPanelDesktop, TheFirstStockBringsTheUpdateControlsOntoTheBar) {
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    const WindowInfo shown = openNumbersWindow(*app, {60, 60, 900, 480});
    const int before = inkOnTheBar(shown);
    screenshot("stocks-panel-empty", &shown);

    // "+" at the left of the panel side, just right of the category list.
    const auto add = numbersAddButton(shown);
    ASSERT_TRUE(add) << screenshot("stocks-no-add-button", &shown);
    input().click(*add);
    const auto sheet = waitForQuestion(*app);
    ASSERT_TRUE(sheet) << "no sheet: " << app->describe();
    ASSERT_TRUE(app->waitUntilActive(sheet->id)) << app->describe();
    input().type("brk-b\n");
    waitFor(3.0);  // the lookup at the local server
    screenshot("stocks-sheet-found");
    input().key("Return");  // Add BRK_B
    EXPECT_TRUE(waitUntil([&] { return !waitForQuestion(*app).has_value(); }, 20))
        << app->describe();

    // The update button and the status show on the bar, without showing the panel anew.
    EXPECT_TRUE(waitUntil([&] { return inkOnTheBar(shown) > before + 200; }, 20))
        << "the update controls stayed off the bar: " << inkOnTheBar(shown) << " vs " << before;
    screenshot("stocks-panel-first-stock", &shown);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

TEST_F(StocksPanelDesktop, TheSheetOpenedAgainTakesTheTickerTypedIntoIt) {
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    const WindowInfo shown = openNumbersWindow(*app, {60, 60, 900, 480});
    const auto add = numbersAddButton(shown);
    ASSERT_TRUE(add) << screenshot("stocks-no-add-button", &shown);
    for (const char* ticker : {"brk-b", "abcd"}) {
        input().click(*add);
        const auto sheet = waitForQuestion(*app);
        ASSERT_TRUE(sheet) << "no sheet: " << app->describe();
        ASSERT_TRUE(app->waitUntilActive(sheet->id)) << app->describe();
        waitFor(0.5);
        // Typed at once, with no click: the ticker field has the focus.
        input().type(std::string(ticker) + "\n");
        const std::string upper = ticker == std::string("brk-b") ? "BRK-B" : "ABCD";
        EXPECT_TRUE(waitUntil([&] { return asked(upper); }, 20))
            << ticker << " never reached the service: " << app->describe();
        waitFor(1.0);
        screenshot(std::string("stocks-sheet-typed-") + ticker);
        input().key("Return");  // Add the found stock
        EXPECT_TRUE(waitUntil([&] {
            for (const WindowInfo& w : app->windows())
                if (w.hasState("MODAL")) return false;
            return true;
        })) << app->describe();
    }
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
