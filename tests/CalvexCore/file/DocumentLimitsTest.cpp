// What one document may hold, the writer and the reader agree on: whatever the writer writes
// reads back, at every limit at once, and what the reader would refuse is never written. A
// refused file says why in words a person reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <iostream>
#include <random>

#include "CoreTestSupport.h"
#include "DocumentFileTestSupport.h"
#include "NBFErrorLog.h"
#include "NCExpressionFormattingOptions.h"
#include "NCFile.h"
#include "NCLineEvaluator.h"
#include "NCSimpleTokenizedExpression.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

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

namespace {

// A random line of a document whose lines depend only on lines above them: numbers, sums,
// variables declared and read below their declaration (one declared further down would be
// read above it too), references to lines above, comments and empty lines.
std::u16string randomLine(std::mt19937& random, size_t index, std::vector<int>& declared) {
    auto pick = [&random](int count) { return static_cast<int>(random() % count); };
    std::string line;
    switch (index == 0 ? 0 : pick(6)) {
        case 0:
            line = std::to_string(pick(1000)) + " + " + std::to_string(pick(50)) + " * 3";
            break;
        case 1:
            declared.push_back(pick(4));
            line =
                "v" + std::to_string(declared.back()) + " = " + std::to_string(pick(90)) + " / 7";
            break;
        case 2:
            line = declared.empty()
                       ? std::string("8 * 2 + 1")
                       : "v" + std::to_string(declared[random() % declared.size()]) + " * 2 + 1";
            break;
        case 3:
            for (int k = 0, count = 1 + pick(6); k < count; ++k)
                line += (k ? " + " : "") + std::string("(___abs_line(") +
                        std::to_string(pick(static_cast<int>(index))) + "))";
            break;
        case 4:
            line = "(___rel_line(-" + std::to_string(1 + pick(static_cast<int>(index))) + ")) * 2";
            break;
        default:
            line = pick(2) ? "// a note" : "";
            break;
    }
    return text(line);
}

}  // namespace

// With the text kept past the token limit, a document holding more opens whole: its lines up
// to the one that takes the count past the limit answer as the whole document read without a
// limit does, that line and every one after it is plain text with no answer, every text is
// the file's, and a line of them whose text is set again answers as it would have.
TEST_F(DocumentLimits, PastTheTokenLimitTheTextIsKeptAsPlainText) {
    sharedRealEnvironment()->set();
    const uint32_t seed = test_random::seed(0x7e47);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    NBFErrorLogSetEnabled(false);
    for (int round = 0, rounds = test_random::rounds(12); round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const size_t count = 2 + random() % 60;
        std::vector<std::u16string> texts;
        std::vector<uint64_t> tokens;
        std::vector<int> declared;
        std::string bytes = std::string(kHeader) + "<data><lines>";
        for (size_t i = 0; i < count; ++i) {
            texts.push_back(randomLine(random, i, declared));
            auto plain =
                NCLine::lineWithExpressionString(texts.back())->simpleTokenizedExpression();
            tokens.push_back(plain ? plain->countOfTokens() : 0);
            bytes += "<line><expression>" + NBFUTF16ToUTF8(texts.back()) + "</expression></line>";
        }
        bytes += "</lines></data>\n";
        const std::string path = folder.file("kept.numbera");
        writeFileBytes(path, bytes);
        auto whole = NCFile::initWithContentsOfFileAtPath(path)->lineCollection();
        ASSERT_TRUE(whole);
        uint64_t total = 0;
        for (uint64_t t : tokens) total += t;
        const uint64_t limit = random() % (total + 2);
        // The first line whose tokens take the running count past the limit.
        std::optional<size_t> first;
        for (size_t i = 0, sum = 0; i < count && !first; ++i)
            if ((sum += tokens[i]) > limit) first = i;

        auto file = NCFile::initWithContentsOfFileAtPath(path);
        file->setTokenLimit(limit);
        file->setTextBeyondTokenLimit(true);
        ASSERT_EQ(file->fileFormat(), NCFileFormatXML);
        std::shared_ptr<NCLineCollection> lines = file->lineCollection();
        ASSERT_TRUE(lines);
        EXPECT_EQ(file->readError(), 0);
        EXPECT_EQ(file->firstLineBeyondTokenLimit(),
                  first ? std::optional<uint32_t>(static_cast<uint32_t>(*first)) : std::nullopt);
        ASSERT_EQ(lines->countOfLines(), count);
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            std::shared_ptr<NCLine> line = lines->lineAtIndex(i);
            EXPECT_EQ(line->expressionText(), texts[i]);
            const auto wholeAnswer = whole->lineAtIndex(i)->result()->stringValue();
            if (!first || i < *first) {
                EXPECT_EQ(line->result()->stringValue(), wholeAnswer);
                continue;
            }
            EXPECT_EQ(line->lineType(), NCLineExpressionTypePlainText);
            EXPECT_FALSE(line->hasResultValue());
        }
        // Set again, the first line left as text answers as it does in the whole document.
        if (first) {
            lines->lineAtIndex(*first)->setExpressionString(texts[*first]);
            EXPECT_EQ(lines->lineAtIndex(*first)->result()->stringValue(),
                      whole->lineAtIndex(*first)->result()->stringValue());
        }
    }
    NBFErrorLogSetEnabled(true);
}
