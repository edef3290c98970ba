/*
 * Turns results into display text. normalFormattedResult configures the shared foundation
 * formatter from the options and gets up to three components. It then adds an SI prefix or the
 * base string and exponent, swaps in the locale's decimal and separator characters, and appends a
 * percent sign, currency symbol or unit name. It can also report the ranges used for attributed
 * text. stringValueForResult chooses among normal, degrees-minutes-seconds and fraction output,
 * falling back to normal when allowed. One mutex guards the formatter settings and the currency
 * lookup, because the shared instance serves every caller.
 */
#include "NCResultFormatter.h"

#include <unicode/uloc.h>
#include <unicode/unum.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "NCUtilityFunctions.h"
#include "Regex.h"

namespace {

// Stands for the new decimal point while separators are replaced, so the two may swap.
constexpr char16_t kDecimalPlaceholder = 0x11;

// Writes the character as a \x{HHHH} regex escape so it always matches literally; '.' (0x2E)
// becomes \x{002E} instead of matching any character.
std::u16string literalPattern(char16_t character) {
    static const char16_t hex[] = u"0123456789ABCDEF";
    std::u16string pattern = u"\\x{";
    for (int shift = 12; shift >= 0; shift -= 4) pattern += hex[(character >> shift) & 0xF];
    return pattern + u"}";
}

// Rewrites every match: the text of `keptGroup` (when it took part) and then `insert` (nothing
// for 0).
void replaceMatches(std::u16string& text, const std::u16string& pattern, size_t keptGroup,
                    char16_t insert) {
    // When no regex comes back, the text is left untouched.
    std::shared_ptr<Regex> regex = Regex::cached(pattern);
    if (!regex) return;
    std::vector<RegexMatch> matches = regex->allMatches(text);
    if (matches.empty()) return;
    std::u16string out;
    uint64_t copied = 0;
    for (const RegexMatch& match : matches) {
        // Copies the text between the previous match and this one, and copied then moves past the
        // match. For example, pattern (\d)\x{002C}(?=\d) with group 1 and insert ' ' turns "1,234"
        // into "1 234".
        out.append(text, copied, match.range.location - copied);
        out += match.group(text, keptGroup);
        if (insert) out += insert;
        copied = NSMaxRange(match.range);
    }
    out.append(text, copied, std::u16string::npos);
    text = std::move(out);
}

std::u16string superscript(const std::u16string& exponent) {
    static const char16_t digits[] =
        u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079";
    std::u16string out;
    // Digits and '-' are mapped through the table and the minus branch; any other character is
    // kept as it is.
    for (char16_t c : exponent) {
        if (c == u'-')
            out += u'\u207B';
        else if (c >= u'0' && c <= u'9')
            out += digits[c - u'0'];
        else
            out += c;
    }
    return out;
}

// A value that rounds to zero is written without its sign.
void dropSignOfZero(std::string& text) {
    if (text.empty() || text[0] != '-') return;
    // Searches from index 1 for any nonzero digit, hex letters included: "-0.000" becomes "0.000",
    // while "-0.001" and "-0x0A" keep their sign.
    if (text.find_first_of("123456789ABCDEFabcdef", 1) == std::string::npos) text.erase(0, 1);
}

int16_t clampedInt16(uint64_t value) {
    // Caps at INT16_MAX, so 40000 becomes 32767.
    return static_cast<int16_t>(std::min<uint64_t>(value, INT16_MAX));
}

// Owns the strings that the foundation call fills in and frees all three at the end of scope; free
// on a null slot does nothing.
struct Components {
    char* parts[3] = {nullptr, nullptr, nullptr};
    uint8_t count = 0;
    ~Components() {
        for (char* part : parts) std::free(part);
    }
};

}  // namespace

NCResultFormatter::NCResultFormatter() : NCResultFormatter(uloc_getDefault()) {}

NCResultFormatter::NCResultFormatter(const std::string& localeIdentifier)
    : resultFormatter(NBFResultFormatterCreate()) {
    setLocale(localeIdentifier);
}

