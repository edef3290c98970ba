// What one document may hold, the writer and the reader agree on: whatever the writer writes
// reads back, at every limit at once, and what the reader would refuse is never written. A
// refused file says why in words a person reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <iostream>

#include "CoreTestSupport.h"
#include "DocumentFileTestSupport.h"
#include "NBFErrorLog.h"
#include "NCExpressionFormattingOptions.h"
#include "NCFile.h"
#include "NCLineEvaluator.h"

namespace {

const char* const kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

class DocumentLimits : public ::testing::Test {
  protected:
    void SetUp() override {
        initFoundationConstants();
        ASSERT_FALSE(folder.path.empty());
    }
    ScratchFolder folder;
};

// Every formatting key a line may carry, at its widest value: the most a line's formatting
// takes in the file.
void giveWidestFormatting(NCLine& line) {
    auto options = std::make_shared<NCResultFormattingOptions>();
    options->setDecimalPlaces(1000);
    options->thousandsSeparator = true;
    options->trailingZeros = true;
    options->scientificNotationMode = 2;
    options->scientificNotationStyle = INT32_MIN;
    options->scientificNotationExponentGranularity = 1000;
    options->displayBase = 36;
    options->setDisplayFormat(NCDisplayFormatSpacedGroupsOfFour);
    line.setCustomFormattingOptions(options);
    auto alignment = std::make_shared<NCExpressionFormattingOptions>();
    alignment->setTextAlignment(INT32_MIN);
    line.setExpressionFormattingOptions(alignment);
    line.setTrigonometryMode(NCTrigonometryModeRadians);
}

std::u16string text(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A line of exactly `length` characters that evaluates.
std::u16string sumOfLength(size_t length) {
    std::string sum = "1";
    while (sum.size() + 2 <= length) sum += "+1";
    sum.resize(length, ' ');
    return text(sum);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The most lines, each with every formatting key at its widest; and the longest lines, those
// at the evaluation limit holding the most text to evaluate, and one beyond it. Each is
// written, fits the reader's size cap, and reads back line for line.
TEST_F(DocumentLimits, WhateverIsWrittenAtTheLimitsReadsBack) {
    struct Case {
        const char* name;
        std::vector<std::u16string> lines;
    };
    std::vector<Case> cases;
    {
        // Lines that cost little to evaluate: the file is its formatting.
        Case most{"the most lines, every formatting key at its widest", {}};
        for (uint32_t i = 0; i < kNBFFileReaderMaximumLineCount; ++i)
            most.lines.push_back(text("// " + std::to_string(i)));
        cases.push_back(std::move(most));
    }
    {
        // An ordinary document at its largest: the most lines, each a sum and a note of
        // ordinary length, together the most text to evaluate.
        Case ordinary{"the most lines of ordinary length, the most text to evaluate", {}};
        for (uint32_t i = 0; i < kNBFFileReaderMaximumLineCount; ++i) {
            std::u16string line = text(std::to_string(i) + " + 1 // ");
            line.resize(kNBFFileOrdinaryLineLength, u'x');
            ordinary.lines.push_back(std::move(line));
        }
        cases.push_back(std::move(ordinary));
    }
    {
        const size_t longest = NCLineEvaluator::maximumEvaluatedLineLength();
        Case longLines{"the longest lines, the most text to evaluate", {}};
        // A sum at the evaluator's bound, the rest notes of the same length: the same text to
        // evaluate at a fraction of the work.
        longLines.lines.assign(kNBFFileMaximumEvaluatedTextLength / longest,
                               text("// ") + std::u16string(longest - 3, u'x'));
        longLines.lines.front() = sumOfLength(longest);
        // Too long to evaluate: only its text is kept, and only the file's size bounds it.
        longLines.lines.push_back(std::u16string(24 * 1024 * 1024, u'7'));
        cases.push_back(std::move(longLines));
    }
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto lines = std::make_shared<NCLineCollection>();
        for (const std::u16string& line : each.lines) {
            auto made = NCLine::lineWithExpressionString(line);
            giveWidestFormatting(*made);
            lines->addLine(made);
        }
        const std::string path = folder.file("limits.numbera");
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        ASSERT_TRUE(NCFile::initWithLineCollection(lines)->writeToPath(path, &error)) << error;
        const double written = secondsSince(start);
        const uint64_t size = std::filesystem::file_size(path);
        EXPECT_LE(size, kNBFFileReaderMaximumFileSize);
        auto file = NCFile::initWithContentsOfFileAtPath(path);
        ASSERT_EQ(file->fileFormat(), NCFileFormatXML) << file->refusalReason();
        std::shared_ptr<NCLineCollection> read = file->lineCollection();
        ASSERT_TRUE(read);
        std::cout << each.name << ": " << each.lines.size() << " lines, " << size / 1024 / 1024
                  << " MB, written in " << written << " s, read in "
                  << secondsSince(start) - written << " s\n";
        ASSERT_EQ(read->countOfLines(), each.lines.size());
        for (uint64_t index : {uint64_t{0}, read->countOfLines() / 2, read->countOfLines() - 1}) {
            const std::shared_ptr<NCLine> line = read->lineAtIndex(index);
            EXPECT_EQ(line->expression()->originalString(), each.lines[index]) << index;
            ASSERT_TRUE(line->customFormattingOptions());
            EXPECT_EQ(line->customFormattingOptions()->decimalPlaces(), 1000u);
            EXPECT_EQ(line->customFormattingOptions()->displayBase, 36);
            EXPECT_EQ(line->expressionFormattingOptions()->textAlignment(), INT32_MIN);
            EXPECT_EQ(line->trigonometryMode(), NCTrigonometryModeRadians);
        }
    }
}

// One line or one character of text beyond the limits, and the save refuses with the reason:
// the file that was there stays as it was.
TEST_F(DocumentLimits, WhatTheReaderWouldRefuseIsNotWritten) {
    const std::string path = folder.file("kept.numbera");
    writeFileBytes(path, "the user's file");
    const size_t longest = NCLineEvaluator::maximumEvaluatedLineLength();
    struct Row {
        const char* name;
        // Lines of these lengths, in turn, each as many times as said.
        std::vector<std::pair<size_t, size_t>> lines;
        std::string reason;
    } rows[] = {
        {"one line more",
         {{kNBFFileReaderMaximumLineCount + 1, 1}},
         "too many lines (more than 100,000)"},
        {"one character of text more",
         {{kNBFFileMaximumEvaluatedTextLength / longest, longest}, {1, 1}},
         "too much text to evaluate (more than 20,000,000 characters)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto lines = std::make_shared<NCLineCollection>();
        for (const auto& [count, length] : row.lines)
            for (size_t i = 0; i < count; ++i)
                lines->addLine(NCLine::lineWithExpressionString(std::u16string(length, u'1')));
        std::string error;
        EXPECT_FALSE(NCFile::initWithLineCollection(lines)->writeToPath(path, &error));
        EXPECT_EQ(error, row.reason);
        EXPECT_EQ(readFileBytes(path), "the user's file");
        EXPECT_EQ(folder.entryCount(), 1u);
    }
}

// Each reason a file is refused, as the application and the previewers tell it.
TEST_F(DocumentLimits, ARefusedDocumentSaysWhy) {
    auto document = [](size_t count, const std::string& line) {
        std::string bytes = std::string(kHeader) + "<data><lines>\n";
        for (size_t i = 0; i < count; ++i) bytes += line;
        return bytes + "</lines></data>\n";
    };
    const size_t longest = NCLineEvaluator::maximumEvaluatedLineLength();
    const std::string evaluated =
        "<line><expression>" + std::string(longest, '1') + "</expression></line>\n";
    struct Row {
        const char* name;
        std::string bytes;
        std::string reason;
    } rows[] = {
        {"plain text", "hello", "not a Numbera document"},
        {"a tag left open", std::string(kHeader) + "<data>\n<lines>\n<line></lines>\n</data>\n",
         "not a valid Numbera document (damaged at line 4)"},
        {"a type declaration",
         std::string(kHeader) + "\n<!DOCTYPE data [<!ENTITY a \"b\">]>\n<data/>",
         "not a valid Numbera document (damaged at line 3)"},
        {"another kind of XML", std::string(kHeader) + "<html/>", "not a valid Numbera document"},
        {"too many lines", document(kNBFFileReaderMaximumLineCount + 1, "<line/>"),
         "too many lines (more than 100,000)"},
        {"too much text", document(kNBFFileMaximumEvaluatedTextLength / longest + 1, evaluated),
         "too much text to evaluate (more than 20,000,000 characters)"},
        {"too large", "", "too large to open (more than 256 MB)"},
    };
    NBFErrorLogSetEnabled(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = folder.file("refused.numbera");
        writeFileBytes(path, row.bytes.empty() ? kHeader : row.bytes);
        // A file of holes: no disk is used.
        if (row.bytes.empty()) {
            ASSERT_EQ(::truncate(path.c_str(), kNBFFileReaderMaximumFileSize + 1), 0);
        }
        auto file = NCFile::initWithContentsOfFileAtPath(path);
        EXPECT_NE(file->fileFormat(), NCFileFormatXML);
        EXPECT_EQ(file->refusalReason(), row.reason);
    }
    NBFErrorLogSetEnabled(true);
    // A file that was read has nothing to say.
    const std::string good = folder.file("good.numbera");
    writeFileBytes(good, document(1, "<line><expression>1</expression></line>"));
    auto file = NCFile::initWithContentsOfFileAtPath(good);
    EXPECT_EQ(file->fileFormat(), NCFileFormatXML);
    EXPECT_EQ(file->refusalReason(), "");
}

}  // namespace
