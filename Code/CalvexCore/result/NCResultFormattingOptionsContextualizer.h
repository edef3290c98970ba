// The options a line's answer is actually shown with: its own options adjusted to the answer,
// so percentages show a sensible number of digits and money shows its currency with the
// currency's own decimal places.
#ifndef NUMBERA_CORE_NC_RESULT_FORMATTING_OPTIONS_CONTEXTUALIZER_H
#define NUMBERA_CORE_NC_RESULT_FORMATTING_OPTIONS_CONTEXTUALIZER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "NCResult.h"
#include "NCResultFormattingOptions.h"

// Decimal places of an amount of money in the currency of the code: none for a currency
// without a minor unit (the yen, the rupiah), two for any other. Every place an amount of
// money is written (the answer column, the previewer, exports, the palette, tokens, prices)
// takes them from here, so one sheet reads alike wherever it is shown.
uint64_t NCCurrencyDecimalPlaces(const std::u16string& code);
// The code of the result's currency (its unit's very short name); none for any other result.
std::optional<std::u16string> NCCurrencyCodeOfResult(const NCResult* result);

class NCResultFormattingOptionsContextualizer {
  public:
    bool enableAutoPrecision() const { return m_enableAutoPrecision; }
    void setEnableAutoPrecision(bool on) { m_enableAutoPrecision = on; }

    // A changed copy; the given options stay untouched. None for no options.
    std::shared_ptr<NCResultFormattingOptions> contextualizedOptions(
        const std::shared_ptr<NCResultFormattingOptions>& options, const NCResult* result) const;

  private:
    bool m_enableAutoPrecision = true;
};

#endif
