// Numbers and texts as the web services write them, for the parsers and for the rates they
// give: UTF-8 validity, the length of a text in characters, and machine number text that
// never follows the process locale.
#ifndef NUMBERA_SERVICES_NK_WEB_TEXT_H
#define NUMBERA_SERVICES_NK_WEB_TEXT_H

#include <cstddef>
#include <optional>
#include <string>

namespace NKWebText {
bool isValidUTF8(const std::string& text);
size_t characterCount(const std::string& utf8);
// The whole text as a finite decimal number ("12", "0.5", ".5", "-3"); none otherwise.
std::optional<double> decimalValue(const std::string& text);
// "%.16f" of the value, with "." whatever the locale.
std::string fixed16(double value);
}  // namespace NKWebText

#endif
