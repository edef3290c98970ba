#include "NKResultFormattingHelper.h"

#include <algorithm>
#include <string>

#include "NCResultFormatter.h"
#include "NCResultFormattingOptionsContextualizer.h"
#include "NCUnit.h"
#include "NKFunctions.h"

std::shared_ptr<NCResultFormattingOptions>
NKResultFormattingHelper::bestResultFormattingOptionsForLine(NCLine& line) {
    if (!line.formattingOptions()) return nullptr;
    std::shared_ptr<NCResultFormattingOptions> options = line.formattingOptions()->copy();
    // The line's options already carry the currency's places; a line shown with its own
    // options alone still shows no decimals of a currency that has none.
    if (const auto code = NCCurrencyCodeOfResult(line.shownResult().get()))
        if (NCCurrencyDecimalPlaces(*code) == 0) options->setDecimalPlaces(0);
    return options;
}

std::optional<std::u16string> NKResultFormattingHelper::formattedResultForLine(NCLine& line) {
    std::shared_ptr<NCResult> result = line.shownResult();
    if (!result) return std::nullopt;
    std::shared_ptr<NCResultFormattingOptions> options = bestResultFormattingOptionsForLine(line);
    return NCResultFormatter::sharedInstance().stringValueForResult(result.get(), options.get());
}

std::optional<std::u16string> NKResultFormattingHelper::plainValueForLine(NCLine& line) {
    std::shared_ptr<NCResult> result = line.shownResult();
    if (!result || result->resultType() != NCResultTypeValue) return std::nullopt;
    // The value's digits are the result's own text, every one of them: formatted, its last
    // digit would be rounded from the more precise value behind it, and differ.
    std::u16string number = result->completeStringValue().value_or(u"");
    if (number.empty()) return std::nullopt;
    std::shared_ptr<NCResultFormattingOptions> options =
        line.formattingOptions() ? line.formattingOptions()->copy()
                                 : std::make_shared<NCResultFormattingOptions>();
    std::replace(number.begin(), number.end(), u'.', options->decimalPlaceCharacter);
    // The unit (a currency's sign before, a unit's name after) and the percent sign, as the
    // answer writes them around the number.
    options->thousandsSeparator = false;
    options->scientificNotationMode = 0;
    options->trailingZeros = false;
    options->displayBase = 10;
    options->setDisplayFormat(NCDisplayFormatNormal);
    options->setPrecisionMode(0);
    options->setSignificantDigits(0);
    options->showPercentSign = true;
    options->showUnit = true;
    const std::optional<std::u16string> whole =
        NCResultFormatter::sharedInstance().stringValueForResult(result.get(), options.get());
    options->showUnit = false;
    options->showPercentSign = false;
    const std::optional<std::u16string> bare =
        NCResultFormatter::sharedInstance().stringValueForResult(result.get(), options.get());
    if (!whole || !bare || bare->empty()) return number;
    const size_t at = whole->find(*bare);
    if (at == std::u16string::npos) return number;
    return whole->substr(0, at) + number + whole->substr(at + bare->size());
}

std::optional<NSAttributedString> NKResultFormattingHelper::attributedFormattedResultForLine(
    NCLine& line, const NSAttributes& attributes) {
    std::shared_ptr<NCResult> result = line.shownResult();
    if (!result) return std::nullopt;
    if (result->resultType() == NCResultTypeError)
        return NSAttributedString(errorStringForNCResultErrorType(result->errorType()), attributes);
    if (result->resultType() == NCResultTypeValue) {
        std::shared_ptr<NCResultFormattingOptions> options =
            bestResultFormattingOptionsForLine(line);
        // The normal format in parts: an exponent raised, the base string and exponent at their
        // scales. Degrees and fractions have no parts and are shown as they are.
        const NCDisplayFormat format = options ? options->displayFormat() : NCDisplayFormatNormal;
        if (options &&
            (format == NCDisplayFormatNormal || format == NCDisplayFormatSpacedGroupsOfFour))
            if (std::optional<NSAttributedString> text =
                    NCResultFormatter::sharedInstance().attributedStringValueForResult(
                        result.get(), options.get(), attributes))
                return text;
        std::optional<std::u16string> text = formattedResultForLine(line);
        if (!text) return std::nullopt;
        return NSAttributedString(*text, attributes);
    }
    return std::nullopt;
}
