// The golden sheets of tests/data/evaluation in a document window: each sheet's lines, made a
// document as a file's lines are, show in the answer column the answers the sheet gives. The
// sheets are checked without a window through the kit's formatting; this is the check that
// the column draws the same text.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "GoldenSheet.h"
#include "NBAnswerColumnController.h"
#include "NBAnswerColumnView.h"
#include "NBDocumentController.h"
#include "TestCaseNames.h"

namespace {

std::vector<std::string> sheets() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(NUMBERA_EVALUATION_DOCUMENTS))
        if (entry.path().extension() == GoldenSheet::kExtension)
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

class EvaluationSheetWindow : public AppTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EvaluationSheetWindow, ShowsTheSheetsAnswersInTheAnswerColumn) {
    std::string failure;
    const std::optional<std::string> text = GoldenSheet::readFile(GetParam(), &failure);
    ASSERT_TRUE(text) << failure;
    const std::vector<GoldenSheet::Line> sheet = GoldenSheet::read(*text, &failure);
    ASSERT_TRUE(failure.empty()) << failure;
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    launch();
    QStringList lines;
    for (const GoldenSheet::Line& line : sheet) lines << QString::fromStdString(line.expression);
    FreshDocument fresh(lines);
    NBAnswerColumnView* column = fresh.document().answerColumnController().answersColumn();
    ASSERT_NE(column, nullptr);
    ASSERT_NE(column->dataSource(), nullptr);
    ASSERT_EQ(column->dataSource()->numberOfRowsInAnswerColumn(*column), sheet.size());
    for (size_t row = 0; row < sheet.size(); ++row) {
        const std::string shown =
            GoldenSheet::plainAnswer(column->dataSource()->objectValueForRow(*column, row));
        if (!sheet[row].knownFailure)
            EXPECT_EQ(shown, sheet[row].answer.value_or(""))
                << "line " << row + 1 << " \"" << sheet[row].expression << "\"";
    }
}

std::string sheetName(const ::testing::TestParamInfo<std::string>& info) {
    return testNameFromName(std::filesystem::path(info.param).stem().string());
}

INSTANTIATE_TEST_SUITE_P(Sheets, EvaluationSheetWindow, ::testing::ValuesIn(sheets()), sheetName);

}  // namespace