NCResultFormatter::~NCResultFormatter() { NBFResultFormatterRelease(resultFormatter); }

NCResultFormatter& NCResultFormatter::sharedInstance() {
    // Allocated once and never deleted, so the reference stays valid for the whole process.
    static NCResultFormatter* shared = new NCResultFormatter();
    return *shared;
}

void NCResultFormatter::setLocale(const std::string& localeIdentifier) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unchanged identifier returns early and leaves the currency symbols as they are.
    if (localeIdentifier == m_locale) return;
    m_locale = localeIdentifier;
    m_currencySymbols.setLocale(localeIdentifier);
}

std::optional<std::u16string> NCResultFormatter::stringValueForResult(
    const NCResult* result, const NCResultFormattingOptions* options) {
    if (!options) return std::nullopt;
    std::optional<std::u16string> text;
    switch (options->displayFormat()) {
        case NCDisplayFormatNormal:
        case NCDisplayFormatSpacedGroupsOfFour:
            text = normalFormattedResult(result, options, nullptr, nullptr);
            break;
        case NCDisplayFormatDegreesMinutesSeconds:
            text = degreesMinutesSecondsFormattedResult(result, options);
            break;
        case NCDisplayFormatFraction:
            text = fractionFormattedResult(result, options);
            break;
        default:
            break;
    }
    // Covers formats that produce nothing, such as a fraction whose denominator is 1 or an unknown
    // display format.
    if (!text && options->fallbackToDefaultDisplayFormat)
        text = normalFormattedResult(result, options, nullptr, nullptr);
    return text;
}

