// An Alt chord that names no menu and no button means nothing, and types nothing, in every field
// the user types into, not only the calculation text: "1", Alt+P, Alt+J, "2" leave "12", as the
// field's own copy of its whole text reads. The calculation text has its own case (it may
// replace the chord by a keystroke replacement first); the field that records a keystroke for a
// replacement takes every chord, as it must.
#include <functional>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class AltChordsCase : public NumberaDesktopTest {
  public:
    void menu(const std::vector<std::string>& titles) { chooseFromMenu(titles); }
    void press(const std::string& chord) { input().key(chord); }
    // The Numbers window's "+", once the window shows.
    void clickAddInNumbers(App& app) {
        const auto numbers = app.waitForTitle("Numbers", 20);
        if (!numbers) return;
        waitFor(0.8);
        if (const auto add = numbersAddButton(*numbers)) input().click(*add);
    }
};

struct AltChordField {
    std::string name;
    // Puts the keys in the field, from the active document window.
    std::function<void(AltChordsCase&, App&)> open;
    // The Numbers window's pane, for the fields there.
    std::string numeralsPane = "NBConstantsPane";
};

std::ostream& operator<<(std::ostream& out, const AltChordField& field) {
    return out << field.name;
}

class AltChords : public AltChordsCase, public ::testing::WithParamInterface<AltChordField> {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBMathKeyEnabled", "false");
        home().setSetting("NBSelectedNumeralsPane", GetParam().numeralsPane);
    }
};

TEST_P(AltChords, TypeNothingInTheField) {
    const std::string path = home().writeDocument("chords.numbera", {"12"});
    auto app = launch({{path}});
    const WindowInfo document = placedWindow(*app, "chords.numbera", {80, 80, 700, 400});
    ASSERT_NE(document.id, 0u);
    GetParam().open(*this, *app);
    waitFor(1.0);
    input().type("1");
    input().key("alt+p");
    input().key("alt+j");
    input().type("2");
    waitFor(0.3);
    screenshot("alt-chords-" + GetParam().name);
    const std::string field = clipboardAfter([&] {
        input().key("ctrl+a");
        input().key("ctrl+c");
    });
    EXPECT_EQ(field, "12") << app->describe();
    input().key("Escape");
    waitFor(0.5);
    input().key("ctrl+q");
    if (app->waitForWindow([](const WindowInfo& w) { return w.hasState("MODAL"); }, 3))
        input().key("d");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

const AltChordField kFields[] = {
    {"find", [](AltChordsCase& test, App&) { test.press("ctrl+f"); }},
    {"replace",
     [](AltChordsCase& test, App&) {
         test.press("ctrl+f");
         waitFor(0.8);
         test.press("Tab");
     }},
    // Window ▸ Numbers, its "+": a new variable's name is open for editing.
    {"variable-name",
     [](AltChordsCase& test, App& app) {
         test.menu({"Window", "Numbers"});
         test.clickAddInNumbers(app);
     }},
    // The add-stock sheet's ticker field.
    {"stock-ticker",
     [](AltChordsCase& test, App& app) {
         test.menu({"Window", "Numbers"});
         test.clickAddInNumbers(app);
     },
     "NBStocksPane"},
};

INSTANTIATE_TEST_SUITE_P(EveryField, AltChords, ::testing::ValuesIn(kFields), CaseName());

}  // namespace
