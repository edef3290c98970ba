#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "NCExpression.h"
#include "NCExpressionSubstituter.h"
#include "TestCaseNames.h"
#include "TestRandom.h"

namespace {

struct Mapped {
    NSRange stored;
    NSRange evaluation;
    friend bool operator==(const Mapped&, const Mapped&) = default;
};

std::vector<Mapped> mappingsOf(const NCExpressionMappings& mappings) {
    std::vector<Mapped> out;
    mappings.enumerateMappings([&](NSRange stored, NSRange evaluation) {
        out.push_back({stored, evaluation});
    });
    return out;
}

struct Case {
    std::u16string stored;
    std::u16string evaluation;
    std::vector<Mapped> mappings;
};

class DefaultSubstitutions : public ::testing::TestWithParam<Case> {};

TEST_P(DefaultSubstitutions, RewriteAndMap) {
    const Case& c = GetParam();
    std::u16string text = c.stored;
    NCExpressionMappings mappings =
        NCExpressionSubstituter::defaultSubstituter().applySubstitutionsToMutableString(text);
    EXPECT_EQ(text, c.evaluation);
    EXPECT_EQ(mappingsOf(mappings), c.mappings);
}

const std::u16string kOff = u"\x16_percent_off\x17";

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultSubstitutions,
    ::testing::Values(
        Case{u"5 \u00D7 3", u"5 * 3", {}}, Case{u"10 \u2212 4 \u00F7 2", u"10 - 4 / 2", {}},
        Case{u"20% off 50", u"20" + kOff + u" 50", {{{2, 5}, {2, 14}}}},
        Case{u"20 as a % of 50", u"20 _as_percent_of 50", {{{3, 9}, {3, 14}}}},
        Case{u"5 ft in cm", u"5 ft __uc cm", {{{5, 2}, {5, 4}}}},
        Case{u"5 ft in", u"5 ft __uc", {{{5, 2}, {5, 4}}}},
        Case{u"(5 ft)in cm", u"(5 ft)__uc cm", {{{6, 2}, {6, 4}}}},
        Case{u"within 3", u"within 3", {}},
        Case{u"Line12 + 1", u"(___abs_line_numbered(12)) + 1", {{{0, 6}, {0, 26}}}},
        Case{u"line 12", u"line 12", {}}, Case{u"1 m/s\u00B2", u"1 m/s^2", {{{5, 1}, {5, 2}}}},
        Case{u"s\u207B\u00B9\u00B2", u"s^-12", {{{1, 3}, {1, 4}}}},
        Case{u"a\u207B b", u"a\u207B b", {}}, Case{u"\u00A0", u" ", {{{0, 1}, {0, 1}}}},
        Case{u"\u221A16",
             u"\x16sqrt\x17"
             u"16",
             {{{0, 1}, {0, 6}}}},
        // Two rewrites: the second is mapped back through the first's change of length.
        Case{u"20% off 50 in eur",
             u"20" + kOff + u" 50 __uc eur",
             {{{2, 5}, {2, 14}}, {{11, 2}, {20, 4}}}},
        Case{u"x in in y", u"x __uc __uc y", {{{2, 2}, {2, 4}}, {{5, 2}, {7, 4}}}},
        // Every word of a rule's alternatives, the line word in any case, the conversion
        // words in their own case only; a word inside a group after the rule's start.
        Case{u"2 m to ft", u"2 m __uc ft", {{{4, 2}, {4, 4}}}},
        Case{u"2 m as ft", u"2 m __uc ft", {{{4, 2}, {4, 4}}}},
        Case{u"5 ft IN cm", u"5 ft IN cm", {}},
        Case{u"LINE7", u"(___abs_line_numbered(7))", {{{0, 5}, {0, 25}}}},
        Case{u"1 as a percentage of 4", u"1 _as_percent_of 4", {{{2, 18}, {2, 14}}}},
        Case{u"\uFF4Cine3", u"\uFF4Cine3", {}},
        // "in" after a number and before another conversion word is the inch.
        Case{u"5 ft + 11 in in cm",
             u"5 ft + 11 inch __uc cm",
             {{{10, 2}, {10, 4}}, {{13, 2}, {15, 4}}}},
        Case{u"5 in to cm", u"5 inch __uc cm", {{{2, 2}, {2, 4}}, {{5, 2}, {7, 4}}}},
        Case{u"2.5  in as mm", u"2.5  inch __uc mm", {{{5, 2}, {5, 4}}, {{8, 2}, {10, 4}}}},
        Case{u"5 in in", u"5 inch __uc", {{{2, 2}, {2, 4}}, {{5, 2}, {7, 4}}}},
        Case{u"5 in cm", u"5 __uc cm", {{{2, 2}, {2, 4}}}},
        // ... and after a number before an operator, a closing bracket or the line's end.
        Case{u"5 in", u"5 inch", {{{2, 2}, {2, 4}}}},
        Case{u"2 in * 3 in", u"2 inch * 3 inch", {{{2, 2}, {2, 4}}, {{9, 2}, {11, 4}}}},
        Case{u"(2 in)", u"(2 inch)", {{{3, 2}, {3, 4}}}},
        Case{u"5 ft in", u"5 ft __uc", {{{5, 2}, {5, 4}}}},
        // Raised to a power, and after the abbreviations of square and cubic.
        Case{u"3 m^3 in in^3", u"3 m^3 __uc inch^3", {{{6, 2}, {6, 4}}, {{9, 2}, {11, 4}}}},
        Case{u"in\u00B2", u"inch^2", {{{0, 2}, {0, 4}}, {{2, 1}, {4, 2}}}},
        Case{u"\u00B2in\u00B2)", u"^2in^2)", {{{0, 1}, {0, 2}}, {{3, 1}, {4, 2}}}},
        Case{u"10 sq in in cm", u"10 square inch __uc cm", {{{3, 5}, {3, 11}}, {{9, 2}, {15, 4}}}},
        Case{u"2 cu in", u"2 cubic inch", {{{2, 5}, {2, 10}}}},
        Case{u"within 5 min^2", u"within 5 min^2", {}},
        Case{u"5 in IN cm", u"5 __uc IN cm", {{{2, 2}, {2, 4}}}},
        Case{u"5 in inch", u"5 __uc inch", {{{2, 2}, {2, 4}}}},
        Case{u"x2 in in y", u"x2 __uc __uc y", {{{3, 2}, {3, 4}}, {{6, 2}, {8, 4}}}},
        Case{u"line1 in in cm",
             u"(___abs_line_numbered(1)) __uc __uc cm",
             {{{0, 5}, {0, 25}}, {{6, 2}, {26, 4}}, {{9, 2}, {31, 4}}}}),
    casesNamedBy(&Case::stored));

