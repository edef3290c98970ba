// Typing as a user types, on a real keyboard: references typed by number become tokens without
// taking the caret back, operators typed with Shift get the aids, references in a loaded file
// are tokens from the start, a closing character the aid put in is typed over, and a minus
// after words is a sign. Each case reads the document as it is saved.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

// The lines' texts as the file stores them, a reference as its token, one per line.
std::string storedLines(const std::string& path) {
    std::ifstream file(path);
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    const std::string open = "<expression>", close = "</expression>";
    std::string lines;
    for (size_t at = 0; at < text.size();) {
        const size_t element = text.find("<expression", at);
        if (element == std::string::npos) break;
        if (text.compare(element, 13, "<expression/>") == 0) {
            lines += "\n";
            at = element + 13;
            continue;
        }
        const size_t begin = element + open.size();
        const size_t end = text.find(close, begin);
        if (end == std::string::npos) break;
        lines += text.substr(begin, end - begin) + "\n";
        at = end + close.size();
    }
    return lines;
}

class Typing : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    // Opens the document, sends the keys, saves, and answers the document as saved.
    std::string typedDocument(const std::vector<std::string>& lines,
                              const std::function<void()>& keys, const std::string& shot) {
        const std::string path = home().writeDocument("typed.numbera", lines);
        auto app = launch({{path}});
        const WindowInfo window = activeWindowTitled(*app, "typed.numbera");
        m_window = window;
        keys();
        EXPECT_TRUE(app->waitForTitle("typed.numbera*", 20)) << app->describe();
        screenshot(shot, &window);
        input().key("ctrl+s");
        EXPECT_TRUE(
            app->waitForWindow([&](const WindowInfo& w) { return w.title == "typed.numbera"; }, 30))
            << app->describe();
        const std::string saved = home().previewText(path);
        m_stored = storedLines(path);
        input().key("ctrl+q");
        EXPECT_TRUE(app->waitForExit(30)) << app->describe();
        return saved;
    }
    // The stored texts of the last document saved.
    const std::string& stored() const { return m_stored; }

    // The document's window while the keys are sent.
    const WindowInfo& window() const { return m_window; }

  private:
    std::string m_stored;
    WindowInfo m_window;
};

// The reference typed on the second line becomes a token when the caret leaves for the third;
// the next keys land on the third line.
TEST_F(Typing, AReferenceBecomesATokenWithoutTakingTheCaretBack) {
    const std::string saved = typedDocument(
        {"5"},
        [&] {
            input().key("ctrl+End");
            input().type("\nline1\n8");
        },
        "typing-reference-left-behind");
    EXPECT_EQ(saved, "5 = 5\n5 = 5\n8 = 8\n");
    EXPECT_EQ(stored(), "5\n(___rel_line(-1))\n8\n");
}

// With the reference to the line above on, every operator that starts a line gets it, those
// typed with Shift as much as the others.
TEST_F(Typing, OperatorsTypedWithShiftStartALineWithTheAnswerAbove) {
    home().setSetting("NBAddTokenToNewLine", "true");
    const std::string saved = typedDocument(
        {"6"},
        [&] {
            input().key("ctrl+End");
            input().type("\n*2\n+3\n^2\n-1");
        },
        "typing-shifted-operators");
    EXPECT_EQ(saved, "6 = 6\n6*2 = 12\n12+3 = 15\n15^2 = 225\n225-1 = 224\n");
}

// A minus typed after words and a space is the sign of the number typed next: the spaces aid
// puts no space after it, and the line answers with the negative number; typed after a number
// it is spaced and subtracts.
TEST_F(Typing, AMinusAfterWordsIsTheSignOfTheNumber) {
    home().setSetting("NBAddSpacesAroundOperators", "true");
    const std::string saved = typedDocument(
        {"1"},
        [&] {
            input().key("ctrl+End");
            input().type("\nFridge -18 \u00B0C in \u00B0F\nFreezer -18\nPaid 500 -20");
        },
        "typing-sign-after-words");
    EXPECT_EQ(saved,
              "1 = 1\nFridge -18 \u00B0C in \u00B0F = -0.4 \u00B0F\nFreezer -18 = -18\n"
              "Paid 500 - 20 = 480\n");
}

// A file's "line1*2" is a token as soon as the document opens: editing the first line shows
// the new answer in the reference, whose saved text is the token's answer.
TEST_F(Typing, ReferencesInALoadedFileAreTokens) {
    const std::string saved = typedDocument(
        {"5", "line1*2"}, [&] { input().type("1"); }, "typing-loaded-references");
    EXPECT_EQ(saved, "15 = 15\n15*2 = 30\n");
    EXPECT_EQ(stored(), "15\n(___rel_line(-1))*2\n");
}

