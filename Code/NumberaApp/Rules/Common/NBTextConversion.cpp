/*
 * Converts text between UTF-8 and UTF-16 without ever throwing on malformed input, and fills a
 * localised format's "%@" placeholders from left to right.
 */
#include "NBTextConversion.h"

#include <utf8.h>

#include <cstdint>
#include <iterator>

std::u16string NBUtf16(const std::string& utf8) {
    std::string valid;
    // Invalid sequences are replaced with U+FFFD first, so utf8to16 below only ever sees valid
    // UTF-8 and does not throw.
    utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(valid));
    std::u16string out;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

std::string NBUtf8(const std::u16string& utf16) {
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // A high surrogate followed by a low surrogate forms one code point. For example, D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate becomes U+FFFD, so utf8::append always gets a valid code point.
            c = 0xFFFD;
        }
        utf8::append(static_cast<uint32_t>(c), std::back_inserter(out));
    }
    return out;
}

std::u16string NBReplacePlaceholders(std::u16string format,
                                     const std::vector<std::u16string>& values) {
    size_t from = 0;
    for (const std::u16string& value : values) {
        const size_t at = format.find(u"%@", from);
        if (at == std::u16string::npos) break;
        format.replace(at, 2, value);
        // The search resumes after the inserted value, so a "%@" inside a value is never replaced.
        from = at + value.size();
    }
    return format;
}
