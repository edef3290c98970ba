/*
 * Checks and converts web-service text without the process locale: validity through the utf8
 * library, code points counted by skipping continuation bytes, and decimals read and written with
 * std::from_chars and std::to_chars, which ignore the C locale.
 */
#include "NKWebText.h"

#include <utf8.h>

#include <cctype>
#include <charconv>
#include <cmath>

bool NKWebText::isValidUTF8(const std::string& text) {
    return utf8::is_valid(text.begin(), text.end());
}

size_t NKWebText::characterCount(const std::string& utf8) {
    size_t count = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::optional<double> NKWebText::decimalValue(const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-'))
            return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // A sign in the middle passes the character filter but stops the parse early: "1-2" reads 1
    // with ptr short of the end, so none.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string NKWebText::fixed16(double value) {
    char buffer[400];
    auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 16);
    if (ec != std::errc()) return "0.0000000000000000";
    return std::string(buffer, ptr);
}
