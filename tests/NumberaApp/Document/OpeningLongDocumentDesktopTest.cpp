// Opening a long document on a real desktop: the window shows its text while the answers of
// the lines further down are still being worked out, the text takes keys at once, and an edit
// at the top made meanwhile reaches every line that reads it: once all is in, each answer the
// window shows is the one the previewer reads from the saved file. So too for a document whose
// every line holds dozens of references to the first. A document of a hundred thousand lines
// shows its first lines and takes a key before its lines are all linked and answered.
#include <QImage>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

constexpr int kLines = 20000;

// A variable at the top, then lines that read it, lines that read the line above, lines with
// functions and lines with units, over and over.
std::vector<std::string> longDocument(int count = kLines) {
    std::vector<std::string> lines{"a = 1"};
    for (int i = 1; i < count; ++i) {
        switch (i % 4) {
            case 1:
                lines.push_back("a * 3");
                break;
            case 2:
                lines.push_back("(___rel_line(-1)) + 1");
                break;
            case 3:
                lines.push_back("sqrt(" + std::to_string(i) + ") + sin(" + std::to_string(i) +
                                ")^2");
                break;
            default:
                lines.push_back(std::to_string(i % 500) + " km in miles");
                break;
        }
    }
    return lines;
}

class OpeningLongDocument : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
    // Edit ▸ Copy Result of the line with the caret, clicked where the menu shows it (the keys
    // that walk a menu skip its disabled items, which depend on the session); what it copied.
    std::string copiedResultOfCurrentLine(const WindowInfo& window) {
        return clipboardAfter([&] { clickEditMenuItem(window, kEditMenuCopyResult); });
    }
    // The first line's last character typed over with the text, at once after opening; the
    // window's title then tells of the edit.
    void typeOverTheEndOfTheFirstLine(App& app, const std::string& title, const std::string& text) {
        input().key("ctrl+Home");
        input().key("End");
        input().key("BackSpace");
        input().type(text);
        ASSERT_TRUE(app.waitForTitle(title + "*", 30)) << app.describe();
    }
};

TEST_F(OpeningLongDocument, TheTextTakesKeysAtOnceAndEveryAnswerComesRight) {
    const std::string path = home().writeDocument("opening.numbera", longDocument());
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "opening.numbera");
    ASSERT_NE(window.id, 0u);

    // At once: the variable at the top takes a new value, typed over the old one.
    typeOverTheEndOfTheFirstLine(*app, "opening.numbera", "7");
    if (HasFatalFailure()) return;
    EXPECT_EQ(copiedResultOfCurrentLine(window), "7") << app->describe();
    // The lines below it that read it show the new value.
    input().key("Down");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "21") << app->describe();
    input().key("Down");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "22") << app->describe();
    screenshot("opening-long-document-typed-at-the-top", &window);
    secondsUntilResponsive(*app);

    // The last lines, brought into view, are answered with the new value too.
    input().key("ctrl+End");
    input().key("Up");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "22") << app->describe();
    screenshot("opening-long-document-at-the-end", &window);

    // Every answer the window shows is the previewer's from the saved file.
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "opening.numbera", 120), "");

    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Returns typed at once after opening, while the lines are still being read and linked: each
// makes a line of its own that takes what is typed in it, the lines below move and keep reading
// the lines they read, and once all is in every answer is the previewer's from the saved file.
TEST_F(OpeningLongDocument, ReturnsAtOnceMakeLinesAndEveryAnswerComesRight) {
    const std::string path = home().writeDocument("returns.numbera", longDocument());
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "returns.numbera");
    ASSERT_NE(window.id, 0u);

    // After the variable at the top, a line reading it; then, after the line that reads the
    // line above it, a line of its own.
    input().key("ctrl+Home");
    input().key("End");
    input().key("Return");
    input().type("a * 5");
    ASSERT_TRUE(app->waitForTitle("returns.numbera*", 30)) << app->describe();
    EXPECT_EQ(copiedResultOfCurrentLine(window), "5") << app->describe();
    input().key("Down");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "3") << app->describe();
    input().key("Down");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "4") << app->describe();
    input().key("End");
    input().key("Return");
    input().type("2 + 2 * 4");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "10") << app->describe();
    screenshot("opening-long-document-returns-at-once", &window);
    secondsUntilResponsive(*app);

    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "returns.numbera", 120), "");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Keys, a paste and undos sent the moment the window maps, while the text of a long document
