// A line whose text holds no "=" declares nothing, and puts its plain tokens off until they are
// asked for (NCLine+Classification.cpp); the token limit counts them from its text. Held
// against the same lines classified with their tokens made at once: random lines of every kind
// (declarations, references, units, comments, headings, labels, odd characters) one by one, and
// documents of them read in stages, answered, coloured and counted against a token limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "MainQueue.h"
#include "NBFExpressionTokenizer.h"
#include "NCFile.h"
#include "NCLineCollection.h"
#include "NCUtilityFunctions.h"
#include "RandomLines.h"
#include "UnitsFileTestSupport.h"

namespace {

// Pieces the random lines of RandomLines.h lack: every way a line may declare or nearly
// declare, reference function names written out, and characters the scanner or the
// substituter read apart.
std::vector<std::u16string> oddLines(uint32_t seed, size_t count) {
    const std::vector<std::u16string> pieces = {
        u"a = 3",
        u"rate=2",
        u"= 4",
        u"a = b = 3",
        u"sin = 2",
        u"x == 1",
        u"total = ",
        u"=",
        NCExpression::relativeLineReferenceTokenWithOffset(-1),
        NCExpression::absoluteLineReferenceTokenWithIndex(1),
        NCExpression::absoluteLineReferenceByLineNumberFunctionName() + u"(2)",
        NCExpression::fixedRelativeLineReferenceFunctionName() + u"(-1)",
        NCExpression::nullLineReferenceFunctionName() + u"()",
        NCExpression::relativeLineReferenceFunctionName(),
        u"___",
        u"line3",
        u"Line 2",
        u" km",
        u" in ",
        u" EUR/km",
        u" 5 USD + 5 GBP in EUR",
        u"// note",
        u"//",
        u"@ Week 3",
        u"@",
        u"Lunch:",
        u"a: b",
        u";",
        u"\"q\"",
        u"\"",
        u"\u207C",
        u"\uFF1D",
        u"\u2260",
        u"\u00a0",
        u"\u0016",
        u"\u0017",
        u"\u00B2",
        u"\u00D7",
        u"\u221A",
        u"e",
        u"0x",
        u"1.2.3",
        u",",
        u".",
        u" % of ",
        u" as % of ",
        u"|",
        u"<<",
        u"12",
        u" ",
        u"x",
    };
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 6);
    std::vector<std::u16string> lines = randomLines(seed, count / 2);
    while (lines.size() < count) {
        std::u16string line;
        for (int part = length(random); part > 0; --part) line += pieces[pick(random)];
        lines.push_back(line);
    }
    std::shuffle(lines.begin(), lines.end(), random);
    return lines;
}

struct Token {
    NCExpressionTokenType type;
    NCExpressionTokenSubType subType;
    NSRange range, lowLevelRange;
    bool operator==(const Token&) const = default;
};

std::vector<Token> plainTokensOf(const NCLine& line) {
    std::vector<Token> tokens;
    if (const auto plain = line.simpleTokenizedExpression())
        plain->enumerateTokensWithBlock([&](const NCSimpleToken& token, bool*) {
            tokens.push_back({token.type, token.subType, token.range, token.lowLevelRange});
        });
    return tokens;
}

// The line made with the tokens put off or made at once.
std::shared_ptr<NCLine> lineOf(const std::u16string& text, bool putOff) {
    NCLine::setPutsOffPlainTokens(putOff);
    auto line = std::make_shared<NCLine>(NCExpression::expressionWithString(text));
    NCLine::setPutsOffPlainTokens(true);
    return line;
}

class LinePlainTokensPutOffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initFoundationConstants();
        sharedRealEnvironment()->set();
    }
    void TearDown() override { NCLine::setPutsOffPlainTokens(true); }
};

