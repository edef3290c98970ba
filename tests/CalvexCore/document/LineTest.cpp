// One line: its classification, answer, locale, references, identity, expression formatting
// options and its link to the collection that holds it.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

#include "NCEvaluator.h"
#include "NCExpressionParser.h"
#include "NCLineCollection.h"
#include "NCLineEvaluator.h"
#include "NCLineExpressionParser.h"
#include "NCResultFormattingOptionsContextualizer.h"
#include "NCVariable.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

namespace {

// Fixture giving each test a collection whose environment holds real units, the standard variables
// and word operators and the built-in functions. Lines added through add() then parse and evaluate
// against all of them.
class LineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initFoundationConstants();
        // Being a static local, the unit manager is built once and shared by every test in the
        // process. The environment wrapped around it is made anew for each test.
        static auto units = realUnitManager(NCUnitsPreferences::defaultPreferences());
        environment = std::make_shared<NCEnvironment>();
        environment->setUnitManager(units);
        environment->setVariables(NCVariableList::listWithStandardVariables());
        environment->setWordOperators(NCWordOperatorList::listWithStandardWordOperators());
        environment->setFunctions(
            std::make_shared<NCFunctionList>(NCEvaluator::builtInFunctions()));
        // The environment is set on the collection before any test calls add(), so the lines added
        // later read their words against it.
        lines.setEnvironment(environment);
    }

    // Appends the line at the end of the collection and hands back the same shared line, so a test
    // can inspect it after the collection has placed and classified it.
    std::shared_ptr<NCLine> add(const std::u16string& text) {
        auto line = NCLine::lineWithExpressionString(text);
        lines.addLine(line);
        return line;
    }

    // Reduces an answer to its base-10 decimal string. A null answer or one not of value type
    // gives "", so errors, plain text and empty answers all compare as the empty string.
    static std::string valueOf(const std::shared_ptr<NCResult>& result) {
        if (!result || result->resultType() != NCResultTypeValue) return "";
        return utf8(result->decimalValue(10));
    }

    std::shared_ptr<NCEnvironment> environment;
    NCLineCollection lines;
};

// Each row pairs a text with the type the line is expected to get. A missing text is plain text
// while an empty string is normal. In these rows an equals sign makes a declaration only when a
// lone name stands to its left.
TEST_F(LineTest, Classification) {
    struct Row {
        std::optional<std::u16string> text;
        NCLineType type;
    } rows[] = {
        {std::nullopt, NCLineExpressionTypePlainText},
        {u"", NCLineExpressionTypeNormal},
        {u"3 + 4", NCLineExpressionTypeNormal},
        {u"price = 5", NCLineExpressionTypeVariableDeclaration},
        {u"= 5", NCLineExpressionTypePlainText},
        {u"a + b = 3", NCLineExpressionTypePlainText},
        {u"sqrt(2) = 3", NCLineExpressionTypePlainText},
    };
    for (const Row& row : rows) {
        auto line = NCLine::lineWithExpressionString(row.text);
        EXPECT_EQ(line->lineType(), row.type) << utf8(row.text);
    }
    // A line from no string: plain text, no answer, never parsed.
    auto none = NCLine::lineWithExpressionString(std::nullopt);
    EXPECT_EQ(none->result(), nullptr);
    EXPECT_FALSE(none->isParsed());
    EXPECT_EQ(none->simpleTokenizedExpression(), nullptr);
    // A default-constructed line, with no text at all, is plain text too.
    NCLine bare;
    EXPECT_EQ(bare.lineType(), NCLineExpressionTypePlainText);
}

TEST_F(LineTest, AMalformedDeclarationIsNeverEvaluated) {
    // Two equals signs make the text plain text, so the line answers with the shared empty result
    // and has no evaluable expression.
    auto line = add(u"a = b = 3");
    EXPECT_EQ(line->lineType(), NCLineExpressionTypePlainText);
    EXPECT_EQ(line->result(), NCResult::emptyResult());
    EXPECT_EQ(line->evaluableExpression(), nullptr);
    // The shared empty answer never takes a line's options.
    EXPECT_NE(NCResult::emptyResult()->resultFormattingOptions(), line->customFormattingOptions());
}

