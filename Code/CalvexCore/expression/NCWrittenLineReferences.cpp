#include "NCWrittenLineReferences.h"

#include <algorithm>

#include "NCExpression.h"

namespace {

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

}  // namespace

bool NCMayHoldRelativeLineReferences(std::u16string_view text) {
    static const std::u16string name = NCExpression::relativeLineReferenceFunctionName();
    return text.find(name) != std::u16string_view::npos;
}

std::vector<std::optional<int64_t>> NCWrittenRelativeLineReferenceOffsets(
    std::u16string_view text) {
    std::vector<std::optional<int64_t>> offsets;
    static const std::u16string name = NCExpression::relativeLineReferenceFunctionName() + u"(";
    for (size_t at = text.find(name); at != std::u16string_view::npos;
         at = text.find(name, at + 1)) {
        size_t p = at + name.size();
        bool negative = p < text.size() && text[p] == u'-';
        if (p < text.size() && (text[p] == u'-' || text[p] == u'+')) ++p;
        int64_t value = 0;
        size_t digits = 0;
        while (p < text.size() && text[p] >= u'0' && text[p] <= u'9' && digits < 15) {
            value = value * 10 + (text[p++] - u'0');
            ++digits;
        }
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

NCWrittenLineReferences NCReadWrittenLineReferences(std::u16string_view text,
                                                    const std::optional<std::u16string>& word) {
    NCWrittenLineReferences written;
    written.relative = NCMayHoldRelativeLineReferences(text);
    written.placed = NCMayHoldPlacedLineReferences(text, word);
    if (written.relative)
        for (const std::optional<int64_t>& offset : NCWrittenRelativeLineReferenceOffsets(text)) {
            if (!offset) {
                written.unreadable = true;
                continue;
            }
            const uint64_t reach = static_cast<uint64_t>(*offset < 0 ? -*offset : *offset);
            written.reach = std::max(written.reach, reach);
        }
    return written;
}
