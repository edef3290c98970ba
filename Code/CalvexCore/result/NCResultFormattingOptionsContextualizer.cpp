/*
 * Adapts a line's formatting options to the result being shown. The caller's options are copied
 * and never changed; the copy is then adjusted for a percentage or for a currency amount. Helpers
 * give a result's currency name and the decimal places its code takes.
 */
#include "NCResultFormattingOptionsContextualizer.h"

#include <algorithm>

uint64_t NCCurrencyDecimalPlaces(const std::u16string& code) {
    // Any other code, an empty one included, gives 2.
    return code == u"JPY" || code == u"IDR" ? 0 : 2;
}

std::optional<std::u16string> NCCurrencyCodeOfResult(const NCResult* result) {
    std::shared_ptr<NCUnit> unit = result ? result->unit() : nullptr;
    // Nothing for a null result, a result without a unit, or a unit that is not currency.
    if (!unit || unit->type() != NCUnitTypeCurrency) return std::nullopt;
    return unit->nameForFormat(NCUnitNameFormatVeryShortName);
}

std::shared_ptr<NCResultFormattingOptions>
NCResultFormattingOptionsContextualizer::contextualizedOptions(
    const std::shared_ptr<NCResultFormattingOptions>& options, const NCResult* result) const {
    if (!options) return nullptr;
    std::shared_ptr<NCResultFormattingOptions> copy = options->copy();
    if (!result) return copy;
    // Percentages are checked first and return early, so a percentage never gets the currency
    // adjustments below.
    if (result->flags() & NCResultFlagPercentage) {
        if (m_enableAutoPrecision) {
            copy->setPrecisionMode(1);
            // At least four significant digits, e.g. a whole-number length of 6 gives 6 and a
            // length of 2 gives 4.
            copy->setSignificantDigits(
                static_cast<uint64_t>(std::max<int64_t>(result->wholeNumberLength(), 4)));
        }
        copy->trailingZeros = false;
        return copy;
    }
    std::shared_ptr<NCUnit> unit = result->unit();
    if (unit && unit->type() == NCUnitTypeCurrency) {
        const NCUnitNameFormat format =
            result->unitNameFormatForComponentUnitType(NCUnitTypeCurrency);
        // A currency without a minor unit has no decimals whatever the line asks for.
        const uint64_t places = NCCurrencyDecimalPlaces(
            unit->nameForFormat(NCUnitNameFormatVeryShortName).value_or(u""));
        // Without auto precision the line's decimal places stay, except for a zero-place code,
        // e.g. JPY always gets 0 and USD keeps the line's own setting.
        if (m_enableAutoPrecision || places == 0) copy->setDecimalPlaces(places);
        copy->displayBase = 10;
        copy->trailingZeros = true;
        if (format == NCUnitNameFormatVeryShortName) copy->showUnit = true;
        // Any format other than the very short name becomes the symbol.
        copy->unitNameFormat = format == NCUnitNameFormatVeryShortName
                                   ? NCUnitNameFormatVeryShortName
                                   : NCUnitNameFormatSymbol;
    }
    return copy;
}
