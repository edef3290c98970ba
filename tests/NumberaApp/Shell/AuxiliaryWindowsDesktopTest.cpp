// The program's small windows that float over its documents, each opened in one document, again
// there, then in another: one shows at a time. The token editor and the find panel exist once
// for the program (opening one in the second document takes the first away), the big answer
// goes when its document loses the keys, and the answer palette is one per document, staying
// while another window is in front, so that its rows can be watched from there. Escape closes
// the one of the document in front, and the keys are that document's text's again; a palette of
// the other document is still there.
#include <functional>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class AuxiliaryCase : public NumberaDesktopTest {
  public:
    void menu(const std::vector<std::string>& titles) { chooseFromMenu(titles); }
    void press(const std::string& chord) { input().key(chord); }
};

struct AuxiliaryWindow {
    std::string name;
    // Opens the window from the active document, whose second line holds a reference token.
    std::function<void(AuxiliaryCase&)> open;
    // Whether a window of the program is one of the row's.
    std::function<bool(const WindowInfo&)> isOne;
    // One for each document, staying while another is in front (else one at all).
    bool perDocument;
    // Asking for it again where it shows takes it away: a menu item that shows or hides it, or
    // a panel that any key (the menu's too) takes away.
    bool toggles = false;
};

std::ostream& operator<<(std::ostream& out, const AuxiliaryWindow& row) { return out << row.name; }

bool titled(const WindowInfo& window, const std::string& title) {
    return window.title == title && window.viewable && !window.hasState("HIDDEN");
}

const AuxiliaryWindow kWindows[] = {
    {"token-editor",
     [](AuxiliaryCase& test) {
         test.press("ctrl+Home");
         test.press("Down");
         test.press("shift+Right");
         test.press("Return");
     },
     [](const WindowInfo& w) { return titled(w, "Token Editor"); }, false},
    {"find", [](AuxiliaryCase& test) { test.press("ctrl+f"); },
     [](const WindowInfo& w) { return titled(w, "Find"); }, false},
    {"answer-palette",
     [](AuxiliaryCase& test) {
         test.menu({"View", "Show Answer Palette"});
     },
     [](const WindowInfo& w) { return titled(w, "Answer Palette"); }, true, true},
    // A panel of no window, over the others.
    {"big-answer",
     [](AuxiliaryCase& test) {
         test.menu({"View", "Show Big Answer"});
     },
     [](const WindowInfo& w) { return titled(w, "Numbera") && w.hasState("ABOVE"); }, false, true},
};

class AuxiliaryWindows : public AuxiliaryCase,
                         public ::testing::WithParamInterface<AuxiliaryWindow> {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
    size_t shown(App& app) {
        size_t count = 0;
        for (const WindowInfo& w : app.windows()) count += GetParam().isOne(w);
        return count;
    }
};

TEST_P(AuxiliaryWindows, OneAtATimeAndEscapeClosesIt) {
    const AuxiliaryWindow& row = GetParam();
    const std::string a = home().writeDocument("a.numbera", {"10", "line1 + 2"});
    const std::string b = home().writeDocument("b.numbera", {"7", "line1 * 3"});
    auto app = launch({{a, b}});
    const WindowInfo documentA = placedWindow(*app, "a.numbera", {30, 60, 600, 360});
    const WindowInfo documentB = placedWindow(*app, "b.numbera", {650, 60, 600, 360});
    ASSERT_NE(documentA.id, 0u);
    ASSERT_NE(documentB.id, 0u);

    ASSERT_TRUE(activate(*app, documentA.id)) << app->describe();
    row.open(*this);
    EXPECT_TRUE(waitUntil([&] { return shown(*app) == 1; }, 20))
        << row.name << " did not open in a.numbera: " << app->describe();
    screenshot("auxiliary-" + row.name + "-in-a");
    // Asked for again in the same document: still one.
    if (!row.toggles) {
        ASSERT_TRUE(activate(*app, documentA.id)) << app->describe();
        row.open(*this);
        waitFor(1.0);
        EXPECT_TRUE(waitUntil([&] { return shown(*app) == 1; }, 20))
            << row.name << " opened again beside itself: " << app->describe();
        screenshot("auxiliary-" + row.name + "-again-in-a");
    }

    ASSERT_TRUE(activate(*app, documentB.id)) << app->describe();
    row.open(*this);
    waitFor(1.0);
    // a.numbera's palette stays beside b.numbera's; the others move or go.
    const size_t inBoth = row.perDocument ? 2u : 1u;
    EXPECT_TRUE(waitUntil([&] { return shown(*app) == inBoth; }, 20)) << app->describe();
    screenshot("auxiliary-" + row.name + "-in-b");

    input().key("Escape");
    EXPECT_TRUE(waitUntil([&] { return shown(*app) == inBoth - 1; }, 10))
        << "Escape left " << row.name << " open: " << app->describe();
    screenshot("auxiliary-" + row.name + "-after-escape");
    // The keys are b.numbera's text's again.
    EXPECT_TRUE(app->waitUntilActive(documentB.id)) << app->describe();
    input().key("ctrl+End");
    input().type("+1");
    const std::string saved = savedWithCtrlS(*app, b, "b.numbera");
    EXPECT_NE(saved.find("+1 = 22"), std::string::npos) << saved;
    // a.numbera's own is there again with it, or is gone for good.
    ASSERT_TRUE(activate(*app, documentA.id)) << app->describe();
    waitFor(1.0);
    EXPECT_EQ(shown(*app), row.perDocument ? 1u : 0u) << app->describe();
    screenshot("auxiliary-" + row.name + "-back-in-a");
    input().key("ctrl+q");
    if (app->waitForWindow([](const WindowInfo& w) { return w.hasState("MODAL"); }, 3))
        input().key("d");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, AuxiliaryWindows, ::testing::ValuesIn(kWindows), CaseName());

}  // namespace
