// Long documents and costly lines as a user meets them: the total in the statistics bar kept
// right through edits of a long document, answers jumped into the text of thousands of lines,
// a line whose evaluation is long or past its budget typed among others, and a file holding a
// line of a million characters opened and typed into, or such a line and thousands of lines
// pasted. None may freeze the window; every
// answer and every line is kept.
#include <algorithm>
#include <chrono>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

std::string withoutCommas(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

class CostlyContent : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    // Whether the bar shows its statistic, its label written left of the answer column: a long
    // document opens before its answers are in, the bar showing only its name meanwhile, at
    // the answer column.
    bool statisticShown(const WindowInfo& window) {
        const int left = answerColumnLeft(window);
        if (left <= 60) return false;
        // The rows of its text, where the menu is clicked open, left of where the name starts.
        const QImage bar =
            x().capture({left - 60, window.client.y + window.client.height - 14, 36, 5});
        for (int y = 0; y < bar.height(); ++y)
            for (int x = 0; x < bar.width(); ++x)
                if (qGray(bar.pixel(x, y)) < 110) return true;
        return false;
    }
    // The statistic the bar shows, as its menu's last item copies it.
    std::string copiedStatistic(const WindowInfo& window) {
        const int left = answerColumnLeft(window);
        EXPECT_GT(left, 0) << screenshot("costly-no-answer-column", &window);
        const Point button{left - 30, window.client.y + window.client.height - 12};
        return withoutCommas(clipboardAfter([&] {
            input().click(button);
            waitFor(0.8);
            input().key("Up");
            input().key("Return");
        }));
    }
};

// Keys in a long document used to wait for the total summed again from its first line; the
// total follows every edit (a digit, a new line, a line removed) and is right after each.
TEST_F(CostlyContent, TheTotalFollowsEditsOfALongDocument) {
    // 2500 times 2.5 + 3 + 1/4, and a last line of 3: 14,378.
    constexpr int kLines = 10000;
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
        const int kind = i % 4;
        lines.push_back(kind == 0 ? "notes" : kind == 1 ? "2.5" : kind == 2 ? "3" : "1/4");
    }
    lines.push_back("3");
    const std::string path = home().writeDocument("total.numbera", lines);
    auto app = launch({{path}});
    WindowInfo window = activeWindowTitled(*app, "total.numbera");
    ASSERT_TRUE(waitUntil([&] { return answerColumnLeft(window) > 0; }, 30)) << app->describe();
    secondsUntilResponsive(*app, 20);
    ASSERT_TRUE(waitUntil([&] { return statisticShown(window); }, 60))
        << screenshot("costly-no-statistic", &window);
    EXPECT_EQ(copiedStatistic(window), "14378");

    // At the end: a new line of 7, a digit added to the line above it (3 becomes 39), a line
    // added and removed again; at the start: a digit before an answer (2.5 becomes 12.5).
    activate(*app, window.id);
    input().key("ctrl+End");
    input().type("\n7");
    input().key("Up");
    input().key("End");
    input().type("9");
    input().key("ctrl+End");
    input().type("\n100");
    input().key("BackSpace", 4);
    input().key("ctrl+Home");
    input().key("Down");
    input().type("1");
    ASSERT_TRUE(app->waitForTitle("total.numbera*", 30)) << app->describe();
    secondsUntilResponsive(*app, 20);
    waitFor(0.5);
    screenshot("costly-total-after-edits", &window);
    EXPECT_EQ(copiedStatistic(window), "14431") << app->describe();
    input().key("ctrl+q");
    answerQuestion(*app, "d");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Jumping the answers of thousands of lines into the text once took most of a minute, the
// time growing with the square of the count.
TEST_F(CostlyContent, AnswersOfThousandsOfLinesJumpIntoTheTextAtOnce) {
    constexpr int kLines = 5000;
    std::vector<std::string> lines;
    std::string expected;
    for (int i = 0; i < kLines; ++i) {
        const int n = i % 50;
        lines.push_back(std::to_string(n) + " * 2");
        expected += std::to_string(n) + " * 2 = " + std::to_string(2 * n) + "\n";
    }
    expected.pop_back();
    const std::string path = home().writeDocument("jump.numbera", lines);
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "jump.numbera");
    secondsUntilResponsive(*app, 20);
    // Edit ▸ Jump Answers into Text.
    input().key("ctrl+End");
    chooseFromMenu({"Edit", "Jump Answers into Text"});
    const double seconds = secondsUntilResponsive(*app, 20);
    std::cout << "answers of " << kLines << " lines jumped: responsive after " << seconds << " s\n";
    screenshot("costly-answers-jumped", &window);
    EXPECT_EQ(clipboardAfter(
                  [&] {
                      input().key("ctrl+a");
                      input().key("ctrl+c");
                  },
                  60),
              expected);
    // Showing the answers edited nothing: quitting asks no question.
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// A line whose answer takes long (a logarithm of a number of a million digits), and one whose
// evaluation would take minutes, typed among other lines: the first answers, the second
// answers an error once past its budget, and the keys typed after them go straight in.
TEST_F(CostlyContent, ACostlyLineNeitherFreezesTheWindowNorHoldsUpTyping) {
    const std::string path = home().writeDocument("costly.numbera", {"1 + 1"});
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "costly.numbera");
    input().key("ctrl+End");
    input().type("\nlog(1e999999 + 1)\n");
    std::string runaway = "(1e999999+1-1e999999)";
    for (int i = 0; i < 300; ++i) runaway += "+(1e999999+1-1e999999)";
    x().setSelectionText(Selection::clipboard, runaway);
    input().key("ctrl+v");
    input().type("\n2 + 3");
    const double seconds = secondsUntilResponsive(*app, 20);
    std::cout << "costly lines typed: responsive after " << seconds << " s\n";
    ASSERT_TRUE(app->waitForTitle("costly.numbera*", 30)) << app->describe();
    screenshot("costly-lines", &window);
    const std::string saved = savedWithCtrlS(*app, path, "costly.numbera");
    EXPECT_NE(saved.find("1 + 1 = 2\nlog(1e999999 + 1) = 999,999\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n2 + 3 = 5\n"), std::string::npos) << saved;
    // The runaway line is kept as typed, without an answer.
    EXPECT_NE(saved.find(runaway + "\n"), std::string::npos);
    EXPECT_EQ(saved.find(runaway + " ="), std::string::npos);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// A file holding a line of a million characters once took minutes before any window showed,