// still goes in: each lands where it would in the whole text, in the order sent; undo takes
// back the user's edits, never the text as opened; the window and the saved file agree.
TEST_F(OpeningLongDocument, EditsAndUndosWhileTheTextGoesInLandInOrder) {
    const std::vector<std::string> lines = longDocument();
    const std::string path = home().writeDocument("parts.numbera", lines);
    x().setSelectionText(Selection::clipboard, "a * 4");
    auto app = launch({{path}});
    const std::optional<WindowInfo> mapped = app->waitForTitle("parts.numbera", 300);
    ASSERT_TRUE(mapped) << app->describe();
    ASSERT_TRUE(activate(*app, mapped->id)) << app->describe();
    const WindowInfo window = *mapped;
    // A line of its own after the last line of the whole text, pasted.
    input().key("ctrl+End");
    input().key("Return");
    input().key("ctrl+v");
    // At the top: a digit typed and taken back, then another: "a = 12".
    input().key("ctrl+Home");
    input().key("End");
    input().type("0");
    input().key("ctrl+z");
    input().type("2");
    ASSERT_TRUE(app->waitForTitle("parts.numbera*", 60)) << app->describe();
    screenshot("opening-in-parts-edited-at-once", &window);
    EXPECT_EQ(copiedResultOfCurrentLine(window), "12") << app->describe();
    input().key("Down");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "36") << app->describe();
    input().key("ctrl+End");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "48") << app->describe();
    screenshot("opening-in-parts-at-the-end", &window);
    secondsUntilResponsive(*app);
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "parts.numbera", 120), "");
    const std::string csv = home().previewText(path, "csv", 300);
    std::optional<std::vector<FileLine>> file = fileLinesFromCSV(csv);
    ASSERT_TRUE(file) << csv.substr(0, 400);
    ASSERT_EQ(file->size(), lines.size() + 1);
    EXPECT_EQ(file->front().expression, "a = 12");
    EXPECT_EQ((*file)[lines.size() - 1].expression, lines.back());
    EXPECT_EQ(file->back().expression, "a * 4");

    // Every edit undone: the document is the one opened, every line of it.
    for (int undo = 0; undo < 8; ++undo) input().key("ctrl+z");
    ASSERT_TRUE(app->waitForTitle("parts.numbera*", 60)) << app->describe();
    screenshot("opening-in-parts-all-undone", &window);
    input().key("ctrl+s");
    ASSERT_TRUE(
        app->waitForWindow([&](const WindowInfo& w) { return w.title == "parts.numbera"; }, 120))
        << app->describe();
    file = fileLinesFromCSV(home().previewText(path, "csv", 300));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->size(), lines.size());
    for (size_t line : {size_t{0}, size_t{1}, lines.size() / 2, lines.size() - 1})
        EXPECT_EQ((*file)[line].expression, lines[line]) << "line " << line;
    EXPECT_EQ(file->front().answer, "1");
    EXPECT_EQ((*file)[1].answer, "3");
    input().key("ctrl+Home");
    input().key("Down");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "3") << app->describe();
    screenshot("opening-in-parts-all-undone-answered", &window);
    EXPECT_TRUE(quitWithoutSaving(*app)) << app->describe();
}

