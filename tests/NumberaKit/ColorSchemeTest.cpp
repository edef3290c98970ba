// The colour scheme: colour files read and laid over each other, saved back, turned into CSS
// and into the export style; the authored default colours read well on white.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "KitTestSupport.h"
#include "NBColorController.h"
#include "NBColorManager.h"
#include "NBPaths.h"
#include "NotificationCenter.h"

namespace {

// Builds one colour entry as plist XML. The components go in as strings and are copied into the
// real elements as written. An empty identifier leaves out the identifier key, and the test below
// reads such an entry back under "Undefined".
std::string colorEntry(const std::string& identifier, const std::string& r, const std::string& g,
                       const std::string& b, const std::string& a = "1") {
    std::string entry = "<dict>";
    if (!identifier.empty()) entry += "<key>identifier</key><string>" + identifier + "</string>";
    entry += "<key>redComponent</key><real>" + r + "</real><key>greenComponent</key><real>" + g +
             "</real><key>blueComponent</key><real>" + b +
             "</real><key>alphaComponent</key><real>" + a + "</real></dict>";
    return entry;
}

// Wraps the entries in a property list whose NBColors key holds an array. Each entry is spliced in
// as written, so a test can put a non-dictionary element such as a string among the colours.
std::string colorFile(const std::vector<std::string>& entries) {
    std::string file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>NBColors</key><array>";
    for (const std::string& entry : entries) file += entry;
    return file + "</array></dict></plist>";
}

// The expected CSS form of one colour; std::nullopt where the colour has no hex form.
struct HexCase {
    NSColor color;
    std::optional<std::string> hex;
};

TEST(ColorScheme, CssHexStringClampsAndCuts) {
    // Each channel is scaled by 255, clamped to 0..255 and truncated, for example 0.2, 0.4, 0.6
    // gives 51, 102, 153, which is #336699. The NaN case expects 00, +infinity clamps to ff and
    // -infinity to 00. A colour in the Other space expects no string at all.
    const HexCase cases[] = {
        {NSColor::colorWithCalibratedRed(1, 0, 0, 1), "#ff0000"},
        {NSColor::colorWithCalibratedWhite(0.5, 1), "#7f7f7f"},          // 127.5 cut to 127
        {NSColor::colorWithCalibratedRed(0.2, 0.4, 0.6, 1), "#336699"},  // 51, 102, 153
        {NSColor::colorWithCalibratedRed(1.7, -0.3, 2, 1), "#ff00ff"},   // clamped
        {NSColor::colorWithCalibratedRed(NAN, INFINITY, -INFINITY, 1), "#00ff00"},
        {NSColor{NSColor::ColorSpace::DeviceWhite, 0, 0, 0, 1, 1.0}, "#ffffff"},
        {NSColor{NSColor::ColorSpace::DeviceRGB, 0, 0, 1.0 / 255 * 16, 1, 0}, "#000010"},
        {NSColor{NSColor::ColorSpace::Other, 1, 1, 1, 1, 1}, std::nullopt},
    };
    for (const HexCase& c : cases) {
        std::optional<std::u16string> hex = c.color.cssHexString();
        // Converts to UTF-8 inside the optional, so the cases with no hex form compare as
        // std::nullopt against std::nullopt.
        EXPECT_EQ(hex ? std::optional<std::string>(NKUTF8(*hex)) : std::nullopt, c.hex);
    }
}

// The user file overrides a default that shares its identifier. Only that override posts
// NBColorDidChange. MyColor exists only in the user file and posts nothing, and neither does a
// default the user file leaves alone.
TEST(ColorScheme, UserFileReplacesDefaultsAndPostsOncePerColour) {
    TemporaryFolder folder;
    folder.write("defaults.plist", colorFile({colorEntry("NBNumbersSyntaxColor", "0", "0", "1"),
                                              colorEntry("NBWordsSyntaxColor", "0", "1", "0"),
                                              colorEntry("", "0.5", "0.5", "0.5")}));
    folder.write("user.plist", colorFile({colorEntry("NBNumbersSyntaxColor", "1", "0", "0"),
                                          colorEntry("MyColor", "0.25", "0", "0")}));
    NBColorManager manager;
    std::vector<std::u16string> changed;
    // The observer is registered before beginLife and filtered on this manager as sender, so
    // `changed` holds only what loading the two files posts.
    NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        NBColorDidChange, &manager, nullptr, [&](const NSNotification& note) {
            changed.push_back(*note.objectAs<std::shared_ptr<NBColor>>()->identifier());
        });
    NBColorController controller(&manager);
    controller.beginLife(folder.file("defaults.plist"), folder.file("user.plist"));
    // Removed at once, because the block captures the local `changed` by reference.
    NotificationCenter::defaultCenter().removeObserver(observer);

