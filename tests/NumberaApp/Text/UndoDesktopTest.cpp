// Undo and redo as a user presses them: the caret lands where the user's own edit had it (an
// undo where the edit began, a redo where it left the caret), in view, whatever kind of edit it
// was (typing, Return, a join, a paste, a cut, the typing aids, a token's edit, a command of the
// Edit menu, Replace All), never at a line whose references the edit rewrote, so that the next
// key goes there; and Edit ▸ Undo and Redo name the step, a cut or a deletion that took a
// referenced line with it included.
#include <QImage>
#include <map>

#include "DesktopTestSupport.h"
#include "MenuReading.h"
#include "TextGeometry.h"

namespace {

using namespace Desktop;

// The Edit menu's items, separators left out.
constexpr size_t kCommentLine = 15;
constexpr size_t kClearLine = 16;
constexpr size_t kNoItem = size_t(-1);

// A document's last lines after the keys, as the previewer reads the saved file.
struct CaretCase {
    std::string name;
    std::map<std::string, std::string> settings;
    // The sixtieth line (the fifty-nine before it read "1" to "59").
    std::string lastLine;
    std::function<void(XInput&, XSession&, const WindowInfo&)> edit;
    // The file's lines after "58 = 58" after the edit, Ctrl+Z (with Ctrl+Shift+Z for a redo)
    // and "9".
    std::string undoneThenTyped;
    std::string redoneThenTyped;
    // Lines after the sixtieth: the references among them are rewritten when lines come or go
    // above the lines they name.
    std::vector<std::string> linesAfter = {};
    // The Edit menu's item chosen after the keys of the edit, when there is one.
    size_t editMenuItem = kNoItem;
};

class UndoCaret : public NumberaDesktopTest, public ::testing::WithParamInterface<CaretCase> {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    // Whether the caret's line is in view: its number is drawn black, the others grey.
    bool caretLineInView(const WindowInfo& window) {
        const QImage column =
            x().capture({window.client.x + 2, window.client.y + 22, 22, window.client.height - 52});
        for (int y = 0; y < column.height(); ++y)
            for (int px = 0; px < column.width(); ++px)
                if (qGray(column.pixel(px, y)) < 70) return true;
        return false;
    }

