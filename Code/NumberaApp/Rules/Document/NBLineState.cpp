/*
 * Copies a line's restorable state out of an NCLine, writes it back, and flattens it into one
 * keyed archive. initFromLine and initWithCoder produce a state; applyToLine and encodeWithCoder
 * consume it. The result options are written under keys prefixed with "resultFormattingOptions.".
 * initWithCoder strips that prefix into a separate archive before handing it to
 * NCResultFormattingOptions.
 */
#include "NBLineState.h"

#include "NCExpressionFormattingOptions.h"
#include "NCLine.h"
#include "NCResultFormattingOptions.h"

namespace {

const std::string kOptionsPrefix = "resultFormattingOptions.";

}  // namespace

NBLineState NBLineState::initFromLine(const NCLine* line) {
    NBLineState state;
    // A null line gives the default state: index -1 and no options.
    if (!line) return state;
    state.m_index = static_cast<int64_t>(line->index());
    state.m_trigonometryMode = line->trigonometryMode();
    // A state taken from a line always has a result options object, even when the line has no
    // custom options to copy.
    state.m_resultFormattingOptions = std::make_shared<NCResultFormattingOptions>();
    if (line->customFormattingOptions())
        state.m_resultFormattingOptions->acquireValuesFromFormattingOptions(
            line->customFormattingOptions().get());
    // A copy of its own: a state may be encoded on another thread while the line changes.
    if (line->hasExpressionFormattingOptions()) {
        state.m_expressionFormattingOptions = std::make_shared<NCExpressionFormattingOptions>();
        state.m_expressionFormattingOptions->setTextAlignment(line->textAlignment());
    }
    return state;
}

void NBLineState::applyToLine(NCLine& line) const {
    // Alignment and result values only go to a line that already has that kind of options. The
    // trigonometry mode is set in every case.
    if (m_expressionFormattingOptions && line.hasExpressionFormattingOptions())
        line.setTextAlignment(m_expressionFormattingOptions->textAlignment());
    line.setTrigonometryMode(m_trigonometryMode);
    if (m_resultFormattingOptions && line.customFormattingOptions())
        line.ownCustomFormattingOptions()->acquireValuesFromFormattingOptions(
            m_resultFormattingOptions.get());
}

void NBLineState::encodeWithCoder(NSKeyedArchive& coder) const {
    coder.encodeInt32(m_trigonometryMode, "trigonometryMode");
    // Without expression options, alignment 0 is written, so the key is always present.
    coder.encodeInteger(
        m_expressionFormattingOptions ? m_expressionFormattingOptions->textAlignment() : 0,
        "textAlignment");
    if (m_resultFormattingOptions)
        m_resultFormattingOptions->encodeWithCoder(coder, kOptionsPrefix);
}

NBLineState NBLineState::initWithCoder(const NSKeyedArchive& coder) {
    NBLineState state;
    state.m_trigonometryMode = coder.decodeInt32("trigonometryMode").value_or(0);
    // A decoded state always has expression options, with alignment 0 when the key is missing.
    // applyToLine will therefore set an alignment on every line that has expression options.
    state.m_expressionFormattingOptions = std::make_shared<NCExpressionFormattingOptions>();
    state.m_expressionFormattingOptions->setTextAlignment(
        static_cast<int32_t>(coder.decodeInt32("textAlignment").value_or(0)));
    NSKeyedArchive options;
    bool any = false;
    for (const auto& [key, value] : coder.values())
        if (key.rfind(kOptionsPrefix, 0) == 0) {
            options.setValue(value, key.substr(kOptionsPrefix.size()));
            any = true;
        }
    // Without any prefixed key the result options stay null, unlike a state taken from a line.
    if (any) state.m_resultFormattingOptions = NCResultFormattingOptions::initWithCoder(options);
    return state;
}
