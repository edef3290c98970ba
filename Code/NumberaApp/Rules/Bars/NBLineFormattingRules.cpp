/*
 * Maps between the formatting bar's integer values and a line's own options. valueOfLine reads one
 * key from a line and setValueOnLine writes one key. isUniform, valueOfLines and menuItemState
 * fold several selected lines into one bar value or menu state, and fall back to
 * mixedSelectionValue when the lines disagree. formattingOfLine and setFormattingOfLine take and
 * restore a line's options, trigonometry mode and alignment as one unit. Base is 0, 1 or 2 in the
 * bar and 10, 2 or 16 in the options, converted by displayBaseForBase and the switch in
 * valueOfLine.
 */
#include "NBLineFormattingRules.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "NBUserDefaultsKeys.h"
#include "NCExpressionFormattingOptions.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResultFormattingOptions.h"

namespace NBLineFormattingRules {

namespace {

// Reads a settings value as an integer whatever numeric kind it holds: a double is truncated
// toward zero (3.7 gives 3), a bool gives 1 or 0, and any other kind gives none, which makes
// applyGlobalDefault refuse the value.
std::optional<int64_t> integerValue(const SettingsValue& value) {
    if (const auto* number = std::get_if<int64_t>(&value)) return *number;
    if (const auto* number = std::get_if<double>(&value)) return static_cast<int64_t>(*number);
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
    return std::nullopt;
}

}  // namespace

const std::vector<std::string>& directlyTransferableKeys() {
    static const std::vector<std::string> keys = {"thousandsSeparator", "decimalPlaces",
                                                  "scientificNotationMode"};
    return keys;
}

const std::vector<std::string>& customKeys() {
    static const std::vector<std::string> keys = {"base", "trigonometryMode", "textAlignment"};
    return keys;
}

const std::vector<std::string>& globalKeys() {
    static const std::vector<std::string> keys = {NBNotationThreshold, NBNotationStyle};
    return keys;
}

// When lines differ, the thousands separator and trigonometry mode show 0, and every other key
// shows -1.
int64_t mixedSelectionValue(const std::string& key) {
    if (key == "thousandsSeparator" || key == "trigonometryMode") return 0;
    return -1;
}

// Trigonometry mode and alignment come from the line itself, so they are read even without custom
// options. Without custom options, base answers currentBase and every other key answers its mixed
// value. A display base of 8 answers currentBase too, and a key not handled here answers 0.
int64_t valueOfLine(const std::string& key, const NCLine& line, int64_t currentBase) {
    const std::shared_ptr<NCResultFormattingOptions>& options = line.customFormattingOptions();
    if (key == "trigonometryMode") return line.trigonometryMode();
    if (key == "textAlignment") return line.textAlignment();
    if (!options) return key == "base" ? currentBase : mixedSelectionValue(key);
    if (key == "thousandsSeparator") return options->thousandsSeparator ? 1 : 0;
    if (key == "decimalPlaces") return static_cast<int64_t>(options->decimalPlaces());
    if (key == "scientificNotationMode") return options->scientificNotationMode;
    if (key == "base") {
        switch (options->displayBase) {
            case 10:
                return 0;
            case 2:
                return 1;
            case 16:
                return 2;
            default:
                return currentBase;
        }
    }
    return 0;
}

// The inverse of the base switch in valueOfLine: 0 gives 10, 1 gives 2 and 2 gives 16. Any other
// bar value has no display base, so setValueOnLine leaves the base as it was.
std::optional<int32_t> displayBaseForBase(int64_t base) {
    switch (base) {
        case 0:
            return 10;
        case 1:
            return 2;
        case 2:
            return 16;
        default:
            return std::nullopt;
    }
}

int32_t displayFormatForBase(int64_t base) {
    return base == 1 || base == 2 ? NCDisplayFormatSpacedGroupsOfFour : NCDisplayFormatNormal;
}

void setValueOnLine(const std::string& key, int64_t value, NCLine& line) {
    if (key == "trigonometryMode") {
        line.setTrigonometryMode(static_cast<NCTrigonometryMode>(value));
        return;
    }
    if (key == "textAlignment") {
        // Alignment is written only to a line that has expression options; otherwise the value is
        // dropped.
        if (line.hasExpressionFormattingOptions())
            line.setTextAlignment(static_cast<int32_t>(value));
        return;
    }
    // Every options key below writes into the options this call returns.
    const std::shared_ptr<NCResultFormattingOptions> options = line.ownCustomFormattingOptions();
    if (key == "thousandsSeparator") {
        options->thousandsSeparator = value != 0;
    } else if (key == "decimalPlaces") {
        // A negative value, such as the -1 a mixed selection shows, leaves the decimal places
        // untouched.
        if (value >= 0) options->setDecimalPlaces(static_cast<uint64_t>(value));
    } else if (key == "scientificNotationMode") {
        options->scientificNotationMode = static_cast<int32_t>(value);
    } else if (key == "base") {
        // The format is reset first, so a bar value with no display base (say 5) keeps the old
        // display base but ends with the normal format. Binary and hexadecimal then get spaced
        // groups of four.
        options->setDisplayFormat(NCDisplayFormatNormal);
        if (const std::optional<int32_t> base = displayBaseForBase(value)) {
            options->displayBase = *base;
            options->setDisplayFormat(displayFormatForBase(value));
        }
    }
}

// The options are copied, so later edits to the line do not reach the snapshot. An unset
// trigonometry mode is stored as 0, and alignment stays empty when the line has no expression
// options.
LineFormatting formattingOfLine(const NCLine& line) {
    LineFormatting formatting;
    if (const auto& options = line.customFormattingOptions()) formatting.options = options->copy();
    formatting.trigonometryMode = line.isTrigonometryModeSet() ? line.trigonometryMode() : 0;
    if (const auto& expression = line.expressionFormattingOptions())
        formatting.textAlignment = expression->textAlignment();
    return formatting;
}

void setFormattingOfLine(const LineFormatting& formatting, NCLine& line) {
    // Every line has options of its own from its making: they are only ever replaced.
    if (formatting.options) line.setCustomFormattingOptions(formatting.options->copy());
    // The trigonometry mode is always written back, including a snapshot's 0. The options are
    // copied again so that one snapshot can be applied more than once.
    line.setTrigonometryMode(formatting.trigonometryMode);
    if (formatting.textAlignment && line.expressionFormattingOptions())
        line.setTextAlignment(*formatting.textAlignment);
}

// Each line is compared only with its neighbour, which suffices because equality is transitive.
// Base is compared on the raw display base, taking 10 for a line without options. So lines with
// bases 8 and 12 differ here, although valueOfLine maps both to currentBase. A null entry makes
// the list non-uniform; a single line is uniform.
bool isUniform(const std::string& key, const std::vector<std::shared_ptr<NCLine>>& lines) {
    for (size_t i = 1; i < lines.size(); ++i) {
        if (!lines[i] || !lines[i - 1]) return false;
        if (key == "base") {
            const auto& a = lines[i - 1]->customFormattingOptions();
            const auto& b = lines[i]->customFormattingOptions();
            if ((a ? a->displayBase : 10) != (b ? b->displayBase : 10)) return false;
        } else if (valueOfLine(key, *lines[i - 1]) != valueOfLine(key, *lines[i])) {
            return false;
        }
    }
    return true;
}

int64_t valueOfLines(const std::string& key, const std::vector<std::shared_ptr<NCLine>>& lines,
                     int64_t currentValue) {
    // An empty list or a null first line keeps the bar's current value. For base, that value also
    // stands in for a display base the bar has no item for.
    if (lines.empty() || !lines.front()) return currentValue;
    if (lines.size() > 1 && !isUniform(key, lines)) return mixedSelectionValue(key);
    return valueOfLine(key, *lines.front(), currentValue);
}

int menuItemState(const std::string& key, int64_t tag,
                  const std::vector<std::shared_ptr<NCLine>>& lines, int64_t barValue) {
    // When two or more lines differ, no item is on, and an item is mixed as soon as one line holds
    // its tag. Passing -1 as currentBase means a line whose base is not 10, 2 or 16 matches no
    // base tag from 0 to 2.
    if (lines.size() < 2 || isUniform(key, lines)) return tag == barValue ? 1 : 0;
    for (const std::shared_ptr<NCLine>& line : lines)
        if (line && valueOfLine(key, *line, -1) == tag) return -1;
    return 0;
}

DecimalPlacesCheck checkDecimalPlacesEntry(const std::u16string& text, int64_t previous,
                                           int64_t maximum) {
    size_t at = 0;
    while (at < text.size() && text[at] == u' ') ++at;
    int64_t value = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        // Anything this long is above every maximum: stop before the number overflows.
        if (value > std::numeric_limits<int64_t>::max() / 20) break;
        value = value * 10 + (text[at] - u'0');
    }
    if (negative) value = -value;
    // Examples: " 12dp" gives 12 and is accepted; "-3" and "abc" give -3 and 0, which restore the
    // previous value; "75" is clamped to the maximum, 50 by default.
    if (value < 1) return {DecimalPlacesEntry::RestorePrevious, previous};
    if (value > maximum) return {DecimalPlacesEntry::Clamped, maximum};
    return {DecimalPlacesEntry::Accepted, value};
}

