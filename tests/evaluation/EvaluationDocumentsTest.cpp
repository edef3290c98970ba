// The golden sheets of tests/data/evaluation (GoldenSheet.h has their format): each sheet's
// lines are typed into a document in the previewers' environment (the shipped resources, no
// network), and each line must show the answer the sheet gives, exactly as the answer column
// shows it, unit and format included. A line marked as a known failure is reported as known,
// and fails once it gives the right answer, so that the mark goes. A new case is a sheet
// written by numbera-write-sheet from typed lines.
//
// The one document file of the folder checks the reading path: read as the application reads
// it, it must give the answers it was saved with, and the lines and answers of its sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "GoldenSheet.h"
#include "NBFFile.h"
#include "NBFString.h"
#include "NCFile.h"
#include "NCLineCollection.h"
#include "PreviewEnvironment.h"
#include "TestCaseNames.h"
#include "TestRandom.h"

namespace {

std::vector<std::string> filesEndingIn(const std::string& extension) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(NUMBERA_EVALUATION_DOCUMENTS))
        if (entry.path().extension() == extension) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string shown(const std::optional<std::string>& answer) {
    return answer ? "\"" + *answer + "\"" : "no answer";
}

std::vector<GoldenSheet::Line> sheetAt(const std::string& path) {
    std::string failure;
    std::optional<std::string> text = GoldenSheet::readFile(path, &failure);
    std::vector<GoldenSheet::Line> lines;
    if (text) lines = GoldenSheet::read(*text, &failure);
    EXPECT_TRUE(failure.empty()) << path << ": " << failure;
    return lines;
}

// Each line of the document against the sheet's: its text and its answer, a known failure
// reported as known.
void expectLinesOfSheet(const std::string& name, const std::vector<GoldenSheet::Line>& got,
                        const std::vector<GoldenSheet::Line>& sheet) {
    ASSERT_EQ(got.size(), sheet.size()) << name;
    size_t answered = 0, known = 0;
    for (size_t i = 0; i < sheet.size(); ++i) {
        const std::string where =
            name + " line " + std::to_string(i + 1) + " \"" + sheet[i].expression + "\"";
        EXPECT_EQ(got[i].expression, sheet[i].expression) << where;
        if (sheet[i].answer) ++answered;
        if (!sheet[i].knownFailure) {
            EXPECT_EQ(got[i].answer, sheet[i].answer)
                << where << ": expected " << shown(sheet[i].answer) << ", got "
                << shown(got[i].answer);
        } else if (got[i].answer == sheet[i].answer) {
            ADD_FAILURE() << where << " now gives " << shown(got[i].answer)
                          << ": remove its known-failure mark";
        } else {
            ++known;
            std::printf("known failure: %s: expected %s, got %s (%s)\n", where.c_str(),
                        shown(sheet[i].answer).c_str(), shown(got[i].answer).c_str(),
                        sheet[i].knownFailure->c_str());
        }
    }
    if (known) ::testing::Test::RecordProperty("known_failures", static_cast<int>(known));
    // A sheet that shows no answer checks nothing.
    EXPECT_GT(answered, 0u) << name << " shows no answers";
}

class EvaluationSheets : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() {
        std::string reason;
        ASSERT_TRUE(NumberaPreview::bootstrap(NumberaPreview::shippedResourcesFolder(), &reason))
            << reason;
    }
};

using EvaluationSheet = EvaluationSheets;

