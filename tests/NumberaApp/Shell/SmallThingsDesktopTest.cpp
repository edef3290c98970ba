// Smaller things a user sees: the big answer takes the shape of its panel where no compositor
// blends windows, and its "No Answer" stays within most of the screen; a minimized document
// brings its answer palette back when restored, the first launch fetches the rates once, and a
// launch writes nothing of its own configuration to the terminal; after typing, Edit ▸ Undo
// names the typing; the totals menu lists its statistics, not its own title; every item of a
// token's menu has its letter; the add-stock sheet neither minimizes nor maximizes; the find
// panel keeps its width when it says what it replaced.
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

// Alt+P names no menu; with keystroke replacements off it names nothing, and types nothing.
TEST_F(SmallThings, AnAltChordThatMeansNothingTypesNothing) {
    home().setSetting("NBMathKeyEnabled", "false");
    const std::string path = home().writeDocument("alt.numbera", {"12"});
    auto app = launch({{path}});
    activeWindowTitled(*app, "alt.numbera");
    input().key("ctrl+End");
    input().key("alt+p");
    input().key("alt+j");
    waitFor(0.5);
    closeMenus(x(), input(), *app);
    input().type("+1");
    EXPECT_EQ(savedWithCtrlS(*app, path, "alt.numbera"), "12+1 = 13\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Return in the formatting bar's decimal-places field takes the places and gives the keys back
// to the text: the arrow keys move the caret, and typing goes into the line.
TEST_F(SmallThings, ReturnInTheDecimalPlacesFieldGivesTheKeysBackToTheText) {
    home().setSetting("NBFormattingBarVisible", "true");
    const std::string path = home().writeDocument("places.numbera", {"10/3", "2"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "places.numbera", {80, 80, 700, 400});
    input().key("ctrl+Home");
    waitFor(0.5);
    screenshot("formatting-bar-before-field", &window);
    // The field: the white box of the bar (below the menu bar), right of the line label.
    const QImage bar = x().capture(Rect{window.client.x, window.client.y + 35, 400, 1});
    int fieldX = -1;
    for (int at = 40, run = 0; at < bar.width() && fieldX < 0; ++at) {
        run = bar.pixelColor(at, 0).lightness() >= 250 ? run + 1 : 0;
        if (run == 12) fieldX = at - 6;
    }
    ASSERT_GT(fieldX, 0) << screenshot("formatting-bar-no-field", &window);
    input().click(window.client.at(fieldX, 35));
    waitFor(0.3);
    input().key("ctrl+a");
    input().type("3\n");
    waitFor(0.5);
    // The keys are the text's again: End goes to the line's end and the typing lands there.
    input().key("End");
    input().type("+1");
    input().key("Down");
    input().type("0");
    input().key("ctrl+s");
    EXPECT_TRUE(
        app->waitForWindow([&](const WindowInfo& w) { return w.title == "places.numbera"; }, 30))
        << app->describe();
    screenshot("formatting-bar-after-return", &window);
    const std::string saved = home().previewText(path);
    EXPECT_NE(saved.find("+1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("20"), std::string::npos) << saved;
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// The statistics bar's menu, opened with a click on its button: the four statistics and the
// copy of the chosen one, every item enabled, no greyed copy of the button's title above them.
TEST_F(SmallThings, TheTotalsMenuListsItsStatisticsNotItsTitle) {
    const std::string path = home().writeDocument("totals.numbera", {"2", "3"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "totals.numbera", {80, 80, 600, 360});
    // The button: the ink of the bottom bar.
    const int barRow = window.client.height - 12;
    const QImage bar =
        x().capture(Rect{window.client.x, window.client.y + barRow, window.client.width - 20, 1});
    int first = -1, last = -1;
    for (int px = 0; px < bar.width(); ++px)
        if (bar.pixelColor(px, 0).lightness() < 120) {
            if (first < 0) first = px;
            last = px;
        }
    ASSERT_GE(first, 0) << screenshot("totals-no-button", &window);
    input().click(window.client.at((first + last) / 2, barRow));
    const auto menu = waitForDrawnMenu(x(), app->pid(), 5, 10);
    ASSERT_TRUE(menu) << app->describe();
    saveScreenshot(menu->picture, "totals-menu");
    EXPECT_EQ(menu->pattern(), "11111");
    closeMenus(x(), input(), *app);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// A token's own items in the text's menu, each chosen by its letter: "f" makes it a reference
// by offset (a step to undo), "i" opens its editor, "z" turns it into text (the menu then has no
// token items).
TEST_F(SmallThings, EveryItemOfATokensMenuHasItsLetter) {
    const std::string path = home().writeDocument("token.numbera", {"10", "line1 + 2"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "token.numbera", {80, 80, 600, 360});
    const std::vector<int> rows = lineRows(window, 2);
    const Point token = firstWordOnRow(x(), window, rows[1]);
    const auto tokenMenu = [&](const std::string& name) {
        closeMenus(x(), input(), *app);
        input().rightClick(token);
        const auto menu = waitForDrawnMenu(x(), app->pid(), 4, 10);
        if (menu) saveScreenshot(menu->picture, "token-menu-" + name);
        return menu;
    };
    const auto withToken = tokenMenu("before");
    ASSERT_TRUE(withToken) << app->describe();
    input().key("f");
    waitFor(0.5);
    const auto edit = openMenuFromKeyboard(1, 2, app->pid());
    ASSERT_TRUE(edit) << app->describe();
    EXPECT_TRUE(edit->items[0].enabled) << "\"f\" changed nothing to undo";
    closeMenus(x(), input(), *app);

    ASSERT_TRUE(tokenMenu("for-editor"));
    input().key("i");
    EXPECT_TRUE(waitForTokenEditor(*app)) << "\"i\" opened no editor: " << app->describe();
    input().key("Escape");
    waitFor(0.5);

    ASSERT_TRUE(tokenMenu("for-text"));
    input().key("z");
    waitFor(0.5);
    const auto withoutToken = tokenMenu("after");
    ASSERT_TRUE(withoutToken) << app->describe();
    EXPECT_LT(withoutToken->items.size(), withToken->items.size())
        << "\"z\" left the token as it was";
    closeMenus(x(), input(), *app);
    input().key("ctrl+q");
    if (app->waitForWindow([](const WindowInfo& w) { return w.hasState("MODAL"); }, 3))
        input().key("d");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// The big answer of a line without one says "No Answer" on a panel within 70% of the screen's
// width.
TEST_F(SmallThings, TheBigAnswersNoAnswerStaysWithinMostOfTheScreen) {
    const std::string path = home().writeDocument("none.numbera", {"nothing to reckon"});
    auto app = launch({{path}});
    activeWindowTitled(*app, "none.numbera");
    chooseFromMenu({"View", "Show Big Answer"});
    const auto big = app->waitForWindow(
        [](const WindowInfo& w) { return w.title == "Numbera" && w.hasState("ABOVE"); }, 20);
    ASSERT_TRUE(big) << app->describe();
    waitFor(1.0);
    screenshot("big-answer-no-answer");
    // The dark panel across the middle of its window.
    const QImage row = x().capture(
        Rect{big->client.x, big->client.y + big->client.height / 2, big->client.width, 1});
    int dark = 0;
    for (int px = 0; px < row.width(); ++px) dark += row.pixelColor(px, 0).lightness() < 80;
    EXPECT_GT(dark, 100);
    EXPECT_LE(dark, x().screenWidth() * 7 / 10) << big->client.toString();
    input().key("Escape");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// The add-stock sheet belongs to the Numbers window: it asks the desktop to offer closing it,
// never minimizing or maximizing it (the tests' window manager draws every button whatever a
// window asks; the desktops users have follow the request).
TEST_F(SmallThings, TheAddStockSheetNeitherMinimizesNorMaximizes) {
    home().setSetting("NBSelectedNumeralsPane", "NBStocksPane");
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    const WindowInfo numbers = openNumbersWindow(*app, {200, 100, 700, 440});
    const auto add = numbersAddButton(numbers);
    ASSERT_TRUE(add);
    input().click(*add);
    const auto sheet = waitForQuestion(*app);
    ASSERT_TRUE(sheet) << app->describe();
    waitFor(0.8);
    screenshot("add-stock-sheet-buttons");
    const auto now = x().window(sheet->id);
    ASSERT_TRUE(now);
    EXPECT_NE(now->motifFunctions & MotifClose, 0u) << now->motifFunctions;
    EXPECT_EQ(now->motifFunctions & (MotifAll | MotifMinimize | MotifMaximize), 0u)
        << now->motifFunctions;
    input().key("Escape");
    // Ctrl+Q once the Numbers window shows active again: the desktop hands the focus back a
    // moment after the sheet goes, and keys sent before reach no window of the program.
    EXPECT_TRUE(app->waitUntilActive(numbers.id)) << app->describe();
    waitFor(0.3);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Replace All says how many it replaced, and the panel keeps its size: the count shows as ink
// the panel did not have before, and the saved text has every one replaced.
TEST_F(SmallThings, TheFindPanelKeepsItsWidthWhenItSaysWhatItReplaced) {
    const std::string path = home().writeDocument("six.numbera", {"1+1+1", "1+1+1"});
    auto app = launch({{path}});
    activeWindowTitled(*app, "six.numbera");
    input().key("ctrl+f");
    const auto panel = app->waitForWindow([](const WindowInfo& w) { return w.title == "Find"; });
    ASSERT_TRUE(panel) << app->describe();
    ASSERT_TRUE(app->waitUntilActive(panel->id));
    input().type("1");
    input().key("Tab");
    input().type("2");
    // Tab to Replace All, the button after the fields, and Space presses it.
    input().key("Tab");
    waitFor(0.5);
    const WindowInfo before = *x().window(panel->id);
    const auto ink = [&](const WindowInfo& window) {
        const QImage picture = x().capture(window.client);
        int dark = 0;
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px)
                dark += picture.pixelColor(px, py).lightness() < 100;
        return dark;
    };
    const int inkBefore = ink(before);
    input().key("space");
    waitFor(1.0);
    screenshot("find-panel-after-replace-all");
    const auto after = x().window(panel->id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->frame.width, before.frame.width);
    EXPECT_EQ(after->frame.height, before.frame.height);
    EXPECT_GT(ink(*after), inkBefore + 40) << "the panel does not say what it replaced";
    input().key("Escape");
    EXPECT_EQ(savedWithCtrlS(*app, path, "six.numbera"), "2+2+2 = 6\n2+2+2 = 6\n");
    input().key("ctrl+q");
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
