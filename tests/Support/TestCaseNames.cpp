/*
 * Turns a case's text into an identifier GoogleTest accepts. UTF-8 or UTF-16 input is first
 * decoded into code points. fromCodePoints then makes words of them: runs of ASCII letters and
 * digits, words for signs, and uXXXX for other non-ASCII points, joined by underscores.
 * uniqueTestName keeps a count for each name across calls and resets it when a case with index 0
 * comes, so names repeated within one instantiation get a numeric suffix.
 */
#include "TestCaseNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Signs a table's texts are made of, as words.
const char* wordForSign(char32_t c) {
    // ASCII and Unicode forms share a word ('*' and '×' both give "times"), so "2*3" and "2×3"
    // name alike and only uniqueTestName tells them apart.
    switch (c) {
        case '+':
            return "plus";
        case '-':
            return "minus";
        case '*':
            return "times";
        case U'×':
            return "times";
        case '/':
            return "over";
        case U'÷':
            return "over";
        case '^':
            return "pow";
        case '%':
            return "pct";
        case '=':
            return "eq";
        case '<':
            return "lt";
        case '>':
            return "gt";
        case '!':
            return "not";
        case '&':
            return "and";
        case '$':
            return "dollar";
        case U'€':
            return "euro";
        case U'£':
            return "pound";
        case '.':
            return "point";
        case ',':
            return "comma";
        default:
            return nullptr;
    }
}

std::string fromCodePoints(const std::u32string& text) {
    std::vector<std::string> words;
    std::string run;  // letters and digits in a row
    const auto endRun = [&] {
        // A moved-from string is valid but unspecified, so run is cleared before it is reused.
        if (!run.empty()) words.push_back(std::move(run));
        run.clear();
    };
    for (char32_t c : text) {
        // The ASCII test comes first so isalnum is only asked about values an unsigned char can
        // hold.
        if (c < 0x80 && std::isalnum(static_cast<unsigned char>(c))) {
            run += static_cast<char>(c);
            continue;
        }
        endRun();
        if (const char* word = wordForSign(c)) {
            words.emplace_back(word);
        } else if (c >= 0x80) {
            char code[16];
            std::snprintf(code, sizeof code, "u%04X", static_cast<unsigned>(c));
            words.emplace_back(code);
        }  // spaces, brackets, quotes and the like only separate
    }
    endRun();
    std::string name;
    // "20% of $50" gives the words 20, pct, of, dollar, 50, and so "20_pct_of_dollar_50".
    for (const auto& word : words) name += (name.empty() ? "" : "_") + word;
    // A text of separators alone, such as "  ", leaves no words.
    if (name.empty()) return "empty";
    // Only a name made entirely of digits is prefixed: "42" gives "number_42".
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "number_" + name;
    return name;
}

}  // namespace

std::string testNameFromText(std::string_view text) {
    // UTF-8 decoded leniently: a broken byte stands for itself as a code point.
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4;
        // continuation bytes and 0xF8 and above count as 1.
        const int length = byte < 0x80         ? 1
                           : (byte >> 5) == 6  ? 2
                           : (byte >> 4) == 14 ? 3
                           : (byte >> 3) == 30 ? 4
                                               : 1;
        // A single byte, or a lead byte whose sequence would run past the end, becomes its own
        // code point: 0xFF gives U+00FF, named "u00FF".
        if (length == 1 || i + length > text.size()) {
            points += byte;
            ++i;
            continue;
        }
        // 0x7F >> length keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07. For "³" (C2 B3),
        // 0xC2 & 0x1F is 2, and (2 << 6) | 0x33 is 0xB3.
        char32_t c = byte & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points += c;
        i += length;
    }
    return fromCodePoints(points);
}

std::string testNameFromText(std::u16string_view text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a lone half stays as
        // itself and is named like "uD83D".
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        points += c;
    }
    return fromCodePoints(points);
}

std::string testNameFromName(std::string_view name) {
    std::string result(name);
    // The replacement is byte by byte, so one multibyte UTF-8 character becomes several
    // underscores.
    for (char& c : result)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return result.empty() ? "empty" : result;
}

std::string uniqueTestName(std::string name, std::size_t index) {
    // The map is shared by every call in the process; clearing it at index 0 needs the cases of
    // one instantiation to be named in order.
    static std::map<std::string, int> seen;
    if (index == 0) seen.clear();
    const int count = ++seen[name];
    // The first occurrence keeps its name, the second gets "_2", the third "_3".
    return count == 1 ? name : name + "_" + std::to_string(count);
}
