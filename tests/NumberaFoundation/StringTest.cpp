/*
 * Checks the UTF-16 string type and the UTF-8 helpers around it. Strings are built from UTF-8 and
 * held in NBF::Ref, whose adopt takes over the created string so it is released at scope end,
 * while C strings the library returns are freed by take. Lengths and indexes count UTF-16 code
 * units, conversions replace invalid input with the replacement character, and several functions
 * answer 0, an empty string or null for null or out-of-range arguments.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "NBFString.h"
#include "NBFStringUtilities.h"

namespace {

using StringRef = NBF::Ref<NBF::String>;
StringRef str(const char* text) { return StringRef::adopt(NBFStringCreateWithUTF8(text)); }

std::string take(char* text) {
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return text ? std::string(text) : std::string("<null>");
}

TEST(NBFString, LengthsAndIndexesCountUTF16Units) {
    auto text = str("a\xCF\x80\xF0\x9F\x98\x80");  // a, pi, an emoji outside the BMP
    // One unit for a, one for the two-byte character and two for the four-byte one make 4 units.
    EXPECT_EQ(NBFStringLength(text.get()), 4);
    EXPECT_EQ(NBFStringGetCharAtIndex(text.get(), 1), 0x03C0);
    // Index 2 is the first unit of the surrogate pair, not the whole code point.
    EXPECT_EQ(NBFStringGetCharAtIndex(text.get(), 2), 0xD83D);
    // An index past the end, a negative index, or a null string all give 0.
    EXPECT_EQ(NBFStringGetCharAtIndex(text.get(), 4), 0);
    EXPECT_EQ(NBFStringGetCharAtIndex(text.get(), -1), 0);
    EXPECT_EQ(NBFStringGetCharAtIndex(nullptr, 0), 0);
    EXPECT_EQ(NBFStringLength(nullptr), 0);
}

TEST(NBFString, CompareIsAnEqualityTest) {
    // Returns 0 only for equal strings and -1 otherwise, whatever the order, even for two nulls.
    EXPECT_EQ(NBFStringCompare(str("abc").get(), str("ABC").get()), -1);
    EXPECT_EQ(NBFStringCompare(str("abc").get(), str("abc").get()), 0);
    EXPECT_EQ(NBFStringCompare(nullptr, str("abc").get()), -1);
    EXPECT_EQ(NBFStringCompare(nullptr, nullptr), -1);
}

TEST(NBFString, UTF8RoundTripAndLength) {
    int32_t length = -1;
    EXPECT_EQ(take(NBFStringGetUTF8(str("\xCF\x80").get(), &length)), "\xCF\x80");
    // The length written back is 3 for two bytes of text, one more than the bytes it holds.
    EXPECT_EQ(length, 3);
    // On null the call returns null and sets the length to 0.
    EXPECT_EQ(NBFStringGetUTF8(nullptr, &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(NBFStringGetCppString(str("5 m\xC2\xB2").get()), "5 m\xC2\xB2");
}

TEST(NBFString, UTF8ToUTF16WidensASCIIAndDecodesTheRest) {
    // An embedded zero byte is carried through, and a four-byte sequence becomes a surrogate pair.
    struct Row {
        std::string utf8;
        std::u16string utf16;
    } rows[] = {
        {"", u""},
        {"-12.5e3 km", u"-12.5e3 km"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"\xCF\x80 r\xC2\xB2", u"\u03C0 r\u00B2"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"x\xFFy", u"x\uFFFDy"},  // an invalid byte is replaced
    };
    for (const Row& row : rows) EXPECT_EQ(NBFUTF8ToUTF16(row.utf8), row.utf16) << row.utf8;
}

TEST(NBFString, UTF16ToUTF8CopiesASCIIRunsAndEncodesTheRest) {
    // Runs longer than the blocks the conversion tests at once, ending inside a block.
    const std::string a(37, 'a');
    const std::u16string wa(37, u'a');
    // U+007F is the last one-byte value and U+0080 the first two-byte one; U+20AC takes three
    // bytes and the pair for U+1F600 four; a lone surrogate at either end of a run becomes the
    // three bytes of U+FFFD.
    struct Row {
        std::u16string utf16;
        std::string utf8;
    } rows[] = {
        {u"", ""},
        {wa, a},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {wa + u"\u0100" + wa, a + "\xC4\x80" + a},  // its low byte alone would pass for ASCII
        {u"\u007F" + wa + u"\u0080", "\x7F" + a + "\xC2\x80"},
        {wa + u"\U0001F600" + wa + u"\u20AC", a + "\xF0\x9F\x98\x80" + a + "\xE2\x82\xAC"},
        {wa + u"\xD83Dx" + wa, a + "\xEF\xBF\xBDx" + a},  // a lone surrogate is replaced
        {u"\xDE00" + wa, "\xEF\xBF\xBD" + a},
    };
    for (const Row& row : rows) EXPECT_EQ(NBFUTF16ToUTF8(row.utf16), row.utf8) << row.utf8;
}

TEST(NBFString, InvalidOrTruncatedUTF8NeverReadsPastTheEnd) {
    struct Case {
        const char* text;
        int32_t expectedLength;
    };
    // Each invalid or cut-short sequence counts as one unit, while the letters around the bad byte
    // keep their own, 3 units in all.
    const Case cases[] = {
        {"\xE2\x82", 1},  // truncated three-byte sequence
        {"a\xFF"
         "b",
         3},                  // invalid byte between letters
        {"\xF0\x9F\x98", 1},  // truncated four-byte sequence
        {"\xC0\xAF", 1},      // overlong encoding: one replacement character
    };
    for (const Case& c : cases) {
        auto text = str(c.text);
        EXPECT_EQ(NBFStringLength(text.get()), c.expectedLength) << c.text;
        // No unit within the length is 0, so each bad sequence produced a nonzero unit instead of
        // stopping on or past the terminator.
        for (int32_t i = 0; i < NBFStringLength(text.get()); ++i)
            EXPECT_NE(NBFStringGetCharAtIndex(text.get(), i), 0);
    }
}

TEST(NBFString, SubstringClampsToTheString) {
    auto text = str("hello");
    // The arguments are a start and a length in units, so 1 and 3 from hello give ell.
    EXPECT_EQ(NBFStringGetCppString(StringRef::adopt(NBFStringSubString(text.get(), 1, 3)).get()),
              "ell");
    // A length past the end is cut at the end; a start past the end gives an empty string.
    EXPECT_EQ(NBFStringGetCppString(StringRef::adopt(NBFStringSubString(text.get(), 3, 99)).get()),
              "lo");
    EXPECT_EQ(NBFStringLength(StringRef::adopt(NBFStringSubString(text.get(), 9, 2)).get()), 0);
    // A negative start is moved to 0 and the length of 3 is kept, giving hel rather than h.
    EXPECT_EQ(NBFStringGetCppString(StringRef::adopt(NBFStringSubString(text.get(), -2, 3)).get()),
              "hel");
    // A length of INT32_MAX from start 2 still clamps to the end instead of wrapping in start plus
    // length.
    EXPECT_EQ(NBFStringGetCppString(
                  StringRef::adopt(NBFStringSubString(text.get(), 2, 2147483647)).get()),
              "llo");
}

TEST(NBFString, ConcatenateLowercaseAndCharacters) {
    auto joined = StringRef::adopt(NBFStringConcatenate(str("Kilo").get(), str("Metre").get()));
    EXPECT_EQ(NBFStringGetCppString(joined.get()), "KiloMetre");
    auto lower = StringRef::adopt(NBFStringLowercaseString(joined.get()));
    EXPECT_EQ(NBFStringGetCppString(lower.get()), "kilometre");
    auto greek =
        StringRef::adopt(NBFStringLowercaseString(str("\xCE\xA9").get()));  // capital omega
    EXPECT_EQ(NBFStringGetCppString(greek.get()), "\xCF\x89");
    // Integers are written in decimal with a leading minus sign.
    EXPECT_EQ(NBFStringGetCppString(StringRef::adopt(NBFStringCreateWithInteger(-42)).get()),
              "-42");
    // Characters are UTF-16 units, and 0x00B0 comes back as two UTF-8 bytes.
    NBFChar units[] = {0x0035, 0x00B0};
    EXPECT_EQ(
        NBFStringGetCppString(StringRef::adopt(NBFStringCreateWithCharacters(units, 2)).get()),
        "5\xC2\xB0");
}

TEST(NBFString, ASCIIReplacesOtherCharactersAndTerminates) {
    // Each non-ASCII character, whatever its byte count, becomes one question mark; null gives an
    // empty C string, not null.
    EXPECT_EQ(take(NBFStringGetASCII(str("5 \xE2\x82\xAC and \xCF\x80").get())), "5 ? and ?");
    EXPECT_EQ(take(NBFStringGetASCII(nullptr)), "");
}

TEST(NBFChar, FromAndToUTF8) {
    // Only text holding exactly one character that fits one UTF-16 unit converts; two characters,
    // a four-byte sequence, empty, truncated or null text give 0.
    EXPECT_EQ(NBFCharFromUTF8("\xCF\x80"), 0x03C0);
    EXPECT_EQ(NBFCharFromUTF8("ab"), 0);
    EXPECT_EQ(NBFCharFromUTF8("\xF0\x9F\x98\x80"), 0);
    EXPECT_EQ(NBFCharFromUTF8(""), 0);
    EXPECT_EQ(NBFCharFromUTF8("\xE2\x82"), 0);
    EXPECT_EQ(NBFCharFromUTF8(nullptr), 0);
    // A single unit is encoded directly, so even a surrogate gets its own three-byte form here,
    // while the string conversions replace it.
    EXPECT_EQ(take(NBFCharGetUTF8(0x20AC)), "\xE2\x82\xAC");
    EXPECT_EQ(take(NBFCharGetUTF8(0xD83D)), "\xED\xA0\xBD");  // a lone surrogate, alone
    // Compare answers -1, 0 or 1 by unit value.
    EXPECT_EQ(NBFCharCompare('a', 'b'), -1);
    EXPECT_EQ(NBFCharCompare('b', 'a'), 1);
    EXPECT_EQ(NBFCharCompare('a', 'a'), 0);
}

TEST(NbfStringUtilities, SplitDropsEmptyPieces) {
    // Empty pieces from leading, doubled or trailing separators are dropped, so empty text gives
    // no pieces and text without the separator gives itself.
    EXPECT_EQ(NBF::stringSplit(",a,,b,", ','), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(NBF::stringSplit("", ',').empty());
    EXPECT_EQ(NBF::stringSplit("abc", ','), (std::vector<std::string>{"abc"}));
}

TEST(NbfStringUtilities, ReplaceAllNeverRescansTheReplacement) {
    struct Case {
        std::string text, search, replacement, expected;
    };
    // Search resumes after each inserted replacement, so replacing a with aa in aba ends; an empty
    // search changes nothing; aaaa with aa replaced by a has two non-overlapping matches, giving
    // aa.
    const Case cases[] = {
        {"aba", "a", "aa", "aabaa"},
        {"5x3x", "x", "*", "5*3*"},
        {"none", "", "z", "none"},
        {"aaaa", "aa", "a", "aa"},
    };
    for (Case c : cases) {
        NBF::stringReplaceAll(c.text, c.search, c.replacement);
        EXPECT_EQ(c.text, c.expected);
    }
    std::string product =
        "5\xC3\x97"
        "3";  // 5 times-sign 3
    // The NBFChar overload searches for the UTF-8 bytes of the unit, two bytes here, and replaces
    // them with the given char or string.
    NBF::stringReplaceAll(product, NBFChar(0x00D7), '*');
    EXPECT_EQ(product, "5*3");
    std::string spaced = "1 000";
    // An empty replacement string deletes each match.
    NBF::stringReplaceAll(spaced, NBFChar(' '), std::string());
    EXPECT_EQ(spaced, "1000");
    std::string sum = "a+b";
    NBF::stringReplaceAll(sum, NBFChar('+'), std::string(" plus "));
    EXPECT_EQ(sum, "a plus b");
}

}  // namespace