TEST(ExpressionSubstituter, UnknownOperatorTypesAddNothing) {
    NCExpressionSubstituter substituter;
    testing::internal::CaptureStderr();
    substituter.addOperatorRegex(u"x", 0);
    substituter.addOperatorRegex(u"x", 19);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Unknown operator type 19"), std::string::npos);
    std::u16string text = u"x";
    substituter.applySubstitutionsToMutableString(text);
    EXPECT_EQ(text, u"x");
}

TEST(ExpressionSubstituter, SelfMatchingAndEmptyRulesEnd) {
    NCExpressionSubstituter substituter;
    substituter.addMappingFromRegex(u"a", u"aa");
    substituter.addMappingFromRegex(u"z*", u"-");
    std::u16string text = u"aba";
    substituter.applySubstitutionsToMutableString(text);
    EXPECT_EQ(text, u"aabaa");
}

TEST(ExpressionSubstituter, TheInchFollowsTheConversionWords) {
    // Another language's words: the inch is read only while "in" is one of them, and any of
    // them after it makes it the inch.
    NCExpressionSubstituter substituter;
    substituter.setUnitConversionOperators({u"nach", u"in"});
    std::u16string text = u"5 in nach cm";
    substituter.applySubstitutionsToMutableString(text);
    EXPECT_EQ(text, u"5 inch __uc cm");
    substituter.setUnitConversionOperators({u"nach", u"zu"});
    text = u"5 in nach cm";
    substituter.applySubstitutionsToMutableString(text);
    EXPECT_EQ(text, u"5 in __uc cm");
}