std::optional<std::u16string> NCResultFormatter::normalFormattedResult(
    const NCResult* result, const NCResultFormattingOptions* options, NSRange* ranges,
    uint64_t* rangeCount) {
    if (!result || !options) return std::nullopt;
    // An empty result is formatted as an empty string rather than nullopt.
    if (result->resultType() == NCResultTypeEmpty) return std::u16string();
    const bool spacedGroups = options->displayFormat() == NCDisplayFormatSpacedGroupsOfFour;
    // Anything but the bases the converter knows is shown in decimal.
    const int32_t base =
        options->displayBase == 2 || options->displayBase == 16 ? options->displayBase : 10;
    NBFResultRef value = result->nbfResult();

    std::u16string text;
    uint64_t count = 0;
    uint8_t componentCount = 0;
    {
        // The formatter is shared, so its settings and the component call must happen under one
        // lock; otherwise another thread could change a setting in between.
        std::lock_guard<std::mutex> lock(m_mutex);
        NBFResultFormatterSetIncludeThousandsSeparator(resultFormatter,
                                                       options->thousandsSeparator);
        // Spaced groups always use a group size of 4. Otherwise the option is capped at INT8_MAX,
        // so 200 becomes 127.
        NBFResultFormatterSetThousandsGroupSize(
            resultFormatter, spacedGroups ? 4
                                          : static_cast<int8_t>(std::min<uint64_t>(
                                                options->thousandsGroupSize, INT8_MAX)));
        NBFResultFormatterSetIncludeBasePrefix(resultFormatter, options->showBasePrefix);
        NBFResultFormatterSetIncludeTrailingZeros(resultFormatter, options->trailingZeros);
        // Mode 2 uses the option thresholds, mode 1 passes thresholds of 0 and 0, and any other
        // mode turns scientific notation off.
        if (options->scientificNotationMode == 2) {
            NBFResultFormatterSetEnableScientificNotation(resultFormatter, true);
            NBFResultFormatterSetScientificNotationThresholds(
                resultFormatter, clampedInt16(options->scientificNotationSmallThreshold),
                clampedInt16(options->scientificNotationBigThreshold));
        } else if (options->scientificNotationMode == 1) {
            NBFResultFormatterSetEnableScientificNotation(resultFormatter, true);
            NBFResultFormatterSetScientificNotationThresholds(resultFormatter, 0, 0);
        } else {
            NBFResultFormatterSetEnableScientificNotation(resultFormatter, false);
        }
        // A granularity of 0 (documents without the key) would leave no step to round to.
        uint64_t granularity =
            options->scientificNotationStyle == 0
                ? 3
                : std::max<uint64_t>(options->scientificNotationExponentGranularity, 1);
        // Style 0 uses a granularity of 3, which keeps exponents at multiples of 3 that
        // exponentSIString can map. Other styles use the option, raised to at least 1.
        NBFResultFormatterSetScientificNotationGranularity(resultFormatter,
                                                           clampedInt16(granularity));

        Components components;
        // A nonzero significant-digit count takes priority over decimal places; both are capped at
        // UINT32_MAX.
        if (options->significantDigits() != 0) {
            NBFResultFormatterGetResultComponentsWithSignificantDigits(
                resultFormatter, value, components.parts, &components.count,
                static_cast<NBFResultBase>(base),
                static_cast<uint32_t>(
                    std::min<uint64_t>(options->significantDigits(), UINT32_MAX)));
        } else {
            NBFResultFormatterGetResultComponentsWithDecimalPlaces(
                resultFormatter, value, components.parts, &components.count,
                static_cast<NBFResultBase>(base),
                static_cast<uint32_t>(std::min<uint64_t>(options->decimalPlaces(), UINT32_MAX)));
        }
        componentCount = components.count;
        // Only the mantissa in parts[0] and the exponent in parts[2] are read; parts[1] is left
        // for the destructor to free.
        if (components.count >= 1 && components.parts[0]) {
            std::string mantissa = components.parts[0];
            dropSignOfZero(mantissa);
            text = NBFUTF8ToUTF16(mantissa);
        }
        if (components.count == 3 && components.parts[2]) {
            std::u16string exponent = NBFUTF8ToUTF16(components.parts[2]);
            std::optional<std::u16string> si;
            // Only style 0 tries an SI prefix. When a prefix is found there are no exponent
            // ranges, so count is 0; for example, mantissa "1.5" and exponent "6" give "1.5M".
            if (options->scientificNotationStyle == 0) si = exponentSIString(exponent);
            if (si) {
                text += *si;
                count = 0;
            } else {
                if (options->scientificNotationConvertsExponentCharactersIntoSuperscript)
                    exponent = superscript(exponent);
                const std::u16string& baseString = options->scientificNotationBaseString;
                // The ranges are measured before the base string is appended. For example,
                // mantissa "1.5", a base string of length 3 and a one-character exponent give
                // {0,3}, {3,3} and {6,1}; the exponent suffix lies outside every range.
                if (ranges) {
                    ranges[0] = {0, text.size()};
                    ranges[1] = {text.size(), baseString.size()};
                    ranges[2] = {text.size() + baseString.size(), exponent.size()};
                }
                text += baseString + exponent + options->scientificNotationExponentSuffixString;
                count = 3;
            }
        } else if (components.count == 1) {
            if (ranges) ranges[0] = {0, text.size()};
            count = 1;
        }
    }
    // The count is reported even when the next line returns nullopt.
    if (rangeCount) *rangeCount = count;
    if (componentCount == 0) return std::nullopt;

    // Each replacement swaps one character for one, so the ranges computed above still line up
    // with the localized text.
    NCResultFormatterReplaceDecimalPointAndThousandsSeparator(
        text, u'.', u',', options->decimalPlaceCharacter,
        spacedGroups ? u' ' : options->thousandsSeparatorCharacter);

    if (result->flags() & NCResultFlagPercentage) {
        // Percentage results stop here and never show a unit. A space comes before the sign only
        // when more than one component came back.
        if (componentCount > 1) text += u' ';
        if (options->showPercentSign) text += u'%';
        return text;
    }
    std::shared_ptr<NCUnit> unit = result->unit();
    if (!options->showUnit || !unit) return text;
    if (currencyUnitNameFormatForResult(result, options) == NCUnitNameFormatSymbol &&
        unit->type() == NCUnitTypeCurrency) {
        int placement = 1;
        std::optional<std::u16string> symbol;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            symbol = m_currencySymbols.symbolForCurrencyCode(unit->currencyCode(), &placement);
        }
        // With no symbol for the code, the number is shown with no unit at all.
        if (!symbol) return text;
        // Placement 1 appends the suffix as given, spacing included. Otherwise the symbol goes
        // before the number but after a leading minus, so "-5" with prefix "$" becomes "-$5", and
        // every range moves right by the symbol's length.
        if (placement == 1) {
            text += *symbol;
        } else if (!text.empty()) {
            text.insert(text[0] == u'-' ? 1 : 0, *symbol);
            if (ranges)
                for (uint64_t i = 0; i < count; ++i) ranges[i].location += symbol->size();
        }
        return text;
    }
    // The default format uses the result's own per-type formats; any other format is asked of the
    // unit, in the singular when the value is exactly 1.
    std::optional<std::u16string> unitText =
        options->unitNameFormat == NCUnitNameFormatDefault
            ? result->unitString()
            : unit->namePreferringFormat(options->unitNameFormat, result->isUnity()
                                                                      ? NCUnitNameFormSingular
                                                                      : NCUnitNameFormPlural);
    if (unitText && !unitText->empty()) text += u" " + *unitText;
    return text;
}