TEST_F(LineTest, PlainTextStaysPlainUntilItsTextChanges) {
    // A line made as plain text keeps that type even though its text reads as arithmetic. Setting
    // its expression string, here to the very same text, is what classifies it again and gives the
    // answer 2.
    auto line = NCLine::lineWithPlainText(u"1 + 1");
    lines.addLine(line);
    EXPECT_EQ(line->lineType(), NCLineExpressionTypePlainText);
    EXPECT_EQ(line->result(), NCResult::emptyResult());
    line->setExpressionString(u"1 + 1");
    EXPECT_EQ(line->lineType(), NCLineExpressionTypeNormal);
    EXPECT_EQ(valueOf(line->result()), "2");
}

TEST_F(LineTest, ATextChangeDropsTheAnswerAndReclassifies) {
    auto line = add(u"2 * 21");
    EXPECT_EQ(valueOf(line->result()), "42");
    // The expression and answer are kept for two checks. Reinstalling that same expression must
    // keep the answer, and a new text must detach the old expression from the line.
    auto expression = line->expression();
    auto answer = line->result();
    // The same expression object again: nothing happens.
    line->_setExpression(expression);
    EXPECT_EQ(line->result(), answer);
    EXPECT_EQ(expression->line(), line.get());
    // A new text gives the line a new expression whose back-link names the line. The old
    // expression's link becomes null.
    line->setExpressionString(u"total = 7");
    EXPECT_EQ(line->lineType(), NCLineExpressionTypeVariableDeclaration);
    EXPECT_EQ(expression->line(), nullptr);
    EXPECT_EQ(line->expression()->line(), line.get());
    EXPECT_EQ(valueOf(line->result()), "7");
    // Clearing caches makes a new expression of the same text.
    line->clearCaches();
    EXPECT_NE(line->expression(), expression);
    EXPECT_EQ(utf8(line->expressionString()), "total = 7");
    EXPECT_EQ(valueOf(line->result()), "7");
}

TEST_F(LineTest, TheLocaleReadsNumbersWithoutRewritingTheText) {
    auto line = add(u"1,5 + 1");
    auto first = line->result();
    ASSERT_TRUE(first);
    auto classified = line->lineExpression();
    // The same locale: nothing is dropped.
    line->setLocale(kNCSimpleLocalDefault);
    EXPECT_TRUE(line->hasResult());
    EXPECT_EQ(line->lineExpression(), classified);
    // Comma as decimal point, point as grouping: 1.5 + 1.
    line->setLocale(NCSimpleLocale{u',', u'.'});
    EXPECT_FALSE(line->hasResult());
    EXPECT_NE(line->lineExpression(), classified);
    EXPECT_EQ(utf8(line->expressionString()), "1,5 + 1");
    EXPECT_EQ(utf8(line->delocalizedExpressionString()), "1.5 + 1");
    // The answer is shown in the line's characters too.
    EXPECT_EQ(valueOf(line->result()), "2,5");
    // Converting rewrites the text into the new characters.
    line->convertToLocale(kNCSimpleLocalDefault);
    EXPECT_EQ(utf8(line->expressionString()), "1.5 + 1");
    EXPECT_EQ(valueOf(line->result()), "2.5");
}

TEST_F(LineTest, AFreeLineEvaluatesItselfOnRequest) {
    environment->set();
    // This line is never added to a collection, so it holds no answer until result() evaluates it
    // on request. 3 ft is 36 inches.
    auto line = NCLine::lineWithExpressionString(u"3 ft in inches");
    EXPECT_FALSE(line->hasResult());
    EXPECT_TRUE(line->needsEvaluation());
    EXPECT_EQ(valueOf(line->result()), "36");
    EXPECT_TRUE(line->isEvaluated());
    line->invalidateResult();
    EXPECT_FALSE(line->isEvaluated());
    // Once invalidated, the path lookup yields null because no answer is held, and result()
    // evaluates the line again.
    EXPECT_EQ(line->_resultAlongPath(nullptr, nullptr), nullptr);
    EXPECT_EQ(valueOf(line->result()), "36");
}

// A plain test with no fixture, so no environment is prepared. "5 × 3 - 2^3" is 15 - 8 = 7.
TEST(FreeLine, EvaluatesWithWhateverEnvironmentThereIs) {
    initFoundationConstants();
    // With or without a current environment, plain arithmetic needs none.
    auto line = NCLine::lineWithExpressionString(u"5 × 3 - 2^3");
    ASSERT_NE(line->result(), nullptr);
    EXPECT_EQ(utf8(line->result()->decimalValue(10)), "7");
}