// An operator typed after a reference makes it a token while the caret stays on its line.
TEST_F(Typing, AnOperatorTypedAfterAReferenceMakesItAToken) {
    const std::string saved = typedDocument(
        {"5"},
        [&] {
            input().key("ctrl+End");
            input().type("\nline1+2");
        },
        "typing-reference-then-operator");
    EXPECT_EQ(saved, "5 = 5\n5+2 = 7\n");
    EXPECT_EQ(stored(), "5\n(___rel_line(-1))+2\n");
}

// Line numbers no document can reach, typed as a user types them, stay text: in the window,
// on the line left and on the line the caret is still on, in the saved file and as the file is
// read again; the one beside them that names a line becomes its token.
TEST_F(Typing, ALineNumberPastAnyDocumentStaysAsTyped) {
    const std::string path = home().writeDocument("typed.numbera", {"5"});
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "typed.numbera");
    input().key("ctrl+End");
    input().type("\nline133964 km\nline1*line9223372036854775808\nline784476line1");
    ASSERT_TRUE(app->waitForTitle("typed.numbera*", 20)) << app->describe();
    waitFor(0.5);
    screenshot("typing-line-number-past-any-document", &window);
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "typed.numbera"), "");
    EXPECT_EQ(storedLines(path),
              "5\nline133964 km\n(___rel_line(-2))*line9223372036854775808\nline784476line1\n");
    const std::string saved = home().previewText(path);
    EXPECT_EQ(saved.find("\u26A0"), std::string::npos) << saved;
    EXPECT_NE(saved.find("line133964 km"), std::string::npos) << saved;
    EXPECT_NE(saved.find("5*line9223372036854775808"), std::string::npos) << saved;
    // The line number beside it names the first line, which answers 5.
    EXPECT_NE(saved.find("line7844765"), std::string::npos) << saved;
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// The closing bracket the aid put in is stepped over when the user types it; nothing the user
// did not type is left behind, on this line or the next.
TEST_F(Typing, AClosingBracketTheAidInsertedIsTypedOver) {
    home().setSetting("NBAddClosingBracket", "true");
    home().setSetting("NBAddClosingQuotationMarks", "true");
    const std::string saved = typedDocument(
        {"1"},
        [&] {
            input().key("ctrl+End");
            input().type("\n(2+3)*4\n((1+1))\n\"note\" 2");
        },
        "typing-over-closing-brackets");
    EXPECT_EQ(saved, "1 = 1\n(2+3)*4 = 20\n((1+1)) = 2\n\"note\" 2 = 2\n");
}

// Return typed inside a quotation or brackets that the aids closed ends the line with the pair
// closed: what is typed on the next line is a calculation of its own, not more of the comment
// or of the bracket.
TEST_F(Typing, ReturnInsideACompletedPairEndsTheLineWithIt) {
    home().setSetting("NBAddClosingBracket", "true");
    home().setSetting("NBAddClosingQuotationMarks", "true");
    const std::string saved = typedDocument(
        {""},
        [&] {
            input().type("\"Groceries\n12+8\n(4\n2*(3*(5\n6");
            waitFor(0.3);
        },
        "typing-return-inside-completed-pairs");
    EXPECT_EQ(stored(), "&quot;Groceries&quot;\n12+8\n(4)\n2*(3*(5))\n6\n");
    EXPECT_EQ(saved, "\"Groceries\"\n12+8 = 20\n(4) = 4\n2*(3*(5)) = 30\n6 = 6\n");
}

// The text's own menu, chosen from with the keyboard: its Undo goes through the document, so
// that what shows, the answers and the saved file stay one; its Copy Expression & Result puts
// the line and its answer on the clipboard.
TEST_F(Typing, TheTextsMenuUndoesAndCopiesThroughTheDocument) {
    const std::string saved = typedDocument(
        {"10", "line1 + 2", "3*4"},
        [&] {
            input().key("ctrl+Home");
            input().key("Down");
            input().key("End");
            input().type("*3");
            const Point inText{window().client.x + 150, window().client.y + 120};
            rightClickForMenu(inText);
            screenshot("typing-text-menu");
            input().key("u");
            input().type("+1");
            // The third line's expression and answer, from its own menu.
            input().key("Down");
            EXPECT_EQ(clipboardAfter([&] {
                          rightClickForMenu(inText);
                          input().key("e");
                      }),
                      "3*4 = 12");
        },
        "typing-text-menu-undone");
    EXPECT_EQ(saved, "10 = 10\n10 + 2+1 = 13\n3*4 = 12\n");
    EXPECT_EQ(stored(), "10\n(___rel_line(-1)) + 2+1\n3*4\n");
}

