/*
 * Builds libplist nodes, reads property-list files and writes them as XML. Text that XML cannot
 * carry goes in as data instead of a string. It is judged by nextCode, a UTF-8 decoder that allows
 * halves of surrogate pairs, together with forbiddenInXML, and textOfData turns such data back
 * into text. Reading checks the path by stat and again on the opened descriptor, refusing anything
 * but a regular file of allowed size before any bytes are read. Writing moves an existing
 * unreadable file aside first, then hands the XML to FileWriter. Both parse and print run under
 * CLocaleScope.
 */
#include "PropertyListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "CLocaleScope.h"
#include "FileWriter.h"

namespace fs = std::filesystem;

namespace {

// A null error is ignored, so callers report failure only through their return value. The UTF-8
// message becomes the error's UTF-16 text.
void fail(NSError* error, int64_t code, const std::string& message) {
    if (!error) return;
    std::u16string text;
    utf8::unchecked::utf8to16(message.begin(), message.end(), std::back_inserter(text));
    *error = NSError{PropertyListFile::kErrorDomain, code, text, {}};
}

// strerror reads errno when this runs, so it must be called straight after the failed system call.
std::string describeErrno(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

}  // namespace

namespace PropertyListFile {

PlistPtr dictionary() { return PlistPtr(plist_new_dict()); }
PlistPtr array() { return PlistPtr(plist_new_array()); }
namespace {

// Characters XML 1.0 has no place for, as code points.
bool forbiddenInXML(uint32_t code) {
    // Tab, line feed and carriage return pass, while 0x00 through 0x1F otherwise fail; code points
    // D800 through DFFF fail here even though nextCode decodes them.
    return (code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) || code == 0xFFFE ||
           code == 0xFFFF || (code >= 0xD800 && code <= 0xDFFF);
}

// Encodes one code point in 1 to 4 bytes: 0xE9 gives C3 A9, and a surrogate half such as D800
// gives the three bytes ED A0 80.
void appendUTF8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The next character of generalised UTF-8 (halves of surrogate pairs allowed) at `at`, moving
// past it; none for a byte that starts no such character (moving past that byte).
std::optional<uint32_t> nextCode(const unsigned char* bytes, size_t length, size_t& at) {
    const unsigned char lead = bytes[at++];
    if (lead < 0x80) return lead;
    // Lead bytes 80 to C1 get -1, which rules out stray continuation bytes and overlong two-byte
    // forms. Leads F5 to FF fall into the E0 branch and are refused by the lead > F4 test below.
    int more = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (lead > 0xF4 || more < 0 || at + static_cast<size_t>(more) > length) return std::nullopt;
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
    // four.
    uint32_t code = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        // A failure returns before at moves, so only the lead byte is skipped and the next call
        // starts at the following byte.
        if ((bytes[at + static_cast<size_t>(i)] & 0xC0) != 0x80) return std::nullopt;
        code = code << 6 | (bytes[at + static_cast<size_t>(i)] & 0x3F);
    }
    // The shortest form only, and nothing past the last code point.
    if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
        return std::nullopt;
    at += static_cast<size_t>(more);
    return code;
}

PlistPtr data(const std::string& bytes) {
    return PlistPtr(plist_new_data(bytes.data(), bytes.size()));
}

}  // namespace

// An empty string carries, since the loop never runs.
bool carriesAsString(const std::string& utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t at = 0; at < utf8.size();) {
        const std::optional<uint32_t> code = nextCode(bytes, utf8.size(), at);
        if (!code || forbiddenInXML(*code)) return false;
    }
    return true;
}