TEST(ExpressionSubstituter, PhrasesAcrossAnySpaceAndWordsAfterOthers) {
    // Texts a rule is searched in only when its words can stand as the rule needs them: any
    // space (tab, no-break space) or none between a phrase's words, and a conversion word
    // found after the same letters inside another word.
    const std::u16string percentOff = u"\x16_percent_off\x17";
    const std::u16string ofWhatIs = u"\x16_percent_of_what_is\x17";
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"20%\toff 50", u"20" + percentOff + u" 50"},
        {u"20%off 50", u"20" + percentOff + u" 50"},
        {u"20 %\u00A0of \u00A0what  is 5", u"20 " + ofWhatIs + u" 5"},
        {u"20% of 5", u"20\x16_percent_of\x17 5"},
        {u"20% o ff 5", u"20% o ff 5"},
        {u"sin in cm", u"sin __uc cm"},
        {u"sin(30)in deg", u"sin(30)__uc deg"},
        {u"basin to", u"basin __uc"},
    };
    for (const auto& [stored, evaluation] : cases) {
        std::u16string text = stored;
        NCExpressionSubstituter::defaultSubstituter().applySubstitutionsToMutableString(text);
        EXPECT_EQ(text, evaluation);
    }
}

TEST(ExpressionSubstituter, ReplacingAPhraseType) {
    NCExpressionSubstituter substituter;
    substituter.addOperatorRegex(u"%\\s*off", 4);
    substituter.removeOperatorRegexesForOperatorType(4);
    substituter.addOperatorRegex(u"%\\s*rabatt", 4);
    std::u16string text = u"20% rabatt 50";
    substituter.applySubstitutionsToMutableString(text);
    EXPECT_EQ(text, u"20\x16_percent_off\x17 50");
    EXPECT_EQ(substituter.lineReferenceWordString(), std::nullopt);
    substituter.setLineReferenceWordString(u"Zeile");
    EXPECT_EQ(substituter.lineReferenceWordString(), u"zeile");
}

// Texts made of pieces that the rules, the look-alike operators and the superscripts read,
// with letters that match ASCII ones in any case (İ, ı, K, ſ) and the working document's
// line references.
std::u16string randomRuleText(std::mt19937& random) {
    static const std::vector<std::u16string> pieces = {u"line",
                                                       u"LiNe",
                                                       u"Line",
                                                       u"lin",
                                                       u"e",
                                                       u"12",
                                                       u"7",
                                                       u"0",
                                                       u" ",
                                                       u"  ",
                                                       u"\t",
                                                       u"in",
                                                       u"as",
                                                       u"to",
                                                       u"%",
                                                       u"of",
                                                       u"off",
                                                       u"on",
                                                       u"what",
                                                       u"is",
                                                       u"a",
                                                       u"percentage",
                                                       u"increase",
                                                       u"decrease",
                                                       u"(",
                                                       u")",
                                                       u"sq",
                                                       u"cu",
                                                       u"^",
                                                       u"*",
                                                       u"+",
                                                       u"-",
                                                       u"/",
                                                       u"\u00B2",
                                                       u"\u00B3",
                                                       u"\u207B",
                                                       u"\u00B9",
                                                       u"\u2070",
                                                       u"\u2075",
                                                       u"\u00D7",
                                                       u"\u00F7",
                                                       u"\u2212",
                                                       u"\u00B7",
                                                       u"\uFF0B",
                                                       u"\u221A",
                                                       u">>",
                                                       u"<<",
                                                       u"|",
                                                       u"&",
                                                       u"~",
                                                       u"\u00A0",
                                                       u"\u0130",
                                                       u"\u0131",
                                                       u"\u212A",
                                                       u"\u017F",
                                                       u"x",
                                                       u"km",
                                                       u"ab",
                                                       u"AB",
                                                       u"Zeile",
                                                       u"zEILE",
                                                       u"(___rel_line(-1))",
                                                       u"(___abs_line(2))",
                                                       u"line_",
                                                       u"5 GBP in EUR",
                                                       u"in",
                                                       u"pin",
                                                       u"in^",
                                                       u"in\u00B2",
                                                       u"in\u207B",
                                                       u"i",
                                                       u"n",
                                                       u"t",
                                                       u"o",
                                                       u"s",
                                                       u"q",
                                                       u"L",
                                                       u"food",
                                                       u"rent = ",
                                                       u"EUR",
                                                       u"2 + 2"};
    std::u16string text;
    for (int i = 0, n = std::uniform_int_distribution<int>(0, 12)(random); i < n; ++i)
        text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    return text;
}