TEST_F(LineTest, DirectReferences) {
    // The five lines take indexes 0 to 4, so the new line is index 5. Its relative -1 reaches
    // index 4, and the absolute token names index 2. The combined set reports both as absolute
    // indexes, {4, 2}.
    for (int i = 0; i < 5; ++i) add(u"1");
    auto line = add(NCExpression::relativeLineReferenceTokenWithOffset(-1) + u" + " +
                    NCExpression::absoluteLineReferenceTokenWithIndex(2));
    ASSERT_EQ(line->index(), 5u);
    EXPECT_TRUE(
        line->directRelativeLineReferenceIndexes()->isEqual(NCIndexSet::indexSetWithIndexes({-1})));
    EXPECT_TRUE(
        line->directAbsoluteLineReferenceIndexes()->isEqual(NCIndexSet::indexSetWithIndexes({2})));
    EXPECT_TRUE(
        line->directLineReferenceIndexes()->isEqual(NCIndexSet::indexSetWithIndexes({4, 2})));
    // A new index moves the relative target.
    line->setIndex(8);
    EXPECT_TRUE(
        line->directLineReferenceIndexes()->isEqual(NCIndexSet::indexSetWithIndexes({7, 2})));
    // Only one kind: the other is an empty set; no reference at all: none.
    auto byNumber = add(u"line3 * 2");
    ASSERT_TRUE(byNumber->directRelativeLineReferenceIndexes().has_value());
    EXPECT_EQ(byNumber->directRelativeLineReferenceIndexes()->count(), 0u);
    EXPECT_TRUE(
        byNumber->directLineReferenceIndexes()->isEqual(NCIndexSet::indexSetWithIndexes({2})));
    // With no reference of either kind the combined set is absent rather than empty. The same
    // holds for a malformed text.
    EXPECT_FALSE(add(u"4 + 4")->directLineReferenceIndexes().has_value());
    EXPECT_FALSE(add(u"notes = = here")->directLineReferenceIndexes().has_value());
}

TEST_F(LineTest, InACollectionWordsAreReadInItsNamespace) {
    // The fixture environment is replaced by one holding only total = 5. The line then reads total
    // * 2 plus the previous line's 1, giving 11.
    auto variables = std::make_shared<NCVariableList>();
    variables->addVariable(NCVariable::variableWithName(u"total", u"5", 0, nullptr));
    environment = std::make_shared<NCEnvironment>();
    environment->setVariables(variables);
    lines.setEnvironment(environment);
    add(u"1");
    auto line = add(u"total * 2 + " + NCExpression::relativeLineReferenceTokenWithOffset(-1));
    EXPECT_EQ(line->tokenizedExpression()->tokens().front()->type(), NCExpressionTokenTypeVariable);
    EXPECT_EQ(NCLineBackedParsedExpression(line.get()).tokens().front()->type(),
              NCExpressionTokenTypeVariable);
    EXPECT_EQ(
        NCExpressionParser::lineReferenceTokensOfType(NCLineReferenceTypeRelative, *line)->size(),
        1u);
    EXPECT_FALSE(NCExpressionParser::lineReferenceTokensOfType(NCLineReferenceTypeAbsolute, *line)
                     .has_value());
    // The collection parsed the line when it was added: it names the variable it reads.
    EXPECT_EQ(NCExpressionParser::findVariableReferencesInLine(*line),
              std::set<std::u16string>{u"total"});
    EXPECT_EQ(valueOf(line->result()), "11");
    // A free line's words are not the document's.
    auto free = NCLine::lineWithExpressionString(u"total * 2");
    EXPECT_NE(free->tokenizedExpression()->tokens().front()->type(), NCExpressionTokenTypeVariable);
}

