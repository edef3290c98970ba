// A stored line as the window shows it: its runs cover the whole text; stored references are
// tokens wherever they stand, line numbers typed where the engine reads them become tokens as
// the window loads the line, and those typed in a comment, a heading or quoted text stay as
// typed; a token's text names no line it cannot reach.
#include <gtest/gtest.h>

#include <random>

#include "KitTestSupport.h"
#include "NCExpression.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResultFormattingOptions.h"
#include "NKShownLineText.h"
#include "RandomLines.h"
#include "TestRandom.h"

namespace {

std::shared_ptr<NCLineCollection> collectionOf(const std::vector<std::u16string>& lines) {
    auto collection = std::make_shared<NCLineCollection>();
    for (const std::u16string& line : lines)
        collection->addLine(NCLine::lineWithExpressionString(line));
    return collection;
}

std::u16string above(int64_t offset) {
    return NCExpression::relativeLineReferenceTokenWithOffset(offset);
}

TEST(ShownLineText, ReferencesShowAsTheWindowLoadsThem) {
    startFoundation();
    const std::u16string dead = NCExpression::nullLineReferenceToken();
    auto lines = collectionOf({u"31"});
    const int64_t line = 1;
    struct Row {
        std::u16string stored;
        const char16_t* shown;
        size_t tokens;  // stored references
    };
    const Row rows[] = {
        {u"// see line1 for the total", u"// see line1 for the total", 0},
        {u"note about line1", u"note about 31", 0},
        {u"line0 + 1", u"line0 + 1", 0},
        {u"@ heading line1", u"@ heading line1", 0},
        {u"\"line1\" 5", u"\"line1\" 5", 0},
        {above(-1) + u" * 2", u"31 * 2", 1},
        {u"// total " + above(-1), u"// total 31", 1},
        {u"\"quoted " + above(-1) + u"\" 5", u"\"quoted 31\" 5", 1},
        {u"@ heading " + NCExpression::absoluteLineReferenceTokenWithIndex(0), u"@ heading 31", 1},
        {u"4)2 * " + above(-1) + u" + " + dead, u"4)2 * 31 + \u26A0", 2},
        {above(0) + u" + line1", u"\u221E + 31", 1},
        {NCExpression::fixedRelativeLineReferenceTokenWithOffset(-1), u"31", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(NKUTF8(row.stored));
        const std::vector<NKShownPiece> pieces = NKShownPiecesOfStoredText(row.stored);
        uint64_t at = 0;
        size_t tokens = 0;
        for (const NKShownPiece& piece : pieces) {
            EXPECT_EQ(piece.stored.location, at);
            at += piece.stored.length;
            if (piece.token) ++tokens;
        }
        EXPECT_EQ(at, row.stored.size());
        EXPECT_EQ(tokens, row.tokens);
        for (NKTokenAnswerStyle style : {NKTokenAnswerStyle::Shown, NKTokenAnswerStyle::Written})
            EXPECT_EQ(NKShownTextOfStoredText(row.stored, line, lines.get(), style), row.shown);
    }
}

// A token is narrow: it shows at least one decimal place and raises its exponent; written out,
// an exponent follows "×10^" as it is typed.
TEST(ShownLineText, ATokenShowsItsAnswerAsTheTokenDrawsItAndWritesItAsTyped) {
    startFoundation();
    auto lines = collectionOf({u"2^64", u"3.14159"});
    lines->lineAtIndex(1)->ownCustomFormattingOptions()->setDecimalPlaces(0);
    const NKLineReferenceToken toExponent{NKLineReferenceTokenTypeAbsolute, 0};
    const NKLineReferenceToken toPi{NKLineReferenceTokenTypeAbsolute, 1};
    const auto text = [&](const NKLineReferenceToken& token, NKTokenAnswerStyle style) {
        return NKUTF8(NKShownTokenText(token, 2, lines.get(), style));
    };
    EXPECT_EQ(text(toExponent, NKTokenAnswerStyle::Shown).find("\u00D710^"), std::string::npos);
    EXPECT_NE(text(toExponent, NKTokenAnswerStyle::Shown).find("\u00B9\u2079"), std::string::npos);
    EXPECT_NE(text(toExponent, NKTokenAnswerStyle::Written).find("\u00D710^19"), std::string::npos);
    EXPECT_EQ(text(toPi, NKTokenAnswerStyle::Shown), "3.1");
    EXPECT_EQ(text(toPi, NKTokenAnswerStyle::Written), "3");
}

// Whatever number a stored reference holds, from whatever line: never a line before the first,
// never one past the most a document holds, never its own line by accident; the sum of a line
// and a number never overflows; the text is told as the answer exactly when it is one.
TEST(ShownLineText, AReferenceAnyNumberAwayNamesALineOrNone) {
    startFoundation();
    auto lines = collectionOf({u"31", u"2"});
    const uint32_t seed = test_random::seed(20240606);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937_64 random(seed);
    const int64_t extremes[] = {
        INT64_MIN, INT64_MIN + 1, -99999999999999999, -1000000, -2, -1, 0, 1,
        99999,     100000,        INT64_MAX - 1,      INT64_MAX};
    const auto check = [&](int64_t number, int64_t line) {
        for (NCLineReferenceType kind : {NCLineReferenceTypeRelative, NCLineReferenceTypeAbsolute,
                                         NCLineReferenceTypeFixedRelative}) {
            const NKLineReferenceToken token =
                NKLineReferenceToken::tokenForReference(kind, number, line);
            const std::u16string text =
                NKShownTokenText(token, line, lines.get(), NKTokenAnswerStyle::Shown);
            const int64_t target = token.referencedLineIndex(line);
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(number) + " on line " +
                         std::to_string(line) + ": " + NKUTF8(text));
            EXPECT_EQ(text.find(u"Line -"), std::u16string::npos);
            // Only a line there, not its own, with an answer gives the answer; any other text
            // follows the token's place.
            bool showsAnswer = target < 0;
            EXPECT_EQ(
                NKShownTokenText(token, line, lines.get(), NKTokenAnswerStyle::Shown, &showsAnswer),
                text);
            EXPECT_EQ(showsAnswer, target >= 0 && target < 2 && target != line);
            if (target < 0 || target >= 100000) {
                EXPECT_EQ(text, u"\u26A0");
            } else if (target == line) {
                EXPECT_EQ(text, u"\u221E");
            } else if (target == 0) {
                EXPECT_EQ(text, u"31");
            }
        }
    };
    for (int64_t number : extremes)
        for (int64_t line : {int64_t{0}, int64_t{1}, int64_t{99999}}) check(number, line);
    std::uniform_int_distribution<int64_t> any(INT64_MIN, INT64_MAX);
    std::uniform_int_distribution<int64_t> lineIndex(0, 99999);
    for (int round = 0, rounds = test_random::rounds(2000); round < rounds; ++round)
        check(any(random), lineIndex(random));
}

// A line is read for typed line numbers only when the engine found one in it: random lines of
// stored references, typed numbers, variables, comments, headings and quoted text load as they
// did when every line with an absolute reference was read again for them.
TEST(ShownLineText, ALineLoadsAsWhenEveryLineWithAnAbsoluteReferenceWasReadForTypedOnes) {
    startFoundation();
    const uint32_t seed = test_random::seed(20261214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    const std::vector<std::u16string> pieces = {
        u"1",
        u"23",
        u" + ",
        u" * ",
        u"(",
        u")",
        u"line1",
        u"line3",
        u"Line2",
        u"line0",
        u"total",
        u"x",
        u" ",
        u"// ",
        u"@ ",
        u"\"",
        u"$",
        u"km",
        NCExpression::absoluteLineReferenceTokenWithIndex(0),
        NCExpression::absoluteLineReferenceTokenWithIndex(2),
        above(-1),
        above(-3),
        NCExpression::fixedRelativeLineReferenceTokenWithOffset(-2),
        NCExpression::nullLineReferenceToken()};
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 8);
    for (int round = 0, rounds = test_random::rounds(60); round < rounds; ++round) {
        std::vector<std::u16string> texts = {u"x = 4", u"31"};
        for (int i = 0; i < 6; ++i) {
            std::u16string text;
            for (int n = length(random); n > 0; --n) text += pieces[piece(random)];
            texts.push_back(text);
        }
        auto lines = collectionOf(texts);
        for (uint64_t i = 0; i < lines->countOfLines(); ++i) {
            NCLine& line = *lines->lineAtIndex(i);
            SCOPED_TRACE(NKUTF8(texts[i]));
            const std::u16string stored(line.expressionText());
            const std::optional<NCIndexSet> absolute = line.directAbsoluteLineReferenceIndexes();
            const std::u16string before =
                absolute && absolute->count() > 0
                    ? NKStoredTextWithTypedReferencesTokenized(stored, static_cast<int64_t>(i))
                    : stored;
            EXPECT_EQ(NKUTF8(NKStoredTextAsLoaded(line)), NKUTF8(before));
        }
    }
}

// A line's text written with the answers of the lines it references taken from a cache kept
// over a pass reads as written afresh, line by line, in both styles: a line referenced from
// many lines, from lines before and after it, and with formatting of its own.
TEST(ShownLineText, AnswersKeptOverAPassReadAsWrittenAfresh) {
    startFoundation();
    const uint32_t seed = test_random::seed(20261215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    for (int round = 0, rounds = test_random::rounds(12); round < rounds; ++round) {
        std::vector<std::u16string> text = randomLines(random(), 60);
        // References to one line from many, ahead of it and behind it.
        for (size_t i = 0; i < text.size(); i += 3)
            text[i] += u" + " + NCExpression::absoluteLineReferenceTokenWithIndex(
                                    std::uniform_int_distribution<int>(0, 5)(random));
        auto lines = collectionOf(text);
        for (uint64_t i = 0; i < lines->countOfLines(); i += 4)
            lines->lineAtIndex(i)->ownCustomFormattingOptions()->setDecimalPlaces(
                std::uniform_int_distribution<int>(0, 4)(random));
        // One cache for both styles, asked in turn.
        NKTokenAnswerCache cache;
        for (uint64_t i = 0; i < lines->countOfLines(); ++i) {
            NCLine& line = *lines->lineAtIndex(i);
            for (NKTokenAnswerStyle style :
                 {NKTokenAnswerStyle::Shown, NKTokenAnswerStyle::Written}) {
                const std::u16string fresh = NKShownTextOfLine(line, lines.get(), style);
                ASSERT_EQ(NKUTF8(NKShownTextOfLine(line, lines.get(), style, &cache)),
                          NKUTF8(fresh))
                    << "round " << round << ", line " << i;
            }
        }
    }
}

}  // namespace
