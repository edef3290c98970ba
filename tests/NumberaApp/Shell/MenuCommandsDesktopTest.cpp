// Every menu command in every kind of active window, as the user sees the menus: a command is
// enabled only where it acts on a document the user can see — the active document, or from the
// Numbers window the document the user worked in last — and then acts on that one, never on
// another document behind it; with no document in sight the document's commands are disabled.
// The items' titles and states are read as a screen reader reads them (the program's
// accessibility tree; MenuReading checks they agree with the greyed text drawn), the effects from
// what the user sees or keeps (window titles, windows opened over a document, saved files, the
// clipboard, what the speech engine was given).
#include <sys/stat.h>

#include <functional>

#include "DesktopTestSupport.h"
#include "MenuReading.h"

namespace {

using namespace Desktop;

// The kinds of active window: a document; the Numbers window over the document worked in
// last; the Numbers window with the only document minimized; the Numbers window alone.
enum Kind { InDocument = 0, FromNumbers = 1, DocumentMinimized = 2, NoDocument = 3 };
const char* const kKindNames[] = {"Document", "NumbersWindow", "NumbersWindowDocumentMinimized",
                                  "NumbersWindowNoDocument"};

struct MenuItem {
    const char* title;
    // One character per kind, in the order of Kind: '1' enabled there, '0' disabled.
    const char* enabled;
    // The title in the document's own window, where the item names what it would act on.
    const char* titleInDocument = nullptr;
};

struct Menu {
    const char* title;
    const char* key;  // Alt and this letter open it
    std::vector<MenuItem> items;
};

// The menus as a user who typed in a.numbera sees them: its last line "3+1" has an answer, the
// clipboard holds text, and the Numbers window shows its variables. The titles are those the
// menus show: a toggle names what it would do (the line numbers and the statistics bar show
// from the start), Undo the step it would undo, and an item that shares its command with
// another is titled as that one (Help's examples are the File menu's example document).
const Menu kMenus[] = {
    {"File",
     "f",
     {{"New", "1111"},
      {"Open…", "1111"},
      {"Open Recent", "1111"},
      {"Open Example Document", "1111"},
      {"Close", "1111"},
      {"Save", "1100"},
      {"Save As…", "1100"},
      {"Revert to Saved", "1100"},
      {"Export…", "1100"},
      {"Save as PDF…", "1100"},
      {"Send to Mail", "1100"},
      {"Page Setup…", "1100"},
      {"Print…", "1100"},
      {"Quit", "1111"}}},
    {"Edit",
     "e",
     {{"Undo", "1000", "Undo Typing"},
      {"Redo", "0000"},
      {"Cut", "0000"},
      {"Copy", "0000"},
      {"Paste", "1000"},
      {"Select All", "1111"},
      {"Find", "1100"},
      {"Copy Result", "1100"},
      {"Copy Raw Result", "1100"},
      {"Copy Expression & Result", "1100"},
      {"Insert Previous Answer", "1100"},
      {"Insert Previous Answer as Number", "1100"},
      {"Insert Reference to Line Above", "1100"},
      {"Insert Subtotal of Selected Lines", "0000"},
      {"Jump Answers into Text", "1100"},
      {"Comment Line", "1100"},
      {"Clear Line", "1100"},
      {"Clear All", "1100"},
      {"Speech", "1100"},
      {"Preferences…", "1111"}}},
    {"Format",
     "o",
     {{"Make Text Bigger", "1111"},
      {"Make Text Smaller", "1111"},
      {"Decimal Places", "1100"},
      {"Thousands Separator", "1100"},
      {"Scientific Notation", "1100"},
      {"Base", "1100"},
      {"Trigonometry", "1100"},
      {"Superscript", "1100"},
      {"Text Alignment", "1100"}}},
    {"View",
     "v",
     {{"Show Toolbar", "1100"},
      {"Show Formatting Bar", "1100"},
      {"Hide Line Numbers", "1100"},
      {"Hide Statistics Bar", "1100"},
      {"Show Big Answer", "1100"},
      {"Show Answer Palette", "1100"}}},
    {"Window",
     "w",
     {{"Minimize", "1111"},
      {"Numbers", "1111"},
      {"Quick Reference", "1111"},
      {"Welcome to Numbera", "1111"}}},
    {"Help",
     "h",
     {{"Numbera Quick Reference", "1111"},
      {"Open Example Document", "1111"},
      {"Watch Introduction Video", "1111"},
      {"Numbera Website", "1111"},
      {"Send Feedback…", "1111"},
      {"Report a Bug…", "1111"},
      {"Disclaimer", "1111"},
      {"Check for Updates…", "1111"},
      {"About Numbera", "1111"}}},
};

class MenuCommandsCase : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        m_a = home().writeDocument("a.numbera", {"1", "2", "3"});
        m_b = home().writeDocument("b.numbera", {"5"});
    }

    // a.numbera and b.numbera open, b opened last; a is made active, and the caret put at the
    // end of its text.
    void openBoth() {
        m_app = launch({{m_a, m_b},
                        {{"QT_PLUGIN_PATH", testPluginFolder()},
                         {"NUMBERA_TEST_SPEECH_LOG", home().path() + "/spoken.txt"}}});
        m_documentB = activeWindowTitled(*m_app, "b.numbera");
        m_documentA = activeWindowTitled(*m_app, "a.numbera");
        ASSERT_NE(m_documentA.id, 0u);
        input().key("ctrl+End");
    }
    // Window ▸ Numbers, from the active document.
    void openNumbers() {
        chooseFromMenu({"Window", "Numbers"});
        m_numbers = activeWindowTitled(*m_app, "Numbers");
        ASSERT_NE(m_numbers.id, 0u);
        waitFor(0.5);
    }

    std::optional<OpenMenu> openMenu(const Menu& menu) {
        input().key(std::string("alt+") + menu.key);
        return waitForMenu(x(), *m_app);
    }

    void quit() {
        closeMenus(x(), input(), *m_app);
        input().key("ctrl+q");
        for (int i = 0; i < 3; ++i)
            if (m_app->waitForWindow([](const WindowInfo& w) { return w.hasState("MODAL"); }, 3))
                input().key("d");
        EXPECT_TRUE(m_app->waitForExit(30)) << m_app->describe();
    }

    static long long modified(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0
                   ? info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec
                   : 0;
    }

    bool isEdited(const WindowInfo& window) {
        const auto now = x().window(window.id);
        return now && now->title.find('*') != std::string::npos;
    }

    std::string m_a, m_b;
    std::unique_ptr<App> m_app;
    WindowInfo m_documentA, m_documentB, m_numbers;
};