TEST_P(EvaluationSheet, ShowsTheSheetsAnswers) {
    const std::string& path = GetParam();
    const std::vector<GoldenSheet::Line> sheet = sheetAt(path);
    ASSERT_FALSE(sheet.empty()) << path;
    std::shared_ptr<NCLineCollection> document = GoldenSheet::documentOf(sheet);
    expectLinesOfSheet(std::filesystem::path(path).filename().string(),
                       GoldenSheet::linesOf(*document), sheet);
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

using EvaluationDocument = EvaluationSheets;

TEST_P(EvaluationDocument, GivesTheSavedAnswersAndThoseOfItsSheet) {
    const std::string& path = GetParam();
    const std::string name = std::filesystem::path(path).filename().string();
    auto file = NCFile::initWithContentsOfFileAtPath(path);
    std::shared_ptr<NCLineCollection> collection = file->lineCollection();
    ASSERT_NE(collection, nullptr) << name << ": " << file->refusalReason();
    std::string failure;
    const std::vector<SavedLine> saved = savedLines(path, &failure);
    ASSERT_TRUE(failure.empty()) << name << ": " << failure;
    ASSERT_EQ(collection->countOfLines(), saved.size()) << name;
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
    }
    const std::filesystem::path sheetPath =
        std::filesystem::path(path).replace_extension(GoldenSheet::kExtension);
    ASSERT_TRUE(std::filesystem::exists(sheetPath))
        << name << " has no sheet " << sheetPath.filename();
    expectLinesOfSheet(name, GoldenSheet::linesOf(*collection), sheetAt(sheetPath.string()));
}

// The case is named after its file: "kitchen.sheet" runs as ".../kitchen".
std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
    return testNameFromName(std::filesystem::path(info.param).stem().string());
}

INSTANTIATE_TEST_SUITE_P(Sheets, EvaluationSheet,
                         ::testing::ValuesIn(filesEndingIn(GoldenSheet::kExtension)), caseName);
INSTANTIATE_TEST_SUITE_P(Documents, EvaluationDocument,
                         ::testing::ValuesIn(filesEndingIn(".numbera")), caseName);

// The format itself: what is written is read back as it was, whatever a field holds.
std::vector<GoldenSheet::Line> readBack(const std::vector<GoldenSheet::Line>& lines) {
    std::string failure;
    std::vector<GoldenSheet::Line> back = GoldenSheet::read(GoldenSheet::write(lines), &failure);
    EXPECT_TRUE(failure.empty()) << failure;
    return back;
}

TEST(GoldenSheetFormat, ReadsBackEveryFieldItWrites) {
    const std::vector<GoldenSheet::Line> lines = {
        {"guests = 10", "10", std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"// a\tcomment ⟶ with \\t and \\", std::nullopt, std::nullopt},
        {"a\tb", "1\t2", std::nullopt},
        {"1/0", "Division by zero", std::nullopt},
        {"5 ft in cm", "152.4 cm", "the unit\\is\tlost"},
        {"x", std::nullopt, "should show none"},
        {"x\r", "known failure: 3", std::nullopt},
    };
    EXPECT_EQ(readBack(lines), lines);
}

TEST(GoldenSheetFormat, ReadsBackRandomFields) {
    const uint32_t seed = test_random::seed(6604);
    std::mt19937 random(seed);
    const std::string alphabet = "ab1 =\t\\\r\n⟶^tn";
    auto field = [&] {
        std::string text;
        for (int i = std::uniform_int_distribution<int>(0, 12)(random); i > 0; --i)
            text += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)];
        return text;
    };
    for (int round = 0; round < test_random::rounds(200); ++round) {
        std::vector<GoldenSheet::Line> lines;
        for (int i = std::uniform_int_distribution<int>(1, 5)(random); i > 0; --i) {
            GoldenSheet::Line line{field(), std::nullopt, std::nullopt};
            // An answer is never empty text: the column shows none instead.
            if (random() % 2) line.answer = field() + "0";
            if (random() % 4 == 0) line.knownFailure = field();
            lines.push_back(line);
        }
        ASSERT_EQ(readBack(lines), lines) << test_random::reproduction(seed);
    }
}

TEST(GoldenSheetFormat, RefusesWhatItCannotRead) {
    for (const char* text :
         {"a\\x\t1\n", "a\t1\tsomething else\n", "a\t1\tknown failure: x\t2\n", "a\\\n"}) {
        std::string failure;
        EXPECT_TRUE(GoldenSheet::read(text, &failure).empty()) << text;
        EXPECT_NE(failure.find("line 1"), std::string::npos) << text << ": " << failure;
    }
}

}  // namespace
