// Answers as the answer column shows them: yen and rupiah without decimal places, errors as
// their messages.
#include <gtest/gtest.h>

#include <functional>

#include "KitTestSupport.h"
#include "NBFResult.h"
#include "NCLineCollection.h"
#include "NKResultFormattingHelper.h"
#include "UnitsFileTestSupport.h"

namespace {
// The line's expression and its answer are both `value`. With a currency code, the answer carries
// a currency unit whose very short name is that code; without one, it has no unit. Its formatting
// is forced to two places with trailing zeros, no unit and no separators, so any other number of
// places can only come from the helper.
std::shared_ptr<NCLine> lineWithAnswer(const std::u16string& value, const char16_t* currency) {
    auto line = NCLine::lineWithExpressionString(value);
    std::shared_ptr<NCUnit> unit;
    if (currency) {
        unit = std::make_shared<NCUnit>(std::u16string(currency), NCUnitTypeCurrency, nullptr);
        unit->setName(std::u16string(currency), NCUnitNameFormatVeryShortName);
    }
    line->setResult(std::make_shared<NCResult>(value, unit));
    // A fresh line may have no custom options, and the setters below need one.
    if (!line->customFormattingOptions())
        line->setCustomFormattingOptions(std::make_shared<NCResultFormattingOptions>());
    line->customFormattingOptions()->setDecimalPlaces(2);
    line->customFormattingOptions()->trailingZeros = true;
    line->customFormattingOptions()->showUnit = false;
    line->customFormattingOptions()->thousandsSeparator = false;
    return line;
}
}  // namespace

TEST(ResultFormattingHelper, CurrenciesWithoutMinorUnits) {
    startFoundation();
    struct Row {
        const char16_t* currency;
        uint64_t places;
        std::u16string text;
    };
    // 1234.5 with 0 places rounds to 1235; with 2 places, trailing zeros give "1234.50". Both the
    // line without a unit and USD keep the line's 2 places.
    const Row rows[] = {
        {u"JPY", 0, u"1235"},  // 1234.5 rounded half away from zero
        {u"IDR", 0, u"1235"},
        {u"USD", 2, u"1234.50"},
        {nullptr, 2, u"1234.50"},
    };
    for (const Row& row : rows) {
        auto line = lineWithAnswer(u"1234.5", row.currency);
        // Checked against the line's own options just below, to show that the helper changes a
        // copy.
        auto options = NKResultFormattingHelper::bestResultFormattingOptionsForLine(*line);
        ASSERT_TRUE(options);
        EXPECT_EQ(options->decimalPlaces(), row.places);
        // A copy: the line's own options keep their places.
        EXPECT_EQ(line->customFormattingOptions()->decimalPlaces(), 2u);
        EXPECT_EQ(NKResultFormattingHelper::formattedResultForLine(*line), row.text);
        // The attributes passed in are applied from the first character of the text.
        auto attributed =
            NKResultFormattingHelper::attributedFormattedResultForLine(*line, {{"bold", true}});
        ASSERT_TRUE(attributed);
        EXPECT_EQ(attributed->string(), row.text);
        EXPECT_EQ(std::get<bool>(attributed->attributesAtIndex(0).at("bold")), true);
    }
}

TEST(ResultFormattingHelper, ErrorsShowTheirMessage) {
    startFoundation();
    // The error is set straight on a result, without evaluating "1/0", so the message comes from
    // the error code alone.
    auto line = NCLine::lineWithExpressionString(u"1/0");
    NBFResultRef failed = NBFResultCreate();
    NBFResultSetEvaluationError(failed, NBFEvaluationErrorDivisionByZero);
    line->setResult(std::make_shared<NCResult>(failed));
    NBFResultRelease(failed);
    auto attributed = NKResultFormattingHelper::attributedFormattedResultForLine(*line, {});
    ASSERT_TRUE(attributed);
    EXPECT_EQ(attributed->string(), u"Error: Divide by Zero");
}

