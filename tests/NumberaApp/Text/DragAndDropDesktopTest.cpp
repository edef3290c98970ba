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
};

// "10" dragged from the first line to the end of the second: the first line is empty, the second
// reads "3 + 10" with its answer, and typing goes on there. The drop and the typing are two steps
// to undo, after which the document is as it was opened; redone, it is saved as it shows.
TEST_F(DragAndDrop, AWordMovedInsideTheDocumentIsAnEditOfIt) {
    const std::string path = home().writeDocument("drop.numbera", {"10", "3 + "});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "drop.numbera", {120, 100, 760, 480});
    const std::vector<int> row = lineRows(window, 2);
    const Point word = firstWordOnRow(x(), window, row[0]);
    input().doubleClick(word);
    waitFor(0.4);
    dragAtAHandsPace(word, {textEndOnRow(x(), window, row[1]) + 40, row[1]});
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

// The second line, which the third refers to, dragged with the line break before it to the end
// of the document: the reference points nowhere now, in the window as in the file, and one undo
// brings back the line and the reference.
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
    EXPECT_EQ(home().previewText(path), "5 = 5\n\u26A0 * 3\n7 = 7\n2 = 2\n");

    input().key("ctrl+z");
    waitFor(0.5);
    screenshot("drag-drop-line-undone", &window);
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "lines.numbera"), "");
    EXPECT_EQ(home().previewText(path), "5 = 5\n2 = 2\n2 * 3 = 6\n7 = 7\n");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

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
    // reaching past a bare "Redo".
    const auto undoTitleEnd = [&](const WindowInfo& window, const std::string& name) {
        if (!activate(*app, window.id)) return std::pair(-1, -1);
        const auto edit = openMenuFromKeyboard(1, 2, app->pid());
        if (!edit) return std::pair(-1, -1);
        saveScreenshot(edit->picture, "drag-drop-between-documents-undo-" + name);
        const auto ends = std::pair(edit->titleEnd(0), edit->titleEnd(1));
        closeMenus(x(), input(), *app);
        return ends;
    };
    const auto [targetUndo, targetRedo] = undoTitleEnd(target, "target");
    const auto [sourceUndo, sourceRedo] = undoTitleEnd(source, "source");
    ASSERT_GT(targetRedo, 0);
    EXPECT_GT(targetUndo, targetRedo + 20) << "the target's Undo names no step";
    EXPECT_NEAR(sourceUndo, targetUndo, 1) << "the source's Undo is not named as the move";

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
