/*
 * Converts between UTF-8 and the UTF-16 code units an NBF::String holds, and builds the procedural
 * string interface on String::create and units(). The UTF-16-to-UTF-8 path copies ASCII runs in
 * bulk, found sixteen units at a time, and encodes other units one by one, pairing surrogates
 * where a valid pair occurs. The opposite path widens pure ASCII directly and otherwise uses
 * utf8cpp. Lower-casing takes an ASCII shortcut before ICU. Every C string handed out comes from
 * copyToCString's malloc.
 */
#include "NBFString.h"

#include <unicode/ustring.h>
#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Copies every byte and then adds a terminator, so text with an embedded zero byte is copied whole
// but reads short as a C string.
char* copyToCString(const std::string& text) {
    char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return buffer;
}

// UTF-8 of one code unit. A lone surrogate is written as its three-byte form rather than
// being paired with whatever follows it.
std::string utf8OfCodeUnit(NBFChar unit) {
    // Example: U+00E9 takes the second branch, giving 0xC0 | 0x03 = 0xC3 and 0x80 | 0x29 = 0xA9.
    std::string out;
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

// How many units from `from` on are ASCII. Sixteen units are tested at once, as four words of
// four units each.
size_t asciiRunLength(const char16_t* units, size_t from, size_t size) {
    // The mask covers bits 7 to 15 of each 16-bit lane, so any unit of 0x80 or more sets a bit in
    // the OR. The pattern is the same in every lane, so byte order does not change the result.
    constexpr uint64_t kHighBits = 0xFF80FF80FF80FF80u;
    size_t at = from;
    while (size - at >= 16) {
        uint64_t words[4];
        std::memcpy(words, units + at, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & kHighBits) break;
        at += 16;
    }
    while (at < size && units[at] < 0x80) ++at;
    return at - from;
}

// ASCII units as bytes. The bytes never overlap the units; said so, the copy is vectorised.
void narrowASCII(const char16_t* __restrict units, size_t count, char* __restrict bytes) {
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(units[i]);
}

}  // namespace

std::u16string NBFUTF8ToUTF16(const std::string& text) {
    // Plain ASCII (every number's text) is valid as it stands and widens unit for unit.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::u16string(text.begin(), text.end());
    // Invalid sequences become U+FFFD first, so the checked conversion below only ever meets valid
    // input.
    std::string valid = utf8::replace_invalid(text);
    std::u16string units;
    units.reserve(valid.size());
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(units));
    return units;
}

std::string NBFUTF16ToUTF8(const std::u16string& units) {
    // Most text (every page of markup) is ASCII: its runs are written a byte for a unit.
    const char16_t* data = units.data();
    const size_t size = units.size();
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        char16_t unit = units[i];
        if (unit < 0x80) {
            const size_t run = asciiRunLength(data, i, size);
            const size_t at = out.size();
            // The string is grown once and the run written in place, not appended byte by byte.
            out.resize(at + run);
            narrowASCII(data + i, run, out.data() + at);
            // The run is at least 1 because the current unit is ASCII. Example: at i = 4 with a
            // run of 3, i becomes 6 and the loop's ++i resumes at 7.
            i += run - 1;
            continue;
        }
        bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Example: 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
            // as four bytes.
            uint32_t codePoint = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            utf8::append(codePoint, std::back_inserter(out));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // An unpaired high or low surrogate becomes U+FFFD, so this path never hands a
            // surrogate to utf8OfCodeUnit.
            utf8::append(0xFFFD, std::back_inserter(out));
        } else {
            out += utf8OfCodeUnit(unit);
        }
    }
    return out;
}

NBFStringRef NBFStringCreateWithUTF8(const char* text) {
    if (!text) return nullptr;
    return NBF::String::create(NBFUTF8ToUTF16(text));
}

NBFStringRef NBFStringCreateWithCppString(const std::string& text) {
    return NBF::String::create(NBFUTF8ToUTF16(text));
}

NBFStringRef NBFStringCreateWithInteger(int64_t value) {
    std::string digits = std::to_string(value);
    // std::to_string yields only ASCII digits and a minus sign, so widening byte by byte is exact.
    return NBF::String::create(std::u16string(digits.begin(), digits.end()));
}

NBFStringRef NBFStringCreateWithCharacter(NBFChar character) {
    return NBF::String::create(std::u16string(1, static_cast<char16_t>(character)));
}

NBFStringRef NBFStringCreateWithCharacters(const NBFChar* characters, int32_t count) {
    // A null pointer or a count of zero or less gives an empty string, not null.
    if (!characters || count <= 0) return NBF::String::create(std::u16string());
    return NBF::String::create(std::u16string(characters, characters + count));
}

NBFStringRef NBFStringCreateWithUTF16(std::u16string units) {
    return NBF::String::create(std::move(units));
}

NBFStringRef NBFStringRetain(NBFStringRef string) { return NBF::retain(string); }
NBFStringRef NBFStringCopy(NBFStringRef string) { return NBF::retain(string); }
void NBFStringRelease(NBFStringRef string) { NBF::release(string); }
void NBFStringFree(NBFStringRef string) { NBF::release(string); }

