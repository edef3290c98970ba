// UTF-8 and UTF-16 conversion for the rules; malformed input never throws: invalid sequences
// become U+FFFD. And the filling in of a localised format's "%@" placeholders.
#ifndef NUMBERA_APP_RULES_NB_TEXT_CONVERSION_H
#define NUMBERA_APP_RULES_NB_TEXT_CONVERSION_H

#include <string>
#include <vector>

std::u16string NBUtf16(const std::string& utf8);
std::string NBUtf8(const std::u16string& utf16);
// Each "%@" takes the next value, in order; a "%@" inside a value stays as it is.
// Placeholders left over stay; values left over are dropped.
std::u16string NBReplacePlaceholders(std::u16string format,
                                     const std::vector<std::u16string>& values);

#endif