    EXPECT_EQ(changed, std::vector<std::u16string>{u"NBNumbersSyntaxColor"});
    EXPECT_EQ(manager.colorForIdentifier(u"NBNumbersSyntaxColor"),
              NSColor::colorWithCalibratedRed(1, 0, 0, 1));
    EXPECT_EQ(manager.colorForIdentifier(u"NBWordsSyntaxColor"),
              NSColor::colorWithCalibratedRed(0, 1, 0, 1));
    EXPECT_EQ(manager.colorForIdentifier(u"Undefined"),
              NSColor::colorWithCalibratedRed(0.5, 0.5, 0.5, 1));
    EXPECT_TRUE(manager.colorForIdentifier(u"MyColor").has_value());
    // Syntax colours in neither file are black and persistent.
    for (const std::u16string& id : NBColorController::syntaxColoringColorIdentifiers())
        ASSERT_TRUE(manager.colorForIdentifier(id).has_value());
    EXPECT_EQ(manager.colorForIdentifier(u"NBLabelsSyntaxColor"), NSColor::blackColor());
    // 2 defaults + 1 undefined + MyColor + 8 missing syntax colours.
    EXPECT_EQ(manager.dataSource().size(), 12u);
}

TEST(ColorScheme, SavedColoursReadBack) {
    TemporaryFolder folder;
    NBColorManager manager;
    NBColorController controller(&manager);
    // With no defaults file, the life loads from and saves to Colors.plist alone.
    controller.beginLife(std::nullopt, folder.file("Colors.plist"));
    manager.setColor(NSColor::colorWithCalibratedRed(0.25, 0.5, 0.75, 1), u"NBUnitsSyntaxColor",
                     true);
    manager.setColor(NSColor::colorWithCalibratedWhite(0.5, 1), u"Scratch", false);
    // endLife writes the file. Reread, it holds 10 entries: the ten syntax colours (one set here,
    // the rest filled in black) without the non-persistent Scratch.
    controller.endLife();

    NBColorManager reread;
    ASSERT_TRUE(reread.loadColorsFromPath(folder.file("Colors.plist")));
    EXPECT_EQ(reread.dataSource().size(), 10u);  // the non-persistent colour is not saved
    EXPECT_EQ(reread.colorForIdentifier(u"NBUnitsSyntaxColor"),
              NSColor::colorWithCalibratedRed(0.25, 0.5, 0.75, 1));
    EXPECT_FALSE(reread.colorForIdentifier(u"Scratch").has_value());
    EXPECT_NE(folder.read("Colors.plist").find("NBVersionInfo"), std::string::npos);
}

// Three unusable inputs: bytes that are not a property list, an NBColors value that is not an
// array, and no file at all. Each goes through both loaders, and the colour set beforehand must
// survive as the only entry.
TEST(ColorScheme, UnreadableFilesLogAndKeepTheColours) {
    TemporaryFolder folder;
    folder.write("garbage.plist", "\x01\x02 not a property list <<<");
    folder.write("noarray.plist",
                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>NBColors</key>"
                 "<string>x</string></dict></plist>");
    NBColorManager manager;
    manager.setColor(NSColor::colorWithCalibratedRed(0, 0, 1, 1), u"NBNumbersSyntaxColor", true);
    // Captured before the loop, so a warning from any of the three files satisfies the check
    // below.
    LogCapture log;
    for (const char* name : {"garbage.plist", "noarray.plist", "missing.plist"}) {
        EXPECT_FALSE(manager.loadColorsFromPath(folder.file(name)));
        manager.loadDefaultsFromPath(folder.file(name));
    }
    EXPECT_TRUE(log.contains("Warning: Could not load any colors from"));
    ASSERT_EQ(manager.dataSource().size(), 1u);
    EXPECT_EQ(manager.colorForIdentifier(u"NBNumbersSyntaxColor"),
              NSColor::colorWithCalibratedRed(0, 0, 1, 1));
}