TEST_F(LineTest, IdentifiersNeverRepeat) {
    // Every identifier goes into one set, and a failed insert would mean a repeat. Over 1000 lines
    // on this thread and 4 × 500 on others, the set must end at 3000 entries.
    std::set<std::u16string> seen;
    std::vector<std::shared_ptr<NCLine>> kept;
    for (int i = 0; i < 1000; ++i) {
        kept.push_back(NCLine::lineWithExpressionString(u"1"));
        EXPECT_TRUE(seen.insert(kept.back()->uniqueIdentifier()).second);
    }
    // Kept for the line's life.
    const std::u16string first = kept.front()->uniqueIdentifier();
    EXPECT_EQ(kept.front()->uniqueIdentifier(), first);
    // Lines made on several threads at once.
    std::vector<std::vector<std::u16string>> made(4);
    std::vector<std::thread> threads;
    for (auto& list : made)
        threads.emplace_back([&list] {
            for (int i = 0; i < 500; ++i)
                list.push_back(NCLine::lineWithExpressionString(u"1")->uniqueIdentifier());
        });
    for (auto& thread : threads) thread.join();
    for (const auto& list : made)
        for (const auto& identifier : list) EXPECT_TRUE(seen.insert(identifier).second);
    EXPECT_EQ(seen.size(), 3000u);
}

TEST_F(LineTest, ARemovedLineLeavesItsCollection) {
    auto a = add(u"1"), b = add(u"2"), c = add(u"3");
    // Removing index 1 unlinks b and shifts c down to index 1. Editing b afterwards must leave c's
    // answer as it was.
    lines.removeLineAtIndex(1);
    EXPECT_EQ(b->_lineCollection(), nullptr);
    EXPECT_EQ(c->index(), 1u);
    EXPECT_EQ(lines.lineAtIndex(1), c);
    // The removed line evaluates on its own now and leaves the collection's lines alone.
    auto cAnswer = c->result();
    b->setExpressionString(u"20 * 2");
    EXPECT_EQ(c->result(), cAnswer);
    // Index 7 lies past the two remaining lines, and the call is expected to change nothing.
    lines.removeLineAtIndex(7);  // out of range: nothing
    EXPECT_EQ(lines.countOfLines(), 2u);

    lines.removeAllLines();
    EXPECT_EQ(a->_lineCollection(), nullptr);
    EXPECT_EQ(c->_lineCollection(), nullptr);
    auto d = NCLine::lineWithExpressionString(u"4");
    {
        NCLineCollection dying;
        dying.addLine(d);
        EXPECT_EQ(d->_lineCollection(), &dying);
    }
    EXPECT_EQ(d->_lineCollection(), nullptr);
}

TEST_F(LineTest, AStaleLinkRegistersNothing) {
    auto held = add(u"5");
    auto sentinel = NCResult::resultWithRawResultString(u"99");
    held->setResult(sentinel);
    // A line that believes it is line 0 of the collection, which holds another line there.
    auto stray = NCLine::lineWithExpressionString(u"1");
    // Linking through the setter rather than addLine leaves stray out of the collection's list.
    // The link is cleared at the end, before the collection goes away.
    stray->_setLineCollection(&lines);
    stray->setExpressionString(u"6");
    EXPECT_EQ(held->result(), sentinel);
    EXPECT_EQ(valueOf(stray->result()), "6");
    stray->_setLineCollection(nullptr);
}

TEST_F(LineTest, TrigonometryModeFallsBackToTheCollection) {
    auto line = add(u"sin(90)");
    // A mode of 0 means the line sets none and follows the collection. Under degrees, sin(90) = 1,
    // until the line chooses radians itself.
    EXPECT_EQ(line->trigonometryMode(), 0);
    lines.setTrigonometryMode(NCTrigonometryModeDegrees);
    EXPECT_EQ(line->trigonometryMode(), NCTrigonometryModeDegrees);
    EXPECT_FALSE(line->isTrigonometryModeSet());
    EXPECT_EQ(valueOf(line->result()), "1");
    line->setTrigonometryMode(NCTrigonometryModeRadians);
    EXPECT_TRUE(line->isTrigonometryModeSet());
    // sin(90 rad) = 0.89399666360055789051...
    EXPECT_EQ(valueOf(line->result()), "0.8939966636");
}

TEST_F(LineTest, EqualityFollowsTheExpression) {
    auto one = NCLine::lineWithExpressionString(u"2 + 2");
    auto two = NCLine::lineWithExpressionString(u"2 + 2");
    auto other = NCLine::lineWithExpressionString(u"2 + 3");
    // Lines with the same text compare equal and hash alike. The description starts with the class
    // name and address and embeds the expression and result.
    EXPECT_TRUE(one->isEqual(two.get()));
    EXPECT_EQ(one->hash(), two->hash());
    EXPECT_FALSE(one->isEqual(other.get()));
    EXPECT_FALSE(one->isEqual(nullptr));
    const std::string description = utf8(one->description());
    EXPECT_EQ(description.rfind("<NCLine: 0x", 0), 0u) << description;
    EXPECT_NE(description.find(", expression: 2 + 2, result: "), std::string::npos);
}

