// Error texts, parity, ranges, line-reference arithmetic, locales, the data folder and the
// application's identity.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "NKFunctions.h"
#include "NSFileManager+Additions.h"

namespace fs = std::filesystem;

// Each error type maps to a fixed text. Types 1 to 4 have their own messages, while 0, 5 and -1
// all come back as the single infinity sign that errorSymbol also returns.
TEST(KitFunctions, ErrorMessagesByType) {
    struct Row {
        int32_t type;
        std::u16string message;
    };
    const Row rows[] = {
        {1, u"Error: Exponent too large"},
        {2, u"Error: Divide by Zero"},
        {3, u"Error: Incompatible Units"},
        {4, u"Error"},
        {0, u"\u221E"},
        {5, u"\u221E"},
        {-1, u"\u221E"},
    };
    // The type is streamed on failure so that a mismatched row names itself.
    for (const Row& row : rows)
        EXPECT_EQ(errorStringForNCResultErrorType(row.type), row.message) << row.type;
}

// errorSymbol hands back a reference, and comparing the addresses of two calls shows both calls
// give the same shared string rather than a new one each time.
TEST(KitFunctions, ErrorSymbolIsOneSharedCharacter) {
    EXPECT_EQ(errorSymbol().size(), 1u);
    EXPECT_EQ(errorSymbol()[0], u'\u221E');
    EXPECT_EQ(&errorSymbol(), &errorSymbol());
    EXPECT_EQ(NKNewLineString(), u"\n");
}

// Parity is judged after cutting the fraction toward zero: -3.7 becomes -3 (odd), 4.9 becomes 4
// (even), and both 0.5 and -0.5 become 0 (even). Values that are infinite, NaN or outside the
// signed 64-bit range are neither odd nor even, so isOdd and isEven are not each other's negation.
TEST(KitFunctions, ParityCutsTowardZero) {
    struct Row {
        double number;
        bool odd, even;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {-3.7, true, false},
        {4.9, false, true},
        {0.5, false, true},
        {-0.5, false, true},
        {7.0, true, false},
        {-8.0, false, true},
        // Largest doubles that still fit: 2^62 + 1 is not representable, 2^53 + 1 is not
        // either; 2^53 - 1 is odd.
        {9007199254740991.0, true, false},
        {-9223372036854775808.0, false, true},  // -2^63 fits and is even
        // Not integers of 64 bits at all: neither.
        {9223372036854775808.0, false, false},  // 2^63
        {1e300, false, false},
        {-1e300, false, false},
        {inf, false, false},
        {-inf, false, false},
        {std::nan(""), false, false},
    };
    // Both predicates are checked on every row because the out-of-range rows expect false from
    // each of them.
    for (const Row& row : rows) {
        EXPECT_EQ(isOdd(row.number), row.odd) << row.number;
        EXPECT_EQ(isEven(row.number), row.even) << row.number;
    }
}

