/*
 * Reads a line's UTF-16 text for the names of the line reference functions and for numbers written
 * after the word for "line", without parsing it. NCReadWrittenLineReferences gathers the checks:
 * relative offsets are read only when the relative name appears, and the placed reach only when a
 * placed reference may be present. A number that cannot be read is kept as none or
 * kNCWrittenReachUnknown, never skipped, so callers err towards visiting the line.
 */
#include "NCWrittenLineReferences.h"

#include <algorithm>

#include "NCExpression.h"

namespace {

// Folds only ASCII letters; any other character stays as it is, which is why a word outside ASCII
// is left to the parser.
char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

}  // namespace

bool NCMayHoldRelativeLineReferences(std::u16string_view text) {
    static const std::u16string name = NCExpression::relativeLineReferenceFunctionName();
    return text.find(name) != std::u16string_view::npos;
}

std::vector<std::optional<int64_t>> NCWrittenRelativeLineReferenceOffsets(
    std::u16string_view text) {
    std::vector<std::optional<int64_t>> offsets;
    // The opening parenthesis is part of the search, so only a name followed directly by "("
    // yields an offset.
    static const std::u16string name = NCExpression::relativeLineReferenceFunctionName() + u"(";
    for (size_t at = text.find(name); at != std::u16string_view::npos;
         at = text.find(name, at + 1)) {
        size_t p = at + name.size();
        // A "-" negates the offset and a "+" is only skipped: "(-3)" gives -3, "(+2)" gives 2.
        bool negative = p < text.size() && text[p] == u'-';
        if (p < text.size() && (text[p] == u'-' || text[p] == u'+')) ++p;
        int64_t value = 0;
        size_t digits = 0;
        // At most 15 digits, so the value stays below 10^15 and negating it cannot overflow; a
        // sixteenth digit stops the loop with a digit rather than ")" at p, giving none.
        while (p < text.size() && text[p] >= u'0' && text[p] <= u'9' && digits < 15) {
            value = value * 10 + (text[p++] - u'0');
            ++digits;
        }
        // Readable only when the digits end at ")" or at the end of the text: "(x)" or "(3+1)"
        // gives none.
        offsets.push_back(digits > 0 && (p >= text.size() || text[p] == u')')
                              ? std::optional<int64_t>(negative ? -value : value)
                              : std::nullopt);
    }
    return offsets;
}

bool NCMayHoldPlacedLineReferences(std::u16string_view text,
                                   const std::optional<std::u16string>& word) {
    static const std::u16string absolute = NCExpression::absoluteLineReferenceFunctionName();
    if (text.find(absolute) != std::u16string_view::npos) return true;
    if (!word || word->empty()) return false;
    const bool plainWord =
        std::all_of(word->begin(), word->end(), [](char16_t c) { return c < 0x80; });
    // Starting at the word's length leaves room for the word to end just before the digit at p.
    for (size_t p = word->size(); p < text.size(); ++p) {
        if (text[p] < u'0' || text[p] > u'9') continue;
        if (!plainWord) return true;  // other scripts' cases are left to the parser
        bool matches = true;
        for (size_t i = 0; i < word->size() && matches; ++i)
            matches = asciiLower(text[p - word->size() + i]) == asciiLower((*word)[i]);
        if (matches) return true;
    }
    return false;
}

namespace {

// The number written at `p` (a sign allowed), with where it ends; none when no digit is there or
// it has more digits than any line count.
std::optional<uint64_t> writtenNumberAt(std::u16string_view text, size_t& p) {
    bool negative = false;
    // A negative number names no line past the first, so it reaches 0: "-5" gives 0.
    if (p < text.size() && (text[p] == u'-' || text[p] == u'+')) negative = text[p++] == u'-';
    uint64_t value = 0;
    size_t digits = 0;
    while (p < text.size() && text[p] >= u'0' && text[p] <= u'9') {
        // Fails at the sixteenth digit, before the value could overflow.
        if (++digits > 15) return std::nullopt;
        value = value * 10 + (text[p++] - u'0');
    }
    if (digits == 0) return std::nullopt;
    return negative ? 0 : value;
}

}  // namespace

uint64_t NCWrittenPlacedLineReferenceReach(std::u16string_view text,
                                           const std::optional<std::u16string>& word) {
    uint64_t reach = 0;
    // "(___abs_line(n))" names line n, "(___abs_line_numbered(n))" the line numbered n: either
    // names no line after n.
    static const std::u16string absolute = NCExpression::absoluteLineReferenceFunctionName();
    for (size_t at = text.find(absolute); at != std::u16string_view::npos;
         at = text.find(absolute, at + 1)) {
        size_t p = at + absolute.size();
        while (p < text.size() && (text[p] == u'_' || (text[p] >= u'a' && text[p] <= u'z'))) ++p;
        if (p >= text.size() || text[p] != u'(') continue;  // not a call: no reference
        ++p;
        const std::optional<uint64_t> number = writtenNumberAt(text, p);
        // An argument that is not a plain number closed by ")" makes the reach unknown; nothing
        // after it can lower that, so the answer is returned at once.
        if (!number || p >= text.size() || text[p] != u')') return kNCWrittenReachUnknown;
        reach = std::max(reach, *number);
    }
    // A number right after the word for "line" may be a line number.
    if (!word || word->empty()) return reach;
    const bool plainWord =
        std::all_of(word->begin(), word->end(), [](char16_t c) { return c < 0x80; });
    for (size_t p = word->size(); p < text.size(); ++p) {
        // A digit that follows a digit is skipped, so each number is checked only from its first
        // digit.
        if (text[p] < u'0' || text[p] > u'9' || (text[p - 1] >= u'0' && text[p - 1] <= u'9'))
            continue;
        if (!plainWord) return kNCWrittenReachUnknown;  // other scripts' cases: the parser's
        bool matches = true;
        for (size_t i = 0; i < word->size() && matches; ++i)
            matches = asciiLower(text[p - word->size() + i]) == asciiLower((*word)[i]);
        if (!matches) continue;
        size_t end = p;
        const std::optional<uint64_t> number = writtenNumberAt(text, end);
        // The digit at p is already checked, so this fails only on more than 15 digits.
        if (!number) return kNCWrittenReachUnknown;
        reach = std::max(reach, *number);
    }
    return reach;
}

NCWrittenLineReferences NCReadWrittenLineReferences(std::u16string_view text,
                                                    const std::optional<std::u16string>& word) {
    NCWrittenLineReferences written;
    written.relative = NCMayHoldRelativeLineReferences(text);
    written.placed = NCMayHoldPlacedLineReferences(text, word);
    if (written.placed) written.placedReach = NCWrittenPlacedLineReferenceReach(text, word);
    if (written.relative)
        for (const std::optional<int64_t>& offset : NCWrittenRelativeLineReferenceOffsets(text)) {
            if (!offset) {
                written.unreadable = true;
                continue;
            }
            // Both directions count as distance: offsets -3 and 2 give a reach of 3.
            const uint64_t reach = static_cast<uint64_t>(*offset < 0 ? -*offset : *offset);
            written.reach = std::max(written.reach, reach);
        }
    return written;
}