    // The file's lines after the keys: the edit, the undo (and redo), then "9".
    std::string editedThenTyped(bool redo) {
        const CaretCase& c = GetParam();
        for (const auto& [key, value] : c.settings) home().setSetting(key, value);
        std::vector<std::string> lines;
        for (int n = 1; n < 60; ++n) lines.push_back(std::to_string(n));
        lines.push_back(c.lastLine);
        lines.insert(lines.end(), c.linesAfter.begin(), c.linesAfter.end());
        const std::string path = home().writeDocument("caret.numbera", lines);
        auto app = launch({{path}});
        const WindowInfo window = activeWindowTitled(*app, "caret.numbera");
        waitFor(0.5);
        c.edit(input(), x(), window);
        if (c.editMenuItem != kNoItem) {
            EXPECT_TRUE(clickEditMenuItem(window, c.editMenuItem)) << app->describe();
        }
        waitFor(0.4);
        input().key("ctrl+z");
        if (redo) input().key("ctrl+shift+z");
        waitFor(0.4);
        input().type("9");
        waitFor(0.4);
        const std::string shot =
            screenshot("undo-caret-" + c.name + (redo ? "-redone" : "-undone"), &window);
        EXPECT_TRUE(caretLineInView(window)) << "the caret's line is out of view: " << shot;
        const std::string saved = savedWithCtrlS(*app, path, "caret.numbera");
        input().key("ctrl+q");
        EXPECT_TRUE(app->waitForExit(30)) << app->describe();
        // Nothing went to the document's start.
        EXPECT_EQ(saved.substr(0, 12), "1 = 1\n2 = 2\n") << saved;
        const size_t from = saved.find("58 = 58\n");
        return from == std::string::npos ? saved : saved.substr(from + 8);
    }
};

TEST_P(UndoCaret, UndoPutsTheCaretAtTheChangeInView) {
    EXPECT_EQ(editedThenTyped(false), GetParam().undoneThenTyped);
}

TEST_P(UndoCaret, RedoPutsTheCaretAtTheChangeInView) {
    EXPECT_EQ(editedThenTyped(true), GetParam().redoneThenTyped);
}

// The line's token selected from the keyboard: the caret at the line's start, Shift+Right.
void selectTokenOfLastLine(XInput& input) {
    input.key("ctrl+End");
    input.key("Home");
    input.key("shift+Right");
}

// The caret taken `up` lines above the last, to its line's start.
void toStartOfLineAbove(XInput& input, int up) {
    input.key("ctrl+End");
    input.key("Up", up);
    input.key("Home");
}

// The sixtieth line, "60", selected whole with its line break.
void selectSixtiethLine(XInput& input) {
    toStartOfLineAbove(input, 2);
    input.key("shift+Down");
}

// Replace All from the find panel (Ctrl+H), the panel closed again.
void replaceAll(XInput& input, XSession& x, const WindowInfo& window, const std::string& found,
                const std::string& replacement) {
    input.key("ctrl+h");
    waitUntil([&] { return x.activeWindow() != window.id; }, 10);
    waitFor(0.3);
    input.type(found);
    input.key("Tab");
    input.type(replacement);
    // On to Replace All, and pressed.
    input.key("Tab");
    input.key("space");
    waitFor(0.8);
    input.key("Escape");
    waitUntil([&] { return x.activeWindow() == window.id; }, 10);
    waitFor(0.3);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, UndoCaret,
    ::testing::Values(
        // Plain typing: Qt's own road.
        CaretCase{"typing",
                  {},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      input.key("ctrl+End");
                      input.type("77");
                  },
                  "59 = 59\n609 = 609\n",
                  "59 = 59\n60779 = 60,779\n"},
        // Typing, then the caret and the view taken to the document's start: undone and
        // redone, the change comes back into view.
        CaretCase{"typing-scrolled-away",
                  {},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      input.key("ctrl+End");
                      input.type("77");
                      input.key("ctrl+Home");
                  },
                  "59 = 59\n609 = 609\n",
                  "59 = 59\n60779 = 60,779\n"},
        // A line typed after Return, its operator spaced by the aid.
        CaretCase{"typing-after-return",
                  {{"NBAddSpacesAroundOperators", "true"}},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      input.key("ctrl+End");
                      input.type("\n5*2");
                  },
                  "59 = 59\n60 = 60\n59 = 59\n",
                  "59 = 59\n60 = 60\n5 * 29 = 145\n"},
        // The same as a new user types it, every aid on, spaces typed too.
        CaretCase{"typing-after-return-every-aid",
                  {{"NBAddSpacesAroundOperators", "true"},
                   {"NBAddClosingBracket", "true"},
                   {"NBAddClosingQuotationMarks", "true"},
                   {"NBAddTokenToNewLine", "true"}},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      input.key("ctrl+End");
                      input.type("\n5 * 2");
                  },
                  "59 = 59\n60 = 60\n5 9 = 9\n",
                  "59 = 59\n60 = 60\n5 * 29 = 145\n"},
        // An operator spaced by the aid.
        CaretCase{"smart-spaces",
                  {{"NBAddSpacesAroundOperators", "true"}},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      input.key("ctrl+End");
                      input.type("+2");
                  },
                  "59 = 59\n609 = 609\n",
                  "59 = 59\n60 + 29 = 89\n"},
        // An operator that starts a line gets the reference to the line above.
        CaretCase{"reference-to-line-above",
                  {{"NBAddTokenToNewLine", "true"}},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      input.key("ctrl+End");
                      input.type("\n+5");
                  },
                  "59 = 59\n60 = 60\n9 = 9\n",
                  "59 = 59\n60 = 60\n60+59 = 119\n"},
        // The token's line changed in its editor.
        CaretCase{"token-editor",
                  {},
                  "line1 + 60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      selectTokenOfLastLine(input);
                      input.key("Return");
                      waitFor(0.8);
                      input.type("2");
                      input.key("Return");
                  },
                  "59 = 59\n19 + 60 = 69\n",
                  "59 = 59\n29 + 60 = 78\n"},
        // The token made a reference by offset from its menu (after an edit elsewhere, so
        // that the menu's first item, Undo, is there to step over).
        CaretCase{"token-kind",
                  {},
                  "line1 + 60",
                  [](XInput& input, XSession& x, const WindowInfo& window) {
                      input.key("ctrl+End");
                      input.key("Up");
                      input.key("End");
                      input.type("0");
                      input.key("ctrl+End");
                      const std::vector<int> rows = lineRowsInView(x, window);
                      input.rightClick(firstWordOnRow(x, window, rows.back()));
                      waitForMenu(x, window.pid);
                      input.key("Down", 3);
                      input.key("Return");
                  },
                  "590 = 590\n19 + 60 = 69\n",
                  "590 = 590\n19 + 60 = 69\n"},
        // Return at the end of the sixtieth line: the reference to the line after it, further
        // down, is rewritten to follow it, and the redo leaves the caret on the new line.
        CaretCase{"return-before-a-referenced-line",
                  {},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      input.key("ctrl+End");
                      input.key("Up", 2);
                      input.key("End");
                      input.key("Return");
                  },
                  "59 = 59\n609 = 609\n61 = 61\n61 * 2 = 122\n",
                  "59 = 59\n60 = 60\n9 = 9\n61 = 61\n61 * 2 = 122\n",
                  {"61", "line61 * 2"}},
        // Backspace at the start of a line joins it to the empty line above.
        CaretCase{"backspace-join",
                  {},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      input.key("ctrl+End");
                      input.key("Home");
                      input.key("BackSpace");
                  },
                  "59 = 59\n60 = 60\n\n962 = 962\n",
                  "59 = 59\n60 = 60\n962 = 962\n",
                  {"", "62"}},
        // A whole line copied and pasted at the start of the line after it.
        CaretCase{"paste-of-a-line",
                  {},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      toStartOfLineAbove(input, 1);
                      input.key("shift+Down");
                      input.key("ctrl+c");
                      input.key("Right");
                      input.key("ctrl+v");
                  },
                  "59 = 59\n60 = 60\n961 = 961\n",
                  "59 = 59\n60 = 60\n60 = 60\n961 = 961\n",
                  {"61"}},
        // The same above a referenced line: the redo leaves the reference on the line it
        // named, one line lower, not on the copy pasted where that line was.
        CaretCase{"paste-above-a-referenced-line",
                  {},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      selectSixtiethLine(input);
                      input.key("ctrl+c");
                      input.key("Right");
                      input.key("ctrl+v");
                  },
                  "59 = 59\n60 = 60\n961 = 961\n961 * 2 = 1,922\n",
                  "59 = 59\n60 = 60\n60 = 60\n961 = 961\n961 * 2 = 1,922\n",
                  {"61", "line61 * 2"}},
        // A line joined by Backspace to the empty line above it, a reference to it below: the
        // redo leaves the reference on the joined line.
        CaretCase{"backspace-join-above-a-referenced-line",
                  {},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      toStartOfLineAbove(input, 1);
                      input.key("BackSpace");
                  },
                  "59 = 59\n60 = 60\n\n961 = 961\n961 * 2 = 1,922\n",
                  "59 = 59\n60 = 60\n961 = 961\n961 * 2 = 1,922\n",
                  {"", "61", "line62 * 2"}},
        // A whole line cut above a referenced line: the undo leaves the caret where the
        // selection ended, a caret, not the selection the next key would replace.
        CaretCase{"cut-above-a-referenced-line",
                  {},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) {
                      selectSixtiethLine(input);
                      input.key("ctrl+x");
                  },
                  "59 = 59\n60 = 60\n961 = 961\n961 * 2 = 1,922\n",
                  "59 = 59\n961 = 961\n961 * 2 = 1,922\n",
                  {"61", "line61 * 2"}},
        // Edit ▸ Comment Line, the caret at the line's end.
        CaretCase{"comment-line",
                  {},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) { input.key("ctrl+End"); },
                  "59 = 59\n609 = 609\n",
                  "59 = 59\n//609\n",
                  {},
                  kCommentLine},
        // Edit ▸ Clear Line.
        CaretCase{"clear-line",
                  {},
                  "60",
                  [](XInput& input, XSession&, const WindowInfo&) { input.key("ctrl+End"); },
                  "59 = 59\n609 = 609\n",
                  "59 = 59\n9 = 9\n",
                  {},
                  kClearLine},
        // Replace All of "60" by "7", from the end of the fifty-ninth line: the redo leaves
        // the caret after the first replacement, as Replace All did.
        CaretCase{"replace-all",
                  {},
                  "60",
                  [](XInput& input, XSession& x, const WindowInfo& window) {
                      input.key("ctrl+End");
                      input.key("Up", 2);
                      input.key("End");
                      replaceAll(input, x, window, "60", "7");
                  },
                  "599 = 599\n60 = 60\n160 = 160\n",
                  "59 = 59\n79 = 79\n17 = 17\n",
                  {"160"}}),
    CaseName());

}  // namespace

