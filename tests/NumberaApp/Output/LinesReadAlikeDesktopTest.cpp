// A document opened in the program, as a user opens it: the previewer reads each of its lines
// as the window's copy of them reads, whatever references they hold and wherever: a line number
// typed in a comment, a heading or quoted text stays the words it is, a reference to the line's
// own line reads ∞, and one to a line no document can hold reads ⚠, never a line's stored form
// or a line before the first.
#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class LinesReadAlikeDesktop : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
};

// A copied line without the answer the window writes after it.
std::string expressionOf(const std::string& copied, const std::string& answer) {
    const std::string ending = " = " + answer;
    if (!answer.empty() && copied.size() >= ending.size() &&
        copied.compare(copied.size() - ending.size(), ending.size(), ending) == 0)
        return copied.substr(0, copied.size() - ending.size());
    return copied;
}

TEST_F(LinesReadAlikeDesktop, ThePreviewerReadsEachLineAsTheWindowCopiesIt) {
    const std::vector<std::string> lines = {
        "31",
        "// see line1 for the total",
        "note about line1",
        "\"quoted line1\" 5",
        "@ heading line1",
        "Rent: line1",
        "(___rel_line(0)) + 1",
        "// total (___rel_line(-7))",
        "(___rel_line(-9223372036854775808)) + 1",
        "(___abs_line(18446744073709551615))",
        "1 ) (___rel_line(99999999999999999999)) (___rel_line(-10))",
    };
    const std::string path = home().writeDocument("references.numbera", lines);
    auto app = launch({{path}});
    const WindowInfo window = placedWindow(*app, "references.numbera", {120, 80, 900, 640});
    screenshot("lines-read-alike-desktop", &window);
    const ShownDocument shown = shownDocument(window);
    ASSERT_TRUE(closeMenus(x(), input(), *app)) << app->describe();
    const std::optional<std::vector<FileLine>> file =
        fileLinesFromCSV(home().previewText(path, "csv"));
    ASSERT_TRUE(file) << home().previewText(path, "csv");
    ASSERT_EQ(shown.expressionsAndResults.size(), lines.size()) << app->describe();
    ASSERT_EQ(file->size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1) + ", stored as " + lines[i]);
        const std::string copied = expressionOf(shown.expressionsAndResults[i],
                                                i < shown.results.size() ? shown.results[i] : "");
        EXPECT_EQ((*file)[i].expression, copied);
        EXPECT_EQ(copied.find("___"), std::string::npos);
        EXPECT_EQ(copied.find("Line -"), std::string::npos);
    }
    EXPECT_EQ((*file)[1].expression, lines[1]);
    EXPECT_EQ((*file)[6].expression, "\u221E + 1");
    EXPECT_EQ((*file)[8].expression, "\u26A0 + 1");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
