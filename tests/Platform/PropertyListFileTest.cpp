/*
 * Tests PropertyListFile, which reads and writes XML property lists built from libplist nodes. It
 * covers a round trip through an atomic write, and files that can't be read (garbage, empty, not a
 * dictionary, special, oversize) being moved aside under an ".unreadable" name instead of
 * overwritten. It also covers a numbered name when that one is taken, failures returned through
 * NSError, dates split into seconds and microseconds, and texts XML can't carry kept as data.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "BoundedScope.h"
#include "IndependentReader.h"
#include "PlatformTestSupport.h"
#include "PropertyListFile.h"

namespace {

namespace plf = PropertyListFile;

// Builds a dictionary with a non-ASCII string, a negative integer, a boolean and a real, so the
// round trip covers several kinds of node.
PlistPtr sampleList() {
    PlistPtr root = plf::dictionary();
    PlistPtr items = plf::array();
    plf::append(items.get(), plf::string(u"k\u00e9y"));
    plf::append(items.get(), plf::integer(-12));
    plf::append(items.get(), plf::boolean(true));
    plf::set(root.get(), "Items", std::move(items));
    plf::set(root.get(), "Rate", plf::real(0.5));
    return root;
}

TEST(PropertyListFile, WritesXmlThatReadsBack) {
    TemporaryFolder folder;
    const std::string path = folder.file("Data.plist");
    PlistPtr root = sampleList();
    NSError error;
    ASSERT_TRUE(plf::writeAtomically(path, root.get(), &error))
        << std::string(error.localizedDescription.begin(), error.localizedDescription.end());
    const std::string text = folder.read("Data.plist");
    // rfind starting at 0 tests only the prefix: the file must begin with the XML declaration.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    // The é of the sample is expected as its two UTF-8 bytes, inside a plain string element.
    EXPECT_NE(text.find("<string>k\xC3\xA9y</string>"), std::string::npos);
    PlistPtr back = plf::read(path, &error);
    ASSERT_TRUE(back);
    // Comparing the serialised XML of both trees checks the whole content read back, not one
    // value.
    EXPECT_EQ(plf::xmlData(back.get()), plf::xmlData(root.get()));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Nothing but the file is left in the folder.
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder.path())) (void)entry, ++files;
    EXPECT_EQ(files, 1u);
}

TEST(PropertyListFile, UnreadableFilesAreMovedAsideNotOverwritten) {
    struct Row {
        std::string existing;
        bool movedAside;
    };
    // A root that is an array counts as unreadable, just like garbage or an empty file. Only a
    // dictionary root is replaced without a copy kept.
    const Row rows[] = {
        {"not a property list at all", true},
        {"", true},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", true},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", false},
    };
    for (const auto& row : rows) {
        TemporaryFolder folder;
        folder.write("Variables.plist", row.existing);
        PlistPtr root = sampleList();
        ASSERT_TRUE(plf::writeAtomically(folder.file("Variables.plist"), root.get(), nullptr));
        EXPECT_EQ(std::filesystem::exists(folder.file("Variables.plist.unreadable")),
                  row.movedAside)
            << row.existing;
        if (row.movedAside) {
            EXPECT_EQ(folder.read("Variables.plist.unreadable"), row.existing);
        }
        // Whatever was there before, the new file reads afterwards as a dictionary.
        EXPECT_TRUE(plf::isReadableDictionary(folder.file("Variables.plist")));
    }
}

std::string utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Refused at once with the reason, never waited on or read whole; a save puts the file aside
// untouched.
TEST(PropertyListFile, OnlyRegularFilesOfBoundedSizeAreRead) {
    for (HostileFile kind : kHostileFiles) {
        SCOPED_TRACE(hostileFileName(kind));
        TemporaryFolder folder;
        const std::string path = folder.file("Variables.plist");
        // Each hostile kind is built against kMaximumFileSize, so the oversize kind lies past the
        // limit. A memory growth under 64000 kilobytes shows the file was never loaded whole.
        ASSERT_TRUE(makeHostileFile(path, kind, plf::kMaximumFileSize));
        const std::string before = fileIdentity(path);
        BoundedScope bound(std::string("Reading a ") + hostileFileName(kind), 60, 1000 * 1000);
        NSError error;
        EXPECT_FALSE(plf::readContents(path, &error));
        EXPECT_EQ(error.code, plf::kNotAPropertyList);
        const std::string reason =
            kind == HostileFile::SparseOverLimit ? "is too large" : "is not a regular file";
        EXPECT_EQ(utf8(error.localizedDescription), "'" + path + "' " + reason);
        EXPECT_FALSE(plf::read(path, nullptr));
        EXPECT_FALSE(plf::isReadableDictionary(path));
        // fileIdentity is taken before and after, so reading must not change, replace or move the
        // file.
        EXPECT_EQ(fileIdentity(path), before) << "left alone by reading";

        PlistPtr root = sampleList();
        EXPECT_TRUE(plf::writeAtomically(path, root.get(), nullptr));
        // The save moves the hostile file aside with its identity intact, rather than copying it.
        EXPECT_EQ(fileIdentity(folder.file("Variables.plist.unreadable")), before);
        EXPECT_TRUE(plf::isReadableDictionary(path));
        EXPECT_LT(bound.growthKilobytes(), 64 * 1000);
    }
    // A link to a data file is followed.
    TemporaryFolder folder;
    PlistPtr root = sampleList();
    ASSERT_TRUE(plf::writeAtomically(folder.file("Real.plist"), root.get(), nullptr));
    ASSERT_EQ(::symlink(folder.file("Real.plist").c_str(), folder.file("Link.plist").c_str()), 0);
    // isReadableDictionary follows a symbolic link to the regular file it names.
    EXPECT_TRUE(plf::isReadableDictionary(folder.file("Link.plist")));
}

TEST(PropertyListFile, SecondUnreadableFileGetsANumberedName) {
    TemporaryFolder folder;
    folder.write("Stocks.plist.unreadable", "older");
    folder.write("Stocks.plist", "newer");
    const auto moved = plf::moveAsideIfUnreadable(folder.file("Stocks.plist"), nullptr);
    ASSERT_TRUE(moved);
    // ".unreadable" already holds the older file, so the newer one gets "-2" appended, and both
    // keep their contents.
    EXPECT_EQ(*moved, folder.file("Stocks.plist.unreadable-2"));
    EXPECT_EQ(folder.read("Stocks.plist.unreadable"), "older");
    EXPECT_EQ(folder.read("Stocks.plist.unreadable-2"), "newer");
    // Nothing there: nothing to move.
    EXPECT_FALSE(plf::moveAsideIfUnreadable(folder.file("Stocks.plist"), nullptr));
}

TEST(PropertyListFile, FailuresAreReportedNotThrown) {
    NSError error;
    EXPECT_FALSE(plf::writeDataAtomically("/nonexistent-folder/x.plist", "data", &error));
    EXPECT_EQ(error.domain, plf::kErrorDomain);
    EXPECT_EQ(error.code, plf::kWriteFailed);
    EXPECT_FALSE(plf::read("/nonexistent-folder/x.plist", &error));
    EXPECT_EQ(error.code, plf::kReadFailed);
    // A null root is refused with false.
    EXPECT_FALSE(plf::writeAtomically("/tmp/x.plist", nullptr, &error));
}

TEST(PropertyListFile, DatesCountFromTheReferenceDate) {
    PlistPtr node = plf::date(86400.25);
    int32_t sec = 0, usec = 0;
    // 86400.25 seconds split into whole seconds and microseconds gives 86400 and 250000.
    plist_get_date_val(node.get(), &sec, &usec);
    EXPECT_EQ(sec, 86400);
    EXPECT_EQ(usec, 250000);
}

// The text a node of the list holds, as the program's readers take it: a string, or a text
// XML could not carry, kept as data.
std::optional<std::u16string> textOf(plist_t node) {
    // A missing node, or any kind but data or string, gives nullopt. Both data and string bytes go
    // through textOfData.
    if (!node) return std::nullopt;
    uint64_t length = 0;
    if (plist_get_node_type(node) == PLIST_DATA) {
        const char* bytes = plist_get_data_ptr(node, &length);
        return plf::textOfData(bytes, length);
    }
    if (plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    const char* text = plist_get_string_ptr(node, &length);
    return plf::textOfData(text, length);
}

class AwkwardPropertyListTexts : public ::testing::TestWithParam<IndependentReader::AwkwardText> {};

// Whatever a text holds, the file is well-formed XML for another reader, and the program reads
// back the very text it wrote, given as UTF-16 or as bytes; a key keeps what XML can carry.
TEST_P(AwkwardPropertyListTexts, AreWrittenWellFormedAndReadBackAsTheyWere) {
    const std::u16string& text = GetParam().text;
    std::string bytes;
    // Narrows the text to bytes, keeping each unit below 0x80 and turning every other into 0xFF.
    // The "bytes" entry therefore holds invalid UTF-8 whenever the text has a non-ASCII unit.
    for (char16_t unit : text) bytes += unit < 0x80 ? static_cast<char>(unit) : '\xFF';
    TemporaryFolder folder;
    const std::string path = folder.file("Awkward.plist");
    PlistPtr root = plf::dictionary();
    plf::set(root.get(), "utf16", plf::string(text));
    plf::set(root.get(), "bytes", plf::string(bytes));
    PlistPtr list = plf::array();
    plf::append(list.get(), plf::string(text));
    plf::set(root.get(), "list", std::move(list));
    // The key is "key " followed by those bytes. Only its presence is checked, by the count of 4,
    // since its spelling after writing may differ.
    plf::set(root.get(), "key " + bytes, plf::boolean(true));
    NSError error;
    ASSERT_TRUE(plf::writeAtomically(path, root.get(), &error));
    const std::optional<std::string> problem = IndependentReader::xmlProblem(path);
    EXPECT_FALSE(problem) << *problem << "\n" << folder.read("Awkward.plist");

    PlistPtr back = plf::read(path, &error);
    ASSERT_TRUE(back);
    EXPECT_EQ(textOf(plist_dict_get_item(back.get(), "utf16")), text);
    std::u16string widened;
    // Gives the expected read-back of the bytes: ASCII kept, and each 0xFF turned into U+FFFD.
    for (char byte : bytes)
        widened +=
            static_cast<unsigned char>(byte) < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD';
    EXPECT_EQ(textOf(plist_dict_get_item(back.get(), "bytes")), widened);
    EXPECT_EQ(textOf(plist_array_get_item(plist_dict_get_item(back.get(), "list"), 0)), text);
    // The key is there under the characters XML carries.
    EXPECT_EQ(plist_dict_get_size(back.get()), 4u);
    // A text XML carries stays a string: no control character but tab, line feed and carriage
    // return, no U+FFFE or U+FFFF, every half of a surrogate pair with its other half.
    bool carried = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high surrogate directly followed by a low one is a valid pair, so both are skipped
        // together.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        // Any other control character, a lone surrogate half, U+FFFE or U+FFFF means XML can't
        // carry the text. Such a text is then expected back as a data node.
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0xD800 && c <= 0xDFFF) ||
            c >= 0xFFFE)
            carried = false;
    }
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(back.get(), "utf16")),
              carried ? PLIST_STRING : PLIST_DATA);
}

// The cases come from IndependentReader's list of awkward texts, and each takes its name from it.
INSTANTIATE_TEST_SUITE_P(Texts, AwkwardPropertyListTexts,
                         ::testing::ValuesIn(IndependentReader::awkwardTexts()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
