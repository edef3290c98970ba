// Text dragged with the mouse and dropped, as a user moves it: inside one document the move is
// one edit of the document (the lines, their answers and the saved file follow the text, and
// one undo takes it back), and between two documents each keeps what it shows.
#include <QImage>

#include "DesktopTestSupport.h"
#include "TextGeometry.h"

namespace {

using namespace Desktop;

class DragAndDrop : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    // "10" double-clicked on the first line of drop.numbera ("10", "3 + ") and dragged to the
    // end of the second.
    WindowInfo draggedTenToTheEndOfTheSecondLine(App& app) {
        const WindowInfo window = placedWindow(app, "drop.numbera", {120, 100, 760, 480});
        const std::vector<int> row = lineRows(window, 2);
        const Point word = firstWordOnRow(x(), window, row[0]);
        input().doubleClick(word);
        waitFor(0.4);
        dragAtAHandsPace(word, {textEndOnRow(x(), window, row[1]) + 40, row[1]});
        return window;
    }
};

// "10" dragged from the first line to the end of the second: the first line is empty, the second
// reads "3 + 10" with its answer, and typing goes on there. The drop and the typing are two steps
// to undo, after which the document is as it was opened; redone, it is saved as it shows.
TEST_F(DragAndDrop, AWordMovedInsideTheDocumentIsAnEditOfIt) {
    const std::string path = home().writeDocument("drop.numbera", {"10", "3 + "});
    auto app = launch({{path}});
    const WindowInfo window = draggedTenToTheEndOfTheSecondLine(*app);
    input().type("5");
    waitFor(0.5);
    screenshot("drag-drop-word-moved", &window);
    EXPECT_TRUE(app->waitForTitle("drop.numbera*", 10)) << app->describe();

    // Two steps back, the document is as opened: not edited.
    input().key("ctrl+z", 2);
    EXPECT_TRUE(
        app->waitForWindow([](const WindowInfo& w) { return w.title == "drop.numbera"; }, 10))
        << "two undos did not take the drop back: " << app->describe();
    screenshot("drag-drop-word-undone", &window);
    input().key("ctrl+shift+z", 2);
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "drop.numbera"), "");
    EXPECT_EQ(home().previewText(path), "\n3 + 105 = 108\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// "10" dragged to the end of the second line, then Ctrl+Z (and Ctrl+Shift+Z) and "9": the undo
// leaves the caret where the dragged word ended, the redo where the drop left it, a caret that
// the next key goes after, not a selection it replaces.
class DropUndoCaret : public DragAndDrop, public ::testing::WithParamInterface<bool> {};

TEST_P(DropUndoCaret, TheNextKeyGoesWhereTheUsersDragHadTheCaret) {
    const bool redo = GetParam();
    const std::string path = home().writeDocument("drop.numbera", {"10", "3 + "});
    auto app = launch({{path}});
    const WindowInfo window = draggedTenToTheEndOfTheSecondLine(*app);
    input().key("ctrl+z");
    if (redo) input().key("ctrl+shift+z");
    waitFor(0.4);
    input().type("9");
    waitFor(0.4);
    screenshot(std::string("drag-drop-") + (redo ? "redone" : "undone") + "-then-typed", &window);
    EXPECT_EQ(savedWithCtrlS(*app, path, "drop.numbera"),
              redo ? "\n3 + 109 = 112\n" : "109 = 109\n3 +  = 3\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(Steps, DropUndoCaret, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "redone" : "undone");
                         });

// The second line, which the third refers to, dragged with the line break before it to the end
// of the document: the line moved, and the reference follows it there, in the window as in the
// file; one undo brings back the line where it was and the reference to it.
TEST_F(DragAndDrop, ALineOthersReferToMovedAwayIsOneStepToUndo) {
    const std::string path = home().writeDocument("lines.numbera", {"5", "2", "line2 * 3", "7"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "lines.numbera", {120, 100, 760, 480});
    const std::vector<int> row = lineRows(window, 4);
    input().key("ctrl+Home");
    input().key("End");
    input().key("shift+Down");
    dragAtAHandsPace(firstWordOnRow(x(), window, row[1]),
                     {textEndOnRow(x(), window, row[3]) + 40, row[3]});
    screenshot("drag-drop-line-moved", &window);
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "lines.numbera"), "");
    EXPECT_EQ(home().previewText(path), "5 = 5\n2 * 3 = 6\n7 = 7\n2 = 2\n");

    input().key("ctrl+z");
    waitFor(0.5);
    screenshot("drag-drop-line-undone", &window);
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "lines.numbera"), "");
    EXPECT_EQ(home().previewText(path), "5 = 5\n2 = 2\n2 * 3 = 6\n7 = 7\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// How a drop ends: a word dragged into another line, a reference token dragged alone to the end
// of another (still reading its line, the last), and the word's drop undone. The user then goes to
// the end of the text and types: the key lands there, and the caret drawn is there too, blinking;
// no mark of the drop is left in its place.
struct CaretCase {
    const char* name;
    bool token;  // the second line is a reference, dragged; else the word "10"
    bool undo;   // the drop is undone before the user goes on
    const char* expected;
};

class DropCaret : public DragAndDrop, public ::testing::WithParamInterface<CaretCase> {};

TEST_P(DropCaret, TheCaretDrawnIsWhereTheNextKeyGoes) {
    const CaretCase& c = GetParam();
    const std::string name = std::string("caret-") + c.name + ".numbera";
    const std::string path = home().writeDocument(name, {"3 + 5", c.token ? "line3" : "10", "7"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, name, {120, 100, 760, 480});
    const std::vector<int> row = lineRows(window, 3);
    // Between "+ " and "5": just left of the last run of ink on the first row.
    const QImage first = x().capture({textLeft(window), row[0] - 6, 300, 12});
    int five = -1;
    for (int px = first.width() - 1; px >= 0 && five < 0; --px)
        for (int y = 0; y < first.height() && five < 0; ++y)
            if (qGray(first.pixel(px, y)) < 200) five = px;
    while (five > 0) {
        bool ink = false;
        for (int y = 0; y < first.height(); ++y) ink = ink || qGray(first.pixel(five - 1, y)) < 200;
        if (!ink) break;
        --five;
    }
    ASSERT_GT(five, 0) << screenshot("caret-no-five", &window);
    const Point between{textLeft(window) + five - 2, row[0]};
    if (c.token) {
        // To the first line's end, where it takes an operator.
        dragAtAHandsPace(tokenOnRow(x(), window, row[1]),
                         {textEndOnRow(x(), window, row[0]) + 40, row[0]});
    } else {
        const Point word = firstWordOnRow(x(), window, row[1]);
        input().doubleClick(word);
        waitFor(0.4);
        dragAtAHandsPace(word, between);
    }
    screenshot(std::string("drop-caret-dropped-") + c.name, &window);
    if (c.undo) {
        input().key("ctrl+z");
        waitFor(0.5);
    }
    input().key("ctrl+End");
    input().type("9");
    waitFor(0.6);
    const std::optional<Point> caret = blinkingCaret(x(), window);
    const std::string picture = screenshot(std::string("drop-caret-typed-") + c.name, &window);
    ASSERT_TRUE(caret) << "no caret blinks in the text (" << picture << ")";
    EXPECT_NEAR(caret->y, row[2], 8) << "the caret blinks on another line (" << picture << ")";
    EXPECT_NEAR(caret->x, textEndOnRow(x(), window, row[2]), 4)
        << "the caret blinks elsewhere than after the 9 (" << picture << ")";
    EXPECT_EQ(savedWithCtrlS(*app, path, name), c.expected) << app->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DropCaret,
    ::testing::Values(CaretCase{"Word", false, false, "3 + 105 = 108\n\n79 = 79\n"},
                      CaretCase{"LoneToken", true, false, "3 + 5+79 = 87\n\n79 = 79\n"},
                      CaretCase{"UndoneDrop", false, true, "3 + 5 = 8\n10 = 10\n79 = 79\n"}),
    CaseName());

// A word dragged from one document's window into another's: it leaves the first and joins the
// second, each names the step to undo as the move, and each window shows what its file holds.
TEST_F(DragAndDrop, AWordMovedBetweenDocumentsLeavesOneAndJoinsTheOther) {
    const std::string first = home().writeDocument("first.numbera", {"40", "1"});
    const std::string second = home().writeDocument("second.numbera", {"2 * "});
    auto app = launch({{first, second}});
    const WindowInfo source = placedWindow(*app, "first.numbera", {20, 60, 600, 420});
    const WindowInfo target = placedWindow(*app, "second.numbera", {660, 60, 600, 420});
    ASSERT_TRUE(activate(*app, source.id));
    const std::vector<int> from = lineRows(source, 2), to = lineRows(target, 1);
    const Point word = firstWordOnRow(x(), source, from[0]);
    input().doubleClick(word);
    waitFor(0.4);
    dragAtAHandsPace(word, {textEndOnRow(x(), target, to[0]) + 40, to[0]});
    screenshot("drag-drop-between-documents");

    // Each document's Edit ▸ Undo names the move: the source's as the target's ("Undo Drop"),
    // beside a bare "Redo".
    const auto undoTitles = [&](const WindowInfo& window, const std::string& name) {
        if (!activate(*app, window.id)) return std::vector<std::string>{};
        const auto edit = openMenuFromBar("Edit", 2, app->pid());
        if (!edit) return std::vector<std::string>{};
        saveScreenshot(edit->picture, "drag-drop-between-documents-undo-" + name);
        std::vector<std::string> titles = edit->titles();
        closeMenus(x(), input(), *app);
        titles.resize(std::min<size_t>(titles.size(), 2));
        return titles;
    };
    EXPECT_EQ(undoTitles(target, "target"), (std::vector<std::string>{"Undo Drop", "Redo"}))
        << "the target's Undo names no step";
    EXPECT_EQ(undoTitles(source, "source"), (std::vector<std::string>{"Undo Drop", "Redo"}))
        << "the source's Undo is not named as the move";

    ASSERT_TRUE(activate(*app, target.id));
    EXPECT_EQ(disagreementWithSavedFile(*app, target, second, "second.numbera"), "");
    EXPECT_EQ(home().previewText(second), "2 * 40 = 80\n");
    ASSERT_TRUE(activate(*app, source.id));
    EXPECT_EQ(disagreementWithSavedFile(*app, source, first, "first.numbera"), "");
    EXPECT_EQ(home().previewText(first), "\n1 = 1\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
