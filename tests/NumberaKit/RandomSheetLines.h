// Random lines of a working sheet for the editing tests: numbers, variables declared and read,
// references relative and absolute to lines above, notes, empty lines and, when asked, units.
#ifndef NUMBERA_TESTS_KIT_RANDOM_SHEET_LINES_H
#define NUMBERA_TESTS_KIT_RANDOM_SHEET_LINES_H

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "NCExpression.h"
#include "NKLineReferenceTokens.h"

inline std::u16string asciiU16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The text with every character past ASCII as '?', for messages.
inline std::string asciiUtf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Where a reference token stands in the whole text: no edit begins or ends inside one.
inline std::vector<bool> insideReferences(const std::u16string& text) {
    std::vector<bool> inside(text.size() + 1, false);
    for (const auto& token : NKLineReferenceTokensOfTypeInString(NCLineReferenceTypeAll, text))
        for (uint64_t p = token->range().location + 1; p < NSMaxRange(token->range()); ++p)
            inside[p] = true;
    return inside;
}

// Line `index` of a sheet. Variables are declared before any line reads them where the caller
// declares them first: one read above its first declaration may make a cycle.
inline std::u16string randomSheetLine(std::mt19937& random, int index, bool withUnits) {
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const std::u16string number = asciiU16(std::to_string(1 + pick(90)));
    switch (pick(withUnits ? 10 : 9)) {
        case 0:
            return u"v" + asciiU16(std::to_string(pick(4))) + u" = " + number;
        case 1:
            return u"v" + asciiU16(std::to_string(pick(4))) + u" * " + number;
        case 2:
        case 3:
            if (index > 0)
                return NCExpression::relativeLineReferenceTokenWithOffset(
                           -1 - pick(std::min(index, 12))) +
                       u" + " + number;
            return number;
        case 4:
            if (index > 0)
                return NCExpression::absoluteLineReferenceTokenWithIndex(
                           static_cast<uint64_t>(pick(index))) +
                       u" * 2";
            return number;
        case 5:
            return u"// note " + number;
        case 6:
            return u"";
        case 7:
            if (withUnits) return number + u" km in m";
            [[fallthrough]];
        default:
            return number + u" + " + asciiU16(std::to_string(pick(9))) + u" * 3";
    }
}

#endif
