// Every sheet of tests/data/evaluation is read back and evaluated again, and each line must
// give the answer the sheet was saved with (a line saved without an answer must still have
// none). A sheet is one case: a new case is a sheet typed in the application and saved there,
// or written from typed lines by numbera-write-sheet. The answers are the exact ones the file
// keeps, so any change in a digit of an answer shows here, with the sheet and its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "NBFFile.h"
#include "NCFile.h"
#include "NCLineCollection.h"
#include "PreviewEnvironment.h"

namespace {

std::vector<std::string> sheets() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(NUMBERA_EVALUATION_DOCUMENTS))
        if (entry.path().extension() == ".numbera") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// What the file keeps of one line: its text and the answer it was saved with.
struct SavedLine {
    std::string text;
    std::optional<std::string> answer;
};

std::vector<SavedLine> savedLines(const std::string& path, std::string* failure) {
    NBFFileReaderRef reader = NBFFileReaderCreate(path.c_str());
    int32_t error = 0;
    std::vector<SavedLine> lines;
    if (!NBFFileReaderReadFile(reader, &error)) {
        *failure = "unreadable (error " + std::to_string(error) + ")";
    } else {
        NBFFileLinesNodeRef records = NBFFileReaderGetLinesNode(reader);
        for (uint32_t i = 0, count = NBFFileLinesNodeGetCount(records); i < count; ++i) {
            const std::optional<std::string>* text = NBFFileLinesNodeGetExpression(records, i);
            const std::optional<std::string>* answer = NBFFileLinesNodeGetAnswer(records, i);
            lines.push_back({text && *text ? **text : std::string(),
                             answer ? *answer : std::optional<std::string>()});
        }
    }
    NBFFileReaderFree(reader);
    return lines;
}

std::string shown(const std::optional<std::string>& answer) {
    return answer ? "\"" + *answer + "\"" : "no answer";
}

class EvaluationDocument : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() {
        std::string reason;
        ASSERT_TRUE(NumberaPreview::bootstrap(NumberaPreview::shippedResourcesFolder(), &reason))
            << reason;
    }
};

TEST_P(EvaluationDocument, GivesTheSavedAnswers) {
    const std::string& path = GetParam();
    const std::string name = std::filesystem::path(path).filename().string();
    auto file = NCFile::initWithContentsOfFileAtPath(path);
    std::shared_ptr<NCLineCollection> collection = file->lineCollection();
    ASSERT_NE(collection, nullptr) << name << ": " << file->refusalReason();
    std::string failure;
    const std::vector<SavedLine> saved = savedLines(path, &failure);
    ASSERT_TRUE(failure.empty()) << name << ": " << failure;
    ASSERT_EQ(collection->countOfLines(), saved.size()) << name;
    size_t answered = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        std::shared_ptr<NCLine> line = collection->lineAtIndex(i);
        ASSERT_NE(line, nullptr) << name << " line " << i + 1;
        std::optional<std::string> got;
        if (line->hasResult() || line->isEvaluationPending())
            if (std::optional<std::u16string> answer = line->result()->completeStringValue())
                got = NBFUTF16ToUTF8(*answer);
        EXPECT_EQ(got, saved[i].answer)
            << name << " line " << i + 1 << " (file line " << file->fileLineNumberForLine(*line)
            << ") \"" << saved[i].text << "\": expected " << shown(saved[i].answer) << ", got "
            << shown(got);
        if (saved[i].answer) ++answered;
    }
    // A sheet that keeps no answer checks nothing.
    EXPECT_GT(answered, 0u) << name << " keeps no answers";
}

// The case is named after its sheet: "kitchen.numbera" runs as ".../kitchen".
std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Sheets, EvaluationDocument, ::testing::ValuesIn(sheets()), caseName);

}  // namespace
