// Lines holding signs outside ASCII (×, ÷, −, superscripts, letters with accents) and characters
// beyond the basic plane (two UTF-16 units each), made at random from a fixed seed and evaluated
// over the real units catalogue: every token's stored range lies inside its line and holds the
// token's text, and the colouring walk over the line as the text view shows it (each reference
// one character) hands each token the very characters it stands for, all without a warning.
#include <gtest/gtest.h>

#include <random>

#include "KitTestSupport.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCParsedExpression.h"
#include "NKLineCollectionSyntaxFormatter.h"
#include "NKLineReferenceTokens.h"
#include "NKShownLineText.h"
#include "UnitsFileTestSupport.h"

namespace {

// Numbers, operators, signs outside ASCII, characters taking two UTF-16 units, units, plain words,
// stored references and punctuation; randomLines strings them together without regard to whether
// the result parses.
const std::vector<std::u16string> kPieces = {u"3",
                                             u"12.5",
                                             u" ",
                                             u"\u00D7",
                                             u"\u00F7",
                                             u"\u2212",
                                             u"\u00B2",
                                             u"³",
                                             u"😀",
                                             u"🎉x",
                                             u"+",
                                             u"*",
                                             u"(",
                                             u")",
                                             u"m",
                                             u"km",
                                             u"€",
                                             u"π",
                                             u"√",
                                             u"½",
                                             u"%",
                                             u"of",
                                             u"in",
                                             u"cm",
                                             u"zork",
                                             u"line1",
                                             u"(___rel_line(-1))",
                                             u":",
                                             u"#",
                                             u"\"",
                                             u"=",
                                             u"x",
                                             u"é",
                                             u"°C",
                                             u"′",
                                             u"^",
                                             u"10",
                                             u"e3",
                                             u"$",
                                             u"sqrt",
                                             u"(___abs_line(0))",
                                             u"𝑥"};

std::vector<std::u16string> randomLines(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::u16string> lines = {u"5"};
    while (lines.size() < count) {
        std::u16string line;
        for (int piece = 1 + static_cast<int>(random() % 8); piece > 0; --piece)
            line += kPieces[random() % kPieces.size()];
        lines.push_back(line);
    }
    return lines;
}

bool isReference(const NCExpressionToken& token) {
    // A token counts as a reference only when its type and its subtype both name a line reference;
    // the view shows such a token as a single character.
    return token.type() == NCExpressionTokenTypeLineReference &&
           token.subType() == NCExpressionTokenSubTypeLineReference;
}

// The text as the text view shows it: each reference the view finds in its stored form, in a
// comment or a label too, is one character.
std::u16string shownText(const std::u16string& stored) {
    std::u16string shown = stored;
    const NCExpressionTokenArray references =
        NKLineReferenceTokensOfTypeInString(NKStoredLineReferenceKinds, stored);
    // Works from the last reference back to the first, so each replacement, which shortens the
    // text, leaves the locations of the earlier ones valid; with references at 2 and 20, replacing
    // at 20 first keeps the one at 2 in place.
    for (auto it = references.rbegin(); it != references.rend(); ++it)
        shown.replace((*it)->range().location, (*it)->range().length, 1, u'\uFFFC');
    return shown;
}

// One line at a time, as the text view colours it; keeps what each token was handed.
class Recorder : public NKLineCollectionSyntaxFormatterDelegate {
  public:
    // Holds the shown text of a single line; the string being formatted is that line alone.
    explicit Recorder(std::u16string shown) : m_shown(std::move(shown)) {}
    // Puts the line at 0, spanning the whole shown text, whatever index is asked for, because the
    // text holds only that line.
    NSRange rangeOfLineAtIndex(uint64_t, void*) override { return {0, m_shown.size()}; }
    void preFormatLine(NCLine&, NSRange, const NSAttributedString&, NSAttributedString&, NSRange,
                       void*) override {}
    void formatToken(const NCExpressionToken& token, NSRange, const NSAttributedString&, uint64_t,
                     NSAttributedString& destination, NSRange range, void*) override {
        // What the destination holds at the range handed for this token.
        handed.push_back(destination.string().substr(range.location, range.length));
        // What it should hold: one U+FFFC for a reference, otherwise the token's stored text with
        // any references inside it shortened as the view shows them.
        expected.push_back(isReference(token) ? u"\uFFFC"
                                              : shownText(token.string().value_or(u"(none)")));
    }
    void postFormatLine(NCLine&, NSRange, const NSAttributedString&, NSAttributedString&, NSRange,
                        void*) override {}

    // Filled in walk order and compared pairwise after each line.
    std::vector<std::u16string> handed, expected;

  private:
    std::u16string m_shown;
};

TEST(SyntaxFormatterSymbols, TokensOfRandomLinesLieInsideTheirLinesAndColourTheirOwnText) {
    // 400 lines from a fixed seed, so a failure names the same line on every run.
    const std::vector<std::u16string> texts = randomLines(400, 20261211);
    auto lines = std::make_shared<NCLineCollection>();
    // The real environment, so unit names are looked up in the real catalogue during evaluation.
    lines->setEnvironment(sharedRealEnvironment());
    for (const std::u16string& text : texts) lines->addLine(NCLine::lineWithExpressionString(text));
    // Capturing starts before evaluation, so warnings from evaluating as well as from formatting
    // are checked at the end.
    LogCapture log;
    lines->evaluateLines();
    // One formatter serves every line; its delegate is replaced for each line.
    NKLineCollectionSyntaxFormatter formatter(lines);
    for (uint64_t index = 0; index < lines->countOfLines(); ++index) {
        std::shared_ptr<NCLine> line = lines->lineAtIndex(index);
        const std::u16string stored = line->expressionString().value_or(u"");
        SCOPED_TRACE("line " + std::to_string(index) + ": " + NKUTF8(stored));
        // A line that did not parse has no tokens and is passed over.
        if (!line->parsedExpression()) continue;
        const NCExpressionTokenArray& tokens = line->parsedExpression()->tokens();
        for (const auto& token : tokens) {
            const NSRange range = token->range();
            // Lengths are in UTF-16 units: a character beyond the basic plane counts as two, so a
            // range counted in characters would fall short of its text here.
            ASSERT_LE(range.location + range.length, stored.size());
            EXPECT_EQ(NKUTF8(token->string().value_or(u"(none)")),
                      NKUTF8(stored.substr(range.location, range.length)));
        }
        const std::u16string shown = shownText(stored);
        Recorder recorder(shown);
        formatter.setDelegate(&recorder);
        // The shown line is both source and destination, and the formatter gets the line's own
        // index in the collection.
        NSAttributedString text(shown);
        formatter.formatLinesAtIndexes(NSIndexSet(index), text, text, nullptr);
        EXPECT_EQ(recorder.handed, recorder.expected);
        // One formatToken call per token: none skipped and none walked twice.
        EXPECT_EQ(recorder.handed.size(), tokens.size());
    }
    // None of these messages may appear for any line.
    for (const char* message :
         {"Critical error with formatLines", "incorrect range in expression", "evaluateNode"})
        EXPECT_FALSE(log.contains(message)) << message;
}

}  // namespace
