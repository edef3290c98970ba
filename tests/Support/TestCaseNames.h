// Names of a parameterised table's cases in the tests' names, so that each case reads as what
// it checks ("Rows/NodeEvaluator.Evaluates/5_ft_in_cm") and a filter can pick it out. Without
// them GoogleTest numbers the cases and CTest names each by the bytes of its parameter.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// An identifier GoogleTest takes (letters, digits and underscores) that reads as `text`:
// signs become words ("1+2" → "1_plus_2"), letters past ASCII their code point ("m³" →
// "m_u00B3"); an empty text or one of digits alone is prefixed so that it stays a name.
std::string testNameFromText(std::string_view text);
// The same for UTF-16 text.
std::string testNameFromText(std::u16string_view text);

// The case's own name where the table gives each one (a member `name`), any character that
// may not stand in a name made an underscore.
std::string testNameFromName(std::string_view name);
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return testNameFromName(std::string_view(info.param.name));
    }
};

// Names a table's cases by a text of each (a member pointer or a function of the case). A case
// whose text reads as an earlier case's is told apart by its place among them ("x", "x_2").
// GoogleTest names the cases of one instantiation in order, starting from index 0, so the names
// seen so far are kept from that case on.
std::string uniqueTestName(std::string name, std::size_t index);

template <typename TextOf>
auto casesNamedBy(TextOf textOf) {
    return [textOf](const auto& info) {
        return uniqueTestName(testNameFromText(std::invoke(textOf, info.param)), info.index);
    };
}
