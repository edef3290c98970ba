// What a line's stored text shows of its line references, read from the characters alone: a
// first look that spares parsing (and even visiting) the lines whose references an edit cannot
// concern. Every answer errs on the side of "may hold": the parser decides.
#ifndef NUMBERA_CORE_NC_WRITTEN_LINE_REFERENCES_H
#define NUMBERA_CORE_NC_WRITTEN_LINE_REFERENCES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether the name of the relative reference function (fixed ones included) appears.
bool NCMayHoldRelativeLineReferences(std::u16string_view text);

// The offsets written after each relative (not fixed) reference's function name, in order. An
// offset that cannot be read is none: such a reference may reach any line.
std::vector<std::optional<int64_t>> NCWrittenRelativeLineReferenceOffsets(std::u16string_view text);

// Whether the text may hold an absolute reference or one by line number: the absolute function's
// name, or a number written right after the word for "line" in any case.
bool NCMayHoldPlacedLineReferences(std::u16string_view text,
                                   const std::optional<std::u16string>& word);

inline constexpr uint64_t kNCWrittenReachUnknown = UINT64_MAX;

// The farthest line (by index) an absolute reference or one by line number in the text may name:
// the largest number written in one, or kNCWrittenReachUnknown when a number cannot be read.
uint64_t NCWrittenPlacedLineReferenceReach(std::u16string_view text,
                                           const std::optional<std::u16string>& word);

struct NCWrittenLineReferences {
    bool relative = false;     // NCMayHoldRelativeLineReferences
    bool placed = false;       // NCMayHoldPlacedLineReferences
    bool unreadable = false;   // a written relative offset could not be read
    uint64_t reach = 0;        // the farthest a readable written relative offset reaches, in lines
    uint64_t placedReach = 0;  // NCWrittenPlacedLineReferenceReach, for a text that may hold them
    bool any() const { return relative || placed; }
};

NCWrittenLineReferences NCReadWrittenLineReferences(std::u16string_view text,
                                                    const std::optional<std::u16string>& word);

#endif
