// Two classes of lines whose words once changed the answer, in the environment the previewer
// builds from the shipped resources (their catalogue and currencies):
// - a label that begins with a unit or currency word ("Euro notes €50 * 3"): every name, code
//   and symbol of every currency of the catalogue, and a dozen unit words, before each of a few
//   amounts; the line answers as the amount does without its label;
// - a fraction before "of" ("3/4 of 8 L") takes that fraction of the amount, as "20% of" takes
//   a percentage: each fraction of each amount, with and without units and currencies, answers
//   as the amount multiplied by the fraction's numerator and divided by its denominator; "of"
//   elsewhere (in a label, in a percentage phrase) keeps its meaning.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "NCEnvironment.h"
#include "NCLineCollection.h"
#include "NCUnit.h"
#include "NCUnitCollection.h"
#include "NKResultFormattingHelper.h"
#include "NKTextHelpers.h"
#include "PreviewEnvironment.h"

namespace {

class LinesInTheShippedEnvironment : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string reason;
        ASSERT_TRUE(NumberaPreview::bootstrap(NumberaPreview::shippedResourcesFolder(), &reason))
            << reason;
    }

    // The answer of a document of one line as the answer column shows it (an error as its
    // message), empty when it has none.
    static std::string shown(const std::u16string& text) {
        auto document = std::make_shared<NCLineCollection>();
        document->beginBatchUpdate();
        document->addLine(NCLine::lineWithExpressionString(text));
        document->endBatchUpdate();
        auto line = document->lineAtIndex(0);
        if (!line) return "(no line)";
        std::optional<NSAttributedString> answer =
            NKResultFormattingHelper::attributedFormattedResultForLine(*line, {});
        return answer ? NKUTF8(answer->string()) : std::string();
    }

    static bool isAValue(const std::string& answer) {
        return !answer.empty() && answer.rfind("Error", 0) != 0;
    }
};

// Every name a currency of the catalogue is typed by: its names, code, symbol and aliases, and
// each again with a capital first letter, as the first word of a label is written.
std::set<std::u16string> currencyWords() {
    std::set<std::u16string> words;
    const auto add = [&](const std::optional<std::u16string>& word) {
        if (!word || word->empty()) return;
        words.insert(*word);
        std::u16string capital = *word;
        if (capital[0] >= u'a' && capital[0] <= u'z') capital[0] -= u'a' - u'A';
        words.insert(capital);
    };
    std::shared_ptr<NCEnvironment> environment = NCEnvironment::current();
    if (!environment || !environment->unitManager()) return words;
    for (const auto& unit : environment->unitManager()->allUnits()) {
        if (!unit || unit->type() != NCUnitTypeCurrency) continue;
        for (NCUnitNameFormat format :
             {NCUnitNameFormatName, NCUnitNameFormatVeryShortName, NCUnitNameFormatSymbol})
            for (NCUnitNameForm form : {NCUnitNameFormSingular, NCUnitNameFormPlural})
                add(unit->nameForFormat(format, form));
        for (const auto& [type, aliases] : unit->aliases())
            for (const std::u16string& alias : aliases) add(alias);
    }
    return words;
}

// Units a label begins with: written before a number, after one, and in words.
const char16_t* const kUnitWords[] = {
    u"Metres", u"km",      u"Miles", u"Feet", u"kg",   u"Pounds", u"Hours", u"min",
    u"Litres", u"Gallons", u"Cups",  u"kWh",  u"Tons", u"Acres",  u"GB",    u"Inches",
};

// Amounts after the label, of money, of units and plain.
const char16_t* const kAmounts[] = {
    u"\u20AC50 * 3",     u"\u00A550,000 in EUR", u"$40 + $2",
    u"\u00A3200 in EUR", u"12 kg * 2",           u"7 + 8",
};

// The words of the label after its first word.
const char16_t* const kRestsOfLabels[] = {u" notes ", u" for the trip "};

TEST_F(LinesInTheShippedEnvironment, ALabelNeverChangesTheAnswer) {
    std::vector<std::u16string> firstWords;
    for (const std::u16string& word : currencyWords()) firstWords.push_back(word);
    ASSERT_GT(firstWords.size(), 300u) << "the catalogue's currencies are not loaded";
    for (const char16_t* word : kUnitWords) firstWords.push_back(word);
    for (const char16_t* amount : kAmounts) {
        const std::string expected = shown(amount);
        ASSERT_TRUE(isAValue(expected)) << NKUTF8(amount) << ": " << expected;
        for (const std::u16string& word : firstWords)
            for (const char16_t* rest : kRestsOfLabels) {
                const std::u16string line = word + rest + amount;
                EXPECT_EQ(shown(line), expected) << NKUTF8(line);
            }
    }
}

struct Fraction {
    const char16_t* written;
    const char16_t* numerator;
    const char16_t* denominator;
};

const Fraction kFractions[] = {
    {u"1/3", u"1", u"3"},       {u"3/4", u"3", u"4"},   {u"2/3", u"2", u"3"},
    {u"1/2", u"1", u"2"},       {u"5/8", u"5", u"8"},   {u"7/10", u"7", u"10"},
    {u"1 / 4", u"1", u"4"},     {u"1 1/2", u"3", u"2"}, {u"2 3/4", u"11", u"4"},
    {u"12/100", u"12", u"100"},
};

const char16_t* const kAmountsTaken[] = {
    u"90",     u"1,200",   u"8 L",    u"\u20AC90",     u"$40",
    u"2.5 kg", u"3 hours", u"100 km", u"\u00A550,000", u"(2 + 4)",
};

TEST_F(LinesInTheShippedEnvironment, AFractionBeforeOfTakesThatFractionOfTheAmount) {
    for (const Fraction& fraction : kFractions) {
        for (const char16_t* amount : kAmountsTaken) {
            const std::u16string taken = std::u16string(amount) + u" * " + fraction.numerator +
                                         u" / " + fraction.denominator;
            const std::string expected = shown(taken);
            ASSERT_TRUE(isAValue(expected)) << NKUTF8(taken) << ": " << expected;
            const std::u16string line = std::u16string(fraction.written) + u" of " + amount;
            EXPECT_EQ(shown(line), expected) << NKUTF8(line);
            // After a label, and inside a sum.
            EXPECT_EQ(shown(u"Birthday " + line), expected) << NKUTF8(line);
            const std::u16string twice = u"2 * " + std::u16string(amount) + u" - ";
            EXPECT_EQ(shown(twice + line), shown(twice + taken)) << NKUTF8(line);
        }
    }
}

TEST_F(LinesInTheShippedEnvironment, OfElsewhereKeepsItsMeaning) {
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        // A percentage phrase.
        {u"20% of 150", u"30"},
        {u"50% of 1/3 of 90", u"15"},
        {u"30 as a % of 120", u"25%"},
        {u"25% of what is 10", u"40"},
        // "of" in a label.
        {u"Cost of living 500", u"500"},
        {u"Bag of rice 12 kg", u"12 kg"},
        // "of" after a number that is no written fraction takes nothing.
        {u"2 of 5", u"5"},
        {u"(1/3) of 90", u"90 * 1 / 3"},
        // A fraction as an amount, and its conversion.
        {u"3/4 of 8 L in ml", u"8 L * 3 / 4 in ml"},
        {u"1/2 of -10", u"-5"},
        {u"1/4 of 100 + 10", u"35"},
    };
    for (const auto& [line, same] : rows) EXPECT_EQ(shown(line), shown(same)) << NKUTF8(line);
}

}  // namespace
