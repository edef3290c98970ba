// Text put into the calculation text from elsewhere (an answer double-clicked, with Shift or
// without, or dragged from the answer column as a token or as plain text) leaves the keys with
// the text and the caret right after what went in: the "+ 3" the user types next goes on
// behind it, on the same line, and the line answers with it. Each case reads the document as
// it is saved.
#include <functional>

#include "DesktopTestSupport.h"
#include "TextGeometry.h"

namespace {

using namespace Desktop;

class Inserting : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBNumberLineVisible", "true");
    }

    // The middle of each line's row, top to bottom, from the line numbers.
    std::vector<int> rows(const WindowInfo& window) { return lineRowsInView(x(), window); }
    Point answerOf(const WindowInfo& window, int row) {
        return {answerColumnLeft(window) + 40, row};
    }
};

// One way of putting something into the text on the last line, the one of the caret; the
// window and the rows of its lines are given.
struct Way {
    const char* name;
    std::function<void(const WindowInfo&, const std::vector<int>&)> insert;
    // The document as saved once "+ 3" was typed after the insertion.
    std::string saved;
};

TEST_F(Inserting, KeysTypedAfterAnInsertionGoOnBehindIt) {
    const std::vector<Way> ways = {
        {"a double click on an answer inserts a reference to its line",
         [&](const WindowInfo& window, const std::vector<int>& at) {
             input().doubleClick(answerOf(window, at[0]));
         },
         "2+3 = 5\n7 = 7\n5+ 3 = 8\n"},
        {"a double click with Shift inserts the answer itself",
         [&](const WindowInfo& window, const std::vector<int>& at) {
             input().doubleClick(answerOf(window, at[1]), 1, "shift");
         },
         "2+3 = 5\n7 = 7\n7+ 3 = 10\n"},
        {"an answer dragged onto the line becomes a reference",
         [&](const WindowInfo& window, const std::vector<int>& at) {
             input().drag(answerOf(window, at[0]), {textLeft(window) + 60, at[2]});
         },
         "2+3 = 5\n7 = 7\n5+ 3 = 8\n"},
        // Plain text, as the answer palette's values are dragged: Shift held as the drag
        // starts, let go before the drop, which copies.
        {"an answer dragged as plain text",
         [&](const WindowInfo& window, const std::vector<int>& at) {
             const Point from = answerOf(window, at[1]);
             const Point to{textLeft(window) + 60, at[2]};
             input().moveTo(from);
             input().keyDown("shift");
             input().press();
             for (int step = 1; step <= 12; ++step) {
                 if (step == 6) input().keyUp("shift");
                 input().moveTo(
                     {from.x + (to.x - from.x) * step / 12, from.y + (to.y - from.y) * step / 12});
                 waitFor(0.02);
             }
             waitFor(0.3);
             input().release();
         },
         "2+3 = 5\n7 = 7\n7+ 3 = 10\n"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string path = home().writeDocument("insert.numbera", {"2+3", "7", ""});
        auto app = launch({{path}});
        const WindowInfo window = openedWindow(*app, "insert.numbera");
        input().key("ctrl+End");
        const std::vector<int> at = rows(window);
        ASSERT_GE(at.size(), 3u) << screenshot("inserting-rows", &window);
        way.insert(window, at);
        ASSERT_TRUE(app->waitForTitle("insert.numbera*", 20))
            << screenshot("inserting-nothing-inserted", &window) << app->describe();
        waitFor(0.5);
        input().type("+ 3");
        waitFor(0.5);
        screenshot(std::string("inserting-typed-after-") + std::to_string(&way - &ways[0]),
                   &window);
        EXPECT_EQ(savedWithCtrlS(*app, path, "insert.numbera"), way.saved) << app->describe();
        input().key("ctrl+q");
        EXPECT_TRUE(app->waitForExit(30)) << app->describe();
    }
}

}  // namespace