TEST(KitFunctions, RangeContainment) {
    struct Row {
        NSRange outer, inner;
        bool contained;
    };
    // The outer range {2,3} covers positions 2 to 4 and ends at 5. {4,1} ends at 5 and is inside,
    // {4,2} ends at 6 and is not. An empty range at 5, the end, counts as inside, but one at 6
    // does not, and {1,1} starts before 2.
    const Row rows[] = {
        {{2, 3}, {4, 1}, true},  {{2, 3}, {4, 2}, false}, {{2, 3}, {5, 0}, true},
        {{2, 3}, {1, 1}, false}, {{2, 3}, {2, 3}, true},  {{2, 3}, {6, 0}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NKRangeContainsRange(row.outer, row.inner), row.contained)
            << row.inner.location << "," << row.inner.length;

    // A range whose end reaches exactly the length is valid: {5,0} and {0,5} in the five
    // characters of "abcde". {3,3} ends at 6, and NSNotFound as a location is rejected.
    EXPECT_TRUE(validRangeInString({5, 0}, u"abcde"));
    EXPECT_TRUE(validRangeInString({0, 5}, u"abcde"));
    EXPECT_FALSE(validRangeInString({3, 3}, u"abcde"));
    EXPECT_FALSE(validRangeInString({NSNotFound, 1}, u"abcde"));
}

TEST(KitFunctions, RelativeReferenceArithmetic) {
    EXPECT_EQ(actualReferencedLineForRelativeToken(5, -2), 3);
    EXPECT_EQ(actualReferencedLineForRelativeToken(0, 4), 4);
    EXPECT_EQ(offsetRequiredToPointToReferenceLine(5, 3), -2);
    EXPECT_EQ(offsetRequiredToPointToReferenceLine(2, 9), 7);
}

TEST(KitFunctions, SeparatorLocales) {
    // value() gives each locale a distinct fixed number. NKLocalesEqual compares the decimal point
    // and grouping characters, so a locale built from '.' and ',' equals standardLocale.
    EXPECT_EQ(standardLocale().value(), 0x2C002Eu);
    EXPECT_EQ(europeanLocale().value(), 0x2E002Cu);
    EXPECT_EQ(standardLocale().decimalPointChar, u'.');
    EXPECT_EQ(standardLocale().groupingChar, u',');
    EXPECT_EQ(europeanLocale().decimalPointChar, u',');
    EXPECT_TRUE(NKLocalesEqual(standardLocale(), NKLocale{u'.', u','}));
    EXPECT_FALSE(NKLocalesEqual(standardLocale(), europeanLocale()));
}

TEST(KitFunctions, LocaleForCurrencyCode) {
    // An unknown code and the empty code give no locale. For JPY the identifier only has to
    // contain "JP", so the check does not depend on the exact form the platform returns.
    EXPECT_FALSE(localeForCurrencyCode(u"QQQ").has_value());
    EXPECT_FALSE(localeForCurrencyCode(u"").has_value());
    std::optional<std::string> yen = localeForCurrencyCode(u"JPY");
    ASSERT_TRUE(yen.has_value());
    EXPECT_NE(yen->find("JP"), std::string::npos) << *yen;
}

TEST(KitFunctions, ApplicationInfoLeavesOutMissingValues) {
    // The identity holds version, identifier and build. A missing build leaves its key out of the
    // dictionary instead of storing an empty text, so only two keys remain; an empty identity
    // leaves none.
    NKSetApplicationIdentity({u"2.1", u"org.example.calc", std::nullopt});
    auto info = NKApplicationInfoDictionary();
    EXPECT_EQ(info.size(), 2u);
    EXPECT_EQ(info[u"CreatorVersion"], u"2.1");
    EXPECT_EQ(info[u"CreatorID"], u"org.example.calc");
    EXPECT_EQ(info.count(u"CreatorBuild"), 0u);
    NKSetApplicationIdentity({});
    EXPECT_TRUE(NKApplicationInfoDictionary().empty());
    EXPECT_FALSE(iCloudStorageEnabled());
}

namespace {
// A fresh folder under the build's temporary space, removed afterwards.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
        // rather than a string literal.
        char pattern[] = "/tmp/nk-support-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~ScratchFolder() {
        std::error_code error;
        // Owner permissions are added back before removal because one test makes a folder 0555,
        // whose contents remove_all could not otherwise delete. The error_code overloads keep the
        // destructor from throwing.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(path, error);
    }
};
}  // namespace

// The missing "deep" and "er" parents are created along with "Numbera" below them. A second call,
// passing a null error pointer, finds the existing folder and returns the same path.
TEST(KitFunctions, SupportFolderIsCreatedWithItsParents) {
    ScratchFolder scratch;
    std::string parent = (scratch.path / "deep" / "er").string();
    std::string error;
    std::optional<std::string> folder = NKApplicationSupportDirectoryInFolder(parent, &error);
    ASSERT_TRUE(folder.has_value()) << error;
    EXPECT_EQ(*folder, parent + "/Numbera");
    EXPECT_TRUE(fs::is_directory(*folder));
    // Asking again finds it.
    EXPECT_EQ(NKApplicationSupportDirectoryInFolder(parent, nullptr), folder);
}

