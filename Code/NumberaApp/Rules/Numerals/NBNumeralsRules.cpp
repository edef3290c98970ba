/*
 * Rules behind the numerals panes: when currency data is out of date, how rates are written, the
 * messages for partial update failures, the base-currency and stock-currency menus, and ticker
 * spellings. Both menus follow the given CurrencyChoice order, put favourites first, and use an
 * entry with no code as a separator. Messages are localised formats filled in by a local
 * placeholder routine.
 */
#include "NBNumeralsRules.h"

#include <charconv>
#include <cmath>
#include <string>

#include "NSLocalizedString.h"

namespace NBNumeralsRules {

namespace {

// Widens each byte to one character, which is exact only for ASCII text such as digits.
std::u16string fromASCII(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Fills "%@" and "%i" placeholders in order, one argument each, and skips any other "%". Searching
// resumes after the inserted text, so an argument is never expanded itself. Leftover arguments are
// dropped. Example: "Rates for %@ and %@" with {"EUR", "JPY"} gives "Rates for EUR and JPY".
std::u16string replaced(std::u16string format, const std::vector<std::u16string>& arguments) {
    size_t next = 0;
    for (const auto& argument : arguments) {
        size_t at = format.find(u'%', next);
        while (at != std::u16string::npos && at + 1 < format.size() && format[at + 1] != u'@' &&
               format[at + 1] != u'i')
            at = format.find(u'%', at + 1);
        if (at == std::u16string::npos || at + 1 >= format.size()) break;
        format.replace(at, 2, argument);
        next = at + argument.size();
    }
    return format;
}

}  // namespace

bool currencyIsOutOfDate(bool enabled, bool served, NSTimeInterval sourceDate,
                         std::optional<NSTimeInterval> lastUpdate) {
    // Out of date only when updating is enabled, the data was served, a last update is known, and
    // that update came more than kOutOfDateTolerance after the source date.
    return enabled && served && lastUpdate && *lastUpdate - sourceDate > kOutOfDateTolerance;
}

std::u16string formattedRate(double rate, const std::u16string& thousandsSeparator,
                             const std::u16string& decimalSeparator) {
    if (!std::isfinite(rate)) return u"-";
    int decimals = 2;
    const double magnitude = std::fabs(rate);
    if (magnitude > 0 && magnitude < 1) {
        // The first significant digit sits -floor(log10) places after the point.
        const int leadingZeros = static_cast<int>(-std::floor(std::log10(magnitude))) - 1;
        decimals = std::max(2, leadingZeros + 4);
        decimals = std::min(decimals, 20);
    }
    char buffer[512];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rate, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return u"-";
    std::string text(buffer, result.ptr);
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.erase(0, 1);
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction =
        point == std::string::npos ? std::string() : text.substr(point + 1);
    std::u16string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A separator goes before each group of three digits counted from the right. Example:
        // "1234567" becomes "1,234,567" with "," as the separator.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += thousandsSeparator;
        grouped += static_cast<char16_t>(whole[i]);
    }
    std::u16string out = negative ? u"-" : u"";
    out += grouped;
    if (!fraction.empty()) out += decimalSeparator + fromASCII(fraction);
    return out;
}

std::u16string partialFailureText(const std::vector<std::u16string>& failedCodes,
                                  UpdatedValues values) {
    const bool rates = values == UpdatedValues::Rates;
    const size_t count = failedCodes.size();
    if (count == 0) return {};
    if (count == 1)
        return replaced(NSLocalizedString(rates ? u"Rates for %@ could not be updated"
                                                : u"Prices for %@ could not be updated"),
                        {failedCodes[0]});
    if (count == 2)
        return replaced(NSLocalizedString(rates ? u"Rates for %@ and %@ could not be updated"
                                                : u"Prices for %@ and %@ could not be updated"),
                        {failedCodes[0], failedCodes[1]});
    // Three or more failures are reported by their count and the first three codes; the remaining
    // codes are not named.
    const std::u16string number = fromASCII(std::to_string(count));
    return replaced(
        NSLocalizedString(
            rates ? u"Rates for %i currencies including %@, %@ and %@ could not be updated"
                  : u"Prices for %i stocks including %@, %@ and %@ could not be updated"),
        {number, failedCodes[0], failedCodes[1], failedCodes[2]});
}

BaseCurrencyMenu baseCurrencyMenu(const std::vector<CurrencyChoice>& currencies,
                                  const std::u16string& baseCode) {
    BaseCurrencyMenu menu;
    bool anyEnabled = false;
    size_t favourites = 0;
    for (const auto& currency : currencies) {
        // The first pass lists the enabled favourites. The second lists the other enabled
        // currencies and notes whether any currency is enabled at all.
        if (!currency.enabled || !currency.favourite) continue;
        menu.entries.push_back({currency.code});
        ++favourites;
    }
    bool separated = false;
    for (const auto& currency : currencies) {
        if (!currency.enabled) continue;
        anyEnabled = true;
        if (currency.favourite) continue;
        // One separator goes between the favourites and the rest, and only when there were
        // favourites.
        if (favourites > 0 && !separated) {
            menu.entries.push_back({});
            separated = true;
        }
        menu.entries.push_back({currency.code});
    }
    bool listed = false;
    for (const auto& entry : menu.entries)
        if (!entry.isSeparator() && entry.code == baseCode) listed = true;
    // When the base is not listed, or nothing is enabled, "USD" goes on top and is selected. A
    // separator follows it only when the list would otherwise begin with non-favourites. Example:
    // no enabled currencies gives just "USD". With favourite EUR, enabled GBP and an unlisted
    // base, the menu is USD, EUR, separator, GBP.
    if (!listed || !anyEnabled) {
        std::vector<CurrencyMenuEntry> top{{u"USD"}};
        if (favourites == 0 && anyEnabled) top.push_back({});
        menu.entries.insert(menu.entries.begin(), top.begin(), top.end());
    }
    menu.selectedCode = listed && anyEnabled ? baseCode : u"USD";
    return menu;
}

BaseCurrencyDisabling disablingCurrency(const std::vector<CurrencyChoice>& currencies,
                                        const std::u16string& code,
                                        const std::u16string& baseCode) {
    BaseCurrencyDisabling outcome;
    if (code != baseCode) return outcome;
    // Disabling a currency other than the base returns the outcome untouched. Otherwise the first
    // pass looks only at enabled favourites and the second at any enabled currency. The first
    // match other than the code being disabled becomes the new base.
    for (int favouritesFirst = 1; favouritesFirst >= 0 && outcome.newBase.empty();
         --favouritesFirst)
        for (const auto& currency : currencies)
            if (currency.enabled && currency.code != code &&
                (!favouritesFirst || currency.favourite)) {
                outcome.newBase = currency.code;
                break;
            }
    // Disabling the base is refused when no other enabled currency can replace it.
    outcome.allowed = !outcome.newBase.empty();
    return outcome;
}

std::vector<CurrencyMenuEntry> stockCurrencyMenu(const std::vector<CurrencyChoice>& currencies) {
    std::vector<CurrencyMenuEntry> entries;
    for (const auto& currency : currencies)
        if (currency.favourite) entries.push_back({currency.code});
    bool separated = false;
    // Unlike the base menu, enabled is ignored here, and a separator is added before
    // non-favourites even when there are no favourites.
    for (const auto& currency : currencies) {
        if (currency.favourite) continue;
        if (!separated) {
            entries.push_back({});
            separated = true;
        }
        entries.push_back({currency.code});
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        // "GBX" goes in once, just before the first "GBP".
        if (entries[i].code == u"GBP") {
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(i), {u"GBX"});
            break;
        }
    }
    return entries;
}

std::u16string validVariableNameForTicker(const std::u16string& ticker) {
    std::u16string name = ticker;
    for (char16_t& c : name)
        if (c == u'-' || c == u'=') c = u'_';
    if (!name.empty() && name.front() == u'^') name.erase(0, 1);
    return name;
}

std::u16string upperCaseTicker(const std::u16string& ticker) {
    std::u16string upper = ticker;
    // Only ASCII letters are raised; all other characters stay as they are.
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return upper;
}

}  // namespace NBNumeralsRules