// The longest document there is, opened from the command line: a key typed as soon as its
// window maps is taken (the title tells of the edit) while the program still links and answers
// the document's lines, and the window keeps answering; its first lines are drawn, and the
// program tells its log once every answer is in. Then the edit has reached the lines that read
// the first, in the window and in the file saved, as the previewer reads it afresh.
TEST_F(OpeningLongDocument, AHundredThousandLinesTakeAKeyAtOnceAndFollowIt) {
    constexpr int kHundred = 100000;
    const std::string path = home().writeDocument("hundred.numbera", longDocument(kHundred));
    auto app = launch({{path}});
    // Read whole before its window maps: a sanitized build on a loaded machine takes a while.
    const std::optional<WindowInfo> mapped = app->waitForTitle("hundred.numbera", 300);
    ASSERT_TRUE(mapped) << app->describe();
    ASSERT_TRUE(activate(*app, mapped->id)) << app->describe();
    const WindowInfo window = *mapped;
    const std::string whole = "Every answer of the 100000 lines of hundred.numbera is in";
    typeOverTheEndOfTheFirstLine(*app, "hundred.numbera", "7");
    if (HasFatalFailure()) return;
    EXPECT_EQ(app->log().find(whole), std::string::npos)
        << "the key was taken only once the document was whole: " << app->describe();
    // The window answers while the loading goes on after the key.
    for (int ping = 0; ping < 5 && app->log().find(whole) == std::string::npos; ++ping)
        EXPECT_TRUE(app->answersPing(2)) << "ping " << ping << ": " << app->describe();
    // The first lines drawn: ink in the top rows of the text, on its light background (a
    // window nothing drew in yet shows black).
    const auto inkAtTheTop = [&] {
        // Where the window is now: the window manager may still place it after it maps.
        const std::optional<WindowInfo> now = x().window(window.id);
        if (!now) return false;
        // The left half of the window below its menu bar, right of the line numbers: their
        // column is as wide as the longest number, so the text starts further right here.
        const Rect& client = now->client;
        const QImage top = x().capture({client.x + 90, client.y + 24, client.width / 2 - 100, 60});
        int inked = 0, light = 0;
        for (int y = 0; y < top.height(); ++y)
            for (int px = 0; px < top.width(); ++px) {
                const int grey = qGray(top.pixel(px, y));
                inked += grey < 160;
                light += grey >= 200;
            }
        return inked > 20 && light * 2 > top.width() * top.height();
    };
    ASSERT_TRUE(waitUntil(inkAtTheTop, 60)) << screenshot("hundred-lines-no-text", &window);
    screenshot("hundred-lines-typed-while-loading", &window);

    ASSERT_TRUE(waitUntil([&] { return app->log().find(whole) != std::string::npos; }, 600))
        << app->describe();
    EXPECT_EQ(copiedResultOfCurrentLine(window), "7") << app->describe();
    input().key("Down");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "21") << app->describe();
    input().key("Down");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "22") << app->describe();

    // Saved, the file read afresh gives the same answers, at the top and at the end.
    input().key("ctrl+s");
    ASSERT_TRUE(
        app->waitForWindow([&](const WindowInfo& w) { return w.title == "hundred.numbera"; }, 120))
        << app->describe();
    // A sanitized previewer on a loaded machine takes minutes for a hundred thousand lines.
    const std::string csv = home().previewText(path, "csv", 400);
    const auto file = fileLinesFromCSV(csv);
    ASSERT_TRUE(file) << "the previewer read no lines: " << csv.substr(0, 400);
    ASSERT_EQ(file->size(), static_cast<size_t>(kHundred));
    const std::vector<std::pair<size_t, std::string>> expected = {
        {0, "7"}, {1, "21"}, {2, "22"}, {kHundred - 3, "21"}, {kHundred - 2, "22"}};
    for (const auto& [line, answer] : expected)
        EXPECT_EQ((*file)[line].answer, answer) << "line " << line + 1;
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(60)) << app->describe();
}

// A document of lines that each refer to the first line fifty-one times: costly for every line,
// yet the window answers at once, and a new first answer reaches the last line.
TEST_F(OpeningLongDocument, LinesOfManyReferencesToTheFirstTakeKeysAndFollowIt) {
    std::vector<std::string> lines{"2"};
    std::string references;
    for (int i = 0; i < 51; ++i) references += (i ? " + " : "") + std::string("(___abs_line(0))");
    lines.resize(1500, references);
    const std::string path = home().writeDocument("references.numbera", lines);
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "references.numbera");
    ASSERT_NE(window.id, 0u);
    secondsUntilResponsive(*app);

    typeOverTheEndOfTheFirstLine(*app, "references.numbera", "3");
    if (HasFatalFailure()) return;
    EXPECT_EQ(copiedResultOfCurrentLine(window), "3") << app->describe();
    input().key("Down");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "153") << app->describe();
    secondsUntilResponsive(*app);
    input().key("ctrl+End");
    EXPECT_EQ(copiedResultOfCurrentLine(window), "153") << app->describe();
    screenshot("opening-many-references-at-the-end", &window);
    // Back at the top, the first answer and the second line's beside the middle of its rows.
    input().key("ctrl+Home");
    secondsUntilResponsive(*app);
    screenshot("opening-many-references-at-the-top", &window);

    EXPECT_TRUE(quitWithoutSaving(*app)) << app->describe();
}

}  // namespace
