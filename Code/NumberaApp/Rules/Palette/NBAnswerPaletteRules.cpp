/*
 * Builds the answer palette's rows for an evaluated result, plus the texts, image names and sizes
 * its view needs. A plain number gets one row per representation the helper titles and writes,
 * with hex and binary only for whole numbers as answerTextIsWholeNumber judges the complete
 * decimal text. A currency answer instead gets one row per enabled favourite currency, each found
 * by evaluating a conversion expression in the given environment and formatting it with copied
 * options. Any answer with a unit then gets a capitalised unit row. The other functions read only
 * their arguments and keep no state between calls.
 */
#include "NBAnswerPaletteRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "Diagnostics.h"
#include "NBFString.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResult.h"
#include "NCResultFormatter.h"
#include "NCResultFormattingOptions.h"
#include "NCResultFormattingOptionsContextualizer.h"
#include "NCResultTypes.h"
#include "NCUnit.h"
#include "NKAnswerRepHelper.h"
#include "NKCurrenciesManager.h"
#include "NKCurrency.h"
#include "NSLocalizedString.h"

namespace {

constexpr NKAnswerRep kHexRep = 3;
constexpr NKAnswerRep kBinaryRep = 4;

// Upper-cases an ASCII letter at the start and after each space or hyphen, so "kilowatt-hour per
// metre" becomes "Kilowatt-Hour Per Metre"; other letters keep their case.
std::u16string capitalised(std::u16string text) {
    bool wordStart = true;
    for (char16_t& c : text) {
        if (wordStart && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        wordStart = c == u' ' || c == u'-';
    }
    return text;
}

void appendCurrencyRows(const NCResult& result, const NCUnit& unit,
                        const NBAnswerPaletteCurrencies& currencies,
                        std::vector<NBAnswerPaletteRow>& rows) {
    // The currency code is the unit's format-2 name; a missing one is logged and USD is assumed so
    // the rows can still be built.
    std::u16string code = unit.nameForFormat(2).value_or(u"");
    if (code.empty()) {
        Diagnostics::error("Warning: No currency name found");
        code = u"USD";
    }
    std::shared_ptr<NKCurrency> base =
        currencies.manager ? currencies.manager->currencyWithCode(code) : nullptr;
    // Without a manager, a known base currency or an environment, no rows are added and the
    // caller's rows stay as they were.
    if (!base) {
        Diagnostics::error("Error: No Base currency for " + NBFUTF16ToUTF8(code) + " found");
        return;
    }
    if (!currencies.environment) return;
    // The display options are copied, so the settings below never change the shared ones; they
    // give grouped base-10 digits with trailing zeros and no unit, since the row title already
    // names the currency.
    std::shared_ptr<NCResultFormattingOptions> options =
        currencies.displayFormattingOptions ? currencies.displayFormattingOptions->copy()
                                            : std::make_shared<NCResultFormattingOptions>();
    options->setDisplayFormat(0);
    options->displayBase = 10;
    options->trailingZeros = true;
    options->thousandsSeparator = true;
    options->thousandsSeparatorCharacter = currencies.thousandsSeparator;
    options->thousandsGroupSize = 3;
    options->scientificNotationBaseString = u"\u00D710";
    options->scientificNotationConvertsExponentCharactersIntoSuperscript = true;
    options->showUnit = false;
    const std::u16string amount = result.completeStringValue().value_or(u"");
    // Each enabled favourite gets its own row in the manager's order; its decimal places are set
    // anew on each pass because one options object serves every row.
    for (const std::shared_ptr<NKCurrency>& favourite : currencies.manager->favouriteCurrencies()) {
        if (!favourite->enabled()) continue;
        options->setDecimalPlaces(NCCurrencyDecimalPlaces(favourite->code()));
        // The amount is joined straight to the base code: "12.5" and "EUR" with "in" and "USD"
        // give "12.5EUR in USD". The expression is evaluated in a fresh one-line collection, so no
        // other line's variables take part.
        const std::u16string expression =
            amount + base->code() + u" " + currencies.conversionOperator + u" " + favourite->code();
        NCLineCollection lines(currencies.environment);
        lines.addLine(NCLine::lineWithExpressionString(expression));
        lines.evaluateLines();
        std::shared_ptr<NCResult> converted = lines.lineAtIndex(0)->result();
        const std::optional<std::u16string> text =
            converted && converted->resultType() == NCResultTypeValue
                ? NCResultFormatter::sharedInstance().stringValueForResult(converted.get(),
                                                                           options.get())
                : std::nullopt;
        // A conversion that yields no value still adds a row, titled with the favourite's
        // identifier and with an empty value.
        rows.push_back({favourite->identifier(), text.value_or(u"")});
    }
}

}  // namespace

bool answerTextIsWholeNumber(const std::u16string& complete) {
    // An optional leading sign is skipped; empty text or a lone sign is not a number.
    size_t start = !complete.empty() && (complete[0] == u'-' || complete[0] == u'+') ? 1 : 0;
    if (start >= complete.size()) return false;
    bool fraction = false;
    bool sawDigit = false;
    for (size_t i = start; i < complete.size(); ++i) {
        const char16_t c = complete[i];
        if (c == u'.') {
            if (fraction) return false;
            fraction = true;
        } else if (c >= u'0' && c <= u'9') {
            // Only zeros may follow the point.
            if (fraction && c != u'0') return false;
            sawDigit = true;
        } else {
            // Exponents and anything else are not written out in full.
            return false;
        }
    }
    // At least one digit is needed: "-12", "3.000" and "-.0" are whole, while "3.5", "1e5",
    // "1.2.0" and "." are not.
    return sawDigit;
}

std::vector<NBAnswerPaletteRow> answerPaletteRowsForResult(
    const NCResult* result, NKAnswerRepHelper& helper,
    const NBAnswerPaletteCurrencies* currencies) {
    std::vector<NBAnswerPaletteRow> rows;
    // A missing result, or one that is not a value, lists nothing.
    if (!result || result->resultType() != NCResultTypeValue) return rows;
    const std::shared_ptr<NCUnit> unit = result->unit();
    const NCUnitType type = unit ? unit->type() : NCUnitTypeNone;
    if (type != NCUnitTypeCurrency) {
        const std::optional<std::u16string> complete = result->completeStringValue();
        const bool whole = complete && answerTextIsWholeNumber(*complete);
        // Representations 0 through kBinaryRep are tried in order; one the helper gives no title
        // for, or an empty value, is left out.
        for (NKAnswerRep rep = 0; rep <= kBinaryRep; ++rep) {
            const std::optional<std::u16string> title = helper.titleForRep(rep);
            if (!title) continue;
            // Hex and binary would show only the whole part: a fraction has no such row.
            if ((rep == kHexRep || rep == kBinaryRep) && !whole) continue;
            const std::optional<std::u16string> value = helper.valueForResult(result, rep);
            if (value && !value->empty()) rows.push_back({NSLocalizedString(*title), *value});
        }
    }
    // A currency answer lists no representation rows; without `currencies` it lists only its unit
    // row below.
    if (type == NCUnitTypeCurrency && currencies)
        appendCurrencyRows(*result, *unit, *currencies, rows);
    // The unit row comes after whatever came before, currency rows included.
    if (type != NCUnitTypeNone && unit) {
        const std::optional<std::u16string> name = unit->nameForFormat(1, 1);
        if (name) rows.push_back({NSLocalizedString(u"Unit"), capitalised(*name)});
    }
    return rows;
}

std::u16string answerPaletteLabel(const std::u16string& title) { return title + u":"; }

std::u16string answerPaletteDragText(const std::u16string& value) {
    // Up to 50 characters drag unchanged; 51 or more become their first 49 plus "...", 52 in all.
    if (value.size() < 51) return value;
    return value.substr(0, 49) + u"...";
}

bool answerPaletteRowIsFraction(const std::u16string& title) {
    return title == NSLocalizedString(u"Fraction");
}

int64_t answerPaletteNearerRow(int64_t target, int64_t first, int64_t last) {
    // A tie goes to `last`: target 5 between rows 3 and 7 gives 7, and target 4 gives 3.
    return std::llabs(target - first) < std::llabs(target - last) ? first : last;
}

const char* littleInfoButtonImageName(bool on, bool pressed, bool selectedRow, bool underMouse) {
    // When off, pressing outranks everything else, and hover shows one image whatever the row's
    // selection; when on, hover has no image of its own.
    if (!on) {
        if (pressed) return "off-normal-pushed";
        if (underMouse) return "all-all-hover";
        return selectedRow ? "off-highlighted-normal" : "off-normal-normal";
    }
    if (pressed) return selectedRow ? "on-highlighted-pushed" : "on-normal-pushed";
    return selectedRow ? "on-highlighted-normal" : "on-normal-normal";
}

NBAnswerPaletteSize answerPaletteSizeForRows(double labelWidth, double valueWidth,
                                             const std::vector<double>& rowHeights,
                                             double intercellWidth, double intercellHeight) {
    NBAnswerPaletteSize size;
    // Widths are rounded up to whole points; the value column is cut so that label, one gap and
    // value stay within the maximum width.
    size.labelColumnWidth = std::ceil(labelWidth);
    size.valueColumnWidth =
        std::min(std::ceil(valueWidth),
                 kAnswerPaletteMaximumWidth - (intercellWidth + size.labelColumnWidth));
    // Each row adds its height plus one gap, so two rows of 17 with gaps of 2 make 38.
    for (double height : rowHeights) size.tableHeight += height + intercellHeight;
    size.tableHeight = std::min(size.tableHeight, kAnswerPaletteMaximumHeight);
    size.tableWidth =
        std::min(size.labelColumnWidth + intercellWidth + size.valueColumnWidth + intercellWidth,
                 kAnswerPaletteMaximumWidth);
    // The content adds 26 to the width and 16 to the height, with at least the minimum height.
    // Label 40.2 and value 100.5 with gaps of 3 give columns 41 and 101, a table 148 wide and
    // content 174 wide; a 38-high table gives content 65 high.
    size.contentWidth = size.tableWidth + 26;
    size.contentHeight = std::max(size.tableHeight + 16, kAnswerPaletteMinimumHeight);
    return size;
}
