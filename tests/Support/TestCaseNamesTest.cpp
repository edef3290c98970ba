/*
 * Checks the naming helpers against fixed examples: sign words, non-ASCII code points, texts of
 * digits alone, empty texts, a stray byte, an astral UTF-16 character, a case's own name and the
 * numbering of names that read alike.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestCaseNames.h"

namespace {

TEST(TestCaseNames, TextsReadAsNamesGoogleTestTakes) {
    const struct {
        std::string text, name;
    } cases[] = {
        {"5 ft in cm", "5_ft_in_cm"},
        {"1+2*3", "1_plus_2_times_3"},
        {"-(4/2)", "minus_4_over_2"},
        {"20% of $50", "20_pct_of_dollar_50"},
        {"m³", "m_u00B3"},
        {"42", "number_42"},
        {"", "empty"},
        {"  ", "empty"},
        {"\xff", "u00FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(testNameFromText(c.text), c.name) << c.text;
    // The pair D83D DE00 combines into the one code point U+1F600.
    EXPECT_EQ(testNameFromText(u"x\U0001F600"), "x_u1F600");
    EXPECT_EQ(testNameFromName("Alt-P twice"), "Alt_P_twice");
}

TEST(TestCaseNames, CasesThatReadAlikeAreToldApartByTheirPlace) {
    const std::vector<std::string> table = {"1+2", "a", "1 + 2", "1+2"};
    const auto name = casesNamedBy([](const std::string& s) { return s; });
    std::vector<std::string> names;
    // The second round starts again from index 0, so its names must match the first round's.
    for (int round = 0; round < 2; ++round) {  // a second instantiation starts afresh
        names.clear();
        for (size_t i = 0; i < table.size(); ++i)
            names.push_back(name(testing::TestParamInfo<std::string>(table[i], i)));
    }
    // Spaces only separate, so "1 + 2" reads as "1+2" and is its second occurrence.
    EXPECT_EQ(names, (std::vector<std::string>{"1_plus_2", "a", "1_plus_2_2", "1_plus_2_3"}));
}

}  // namespace
