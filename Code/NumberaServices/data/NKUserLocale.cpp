/*
 * Builds an NKUserLocale from a locale identifier using ICU's currency lookup, and keeps an
 * optional process-wide override behind a mutex. current returns the override when one is set.
 * Otherwise it derives the locale afresh from ICU's default locale on each call.
 */
#include "NKUserLocale.h"

#include <unicode/locid.h>
#include <unicode/ucurr.h>

#include <mutex>

namespace {

std::mutex s_mutex;
std::optional<NKUserLocale> s_current;

}  // namespace

NKUserLocale NKUserLocale::withIdentifier(const std::string& identifier) {
    NKUserLocale locale;
    locale.identifier = identifier;
    UErrorCode status = U_ZERO_ERROR;
    UChar code[4] = {};
    // ICU writes the currency code into a four-unit buffer. A failure, or any result that is not
    // three units long, leaves both the code and the symbol empty.
    const int32_t length = ucurr_forLocale(identifier.c_str(), code, 4, &status);
    if (U_FAILURE(status) || length != 3) return locale;
    locale.currencyCode.assign(reinterpret_cast<const char16_t*>(code), 3);
    // The status is reset because an ICU call does nothing when handed a status that already holds
    // an error.
    status = U_ZERO_ERROR;
    UBool isChoiceFormat = false;
    int32_t symbolLength = 0;
    const UChar* symbol = ucurr_getName(code, identifier.c_str(), UCURR_SYMBOL_NAME,
                                        &isChoiceFormat, &symbolLength, &status);
    if (U_SUCCESS(status) && symbol && symbolLength > 0)
        locale.currencySymbol.assign(reinterpret_cast<const char16_t*>(symbol),
                                     static_cast<size_t>(symbolLength));
    return locale;
}

NKUserLocale NKUserLocale::current() {
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_current) return *s_current;
    }
    // The locale is derived outside the lock and is not cached.
    return withIdentifier(icu::Locale::getDefault().getName());
}

void NKUserLocale::setCurrent(std::optional<NKUserLocale> locale) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_current = std::move(locale);
}
