// Every window the program opens, as the keyboard reaches it: the first focus is where typing
// belongs, no key typed into one window reaches another, and Escape, Return and Ctrl+W do what
// the desktop expects of that kind of window — Escape and Ctrl+W close an auxiliary window, a
// sheet or an alert (and only it), Return presses the default button, and a document keeps its
// window for Escape and Return. What the document keeps is checked in the file it is saved to.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <functional>
#include <optional>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

const char* const kDocumentTitle = "keys.numbera";

// What the rows' openers reach of a case: the menus, keys and clicks.
class KeysCase : public NumberaDesktopTest {
  public:
    void menu(const std::vector<std::string>& titles) { chooseFromMenu(titles); }
    void press(const std::string& chord) { input().key(chord); }
    void type(const std::string& text) { input().type(text); }
    App* app = nullptr;

    // The Numbers window's "+", once the window shows.
    void clickAddInNumbers() {
        const auto numbers = app->waitForTitle("Numbers", 20);
        if (!numbers) return;
        waitFor(0.8);
        if (const auto add = numbersAddButton(*numbers)) input().click(*add);
    }
};

struct KeyRow {
    const char* name;
    // Opens the window from the document window, which is active; none for the document.
    std::function<void(KeysCase&)> open;
    // Typed into the window once it opened: it must stay in that window.
    const char* probe;
    bool escapeCloses;
    bool returnCloses;
    bool ctrlWCloses;
    // What the document holds in the end, as the previewer reads it.
    const char* expectedDocument;
    // Typed into the document first (so that the window opens at all).
    const char* preparation = "";
    // The key that answers the question Ctrl+W asks first, if it asks.
    const char* answerToCtrlW = "";
    // Return presses a default button that opens a dialog of its own (a save panel), which
    // then shows in the window's place; Escape closes it.
    bool returnOpensDialog = false;
    // The document's lines.
    std::vector<std::string> lines = {"12"};
    // The window is a modal sheet (its opener shows other windows on the way).
    bool sheet = false;
    // Typed into the document after the keys: what the window did to its selection shows.
    const char* typedAtEnd = "";
    // Return comes last, for its default button closes the document too.
    bool returnClosesDocument = false;
    // The window never takes the keyboard: the document stays active, typing goes there, and
    // the window goes when Ctrl+W closes the document.
    bool takesNoKeys = false;
    // The Numbers window's pane its "+" adds to.
    const char* numeralsPane = "NBStocksPane";
};

std::ostream& operator<<(std::ostream& out, const KeyRow& row) { return out << row.name; }

