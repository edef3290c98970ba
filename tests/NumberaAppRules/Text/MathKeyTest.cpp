// Keystroke replacements: which stored combinations are the same key, which entry wins, and
// how the list is read from and written to its file without ever losing a user's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppRulesTestSupport.h"
#include "NBMathKey.h"
#include "NCPropertyListValue.h"
#include "TestCaseNames.h"

namespace {

// Defaults characters to the unmodified characters, so callers pass a second string only when a
// modifier such as Shift or Caps Lock changes what is typed.
NBKeyEvent keyEvent(uint64_t flags, std::u16string ignoringModifiers,
                    std::u16string characters = {}) {
    NBKeyEvent event;
    event.modifierFlags = flags;
    event.charactersIgnoringModifiers = std::move(ignoringModifiers);
    event.characters = characters.empty() ? event.charactersIgnoringModifiers : characters;
    return event;
}

// Keys made here default to enabled, unlike a key built from an event alone, which starts
// disabled.
NBMathKey replacement(NBKeyEvent event, std::u16string text, bool enabled = true) {
    NBMathKey key(std::move(event));
    key.setString(std::move(text));
    key.setEnabled(enabled);
    return key;
}

// One comparison: the stored combination, the pressed one, and whether isEqualTo should call them
// the same key; name labels a failing row.
struct SameKeyCase {
    const char* name;
    NBKeyEvent stored;
    NBKeyEvent pressed;
    bool same;
};

class SameCombination : public ::testing::TestWithParam<SameKeyCase> {};

TEST_P(SameCombination, ModifierBitsUnderTheMaskAndCharactersDecide) {
    const SameKeyCase& c = GetParam();
    EXPECT_EQ(NBMathKey(c.stored).isEqualTo(NBMathKey(c.pressed)), c.same) << c.name;
}

// The rows show which bits are masked out and which count. Caps Lock, numeric pad, function and a
// lone Shift bit are masked out. Control, Command and any bit from 24 up count. Shift matters only
// through the characters it changes.
INSTANTIATE_TEST_SUITE_P(
    Keys, SameCombination,
    ::testing::Values(
        SameKeyCase{"identical", keyEvent(NBEventModifierFlagOption, u"p"),
                    keyEvent(NBEventModifierFlagOption, u"p"), true},
        SameKeyCase{"caps lock ignored",
                    keyEvent(NBEventModifierFlagOption | NBEventModifierFlagCapsLock, u"p", u"P"),
                    keyEvent(NBEventModifierFlagOption, u"p"), true},
        SameKeyCase{"keypad and function bits ignored",
                    keyEvent(NBEventModifierFlagNumericPad | NBEventModifierFlagFunction, u"1"),
                    keyEvent(0, u"1"), true},
        SameKeyCase{"control differs", keyEvent(NBEventModifierFlagOption, u"p"),
                    keyEvent(NBEventModifierFlagOption | NBEventModifierFlagControl, u"p"), false},
        SameKeyCase{"command differs", keyEvent(NBEventModifierFlagCommand, u"p"),
                    keyEvent(0, u"p"), false},
        SameKeyCase{"shift counts through the characters",
                    keyEvent(NBEventModifierFlagOption | NBEventModifierFlagShift, u"P"),
                    keyEvent(NBEventModifierFlagOption, u"p"), false},
        SameKeyCase{"shift bit alone is ignored",
                    keyEvent(NBEventModifierFlagOption | NBEventModifierFlagShift, u"p"),
                    keyEvent(NBEventModifierFlagOption, u"p"), true},
        SameKeyCase{"bits above bit 23 count", keyEvent(1ull << 24, u"p"), keyEvent(0, u"p"),
                    false}),
    CaseName());

// Four keys share one combination. The disabled key and the empty key are passed over, and the
// first remaining key wins over the later match. An unmatched combination gives nullopt.
TEST(MathKeyController, TheFirstEnabledNonEmptyMatchWins) {
    NBMathKeyController controller;
    const NBKeyEvent altP = keyEvent(NBEventModifierFlagOption, u"p");
    controller.addMathkey(replacement(altP, u"disabled", false));
    controller.addMathkey(replacement(altP, u""));
    controller.addMathkey(replacement(altP, u"\u03C0"));
    controller.addMathkey(replacement(altP, u"later"));
    EXPECT_EQ(controller.stringForEvent(altP), std::u16string(u"\u03C0"));
    EXPECT_EQ(controller.stringForEvent(keyEvent(NBEventModifierFlagOption, u"q")), std::nullopt);
    // keystrokeReplacements gives the list by reference, so enabling the first key in place makes
    // it the winner: list order decides among usable matches.
    controller.keystrokeReplacements()[0].setEnabled(true);
    EXPECT_EQ(controller.stringForEvent(altP), std::u16string(u"disabled"));
}

// A default-built key is enabled and has NBMathKeyNoKeyCode and no text, while a key built from an
// event starts disabled.
TEST(MathKeyController, AKeyFromAnEmptyInitIsEnabledAndNamesNoKey) {
    NBMathKey key;
    EXPECT_TRUE(key.enabled());
    EXPECT_EQ(key.event().keyCode, NBMathKeyNoKeyCode);
    EXPECT_TRUE(key.string().empty());
    EXPECT_FALSE(NBMathKey(keyEvent(0, u"a")).enabled());
}

// Each test gets its own folder under the temporary directory, named from the run's random seed
// and the test's name, so tests and runs do not share files; it is wiped both before and after.
class MathKeyFiles : public ::testing::Test {
  protected:
    std::filesystem::path m_folder =
        std::filesystem::temp_directory_path() /
        ("mathkeys-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string path(const char* name) const { return (m_folder / name).string(); }
    // Replaces any existing file; the temporary stream flushes and closes at the end of the
    // statement, before the controller reads it.
    static void write(const std::string& file, const std::string& text) {
        std::ofstream(file) << text;
    }
};

// A write through endLife and a read through beginLife must keep the order, the whole event with
// its key code and both character strings, the text and the enabled flag. The saved dictionary
// also gets an NBVersionInfo entry.
TEST_F(MathKeyFiles, SavedListsReadBackInOrderWithEveryField) {
    NBMathKeyController controller;
    controller.setDataSourcePath(path("Mathkeys.plist"));
    NBKeyEvent event =
        keyEvent(NBEventModifierFlagOption | NBEventModifierFlagShift, u"P", u"\u220F");
    event.keyCode = 35;
    controller.addMathkey(replacement(event, u"\u03A0"));
    controller.addMathkey(
        replacement(keyEvent(NBEventModifierFlagControl, u"r"), u"\u221A", false));
    // endLife writes to the path given to setDataSourcePath; ASSERT stops here because a reread
    // after a failed save would test nothing.
    ASSERT_TRUE(controller.endLife());

    NBMathKeyController reread;
    // The second path is the bundled list, used when the user's file is missing or cannot be read.
    reread.beginLife(path("Mathkeys.plist"), resourcesDirectory() + "/Mathkeys.plist");
    ASSERT_EQ(reread.keystrokeReplacements().size(), 2u);
    EXPECT_EQ(reread.keystrokeReplacements()[0].event(), event);
    EXPECT_EQ(reread.keystrokeReplacements()[0].string(), u"\u03A0");
    EXPECT_TRUE(reread.keystrokeReplacements()[0].enabled());
    EXPECT_EQ(reread.keystrokeReplacements()[1].string(), u"\u221A");
    EXPECT_FALSE(reread.keystrokeReplacements()[1].enabled());
    std::string error;
    auto root = NCPropertyListValue::readFromFile(path("Mathkeys.plist"), &error);
    ASSERT_TRUE(root && root->isDictionary());
    EXPECT_TRUE(root->valueForKey(u"NBVersionInfo"));
}

// With no user file, the bundled list fills the controller and includes a replacement for Option
// and p.
TEST_F(MathKeyFiles, WithoutAUserFileTheBundledListIsRead) {
    NBMathKeyController controller;
    controller.beginLife(path("Mathkeys.plist"), resourcesDirectory() + "/Mathkeys.plist");
    EXPECT_FALSE(controller.keystrokeReplacements().empty());
    EXPECT_EQ(controller.stringForEvent(keyEvent(NBEventModifierFlagOption, u"p")),
              std::u16string(u"\u03C0"));
}

// A file that is not a property list is renamed with an .unreadable suffix, byte for byte, and the
// bundled list is used. A later save writes a new user file and leaves the renamed one as it was.
TEST_F(MathKeyFiles, AnUnreadableUserFileIsMovedAsideAndNeverOverwritten) {
    write(path("Mathkeys.plist"), "not a property list");
    NBMathKeyController controller;
    controller.beginLife(path("Mathkeys.plist"), resourcesDirectory() + "/Mathkeys.plist");
    EXPECT_FALSE(controller.keystrokeReplacements().empty());
    ASSERT_TRUE(std::filesystem::exists(path("Mathkeys.plist.unreadable")));
    std::ifstream kept(path("Mathkeys.plist.unreadable"));
    std::string contents((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "not a property list");
    ASSERT_TRUE(controller.endLife());
    std::ifstream still(path("Mathkeys.plist.unreadable"));
    std::string after((std::istreambuf_iterator<char>(still)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, "not a property list");
}

// A readable dictionary of the wrong shape, or a list with an entry that is not a key: what can
// be read is used, and the user's bytes are kept under another name before anything is written.
TEST_F(MathKeyFiles, AListNotReadEntirelyIsKeptAsideWithWhatCouldBeReadInUse) {
    // head opens a dictionary at the NBMathkeys key; key is one complete entry with every field
    // the reader takes.
    const std::string head =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>NBMathkeys</key>";
    const std::string key =
        "<dict><key>string</key><string>\u00B5</string><key>characters</key><string>m</string>"
        "<key>charactersIgnoringModifiers</key><string>m</string><key>modifierFlags</key>"
        "<integer>524288</integer><key>keycode</key><integer>109</integer><key>enabled</key>"
        "<true/></dict>";
    // The first file's NBMathkeys value is a string, not a list, so nothing in it is usable and
    // the bundled list is taken. The second file's list has a string as its second entry, so only
    // the good key is kept.
    struct Case {
        std::string file;
        size_t keys;  // 0: the bundled list
    } cases[] = {{head + "<string>no list</string></dict></plist>", 0},
                 {head + "<array>" + key + "<string>x</string></array></dict></plist>", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Removing the copy left by the previous case makes sure the check after endLife sees this
        // case's bytes.
        std::filesystem::remove(path("Mathkeys.plist.unreadable"));
        write(path("Mathkeys.plist"), c.file);
        NBMathKeyController controller;
        controller.beginLife(path("Mathkeys.plist"), resourcesDirectory() + "/Mathkeys.plist");
        // partlyReadFile names the user file whenever only part of it could be used.
        EXPECT_EQ(controller.partlyReadFile(), path("Mathkeys.plist"));
        if (c.keys)
            EXPECT_EQ(controller.keystrokeReplacements().size(), c.keys);
        else
            EXPECT_GT(controller.keystrokeReplacements().size(), 1u);
        ASSERT_TRUE(controller.endLife());
        std::ifstream kept(path("Mathkeys.plist.unreadable"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.file);
        NBMathKeyController reread;
        // An empty bundled path shows that the rewritten user file now reads fully on its own,
        // with the same number of keys.
        reread.beginLife(path("Mathkeys.plist"), "");
        EXPECT_FALSE(reread.partlyReadFile());
        EXPECT_EQ(reread.keystrokeReplacements().size(), controller.keystrokeReplacements().size());
    }
}

// When neither file exists, the list stays empty and the warning reaches the diagnostics that
// CapturedDiagnostics gathers.
TEST_F(MathKeyFiles, NoListAnywhereLogsAndLeavesTheListEmpty) {
    CapturedDiagnostics log;
    NBMathKeyController controller;
    controller.beginLife(path("Mathkeys.plist"), path("missing.plist"));
    EXPECT_TRUE(controller.keystrokeReplacements().empty());
    EXPECT_TRUE(log.contains("Warning! No Default Mathkeys Datasource in the Bundle!"));
}

// Modifier symbols come first, Control before Command, followed by the key's character in
// capitals.
TEST(MathKeyRepresentation, ModifiersInTheirOrderThenTheKey) {
    EXPECT_EQ(NBMathKey(keyEvent(NBEventModifierFlagOption, u"p")).stringValue(), u"\u2325P");
    EXPECT_EQ(NBMathKey(keyEvent(NBEventModifierFlagControl | NBEventModifierFlagCommand, u"x"))
                  .stringValue(),
              u"\u2303\u2318X");
}

}  // namespace

// The desktop text shows Command as Ctrl, Option as Alt and Control as Meta, in the order Ctrl,
// Alt, Meta, Shift. A space key reads Space, and an event with no character gives empty text.
TEST(MathKeyText, CombinationsShowWithTheDesktopsNamesWhileTheBitsStay) {
    const std::vector<std::pair<NBKeyEvent, std::u16string>> cases = {
        {keyEvent(NBEventModifierFlagOption, u"p"), u"Alt+P"},
        {keyEvent(NBEventModifierFlagCommand | NBEventModifierFlagOption, u"k"), u"Ctrl+Alt+K"},
        {keyEvent(NBEventModifierFlagControl | NBEventModifierFlagOption, u"r"), u"Alt+Meta+R"},
        {keyEvent(NBEventModifierFlagOption | NBEventModifierFlagShift, u"8"), u"Alt+Shift+8"},
        {keyEvent(NBEventModifierFlagOption, u" "), u"Alt+Space"},
        {keyEvent(NBEventModifierFlagOption, u""), u""},
    };
    for (const auto& [event, text] : cases) {
        EXPECT_EQ(NBMathKey::desktopKeyStrokeText(event), text);
        NBMathKey key;
        key.setEvent(event);
        // The stored form keeps the design's symbols.
        EXPECT_EQ(key.event().modifierFlags, event.modifierFlags);
        EXPECT_EQ(key.desktopStringValue(), text);
    }
}

namespace {

// Alt and a letter opens the menu marked with that letter; any other combination opens none.
TEST(MathKeyMenus, OnlyAltAndAMenusLetterOpensAMenu) {
    // A letter's position in this string is the menu index expected back: f gives 0, v gives 3, h
    // gives 5.
    const std::u16string letters = u"feovwh";
    // Only Option with one letter from the list opens a menu, and Caps Lock is ignored. Shift,
    // Command, Control, no modifier, two characters or none all give nullopt.
    const struct {
        NBKeyEvent event;
        std::optional<size_t> menu;
    } rows[] = {
        {keyEvent(NBEventModifierFlagOption, u"v"), 3},
        {keyEvent(NBEventModifierFlagOption, u"f"), 0},
        {keyEvent(NBEventModifierFlagOption, u"h"), 5},
        // Caps Lock gives the capital: still the menu's key.
        {keyEvent(NBEventModifierFlagOption | NBEventModifierFlagCapsLock, u"V"), 3},
        {keyEvent(NBEventModifierFlagOption, u"p"), std::nullopt},
        {keyEvent(NBEventModifierFlagOption, u"r"), std::nullopt},
        {keyEvent(NBEventModifierFlagOption | NBEventModifierFlagShift, u"V"), std::nullopt},
        {keyEvent(NBEventModifierFlagOption | NBEventModifierFlagCommand, u"v"), std::nullopt},
        {keyEvent(NBEventModifierFlagOption | NBEventModifierFlagControl, u"v"), std::nullopt},
        {keyEvent(NBEventModifierFlagCommand, u"v"), std::nullopt},
        {keyEvent(0, u"v"), std::nullopt},
        {keyEvent(NBEventModifierFlagOption, u"vw"), std::nullopt},
        {keyEvent(NBEventModifierFlagOption, u""), std::nullopt},
    };
    // The message prints the flags and characters of a failing row, since the unnamed row type has
    // no PrintTo.
    for (const auto& row : rows)
        EXPECT_EQ(NBMenuOpenedByKeyEvent(row.event, letters), row.menu)
            << row.event.modifierFlags << " "
            << std::string(row.event.charactersIgnoringModifiers.begin(),
                           row.event.charactersIgnoringModifiers.end());
}

}  // namespace