TEST(KitFunctions, SupportFolderReplacesADanglingLink) {
    ScratchFolder scratch;
    fs::path link = scratch.path / "Numbera";
    // The "Numbera" link points to a target that does not exist; the call replaces it with a real
    // directory. The last check shows that a path with nothing at it is not reported as a symlink.
    fs::create_symlink(scratch.path / "nowhere", link);
    EXPECT_TRUE(NSFileManagerFileIsSymlinkAtPath(link.string()));
    std::optional<std::string> folder =
        NKApplicationSupportDirectoryInFolder(scratch.path.string(), nullptr);
    ASSERT_TRUE(folder.has_value());
    EXPECT_FALSE(NSFileManagerFileIsSymlinkAtPath(*folder));
    EXPECT_TRUE(fs::is_directory(*folder));
    EXPECT_FALSE(NSFileManagerFileIsSymlinkAtPath((scratch.path / "missing").string()));
}

// These hold for any user, the superuser included: a file is never a writable folder, and
// no folder can be made beneath a file.
TEST(KitFunctions, UnwritableSupportFolderIsAnErrorNotAnAbort) {
    ScratchFolder scratch;
    // A plain file stands where the data folder goes, so no path is returned and the message names
    // that file's path.
    std::ofstream(scratch.path / "Numbera") << "not a folder";
    std::string error;
    EXPECT_FALSE(NKApplicationSupportDirectoryInFolder(scratch.path.string(), &error));
    EXPECT_NE(error.find("Unable to write to application support directory at "),
              std::string::npos);
    EXPECT_NE(error.find((scratch.path / "Numbera").string()), std::string::npos);
}

TEST(KitFunctions, UncreatableSupportFolderIsAnErrorNotAnAbort) {
    ScratchFolder scratch;
    // A file named "file" blocks any folder beneath it, so creating "file/sub" and the folder
    // inside it fails.
    std::ofstream(scratch.path / "file") << "x";
    std::string error;
    EXPECT_FALSE(
        NKApplicationSupportDirectoryInFolder((scratch.path / "file" / "sub").string(), &error));
    EXPECT_NE(error.find("Error creating application support directory at "), std::string::npos);
    // The reason is filled in, not left blank.
    EXPECT_NE(error.find(" : "), std::string::npos);
    // The size must pass the end of the three-character separator, so at least one character of
    // reason follows it.
    EXPECT_GT(error.size(), error.find(" : ") + 3);
}

// A folder the user may not write to still holds the user's data: it is answered, so that the
// data is read, with the reason its writes will fail. The superuser writes anywhere: a child
// that gives up its privileges meets the folder as a user does.
TEST(KitFunctions, AReadOnlySupportFolderIsStillTheDataFolder) {
    ScratchFolder scratch;
    // mkdtemp makes the folder 0700; opening it lets the child, once it runs as another user,
    // reach "Numbera" inside.
    chmod(scratch.path.c_str(), 0755);
    fs::create_directory(scratch.path / "Numbera");
    chmod((scratch.path / "Numbera").c_str(), 0555);
    // The check runs in a forked child because giving up privileges cannot be undone in the test
    // process itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Under the superuser, the group is changed before the user, since after setuid the child
        // could no longer call setgid. Exit 2 marks that the switch failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        std::string error;
        const auto folder = NKApplicationSupportDirectoryInFolder(scratch.path.string(), &error);
        const bool told =
            error.find("Unable to write to application support directory at ") != std::string::npos;
        // The child reports only through its exit status: 0 when the expected path comes back and
        // the message says writes will fail, 1 otherwise.
        _exit(folder && *folder == (scratch.path / "Numbera").string() && told ? 0 : 1);
    }
    int status = 0;
    // The parent passes only on a normal exit with status 0, so an exit of 1 or 2 fails the test.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(KitFunctions, SupportFolderFollowsTheDataHome) {
    ScratchFolder scratch;
    const char* old = std::getenv("XDG_DATA_HOME");
    // The old value is copied into a string before setenv, because the getenv pointer need not
    // stay valid after the environment changes.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", scratch.path.c_str(), 1);
    std::optional<std::string> folder = NKApplicationSupportDirectory();
    // The variable is restored before any assertion, so a failed ASSERT cannot leave later tests
    // with the changed environment.
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, (scratch.path / "Numbera").string());
}