// A colour file of the wrong shape, or with an entry that is not a colour: what can be read is
// used, and the file is kept whole beside the one the end of the life writes.
TEST(ColorScheme, AFileNotReadEntirelyIsKeptAsideBeforeTheColoursAreSaved) {
    // Two partly readable shapes. In the first, NBColors is not an array. In the second, the array
    // holds one good colour and then a non-dictionary element.
    const std::string shapes[] = {
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>NBColors</key>"
        "<string>x</string></dict></plist>",
        colorFile({colorEntry("NBUnitsSyntaxColor", "0.25", "0.5", "0.75"), "<string>x</string>"})};
    for (const std::string& mine : shapes) {
        SCOPED_TRACE(mine);
        TemporaryFolder folder;
        folder.write("Colors.plist", mine);
        NBColorManager manager;
        NBColorController controller(&manager);
        controller.beginLife(std::nullopt, folder.file("Colors.plist"));
        // The controller records which file it could not fully read, and the file on disk is left
        // untouched until endLife.
        EXPECT_EQ(controller.partlyReadFile(), folder.file("Colors.plist"));
        EXPECT_EQ(folder.read("Colors.plist"), mine) << "untouched while the colours are in use";
        controller.endLife();
        // At endLife, the original bytes are copied aside under the .unreadable suffix. A readable
        // file with the ten syntax colours then replaces Colors.plist.
        EXPECT_EQ(folder.read("Colors.plist.unreadable"), mine);
        NBColorManager reread;
        ASSERT_TRUE(reread.loadColorsFromPath(folder.file("Colors.plist")));
        EXPECT_EQ(reread.dataSource().size(), 10u);
    }
    // A whole file is written over in place, and the next life finds nothing to keep.
    TemporaryFolder folder;
    folder.write("Colors.plist",
                 colorFile({colorEntry("NBUnitsSyntaxColor", "0.25", "0.5", "0.75")}));
    NBColorManager manager;
    NBColorController controller(&manager);
    controller.beginLife(std::nullopt, folder.file("Colors.plist"));
    // A file read completely is not recorded, so endLife writes no .unreadable copy.
    EXPECT_FALSE(controller.partlyReadFile());
    controller.endLife();
    EXPECT_FALSE(std::filesystem::exists(folder.file("Colors.plist.unreadable")));
}

TEST(ColorScheme, NewComponentsShareOneUndefinedEntry) {
    NBColorManager manager;
    manager.setColor(NSColor::colorWithCalibratedRed(0.1, 0.2, 0.3, 1), u"Known", true);
    // Components matching a stored colour return that colour without adding an entry.
    EXPECT_EQ(manager.colorWithRedGreenBlueAlpha(0.1, 0.2, 0.3, 1),
              NSColor::colorWithCalibratedRed(0.1, 0.2, 0.3, 1));
    EXPECT_EQ(manager.dataSource().size(), 1u);
    // Each unmatched set of components overwrites one shared non-persistent "Undefined" entry. Two
    // calls leave the count at 2, holding the later 0.7, 0.5, 0.5.
    manager.colorWithRedGreenBlueAlpha(0.5, 0.5, 0.5, 1);
    manager.colorWithRedGreenBlueAlpha(0.7, 0.5, 0.5, 1);
    ASSERT_EQ(manager.dataSource().size(), 2u);
    EXPECT_EQ(manager.colorForIdentifier(u"Undefined"),
              NSColor::colorWithCalibratedRed(0.7, 0.5, 0.5, 1));
    // Index 1 relies on the Undefined entry being appended after Known.
    EXPECT_FALSE(manager.dataSource()[1]->isPersistant());
}

