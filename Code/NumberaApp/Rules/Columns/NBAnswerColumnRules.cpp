/*
 * Builds the answer column's text and layout from a line collection. The two attribute sets are
 * registered in the shared NBAttributesController and read back for each row. A row's text comes
 * from the result formatting kit, and copied answers go through NCResultFormatter with a private
 * copy of the line's options. The drawing rectangle and the redraw checks are plain arithmetic on
 * their arguments. Until registerAnswerColumnAttributes runs, rows draw with an empty attribute
 * set.
 */
#include "NBAnswerColumnRules.h"

#include <any>

#include "Diagnostics.h"
#include "NBAttributesController.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResultFormatter.h"
#include "NKResultFormattingHelper.h"

namespace {

// The line's options copied, so that adjusting them for a copy leaves the line alone.
std::shared_ptr<NCResultFormattingOptions> copiedOptions(NCLine& line) {
    // A fresh options object takes the line's values, so the exponent string and the raw-result
    // overrides never change the line itself. A line without options formats with the defaults.
    auto options = std::make_shared<NCResultFormattingOptions>();
    if (std::shared_ptr<NCResultFormattingOptions> own = line.formattingOptions())
        options->acquireValuesFromFormattingOptions(own.get());
    options->scientificNotationBaseString = u"×10^";
    return options;
}

std::u16string formatted(NCLine& line, const NCResultFormattingOptions& options) {
    std::shared_ptr<NCResult> result = line.result();
    // A line with no result gives an empty string, and so does a formatter that returns none.
    if (!result) return {};
    return NCResultFormatter::sharedInstance()
        .stringValueForResult(result.get(), &options)
        .value_or(u"");
}

}  // namespace

NSAttributes answerColumnAttributes(const std::u16string& fontName, double fontSize,
                                    bool selected) {
    // The two sets differ only in the bold flag and the colour: white bold when selected, black
    // otherwise.
    return {
        {NSFontNameAttributeName, fontName},
        {NSFontSizeAttributeName, fontSize},
        {NBBoldFontAttributeName, selected},
        {NBForegroundColorAttributeName, std::u16string(selected ? u"#ffffff" : u"#000000")},
        {NBLineBreakModeAttributeName, NBLineBreakByTruncatingTail},
    };
}

void registerAnswerColumnAttributes(const std::u16string& fontName, double fontSize) {
    NBAttributesController& store = NBAttributesController::sharedInstance();
    store.setValue(answerColumnAttributes(fontName, fontSize, false),
                   kAnswerColumnNormalAttributesKey);
    store.setValue(answerColumnAttributes(fontName, fontSize, true),
                   kAnswerColumnSelectedAttributesKey);
}

NSAttributes registeredAnswerColumnAttributes(bool selected) {
    std::any value = NBAttributesController::sharedInstance().valueForKey(
        selected ? kAnswerColumnSelectedAttributesKey : kAnswerColumnNormalAttributesKey);
    // Anything other than NSAttributes under the key, including nothing at all, gives an empty
    // set.
    if (const auto* attributes = std::any_cast<NSAttributes>(&value)) return *attributes;
    return {};
}

NSAttributedString answerColumnRowContent(NCLineCollection* lines, uint64_t row,
                                          bool answersVisible, bool selected) {
    const NSAttributes attributes = registeredAnswerColumnAttributes(selected);
    // Hidden answers, a missing collection, a row with no line and a line the kit formats to
    // nothing all give an empty string in the same attributes.
    if (!answersVisible || !lines) return NSAttributedString(u"", attributes);
    std::shared_ptr<NCLine> line = lines->lineAtIndex(row);
    if (!line) return NSAttributedString(u"", attributes);
    return NKResultFormattingHelper::attributedFormattedResultForLine(*line, attributes)
        .value_or(NSAttributedString(u"", attributes));
}

std::u16string answerColumnFormattedResult(NCLine& line) {
    return formatted(line, *copiedOptions(line));
}

std::u16string answerColumnUnformattedResult(NCLine& line) {
    std::shared_ptr<NCResultFormattingOptions> options = copiedOptions(line);
    options->thousandsSeparator = false;
    options->setDecimalPlaces(50);
    options->showUnit = false;
    return formatted(line, *options);
}

NSRect answerColumnCellDrawingRect(NSRect bounds, double textHeight, bool infoButtonVisible) {
    NSRect rect = bounds;
    // Example: bounds 20 high with text 14 high leave a slack of 6, so the rectangle becomes 14
    // high and moves 3 along y. A row no taller than its text keeps its height.
    const double slack = rect.size.height - textHeight;
    if (slack > 0) {
        rect.size.height -= slack;
        rect.origin.y += slack / 2;
    }
    // The x origin is set to 5 outright, not added to the origin of the bounds.
    rect.origin.x = 5;
    rect.size.width -= 5;
    // Keeps the answer clear of the palette's info button.
    if (infoButtonVisible) rect.size.width -= 25;
    return rect;
}

bool answerColumnCanRedrawRow(uint64_t row, uint64_t rowCount) {
    // The marker is reported but still checked against the count, so it is refused only when the
    // count does not exceed it.
    if (row == kAnswerColumnNoLineIndex)
        Diagnostics::fault(
            "Warning: Redrawing the answer column cell at the invalid cell index 999999999");
    return row < rowCount;
}

bool answerColumnCanRedrawRowOfSet(uint64_t row, uint64_t rowCount) {
    // Unlike the single-row check, every refusal here is reported, with the row number in the
    // message.
    if (row < rowCount) return true;
    Diagnostics::faultf(
        "Warning. Answers Column Being told to redraw cell at index %llu which is out of bounds",
        static_cast<unsigned long long>(row));
    return false;
}
