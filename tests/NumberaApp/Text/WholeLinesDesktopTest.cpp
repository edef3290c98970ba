// Whole lines taken with their line break (Shift+Down from a line's start) and put elsewhere in
// the document, by every way a user moves text inside the program: copied and pasted, cut and
// pasted, dragged, pasted with the middle button, and, for comparison, the same text put on the
// clipboard by another program. Each comes back as the lines it was, each a line of its own,
// and a reference to a moved line follows it. The copied text itself is what was selected.
#include <functional>

#include "DesktopTestSupport.h"
#include "TextGeometry.h"

namespace {

using namespace Desktop;

class WholeLines : public NumberaDesktopTest {
  public:
    // Ctrl+Home, then `down` lines down, Home, and Shift+Down `lines` times.
    void selectWholeLines(int down, int lines) {
        input().key("ctrl+Home");
        if (down) input().key("Down", down);
        input().key("Home");
        input().key("shift+Down", lines);
        waitFor(0.3);
    }
    std::string copied(const std::string& chord) {
        return clipboardAfter([&] { input().key(chord); });
    }
    void drag(Point from, Point to) { dragAtAHandsPace(from, to); }
    using NumberaDesktopTest::input;
    using NumberaDesktopTest::x;

  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
};

struct WholeLinesCase {
    const char* name;
    std::vector<std::string> lines;
    // What the user does, with the window and its rows of lines.
    std::function<void(WholeLines&, const WindowInfo&, const std::vector<int>&)> moves;
    const char* expected;  // as the previewer reads the saved file
};

std::ostream& operator<<(std::ostream& out, const WholeLinesCase& c) { return out << c.name; }

class WholeLinesMoved : public WholeLines, public ::testing::WithParamInterface<WholeLinesCase> {};

TEST_P(WholeLinesMoved, ComeBackAsTheLinesTheyWere) {
    const WholeLinesCase& c = GetParam();
    const std::string name = std::string("whole-") + c.name + ".numbera";
    const std::string path = home().writeDocument(name, c.lines);
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, name, {120, 100, 760, 480});
    const std::vector<int> rows = lineRows(window, c.lines.size());
    c.moves(*this, window, rows);
    waitFor(0.8);
    screenshot(std::string("whole-lines-") + c.name, &window);
    ASSERT_TRUE(app->answersPing(5)) << app->describe();
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, name), "");
    EXPECT_EQ(home().previewText(path), c.expected);
    input().key("ctrl+q");
    if (app->waitForWindow([](const WindowInfo& w) { return w.hasState("MODAL"); }, 3))
        input().key("d");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, WholeLinesMoved,
    ::testing::Values(
        WholeLinesCase{"CopiedAndPastedAtTheTop",
                       {"3", "10", "4", "line2 * 2"},
                       [](WholeLines& t, const WindowInfo&, const std::vector<int>&) {
                           t.selectWholeLines(1, 1);
                           EXPECT_EQ(t.copied("ctrl+c"), "10\n");
                           t.input().key("ctrl+Home");
                           t.input().key("ctrl+v");
                       },
                       "10 = 10\n3 = 3\n10 = 10\n4 = 4\n10 * 2 = 20\n"},
        WholeLinesCase{"CutAndPastedBelowTheThird",
                       {"1", "2", "3", "4"},
                       [](WholeLines& t, const WindowInfo&, const std::vector<int>&) {
                           t.selectWholeLines(0, 2);
                           EXPECT_EQ(t.copied("ctrl+x"), "1\n2\n");
                           t.input().key("Down");
                           t.input().key("ctrl+v");
                       },
                       "3 = 3\n1 = 1\n2 = 2\n4 = 4\n"},
        WholeLinesCase{
            "DraggedToTheTopWithTheReferenceToIt",
            {"3", "10", "4", "line2 * 2"},
            [](WholeLines& t, const WindowInfo& window, const std::vector<int>& rows) {
                t.selectWholeLines(1, 1);
                t.drag(firstWordOnRow(t.x(), window, rows[1]), {textLeft(window) + 1, rows[0]});
            },
            "10 = 10\n3 = 3\n4 = 4\n10 * 2 = 20\n"},
        WholeLinesCase{"PastedWithTheMiddleButton",
                       {"3", "10", "4"},
                       [](WholeLines& t, const WindowInfo& window, const std::vector<int>& rows) {
                           t.selectWholeLines(1, 1);
                           t.input().middleClick({textLeft(window) + 1, rows[0]});
                       },
                       "10 = 10\n3 = 3\n10 = 10\n4 = 4\n"},
        WholeLinesCase{"FromAnotherProgram",
                       {"3", "10", "4"},
                       [](WholeLines& t, const WindowInfo&, const std::vector<int>&) {
                           t.x().setSelectionText(Selection::clipboard, "77\n");
                           t.input().key("ctrl+Home");
                           t.input().key("ctrl+v");
                       },
                       "77 = 77\n3 = 3\n10 = 10\n4 = 4\n"}),
    CaseName());

// A reference copied as plain text reads as the value of the line it refers to, in full: pasted
// into another program it computes what the line computes there, not the rounded answer the
// token shows ("3.33×10^9 + 1058", "0.13"). The copy and the primary selection carry it.
TEST_F(WholeLines, ACopiedReferenceIsItsLinesFullValue) {
    const std::string path = home().writeDocument(
        "full.numbera", {"3331672920", "line1 + 1058", "1/8", "line3 * 2", "5 km", "line5 + 1 m"});
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "full.numbera", {120, 100, 760, 480});
    lineRows(window, 6);
    input().key("ctrl+Home");
    input().key("Down");
    input().key("shift+Down", 5);
    input().key("shift+End");
    screenshot("full-value-selected", &window);
    EXPECT_EQ(clipboardAfter([&] { input().key("ctrl+c"); }),
              "3331672920 + 1058\n1/8\n0.125 * 2\n5 km\n5 km + 1 m");
    EXPECT_EQ(x().selectionText(Selection::primary).value_or("(none)"),
              "3331672920 + 1058\n1/8\n0.125 * 2\n5 km\n5 km + 1 m");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