TEST(ColorScheme, SyntaxColoursBecomeTheExportStyle) {
    NBColorManager manager;
    manager.setColor(NSColor::colorWithCalibratedRed(1, 0, 0, 1), u"NBNumbersSyntaxColor", true);
    manager.setColor(NSColor::colorWithCalibratedRed(0, 0.2, 0, 1), u"NBOperatorsSyntaxColor",
                     true);
    manager.setColor(NSColor::colorWithCalibratedRed(1.5, 0.5, -1, 1), u"NBUnitsSyntaxColor", true);
    manager.setColor(NSColor::colorWithCalibratedWhite(0.2, 1), u"NBFunctionsSyntaxColor", true);
    manager.setColor(NSColor{NSColor::ColorSpace::Other, 1, 1, 1, 1, 1}, u"NBWordsSyntaxColor",
                     true);
    manager.setColor(NSColor::colorWithCalibratedRed(0, 0, 1, 1), u"NBCommentsSyntaxColor", true);
    manager.setColor(NSColor::colorWithCalibratedRed(0, 1, 1, 1), u"NBConstantsSyntaxColor", true);
    manager.setColor(NSColor::colorWithCalibratedRed(1, 1, 0, 1), u"NBHeadingsSyntaxColor", true);
    // The operator colour 0.2 becomes 51, which is 0x33, so #003300. The unit colour clamps to ff,
    // 7f, 00. The word colour has no hex form, and the bracket colour was never set, so both fall
    // back to #000000.
    auto style = NBColorController::htmlStyleForColorManager(manager);
    EXPECT_EQ(style->numberColor(), u"#ff0000");
    EXPECT_EQ(style->operatorColor(), u"#003300");
    EXPECT_EQ(style->unitColor(), u"#ff7f00");
    EXPECT_EQ(style->functionColor(), u"#333333");
    EXPECT_EQ(style->wordColor(), u"#000000");     // no CSS form
    EXPECT_EQ(style->bracketColor(), u"#000000");  // missing
    EXPECT_EQ(style->inlineCommentColor(), u"#0000ff");
    EXPECT_EQ(style->variableColor(), u"#00ffff");
    // Headings and labels never reach the style; title and comment colours keep defaults.
    EXPECT_EQ(style->documentTitleColor(), std::nullopt);
    // The leftward comment colour keeps a short default that no set colour changes. The headings
    // colour was set above yet reaches no field of the style.
    EXPECT_EQ(style->leftwardsCommentColor(), u"#555");
    // The CSS text carries the unit colour in its span.unit rule, laid out exactly as this search
    // string.
    EXPECT_NE(NKUTF8(style->cssString()).find("span.unit {  color: #ff7f00; }"), std::string::npos);
}

// WCAG relative luminance, from its definition.
double luminance(double r, double g, double b) {
    // Linearises an sRGB channel: below the 0.03928 knee it is a straight scale, above it a 2.4
    // power curve.
    auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

TEST(ColorScheme, AuthoredDefaultsAreTheTenSyntaxColoursReadableOnWhite) {
    NBColorManager manager;
    // Reads the colours shipped in the source tree's Resources folder. The file must hold exactly
    // the ten syntax colours and nothing else.
    manager.loadDefaultsFromPath(sourceDirectory() + "/Resources/Colors.plist");
    ASSERT_EQ(manager.dataSource().size(), 10u);
    for (const std::u16string& id : NBColorController::syntaxColoringColorIdentifiers()) {
        std::optional<NSColor> color = manager.colorForIdentifier(id);
        ASSERT_TRUE(color.has_value()) << NKUTF8(id);
        EXPECT_EQ(color->alphaComponent, 1);
        // Contrast against white of at least 4.5:1.
        const double contrast =
            1.05 /
            (luminance(color->redComponent, color->greenComponent, color->blueComponent) + 0.05);
        EXPECT_GE(contrast, 4.5) << NKUTF8(id);
    }
}

TEST(ColorScheme, PreviewDataFolderIsMadeInTheDataFolder) {
    TemporaryFolder folder;
    // The quicklook-data folder is created inside the given folder, which is created too, and its
    // path is returned.
    const std::string path = NBPaths::quicklookDataFolderInFolder(folder.file("Numbera"));
    EXPECT_EQ(path, folder.file("Numbera/quicklook-data"));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    folder.write("file", "x");
    LogCapture log;
    // When the parent is a regular file, the directory cannot be made. The call logs an error and
    // still returns the path it would have used.
    EXPECT_EQ(NBPaths::quicklookDataFolderInFolder(folder.file("file")),
              folder.file("file/quicklook-data"));
    EXPECT_TRUE(log.contains("Error creating directory"));
}

}  // namespace
