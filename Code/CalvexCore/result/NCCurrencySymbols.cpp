/*
 * Finds where a locale writes a currency's symbol by having ICU format zero twice, once as a plain
 * integer and once as that currency, then taking the text around the plain zero inside the
 * currency text. getPrefix does this work, and symbolForCurrencyCode reduces its answer to one
 * string and a placement code. Each call opens and closes its own formatters, so the locale
 * identifier is the only state kept between calls.
 */
#include "NCCurrencySymbols.h"

#include <unicode/unum.h>

#include <memory>

namespace {

// Lets unique_ptr close each ICU formatter when it goes out of scope, including on the early
// returns below.
struct FormatterCloser {
    void operator()(UNumberFormat* formatter) const { unum_close(formatter); }
};
using Formatter = std::unique_ptr<UNumberFormat, FormatterCloser>;

std::u16string formatZero(UNumberFormat* formatter) {
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = unum_formatDouble(formatter, 0.0, buffer, 128, nullptr, &status);
    if (U_FAILURE(status)) return {};
    return std::u16string(reinterpret_cast<char16_t*>(buffer), static_cast<size_t>(length));
}

}  // namespace

NCCurrencySymbols::NCCurrencySymbols() : m_locale("en_US_POSIX") {}

void NCCurrencySymbols::setLocale(const std::string& localeIdentifier) {
    m_locale = localeIdentifier;
}

void NCCurrencySymbols::getPrefix(std::optional<std::u16string>* prefix,
                                  std::optional<std::u16string>* suffix,
                                  const std::optional<std::u16string>& currencyCode) const {
    if (prefix) prefix->reset();
    if (suffix) suffix->reset();
    // Both outputs are reset first, so a missing code, a code that is not three units long, or any
    // ICU failure leaves them empty.
    if (!currencyCode || currencyCode->size() != 3) return;

    UErrorCode status = U_ZERO_ERROR;
    Formatter integer(unum_open(UNUM_DECIMAL, nullptr, 0, m_locale.c_str(), nullptr, &status));
    Formatter currency(unum_open(UNUM_CURRENCY, nullptr, 0, m_locale.c_str(), nullptr, &status));
    if (U_FAILURE(status)) return;
    unum_setAttribute(integer.get(), UNUM_MAX_FRACTION_DIGITS, 0);
    unum_setTextAttribute(currency.get(), UNUM_CURRENCY_CODE,
                          reinterpret_cast<const UChar*>(currencyCode->data()), 3, &status);
    if (U_FAILURE(status)) return;

    std::u16string zero = formatZero(integer.get());
    std::u16string text = formatZero(currency.get());
    // An empty plain zero counts as not found, because find with an empty needle would report
    // position 0.
    size_t first = zero.empty() ? std::u16string::npos : text.find(zero);
    if (first == std::u16string::npos) return;
    std::u16string before = text.substr(0, first);
    if (!before.empty()) {
        if (prefix) *prefix = before;
        return;
    }
    // Reached only when nothing comes before the zero: if the currency text is the zero, a space
    // and a symbol, the suffix is the space and the symbol.
    size_t last = text.rfind(zero);
    std::u16string after = text.substr(last + zero.size());
    if (suffix && !after.empty()) *suffix = after;
}

std::optional<std::u16string> NCCurrencySymbols::symbolForCurrencyCode(
    const std::optional<std::u16string>& code, int* format) const {
    std::optional<std::u16string> prefix, suffix;
    getPrefix(&prefix, &suffix, code);
    if (prefix) {
        if (format) *format = 0;
        return prefix;
    }
    if (format) *format = 1;
    return suffix;
}
