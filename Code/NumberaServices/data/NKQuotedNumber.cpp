#include "NKQuotedNumber.h"

#include <charconv>
#include <cmath>

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
           c == 0xA0;
}

// digits [. digits] [e [+-] digits], or . digits [e ...]: at least one digit before the
// exponent. Anything else, a sign included, is not a rate.
bool isPlainDecimal(const std::u16string& text, size_t start, size_t end) {
    size_t at = start;
    size_t digits = 0;
    while (at < end && isDigit(text[at])) ++at, ++digits;
    if (at < end && text[at] == u'.') {
        ++at;
        while (at < end && isDigit(text[at])) ++at, ++digits;
    }
    if (digits == 0) return false;
    if (at < end && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        if (at < end && (text[at] == u'+' || text[at] == u'-')) ++at;
        const size_t exponentStart = at;
        while (at < end && isDigit(text[at])) ++at;
        if (at == exponentStart) return false;
    }
    return at == end;
}

}  // namespace

std::optional<double> NKQuotedNumber::usableValue(const std::u16string& text) {
    size_t start = 0, end = text.size();
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
    // A rate is a few dozen characters at most; a longer text is not one.
    if (end - start > 64 || !isPlainDecimal(text, start, end)) return std::nullopt;
    std::string ascii;
    for (size_t i = start; i < end; ++i) ascii += static_cast<char>(text[i]);
    double value = 0;
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // Out of range parses fail too: 1e400 is no rate either.
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
    if (!(value >= kSmallest && value <= kLargest)) return std::nullopt;
    return value;
}

bool NKQuotedNumber::isPlausibleMove(double current, double proposed) {
    if (!(current >= kSmallest && current <= kLargest)) return true;
    if (!(proposed > 0)) return false;
    const double ratio = proposed > current ? proposed / current : current / proposed;
    return ratio <= kLargestMove;
}
