// Answers as the user sees and copies them: numbers whose rounding carries into the next power
// of ten are shown as that power's number (1×10¹⁶, never 10×10¹⁵), in the answer column and in
// the answers copied from it; lines read from a file and lines typed show the same places;
// quotients typed show the unit their units leave; rows are selected as the line numbers are,
// Shift+click a run of rows and Ctrl+click one row.
#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

// A point on the answer of a line (from 0) in the answer column of the window.
Point answerRow(const Rect& client, size_t line) {
    return client.at(client.width - 90, 38 + static_cast<int>(line) * 39);
}

class Answers : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
};

TEST_F(Answers, RoundingUpShowsTheNextPowerOfTen) {
    home().setSetting("NBDefaultPrecision", "10");
    const std::vector<std::string> lines = {
        "9999999999999999",   "99999999999.99999", "99999999999999999 * 10^324",
        "999999.99999999999", "12345678901",       "2.5"};
    const std::string document = home().writeDocument("rounding.numbera", lines);
    auto app = launch({{document}});
    const WindowInfo window = activeWindowTitled(*app, "rounding.numbera");
    ASSERT_NE(window.id, 0u);
    waitFor(0.5);
    const std::string shot = screenshot("answers-rounded-up", &window);

    // The answers of every line, selected in the answer column (Shift adds a row) and copied
    // with its menu, whose first item for a selection of rows is Copy Result.
    const Rect client = window.client;
    input().click(answerRow(client, 0));
    waitFor(0.5);
    for (size_t line = 1; line < lines.size(); ++line) {
        input().click(answerRow(client, line), 1, "shift");
        waitFor(0.3);
    }
    screenshot("answers-rounded-up-selected", &window);
    EXPECT_EQ(clipboardAfter([&] {
                  rightClickForMenu(answerRow(client, lines.size() - 1));
                  input().key("Down");
                  input().key("Return");
              }),
              "1\u00D710^16\n1\u00D710^11\n1\u00D710^341\n1,000,000\n"
              "1.2345678901\u00D710^10\n2.5")
        << shot << app->describe();

    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// A line read from a file without places of its own shows the user's default places, as a
// line typed anew does; an answer those places would round to zero shows what it is.
TEST_F(Answers, LinesReadAndTypedShowTheDefaultPlacesAndNoHiddenValue) {
    const std::vector<std::string> lines = {"1/3", "1 mm in km", "0.004 * 1"};
    const std::string document = home().writeDocument("places.numbera", lines);
    auto app = launch({{document}});
    const WindowInfo window = activeWindowTitled(*app, "places.numbera");
    ASSERT_NE(window.id, 0u);
    input().key("ctrl+End");
    input().key("Return");
    input().type("2/3");
    ASSERT_TRUE(app->waitForTitle("places.numbera*", 20)) << app->describe();
    waitFor(0.5);
    const std::string shot = screenshot("answers-default-places", &window);
    // The answers of all four lines, selected row by row as a user clicks them.
    const Rect client = window.client;
    input().click(answerRow(client, 0));
    waitFor(0.5);
    for (size_t line = 1; line <= lines.size(); ++line) {
        input().click(answerRow(client, line), 1, "shift");
        waitFor(0.3);
    }
    screenshot("answers-default-places-selected", &window);
    EXPECT_EQ(clipboardAfter([&] { input().key("ctrl+c"); }),
              "0.33\n1\u00D710^-6 km\n4\u00D710^-3\n0.67")
        << shot << app->describe();
    input().key("ctrl+q");
    answerQuestion(*app, "d");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Quotients a user types show the unit their units leave: a rate of a unit written with its
// power (m³/h) is a rate as any other, and units of one kind above and below the line cancel
// (kWh / kW is a time, kWh / V a charge in ampere hours, m³ / (L/h) a time).
TEST_F(Answers, TypedQuotientsShowTheUnitTheirUnitsLeave) {
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"50 m\u00B3 / 12 m\u00B3/h", "4.17 h"}, {"50 m\u00B3 / 12 m\u00B3/h in min", "250 min"},
        {"100 L / 2 m\u00B3/h in min", "3 min"}, {"10 ft\u00B3 / 2 ft\u00B3/min", "5 min"},
        {"100 m\u00B2 / 20 m\u00B2/h", "5 h"},   {"10 kWh / 2.2 kW", "4.55 h"},
        {"10 kWh / 48 V", "208.33 A h"},         {"2 m\u00B3 / 500 L/h", "4 h"},
    };
    const std::string document = home().writeDocument("rates.numbera", {""});
    auto app = launch({{document}});
    const WindowInfo window = activeWindowTitled(*app, "rates.numbera");
    ASSERT_NE(window.id, 0u);
    std::string expected;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) input().key("Return");
        input().type(lines[i].first);
        expected += (i > 0 ? "\n" : "") + lines[i].second;
    }
    ASSERT_TRUE(app->waitForTitle("rates.numbera*", 20)) << app->describe();
    waitFor(0.5);
    const std::string shot = screenshot("answers-units-that-reduce", &window);
    // The answers of every line, selected row by row as a user clicks them.
    input().click(answerRow(window.client, 0));
    waitFor(0.5);
    for (size_t line = 1; line < lines.size(); ++line) {
        input().click(answerRow(window.client, line), 1, "shift");
        waitFor(0.3);
    }
    screenshot("answers-units-that-reduce-selected", &window);
    EXPECT_EQ(clipboardAfter([&] { input().key("ctrl+c"); }), expected) << shot << app->describe();
    input().key("ctrl+q");
    answerQuestion(*app, "d");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Ctrl+C in the answer column copies the selected answers, not the text's selection.
