// Keys in the middle of a long working document (WorkingDocument.h: variables, references
// relative and absolute, money and units): Return at the end of a line that lines below refer
// to, Backspace joining the next line to it, and Ctrl+Z of each. After every key the window
// answers the window manager, every answer it shows is the one the same document's lines,
// edited in a file of their own and read afresh by the previewer, answer, and the saved file
// holds exactly those lines, each reference naming the line it named before the key.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "TextGeometry.h"
#include "WorkingDocument.h"

namespace {

using namespace Desktop;

// Long enough that a line's place is found, not scrolled to, and every check of it reads a
// hundred and fifty weeks of answers; the edits pass on a document of 10,000 lines as well.
constexpr int kLines = 3000;
// The line the keys go to is found by this word: a calculation that lines below refer to.
constexpr const char* kMarker = "midpoint";
const int kMarked = WorkingDocument::lineInTheMiddle(kLines, WorkingDocument::kReadCalculationLine);

std::vector<std::string> workingDocument(int count = kLines) {
    std::vector<std::string> lines = WorkingDocument::lines(count);
    lines[static_cast<size_t>(WorkingDocument::lineInTheMiddle(
        count, WorkingDocument::kReadCalculationLine))] = std::string(kMarker) + ": 41 * 3 + 4";
    return lines;
}

// The document with an empty line after line `at`, its references following their lines.
std::vector<std::string> withLineAfter(const std::vector<std::string>& lines, long at) {
    std::vector<std::string> moved =
        withReferencesFollowing(lines, [at](long i) { return i > at ? i + 1 : i; });
    moved.insert(moved.begin() + at + 1, std::string());
    return moved;
}

// The document with line `at + 1` joined to the end of line `at` (no line refers to it).
std::vector<std::string> withLinesJoined(const std::vector<std::string>& lines, long at) {
    std::vector<std::string> moved =
        withReferencesFollowing(lines, [at](long i) { return i > at ? i - 1 : i; });
    moved[static_cast<size_t>(at)] += moved[static_cast<size_t>(at) + 1];
    moved.erase(moved.begin() + at + 1);
    return moved;
}

// The first lines that differ, both ways, for a failure message; empty when the same.
std::string firstDifferences(const std::vector<std::string>& stored,
                             const std::vector<std::string>& expected) {
    std::string out;
    if (stored.size() != expected.size())
        out += "the file holds " + std::to_string(stored.size()) + " lines, not " +
               std::to_string(expected.size()) + "\n";
    int shown = 0;
    for (size_t i = 0; i < std::max(stored.size(), expected.size()) && shown < 8; ++i) {
        const std::string kept = i < stored.size() ? stored[i] : "(no line)";
        const std::string wanted = i < expected.size() ? expected[i] : "(no line)";
        if (kept == wanted) continue;
        out += "line " + std::to_string(i + 1) + ": \"" + kept + "\", not \"" + wanted + "\"\n";
        ++shown;
    }
    return out;
}

// A failure message's first lines.
std::string firstLinesOf(const std::string& text, int count = 12) {
    size_t at = 0;
    for (int line = 0; line < count && at != std::string::npos; ++line) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? text : text.substr(0, at) + "…\n";
}

class LongDocumentEdits : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        m_path = home().writeDocument(kTitle, workingDocument());
    }

    // The program with the document, its window active.
    std::unique_ptr<App> opened() {
        auto app = launch({{m_path}});
        m_window = activeWindowTitled(*app, kTitle);
        return app;
    }

    // Where the caret blinks, found level with a row of the line numbers (within a quarter of
    // a row): the text's lines lie beside their numbers.
    std::optional<Point> caretBesideARow(const std::string& step) {
        std::optional<Point> caret = blinkingCaret(x(), m_window, 1.2);
        if (!caret) caret = blinkingCaret(x(), m_window, 3);
        if (!caret) {
            ADD_FAILURE() << "no caret blinks: " << step;
            return caret;
        }
        const std::vector<int> rows = lineRowsInView(x(), m_window, 2);
        if (rows.size() < 2 || rows[1] <= rows[0]) {
            ADD_FAILURE() << "no rows of line numbers show: " << step;
            return caret;
        }
        int nearest = rows[1] - rows[0];
        for (int row : rows) nearest = std::min(nearest, std::abs(row - caret->y));
        EXPECT_LE(nearest, (rows[1] - rows[0]) / 4) << step << ": the caret at y " << caret->y;
        return caret;
    }

    // The document of so many lines in place of the usual one.
    void rewrite(const std::vector<std::string>& lines) {
        m_path = home().writeDocument(kTitle, lines);
    }

    // The caret at the end of the marked line, found with the find panel as a user finds it.
    void goToMarker(App& app) {
        input().key("ctrl+Home");
        input().key("ctrl+f");
        const auto panel = app.waitForTitle("Find", 30);
        ASSERT_TRUE(panel) << app.describe();
        ASSERT_TRUE(app.waitUntilActive(panel->id)) << app.describe();
        waitFor(0.3);
        input().type(std::string(kMarker) + "\n");
        waitFor(0.5);
        input().key("Escape");
        ASSERT_TRUE(waitUntil([&] {
            const auto now = x().window(panel->id);
            return !now || !now->viewable;
        })) << app.describe();
        ASSERT_TRUE(activate(app, m_window.id)) << app.describe();
        input().key("End");
        secondsUntilResponsive(app);
    }

    // A key, then the window as the user sees it: edited (or, back at the saved text, not),
    // answering the window manager at once.
    void press(App& app, const std::string& key, const std::string& shot) {
        secondsUntilResponsive(app);
        input().key(key);
        EXPECT_TRUE(app.waitForTitle(std::string(kTitle) + "*", 30)) << app.describe();
        secondsUntilResponsive(app);
        screenshot(shot, &m_window);
    }

    // Every answer the window shows is the previewer's for the expected lines written afresh,
    // and the file the window saves holds those lines.
    void expectDocument(App& app, const std::vector<std::string>& expected,
                        const std::string& step) {
        SCOPED_TRACE(step);
        const std::string fresh = home().writeDocument("fresh.numbera", expected);
        const auto freshLines = fileLinesFromCSV(home().previewText(fresh, "csv"));
        ASSERT_TRUE(freshLines) << "the previewer read nothing of the expected lines";
        // The window's answers, read as the saved file's check reads them, against the fresh
        // document's; the save itself is the window's.
        const ShownDocument shown = shownDocument(m_window, 120);
        EXPECT_EQ(firstLinesOf(disagreement(shown, *freshLines)), "")
            << screenshot(step + "-disagreeing", &m_window);
        ASSERT_TRUE(closeMenus(x(), input(), app)) << app.describe();
        input().key("ctrl+s");
        ASSERT_TRUE(app.waitForWindow([](const WindowInfo& w) { return w.title == kTitle; }, 60))
            << app.describe();
        const auto stored = storedExpressions(m_path);
        ASSERT_TRUE(stored) << "the saved file cannot be read";
        EXPECT_EQ(firstDifferences(*stored, expected), "");
        secondsUntilResponsive(app);
    }

    static constexpr const char* kTitle = "working.numbera";
    std::string m_path;
    WindowInfo m_window;
};

