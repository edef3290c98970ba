// Smaller things a user sees: the big answer takes the shape of its panel where no compositor
// blends windows, a minimized document brings its answer palette back when restored, the first
// launch fetches the rates once, and a launch writes nothing of its own configuration to the
// terminal; after typing, Edit ▸ Undo names the typing.
#include <QColor>
#include <QImage>
#include <atomic>
#include <map>
#include <mutex>

#include "MenuReading.h"
#include "QuoteServerDesktopTest.h"

namespace {

using namespace Desktop;

class SmallThings : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
    bool isShown(WindowId id) {
        const auto now = x().window(id);
        return now && now->viewable && !now->hasState("HIDDEN");
    }
};

TEST_F(SmallThings, TheBigAnswerTakesTheShapeOfItsPanelWithoutACompositor) {
    const std::string path = home().writeDocument("big.numbera", {"5*7"});
    auto app = launch({{path}});
    const WindowInfo document = activeWindowTitled(*app, "big.numbera");
    // The document fills the screen: what lies around the panel is its white text.
    x().moveResize(document.id, {0, 20, 1280, 760});
    waitFor(1.0);
    input().key("ctrl+End");
    chooseFromMenu({"View", "Show Big Answer"});
    std::optional<WindowInfo> big;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const WindowInfo& w : x().windows())
                if (w.pid == app->pid() && w.id != document.id && w.viewable) big = w;
            for (const WindowInfo& w : x().popupWindowsOf(app->pid())) big = w;
            return big.has_value();
        },
        20))
        << "no big answer: " << app->describe();
    waitFor(1.0);
    screenshot("big-answer-shaped");
    // The window's corners lie outside the panel's rounded corners: they show the text behind,
    // not a dark square.
    const QImage corner = x().capture(Rect{big->client.x, big->client.y, 3, 3});
    EXPECT_GT(corner.pixelColor(0, 0).lightness(), 200)
        << "a dark corner around the panel: " << big->client.toString();
    // The panel itself is dark (left of the answer's digits, in the middle of its height).
    const QImage inside = x().capture(
        Rect{big->client.x + big->client.width / 8, big->client.y + big->client.height / 2, 3, 3});
    EXPECT_LT(inside.pixelColor(1, 1).lightness(), 120) << big->client.toString();
    // Any key takes it away, and the keys are the document's again while the panel fades.
    input().key("Escape");
    waitFor(0.15);
    input().type("+1");
    EXPECT_TRUE(waitUntil([&] {
        const auto now = x().window(big->id);
        return !now || !now->viewable;
    })) << app->describe();
    EXPECT_TRUE(app->waitUntilActive(document.id)) << app->describe();
    ASSERT_TRUE(activate(*app, document.id)) << app->describe();
    EXPECT_EQ(savedWithCtrlS(*app, path, "big.numbera"), "5*7+1 = 36\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

TEST_F(SmallThings, AMinimizedDocumentBringsItsAnswerPaletteBack) {
    const std::string path = home().writeDocument("palette.numbera", {"5*7"});
    auto app = launch({{path}});
    const WindowInfo document = activeWindowTitled(*app, "palette.numbera");
    input().key("ctrl+End");
    chooseFromMenu({"View", "Show Answer Palette"});
    const auto palette =
        app->waitForWindow([&](const WindowInfo& w) { return w.transientFor == document.id; }, 20);
    ASSERT_TRUE(palette) << "no palette: " << app->describe();
    screenshot("palette-before-minimizing");
    chooseFromMenu({"Window", "Minimize"});
    ASSERT_TRUE(waitUntil([&] { return !isShown(document.id); })) << app->describe();
    EXPECT_TRUE(waitUntil([&] { return !isShown(palette->id); })) << app->describe();
    // Restored from the desktop's task list.
    x().activate(document.id);
    ASSERT_TRUE(waitUntil([&] { return isShown(document.id); })) << app->describe();
    EXPECT_TRUE(
        app->waitForWindow([&](const WindowInfo& w) { return w.transientFor == document.id; }, 20))
        << "the palette did not come back: " << app->describe();
    waitFor(0.8);
    screenshot("palette-after-restoring");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

TEST_F(SmallThings, ALaunchWritesNothingOfItsOwnConfiguration) {
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    input().key("ctrl+q");
    ASSERT_TRUE(app->waitForExit(30)) << app->describe();
    EXPECT_EQ(app->log().find("NBFSettings:"), std::string::npos) << app->log();
}

TEST_F(SmallThings, AfterTypingEditUndoNamesTheTyping) {
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    input().type("12+3");
    waitFor(0.5);
    input().key("alt+e");
    const auto menu = waitForMenu(x(), *app);
    ASSERT_TRUE(menu) << app->describe();
    saveScreenshot(menu->picture, "edit-menu-undo-typing");
    ASSERT_GE(menu->items.size(), 2u);
    EXPECT_TRUE(menu->items[0].enabled);
    EXPECT_FALSE(menu->items[1].enabled);
    EXPECT_EQ(menu->items[0].title, "Undo Typing");
    EXPECT_EQ(menu->items[1].title, "Redo");
    closeMenus(x(), input(), *app);
    input().key("ctrl+q");
    if (app->waitForWindow([](const WindowInfo& w) { return w.hasState("MODAL"); }, 3))
        input().key("d");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

class FirstLaunchRates : public QuoteServerDesktopTest {
  protected:
    void SetUp() override {
        QuoteServerDesktopTest::SetUp();
        m_server.set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response&) {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_asked[request.path];
                return httplib::Server::HandlerResponse::Unhandled;
            });
        m_server.Get(".*",
                     [](const httplib::Request&, httplib::Response& reply) { reply.status = 500; });
        ASSERT_NO_FATAL_FAILURE(startServing("NBCurrenciesPane", true));
        // A first launch: the welcome window, and no launch counted before.
        home().setSetting("NBShowWelcomeWindowOnLaunch", "true");
    }
    std::map<std::string, int> asked() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }
    std::mutex m_mutex;
    std::map<std::string, int> m_asked;
};

TEST_F(FirstLaunchRates, TheFirstLaunchFetchesTheRatesOnce) {
    auto app = launch();
    activeWindowTitled(*app, "Welcome to Numbera");
    ASSERT_TRUE(waitUntil([&] { return !asked().empty(); }, 20)) << "nothing was fetched";
    // Failed sources are not asked again: long enough for a second update to have begun.
    waitFor(8.0);
    for (const auto& [path, count] : asked()) EXPECT_EQ(count, 1) << path;
    input().key("Return");  // Continue
    activeWindowTitled(*app, "Untitled");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
