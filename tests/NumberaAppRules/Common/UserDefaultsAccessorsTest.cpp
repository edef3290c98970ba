/*
 * Tests of NBUserDefaultsController's readers and writers. valueForKey converts a stored value to
 * the type of the key's registered default, and falls back to that default where the stored value
 * cannot be converted. For an unregistered key it answers the stored value as it is. Parameterized
 * tables check each named bool and integer accessor against its own key through a store that keeps
 * only text, so every read must parse text; where a setter exists, its write is read back. The
 * last tests cover the text accessors, the first-launch rule and the shared instance's start-up
 * registration of resource defaults, separators and interface font.
 */
#include "AppRulesTestSupport.h"
#include "NBLocalizationHelper.h"
#include "NBStringsTable.h"
#include "NBUserDefaultsController.h"
#include "PlatformTestSupport.h"
#include "ResourceBundle.h"

namespace {

using Controller = NBUserDefaultsController;

// One conversion case. registered fixes the key's type; stored, when present, is written raw to
// the store; expected is what valueForKey must answer.
struct CoercionRow {
    const char* name;
    SettingsValue registered;
    std::optional<SettingsValue> stored;
    SettingsValue expected;
};

class Coercion : public SettingsTest, public ::testing::WithParamInterface<CoercionRow> {};

TEST_P(Coercion, StoredValuesAreReadAsTheRegisteredType) {
    const CoercionRow& row = GetParam();
    // The default is registered before anything is stored, so the stored value is always read
    // against a known type.
    Controller::registerDefaults({{"Key", row.registered}});
    if (row.stored) Settings::standard()->setObject("Key", *row.stored);
    EXPECT_EQ(Controller::valueForKey("Key"), row.expected);
}

const std::u16string kText = u"text";

// Bools: "false" gives false, "YES" and "1" give true, and 0 gives false, while "banana" keeps the
// registered true. Integers: " 7 " is trimmed to 7, "12.7" reads as 12 and true as 1, while "ten",
// empty text and 1e300, which no int64 holds, keep the default 10. Text takes the integer 5 as "5"
// but ignores a bool, and a list is never built from text.
INSTANTIATE_TEST_SUITE_P(
    Rows, Coercion,
    ::testing::Values(
        CoercionRow{"NothingStored", true, std::nullopt, true},
        CoercionRow{"BoolFromFalseText", true, std::u16string(u"false"), false},
        CoercionRow{"BoolFromYesText", false, std::u16string(u"YES"), true},
        CoercionRow{"BoolFromNumberText", false, std::u16string(u"1"), true},
        CoercionRow{"BoolFromZero", true, int64_t{0}, false},
        CoercionRow{"BoolFromGarbage", true, std::u16string(u"banana"), true},
        CoercionRow{"BoolFromList", false, std::vector<std::u16string>{u"a"}, false},
        CoercionRow{"IntegerFromText", int64_t{10}, std::u16string(u"12"), int64_t{12}},
        CoercionRow{"IntegerFromPaddedText", int64_t{10}, std::u16string(u" 7 "), int64_t{7}},
        CoercionRow{"IntegerFromDecimalText", int64_t{10}, std::u16string(u"12.7"), int64_t{12}},
        CoercionRow{"IntegerFromBool", int64_t{10}, true, int64_t{1}},
        CoercionRow{"IntegerFromGarbage", int64_t{10}, std::u16string(u"ten"), int64_t{10}},
        CoercionRow{"IntegerFromHugeReal", int64_t{10}, 1e300, int64_t{10}},
        CoercionRow{"IntegerFromEmptyText", int64_t{10}, std::u16string(u""), int64_t{10}},
        CoercionRow{"RealFromText", 0.5, std::u16string(u"0.25"), 0.25},
        CoercionRow{"RealFromGarbage", 0.5, std::u16string(u"x"), 0.5},
        CoercionRow{"TextFromText", std::u16string(u"."), std::u16string(u","),
                    std::u16string(u",")},
        CoercionRow{"TextFromInteger", std::u16string(u"."), int64_t{5}, std::u16string(u"5")},
        CoercionRow{"TextFromBool", std::u16string(u"."), true, std::u16string(u".")},
        CoercionRow{"ListFromText", std::vector<std::u16string>{u"a"}, std::u16string(u"b"),
                    std::vector<std::u16string>{u"a"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no registration, the key reads nullopt until something is stored. After that the stored
// text comes back unchanged, while integerForKey still parses it to 12.
TEST_F(SettingsTest, UnregisteredKeysAnswerWhatIsStored) {
    EXPECT_EQ(Controller::valueForKey("Unknown"), std::nullopt);
    Settings::standard()->setObject("Unknown", std::u16string(u"12"));
    EXPECT_EQ(Controller::valueForKey("Unknown"), SettingsValue(std::u16string(u"12")));
    EXPECT_EQ(Controller::integerForKey("Unknown"), 12);
    EXPECT_EQ(Controller::stringForKey("Missing"), std::nullopt);
}

// Each accessor reads and writes its own key, through a store that keeps only text.
struct BoolAccessor {
    const char* key;
    bool (*get)();
    // nullptr where the controller offers no setter for the key; the test then checks reading
    // only.
    void (*set)(bool);
};

class BoolAccessors : public SettingsTest, public ::testing::WithParamInterface<BoolAccessor> {};

TEST_P(BoolAccessors, ReadAndWriteTheirKey) {
    const BoolAccessor& accessor = GetParam();
    // TextSettings keeps every value as text, so the getter must parse "true", and a set false
    // must land in the store as the text "false".
    install(std::make_shared<TextSettings>());
    // Registered false, so the first read shows the default before anything is stored.
    Controller::registerDefaults({{accessor.key, false}});
    EXPECT_FALSE(accessor.get());
    Settings::standard()->setObject(accessor.key, std::u16string(u"true"));
    EXPECT_TRUE(accessor.get());
    if (accessor.set) {
        accessor.set(false);
        EXPECT_FALSE(accessor.get());
        EXPECT_EQ(Settings::standard()->objectForKey(accessor.key),
                  SettingsValue(std::u16string(u"false")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BoolAccessors,
    ::testing::Values(
        BoolAccessor{NBShowWelcomeWindowOnLaunch, &Controller::showsWelcomeWindowOnLaunch, nullptr},
        BoolAccessor{NBWantsNewDocumentOnLaunch, &Controller::wantsNewDocumentOnLaunch, nullptr},
        BoolAccessor{NBTutorialHasRun, &Controller::tutorialHasRun, &Controller::setTutorialHasRun},
        BoolAccessor{NBSuppressSaveAlert, &Controller::suppressesSaveDocumentAlert,
                     &Controller::setSuppressesSaveDocumentAlert},
        BoolAccessor{NBNumberLineVisible, &Controller::lineNumbersVisible,
                     &Controller::setLineNumbersVisible},
        BoolAccessor{NBStatisticsBarVisible, &Controller::statisticsBarVisible,
                     &Controller::setStatiticsBarVisible},
        BoolAccessor{NBFormattingBarVisible, &Controller::formattingBarVisible,
                     &Controller::setFormattingBarVisible},
        BoolAccessor{NBSyntaxColoringEnabled, &Controller::syntaxColouringEnabled, nullptr},
        BoolAccessor{NBDeveloperMode, &Controller::isInDeveloperMode, nullptr},
        BoolAccessor{NBDownloadsPreReleaseBuilds, &Controller::downloadsPreReleaseBuilds, nullptr}),
    [](const auto& info) { return std::string(info.param.key); });

struct IntegerAccessor {
    const char* key;
    int64_t (*get)();
    void (*set)(int64_t);
};

class IntegerAccessors : public SettingsTest,
                         public ::testing::WithParamInterface<IntegerAccessor> {};

TEST_P(IntegerAccessors, ReadAndWriteTheirKey) {
    const IntegerAccessor& accessor = GetParam();
    install(std::make_shared<TextSettings>());
    Controller::registerDefaults({{accessor.key, int64_t{0}}});
    // "2" parses to 2. "two" cannot be parsed, so the registered 0 is answered instead.
    Settings::standard()->setObject(accessor.key, std::u16string(u"2"));
    EXPECT_EQ(accessor.get(), 2);
    Settings::standard()->setObject(accessor.key, std::u16string(u"two"));
    EXPECT_EQ(accessor.get(), 0);
    if (accessor.set) {
        accessor.set(7);
        EXPECT_EQ(accessor.get(), 7);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, IntegerAccessors,
    ::testing::Values(
        IntegerAccessor{NBNumberOfLaunches, &Controller::numberOfLaunches, nullptr},
        IntegerAccessor{NBContentLanguage, &Controller::contentLanguage,
                        &Controller::setContentLanguage},
        IntegerAccessor{NBDefaultTrigMode, &Controller::defaultTrionometryMode, nullptr},
        IntegerAccessor{NBNotationStyle, &Controller::notationStyle, nullptr},
        IntegerAccessor{NBUnitMeasurementSystem, &Controller::unitMeasurementSystem, nullptr},
        IntegerAccessor{NBDataStorageUnitPrefixType, &Controller::dataStorageUnitPrefixType,
                        nullptr}),
    [](const auto& info) { return std::string(info.param.key); });

TEST_F(SettingsTest, TextAccessorsReadTheirKeys) {
    // A base currency registered as empty text reads as empty, and the setter writes its text to
    // the store. Both separators answer whatever text is stored, overriding their registered
    // values.
    Controller::registerDefaults({{NBBaseCurrency, std::u16string()},
                                  {NBDecimalPointSign, std::u16string(u".")},
                                  {NBThousandsSeperatorSign, std::u16string(u",")}});
    EXPECT_EQ(Controller::baseCurrencyCode(), u"");
    Controller::setBaseCurrencyCode(u"EUR");
    EXPECT_EQ(Controller::baseCurrencyCode(), u"EUR");
    EXPECT_EQ(Settings::standard()->objectForKey(NBBaseCurrency),
              SettingsValue(std::u16string(u"EUR")));
    Settings::standard()->setObject(NBDecimalPointSign, std::u16string(u","));
    Settings::standard()->setObject(NBThousandsSeperatorSign, std::u16string(u"'"));
    EXPECT_EQ(Controller::decimalIndicator(), u",");
    EXPECT_EQ(Controller::thousandsSeparator(), u"'");
}

TEST_F(SettingsTest, FirstLaunchIsTheLaunchCountedOnce) {
    // isFirstLaunch holds only while the count is exactly 1; the counts 0 and 2 both answer false.
    Controller::registerDefaults({{NBNumberOfLaunches, int64_t{0}}});
    EXPECT_FALSE(Controller::isFirstLaunch());
    Settings::standard()->setObject(NBNumberOfLaunches, int64_t{1});
    EXPECT_TRUE(Controller::isFirstLaunch());
    Settings::standard()->setObject(NBNumberOfLaunches, int64_t{2});
    EXPECT_FALSE(Controller::isFirstLaunch());
}

// The one test of the process-wide instance: it registers the resource's defaults, the
// locale's separators and the font the interface language needs, and counts launches.
TEST_F(SettingsTest, SharedInstanceRegistersTheResourceAndTheInterfaceFont) {
    // The temporary bundle supplies a defaults resource and a ja strings table whose example
    // string is what the font provider should be asked about.
    TemporaryFolder bundle;
    bundle.write("Defaults.plist",
                 "<plist version=\"1.0\"><dict><key>NBNotationThreshold</key><integer>12</integer>"
                 "<key>NBNumberOfLaunches</key><integer>0</integer></dict></plist>");
    bundle.write("ja.lproj/Localizable.strings",
                 "<plist version=\"1.0\"><dict><key>Language Example String</key>"
                 "<string>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</string></dict></plist>");
    // The main bundle, the preferred language and a cleared strings cache must be in place before
    // sharedInstance is first built, because building it does the registration. They are undone at
    // the end so later tests do not see them.
    ResourceBundle::setMain(std::make_shared<ResourceBundle>(bundle.path()));
    ResourceBundle::setPreferredLanguages({"ja"});
    NBStringsTable::clearCache();
    Controller::setResourcesFolder(bundle.path());
    std::u16string askedFor;
    // The provider records the example it is given and answers a font description. The controller
    // stores that description under NBDefaultFont and reports it.
    Controller::setDefaultFontProvider([&askedFor](const std::u16string& example) {
        askedFor = example;
        return std::optional<std::u16string>(u"Noto Sans CJK JP,16");
    });

    CapturedDiagnostics diagnostics;
    Controller& controller = Controller::sharedInstance();
    EXPECT_EQ(&controller, &Controller::sharedInstance());
    EXPECT_EQ(askedFor, u"\u65E5\u672C\u8A9E");
    EXPECT_EQ(Controller::stringForKey(NBDefaultFont), u"Noto Sans CJK JP,16");
    EXPECT_TRUE(diagnostics.contains("Default font set to Noto Sans CJK JP,16"));
    // 12 comes from the bundle's Defaults.plist, and the decimal sign is registered from the
    // locale although the resource has none.
    EXPECT_EQ(Controller::integerForKey(NBNotationThreshold), 12);
    EXPECT_TRUE(Controller::valueForKey(NBDecimalPointSign).has_value());

    // The resource registers 0 launches, so the first beginLife makes the count 1, which is the
    // first launch. After endLife, a second beginLife makes 2.
    controller.beginLife();
    EXPECT_TRUE(Controller::isFirstLaunch());
    controller.endLife();
    controller.beginLife();
    EXPECT_EQ(Controller::numberOfLaunches(), 2);
    EXPECT_FALSE(Controller::isFirstLaunch());

    Controller::setDefaultFontProvider(nullptr);
    ResourceBundle::setMain(nullptr);
    ResourceBundle::setPreferredLanguages({});
    NBStringsTable::clearCache();
}

}  // namespace