// Return at the end of a line that lines below refer to: the lines below move down one, each
// reference across the new line counts one more, and Ctrl+Z takes it all back.
TEST_F(LongDocumentEdits, ReturnInTheMiddleAndItsUndoKeepEveryAnswer) {
    auto app = opened();
    ASSERT_NE(m_window.id, 0u);
    goToMarker(*app);
    if (HasFatalFailure()) return;
    const std::vector<std::string> original = workingDocument();

    press(*app, "Return", "long-document-return-in-the-middle");
    expectDocument(*app, withLineAfter(original, kMarked), "return");
    if (HasFatalFailure()) return;

    press(*app, "ctrl+z", "long-document-return-undone");
    expectDocument(*app, original, "return-undone");

    EXPECT_TRUE(quitWithoutSaving(*app)) << app->describe();
}

// Backspace at the start of the line after it joins that line to it: the lines below move up
// one, each reference across the joined line counts one less, and Ctrl+Z takes it all back.
TEST_F(LongDocumentEdits, BackspaceJoiningInTheMiddleAndItsUndoKeepEveryAnswer) {
    auto app = opened();
    ASSERT_NE(m_window.id, 0u);
    goToMarker(*app);
    if (HasFatalFailure()) return;
    input().key("Down");
    input().key("Home");
    const std::vector<std::string> original = workingDocument();

    press(*app, "BackSpace", "long-document-lines-joined-in-the-middle");
    expectDocument(*app, withLinesJoined(original, kMarked), "joined");
    if (HasFatalFailure()) return;

    press(*app, "ctrl+z", "long-document-join-undone");
    expectDocument(*app, original, "join-undone");

    EXPECT_TRUE(quitWithoutSaving(*app)) << app->describe();
}

// Return in the middle of 999 lines: the line numbers gain a digit, the column beside the text
// widens and the text narrows, and Ctrl+Z gives the digit back. The text's lines keep their
// places beside their answers through both, as a fresh reading of the lines answers them.
TEST_F(LongDocumentEdits, ReturnGivingTheLineNumbersADigitAndItsUndoKeepEveryAnswer) {
    const std::vector<std::string> original = workingDocument(999);
    const long marked =
        WorkingDocument::lineInTheMiddle(999, WorkingDocument::kReadCalculationLine);
    rewrite(original);
    auto app = opened();
    ASSERT_NE(m_window.id, 0u);
    goToMarker(*app);
    if (HasFatalFailure()) return;
    input().key("Home");
    const std::optional<Point> lineStart = caretBesideARow("at the marked line's start");
    input().key("End");
    const std::optional<Point> before = caretBesideARow("at the marked line's end");
    ASSERT_TRUE(lineStart && before);

    press(*app, "Return", "long-document-return-gaining-a-digit");
    // The new line starts further right: the text gave the numbers' new digit room.
    const std::optional<Point> onNewLine = caretBesideARow("after the Return");
    ASSERT_TRUE(onNewLine);
    EXPECT_GT(onNewLine->x, lineStart->x);
    expectDocument(*app, withLineAfter(original, marked), "return-gaining-a-digit");
    if (HasFatalFailure()) return;

    press(*app, "ctrl+z", "long-document-digit-given-back");
    // Back at the end of the marked line, where it stood before the Return.
    const std::optional<Point> after = caretBesideARow("after the undo");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->x, before->x);
    expectDocument(*app, original, "digit-given-back");

    EXPECT_TRUE(quitWithoutSaving(*app)) << app->describe();
}

}  // namespace
