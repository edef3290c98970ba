// Keys in the middle of a long working document (WorkingDocument.h: variables, references
// relative and absolute, money and units): Return at the end of a line that lines below refer
// to, Backspace joining the next line to it, Replace All of a word on a line in twenty, and
// Ctrl+Z of each. After every key the window
// answers the window manager, every answer it shows is the one the same document's lines,
// edited in a file of their own and read afresh by the previewer, answer, and the saved file
// holds exactly those lines, each reference naming the line it named before the key.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DesktopTestSupport.h"
#include "TextGeometry.h"
#include "WorkingDocument.h"

namespace {

using namespace Desktop;

// Long enough that a line's place is found, not scrolled to, and every check of it reads a
// hundred and fifty weeks of answers; the edits pass on a document of 10,000 lines as well.
constexpr int kLines = 3000;
// Long enough that an edit's own pass leaves most of the lines it reaches to later slices.
constexpr int kLongLines = 12000;
// The line the keys go to is found by this word: a calculation that lines below refer to.
constexpr const char* kMarker = "midpoint";
int markedLine(int count) {
    return WorkingDocument::lineInTheMiddle(count, WorkingDocument::kReadCalculationLine);
}
const int kMarked = markedLine(kLines);

std::vector<std::string> workingDocument(int count = kLines) {
    std::vector<std::string> lines = WorkingDocument::lines(count);
    lines[static_cast<size_t>(markedLine(count))] = std::string(kMarker) + ": 41 * 3 + 4";
    return lines;
}

// The rows of pixels of a picture of the answer column that hold dark ink: an answer's glyphs.
std::vector<bool> inkedRows(const QImage& column) {
    std::vector<bool> rows(static_cast<size_t>(column.height()), false);
    for (int y = 0; y < column.height(); ++y) {
        int ink = 0;
        for (int x = 0; x < column.width(); ++x) ink += column.pixelColor(x, y).lightness() < 110;
        rows[static_cast<size_t>(y)] = ink >= 2;
    }
    return rows;
}

// The runs of rows where both pictures hold ink: the answers that showed before the key and
// show once it settled, which lines of text with answers cover whether the key's change to
// the text shows yet or not. A run as its first row and its end.
std::vector<std::pair<int, int>> answersInBoth(const std::vector<bool>& a,
                                               const std::vector<bool>& b) {
    std::vector<std::pair<int, int>> runs;
    for (size_t y = 0; y < a.size() && y < b.size(); ++y) {
        if (!(a[y] && b[y])) continue;
        if (!runs.empty() && runs.back().second == static_cast<int>(y))
            ++runs.back().second;
        else
            runs.emplace_back(static_cast<int>(y), static_cast<int>(y) + 1);
    }
    return runs;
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

// The document without lines `at` and `at + 1` (no line refers to either).
std::vector<std::string> withoutTwoLines(const std::vector<std::string>& lines, long at) {
    std::vector<std::string> moved =
        withReferencesFollowing(lines, [at](long i) { return i > at + 1 ? i - 2 : i; });
    moved.erase(moved.begin() + at, moved.begin() + at + 2);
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
        m_path = home().writeDocument(kTitle, workingDocument(lineCount()));
    }
    virtual int lineCount() const { return kLines; }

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

    // The text of the caret's line, as the user copies it (Home, Shift+End, Ctrl+C); the caret
    // is left at the line's end.
    std::string lineAtCaret() {
        input().key("Home");
        input().key("shift+End");
        std::string line = clipboardAfter([&] { input().key("ctrl+c"); }, 10);
        input().key("End");
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return line;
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

// Return after a line that lines below refer to, undone and redone: the redo leaves the caret
// on the new line, as the Return did, not on a line below whose references the Return
// rewrote, so the 9 typed next goes to the new line.
TEST_F(LongDocumentEdits, RedoneReturnLeavesTheCaretOnTheNewLine) {
    auto app = opened();
    ASSERT_NE(m_window.id, 0u);
    goToMarker(*app);
    if (HasFatalFailure()) return;
    const std::vector<std::string> original = workingDocument();

    press(*app, "Return", "long-document-return-to-redo");
    // Back at the saved text, the title has no "*".
    input().key("ctrl+z");
    EXPECT_TRUE(app->waitForTitle(kTitle, 30)) << app->describe();
    secondsUntilResponsive(*app);
    press(*app, "ctrl+shift+z", "long-document-return-redone");
    press(*app, "9", "long-document-typed-after-the-redo");
    std::vector<std::string> typed = withLineAfter(original, kMarked);
    typed[static_cast<size_t>(kMarked) + 1] = "9";
    expectDocument(*app, typed, "typed-after-the-redo");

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

// Two whole lines after the marked one, marked from the start of the first with Shift+Down
// twice and deleted with Backspace: the lines below move up two, each reference across them
// counts two fewer, and the window shows the caret beside the line that followed them, under
// the marked line. Ctrl+Z gives both back, right above the caret, still in view.
TEST_F(LongDocumentEdits, TwoLinesDeletedInTheMiddleAndTheirUndoKeepEveryAnswer) {
    auto app = opened();
    ASSERT_NE(m_window.id, 0u);
    goToMarker(*app);
    if (HasFatalFailure()) return;
    const std::vector<std::string> original = workingDocument();
    input().key("Down");
    input().key("Home");
    input().key("shift+Down", 2);

    press(*app, "BackSpace", "long-document-two-lines-deleted");
    EXPECT_TRUE(caretBesideARow("after the deletion"));
    input().key("Up");
    EXPECT_EQ(lineAtCaret(), original[static_cast<size_t>(kMarked)]);
    expectDocument(*app, withoutTwoLines(original, kMarked + 1), "two-lines-deleted");
    if (HasFatalFailure()) return;

    press(*app, "ctrl+z", "long-document-two-lines-given-back");
    // The caret after the lines given back, both right above it.
    EXPECT_TRUE(caretBesideARow("after the undo"));
    input().key("Up");
    EXPECT_EQ(lineAtCaret(), original[static_cast<size_t>(kMarked) + 2]);
    input().key("Up");
    EXPECT_EQ(lineAtCaret(), original[static_cast<size_t>(kMarked) + 1]);
    expectDocument(*app, original, "two-lines-given-back");

    EXPECT_TRUE(quitWithoutSaving(*app)) << app->describe();
}

// Replace All of "= 9" by "= 8": every week's rent is declared anew (a line in twenty) and the
// lines that read it answer anew with it. Then Ctrl+Z gives every line back in one step, and
// Ctrl+Shift+Z takes the replacement again; each time every answer the window shows is a fresh
// reading's of the lines, and the saved file holds them.
TEST_F(LongDocumentEdits, ReplaceAllAndItsUndoAndRedoKeepEveryAnswer) {
    auto app = opened();
    ASSERT_NE(m_window.id, 0u);
    const std::vector<std::string> original = workingDocument();
    std::vector<std::string> replaced = original;
    for (std::string& line : replaced)
        for (size_t at = line.find("= 9"); at != std::string::npos; at = line.find("= 9", at))
            line.replace(at, 3, "= 8");
    ASSERT_NE(replaced, original);

    input().key("ctrl+Home");
    input().key("ctrl+h");
    const auto panel = app->waitForTitle("Find", 30);
    ASSERT_TRUE(panel) << app->describe();
    ASSERT_TRUE(app->waitUntilActive(panel->id)) << app->describe();
    waitFor(0.3);
    input().type("= 9");
    input().key("Tab");
    input().type("= 8");
    // On to Replace All, and pressed.
    input().key("Tab");
    input().key("space");
    EXPECT_TRUE(app->waitForTitle(std::string(kTitle) + "*", 60)) << app->describe();
    input().key("Escape");
    ASSERT_TRUE(waitUntil([&] {
        const auto now = x().window(panel->id);
        return !now || !now->viewable;
    })) << app->describe();
    ASSERT_TRUE(activate(*app, m_window.id)) << app->describe();
    secondsUntilResponsive(*app);
    screenshot("long-document-replace-all", &m_window);
    expectDocument(*app, replaced, "replaced");
    if (HasFatalFailure()) return;

    press(*app, "ctrl+z", "long-document-replace-all-undone");
    expectDocument(*app, original, "replace-all-undone");
    if (HasFatalFailure()) return;

    press(*app, "ctrl+shift+z", "long-document-replace-all-redone");
    expectDocument(*app, replaced, "replace-all-redone");

    EXPECT_TRUE(quitWithoutSaving(*app)) << app->describe();
}

// Ten weeks copied with Ctrl+C and pasted at the end with Ctrl+V: the copy's own form carries
// every line's stored text and the lines its references name, so the pasted weeks are the
// copied ones line for line, each answering as a fresh reading of the document answers it.
TEST_F(LongDocumentEdits, CopiedWeeksPasteBackAsTheyWere) {
    auto app = opened();
    ASSERT_NE(m_window.id, 0u);
    const std::vector<std::string> original = workingDocument();
    constexpr int kCopied = 10 * WorkingDocument::kWeekLines;
    std::vector<std::string> pasted = original;
    pasted.insert(pasted.end(), original.begin() + WorkingDocument::kTopLines,
                  original.begin() + WorkingDocument::kTopLines + kCopied);
    pasted.emplace_back();

    input().key("ctrl+Home");
    input().key("Down", WorkingDocument::kTopLines);
    input().key("shift+Down", kCopied);
    input().key("ctrl+c");
    secondsUntilResponsive(*app);
    input().key("ctrl+End");
    input().key("Return");
    press(*app, "ctrl+v", "long-document-weeks-pasted");
    expectDocument(*app, pasted, "weeks-pasted");

    EXPECT_TRUE(quitWithoutSaving(*app)) << app->describe();
}

// Return in the middle of 999 lines: the line numbers gain a digit, the column beside the text
// widens and the text narrows, and Ctrl+Z gives the digit back. The text's lines keep their
// places beside their answers through both, as a fresh reading of the lines answers them.
TEST_F(LongDocumentEdits, ReturnGivingTheLineNumbersADigitAndItsUndoKeepEveryAnswer) {
    const std::vector<std::string> original = workingDocument(999);
    const long marked = markedLine(999);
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

// The keys of LongDocumentEdits on a document of twelve thousand lines, where the pass of
// each key answers a few lines and later slices the rest.
class LongDocumentSlices : public LongDocumentEdits {
  protected:
    int lineCount() const override { return kLongLines; }

    // The program with the document once its opening is through: a long document opens in
    // stages, its answers coming after its window shows, and these keys are about the slices
    // of an edit's own pass, checked against the answers the column showed before the key.
    // (Keys typed while it opens: OpeningLongDocument.)
    std::unique_ptr<App> opened() {
        auto app = LongDocumentEdits::opened();
        const std::string whole =
            "Every answer of the " + std::to_string(kLongLines) + " lines of " + kTitle + " is in";
        EXPECT_TRUE(waitUntil([&] { return app->log().find(whole) != std::string::npos; }, 300))
            << app->describe();
        return app;
    }

    // The answer column of the window as it is now: right of its divider, between the toolbar
    // and the statistics bar.
    QImage answerColumn(int left) {
        return x().capture(Desktop::Rect{left + 4, m_window.client.y + 60,
                                         m_window.client.x + m_window.client.width - left - 30,
                                         m_window.client.height - 110});
    }
    // The column once it holds still: the slices have brought every answer in.
    QImage settledColumn(int left) {
        QImage last = answerColumn(left);
        Desktop::waitUntil(
            [&] {
                Desktop::waitFor(0.7);
                QImage now = answerColumn(left);
                const bool still = now == last;
                last = std::move(now);
                return still;
            },
            60);
        return last;
    }

    // Reads the column again and again from the moment a key goes, until it has held still
    // (saved as `shot`): whenever it shows the key's change, each answer the settled column
    // shows (of those, when asked, only the answers that showed before the key as well) must
    // show there.
    void expectNoAnswerMissingAfter(const std::string& key, int left, const QImage& before,
                                    const std::string& shot, bool onlyAnswersShownBefore) {
        input().key(key);
        std::vector<QImage> seen;
        // A long edit may keep the window from drawing for a while: the looks count from the
        // first that shows it.
        auto start = std::chrono::steady_clock::now();
        for (bool shown = false; std::chrono::steady_clock::now() - start <
                                     std::chrono::milliseconds(shown ? 2500 : 60000) &&
                                 seen.size() < 300;) {
            QImage look = answerColumn(left);
            if (!shown && look == before) continue;
            if (!shown) start = std::chrono::steady_clock::now();
            shown = true;
            seen.push_back(std::move(look));
        }
        const QImage settled = settledColumn(left);
        screenshot(shot, &m_window);
        EXPECT_FALSE(settled == before) << "the " << key << " changed nothing the column shows";
        const std::vector<std::pair<int, int>> answers =
            answersInBoth(inkedRows(onlyAnswersShownBefore ? before : settled), inkedRows(settled));
        EXPECT_GE(answers.size(), 5u) << "too few answers show to check";
        size_t changed = 0;
        for (size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] == before) continue;
            ++changed;
            const std::vector<bool> ink = inkedRows(seen[i]);
            int missing = 0;
            for (const auto& [from, to] : answers) {
                bool shown = false;
                for (int y = from; y < to && !shown; ++y) shown = ink[static_cast<size_t>(y)];
                missing += !shown;
            }
            if (missing) {
                const std::string name = shot + "-missing-answers";
                Desktop::saveScreenshot(seen[i], name);
                ADD_FAILURE() << missing << " answers of the " << answers.size()
                              << " in the column are missing " << i << " looks after " << key
                              << " (" << name << ".png)";
                break;
            }
        }
        EXPECT_GT(changed, 0u) << "no look saw the " << key;
    }
};

class LongDocumentUndo : public LongDocumentSlices,
                         public testing::WithParamInterface<const char*> {};

// Ctrl+Z of a key in the middle of the long document: from the moment the undo shows, every
// line whose answer showed before the key and shows once all is settled keeps showing it.
// The lines the undo brings back are read again, and only a few of them are answered within
// the key's own pass: the others must show the answer they have until theirs comes, never
// a blank.
TEST_P(LongDocumentUndo, AnswersShowAtOnceAfterCtrlZ) {
    const std::string key = GetParam();
    auto app = opened();
    ASSERT_NE(m_window.id, 0u);
    goToMarker(*app);
    if (HasFatalFailure()) return;
    if (key == "BackSpace") {
        input().key("Down");
        input().key("Home");
    }
    const int left = answerColumnLeft(m_window);
    ASSERT_GT(left, 0) << screenshot("long-document-undo-no-answer-column", &m_window);

    press(*app, key, "long-document-undo-" + key + "-pressed");
    const QImage edited = settledColumn(left);
    screenshot("long-document-undo-" + key + "-settled", &m_window);

    // The undo, and the column read again and again from the moment the key goes.
    expectNoAnswerMissingAfter("ctrl+z", left, edited, "long-document-undo-" + key + "-undone",
                               true);

    EXPECT_TRUE(quitWithoutSaving(*app)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(Keys, LongDocumentUndo, testing::Values("BackSpace", "Return"),
                         casesNamedBy([](const char* key) { return std::string(key); }));

// Several hundred lines of the long document copied and pasted below themselves: the window
// scrolls to the paste's end, and every pasted line it shows there shows its answer from the
// moment the paste shows, none left blank for a later slice.
TEST_F(LongDocumentSlices, PastedLinesInViewShowTheirAnswersAtOnce) {
    auto app = opened();
    ASSERT_NE(m_window.id, 0u);
    goToMarker(*app);
    if (HasFatalFailure()) return;
    const int left = answerColumnLeft(m_window);
    ASSERT_GT(left, 0) << screenshot("long-document-paste-no-answer-column", &m_window);
    input().key("Home");
    input().key("shift+Down", 300);
    input().key("ctrl+c");
    input().key("Home");
    secondsUntilResponsive(*app);
    const QImage before = settledColumn(left);

    expectNoAnswerMissingAfter("ctrl+v", left, before, "long-document-paste-settled", false);
    EXPECT_TRUE(app->waitForTitle(std::string(kTitle) + "*", 30)) << app->describe();

    EXPECT_TRUE(quitWithoutSaving(*app)) << app->describe();
}

}  // namespace
