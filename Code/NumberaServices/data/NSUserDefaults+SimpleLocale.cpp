/*
 * Builds the user's number locale: an explicit setting wins, a missing one is read from an ICU
 * decimal formatter for the locale identifier, and only the first UTF-16 unit of each text is
 * kept.
 */
#include <unicode/unum.h>

#include "NSUserDefaults+SimpleLocale.h"

namespace {
std::u16string localeSymbol(const std::string& identifier, UNumberFormatSymbol symbol) {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format =
        unum_open(UNUM_DECIMAL, nullptr, 0, identifier.empty() ? nullptr : identifier.c_str(),
                  nullptr, &status);
    if (U_FAILURE(status) || !format) return u"";
    UChar buffer[16] = {};
    int32_t length = unum_getSymbol(format, symbol, buffer, 16, &status);
    unum_close(format);
    // A symbol longer than the 16-unit buffer, or any ICU failure, gives an empty text, which the
    // caller turns into the fallback character.
    if (U_FAILURE(status) || length <= 0 || length > 16) return u"";
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length));
}

char16_t firstOr(const std::u16string& text, char16_t fallback) {
    return text.empty() ? fallback : text[0];
}
}  // namespace

NCSimpleLocale simpleLocale(const std::optional<std::u16string>& decimalPointSign,
                            const std::optional<std::u16string>& thousandsSeparatorSign,
                            const std::string& localeIdentifier) {
    // A setting that is present but empty still wins over the locale here, then falls back to "."
    // through firstOr.
    std::u16string decimal = decimalPointSign
                                 ? *decimalPointSign
                                 : localeSymbol(localeIdentifier, UNUM_DECIMAL_SEPARATOR_SYMBOL);
    std::u16string grouping = thousandsSeparatorSign
                                  ? *thousandsSeparatorSign
                                  : localeSymbol(localeIdentifier, UNUM_GROUPING_SEPARATOR_SYMBOL);
    // A hand-edited digit or letter would become part of every number.
    return NCSimpleLocale::soundOrDefault(firstOr(decimal, u'.'), firstOr(grouping, u','));
}

NCSimpleLocale simpleLocale(const Settings& settings, const std::string& localeIdentifier) {
    // These keys are the same texts as the header's constants, passed as narrow strings.
    return simpleLocale(settings.stringForKey("NBDecimalPointSign"),
                        settings.stringForKey("NBThousandsSeperatorSign"), localeIdentifier);
}

NCSimpleLocale simpleLocale() { return simpleLocale(*Settings::standard()); }