TEST_F(LinePlainTokensPutOffTest, ALineClassifiesCountsAndTokenisesAsWithItsTokensMadeAtOnce) {
    size_t lines = 0, putOff = 0, declaredPutOff = 0, leftUnmade = 0;
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        for (const std::u16string& text : oddLines(seed, 400)) {
            SCOPED_TRACE(utf8(text));
            const auto made = lineOf(text, false);
            const auto lazy = lineOf(text, true);
            ASSERT_TRUE(made->lineExpression() && lazy->lineExpression());
            EXPECT_EQ(lazy->lineType(), made->lineType());
            const auto declared = made->variableDeclaration(), read = lazy->variableDeclaration();
            ASSERT_EQ(read != nullptr, declared != nullptr);
            if (declared) {
                EXPECT_EQ(read->name(), declared->name());
                EXPECT_EQ(read->equalsTokenIndex(), declared->equalsTokenIndex());
                EXPECT_TRUE(NSEqualRanges(read->nameRange(), declared->nameRange()));
            }
            const bool wasPutOff = lazy->lineExpression()->plainTokensPutOff();
            ++lines;
            putOff += wasPutOff;
            declaredPutOff += wasPutOff && text.find(u'=') != std::u16string::npos;
            // Counted and asked for typed references before any token is made.
            EXPECT_EQ(lazy->countOfPlainTokens(), made->countOfPlainTokens());
            EXPECT_EQ(lazy->mayHoldTypedLineReferences(), made->mayHoldTypedLineReferences());
            leftUnmade += wasPutOff && !lazy->lineExpression()->holdsPlainTokens();
            EXPECT_EQ(plainTokensOf(*lazy), plainTokensOf(*made));
            EXPECT_EQ(lazy->directLineReferenceIndexes().has_value(),
                      made->directLineReferenceIndexes().has_value());
            EXPECT_EQ(lazy->variableReferences(), made->variableReferences());
            const auto answer = [](NCLine& line) {
                return line.result() ? utf8(line.result()->completeStringValue()) : "(none)";
            };
            EXPECT_EQ(answer(*lazy), answer(*made));
        }
    }
    // Every way was taken, and most lines put off were counted without their tokens.
    EXPECT_GT(putOff, lines / 2);
    EXPECT_GT(declaredPutOff, 100u);
    EXPECT_GT(lines - putOff, 20u);
    EXPECT_GT(leftUnmade, putOff / 2);
}

// A reader that parses every line it counts has the records made as it counts: the count is
// the count, the records those made at once, and plain text (never parsed) is only counted.
TEST_F(LinePlainTokensPutOffTest, CountingForParsingMakesTheRecordsOfLinesParsedOnly) {
    size_t made = 0;
    for (const uint32_t seed : {5u, 6u}) {
        for (const std::u16string& text : oddLines(seed, 400)) {
            SCOPED_TRACE(utf8(text));
            const auto atOnce = lineOf(text, false);
            const auto counted = lineOf(text, true);
            const bool wasPutOff = counted->lineExpression()->plainTokensPutOff();
            EXPECT_EQ(counted->countOfPlainTokensForParsing(), atOnce->countOfPlainTokens());
            const bool plainText =
                counted->lineExpression()->expressionType() == NCLineExpressionTypePlainText;
            // Tokens not put off were made as the line was classified.
            EXPECT_EQ(counted->lineExpression()->holdsPlainTokens(), !wasPutOff || !plainText);
            made += wasPutOff && !plainText;
            EXPECT_EQ(plainTokensOf(*counted), plainTokensOf(*atOnce));
        }
    }
    EXPECT_GT(made, 100u);
}