std::u16string textOfData(const char* bytes, size_t length) {
    std::u16string text;
    // Each byte gives at most one UTF-16 unit, so length bounds the text's size.
    text.reserve(length);
    const auto* unsignedBytes = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t at = 0; at < length;) {
        // Every byte that starts no character becomes one U+FFFD.
        const uint32_t code = nextCode(unsignedBytes, length, at).value_or(0xFFFD);
        if (code < 0x10000) {
            text += static_cast<char16_t>(code);
        } else {
            // Above U+FFFF a pair is built: U+1F600 gives D83D DE00.
            text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return text;
}

PlistPtr string(const std::string& utf8) {
    // Text XML cannot carry is stored as a data node of its own bytes.
    if (!carriesAsString(utf8)) return data(utf8);
    return PlistPtr(plist_new_string(utf8.c_str()));
}

PlistPtr string(const std::u16string& text) {
    // Pairs become their code point; a lone half keeps its own three bytes.
    std::string utf8;
    utf8.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        // Only a high half directly followed by a low half is combined; any other half is encoded
        // alone in three bytes, which carriesAsString refuses, turning the whole string into data.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        appendUTF8(utf8, code);
    }
    return string(utf8);
}

PlistPtr integer(int64_t value) { return PlistPtr(plist_new_uint(static_cast<uint64_t>(value))); }
PlistPtr real(double value) { return PlistPtr(plist_new_real(value)); }
PlistPtr boolean(bool value) { return PlistPtr(plist_new_bool(value ? 1 : 0)); }

PlistPtr date(double secondsSinceReferenceDate) {
    // floor keeps the fraction positive: -1.25 becomes -2 seconds and 750000 microseconds.
    double whole = std::floor(secondsSinceReferenceDate);
    // Written negated so that NaN also fails and gets INT32_MIN; infinities clamp to the nearer
    // limit.
    if (!(whole >= INT32_MIN && whole <= INT32_MAX)) whole = whole > 0 ? INT32_MAX : INT32_MIN;
    const double micro = std::isfinite(secondsSinceReferenceDate)
                             ? std::round((secondsSinceReferenceDate - whole) * 1e6)
                             : 0;
    return PlistPtr(plist_new_date(static_cast<int32_t>(whole),
                                   static_cast<int32_t>(std::min(micro, 999999.0))));
}

void set(plist_t dictionary, const std::string& key, PlistPtr value) {
    // On this early return the node in value is freed by PlistPtr; ownership passes to libplist
    // only through release.
    if (!dictionary || !value) return;
    if (carriesAsString(key)) {
        plist_dict_set_item(dictionary, key.c_str(), value.release());
        return;
    }
    std::string kept;
    const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
    // An unusable key is not made data but filtered: bad bytes and forbidden characters are
    // dropped, so distinct keys can become one.
    for (size_t at = 0; at < key.size();)
        if (const std::optional<uint32_t> code = nextCode(bytes, key.size(), at);
            code && !forbiddenInXML(*code))
            appendUTF8(kept, *code);
    plist_dict_set_item(dictionary, kept.c_str(), value.release());
}

void append(plist_t array, PlistPtr value) {
    if (!array || !value) return;
    plist_array_append_item(array, value.release());
}

std::string xmlData(plist_t root) {
    if (!root) return {};
    char* xml = nullptr;
    uint32_t length = 0;
    {
        // Reals are printed by the C library.
        CLocaleScope numbers;
        plist_to_xml(root, &xml, &length);
    }
    // A failed print gives an empty string, the same as a null root.
    std::string data(xml ? xml : "", xml ? length : 0);
    if (xml) plist_to_xml_free(xml);
    return data;
}