// Part one: which items are enabled, menu by menu, in each kind of active window.

class MenuStates : public MenuCommandsCase, public ::testing::WithParamInterface<Kind> {};

TEST_P(MenuStates, ItemsAreEnabledOnlyWhereTheyActOnADocumentInSight) {
    const Kind kind = GetParam();
    const std::string name = kKindNames[kind];
    if (kind == InDocument || kind == FromNumbers) {
        openBoth();
        input().type("+1");
    } else {
        m_app = launch({{m_a}});
        m_documentA = activeWindowTitled(*m_app, "a.numbera");
        input().key("ctrl+End");
        input().type("+1");
    }
    x().setSelectionText(Selection::clipboard, "7");
    if (kind != InDocument) openNumbers();
    if (kind == DocumentMinimized) {
        ASSERT_TRUE(activate(*m_app, m_documentA.id));
        chooseFromMenu({"Window", "Minimize"});
        ASSERT_TRUE(waitUntil([&] {
            const auto a = x().window(m_documentA.id);
            return a && (a->hasState("HIDDEN") || !a->viewable);
        })) << m_app->describe();
        ASSERT_TRUE(activate(*m_app, m_numbers.id));
    }
    if (kind == NoDocument) {
        ASSERT_TRUE(activate(*m_app, m_documentA.id));
        input().key("ctrl+w");
        answerQuestion(*m_app, "d");
        ASSERT_TRUE(waitUntil([&] { return !x().window(m_documentA.id); })) << m_app->describe();
        ASSERT_TRUE(activate(*m_app, m_numbers.id));
    }

    for (const Menu& menu : kMenus) {
        const auto open = openMenu(menu);
        ASSERT_TRUE(open) << menu.title << " did not open: " << m_app->describe();
        saveScreenshot(open->picture, "menu-states-" + name + "-" + menu.title);
        std::string expected;
        std::vector<std::string> titles;
        for (const MenuItem& item : menu.items) {
            expected += item.enabled[kind];
            titles.push_back(kind == InDocument && item.titleInDocument ? item.titleInDocument
                                                                        : item.title);
        }
        std::string seen = open->pattern();
        std::vector<std::string> seenTitles = open->titles();
        // The Window menu lists the open documents after its own items.
        if (std::string(menu.title) == "Window") {
            seen = seen.substr(0, expected.size());
            seenTitles.resize(std::min(seenTitles.size(), titles.size()));
        }
        EXPECT_EQ(seenTitles, titles) << menu.title << " in " << name;
        EXPECT_EQ(seen, expected) << menu.title << " in " << name << ": "
                                  << ::testing::PrintToString(titles);
        closeMenus(x(), input(), *m_app);
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfActiveWindow, MenuStates,
                         ::testing::Values(InDocument, FromNumbers, DocumentMinimized, NoDocument),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(kKindNames[info.param]);
                         });