TEST_F(LinePlainTokensPutOffTest, TokensScannedWithoutBeingMadeAreTheTokenisersOwnForAnyText) {
    std::mt19937 random(77);
    const std::u16string alphabet = u"=\"@:;/ +-*()1.,e0xab%^!\u0016\u0017\u00a0\t";
    std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 14);
    NBFExpressionTokenizerRef tokenizer = NBFExpressionTokenizerCreate(kNBFLocaleDefault);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        for (int i = length(random); i > 0; --i) text += alphabet[letter(random)];
        NBFExpressionRef expression =
            NBFExpressionCreateWithString(NCNBFStringFromNSStringReference(text).get());
        // Folded, and left as scanned.
        for (const bool comments : {true, false}) {
            NBFExpressionTokenizerSetEnableComments(tokenizer, comments);
            NBFTokenizedExpressionRef tokens =
                NBFExpressionTokenizerTokenize(tokenizer, expression);
            std::vector<NBFTokenKind> kinds;
            ASSERT_EQ(NBFExpressionTokenizerCountTokens(tokenizer, text, &kinds),
                      tokens->tokens().size())
                << utf8(text) << comments;
            ASSERT_EQ(kinds.size(), tokens->tokens().size());
            for (size_t i = 0; i < kinds.size(); ++i) {
                const NBFRange range = NBFExpressionTokenGetRange(tokens->tokens()[i]);
                EXPECT_EQ(kinds[i].type, NBFExpressionTokenGetType(tokens->tokens()[i])) << i;
                EXPECT_EQ(kinds[i].subType, NBFExpressionTokenGetSubType(tokens->tokens()[i])) << i;
                EXPECT_EQ(kinds[i].location, range.location) << i;
                EXPECT_EQ(kinds[i].length, range.length) << i;
            }
            NBFTokenizedExpressionRelease(tokens);
        }
        NBFExpressionRelease(expression);
    }
    NBFExpressionTokenizerRelease(tokenizer);
}

// Documents of such lines written to a file, then read as the application reads them (in
// stages, under a token limit that cuts them short) and as a document read whole with every
// line's tokens made at once: the same lines left as text, answers, variables and colours.
TEST_F(LinePlainTokensPutOffTest, ADocumentReadInStagesEndsAsReadWithTokensMadeAtOnce) {
    const auto clock = std::make_shared<ManualClock>(1000);
    const auto queue = std::make_shared<ManualMainQueue>(clock);
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("putoff-" + std::to_string(::getpid()) + ".numbera");
    for (const uint32_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        std::vector<std::u16string> texts = oddLines(seed, 120);
        {
            NCLineCollection lines(sharedRealEnvironment());
            lines.beginBatchUpdate();
            for (const auto& text : texts) lines.addLine(NCLine::lineWithPlainText(text));
            lines.endBatchUpdate();
            std::string error;
            ASSERT_TRUE(lines.archiveToPath(path.string(), {}, &error)) << error;
        }
        uint64_t tokens = 0;
        for (const auto& text : texts) tokens += lineOf(text, false)->countOfPlainTokens();
        const auto read = [&](bool putOff) {
            NCLine::setPutsOffPlainTokens(putOff);
            const std::shared_ptr<NCFile> file =
                NCFile::initWithContentsOfFileAtPath(path.string());
            if (putOff) {
                file->setEvaluationBudget(NCEvaluationBudget{queue, 2, 3}, 0);
                file->setLoadsInStages(true, 5);
            }
            file->setTokenLimit(tokens * 3 / 4);
            file->setTextBeyondTokenLimit(true);
            std::shared_ptr<NCLineCollection> lines = file->lineCollection();
            NCLine::setPutsOffPlainTokens(true);
            queue->runPending();
            return std::make_pair(file->firstLineBeyondTokenLimit(), lines);
        };
        const auto [madeLimit, made] = read(false);
        const auto [lazyLimit, lazy] = read(true);
        ASSERT_TRUE(made && lazy);
        EXPECT_TRUE(madeLimit.has_value());
        EXPECT_EQ(lazyLimit, madeLimit);
        ASSERT_EQ(lazy->countOfLines(), made->countOfLines());
        for (uint64_t i = 0; i < made->countOfLines(); ++i) {
            SCOPED_TRACE(utf8(texts[i]));
            NCLine& a = *lazy->lineAtIndex(i);
            NCLine& b = *made->lineAtIndex(i);
            EXPECT_EQ(a.lineType(), b.lineType());
            const auto answer = [](NCLine& line) {
                return line.result() ? utf8(line.result()->completeStringValue()) : "(none)";
            };
            EXPECT_EQ(answer(a), answer(b));
            EXPECT_EQ(a.variableReferences(), b.variableReferences());
            const auto colours = [](NCLine& line) {
                std::vector<Token> tokens;
                line.forEachParsedToken([&](const NCExpressionToken& token) {
                    tokens.push_back(
                        {token.type(), token.subType(), token.range(), token.lowLevelRange()});
                });
                return tokens;
            };
            EXPECT_EQ(colours(a), colours(b));
        }
    }
    std::filesystem::remove(path);
}

}  // namespace