TEST(ExpressionSubstituter, ShortcutsRewriteAsEveryRuleSearchedEverywhere) {
    // The shortcuts skip rules whose required words, the digit after a line word or the power
    // after an inch, are not in a text, and characters no operator mapping or superscript can be,
    // and pass over a text holding no character or pair of characters any rule or mapping begins
    // with: a text rewrites and maps exactly as with every rule searched and every character
    // looked up. Letters alone make the pairs a rule begins with across pieces ("s" "q").
    NCExpressionSubstituter other;
    other.setLineReferenceWordString(u"Zeile");
    other.addMappingFromSpecialOperatorCharacter(u'\u00B7', u'+');
    other.addMappingFromSpecialOperatorCharacter(u'+', u'-');
    for (const char16_t* pattern : {u"(?i)ab([0-9]+)?", u"(?i)ab[0-9]*", u"(?i)ab(?:[0-9])",
                                    u"(?i)ab[0-9]", u"(?i)ab([0-9])x", u"(?i)ab[0-9]{0,2}"})
        other.addMappingFromRegex(pattern, u"<$0>");
    const uint32_t seed = test_random::seed(20261214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    for (int round = 0, rounds = test_random::rounds(4000); round < rounds; ++round) {
        const std::u16string stored = randomRuleText(random);
        for (NCExpressionSubstituter* substituter :
             {&NCExpressionSubstituter::defaultSubstituter(), &other}) {
            std::u16string fast = stored, plain = stored;
            const NCExpressionMappings fastMappings =
                substituter->applySubstitutionsToMutableString(fast);
            const NCExpressionMappings plainMappings =
                substituter->applySubstitutionsWithoutShortcuts(plain);
            ASSERT_EQ(fast, plain) << "round " << round;
            ASSERT_EQ(mappingsOf(fastMappings), mappingsOf(plainMappings)) << "round " << round;
        }
    }
}

// A line's evaluation string and its mappings, read without a copy of a text nothing rewrites,
// are those of the text rewritten the plain way.
TEST(ExpressionSubstituter, ALineReadsAsItsTextRewrittenThePlainWay) {
    const uint32_t seed = test_random::seed(20261215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    for (int round = 0, rounds = test_random::rounds(2000); round < rounds; ++round) {
        const std::u16string stored = randomRuleText(random);
        std::u16string plain = stored;
        const NCExpressionMappings plainMappings =
            NCExpressionSubstituter::defaultSubstituter().applySubstitutionsWithoutShortcuts(plain);
        auto expression = NCExpression::expressionWithString(stored);
        ASSERT_EQ(expression->stringForEvaluation(), std::optional<std::u16string>(plain))
            << "round " << round;
        ASSERT_EQ(mappingsOf(*expression->expressionMappings()), mappingsOf(plainMappings))
            << "round " << round;
    }
}

// A rewriting while another thread adds mappings reads the mappings of one moment: every piece
// of the text is rewritten whole or left, those rewritten are the first added, and the character
// mapping added after each string mapping is there at most one addition behind.
TEST(ExpressionSubstituter, MappingsAddedWhileRewritingAreReadWhole) {
    constexpr int kCount = 40;
    auto piece = [](int i) { return u"~" + std::u16string(1, char16_t(u'A' + i)) + u"~"; };
    auto replacement = [](int i) { return u"(" + std::u16string(1, char16_t(u'A' + i)) + u")"; };
    auto special = [](int i) { return char16_t(0x2460 + i); };
    std::u16string text;
    for (int i = 0; i < kCount; ++i) text += piece(i) + u" " + special(i) + u" ";
    NCExpressionSubstituter substituter;
    std::atomic<bool> done = false;
    std::atomic<int> rewritings = 0;
    // Each addition waits for a rewriting more, so that they go on side by side.
    std::thread adding([&] {
        for (int i = 0; i < kCount; ++i) {
            while (rewritings.load() <= i) std::this_thread::yield();
            substituter.addMappingFromString(piece(i), replacement(i));
            substituter.addMappingFromSpecialOperatorCharacter(special(i), u'+');
        }
        done = true;
    });
    for (bool last = false; !last; ++rewritings) {
        last = done;
        std::u16string rewritten = text;
        substituter.applySubstitutionsToMutableString(rewritten);
        int strings = 0, characters = 0;
        for (int i = 0; i < kCount; ++i) {
            const bool replaced = rewritten.find(replacement(i)) != std::u16string::npos;
            const bool left = rewritten.find(piece(i)) != std::u16string::npos;
            ASSERT_NE(replaced, left) << i;
            // The first ones added, and no other.
            if (replaced) {
                ASSERT_EQ(i, strings);
                ++strings;
            }
            if (rewritten.find(special(i)) == std::u16string::npos) ++characters;
        }
        ASSERT_TRUE(characters == strings || characters + 1 == strings)
            << strings << " " << characters;
        if (last) EXPECT_EQ(strings, kCount);
    }
    adding.join();
}

}  // namespace