// and a second a key in such a line: every row of it was found by looking for the end of its
// one long word.
TEST_F(CostlyContent, ADocumentWithALineOfAMillionCharactersOpensAndTakesKeys) {
    std::string longLine;
    while (longLine.size() < 999000) longLine += "12+";
    const std::string path = home().writeDocument("long.numbera", {"1 + 1", longLine, "3"});
    auto app = launch({{path}});
    const auto start = std::chrono::steady_clock::now();
    const WindowInfo window = activeWindowTitled(*app, "long.numbera");
    const double seconds =
        secondsUntilResponsive(*app, 60) +
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "a line of " << longLine.size() << " characters: window responsive after "
              << seconds << " s\n";
    screenshot("costly-long-line-opened", &window);
    // A key at the start of the long line, then at the end of the document.
    input().key("ctrl+Home");
    input().key("Down");
    input().type("4");
    input().key("ctrl+End");
    input().type("+4");
    ASSERT_TRUE(app->waitForTitle("long.numbera*", 60)) << app->describe();
    secondsUntilResponsive(*app, 60);
    screenshot("costly-long-line-typed", &window);
    const std::string saved = savedWithCtrlS(*app, path, "long.numbera");
    EXPECT_EQ(saved.rfind("1 + 1 = 2\n4" + longLine + "\n", 0), 0u)
        << saved.size() << ": " << saved.substr(0, 40);
    EXPECT_NE(saved.find("\n3+4 = 7\n"), std::string::npos) << saved.substr(saved.size() - 200);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(60)) << app->describe();
}

// A line of a megabyte pasted once held the window for minutes (laid out as words before it
// wrapped anywhere), and thousands of lines were rewritten one by one after they went in. The
// window takes keys after each paste, and the file keeps what was pasted, with its answers.
TEST_F(CostlyContent, AMegabyteLineAndThousandsOfLinesPastedLeaveTheWindowFree) {
    std::string longLine;
    for (int i = 0; i < 500000; ++i) longLine += "1+";
    const std::string path = home().writeDocument("pasted.numbera", {"3*4"});
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "pasted.numbera");
    input().key("ctrl+End");
    input().key("Return");
    x().setSelectionText(Selection::clipboard, longLine);
    input().key("ctrl+v");
    ASSERT_TRUE(app->waitForTitle("pasted.numbera*", 60)) << app->describe();
    secondsUntilResponsive(*app, 60);
    screenshot("costly-long-line-pasted", &window);
    // Keys on the long line and after it.
    input().type("1");
    input().key("Return");
    input().type("2*3");
    secondsUntilResponsive(*app, 60);
    std::string saved = savedWithCtrlS(*app, path, "pasted.numbera");
    EXPECT_EQ(saved, "3*4 = 12\n" + longLine + "1\n2*3 = 6\n")
        << saved.size() << ": " << saved.substr(0, 40) << "…" << saved.substr(saved.size() - 40);

    // Thousands of lines, some of them referring to others in their stored form, the way a
    // file holds them.
    std::string lines;
    for (int i = 1; i <= 3000; ++i)
        lines += "\n" + std::to_string(i) + (i % 3 ? " * 2" : " + (___rel_line(-1))");
    x().setSelectionText(Selection::clipboard, lines);
    input().key("ctrl+v");
    ASSERT_TRUE(app->waitForTitle("pasted.numbera*", 60)) << app->describe();
    secondsUntilResponsive(*app, 60);
    screenshot("costly-lines-pasted", &window);
    saved = withoutCommas(savedWithCtrlS(*app, path, "pasted.numbera"));
    // Line 3 refers to line 2 (4), line 3000 to line 2999 (5,998).
    EXPECT_NE(saved.find("\n2*3 = 6\n1 * 2 = 2\n2 * 2 = 4\n3 + 4 = 7\n"), std::string::npos)
        << saved.substr(0, 200);
    const std::string last = "\n2999 * 2 = 5998\n3000 + 5998 = 8998\n";
    EXPECT_EQ(saved.substr(saved.size() - std::min(saved.size(), last.size())), last);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 3003);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(60)) << app->describe();
}

}  // namespace