const KeyRow kRows[] = {
    {"Numbers",
     [](KeysCase& test) {
         test.menu({"Window", "Numbers"});
     },
     "x", true, false, true, "12 = 12\n"},
    {"Preferences", [](KeysCase& test) { test.press("ctrl+comma"); }, "x", true, false, true,
     "12 = 12\n"},
    {"Welcome",
     [](KeysCase& test) {
         test.menu({"Window", "Welcome to Numbera"});
     },
     "x", true, true, true, "12 = 12\n"},
    {"QuickReference", [](KeysCase& test) { test.press("F1"); }, "x", true, false, true,
     "12 = 12\n"},
    {"Disclaimer",
     [](KeysCase& test) {
         test.menu({"Help", "Disclaimer"});
     },
     "x", true, false, true, "12 = 12\n"},
    {"About",
     [](KeysCase& test) {
         test.menu({"Help", "About Numbera"});
     },
     "x", true, false, true, "12 = 12\n"},
    // The find field has the focus: Return finds the text typed into it, which the document's
    // next key replaces.
    {.name = "Find",
     .open = [](KeysCase& test) { test.press("ctrl+f"); },
     .probe = "12",
     .escapeCloses = true,
     .returnCloses = false,
     .ctrlWCloses = true,
     .expectedDocument = "9 = 9\n",
     .typedAtEnd = "9"},
    // File ▸ Export…; Return exports, through a save panel.
    {.name = "ExportSheet",
     .open =
         [](KeysCase& test) {
             test.menu({"File", "Export…"});
         },
     .probe = "",
     .escapeCloses = true,
     .returnCloses = true,
     .ctrlWCloses = true,
     .expectedDocument = "12 = 12\n",
     .returnOpensDialog = true},
    // File ▸ Revert to Saved, on the edited document: Return is its default, Cancel.
    {.name = "RevertAlert",
     .open =
         [](KeysCase& test) {
             test.menu({"File", "Revert to Saved"});
         },
     .probe = "x",
     .escapeCloses = true,
     .returnCloses = true,
     .ctrlWCloses = true,
     .expectedDocument = "12+1 = 13\n",
     .preparation = "+1"},
    // Help ▸ Check for Updates…, the Help menu's item above its last: an alert with one
    // button, which Return, Escape and Ctrl+W all press.
    {.name = "UpdatesAlert",
     .open =
         [](KeysCase& test) {
             test.menu({"Help", "Check for Updates…"});
         },
     .probe = "x",
     .escapeCloses = true,
     .returnCloses = true,
     .ctrlWCloses = true,
     .expectedDocument = "12 = 12\n"},
    // The close question of the edited document: Escape and Ctrl+W cancel, Return saves.
    {.name = "CloseQuestion",
     .open = [](KeysCase& test) { test.press("ctrl+w"); },
     .probe = "x",
     .escapeCloses = true,
     .returnCloses = true,
     .ctrlWCloses = true,
     .expectedDocument = "12+1 = 13\n",
     .preparation = "+1",
     .sheet = true,
     .returnClosesDocument = true},
    // The Numbers window's add-stock sheet: the ticker field has the focus; with no quote
    // service Return finds nothing and the sheet stays.
    {.name = "AddStockSheet",
     .open =
         [](KeysCase& test) {
             test.menu({"Window", "Numbers"});
             test.clickAddInNumbers();
         },
     .probe = "x",
     .escapeCloses = true,
     .returnCloses = false,
     .ctrlWCloses = true,
     .expectedDocument = "12 = 12\n",
     .sheet = true},
    // A variable named with two words in the Numbers window: the alert over it has one button.
    {.name = "VariableNameAlert",
     .open =
         [](KeysCase& test) {
             test.menu({"Window", "Numbers"});
             test.clickAddInNumbers();
             waitFor(0.5);
             test.type("two words\n");
         },
     .probe = "x",
     .escapeCloses = true,
     .returnCloses = true,
     .ctrlWCloses = true,
     .expectedDocument = "12 = 12\n",
     .sheet = true,
     .numeralsPane = "NBConstantsPane"},
    // The token editor of the reference on the second line: Return keeps the token as it is.
    {.name = "TokenEditor",
     .open =
         [](KeysCase& test) {
             test.press("ctrl+Home");
             test.press("Down");
             test.press("shift+Right");
             test.press("Return");
         },
     .probe = "",
     .escapeCloses = true,
     .returnCloses = true,
     .ctrlWCloses = true,
     .expectedDocument = "10 = 10\n10 + 2 = 12\n",
     .lines = {"10", "line1 + 2"}},
    // View ▸ Show Answer Palette: the palette floats beside the document, which keeps the
    // keyboard; Escape in the text closes it, and it goes with its document.
    {.name = "Palette",
     .open =
         [](KeysCase& test) {
             test.menu({"View", "Show Answer Palette"});
         },
     .probe = "+1",
     .escapeCloses = true,
     .returnCloses = false,
     .ctrlWCloses = true,
     .expectedDocument = "12+1 = 13\n\n",
     .answerToCtrlW = "s",
     .takesNoKeys = true},
    // View ▸ Show Big Answer: any key takes the panel away, and that key does nothing else.
    {.name = "BigAnswer",
     .open =
         [](KeysCase& test) {
             test.menu({"View", "Show Big Answer"});
         },
     .probe = "",
     .escapeCloses = true,
     .returnCloses = true,
     .ctrlWCloses = true,
     .expectedDocument = "12 = 12\n"},
    // Escape leaves the text as it is, Return breaks the line, Ctrl+W asks, then saves.
    {.name = "Document",
     .open = nullptr,
     .probe = "+1",
     .escapeCloses = false,
     .returnCloses = false,
     .ctrlWCloses = true,
     .expectedDocument = "12+1 = 13\n\n",
     .answerToCtrlW = "s"},
};

class WindowKeys : public KeysCase, public ::testing::WithParamInterface<KeyRow> {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBSelectedNumeralsPane", GetParam().numeralsPane);
    }

    bool isOpen(WindowId id) {
        const auto now = x().window(id);
        return now && now->viewable;
    }

    // Opens the row's window from the document; the document itself for its row.
    std::optional<WindowInfo> openWindow(App& app, const KeyRow& row, const WindowInfo& document) {
        if (!activate(app, document.id)) return std::nullopt;
        if (!row.open) return document;
        std::vector<WindowId> before;
        for (const WindowInfo& w : app.windows()) before.push_back(w.id);
        row.open(*this);
        auto window = app.waitForWindow(
            [&](const WindowInfo& w) {
                return std::find(before.begin(), before.end(), w.id) == before.end() &&
                       (!row.sheet || w.hasState("MODAL"));
            },
            20);
        if (window && !app.waitUntilActive(row.takesNoKeys ? document.id : window->id))
            return std::nullopt;
        waitFor(0.5);
        return window;
    }
};