int32_t NBFStringLength(NBFStringRef string) {
    return string ? static_cast<int32_t>(string->units().size()) : 0;
}

NBFChar NBFStringGetCharAtIndex(NBFStringRef string, int32_t index) {
    if (!string || index < 0 || static_cast<size_t>(index) >= string->units().size()) return 0;
    return string->units()[static_cast<size_t>(index)];
}

int32_t NBFStringGetChars(NBFStringRef string, NBFChar* buffer, int32_t capacity) {
    if (!string || !buffer || capacity <= 0) return 0;
    // At most capacity units are copied, with no terminator; the return value says how many were
    // written.
    int32_t count = std::min(NBFStringLength(string), capacity);
    std::copy_n(string->units().begin(), count, buffer);
    return count;
}

NBFStringRef NBFStringSubString(NBFStringRef string, int32_t location, int32_t length) {
    if (!string) return nullptr;
    int64_t size = NBFStringLength(string);
    // Example: size 5, location 2 and length 10 give start 2 and end clamp(12, 2, 5) = 5, so three
    // units. A negative length makes end equal start, giving an empty string.
    int64_t start = std::clamp<int64_t>(location, 0, size);
    int64_t end =
        std::clamp<int64_t>(static_cast<int64_t>(start) + std::max(length, 0), start, size);
    return NBF::String::create(string->units().substr(start, end - start));
}

int NBFStringCompare(NBFStringRef a, NBFStringRef b) {
    if (!a || !b) return -1;
    return a->units() == b->units() ? 0 : -1;
}

NBFStringRef NBFStringConcatenate(NBFStringRef a, NBFStringRef b) {
    std::u16string units;
    units.reserve(NBFStringLength(a) + NBFStringLength(b));
    if (a) units += a->units();
    if (b) units += b->units();
    return NBF::String::create(std::move(units));
}

NBFStringRef NBFStringLowercaseString(NBFStringRef string) {
    if (!string) return nullptr;
    return NBF::String::create(NBFLowercaseUTF16(string->units()));
}

std::u16string NBFLowercaseUTF16(std::u16string_view source) {
    // Names looked up for every word of every line are mostly ASCII, which maps on its own.
    if (std::all_of(source.begin(), source.end(), [](char16_t c) { return c < 0x80; })) {
        std::u16string lower(source);
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
        return lower;
    }
    // Root-locale full case mapping: the same answer whatever the user's language.
    std::u16string lower(source.size() + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        u_strToLower(reinterpret_cast<UChar*>(lower.data()), static_cast<int32_t>(lower.size()),
                     reinterpret_cast<const UChar*>(source.data()),
                     static_cast<int32_t>(source.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // After an overflow, length holds the full size needed, so the second call fits exactly.
        lower.assign(static_cast<size_t>(length), u'\0');
        status = U_ZERO_ERROR;
        length = u_strToLower(reinterpret_cast<UChar*>(lower.data()), length,
                              reinterpret_cast<const UChar*>(source.data()),
                              static_cast<int32_t>(source.size()), "", &status);
    }
    // On any other failure the text comes back unchanged rather than empty.
    if (U_FAILURE(status)) return std::u16string(source);
    lower.resize(static_cast<size_t>(length));
    return lower;
}

char* NBFStringGetUTF8(NBFStringRef string, int32_t* outLength) {
    if (!string) {
        if (outLength) *outLength = 0;
        return nullptr;
    }
    std::string utf8 = NBFUTF16ToUTF8(string->units());
    // Example: the text "ab" gives two bytes and an outLength of 3.
    if (outLength) *outLength = static_cast<int32_t>(utf8.size() + 1);
    return copyToCString(utf8);
}

char* NBFStringGetASCII(NBFStringRef string) {
    std::string ascii;
    if (string) {
        ascii.reserve(string->units().size());
        for (char16_t unit : string->units())
            ascii += (unit < 0x80 && unit != 0) ? static_cast<char>(unit) : '?';
    }
    return copyToCString(ascii);
}

std::string NBFStringGetCppString(NBFStringRef string) {
    return string ? NBFUTF16ToUTF8(string->units()) : std::string();
}

void NBFStringPrint(NBFStringRef string) {
    std::string utf8 = NBFStringGetCppString(string);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

int NBFCharCompare(NBFChar a, NBFChar b) {
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

char* NBFCharGetUTF8(NBFChar character) { return copyToCString(utf8OfCodeUnit(character)); }

NBFChar NBFCharFromUTF8(const char* text) {
    if (!text) return 0;
    std::string bytes(text);
    if (bytes.empty() || !utf8::is_valid(bytes.begin(), bytes.end())) return 0;
    std::u16string units;
    utf8::utf8to16(bytes.begin(), bytes.end(), std::back_inserter(units));
    return units.size() == 1 ? units[0] : 0;
}