NCUnitNameFormat NCResultFormatter::currencyUnitNameFormatForResult(
    const NCResult* result, const NCResultFormattingOptions* options) {
    // Returns 0 for anything that is not a currency; otherwise an explicit option wins over the
    // format stored with the result.
    if (!result || !result->unit() || result->unit()->type() != NCUnitTypeCurrency) return 0;
    if (options && options->unitNameFormat != NCUnitNameFormatDefault)
        return options->unitNameFormat;
    return result->unitNameFormatForComponentUnitType(NCUnitTypeCurrency);
}

const std::set<std::u16string>& NCResultFormatter::currencySymbols() {
    static const std::set<std::u16string> symbols = [] {
        // Computed once over every ICU locale, starting from one fixed symbol. Locales that fail
        // to open, or whose symbol is empty or too long for the buffer, add nothing.
        std::set<std::u16string> found{u"\u00A5"};
        for (int32_t i = 0, n = uloc_countAvailable(); i < n; ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UNumberFormat* format =
                unum_open(UNUM_CURRENCY, nullptr, 0, uloc_getAvailable(i), nullptr, &status);
            if (U_FAILURE(status)) continue;
            UChar buffer[32];
            int32_t length = unum_getSymbol(format, UNUM_CURRENCY_SYMBOL, buffer, 32, &status);
            if (U_SUCCESS(status) && length > 0 && length <= 32)
                found.insert(std::u16string(reinterpret_cast<char16_t*>(buffer), length));
            unum_close(format);
        }
        return found;
    }();
    return symbols;
}

std::optional<std::u16string> degreesMinutesSecondsFormattedResult(
    const NCResult* result, const NCResultFormattingOptions* options) {
    if (!result || !options) return std::nullopt;
    char* degrees = nullptr;
    char* minutes = nullptr;
    char* seconds = nullptr;
    // Decimal places are capped at 0xFFFE to fit the uint16_t parameter.
    NBFResultGetDegreesMinutesSeconds(
        result->nbfResult(), &degrees, &minutes, &seconds,
        static_cast<uint16_t>(std::min<uint64_t>(options->decimalPlaces(), 0xFFFE)),
        options->trailingZeros, options->thousandsSeparator, 3);
    std::optional<std::u16string> text;
    // All three parts are required, otherwise the result is nullopt. Each part is followed by its
    // option character, with spaces between them.
    if (degrees && minutes && seconds) {
        text = NBFUTF8ToUTF16(degrees) + options->degreesCharacter + u" " +
               NBFUTF8ToUTF16(minutes) + options->minutesCharacter + u" " +
               NBFUTF8ToUTF16(seconds) + options->secondsCharacter;
    }
    std::free(degrees);
    std::free(minutes);
    std::free(seconds);
    return text;
}