TEST_F(LineTest, FormattedAnswers) {
    auto line = add(u"5 × 3");
    EXPECT_EQ(utf8(line->formattedResult()), "15");
    // A text with no value, such as a dangling "=" or an empty line, has no formatted answer.
    EXPECT_EQ(add(u"words only =")->formattedResult(), std::nullopt);
    EXPECT_EQ(add(u"")->formattedResult(), std::nullopt);
    // A percentage shows four significant digits, without trailing zeros: 100/3 % is 33.33%.
    auto percent = add(u"(100/3)%");
    EXPECT_EQ(percent->formattingOptions()->significantDigits(), 4u);
    EXPECT_EQ(utf8(percent->formattedResult()), "33.33%");
    // With automatic precision off, the percentage's four significant digits fall back to 0.
    percent->setAutomaticallyAdjustsOutputPrecision(false);
    EXPECT_EQ(percent->formattingOptions()->significantDigits(), 0u);
    // The answer carries the line's own options.
    EXPECT_EQ(line->result()->resultFormattingOptions(), line->customFormattingOptions());
    auto shared = std::make_shared<NCResultFormattingOptions>();
    // Options set by the caller come back as given. With contextual formatting off,
    // formattingOptions returns them too instead of adjusted ones.
    line->setCustomFormattingOptions(shared);
    EXPECT_EQ(line->customFormattingOptions(), shared);
    line->setAutomaticContextualFormattingEnabled(false);
    EXPECT_EQ(line->formattingOptions(), shared);
}

// Only an answer that is a value counts: an empty line, plain text and an error do not.
TEST_F(LineTest, HasResultValueOnlyForAValue) {
    struct Row {
        std::u16string text;
        bool value;
    } rows[] = {
        {u"5 × 3", true},      {u"price = 4", true}, {u"", false},
        {u"a = b = 3", false}, {u"1 / 0", false},    {u"5 m in kg", false},
    };
    for (const Row& row : rows) {
        auto line = add(row.text);
        // Asked before anything evaluated the line: it is evaluated for the answer.
        EXPECT_EQ(line->hasResultValue(), row.value) << utf8(row.text);
        EXPECT_EQ(line->hasResultValue(), line->formattedResult().has_value()) << utf8(row.text);
    }
    auto freeLine = NCLine::lineWithExpressionString(std::nullopt);
    EXPECT_FALSE(freeLine->hasResultValue());
}

// A line's expression formatting options are made only when asked for: through random
// alignments set, options set or taken away, and asks, the line answers as a line whose options
// were made with it (the model), and reading its alignment makes none.
TEST_F(LineTest, ExpressionFormattingOptionsMadeWhenAskedForAnswerAsMadeAtOnce) {
    // The seed is traced so that a failing run can be repeated.
    const uint32_t seed = test_random::seed(1216);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    for (int round = 0, rounds = test_random::rounds(200); round < rounds; ++round) {
        auto line = add(u"1 + " + std::u16string(1, static_cast<char16_t>(u'0' + round % 10)));
        // The model mirrors the options the line should hold, with null meaning none. It starts
        // non-null because a fresh line reports having options.
        std::shared_ptr<NCExpressionFormattingOptions> model =
            std::make_shared<NCExpressionFormattingOptions>();
        for (int step = 0, steps = 1 + pick(6); step < steps; ++step) {
            const int alignment = pick(5);
            switch (pick(4)) {
                case 0:
                    line->setTextAlignment(alignment);
                    if (!model) model = std::make_shared<NCExpressionFormattingOptions>();
                    model->setTextAlignment(alignment);
                    break;
                case 1: {
                    auto options = std::make_shared<NCExpressionFormattingOptions>();
                    options->setTextAlignment(alignment);
                    line->setExpressionFormattingOptions(options);
                    // The model takes a copy, so later edits through the line's own options are
                    // mirrored on it by hand.
                    model = std::make_shared<NCExpressionFormattingOptions>(*options);
                    break;
                }
                case 2:
                    // Options are taken away in only a quarter of these steps, so most rounds
                    // still exercise lines that hold options.
                    if (pick(4) == 0) {
                        line->setExpressionFormattingOptions(nullptr);
                        model = nullptr;
                    }
                    break;
                default:
                    ASSERT_EQ(!line->expressionFormattingOptions(), !model);
                    if (model) {
                        ASSERT_EQ(line->expressionFormattingOptions()->textAlignment(),
                                  model->textAlignment());
                        // Set on the options themselves, as the line's callers may.
                        line->expressionFormattingOptions()->setTextAlignment(alignment);
                        model->setTextAlignment(alignment);
                    }
                    break;
            }
            // Asking whether options exist, or reading the alignment, must not make them, so the
            // made flag is compared before and after those reads.
            const bool made = line->expressionFormattingOptionsMade();
            ASSERT_EQ(line->hasExpressionFormattingOptions(), model != nullptr) << round;
            ASSERT_EQ(line->textAlignment(), model ? model->textAlignment() : 0) << round;
            ASSERT_EQ(line->expressionFormattingOptionsMade(), made) << round;
        }
        const auto fresh = add(u"2");
        EXPECT_TRUE(fresh->hasExpressionFormattingOptions());
        // A fresh line reports options with the default alignment, yet has not made them.
        EXPECT_EQ(fresh->textAlignment(), NCExpressionFormattingOptions().textAlignment());
        EXPECT_FALSE(fresh->expressionFormattingOptionsMade());
    }
}