bool applyGlobalDefault(const std::string& key, const SettingsValue& value,
                        NCLineCollection& lines) {
    // One setter is built for the key and then run over the own options of every non-null line. An
    // unknown key or a value that is neither a number nor a bool returns false before any line is
    // touched.
    std::function<void(NCResultFormattingOptions&)> apply;
    if (key == NBNotationThreshold) {
        const std::optional<int64_t> threshold = integerValue(value);
        if (!threshold) return false;
        // As the default options read it: big numbers switch one digit earlier.
        const uint64_t big = static_cast<uint64_t>(std::max<int64_t>(0, *threshold - 1));
        // Example: a threshold of 6 gives big 5 and small 6, while a threshold of 0 or below gives
        // 0 for both.
        const uint64_t small = static_cast<uint64_t>(std::max<int64_t>(0, *threshold));
        apply = [big, small](NCResultFormattingOptions& options) {
            options.scientificNotationBigThreshold = big;
            options.scientificNotationSmallThreshold = small;
        };
    } else if (key == NBNotationStyle) {
        const std::optional<int64_t> style = integerValue(value);
        if (!style) return false;
        apply = [style = static_cast<int32_t>(*style)](NCResultFormattingOptions& options) {
            options.scientificNotationStyle = style;
        };
    } else {
        return false;
    }
    for (const std::shared_ptr<NCLine>& line : lines.lines())
        if (line) apply(*line->ownCustomFormattingOptions());
    return true;
}

}  // namespace NBLineFormattingRules