// The Preferences window has no menu bar: of the commands only the application's own keys
// reach it (New, Open, Quit); a document command's key acts on no document behind it.
TEST_F(MenuCommandsCase, InPreferencesTheDocumentCommandsKeysActOnNoDocument) {
    openBoth();
    input().type("+1");
    ASSERT_TRUE(waitUntil([&] { return isEdited(m_documentA); })) << m_app->describe();
    input().key("ctrl+comma");
    // The window is titled by its pane.
    const auto preferences = m_app->waitForWindow(
        [&](const WindowInfo& w) { return w.id != m_documentA.id && w.id != m_documentB.id; }, 20);
    ASSERT_TRUE(preferences) << m_app->describe();
    ASSERT_TRUE(m_app->waitUntilActive(preferences->id)) << m_app->describe();
    waitFor(0.5);
    const long long savedA = modified(m_a), savedB = modified(m_b);
    const size_t windowsBefore = m_app->windows().size();

    // Save, Save As, Print, Find, Find Next, Undo, the text size.
    for (const char* key :
         {"ctrl+s", "ctrl+shift+s", "ctrl+p", "ctrl+f", "ctrl+g", "ctrl+z", "ctrl+plus"}) {
        input().key(key);
        waitFor(0.8);
        EXPECT_EQ(m_app->windows().size(), windowsBefore) << key << ": " << m_app->describe();
        EXPECT_EQ(x().activeWindow(), preferences->id)
            << key << " took the Preferences away: " << m_app->describe();
        EXPECT_TRUE(isEdited(m_documentA)) << key << " acted on a.numbera";
        EXPECT_FALSE(isEdited(m_documentB)) << key << " acted on b.numbera";
        EXPECT_EQ(modified(m_a), savedA) << key << " saved a.numbera";
        EXPECT_EQ(modified(m_b), savedB) << key << " saved b.numbera";
        if (m_app->windows().size() != windowsBefore) {
            input().key("Escape");
            ASSERT_TRUE(activate(*m_app, preferences->id)) << m_app->describe();
        }
    }
    screenshot("menu-states-Preferences-after-document-keys");

    // The application's own key: a new document.
    input().key("ctrl+n");
    EXPECT_TRUE(m_app->waitForTitle("Untitled", 20)) << m_app->describe();
    quit();
    EXPECT_EQ(home().previewText(m_a), "1 = 1\n2 = 2\n3 = 3\n");
}

// Part two: each document command chosen in the Numbers window acts on the document worked in
// last (a.numbera), not on the one opened last (b.numbera), which was never made active again.

enum class Effect { Edits, Saves, OpensWindowOver, Copies, Speaks, JumpsAnswers, ShowsPalette };

struct TargetRow {
    const char* name;
    size_t menu;  // index in kMenus
    size_t item;  // item row in that menu
    Effect effect;
    size_t subitem = SIZE_MAX;  // item row in its submenu
    // Keys pressed in a.numbera first (a selection of lines).
    const char* selection = "";
};

std::ostream& operator<<(std::ostream& out, const TargetRow& row) { return out << row.name; }

const TargetRow kTargets[] = {
    {"Save", 0, 5, Effect::Saves},
    {"SaveAs", 0, 6, Effect::OpensWindowOver},
    {"Export", 0, 8, Effect::OpensWindowOver},
    {"SaveAsPDF", 0, 9, Effect::OpensWindowOver},
    {"PageSetup", 0, 11, Effect::OpensWindowOver},
    {"Print", 0, 12, Effect::OpensWindowOver},
    {"CopyResult", 1, 7, Effect::Copies},
    {"InsertPreviousAnswer", 1, 10, Effect::Edits},
    {"InsertSubtotal", 1, 13, Effect::Edits, SIZE_MAX, "shift+Up"},
    {"CommentLine", 1, 15, Effect::Edits},
    {"ClearLine", 1, 16, Effect::Edits},
    {"ClearAll", 1, 17, Effect::Edits},
    {"JumpAnswers", 1, 14, Effect::JumpsAnswers},
    {"SpeakSelectedLines", 1, 18, Effect::Speaks, 0},
    {"ThousandsSeparator", 2, 3, Effect::Edits},
    {"DecimalPlaces", 2, 2, Effect::Edits, 0},
    {"ShowLineNumbers", 3, 2, Effect::Edits},
    {"ShowAnswerPalette", 3, 5, Effect::ShowsPalette},
};

