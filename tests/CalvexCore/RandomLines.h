// Lines of a notepad made at random from pieces of every kind the engine reads (numbers in
// several forms, operators, units and conversions, functions, percentages, words, comments,
// variables, line references), the same for a given seed on every run.
#ifndef NUMBERA_TESTS_RANDOM_LINES_H
#define NUMBERA_TESTS_RANDOM_LINES_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "NCExpression.h"

inline std::vector<std::u16string> randomLines(uint32_t seed, size_t count) {
    static const std::vector<std::u16string> pieces = {
        u"12",     u"3.5",     u"1,000", u"0x1F",  u" ",       u" + ",    u"-",
        u" * ",    u"/",       u"^2",    u"(",     u")",       u"km",     u" m",
        u" miles", u" kg",     u" °C",   u" in ",  u" to ",    u"sqrt(",  u"sin(",
        u"ln(",    u"%",       u" of ",  u" off ", u"apples",  u" total", u"price",
        u" e",     u"// note", u"@ tag", u"v",     u"v = ",    u"w = ",   u"2 1/2",
        u"×",      u"√",       u"line1", u"m²",    u"\"quote", u"!",      u";",
        u"5 ft ",  u"$",       u"€ 4",   u"pi",    u"—",       u"\u00a0", u"  ",
    };
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() + 2);
    std::uniform_int_distribution<int> length(0, 9);
    std::vector<std::u16string> lines;
    for (size_t i = 0; i < count; ++i) {
        std::u16string line;
        const int parts = length(random);
        for (int part = 0; part < parts; ++part) {
            const size_t chosen = pick(random);
            if (chosen < pieces.size())
                line += pieces[chosen];
            else if (chosen == pieces.size())
                line += NCExpression::relativeLineReferenceTokenWithOffset(-1 - part % 3);
            else if (chosen == pieces.size() + 1)
                line += NCExpression::absoluteLineReferenceTokenWithIndex(i / 2);
            else
                line += std::u16string(1, static_cast<char16_t>(u'0' + part));
        }
        lines.push_back(line);
    }
    return lines;
}

#endif
