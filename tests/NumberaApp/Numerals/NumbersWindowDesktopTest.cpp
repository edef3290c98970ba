// The Numbers window as the user drives it: its "+" button sits at the left of the panel side
// and opens the new variable's name for typing; a value set there and undone there shows at
// once in the statistics bar of a document that uses the variable, without a keystroke in the
// document; a right-click on a row that is not selected removes it with the selection.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class NumbersWindowDesktop : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBStatisticsBarVisible", "true");
    }

    // Window ▸ Numbers.
    WindowInfo openNumbers(App& app, const std::string& documentTitle) {
        chooseFromMenu({"Window", "Numbers"});
        return activeWindowOtherThan(app, documentTitle);
    }

    // A new variable named and given a value, all from the keyboard once "+" is clicked.
    void addVariable(const WindowInfo& numbers, const std::string& name, const std::string& value) {
        const auto add = numbersAddButton(numbers);
        ASSERT_TRUE(add) << screenshot("numbers-no-category-list", &numbers);
        input().click(*add);
        waitFor(0.6);
        screenshot("numbers-name-open-for-" + name);
        input().type(name + "\n");
        waitFor(0.3);
        input().key("Right");
        input().key("F2");
        waitFor(0.3);
        input().type(value + "\n");
        waitFor(0.3);
    }

    // The statistics bar of the document: its bottom 20 rows.
    QImage statisticsBar(const WindowInfo& window) {
        const Rect bar{window.client.x, window.client.y + window.client.height - 21,
                       window.client.width, 20};
        return x().capture(bar);
    }

    std::string variablesFile() {
        std::ifstream in(home().dataFolder() + "/Variables.plist");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(NumbersWindowDesktop, AVariableAddedNamedSetAndUndoneShowsInTheStatisticsAtOnce) {
    const std::string path = home().writeDocument("rate.numbera", {"1"});
    auto app = launch({{path}});
    WindowInfo document = activeWindowTitled(*app, "rate.numbera");
    x().moveResize(document.id, {10, 40, 600, 420});
    waitFor(0.5);
    if (const auto now = x().window(document.id)) document = *now;

    const WindowInfo numbers = openNumbers(*app, "rate.numbera");
    x().moveResize(numbers.id, {630, 40, 640, 440});
    waitFor(0.8);
    const WindowInfo shown = *x().window(numbers.id);
    screenshot("numbers-window-add-button", &shown);
    addVariable(shown, "rate", "220");
    screenshot("numbers-window-variable-added", &shown);

    // The document uses it; its statistic is the total of its lines.
    ASSERT_TRUE(activate(*app, document.id)) << app->describe();
    input().key("ctrl+End");
    input().type("\nrate");
    waitFor(1.0);
    ASSERT_TRUE(activate(*app, numbers.id)) << app->describe();
    waitFor(0.8);
    const QImage at221 = statisticsBar(document);
    screenshot("numbers-statistic-221", &document);

    // A new value in the Numbers window: the document's bar changes with no key pressed in it.
    input().key("Right");
    input().key("F2");
    waitFor(0.3);
    input().type("185\n");
    EXPECT_TRUE(waitUntil([&] { return statisticsBar(document) != at221; }, 20))
        << "the statistics bar kept its old value: " << app->describe();
    screenshot("numbers-statistic-after-new-value", &document);
    // Undone in the Numbers window: the bar shows the first total again.
    input().key("ctrl+z");
    EXPECT_TRUE(waitUntil([&] { return statisticsBar(document) == at221; }, 20))
        << "the statistics bar did not follow the undo: " << app->describe();
    screenshot("numbers-statistic-after-undo", &document);

    // The Edit menu names what it undoes; opened (not chosen from) for the reviewer.
    EXPECT_TRUE(openMenuFromKeyboard(1)) << app->describe();
    screenshot("numbers-edit-menu-undo-title");
    input().key("Escape");
    input().key("Escape");

    ASSERT_TRUE(activate(*app, document.id)) << app->describe();
    input().key("ctrl+s");
    EXPECT_TRUE(
        app->waitForWindow([](const WindowInfo& w) { return w.title == "rate.numbera"; }, 20))
        << app->describe();
    input().key("ctrl+q");
    ASSERT_TRUE(app->waitForExit(30)) << app->describe();
    const std::string saved = variablesFile();
    EXPECT_NE(saved.find("<string>rate</string>"), std::string::npos) << saved;
    EXPECT_EQ(home().previewText(path), "1 = 1\nrate = 220\n");
}

TEST_F(NumbersWindowDesktop, ARightClickOnAnotherRowRemovesItWithTheSelection) {
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    const WindowInfo numbers = openNumbers(*app, "Untitled");
    x().moveResize(numbers.id, {100, 60, 700, 440});
    waitFor(0.8);
    const WindowInfo shown = *x().window(numbers.id);
    addVariable(shown, "first", "1");
    addVariable(shown, "second", "2");
    addVariable(shown, "third", "3");
    // "third" is selected now; "first" is two rows above it.
    const std::vector<std::string> before = numbersRows(shown, [](const auto& rows) {
        return std::find(rows.begin(), rows.end(), "third") != rows.end();
    });
    const Accessible first = shownElement(shown, ATSPI_ROLE_TABLE_CELL, "first");
    ASSERT_TRUE(first) << ::testing::PrintToString(before) << " "
                       << screenshot("numbers-no-first-row", &shown);
    const Point firstRow = first.extents().center();
    rightClickForMenu(firstRow);
    screenshot("numbers-right-click-menu");
    input().key("Down");
    input().key("Return");
    waitFor(0.8);
    screenshot("numbers-after-removing", &shown);
    // The window shows what is kept: "second" without the rows removed.
    const std::vector<std::string> after = numbersRows(shown, [](const auto& rows) {
        return std::find(rows.begin(), rows.end(), "first") == rows.end();
    });
    EXPECT_EQ(std::count(after.begin(), after.end(), "first") +
                  std::count(after.begin(), after.end(), "third"),
              0)
        << ::testing::PrintToString(after);
    EXPECT_EQ(std::count(after.begin(), after.end(), "second"), 1)
        << ::testing::PrintToString(after);

    input().key("ctrl+q");
    ASSERT_TRUE(app->waitForExit(30)) << app->describe();
    const std::string saved = variablesFile();
    EXPECT_EQ(saved.find("<string>first</string>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("<string>third</string>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<string>second</string>"), std::string::npos) << saved;
}

TEST_F(NumbersWindowDesktop, CtrlASelectsEveryRowAndEscapeClosesTheWindow) {
    const std::string path = home().writeDocument("all.numbera", {"1"});
    auto app = launch({{path}});
    const WindowInfo document = activeWindowTitled(*app, "all.numbera");
    const WindowInfo shown = openNumbersWindow(*app, {630, 40, 640, 440});
    addVariable(shown, "first", "1");
    addVariable(shown, "second", "2");
    // Every row, then Delete: none is left.
    input().key("ctrl+a");
    waitFor(0.5);
    screenshot("numbers-every-row-selected", &shown);
    input().key("Delete");
    waitFor(0.5);
    screenshot("numbers-every-row-deleted", &shown);
    const std::vector<std::string> left =
        numbersRows(shown, [](const auto& rows) { return rows.empty(); });
    EXPECT_TRUE(left.empty()) << "rows left: " << ::testing::PrintToString(left);
    // Escape closes the window; the document is the user's again.
    input().key("Escape");
    EXPECT_TRUE(waitUntil([&] {
        const auto now = x().window(shown.id);
        return !now || !now->viewable;
    })) << "Escape left the Numbers window open: "
        << app->describe();
    EXPECT_TRUE(app->waitUntilActive(document.id)) << app->describe();
    input().key("ctrl+q");
    ASSERT_TRUE(app->waitForExit(30)) << app->describe();
    const std::string saved = variablesFile();
    EXPECT_EQ(saved.find("<string>first</string>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("<string>second</string>"), std::string::npos) << saved;
}

// Escape in a cell being edited ends the edit and leaves the window; the next Escape closes it.
TEST_F(NumbersWindowDesktop, EscapeInAnEditedCellEndsTheEditOnly) {
    const std::string path = home().writeDocument("cell.numbera", {"1"});
    auto app = launch({{path}});
    activeWindowTitled(*app, "cell.numbera");
    const WindowInfo shown = openNumbersWindow(*app, {630, 40, 640, 440});
    addVariable(shown, "kept", "5");
    // The value's editor open, a new value typed, then Escape: the old value stays.
    input().key("F2");
    waitFor(0.3);
    input().type("77");
    input().key("Escape");
    waitFor(1.0);
    screenshot("numbers-cell-edit-escaped", &shown);
    const auto now = x().window(shown.id);
    EXPECT_TRUE(now && now->viewable)
        << "Escape in the cell closed the window: " << app->describe();
    input().key("Escape");
    EXPECT_TRUE(waitUntil([&] {
        const auto later = x().window(shown.id);
        return !later || !later->viewable;
    })) << "the second Escape left the window open: "
        << app->describe();
    input().key("ctrl+q");
    ASSERT_TRUE(app->waitForExit(30)) << app->describe();
    const std::string saved = variablesFile();
    EXPECT_NE(saved.find("<string>kept</string>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("77"), std::string::npos) << saved;
}

// Under a comma decimal sign a value typed as "2,5" shows as the user typed it, a new variable's
// "1,0" too, and a document reckons with the value typed: the cell's own editor holds what the
// cell shows.
TEST_F(NumbersWindowDesktop, ValuesShowWithTheUsersDecimalSign) {
    home().setSetting("NBDecimalPointSign", ",");
    home().setSetting("NBThousandsSeperatorSign", ".");
    home().setSetting("NBSelectedNumeralsPane", "NBConstantsPane");
    const std::string path = home().writeDocument("comma.numbera", {"share * 2"});
    auto app = launch({{path}});
    const WindowInfo document = activeWindowTitled(*app, "comma.numbera");
    const WindowInfo numbers = openNumbersWindow(*app, {630, 40, 640, 440});
    // What the selected row's value cell shows, read from its editor.
    const auto shownValue = [&](const std::string& name) {
        input().key("Right");
        input().key("F2");
        waitFor(0.3);
        screenshot("numbers-comma-" + name, &numbers);
        const std::string shown = clipboardAfter([&] {
            input().key("ctrl+a");
            input().key("ctrl+c");
        });
        input().key("Escape");
        waitFor(0.3);
        return shown;
    };
    const auto add = numbersAddButton(numbers);
    ASSERT_TRUE(add);
    input().click(*add);
    waitFor(0.6);
    input().type("fresh\n");
    waitFor(0.3);
    EXPECT_EQ(shownValue("fresh"), "1,0");
    addVariable(numbers, "share", "2,5");
    EXPECT_EQ(shownValue("share"), "2,5");
    ASSERT_TRUE(activate(*app, document.id));
    input().key("ctrl+End");
    input().type("+1");
    input().key("ctrl+s");
    EXPECT_TRUE(
        app->waitForWindow([](const WindowInfo& w) { return w.title == "comma.numbera"; }, 20))
        << app->describe();
    // The variables are written at quit, locale-free; the previewer reads them there.
    input().key("ctrl+q");
    ASSERT_TRUE(app->waitForExit(30)) << app->describe();
    EXPECT_NE(variablesFile().find("<string>2.5</string>"), std::string::npos) << variablesFile();
    EXPECT_EQ(home().previewText(path), "share * 2+1 = 6\n");
}

}  // namespace