class MenuTargets : public MenuCommandsCase, public ::testing::WithParamInterface<TargetRow> {
  protected:
    std::string spoken() { return readFile(home().path() + "/spoken.txt"); }
    // The dark pixels of a document's answer column, with the document in front: none once its
    // answers jumped into the text.
    int answerColumnInk(const WindowInfo& document) {
        if (!activate(*m_app, document.id)) return -1;
        waitFor(0.5);
        const auto now = x().window(document.id);
        if (!now) return -1;
        const QImage picture = x().capture(now->client);
        int ink = 0;
        for (int y = 40; y < picture.height() - 40; ++y)
            for (int x = picture.width() * 65 / 100; x < picture.width() * 95 / 100; ++x)
                if (picture.pixelColor(x, y).lightness() < 100) ++ink;
        return ink;
    }
};

TEST_P(MenuTargets, ACommandFromTheNumbersWindowActsOnTheDocumentWorkedInLast) {
    const TargetRow& row = GetParam();
    openBoth();
    if (row.effect == Effect::JumpsAnswers) {
        ASSERT_GT(answerColumnInk(m_documentB), 0) << m_app->describe();
        ASSERT_GT(answerColumnInk(m_documentA), 0) << m_app->describe();
    }
    if (*row.selection) input().key(row.selection);
    openNumbers();
    const long long savedA = modified(m_a), savedB = modified(m_b);
    waitFor(1.1);  // a save now has a later time than the files'

    const Menu& menu = kMenus[row.menu];
    const auto open = openMenu(menu);
    ASSERT_TRUE(open) << m_app->describe();
    ASSERT_EQ(open->items.size(), menu.items.size()) << menu.title;
    ASSERT_TRUE(open->items[row.item].enabled) << menu.items[row.item].title;
    x().setSelectionText(Selection::clipboard, "(nothing)");
    input().click(open->items[row.item].area.center());
    if (row.subitem != SIZE_MAX) {
        const auto submenu = waitForMenu(x(), *m_app, 2);
        ASSERT_TRUE(submenu) << "no submenu: " << m_app->describe();
        ASSERT_GT(submenu->items.size(), row.subitem);
        input().click(submenu->items[row.subitem].area.center());
    }
    waitFor(0.5);
    screenshot("menu-target-" + std::string(row.name));

    switch (row.effect) {
        case Effect::Edits:
            EXPECT_TRUE(waitUntil([&] { return isEdited(m_documentA); }))
                << "a.numbera was not changed: " << m_app->describe();
            EXPECT_FALSE(isEdited(m_documentB)) << m_app->describe();
            break;
        case Effect::Saves:
            EXPECT_TRUE(waitUntil([&] { return modified(m_a) != savedA; }))
                << "a.numbera was not saved";
            EXPECT_EQ(modified(m_b), savedB) << "b.numbera was saved";
            break;
        case Effect::OpensWindowOver: {
            const auto over = m_app->waitForWindow(
                [&](const WindowInfo& w) {
                    return w.transientFor == m_documentA.id || w.transientFor == m_documentB.id;
                },
                20);
            ASSERT_TRUE(over) << "nothing opened: " << m_app->describe();
            EXPECT_EQ(over->transientFor, m_documentA.id) << m_app->describe();
            input().key("Escape");
            break;
        }
        case Effect::Copies:
            EXPECT_TRUE(waitUntil([&] {
                return x().selectionText(Selection::clipboard) == std::optional<std::string>("3");
            })) << "copied: "
                << x().selectionText(Selection::clipboard).value_or("nothing");
            break;
        case Effect::Speaks:
            EXPECT_TRUE(waitUntil([&] { return !spoken().empty(); })) << m_app->describe();
            // The sentence of the last line, after the separator that comes before every line
            // but the first.
            EXPECT_EQ(spoken(), ". 3 is 3\n");
            break;
        case Effect::JumpsAnswers:
            closeMenus(x(), input(), *m_app);
            EXPECT_EQ(answerColumnInk(m_documentA), 0) << "a.numbera's answers stayed";
            screenshot("menu-target-JumpAnswers-a");
            EXPECT_GT(answerColumnInk(m_documentB), 0) << "b.numbera's answers jumped";
            screenshot("menu-target-JumpAnswers-b");
            break;
        case Effect::ShowsPalette: {
            // The palette shows beside its document while that one is in front.
            const auto paletteOf = [&](const WindowInfo& document) {
                return m_app->waitForWindow(
                    [&](const WindowInfo& w) {
                        return w.title == "Answer Palette" && w.viewable &&
                               w.transientFor == document.id;
                    },
                    5);
            };
            ASSERT_TRUE(activate(*m_app, m_documentA.id)) << m_app->describe();
            EXPECT_TRUE(paletteOf(m_documentA))
                << "no palette for a.numbera: " << m_app->describe();
            screenshot("menu-target-ShowAnswerPalette-a");
            ASSERT_TRUE(activate(*m_app, m_documentB.id)) << m_app->describe();
            EXPECT_FALSE(paletteOf(m_documentB)) << "a palette for b.numbera";
            break;
        }
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(DocumentCommands, MenuTargets, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<TargetRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