TEST_F(Answers, CtrlCInTheAnswerColumnCopiesTheSelectedAnswer) {
    const std::string document = home().writeDocument("copy.numbera", {"12*3", "1/4"});
    auto app = launch({{document}});
    const WindowInfo window = activeWindowTitled(*app, "copy.numbera");
    waitFor(0.5);
    input().click(answerRow(window.client, 1));
    EXPECT_EQ(clipboardAfter([&] { input().key("ctrl+c"); }), "0.25")
        << screenshot("answers-ctrl-c", &window);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Shift+click selects the rows from the last row clicked without Shift to the one clicked, as
// the line numbers do; Ctrl+click adds or takes away that one row. The selection after each
// click is copied with Ctrl+C.
TEST_F(Answers, ShiftClickSelectsTheRowsBetweenAndCtrlClickOneRow) {
    const std::string document =
        home().writeDocument("rows.numbera", {"1", "2", "3", "4", "5", "6"});
    auto app = launch({{document}});
    const WindowInfo window = activeWindowTitled(*app, "rows.numbera");
    ASSERT_NE(window.id, 0u);
    waitFor(0.5);
    struct Click {
        const char* name;
        size_t line;
        const char* modifiers;
        const char* copied;
    };
    const std::vector<Click> clicks = {
        {"a plain click selects its row", 1, "", "2"},
        {"shift below the anchor", 4, "shift", "2\n3\n4\n5"},
        {"shift again, above the same anchor", 0, "shift", "1\n2"},
        {"ctrl adds one row", 3, "ctrl", "1\n2\n4"},
        {"ctrl takes one row away", 1, "ctrl", "1\n4"},
        {"shift from the row ctrl clicked last", 5, "shift", "2\n3\n4\n5\n6"},
        {"a plain click again selects its row alone", 2, "", "3"},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.name);
        input().click(answerRow(window.client, click.line), 1, click.modifiers);
        waitFor(0.3);
        const std::string shot =
            screenshot("answers-rows-clicked-" + std::to_string(&click - &clicks[0]), &window);
        EXPECT_EQ(clipboardAfter([&] { input().key("ctrl+c"); }), click.copied) << shot;
    }
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
