/*
 * Counts line breaks and decides whether an edit would push a document past NKMaximumLineCount.
 * The refusal compares the breaks added with those replaced and computes the resulting count only
 * for a net gain.
 */
#include "NKLineLimit.h"

#include "NSLocalizedString.h"

uint64_t NKLineBreakCount(std::u16string_view text) {
    uint64_t breaks = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // "\r\n" counts once because the following "\n" is skipped.
        if (c == u'\r') {
            ++breaks;
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n' || c == u'\u2028' || c == u'\u2029') {
            ++breaks;
        }
    }
    return breaks;
}

uint64_t NKLineCountAfterReplacing(uint64_t lineCount, uint64_t replacedLineBreaks,
                                   std::u16string_view replacement) {
    // At least one line always remains: 5 lines minus 2 replaced breaks keeps 3, and replacing as
    // many breaks as there are lines keeps 1.
    const uint64_t kept = lineCount > replacedLineBreaks ? lineCount - replacedLineBreaks : 1;
    return kept + NKLineBreakCount(replacement);
}

std::optional<std::u16string> NKLineLimitRefusal(uint64_t lineCount, uint64_t replacedLineBreaks,
                                                 std::u16string_view replacement) {
    const uint64_t added = NKLineBreakCount(replacement);
    // An edit that does not add breaks is never refused, even in a document already past the
    // limit.
    if (added <= replacedLineBreaks) return std::nullopt;
    if (NKLineCountAfterReplacing(lineCount, replacedLineBreaks, replacement) <= NKMaximumLineCount)
        return std::nullopt;
    // The wording comes from the file code's reason for too many lines, inside a localized
    // sentence.
    const std::string reason = NBFFileRefusalReason(NBFFileErrorTooManyLines);
    return NSLocalizedString(u"Not added: the document would have ") +
           std::u16string(reason.begin(), reason.end()) + u".";
}
