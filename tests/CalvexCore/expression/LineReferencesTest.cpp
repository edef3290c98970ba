/*
 * Checks how line references in an expression are found, numbered and written out. A fixture
 * builds a five-line collection with known answers and parses expressions through an environment
 * that has the line-reference functions. The results go through NCLineReferenceSubstituter with
 * one of two delegates. Its plain-text delegate writes a referenced line's answer, or the line's
 * name when it has none. MarkingDelegate writes bracketed text and logs its calls, which shows
 * which delegate wrote each reference, in what order and with what context. Further tests cover
 * the type mask, comments, misplaced tokens, the parser's reference finders, and the links between
 * lines, expressions and their collection.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "NBFEvaluator.h"
#include "NBFResult.h"
#include "NBFString.h"
#include "NCExpressionParser.h"
#include "NCLineCollection.h"
#include "NCLineReferenceSubstituter.h"
#include "NCUtilityFunctions.h"

namespace {

// Marks every reference it writes, to tell its text from the plain-text delegate's.
struct MarkingDelegate : NCLineReferenceSubstituterDelegate {
    // Logs each call, then writes "<", NCLineReferenceIdentifier of the current line index and the
    // number, and ">". From index 4, relative -1 becomes "<4-1>". It always answers, so no
    // reference it is given stays in stored form.
    std::optional<NCLineReferenceReplacement> stringForLineReference(NCLineReferenceType kind,
                                                                     int64_t number,
                                                                     int64_t lineIndex,
                                                                     NCLineCollection*,
                                                                     void* contextInfo) override {
        calls.push_back({kind, number, lineIndex, contextInfo});
        std::u16string text = u"<" + NCLineReferenceIdentifier(lineIndex, number) + u">";
        if (attributed)
            return NCLineReferenceReplacement(NSAttributedString(text, {{"reference", true}}));
        return NCLineReferenceReplacement(text);
    }
    // One logged call; the collection pointer isn't kept.
    struct Call {
        NCLineReferenceType kind;
        int64_t number, lineIndex;
        void* context;
    };
    // Kept in the order the substituter made the calls, so tests can check token order and the
    // context pointer passed through.
    std::vector<Call> calls;
    // When set, answers carry a "reference" attribute, so an attributed result shows which runs
    // this delegate wrote.
    bool attributed = false;
};

class LineReferences : public testing::Test {
  protected:
    // A fresh environment, parser and collection for each test, so lines added by one test don't
    // reach the next.
    void SetUp() override {
        // Runs before anything parses or evaluates.
        initFoundationConstants();
        environment = std::make_shared<NCEnvironment>();
        // Gives the environment the line-reference functions, under which calls such as
        // ___rel_line(-1) parse as reference tokens.
        environment->setFunctions(lineReferenceFunctions());
        parser = std::make_unique<NCExpressionParser>(environment);
        collection = std::make_shared<NCLineCollection>();
        // Answers: 10, 20, an error, 1234.5, none.
        addLine(u"10", std::make_shared<NCResult>(u"10"));
        addLine(u"20", std::make_shared<NCResult>(u"20"));
        // A result carrying a division-by-zero error stands for a failed line; the plain-text
        // delegate names such a line instead of writing an answer.
        NBFResultRef failed = NBFResultCreate();
        NBFResultSetEvaluationError(failed, NBFEvaluationErrorDivisionByZero);
        addLine(u"1/0", std::make_shared<NCResult>(failed));
        // The creation reference is released once the NCResult has been built from it.
        NBFResultRelease(failed);
        addLine(u"1234.5", std::make_shared<NCResult>(u"1234.5"));
        // No result at all, unlike the failed line, whose result carries an error.
        addLine(u"total", nullptr);
    }

    // Appends in order, so each line's index is its position among the additions.
    void addLine(const std::u16string& text, std::shared_ptr<NCResult> result) {
        auto line = NCLine::lineWithExpressionString(text);
        line->setResult(std::move(result));
        collection->addLine(line);
    }

    std::shared_ptr<NCParsedExpression> parse(const std::u16string& text) {
        return parser->parseExpression(NCExpression::create(text));
    }

    // The stored text with references written as the referenced lines' answers.
    std::string plainText(const std::u16string& text, int64_t lineIndex,
                          NCLineReferenceType mask = NCLineReferenceTypeAll) {
        auto parsed = parse(text);
        // Built with no delegate, then handed its own plain-text delegate, so references come out
        // as answers or line names.
        NCLineReferenceSubstituter substituter(collection, nullptr);
        substituter.setSubstitutionDelegate(&substituter.plainTextDelegate());
        auto replaced = substituter.stringByReplacingLineReferencesOfType(mask, *parsed, lineIndex,
                                                                          nullptr, false);
        // An empty optional shows as "(none)", which an empty text's "" can't be mistaken for.
        return replaced ? utf8(NCLineReferenceReplacementText(*replaced)) : "(none)";
    }

    std::shared_ptr<NCEnvironment> environment;
    std::unique_ptr<NCExpressionParser> parser;
    std::shared_ptr<NCLineCollection> collection;
};

TEST_F(LineReferences, ReferencesNameTheirLines) {
    // One reference, with the kind, number and index it should resolve to from the line with index
    // 5.
    struct Row {
        const char16_t* text;
        NCLineReferenceType kind;
        int64_t number, index;
    };
    // On the line with index 5.
    const Row rows[] = {
        {u"(___rel_line(-2))", NCLineReferenceTypeRelative, -2, 3},
        {u"(___rel_line_fixed(1))", NCLineReferenceTypeFixedRelative, 1, 6},
        {u"(___abs_line(0))", NCLineReferenceTypeAbsolute, 0, 0},
        {u"line1", NCLineReferenceTypeByLineNumber, 1, 0},
        {u"LINE12", NCLineReferenceTypeByLineNumber, 12, 11},
        {u"(___dead_line(0))", NCLineReferenceTypeNull, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(utf8(std::u16string(row.text)));
        auto references =
            NCExpressionParser::lineReferenceTokensOfType(NCLineReferenceTypeAll, *parse(row.text));
        ASSERT_TRUE(references.has_value());
        ASSERT_EQ(references->size(), 1u);
        const auto& token = references->front();
        EXPECT_EQ(token->lineReferenceType(), row.kind);
        EXPECT_EQ(token->lineReferenceNumber(), row.number);
        // Relative counts from the current line (5 - 2 = 3), and so does fixed relative (5 + 1 =
        // 6). Absolute and dead references take the number as the index. lineN names index N - 1
        // in any letter case, so LINE12 gives 11.
        EXPECT_EQ(NCLineReferenceIndex(token->lineReferenceType(), token->lineReferenceNumber(), 5),
                  row.index);
    }
}

// A reference's number is its argument evaluated: plain digits read as written give what the
// evaluation gives, for any count of digits and either sign.
TEST_F(LineReferences, NumbersAreTheirArgumentsEvaluated) {
    const char16_t* arguments[] = {u"0",
                                   u"7",
                                   u"-1",
                                   u"-0",
                                   u"007",
                                   u"12",
                                   u"-40",
                                   u"1000",
                                   u"123456789012345",
                                   u"-123456789012345",
                                   u"1234567890123456",
                                   u"99999999999999999999",
                                   u"2*3",
                                   u"1,000"};
    // The number a reference should carry: the argument evaluated alone, its answer's text read as
    // an integer, then bounded.
    auto evaluated = [](const std::u16string& argument) {
        NBFEvaluatorRef evaluator = NBFEvaluatorCreate();
        NBFStringRef text = NBFStringCreateWithUTF16(argument);
        NBFResultRef result = NBFEvaluatorEvaluateStringInScope(evaluator, text, -1);
        int64_t number = 0;
        if (NBFStringRef written = NBFResultGetStringReference(result)) {
            const std::string digits = NBFStringGetCppString(written);
            // Text too large for int64_t is clamped to the bound with the text's sign. Text
            // from_chars can't read, or an answer with no text, leaves 0.
            if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec ==
                std::errc::result_out_of_range)
                number = !digits.empty() && digits[0] == '-' ? -kNCLineReferenceNumberBound
                                                             : kNCLineReferenceNumberBound;
        }
        NBFResultRelease(result);
        NBFStringRelease(text);
        NBFEvaluatorFree(evaluator);
        // Both sides go through the same bounding, so an argument such as 99999999999999999999
        // must give the bounded value.
        return NCBoundedLineReferenceNumber(number);
    };
    for (const char16_t* argument : arguments) {
        // Each argument goes under both an absolute and a relative reference, and both must carry
        // the same evaluated number.
        for (const char16_t* name : {u"___abs_line", u"___rel_line"}) {
            const std::u16string text =
                u"(" + std::u16string(name) + u"(" + std::u16string(argument) + u"))";
            SCOPED_TRACE(utf8(text));
            auto references =
                NCExpressionParser::lineReferenceTokensOfType(NCLineReferenceTypeAll, *parse(text));
            ASSERT_TRUE(references.has_value());
            ASSERT_EQ(references->size(), 1u);
            EXPECT_EQ(references->front()->lineReferenceNumber(), evaluated(argument));
        }
    }
}

TEST_F(LineReferences, PlainTextWritesTheAnswers) {
    // All rows are on index 4. ___rel_line(-4) reads index 0 (10), and ___rel_line(-1) reads index
    // 3 (1234.5, written grouped as 1,234.5). ___abs_line(9) passes the last index and is named
    // line10. ___rel_line(-9) gives index -5, named line-4. The dead reference reads index 0.
    const std::pair<const char16_t*, const char*> rows[] = {
        {u"(___rel_line(-4)) + (___rel_line(-3))", "10 + 20"},
        // Replacements of different lengths leave the text between them alone.
        {u"(___rel_line(-1)) plus (___abs_line(0)) times line2", "1,234.5 plus 10 times 20"},
        {u"(___abs_line(9)) * 2", "line10 * 2"},
        {u"(___rel_line(-9))", "line-4"},
        {u"(___dead_line(0)) + 1", "10 + 1"},
        {u"no references", "no references"},
        {u"", ""},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(utf8(std::u16string(text)));
        EXPECT_EQ(plainText(text, 4), expected);
    }
}

TEST_F(LineReferences, ALineWithoutAnAnswerIsNamedNotLeftInItsStoredForm) {
    // Line 3 (index 2) failed, line 5 (index 4) has no result, an empty answer shows nothing.
    EXPECT_EQ(plainText(u"(___rel_line(-2)) + 1", 4), "line3 + 1");
    EXPECT_EQ(plainText(u"(___rel_line(-1))", 5), "line5");
    // Index 5 gets an empty answer, which is also named rather than written as nothing.
    addLine(u"", NCResult::emptyResult());
    EXPECT_EQ(plainText(u"(___abs_line(5))", 6), "line6");
}

TEST_F(LineReferences, ThePrefixComesFirst) {
    NCLineReferenceSubstituter substituter(collection, nullptr);
    // A reference to the substituter's own delegate, so the prefix stays for later uses through
    // it.
    NCPlainTextLineReferenceSubstituterDelegate& delegate = substituter.plainTextDelegate();
    delegate.setPrefix(u"#");
    // Absolute 9 is index 9, past the last index 4, so the prefixed name is line10.
    auto beyond = delegate.stringForLineReference(NCLineReferenceTypeAbsolute, 9, 0,
                                                  collection.get(), nullptr);
    EXPECT_EQ(utf8(NCLineReferenceReplacementText(*beyond)), "#line10");
    // Line number 1 is index 0, whose answer 10 gets the prefix; the current index 3 plays no part
    // for this kind.
    auto first = delegate.stringForLineReference(NCLineReferenceTypeByLineNumber, 1, 3,
                                                 collection.get(), nullptr);
    EXPECT_EQ(utf8(NCLineReferenceReplacementText(*first)), "#10");
    // Without a collection every reference is beyond the last line.
    auto alone =
        delegate.stringForLineReference(NCLineReferenceTypeRelative, -1, 3, nullptr, nullptr);
    EXPECT_EQ(utf8(NCLineReferenceReplacementText(*alone)), "#line3");
}

TEST_F(LineReferences, OnlyTheKindsInTheMask) {
    // Kinds outside the mask keep their stored function form.
    EXPECT_EQ(plainText(u"(___rel_line(-1)) + (___abs_line(0))", 4, NCLineReferenceTypeRelative),
              "1,234.5 + (___abs_line(0))");
    EXPECT_EQ(plainText(u"(___rel_line(-1)) + (___abs_line(0))", 4, NCLineReferenceTypeAbsolute),
              "(___rel_line(-1)) + 10");
    // The mask is a bit set; ByLineNumber with FixedRelative still leaves an ordinary relative
    // reference alone.
    EXPECT_EQ(plainText(u"line2 + (___rel_line(-1))", 4,
                        NCLineReferenceTypeByLineNumber | NCLineReferenceTypeFixedRelative),
              "20 + (___rel_line(-1))");
}

TEST_F(LineReferences, TheCallersDelegateAndContext) {
    MarkingDelegate marking;
    int context = 0;
    auto parsed = parse(u"(___rel_line(-1)) + line2");
    NCLineReferenceSubstituter substituter(collection, &marking);
    // The instance form passes &context to each delegate call and uses the construction delegate
    // in place of the plain-text one.
    auto replaced = substituter.stringByReplacingLineReferencesOfType(NCLineReferenceTypeAll,
                                                                      *parsed, 4, &context, false);
    EXPECT_EQ(utf8(NCLineReferenceReplacementText(*replaced)), "<4-1> + <4+2>");
    ASSERT_EQ(marking.calls.size(), 2u);
    // Last token first.
    EXPECT_EQ(marking.calls[0].kind, NCLineReferenceTypeByLineNumber);
    EXPECT_EQ(marking.calls[0].number, 2);
    EXPECT_EQ(marking.calls[1].kind, NCLineReferenceTypeRelative);
    EXPECT_EQ(marking.calls[1].lineIndex, 4);
    EXPECT_EQ(marking.calls[1].context, &context);

    // The static form takes the collection and delegate on each call and needs no instance.
    EXPECT_EQ(utf8(NCLineReferenceSubstituter::stringByReplacingLineReferencesOfType(
                  NCLineReferenceTypeAll, *parsed, 2, collection, &marking, nullptr)),
              "<2-1> + <2+2>");
    // A delegate that answers nothing leaves the references.
    EXPECT_EQ(utf8(NCLineReferenceSubstituter::stringByReplacingLineReferencesOfType(
                  NCLineReferenceTypeAll, *parsed, 2, collection, nullptr, nullptr)),
              "(___rel_line(-1)) + line2");
}

TEST_F(LineReferences, ReferencesInCommentsAreAlwaysPlainText) {
    MarkingDelegate marking;
    marking.attributed = true;
    // A reference call before the comment, and line1 inside it.
    auto parsed = parse(u"(___rel_line(-1)) // after line1");
    auto attributed = NCLineReferenceSubstituter::attributedStringByReplacingLineReferencesOfType(
        NCLineReferenceTypeAll, *parsed, 4, collection, &marking, nullptr);
    ASSERT_TRUE(attributed);
    // Only the reference before the comment reached the marking delegate. line1 became its plain
    // answer 10 although the delegate answers with attributes.
    EXPECT_EQ(utf8(attributed->string()), "<4-1> // after 10");
    // Index 0 lies in the delegate's <4-1>. Index 15 is where "10" starts inside the comment,
    // which carries no attributes.
    EXPECT_EQ(attributed->attributesAtIndex(0), (NSAttributes{{"reference", true}}));
    EXPECT_TRUE(attributed->attributesAtIndex(15).empty());
    EXPECT_EQ(marking.calls.size(), 1u);  // the comment's reference went to the plain-text delegate

    // Plain output of an attributed answer takes its text.
    EXPECT_EQ(utf8(NCLineReferenceSubstituter::stringByReplacingLineReferencesOfType(
                  NCLineReferenceTypeAll, *parsed, 4, collection, &marking, nullptr)),
              "<4-1> // after 10");

    // Not looking into comments leaves them as stored.
    NCLineReferenceSubstituter substituter(collection, &marking);
    // This overload takes the expression and the parsed expression separately. With both final
    // flags false, the reference before the comment is still replaced.
    auto kept = substituter.stringByReplacingLineReferencesOfType(
        NCLineReferenceTypeAll, parsed->expression(), parsed.get(), 4, nullptr, &marking, false,
        false);
    EXPECT_EQ(utf8(NCLineReferenceReplacementText(*kept)), "<4-1> // after line1");
}

TEST_F(LineReferences, ACommentDelegateWritesTheReferencesInsideComments) {
    MarkingDelegate marking, inComments;
    auto parsed = parse(u"(___rel_line(-1)) // after line1");
    NCLineReferenceSubstituter substituter(collection, &marking);
    // The comment delegate takes only references inside comments; the construction delegate still
    // writes the one before.
    substituter.setCommentSubstitutionDelegate(&inComments);
    auto replaced = substituter.stringByReplacingLineReferencesOfType(NCLineReferenceTypeAll,
                                                                      *parsed, 4, nullptr, false);
    EXPECT_EQ(utf8(NCLineReferenceReplacementText(*replaced)), "<4-1> // after <4+1>");
    ASSERT_EQ(inComments.calls.size(), 1u);
    // line1 arrives as ByLineNumber 1, which from index 4 is written <4+1>.
    EXPECT_EQ(inComments.calls[0].kind, NCLineReferenceTypeByLineNumber);
    EXPECT_EQ(marking.calls.size(), 1u);
    // Without one, the plain-text delegate again.
    substituter.setCommentSubstitutionDelegate(nullptr);
    replaced = substituter.stringByReplacingLineReferencesOfType(NCLineReferenceTypeAll, *parsed, 4,
                                                                 nullptr, false);
    EXPECT_EQ(utf8(NCLineReferenceReplacementText(*replaced)), "<4-1> // after 10");
}

TEST_F(LineReferences, BareTextsAndMissingInput) {
    NCLineReferenceSubstituter substituter(collection, nullptr);
    // Takes raw text instead of a parsed expression. From index 2, line1 is index 0 (10) and
    // ___rel_line(-1) is index 1 (20).
    auto replaced = substituter.substitutedExpressionString(
        u"line1 * (___rel_line(-1))", NCLineReferenceTypeAll, 2, nullptr,
        &substituter.plainTextDelegate(), false);
    EXPECT_EQ(utf8(NCLineReferenceReplacementText(*replaced)), "10 * 20");
    // No text gives no result, and so do a null expression and parsed expression.
    EXPECT_FALSE(substituter.substitutedExpressionString(
        std::nullopt, NCLineReferenceTypeAll, 0, nullptr, &substituter.plainTextDelegate(), false));
    EXPECT_FALSE(substituter.stringByReplacingLineReferencesOfType(
        NCLineReferenceTypeAll, nullptr, nullptr, 0, nullptr, nullptr, false, true));
    EXPECT_EQ(NCLineReferenceSubstituter::parsingEnvironment(),
              NCLineReferenceSubstituter::parsingEnvironment());
    EXPECT_EQ(NCLineReferenceSubstituter().lineCollection(), nullptr);
}

TEST_F(LineReferences, ATokenOutsideTheTextIsSkipped) {
    // The text is 17 characters long, so a token starting at 30 lies wholly past its end.
    auto expression = NCExpression::create(std::u16string(u"(___rel_line(-1))"));
    // The arguments are low-level range, range, high-level range, two kind numbers, then the
    // reference kind and number. The two tokens differ only in their second and third ranges.
    auto inside = std::make_shared<NCExpressionToken>(NSRange{0, 17}, NSRange{0, 17}, NSRange{0, 1},
                                                      10, 9, NCLineReferenceTypeRelative, -1);
    auto outside = std::make_shared<NCExpressionToken>(
        NSRange{0, 17}, NSRange{30, 17}, NSRange{30, 1}, 10, 9, NCLineReferenceTypeRelative, -1);
    NCTokenListParsedExpression parsed(expression, {inside, outside});
    NCLineReferenceSubstituter substituter(collection, nullptr);
    // The substituter reports the bad range on standard error, captured here to check the message.
    testing::internal::CaptureStderr();
    auto replaced = substituter.stringByReplacingLineReferencesOfType(
        NCLineReferenceTypeAll, expression, &parsed, 4, nullptr, &substituter.plainTextDelegate(),
        false, true);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Bad error trying to replace characters"),
              std::string::npos);
    // The outside token is skipped, and the inside one still writes index 3's answer.
    EXPECT_EQ(utf8(NCLineReferenceReplacementText(*replaced)), "1,234.5");
}

TEST_F(LineReferences, FindingTheReferencesOfALine) {
    std::optional<std::vector<int64_t>> indexes;
    std::optional<std::vector<NSRange>> ranges;
    NCExpressionParser::findLineReferencesInParsedExpression(
        *parse(u"1 + 2"), NCLineReferenceTypeAll, &indexes, &ranges, false);
    EXPECT_FALSE(indexes.has_value());
    EXPECT_FALSE(ranges.has_value());

    auto parsed = parse(u"(___abs_line(3)) + line2 + (___rel_line(-1))");
    // The values equal each reference's index counted from line index 0: absolute 3 gives 3, line2
    // gives 1 and relative -1 gives -1. With the last argument false, ranges are in the stored
    // text.
    NCExpressionParser::findLineReferencesInParsedExpression(*parsed, NCLineReferenceTypeRelative,
                                                             &indexes, &ranges, false);
    EXPECT_EQ(indexes, (std::vector<int64_t>{-1}));
    EXPECT_EQ(ranges, (std::vector<NSRange>{{27, 17}}));
    // With the last argument true, ranges are in a text where each function-form reference takes
    // one character. The absolute sits at 0, line2 keeps its five characters at 4, and the
    // relative sits at 12.
    NCExpressionParser::findLineReferencesInParsedExpression(*parsed, NCLineReferenceTypeAll,
                                                             &indexes, &ranges, true);
    EXPECT_EQ(indexes, (std::vector<int64_t>{3, 1, -1}));
    EXPECT_EQ(ranges, (std::vector<NSRange>{{0, 1}, {4, 5}, {12, 1}}));
    // A mask that matches no token yields an empty list, not the unset one the reference-free text
    // gave. A null ranges pointer asks for values only.
    NCExpressionParser::findLineReferencesInParsedExpression(*parsed, NCLineReferenceTypeNull,
                                                             &indexes, nullptr, true);
    EXPECT_EQ(indexes, std::vector<int64_t>{});
    // lineReferenceTokensOfType gives none when no token matches.
    EXPECT_FALSE(NCExpressionParser::lineReferenceTokensOfType(NCLineReferenceTypeNull, *parsed)
                     .has_value());
}

TEST_F(LineReferences, LinesAndTheirCollection) {
    EXPECT_EQ(collection->countOfLines(), 5u);
    auto third = collection->lineAtIndex(3);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->index(), 3u);
    // An added line points back to its collection, and its expression points back to the line.
    EXPECT_EQ(third->lineCollection(), collection.get());
    EXPECT_EQ(third->expression()->line(), third.get());
    // A line's result formats with the line's own custom options.
    EXPECT_EQ(third->result()->resultFormattingOptions(), third->customFormattingOptions());
    // Index 5 is past the last of the five lines.
    EXPECT_EQ(collection->lineAtIndex(5), nullptr);
    auto expression = third->expression();
    collection->removeAllLines();
    // Removing all lines detaches them, though the test still holds one.
    EXPECT_EQ(third->lineCollection(), nullptr);
    third.reset();
    // The expression's link doesn't keep its line alive; once the test drops its pointer, the link
    // reads null.
    EXPECT_EQ(expression->line(), nullptr);
}

}  // namespace
