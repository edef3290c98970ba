// A line's answer as the answer column shows it: its own options, with a currency's own
// decimal places (none for the yen and the rupiah), as every other output. While the line's
// evaluation is pending, its last answer is shown: painting never waits for evaluation.
#ifndef NUMBERA_KIT_NK_RESULT_FORMATTING_HELPER_H
#define NUMBERA_KIT_NK_RESULT_FORMATTING_HELPER_H

#include <memory>
#include <optional>
#include <string>

#include "NCLine.h"
#include "NCResultFormattingOptions.h"
#include "NSAttributedString.h"

class NKResultFormattingHelper {
  public:
    // A copy of the line's options; none for a line without options.
    static std::shared_ptr<NCResultFormattingOptions> bestResultFormattingOptionsForLine(
        NCLine& line);
    static std::optional<std::u16string> formattedResultForLine(NCLine& line);
    // The line's value as text that another program (or this one) reads back as the same
    // value: every digit the value holds, in decimal, without grouping, scientific notation,
    // fractions or degrees, with its unit; none for a line without a value. A copied reference
    // goes out as this: the rounded answer the token shows would compute another number.
    static std::optional<std::u16string> plainValueForLine(NCLine& line);
    // An error shows its message; a value its formatted text, scientific notation in its
    // parts (base string and exponent at the options' scales, the exponent raised); anything
    // else is none.
    static std::optional<NSAttributedString> attributedFormattedResultForLine(
        NCLine& line, const NSAttributes& attributes);
};

#endif
