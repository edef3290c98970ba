// The most lines a document holds (100,000), met where the user would add lines: Return, a paste,
// a drop and Insert Subtotal on a full document are refused there (Replace All adds none), with a
// message in the window that names the limit and takes no key, so that typing goes on into the
// text; the document still saves whole, and no alert about its draft ever comes. An alert about a
// write the user did not ask for (a draft on a disk that takes none) waits until the typing pauses,
// and advises what fits its cause.
#include <QColor>
#include <QImage>
#include <fstream>
#include <sstream>

#include "DesktopTestSupport.h"
#include "TextGeometry.h"
#include "TroubledFolder.h"

namespace {

using namespace Desktop;

constexpr int kLimit = 100000;
constexpr size_t kInsertSubtotal = 13;
const std::string kRefusal =
    "Notice: Not added: the document would have too many lines (more than 100,000).";

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class LineLimit : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    // No window of the program but the document's shows: no alert, no question.
    void expectOnlyTheDocument(App& app, const std::string& when) {
        for (const WindowInfo& shown : app.windows())
            EXPECT_FALSE(shown.type == "DIALOG" || shown.hasState("MODAL"))
                << when << ": " << shown.title << " (" << screenshot("line-limit-window") << ") "
                << app.describe();
    }

    // Ctrl+S on the edited full document: the file it writes, once the title says it is saved.
    std::string savedFullDocument(App& app, const std::string& path) {
        EXPECT_TRUE(app.waitForTitle("full.numbera*")) << "nothing changed: " << app.describe();
        input().key("ctrl+s");
        EXPECT_TRUE(
            app.waitForWindow([](const WindowInfo& w) { return w.title == "full.numbera"; }, 120))
            << app.describe();
        std::ifstream file(path);
        std::stringstream whole;
        whole << file.rdbuf();
        return whole.str();
    }
    static size_t linesIn(const std::string& file) {
        return occurrences(file, "<line>") + occurrences(file, "<line ");
    }
};

TEST_F(LineLimit, LinesPastTheLimitAreRefusedWhereTheyWouldBeAdded) {
    std::vector<std::string> lines(kLimit, "");
    lines.back() = "7";
    const std::string path = home().writeDocument("full.numbera", lines);
    auto app = launch({{path}});
    const WindowInfo window = openedWindow(*app, "full.numbera");
    // A long document may still be settling as its window shows: Ctrl+End until the line
    // numbers show its end.
    const Rect numbers{window.client.x, window.client.y + 40, 60, 300};
    const QImage start = x().capture(numbers);
    ASSERT_TRUE(waitUntil(
        [&] {
            input().key("ctrl+End");
            waitFor(0.5);
            return x().capture(numbers) != start;
        },
        30))
        << "the text never went to its end: " << screenshot("line-limit-not-at-end", &window);
    input().key("Return");
    input().type("+1");
    waitFor(0.5);
    // The notice leaves the line being typed in sight: none of its colour where the last line
    // shows, just above the statistics bar.
    const std::string picture = screenshot("line-limit-return-refused", &window);
    const Rect& client = window.client;
    const QImage foot = x().capture({client.x, client.y + client.height - 70, client.width, 35});
    int covered = 0;
    for (int py = 0; py < foot.height(); ++py)
        for (int px = 0; px < foot.width(); ++px)
            covered += foot.pixelColor(px, py) == QColor(255, 244, 196);
    EXPECT_EQ(covered, 0) << "the notice hides the line being typed (" << picture << ")";
    expectOnlyTheDocument(*app, "after Return");
    EXPECT_EQ(occurrences(app->log(), kRefusal), 1u) << app->log();

    x().setSelectionText(Selection::clipboard, "1\n2\n");
    input().key("ctrl+v");
    waitFor(0.5);
    expectOnlyTheDocument(*app, "after a paste of lines");
    EXPECT_EQ(occurrences(app->log(), kRefusal), 2u) << app->log();

    input().key("shift+Up");
    ASSERT_TRUE(clickEditMenuItem(window, kInsertSubtotal)) << app->describe();
    waitFor(0.5);
    screenshot("line-limit-subtotal-refused", &window);
    EXPECT_EQ(occurrences(app->log(), kRefusal), 3u) << app->log();
    input().key("ctrl+End");
    input().type("0");
    // Past the draft's moment: no alert about it comes.
    waitFor(4);
    expectOnlyTheDocument(*app, "after the draft's moment");
    EXPECT_EQ(app->log().find("could not save"), std::string::npos) << app->log();

    const std::string saved = savedFullDocument(*app, path);
    EXPECT_EQ(linesIn(saved), static_cast<size_t>(kLimit));
    EXPECT_NE(saved.find("7+10</expression>"), std::string::npos);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(60)) << app->describe();
}