std::optional<std::string> readContents(const std::string& path, NSError* error) {
    // Looked at before opening: opening a device can have effects of its own.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        fail(error, kReadFailed, describeErrno("Cannot read", path));
        return std::nullopt;
    }
    // Answers the reason for refusing, or null; it runs on the path's stat and again on the opened
    // descriptor's.
    auto refuse = [&](const struct stat& status) {
        if (S_ISDIR(status.st_mode)) return "is a folder";
        if (!S_ISREG(status.st_mode)) return "is not a regular file";
        if (status.st_size <= 0) return "is empty";
        if (static_cast<uint64_t>(status.st_size) > kMaximumFileSize) return "is too large";
        return static_cast<const char*>(nullptr);
    };
    if (const char* why = refuse(info)) {
        fail(error, kNotAPropertyList, "'" + path + "' " + why);
        return std::nullopt;
    }
    // Without waiting, should a pipe have taken the file's place since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fail(error, kReadFailed, describeErrno("Cannot read", path));
        return std::nullopt;
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Checked again on the descriptor, because the path may now name a different file than the one
    // stat saw.
    if (::fstat(fd, &info) != 0) {
        fail(error, kReadFailed, describeErrno("Cannot read", path));
        return std::nullopt;
    }
    if (const char* why = refuse(info)) {
        fail(error, kNotAPropertyList, "'" + path + "' " + why);
        return std::nullopt;
    }
    // Never more than the size seen: a file that grows meanwhile is read as it was.
    std::string data(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(error, kReadFailed, describeErrno("Cannot read", path));
            return std::nullopt;
        }
        // A file that shrank ends the read early; the string is cut to what was read.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    data.resize(done);
    if (data.empty()) {
        fail(error, kNotAPropertyList, "'" + path + "' is empty");
        return std::nullopt;
    }
    return data;
}

PlistPtr read(const std::string& path, NSError* error) {
    const std::optional<std::string> data = readContents(path, error);
    if (!data) return nullptr;
    plist_t root = nullptr;
    {
        // Reals are read by the C library's strtod.
        CLocaleScope numbers;
        // The size fits in 32 bits because readContents allows at most kMaximumFileSize bytes.
        plist_from_memory(data->data(), static_cast<uint32_t>(data->size()), &root);
    }
    if (!root) {
        fail(error, kNotAPropertyList, "'" + path + "' is not a property list");
        return nullptr;
    }
    return PlistPtr(root);
}

bool isReadableDictionary(const std::string& path) {
    // A null error drops the reason, so this answers only yes or no.
    PlistPtr root = read(path, nullptr);
    return root && plist_get_node_type(root.get()) == PLIST_DICT;
}

std::optional<std::string> moveAsideIfUnreadable(const std::string& path, NSError* error) {
    std::error_code ec;
    // symlink_status counts a link to nothing as existing, and such a link reads as unreadable, so
    // it is moved aside.
    if (!fs::exists(fs::symlink_status(path, ec)) || isReadableDictionary(path))
        return std::nullopt;
    return moveAside(path, error);
}

std::optional<std::string> moveAside(const std::string& path, NSError* error) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
    std::string aside = path + ".unreadable";
    // Tries ".unreadable", then "-2" up to "-9999", and gives up past that.
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        if (n > 9999) {
            fail(error, kWriteFailed, "No free name to move '" + path + "' aside");
            return std::nullopt;
        }
        aside = path + ".unreadable-" + std::to_string(n);
    }
    // rename moves the link itself when the path is a symbolic link.
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        fail(error, kWriteFailed, describeErrno("Cannot move aside", path));
        return std::nullopt;
    }
    return aside;
}

bool writeDataAtomically(const std::string& path, const std::string& data, NSError* error) {
    // What is written reads back: a file the reader would refuse as too large is not written.
    if (data.size() > kMaximumFileSize) {
        fail(error, kWriteFailed, "it would be too large to read back");
        return false;
    }
    FileWriter::Error failure;
    // The reason FileWriter gives becomes the error's text.
    if (FileWriter::write(path, data, &failure)) return true;
    fail(error, kWriteFailed, failure.reason);
    return false;
}

bool writeAtomically(const std::string& path, plist_t root, NSError* error) {
    if (!root) {
        fail(error, kWriteFailed, "Nothing to write to '" + path + "'");
        return false;
    }
    NSError moveError;
    // Both "nothing moved" and "move failed" answer none; the code left at 0 tells them apart,
    // since only a failure sets it.
    moveError.code = 0;
    if (!moveAsideIfUnreadable(path, &moveError) && moveError.code != 0) {
        if (error) *error = moveError;
        return false;
    }
    // The file moved aside no longer stands at the path, so the new XML is written to a free name.
    return writeDataAtomically(path, xmlData(root), error);
}

}  // namespace PropertyListFile