// Ctrl+Space, and Escape, list the variables whose names begin with the word before the
// caret, the document's own first; Return puts the chosen name in place of the word.
TEST_F(Typing, VariableNamesCompleteTheWordBeforeTheCaret) {
    const std::string saved = typedDocument(
        {"price = 5", "tax = 2", "prize = 7"},
        [&] {
            input().key("ctrl+End");
            input().type("\npri");
            input().key("ctrl+space");
            waitFor(0.5);
            screenshot("typing-completion-list");
            input().key("Return");
            input().type("*2\nta");
            input().key("Escape");
            waitFor(0.5);
            input().key("Return");
            input().type("+1");
        },
        "typing-completed");
    EXPECT_EQ(stored(), "price = 5\ntax = 2\nprize = 7\nprice*2\ntax+1\n");
    EXPECT_EQ(saved, "price = 5 = 5\ntax = 2 = 2\nprize = 7 = 7\nprice*2 = 10\ntax+1 = 3\n");
}

// Format > Superscript (Ctrl+Shift+P) raises the digits typed while it is on: an exponent.
TEST_F(Typing, SuperscriptModeTypesAnExponent) {
    const std::string saved = typedDocument(
        {"1"},
        [&] {
            input().key("ctrl+End");
            input().type("\n3");
            input().key("ctrl+shift+p");
            input().type("12");
            input().key("ctrl+shift+p");
            input().type("+1");
        },
        "typing-superscript");
    EXPECT_EQ(stored(), "1\n3\u00B9\u00B2+1\n");
    EXPECT_EQ(saved, "1 = 1\n3\u00B9\u00B2+1 = 531,442\n");
}

// Copying text puts it on the clipboard as rich text too, for a word processor: coloured as
// the text is, references as the answers they show.
TEST_F(Typing, CopiedTextCarriesHTMLAndRTF) {
    const std::string path = home().writeDocument("rich.numbera", {"10", "line1 + 2"});
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "rich.numbera");
    EXPECT_EQ(clipboardAfter([&] {
                  input().key("ctrl+a");
                  input().key("ctrl+c");
              }),
              "10\n10 + 2")
        << screenshot("typing-rich-copy", &window);
    const std::string html = x().selectionData(Selection::clipboard, "text/html").value_or("");
    EXPECT_NE(html.find("color:"), std::string::npos) << html;
    EXPECT_NE(html.find(">10<"), std::string::npos) << html;
    EXPECT_EQ(html.find("___"), std::string::npos) << html;
    const std::string rtf = x().selectionData(Selection::clipboard, "text/rtf").value_or("");
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("\\colortbl"), std::string::npos) << rtf;
    // Runs of their own colours: the first line's 10, the reference's 10, the "+".
    const size_t first = rtf.find(" 10}");
    EXPECT_NE(first, std::string::npos) << rtf;
    EXPECT_NE(rtf.find(" 10}", first + 1), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(" +}"), std::string::npos) << rtf;
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Undo takes back the last edit alone, and what shows, the answers and the saved file agree:
// typed text, the text of the last typed line, a removed line that others referred to, lines
// cut away. Each case edits the document first so that the undo leaves it edited.
struct UndoCase {
    std::string name;
    std::vector<std::string> lines;
    std::function<void(Desktop::XInput&)> keys;
    const char* saved;
    const char* stored;
};

class TypingUndo : public Typing, public ::testing::WithParamInterface<UndoCase> {};

// "10", "line1 * 2", "3": the first line taken away with the key, then one undo brings back the
// line and the reference to it, its answer too.
UndoCase referencedLineTakenAway(const char* name, const char* key) {
    return UndoCase{std::string("referenced-line-") + name,
                    {"10", "line1 * 2", "3"},
                    [key](XInput& input) {
                        input.key("ctrl+End");
                        input.type("0");
                        input.key("ctrl+Home");
                        input.key("shift+Down");
                        input.key(key);
                        input.key("ctrl+z");
                    },
                    "10 = 10\n10 * 2 = 20\n30 = 30\n",
                    "10\n(___rel_line(-1)) * 2\n30\n"};
}

TEST_P(TypingUndo, TakesBackTheLastEditWithItsAnswers) {
    const UndoCase& undo = GetParam();
    const std::string saved = typedDocument(
        undo.lines, [&] { undo.keys(input()); }, std::string("typing-undo-") + undo.name);
    EXPECT_EQ(saved, undo.saved);
    EXPECT_EQ(stored(), undo.stored);
}