std::optional<std::u16string> fractionFormattedResult(const NCResult* result,
                                                      const NCResultFormattingOptions* options) {
    if (!result || !options) return std::nullopt;
    char* whole = nullptr;
    char* numerator = nullptr;
    char* denominator = nullptr;
    NBFResultGetFraction(result->nbfResult(), &whole, &numerator, &denominator, nullptr, nullptr,
                         options->fractionStyle == 0);
    std::optional<std::u16string> text;
    // A denominator of "1" means a whole number and yields nullopt. With a whole part, 1, 1 and 2
    // give "1 1/2".
    if (numerator && denominator && std::string_view(denominator) != "1") {
        text = NBFUTF8ToUTF16(numerator) + u"/" + NBFUTF8ToUTF16(denominator);
        if (whole) text = NBFUTF8ToUTF16(whole) + u" " + *text;
    }
    std::free(whole);
    std::free(numerator);
    std::free(denominator);
    return text;
}

std::optional<std::u16string> exponentSIString(const std::u16string& exponent) {
    std::string digits = NBFUTF16ToUTF8(exponent);
    long long value = 0;
    // Text that cannot be parsed leaves the value at 0, which gives an empty prefix, as exponent 0
    // does.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value == 0) return std::u16string();
    static const char16_t* const prefixes[] = {u"", u"k", u"M", u"G", u"T", u"P"};
    // Only 3, 6, 9, 12 and 15 pass, because 0 returned earlier and -1 and -2 are not multiples of
    // 3. They give k, M, G, T or P, so "9" gives "G"; every other exponent, negative ones
    // included, gives nullopt.
    if (value % 3 == 0 && value >= -2 && value <= 17) return std::u16string(prefixes[value / 3]);
    return std::nullopt;
}

void localizeDecimalPointAndThousandsSeparator(std::u16string& text, char16_t decimalCharacter,
                                               char16_t separatorCharacter) {
    // Uses '.' and ',' as the old characters, as normalFormattedResult does.
    NCResultFormatterReplaceDecimalPointAndThousandsSeparator(text, u'.', u',', decimalCharacter,
                                                              separatorCharacter);
}

void NCResultFormatterReplaceDecimalPointAndThousandsSeparator(std::u16string& text,
                                                               char16_t oldDecimal,
                                                               char16_t oldSeparator,
                                                               char16_t newDecimal,
                                                               char16_t newSeparator) {
    // A zero old character or zero new decimal does nothing. A zero new separator deletes the
    // separators, because replaceMatches inserts nothing for 0.
    if (!oldDecimal || !oldSeparator || !newDecimal) return;
    // A point between digits, after a digit before white space or the end, or before a digit.
    // Lookaheads leave the following digit free to begin the next match.
    if (newDecimal != oldDecimal) {
        const std::u16string decimal = literalPattern(oldDecimal);
        replaceMatches(text, u"(?:(\\d)" + decimal + u"(?=[\\d\\s]|$))|(?:" + decimal + u"(?=\\d))",
                       1, kDecimalPlaceholder);
    }
    // The placeholder keeps this pass away from the new decimal points. "1,234.5" with decimal ','
    // and separator '.' becomes "1,234", placeholder, "5"; then "1.234", placeholder, "5"; and
    // finally "1.234,5". Writing ',' in the first pass would let this pass turn it into '.'.
    if (newSeparator != oldSeparator)
        replaceMatches(text, u"(\\d)" + literalPattern(oldSeparator) + u"(?=\\d)", 1, newSeparator);
    if (newDecimal != oldDecimal)
        for (char16_t& c : text)
            if (c == kDecimalPlaceholder) c = newDecimal;
}
