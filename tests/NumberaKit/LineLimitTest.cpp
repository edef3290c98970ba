// The most lines a document holds, as an edit meets it: the count an edit leaves, every kind of
// line end a pasted text may hold, and which edits are refused.
#include <gtest/gtest.h>

#include "NKLineLimit.h"
#include "NKTextHelpers.h"

namespace {

// NKLineBreakCount counts each line end once. A carriage return directly followed by a newline is
// a single end, so two such pairs count 2. A newline followed by a carriage return is two ends,
// since the pairing only works in that one order.
TEST(LineLimit, EveryKindOfLineEndCountsOnce) {
    EXPECT_EQ(NKLineBreakCount(u""), 0u);
    EXPECT_EQ(NKLineBreakCount(u"12+8"), 0u);
    // Five ends of five kinds: newline, carriage return with newline, lone carriage return, U+2028
    // and U+2029, giving 5.
    EXPECT_EQ(NKLineBreakCount(u"1\n2\r\n3\r4\u2028"
                               u"5\u2029"),
              5u);
    EXPECT_EQ(NKLineBreakCount(u"\r\n\r\n"), 2u);
    EXPECT_EQ(NKLineBreakCount(u"\n\r"), 2u);
}

// One edit: the document's line count before it, the line breaks inside the text being replaced,
// the text put in, and whether a refusal is expected.
struct LimitCase {
    const char* name;
    uint64_t lines, replacedBreaks;
    std::u16string replacement;
    bool refused;
};

TEST(LineLimit, EditsThatWouldPassTheLimitAreRefused) {
    const uint64_t limit = NKMaximumLineCount;
    ASSERT_EQ(limit, 100000u);
    // The limit is inclusive. Limit minus one plus one Return reaches 100,000 and is allowed,
    // while limit plus one is refused. The paste "1\r\n2\r3\n" holds three breaks, so it fits at
    // limit minus 3. An overfull document may still lose lines (limit+5 minus 4 stays over) but
    // may not gain one.
    const LimitCase cases[] = {
        {"Return on the last line of a full document", limit, 0, u"\n", true},
        {"Return one line short of the limit", limit - 1, 0, u"\n", false},
        {"typing on a full document", limit, 0, u"7", false},
        {"lines pasted over as many lines", limit, 3, u"1\n2\n3\n", false},
        {"lines pasted over fewer lines", limit, 2, u"1\n2\n3\n", true},
        {"a paste filling the document exactly", limit - 3, 0, u"1\r\n2\r3\n", false},
        {"a paste one line too long", limit - 2, 0, u"1\r\n2\r3\n", true},
        {"lines taken away from an overfull document", limit + 5, 4, u"", false},
        {"a line split in an overfull document", limit + 5, 0, u"\n", true},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::u16string> refusal =
            NKLineLimitRefusal(c.lines, c.replacedBreaks, c.replacement);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            // A refusal's message names the limit written with a thousands separator.
            EXPECT_NE(NKUTF8(*refusal).find("100,000"), std::string::npos);
        }
        const uint64_t after = NKLineCountAfterReplacing(c.lines, c.replacedBreaks, c.replacement);
        // The plain count formula is checked only for edits that remove no more breaks than they
        // add, which skips the overfull row that removes four.
        if (c.replacedBreaks <= NKLineBreakCount(c.replacement)) {
            EXPECT_EQ(after, c.lines - c.replacedBreaks + NKLineBreakCount(c.replacement));
        }
    }
}

}  // namespace