INSTANTIATE_TEST_SUITE_P(Edits, TypingUndo,
                         ::testing::Values(UndoCase{"typed-text",
                                                    {"x = 3", "x*2", "line2 + 1"},
                                                    [](XInput& input) {
                                                        input.key("ctrl+Home");
                                                        input.key("End");
                                                        input.type("0");
                                                        input.key("ctrl+End");
                                                        input.type("5");
                                                        input.key("ctrl+z");
                                                    },
                                                    "x = 30 = 30\nx*2 = 60\n60 + 1 = 61\n",
                                                    "x = 30\nx*2\n(___rel_line(-1)) + 1\n"},
                                           UndoCase{"typed-lines",
                                                    {"4", "line1 * 2"},
                                                    [](XInput& input) {
                                                        input.key("ctrl+End");
                                                        input.type("0");
                                                        input.type("\n9\n7+1");
                                                        input.key("ctrl+z");
                                                    },
                                                    "4 = 4\n4 * 20 = 80\n9 = 9\n\n",
                                                    "4\n(___rel_line(-1)) * 20\n9\n\n"},
                                           UndoCase{"removed-line",
                                                    {"5", "7", "line2*2", "1"},
                                                    [](XInput& input) {
                                                        input.key("ctrl+End");
                                                        input.type("0");
                                                        input.key("ctrl+Home");
                                                        input.key("Down");
                                                        input.key("shift+Down");
                                                        input.key("Delete");
                                                        // The line and the reference to it, which
                                                        // the deletion made point nowhere, come
                                                        // back together.
                                                        input.key("ctrl+z");
                                                    },
                                                    "5 = 5\n7 = 7\n7*2 = 14\n10 = 10\n",
                                                    "5\n7\n(___rel_line(-1))*2\n10\n"},
                                           UndoCase{"cut-lines",
                                                    {"1", "2", "3", "line3+1"},
                                                    [](XInput& input) {
                                                        input.key("ctrl+End");
                                                        input.type("9");
                                                        input.key("ctrl+Home");
                                                        input.key("shift+Down", 2);
                                                        input.key("ctrl+x");
                                                        input.key("ctrl+End");
                                                        input.type("0");
                                                        input.key("ctrl+z");
                                                        input.key("ctrl+z");
                                                    },
                                                    "1 = 1\n2 = 2\n3 = 3\n3+19 = 22\n",
                                                    "1\n2\n3\n(___rel_line(-1))+19\n"},
                                           // A line that the next refers to, taken away with each
                                           // key that takes a selected line away.
                                           referencedLineTakenAway("cut", "ctrl+x"),
                                           referencedLineTakenAway("backspace", "BackSpace"),
                                           referencedLineTakenAway("delete", "Delete")),
                         [](const ::testing::TestParamInfo<UndoCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace

namespace {

// An edit that moves the lines a reference names, and keys sent right behind it, as a fast
// typist or a loaded machine delivers them together: the keys edit the references the lines
// hold, and the window shows what the file keeps.
struct MovingEdit {
    std::string name;
    std::function<void(XInput&)> edit;  // sent with no pause between the keys
    std::string saved;
    std::string clipboard = {};  // what another program put on the clipboard first
};

class TypingBehindAMove : public Typing, public ::testing::WithParamInterface<MovingEdit> {};

TEST_P(TypingBehindAMove, TheWindowShowsTheReferencesTheFileHolds) {
    const MovingEdit& moving = GetParam();
    const std::string path =
        home().writeDocument("moved.numbera", {"10", "20", "30", "line1 + line3"});
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "moved.numbera");
    if (!moving.clipboard.empty()) x().setSelectionText(Selection::clipboard, moving.clipboard);
    input().setPause(0);
    moving.edit(input());
    input().setPause(6);
    ASSERT_TRUE(app->waitForTitle("moved.numbera*", 20)) << app->describe();
    waitFor(0.5);
    screenshot("typing-behind-a-move-" + moving.name, &window);
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "moved.numbera"), "");
    EXPECT_EQ(home().previewText(path), moving.saved);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(
    Edits, TypingBehindAMove,
    ::testing::Values(MovingEdit{"lines-typed-between",
                                 [](XInput& input) {
                                     input.key("ctrl+Home");
                                     input.key("Down");
                                     input.type("\n\n7");
                                 },
                                 "10 = 10\n\n\n720 = 720\n30 = 30\n10 + 30 = 40\n"},
                      MovingEdit{"line-taken-between",
                                 [](XInput& input) {
                                     input.key("ctrl+Home");
                                     input.key("Down");
                                     input.key("shift+Down");
                                     input.key("BackSpace");
                                     input.type("5");
                                 },
                                 "10 = 10\n530 = 530\n10 + 530 = 540\n"},
                      MovingEdit{"lines-pasted-between",
                                 [](XInput& input) {
                                     input.key("ctrl+Home");
                                     input.key("Down");
                                     input.key("ctrl+v");
                                     input.type("7");
                                 },
                                 "10 = 10\n1 = 1\n2 = 2\n720 = 720\n30 = 30\n10 + 30 = 40\n",
                                 "1\n2\n"}),
    CaseName());

}  // namespace
