// A line's plain tokens as kept in compact records read back the same as the foundation's
// tokens they were made from, over random lines and lines whose places pass what a compact
// record holds; the token objects let go and scanned again from the expression's own text are
// the ones first scanned, and the answers of lines whose tokens went meanwhile are those of a
// fresh evaluation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FreshAnswers.h"
#include "NCEvaluator.h"
#include "NCExpressionTokenizer.h"
#include "NCUtilityFunctions.h"
#include "RandomLines.h"
#include "UnitsFileTestSupport.h"

namespace {

// The tokens made afresh from the foundation's tokens of the same scan, each placed after the
// one before it.
std::vector<NCSimpleToken> freshTokens(const NCSimpleTokenizedExpression& tokenized) {
    std::vector<NCSimpleToken> tokens;
    NBFTokenizedExpressionRef foundation = tokenized.nbfTokenizedExpression();
    if (!foundation) return tokens;
    NSRange previous;
    for (NBFExpressionTokenRef token : foundation->tokens()) {
        const NBFRange low = NBFExpressionTokenGetRange(token);
        NCSimpleToken fresh;
        fresh.type = NCExpressionTokenTypeFromNBFTokenType(NBFExpressionTokenGetType(token));
        fresh.subType =
            NCExpressionTokenSubTypeFromNBFTokenSubType(NBFExpressionTokenGetSubType(token));
        fresh.lowLevelRange = {static_cast<uint64_t>(low.location),
                               static_cast<uint64_t>(low.length)};
        fresh.range = tokenized.transformSubstitutedRange(fresh.lowLevelRange, previous);
        previous = fresh.range;
        tokens.push_back(fresh);
    }
    return tokens;
}

void expectRecordsAsFresh(const std::u16string& text) {
    const auto tokenized =
        NCExpressionTokenizer(kNCSimpleLocalDefault, &NCExpressionSubstituter::defaultSubstituter())
            .tokenizeExpression(NCExpression::expressionWithString(text));
    ASSERT_NE(tokenized, nullptr);
    const std::vector<NCSimpleToken> fresh = freshTokens(*tokenized);
    ASSERT_EQ(tokenized->countOfTokens(), fresh.size()) << text.size();
    std::vector<NCSimpleToken> walked;
    tokenized->enumerateTokensWithBlock(
        [&](const NCSimpleToken& token, bool*) { walked.push_back(token); });
    EXPECT_EQ(walked, fresh) << text.size();
    for (size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(tokenized->tokenAtIndex(i), fresh[i]);
    EXPECT_EQ(tokenized->tokenAtIndex(fresh.size()), NCSimpleToken());
}

TEST(SimpleTokenRecords, ReadBackAsTheFoundationsTokensOverRandomLines) {
    initFoundationConstants();
    for (const std::u16string& line : randomLines(6701, 400)) expectRecordsAsFresh(line);
}

TEST(SimpleTokenRecords, ReadBackPastWhatACompactRecordHolds) {
    initFoundationConstants();
    const std::u16string longWord(70000, u'x'), longSpace(70000, u' ');
    const std::u16string lines[] = {
        longWord,              // one token too long
        u"2 + 3 " + longWord,  // widened after compact records
        longSpace + u"4 * 5",  // tokens placed past 65,535
        u"1 + " + longSpace + u"km // " + longWord,
        u"// " + std::u16string(65533, u'c'),  // at the edge, both sides
        u"// " + std::u16string(65532, u'c'),
    };
    for (const std::u16string& line : lines) expectRecordsAsFresh(line);
}

// What a scan made: each token's kinds, range and text, and its basic tokens' count.
std::vector<std::string> scanned(NBFTokenizedExpressionRef tokenized) {
    std::vector<std::string> made;
    if (!tokenized) return made;
    for (NBFExpressionTokenRef token : tokenized->tokens()) {
        const NBFRange range = NBFExpressionTokenGetRange(token);
        NBFStringRef text = NBFExpressionTokenGetStringReference(token);
        made.push_back(std::to_string(NBFExpressionTokenGetType(token)) + "/" +
                       std::to_string(NBFExpressionTokenGetSubType(token)) + " " +
                       std::to_string(range.location) + "+" + std::to_string(range.length) + " " +
                       std::to_string(NBFExpressionTokenGetBasicTokenCount(token)) + " " +
                       (text ? utf8(text->units()) : std::string("(none)")));
    }
    return made;
}

// Random lines, and lines of the kinds a working document holds.
std::vector<std::u16string> mixedLines(uint32_t seed, size_t count) {
    std::vector<std::u16string> lines = randomLines(seed, count);
    const char16_t* working[] = {
        u"@ Week 3",
        u"food = 42.50 * 7",
        u"rent / 3 + food",
        u"Lunch: 12.40 + 1.90 + 3",
        u"(___rel_line(-1)) * 2",
        u"rent * 12 // a year",
        u"sqrt(3) / 7",
        u"21 USD + 5 GBP in EUR",
        u"(4 + 2) ^ 2",
        u"trip = 13 km * (___abs_line(2)) EUR/km",
        u"3 × 4 √9",
    };
    lines.insert(lines.end(), std::begin(working), std::end(working));
    return lines;
}

TEST(SimpleTokenRecords, TokensLetGoAreScannedAgainAsFirstScanned) {
    initFoundationConstants();
    for (const std::u16string& line : mixedLines(6703, 400)) {
        auto expression = NCExpression::expressionWithString(line);
        const auto tokenized = NCExpressionTokenizer(kNCSimpleLocalDefault,
                                                     &NCExpressionSubstituter::defaultSubstituter())
                                   .tokenizeExpression(expression);
        ASSERT_NE(tokenized, nullptr);
        const std::vector<std::string> first = scanned(tokenized->nbfTokenizedExpression());
        EXPECT_EQ(tokenized->scannedText(), *expression->stringForEvaluation());
        tokenized->releaseFoundationTokens();
        EXPECT_TRUE(tokenized->isScanned());
        EXPECT_EQ(scanned(tokenized->nbfTokenizedExpression()), first) << utf8(line);
    }
}

// Records made from a scan that makes no token objects are those the tokens give, whether the
// expression keeps the scanned text (the shared substituter) or the records keep it (another),
// and the token objects first asked for are the ones a scan makes.
TEST(SimpleTokenRecords, RecordsScannedWithoutTokenObjectsAreTheTokensOwn) {
    initFoundationConstants();
    NCExpressionSubstituter other;
    other.addMappingFromString(u"plus", u"+");
    other.addMappingFromSpecialOperatorCharacter(u'\u00D7', u'*');
    std::vector<std::u16string> lines = mixedLines(6707, 600);
    for (const char16_t* marked :
         {u"Label: 2 + 3", u"2 + 3;", u"\"quoted\" 4 * 5", u"\"open 4", u"@ heading 7",
          u"1 + 2 // note", u"a: b: 3 plus 4 // c", u"x \u00D7 y plus z", u"", u"   "})
        lines.push_back(marked);
    for (const std::u16string& line : lines) {
        for (NCExpressionSubstituter* substituter :
             {&NCExpressionSubstituter::defaultSubstituter(), &other}) {
            const NCExpressionTokenizer tokenizer(kNCSimpleLocalDefault, substituter);
            auto expression = NCExpression::expressionWithString(line);
            const auto made = tokenizer.tokenizeExpression(expression);
            const auto recorded = tokenizer.tokenRecordsOfExpression(expression);
            ASSERT_NE(made, nullptr);
            ASSERT_NE(recorded, nullptr);
            ASSERT_EQ(recorded->countOfTokens(), made->countOfTokens()) << utf8(line);
            for (size_t i = 0; i < made->countOfTokens(); ++i)
                ASSERT_EQ(recorded->tokenAtIndex(i), made->tokenAtIndex(i)) << utf8(line) << i;
            EXPECT_EQ(recorded->length(), made->length());
            EXPECT_EQ(recorded->substitutedLength(), made->substitutedLength()) << utf8(line);
            EXPECT_EQ(recorded->scannedText(), made->scannedText());
            EXPECT_EQ(recorded->isScanned(), made->isScanned());
            EXPECT_EQ(scanned(recorded->nbfTokenizedExpression()),
                      scanned(made->nbfTokenizedExpression()))
                << utf8(line);
        }
    }
}

TEST(SimpleTokenRecords, AnswersAfterTokensWentAreFreshAnswers) {
    initFoundationConstants();
    // Lines that declare no variable and read no other line: a line evaluated on its own
    // answers as it does in such a document.
    std::vector<std::u16string> texts;
    for (const std::u16string& line : mixedLines(6705, 600))
        if (line.find(u'=') == std::u16string::npos && line.find(u"___") == std::u16string::npos &&
            line.find(u"line") == std::u16string::npos)
            texts.push_back(line);
    ASSERT_GT(texts.size(), 100u);
    NCLineCollection lines(sharedRealEnvironment());
    lines.beginBatchUpdate();
    for (const auto& text : texts) lines.addLine(NCLine::lineWithExpressionString(text));
    lines.endBatchUpdate();
    const std::shared_ptr<NCEnvironment> environment = sharedRealEnvironment();
    NCEvaluator fresh(environment->unitManager(), environment->variables(),
                      environment->wordOperators());
    size_t values = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        std::shared_ptr<NCResult> expected =
            fresh.evaluateExpression(NCExpression::expressionWithString(texts[i]));
        const std::string answer =
            !expected ? "(none)"
            : expected->resultType() != NCResultTypeValue
                ? "-"
                : utf8(expected->decimalValue(10)) + " " + utf8(expected->unitString());
        std::shared_ptr<NCResult> result = lines.lineAtIndex(i)->result();
        const std::string got =
            !result ? "(none)"
            : result->resultType() != NCResultTypeValue
                ? "-"
                : utf8(result->decimalValue(10)) + " " + utf8(result->unitString());
        EXPECT_EQ(got, answer) << utf8(texts[i]);
        values += answer != "-" && answer != "(none)";
    }
    EXPECT_GT(values, 50u);
}

}  // namespace
