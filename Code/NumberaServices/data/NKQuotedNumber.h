// The rule for a rate or a price that a service or a data file gives: which texts may become
// the value that answers are computed with, and how far one update may move it. A value that
// fails either keeps the last good one, so a bad reply or a damaged file never reaches the
// answers nor the files written after it.
#ifndef NUMBERA_SERVICES_NK_QUOTED_NUMBER_H
#define NUMBERA_SERVICES_NK_QUOTED_NUMBER_H

#include <optional>
#include <string>

namespace NKQuotedNumber {

// No currency is worth a trillionth of a dollar or a trillion dollars, nor is any share: a
// value outside these is a service's mistake (or a placeholder for "unknown").
inline constexpr double kSmallest = 1e-12;
inline constexpr double kLargest = 1e12;
// Rates and prices move by percents between two updates; a thousandfold move in one reply is a
// service's mistake, however the number reads.
inline constexpr double kLargestMove = 1000;

// The value of a plain unsigned decimal text ("0.9123", "147.25", ".5", "2.5e-5"; blanks
// around it allowed) within the bounds above; none for anything else ("0", "-1", "N/A", "nan",
// "1e308", "0.9abc", "").
std::optional<double> usableValue(const std::u16string& text);
// Whether a new value may replace the current one in one update; anything may replace a
// current value that is not usable itself.
bool isPlausibleMove(double current, double proposed);

}  // namespace NKQuotedNumber

#endif