// A value copied as plain text computes the same value where it is pasted: every answer of a
// table of values, units and line formats, its plain text evaluated anew as a line of its own,
// gives back an equal value with an equal unit. The shown answer would not ("3.33×10^9",
// "1,234.57", "0x1F", "1 3/4").
TEST(ResultFormattingHelper, PlainValuesComputeTheSameValueAgain) {
    startFoundation();
    struct Format {
        const char* name;
        std::function<void(NCResultFormattingOptions&)> apply;
    };
    // Each format is applied to every line's own options before evaluation. "as set up" leaves the
    // options untouched, as the baseline.
    const Format formats[] = {
        {"as set up", [](NCResultFormattingOptions&) {}},
        {"two places", [](NCResultFormattingOptions& o) { o.setDecimalPlaces(2); }},
        {"scientific", [](NCResultFormattingOptions& o) { o.scientificNotationMode = 1; }},
        {"hexadecimal", [](NCResultFormattingOptions& o) { o.displayBase = 16; }},
        {"fraction",
         [](NCResultFormattingOptions& o) { o.setDisplayFormat(NCDisplayFormatFraction); }},
        {"grouped", [](NCResultFormattingOptions& o) { o.thousandsSeparator = true; }},
    };
    // The values cover a ten-digit integer, a decimal, repeating and tiny fractions, units, a
    // currency, a compound unit, a percentage, a thirty-digit integer, a root, and values that the
    // fraction and hexadecimal formats rewrite.
    const std::vector<std::u16string> values = {u"3331672920",
                                                u"1234.5678",
                                                u"1/3",
                                                u"2/3 * 1e-12",
                                                u"7 km",
                                                u"12.5 kg",
                                                u"-0.001 m",
                                                u"10 USD",
                                                u"3 m / 2 s",
                                                u"20%",
                                                u"123456789012345678901234567890",
                                                u"sqrt(2)",
                                                u"1.75",
                                                u"31"};
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        // Fresh collections for each format, both on the real environment, so that the units and
        // the currency resolve alike in the source and in the pasted lines.
        auto source = std::make_shared<NCLineCollection>();
        source->setEnvironment(sharedRealEnvironment());
        for (const std::u16string& value : values) {
            auto line = NCLine::lineWithExpressionString(value);
            format.apply(*line->ownCustomFormattingOptions());
            source->addLine(line);
        }
        source->evaluateLines();
        auto pasted = std::make_shared<NCLineCollection>();
        pasted->setEnvironment(sharedRealEnvironment());
        std::vector<std::u16string> texts;
        for (uint64_t i = 0; i < source->countOfLines(); ++i) {
            std::optional<std::u16string> plain =
                NKResultFormattingHelper::plainValueForLine(*source->lineAtIndex(i));
            // Every answer in the table must have a plain text; a missing one stops this format.
            ASSERT_TRUE(plain) << NKUTF8(values[i]);
            texts.push_back(*plain);
            // Each plain text becomes a line of its own. The pasted collection is evaluated once,
            // after all its lines are added.
            pasted->addLine(NCLine::lineWithExpressionString(*plain));
        }
        pasted->evaluateLines();
        for (uint64_t i = 0; i < source->countOfLines(); ++i) {
            SCOPED_TRACE(NKUTF8(values[i]) + " copied as \"" + NKUTF8(texts[i]) + "\"");
            std::shared_ptr<NCResult> original = source->lineAtIndex(i)->result();
            std::shared_ptr<NCResult> again = pasted->lineAtIndex(i)->result();
            ASSERT_TRUE(original && again);
            // The pasted text must evaluate to a value, not to an error or a result of any other
            // type.
            EXPECT_EQ(again->resultType(), NCResultTypeValue);
            EXPECT_TRUE(original->isEqual(again.get()))
                << NKUTF8(original->description()) << " became " << NKUTF8(again->description());
            // The multiplication sign of the shown scientific form must never appear in the plain
            // text.
            EXPECT_EQ(NKUTF8(texts[i]).find("\u00D7"), std::string::npos);
        }
    }
}
