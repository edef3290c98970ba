// A golden sheet of tests/data/evaluation typed line by line into the application and saved
// with Ctrl+S: what the window shows agrees with the saved file, and the file's answers, as the
// previewer reads them, are the sheet's. The sheets are checked without a window against the
// answer column's formatting; this is the check that the window shows the same.
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "GoldenSheet.h"

namespace {

using namespace Desktop;

class EvaluationSheetTyped : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
};

TEST_F(EvaluationSheetTyped, SavesAndShowsTheAnswersOfTheSheet) {
    std::string failure;
    const std::string sheetPath = std::string(NUMBERA_EVALUATION_DOCUMENTS) + "/engineering.sheet";
    const std::optional<std::string> text = GoldenSheet::readFile(sheetPath, &failure);
    ASSERT_TRUE(text) << failure;
    const std::vector<GoldenSheet::Line> sheet = GoldenSheet::read(*text, &failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_GT(sheet.size(), 10u);
    const std::string path = home().writeDocument("typed.numbera", {""});
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "typed.numbera");
    ASSERT_NE(window.id, 0u);
    for (size_t i = 0; i < sheet.size(); ++i) {
        if (i > 0) input().key("Return");
        input().type(sheet[i].expression);
    }
    ASSERT_TRUE(app->waitForTitle("typed.numbera*", 20)) << app->describe();
    screenshotOf("evaluation-sheet-typed", window.id);
    EXPECT_EQ(disagreementWithSavedFile(*app, window, path, "typed.numbera"), "");

    // The previewer writes a value as the column shows it, and nothing for an error.
    const auto file = fileLinesFromCSV(home().previewText(path, "csv"));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->size(), sheet.size());
    for (size_t i = 0; i < sheet.size(); ++i)
        if (!sheet[i].knownFailure)
            EXPECT_EQ((*file)[i].answer, sheet[i].answer.value_or(""))
                << "line " << i + 1 << ": typed \"" << sheet[i].expression << "\", saved \""
                << (*file)[i].expression << "\"";
}

}  // namespace