TEST_P(WindowKeys, EscapeReturnAndCtrlWDoWhatTheDesktopExpects) {
    const KeyRow& row = GetParam();
    const std::string path = home().writeDocument(kDocumentTitle, row.lines);
    // A second window keeps the program running when the document closes.
    const std::string other = home().writeDocument("other.numbera", {"5"});
    auto launched = launch({{other, path}});
    App& running = *launched;
    app = launched.get();
    const WindowInfo document = activeWindowTitled(running, kDocumentTitle);
    ASSERT_NE(document.id, 0u);
    input().key("ctrl+End");
    if (*row.preparation) input().type(row.preparation);

    std::optional<WindowInfo> window = openWindow(running, row, document);
    ASSERT_TRUE(window) << row.name << " did not open: " << running.describe();
    // Typing goes to the window that has just opened, and stays there.
    if (*row.probe) input().type(row.probe);
    waitFor(0.3);
    screenshot(std::string("window-keys-") + row.name);

    struct Key {
        const char* key;
        bool closes;
    };
    const std::vector<Key> keys = row.returnClosesDocument
                                      ? std::vector<Key>{{"Escape", row.escapeCloses},
                                                         {"ctrl+w", row.ctrlWCloses},
                                                         {"Return", row.returnCloses}}
                                      : std::vector<Key>{{"Escape", row.escapeCloses},
                                                         {"Return", row.returnCloses},
                                                         {"ctrl+w", row.ctrlWCloses}};
    for (const auto& [key, closes] : keys) {
        if (!isOpen(window->id)) {
            window = openWindow(running, row, document);
            ASSERT_TRUE(window) << row.name << " did not open again: " << running.describe();
        }
        input().key(key);
        if (std::string(key) == "ctrl+w" && *row.answerToCtrlW) {
            const auto question = waitForQuestion(running);
            ASSERT_TRUE(question) << "Ctrl+W asked nothing: " << running.describe();
            ASSERT_TRUE(running.waitUntilActive(question->id)) << running.describe();
            input().key(row.answerToCtrlW);
        }
        if (closes) {
            EXPECT_TRUE(waitUntil([&] { return !isOpen(window->id); }, 10))
                << key << " left " << row.name << " open: " << running.describe();
            if (std::string(key) == "Return" && row.returnOpensDialog) {
                const auto dialog = waitForQuestion(running);
                ASSERT_TRUE(dialog) << "Return opened nothing: " << running.describe();
                ASSERT_TRUE(running.waitUntilActive(dialog->id)) << running.describe();
                screenshot(std::string("window-keys-") + row.name + "-after-return");
                input().key("Escape");
                EXPECT_TRUE(waitUntil([&] { return !isOpen(dialog->id); }, 10))
                    << running.describe();
            }
        } else {
            waitFor(1.0);
            EXPECT_TRUE(isOpen(window->id))
                << key << " closed " << row.name << ": " << running.describe();
        }
        // Closing a window closes it alone.
        const bool documentCloses = (row.returnClosesDocument && std::string(key) == "Return") ||
                                    (row.takesNoKeys && std::string(key) == "ctrl+w");
        if (documentCloses) {
            EXPECT_TRUE(waitUntil([&] { return !isOpen(document.id); }))
                << key << " in " << row.name << " left the document open: " << running.describe();
        }
        if (window->id != document.id && !documentCloses) {
            EXPECT_TRUE(isOpen(document.id))
                << key << " in " << row.name << " closed the document: " << running.describe();
        }
    }

    // What the document keeps: saved, and read back.
    if (isOpen(document.id)) {
        ASSERT_TRUE(activate(running, document.id)) << running.describe();
        if (*row.typedAtEnd) input().type(row.typedAtEnd);
        input().key("ctrl+s");
        waitFor(1.0);
    }
    EXPECT_EQ(home().previewText(path), row.expectedDocument) << row.name;
    input().key("ctrl+q");
    if (running.waitForWindow([](const WindowInfo& w) { return w.hasState("MODAL"); }, 3))
        input().key("d");
    EXPECT_TRUE(running.waitForExit(30)) << running.describe();
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowKeys, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<KeyRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