namespace {

// Edit ▸ Undo and Redo as the menu shows them: a step without a name shows the plain verb,
// greyed while there is nothing to undo or redo.
class UndoNames : public NumberaDesktopTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    // The titles of the Edit menu's first two items (Undo, Redo), "!" before a greyed one.
    std::string undoTitles(App& app, const std::string& shot) {
        const auto menu = openMenuFromKeyboard(1, 2, app.pid());
        if (!menu) return "(no Edit menu)";
        saveScreenshot(menu->picture, shot);
        std::string titles;
        for (size_t i = 0; i < 2; ++i)
            titles += std::string(i ? ", " : "") + (menu->items[i].enabled ? "" : "!") +
                      menu->items[i].title;
        closeMenus(x(), input(), app);
        input().key("Escape");  // the menu bar lets the keys go back to the text
        waitFor(0.3);
        return titles;
    }
};

// "10", "line1 * 2", "3": the first line taken away with the key names the step, and after one
// undo the step to redo is named the same.
TEST_P(UndoNames, TheStepThatTookAReferencedLineIsNamed) {
    const std::string path = home().writeDocument("names.numbera", {"10", "line1 * 2", "3"});
    auto app = launch({{path}});
    activeWindowTitled(*app, "names.numbera");
    waitFor(0.5);
    EXPECT_EQ(undoTitles(*app, "undo-names-plain"), "!Undo, !Redo") << app->describe();
    input().key("ctrl+Home");
    input().key("shift+Down");
    input().key(GetParam());
    waitFor(0.5);
    const std::string key = std::string(GetParam()) == "ctrl+x" ? "Cut" : "Delete";
    EXPECT_EQ(undoTitles(*app, "undo-names-" + key + "-undo"), "Undo " + key + ", !Redo");
    input().key("ctrl+z");
    waitFor(0.5);
    EXPECT_EQ(undoTitles(*app, "undo-names-" + key + "-redo"), "!Undo, Redo " + key);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(Keys, UndoNames, ::testing::Values("ctrl+x", "BackSpace", "Delete"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string key = info.param;
                             return key == "ctrl+x" ? std::string("cut") : key;
                         });

}  // namespace