TEST(ResultFormattingOptionsContextualizer, PercentagesAndMoney) {
    auto options = std::make_shared<NCResultFormattingOptions>();
    options->setSignificantDigits(0);
    options->trailingZeros = true;
    // With auto precision, percentages get precision mode 1 and at least four significant digits,
    // or one per whole digit when there are more (six for 123456.5). Without it, both stay 0.
    struct Row {
        const char16_t* raw;
        bool autoPrecision;
        uint64_t significantDigits;
        int32_t precisionMode;
    } rows[] = {
        {u"12.5", true, 4, 1},      // two whole digits: at least four
        {u"123456.5", true, 6, 1},  // six whole digits
        {u"12.5", false, 0, 0},     // left alone without auto precision
    };
    for (const Row& row : rows) {
        NCResult percent(std::u16string(row.raw), nullptr, NCResultFlagPercentage);
        NCResultFormattingOptionsContextualizer contextualizer;
        contextualizer.setEnableAutoPrecision(row.autoPrecision);
        // Each call returns an adjusted copy, never the given object, which keeps its own fields.
        auto adjusted = contextualizer.contextualizedOptions(options, &percent);
        EXPECT_NE(adjusted, options);
        EXPECT_EQ(adjusted->significantDigits(), row.significantDigits) << utf8(row.raw);
        EXPECT_EQ(adjusted->precisionMode(), row.precisionMode);
        EXPECT_FALSE(adjusted->trailingZeros);
    }
    // The given options are untouched.
    EXPECT_TRUE(options->trailingZeros);
    EXPECT_EQ(options->significantDigits(), 0u);

    // A currency answer gets two decimal places, trailing zeros, base 10 and symbol unit names,
    // overriding the options' base 16.
    NCResult money(std::u16string(u"12.5"),
                   std::make_shared<NCUnit>(std::u16string(u"EUR"), NCUnitTypeCurrency, nullptr));
    NCResultFormattingOptionsContextualizer contextualizer;
    options->trailingZeros = false;
    options->displayBase = 16;
    auto adjusted = contextualizer.contextualizedOptions(options, &money);
    EXPECT_EQ(adjusted->decimalPlaces(), 2u);
    EXPECT_TRUE(adjusted->trailingZeros);
    EXPECT_EQ(adjusted->displayBase, 10);
    EXPECT_EQ(adjusted->unitNameFormat, NCUnitNameFormatSymbol);
    // Plain numbers and no result: unchanged copies.
    NCResult plain(std::u16string(u"7"));
    // A plain number, or no result at all, gets a copy that keeps base 16.
    EXPECT_EQ(contextualizer.contextualizedOptions(options, &plain)->displayBase, 16);
    EXPECT_EQ(contextualizer.contextualizedOptions(options, nullptr)->displayBase, 16);
}

}  // namespace
