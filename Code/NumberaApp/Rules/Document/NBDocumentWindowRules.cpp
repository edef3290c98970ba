/*
 * Builds the statistics bar's labels, selection detail and values, and steps the line-number
 * column's width. Labels and details are localised and describe the key lines counted from 1.
 * Values come from NCLineCollectionStatistics, over the whole collection or over the key lines.
 * They are then formatted with a copy of the user's default result options, which
 * NCResultFormattingOptionsContextualizer adjusts for each result. The width rule is meant to be
 * applied once per redraw, moving by 8 each time until it settles.
 */
#include "NBDocumentWindowRules.h"

#include <algorithm>

#include "NBTextConversion.h"
#include "NBUserDefaultsController.h"
#include "NCLineCollectionStatistics.h"
#include "NCResult.h"
#include "NCResultFormatter.h"
#include "NCResultFormattingOptionsContextualizer.h"
#include "NSIndexSet+Additions.h"
#include "NSLocalizedString.h"

namespace {

// Only ASCII capitals are lowered; every other character is kept as it is.
std::u16string lowercased(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

}  // namespace

std::u16string statisticsLabelForType(int32_t type, int32_t representation, bool includeRange,
                                      const NSIndexSet& keyLines) {
    std::u16string label;
    switch (type) {
        case NBStatisticNone:
            return u" ";
        case NBStatisticTotal:
            label = NSLocalizedString(u"Total");
            break;
        case NBStatisticAverage:
            label = NSLocalizedString(u"Average");
            break;
        case NBStatisticVariance:
            label = NSLocalizedString(u"Variance");
            break;
        case NBStatisticStandardDeviation:
            if (representation == 0)
                label = NSLocalizedString(u"S.Deviation");
            else if (representation == 1)
                label = NSLocalizedString(u"Std. Deviation");
            else if (representation == 2)
                label = NSLocalizedString(u"Standard Deviation");
            break;
        default:
            break;
    }
    // A single key line counts as no selection, so no range is added for it. An empty label, from
    // an unknown type or representation, also stays empty and gets no range.
    if (label.empty() || !includeRange || keyLines.count() < 2) return label;
    return label +
           NBReplacePlaceholders(NSLocalizedString(u" of lines %@"),
                                 {NSIndexSetAdditions::rangeDescriptionWithOffset(keyLines, 1)});
}

std::u16string statisticsSelectionDetail(const NSIndexSet& keyLines) {
    if (keyLines.count() < 2) return {};
    const std::u16string lines = u" (" + NSLocalizedString(u"Lines") + u" " +
                                 NSIndexSetAdditions::rangeDescriptionWithOffset(keyLines, 1) +
                                 u")";
    if (lines.size() < 19) return lines;
    return u" (" + lowercased(NSLocalizedString(u"Selection")) + u")";
}

namespace {

// The options start out fresh and take the defaults' values, so only this copy has its exponent
// form overridden. Evaluatable text writes "×10^" with plain exponent digits. Display text writes
// "×10" followed by superscript exponent characters.
std::shared_ptr<NCResultFormattingOptions> statisticOptions(bool mustBeEvaluatable) {
    auto options = std::make_shared<NCResultFormattingOptions>();
    if (auto defaults = NBUserDefaultsController::defaultResultFormattingOptions())
        options->acquireValuesFromFormattingOptions(defaults.get());
    if (mustBeEvaluatable) {
        options->scientificNotationBaseString = u"×10^";
        options->scientificNotationConvertsExponentCharactersIntoSuperscript = false;
    } else {
        options->scientificNotationBaseString = u"×10";
        options->scientificNotationConvertsExponentCharactersIntoSuperscript = true;
    }
    return options;
}

std::shared_ptr<NCResultFormattingOptions> contextualized(
    const std::shared_ptr<NCResultFormattingOptions>& options, const NCResult* result) {
    const auto contextual =
        NCResultFormattingOptionsContextualizer().contextualizedOptions(options, result);
    // When the contextualizer answers null, the options are used without contextual changes.
    return contextual ? contextual : options;
}

}  // namespace

std::u16string statisticValueForType(NCLineCollectionStatistics& statistics, int32_t type,
                                     const NSIndexSet& keyLines, bool mustBeEvaluatable) {
    const std::shared_ptr<NCResult> result = statisticResultForType(statistics, type, keyLines);
    // A missing result, or one whose type is not set, gives empty text and skips formatting.
    if (!result || result->resultType() == NCResultTypeNotSet) return {};
    return NCResultFormatter::sharedInstance()
        .stringValueForResult(
            result.get(), contextualized(statisticOptions(mustBeEvaluatable), result.get()).get())
        .value_or(u"");
}

std::unique_ptr<NCStatisticComputation> statisticComputationForType(
    const NCLineCollectionStatistics& statistics, int32_t type, const NSIndexSet& keyLines) {
    // This follows the same whole-versus-selection rule as the labels: fewer than two key lines
    // means the whole collection.
    return keyLines.count() < 2 ? statistics.computation(type)
                                : statistics.computation(type, keyLines);
}

std::shared_ptr<NCResult> statisticResultForType(NCLineCollectionStatistics& statistics,
                                                 int32_t type, const NSIndexSet& keyLines) {
    return keyLines.count() < 2 ? statistics.getStatistic(type)
                                : statistics.getStatistic(type, keyLines);
}

NBStatisticValue statisticDisplayValueForResult(const std::shared_ptr<NCResult>& result,
                                                const NSAttributes& attributes) {
    NBStatisticValue value;
    if (!result || result->resultType() == NCResultTypeNotSet) return value;
    NCResultFormatter& formatter = NCResultFormatter::sharedInstance();
    // The plain text is built from the display options, so its exponent uses superscript
    // characters.
    const auto shown = contextualized(statisticOptions(false), result.get());
    value.text = formatter.stringValueForResult(result.get(), shown.get()).value_or(u"");
    // The raised form draws the exponent itself rather than as superscript characters.
    auto raised = shown->copy();
    raised->scientificNotationConvertsExponentCharactersIntoSuperscript = false;
    // Only the normal and spaced-groups-of-four formats ask for the attributed form. For other
    // formats, when the formatter gives none, or when the text is empty, the plain text is wrapped
    // in the given attributes.
    const bool parts = shown->displayFormat() == NCDisplayFormatNormal ||
                       shown->displayFormat() == NCDisplayFormatSpacedGroupsOfFour;
    std::optional<NSAttributedString> attributed =
        parts ? formatter.attributedStringValueForResult(result.get(), raised.get(), attributes)
              : std::nullopt;
    value.attributed = attributed && !value.text.empty()
                           ? *attributed
                           : NSAttributedString(value.text, attributes);
    return value;
}

double numberLineNextWidth(double neededWidth, double currentWidth) {
    // Example: needed 50, current 40 gives 48, then 56; 56 is not above 58, so it stays. Needed
    // 30, current 50 gives 42, then 34, then stays. The width settles between the needed width and
    // 8 above it.
    if (neededWidth > currentWidth) return currentWidth + 8;
    if (currentWidth > neededWidth + 8) return currentWidth - 8;
    return currentWidth;
}

std::u16string numberLineMeasuredText(uint64_t lineCount) {
    // A 0- or 1-line column is measured as "2", so it is as wide as a one-digit column. to_string
    // writes ASCII digits, so widening each byte to char16_t is exact.
    const std::string digits = std::to_string(std::max<uint64_t>(lineCount, 2));
    return std::u16string(digits.begin(), digits.end());
}
