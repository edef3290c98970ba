// The most lines a document holds, met where an edit would add lines: as many as a document
// file may hold, so that whatever a window holds can be saved and opened again. An edit that
// would pass it is refused there, with a message that names it, before the text changes.
#ifndef NUMBERA_KIT_NK_LINE_LIMIT_H
#define NUMBERA_KIT_NK_LINE_LIMIT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "NBFFile.h"

inline constexpr uint64_t NKMaximumLineCount = kNBFFileReaderMaximumLineCount;

// The line breaks of a text put into the calculation text: "\r\n", "\r", "\n" and the line and
// paragraph separators each make one, as the text view's normalisation has it.
uint64_t NKLineBreakCount(std::u16string_view text);

// The lines a text of `lineCount` lines has once text holding `replacedLineBreaks` line breaks
// is replaced by `replacement`.
uint64_t NKLineCountAfterReplacing(uint64_t lineCount, uint64_t replacedLineBreaks,
                                   std::u16string_view replacement);

// Why such an edit is refused, for a person; none when the lines stay within the limit. An
// edit that adds no line is never refused, whatever the count.
std::optional<std::u16string> NKLineLimitRefusal(uint64_t lineCount, uint64_t replacedLineBreaks,
                                                 std::u16string_view replacement);

#endif