// The other ways text comes into a full document: whole lines dragged in from another document
// are refused as a paste is (the lines stay where they were, in the document they came from),
// and Replace All with a line break in the replacement adds no line.
TEST_F(LineLimit, ADropFromAnotherDocumentAndReplaceAllAddNoLine) {
    std::vector<std::string> lines(kLimit, "");
    lines.front() = "5";
    const std::string full = home().writeDocument("full.numbera", lines);
    const std::string small = home().writeDocument("small.numbera", {"1", "2", "3"});
    auto app = launch({{full, small}});
    const WindowInfo target = placedWindow(*app, "full.numbera", {660, 60, 600, 420});
    const WindowInfo source = placedWindow(*app, "small.numbera", {20, 60, 600, 420});
    // The windows' rows are at one height; the full one's wider line numbers are not read.
    const std::vector<int> from = lineRows(source, 3);
    input().key("ctrl+Home");
    input().key("shift+Down", 2);
    waitFor(0.3);
    dragAtAHandsPace(firstWordOnRow(x(), source, from[0]),
                     {textEndOnRow(x(), target, from[0]) + 40, from[0]});
    waitFor(0.8);
    screenshot("line-limit-drop-refused");
    EXPECT_EQ(occurrences(app->log(), kRefusal), 1u) << app->log();
    expectOnlyTheDocument(*app, "after the drop");
    EXPECT_EQ(disagreementWithSavedFile(*app, source, small, "small.numbera"), "");
    EXPECT_EQ(home().previewText(small), "1 = 1\n2 = 2\n3 = 3\n");

    ASSERT_TRUE(activate(*app, target.id));
    input().key("ctrl+Home");
    input().key("ctrl+h");
    const WindowInfo panel = activeWindowTitled(*app, "Find");
    input().type("5");
    input().key("Tab");
    x().setSelectionText(Selection::clipboard, "8\n9");
    input().key("ctrl+v");
    // On to Replace All, and pressed.
    input().key("Tab");
    input().key("space");
    waitFor(0.8);
    screenshot("line-limit-replace-all");
    input().key("Escape");
    EXPECT_TRUE(waitUntil([&] {
        const auto now = x().window(panel.id);
        return !now || !now->viewable;
    })) << app->describe();
    ASSERT_TRUE(activate(*app, target.id));
    const std::string saved = savedFullDocument(*app, full);
    EXPECT_EQ(linesIn(saved), static_cast<size_t>(kLimit));
    EXPECT_EQ(saved.find("<expression>5</expression>"), std::string::npos);
    EXPECT_EQ(app->log().find("could not save"), std::string::npos) << app->log();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(60)) << app->describe();
}

// Typing on and on into a document whose draft cannot be written: no alert takes the keys while
// the keys come, every key lands in the text; once the typing pauses the alert comes, once,
// advising what a folder without room or permission needs.
TEST_F(LineLimit, AnAlertAboutADraftWaitsUntilTheTypingPauses) {
    TroubledFolder drafts(WriteTrouble::noPermission, home().draftsFolder());
    drafts.arm();
    App::Options options;
    options.launcher = drafts.launcher();
    auto app = launch(options);
    const WindowInfo window = activeWindowTitled(*app, "Untitled");
    std::string typed;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(7)) {
        input().type("1+");
        typed += "1+";
        waitFor(0.25);
        expectOnlyTheDocument(*app, "while typing");
        if (HasFailure()) break;
    }
    input().type("1");
    typed += "1";
    EXPECT_EQ(app->log().find("Alert: Numbera could not save"), std::string::npos)
        << "the alert came while the keys came: " << app->log();
    const auto alert = app->waitForWindow(
        [](const WindowInfo& w) { return w.type == "DIALOG" || w.hasState("MODAL"); }, 30);
    ASSERT_TRUE(alert) << "no alert once the typing paused: " << app->describe();
    waitFor(0.5);
    screenshot("line-limit-draft-alert-after-typing");
    EXPECT_NE(app->log().find("Free some space on the disk"), std::string::npos) << app->log();
    EXPECT_EQ(app->log().find("remove some of its lines"), std::string::npos) << app->log();
    ASSERT_TRUE(app->waitUntilActive(alert->id)) << app->describe();
    input().key("Return");
    ASSERT_TRUE(activate(*app, window.id));
    input().key("ctrl+a");
    EXPECT_EQ(clipboardAfter([&] { input().key("ctrl+c"); }), typed);
    drafts.disarm();
    input().key("ctrl+q");
    if (app->waitForWindow([](const WindowInfo& w) { return w.hasState("MODAL"); }, 5))
        input().key("d");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
