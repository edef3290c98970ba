/*
 * Tests of NBUserDefaultsController::migratePreferences, which reads two older settings files from
 * a temporary folder and moves their contents into the current settings. A first-generation file
 * is used only when it is a dictionary whose version entry reads as an accepted number; the
 * accepted cases here lie from 141 to 149, and 140 and 150 are ignored. When it is used, its true
 * switches are copied under the new keys and its custom constants are evaluated into global
 * variables, and the file itself stays. A second-generation file is copied key by key and deleted
 * only once the settings can be saved. Each test writes the files, calls migrate() and then checks
 * the settings and the variables manager.
 */
#include "AppRulesTestSupport.h"
#include "CoreTestSupport.h"
#include "NBUserDefaultsController.h"
#include "NCEvaluator.h"
#include "NCVariable.h"
#include "NCVariableList.h"
#include "NCWordOperatorList.h"
#include "NKVariablesManager.h"
#include "PlatformTestSupport.h"
#include "TestCaseNames.h"

namespace {

using Controller = NBUserDefaultsController;

// Builds a first-generation file whose version entry is the raw property-list element given, so a
// case can pass an integer, a text, a real or something that is no number at all. Three old
// switches are true, one of them written as the text YES, and SpacesForOperators is false. The
// extra text is spliced in just before the dictionary closes.
std::string firstGeneration(const std::string& version, const std::string& extra = "") {
    return "<plist version=\"1.0\"><dict><key>NumberaVersion</key>" + version +
           "<key>SaveDialogueBoxEnabled</key><true/>"
           "<key>AutoPreviousLine</key><true/>"
           "<key>DisplayLineNumberViewOnLaunch</key><string>YES</string>"
           "<key>SpacesForOperators</key><false/>" +
           extra + "</dict></plist>";
}

// Registers all four migrated switches as false, so any true read afterwards can only have come
// from migration.
class Migration : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        initFoundationConstants();
        Controller::registerDefaults({{NBSuppressSaveAlert, false},
                                      {NBAddTokenToNewLine, false},
                                      {NBNumberLineVisible, false},
                                      {NBAddSpacesAroundOperators, false}});
        // The evaluator computes each custom constant's answer. The variables manager starts with
        // an empty list, so a test can tell exactly which variables migration added.
        m_evaluator =
            std::make_shared<NCEvaluator>(nullptr, NCVariableList::listWithStandardVariables(),
                                          NCWordOperatorList::listWithStandardWordOperators());
        m_variables =
            std::make_shared<NKVariablesManager>(std::make_shared<NCVariableList>(), nullptr);
    }
    // Passes the paths of both generations in the temporary folder. A path whose file was never
    // written stands for a missing file, as MissingFilesChangeNothing relies on.
    void migrate() {
        Controller::migratePreferences(m_folder.file("com.orvantix.numbera.plist"),
                                       m_folder.file("com.orvantix.numbera2.plist"),
                                       m_variables.get(), m_evaluator.get());
    }
    // All three switches are registered false, so a true answer here means migration wrote at
    // least one of them.
    bool anySwitchMigrated() const {
        return Controller::suppressesSaveDocumentAlert() ||
               Controller::boolForKey(NBAddTokenToNewLine) || Controller::lineNumbersVisible();
    }
    TemporaryFolder m_folder;
    std::shared_ptr<NCEvaluator> m_evaluator;
    std::shared_ptr<NKVariablesManager> m_variables;
};

class MigratedVersions : public Migration, public ::testing::WithParamInterface<const char*> {};

TEST_P(MigratedVersions, CopyTheTrueSwitchesOnly) {
    m_folder.write("com.orvantix.numbera.plist", firstGeneration(GetParam()));
    migrate();
    // The old line-number switch holds the text YES rather than a bool, yet it still arrives as
    // true.
    EXPECT_TRUE(Controller::suppressesSaveDocumentAlert());
    EXPECT_TRUE(Controller::boolForKey(NBAddTokenToNewLine));
    EXPECT_TRUE(Controller::lineNumbersVisible());
    EXPECT_FALSE(Controller::boolForKey(NBAddSpacesAroundOperators));
    // A false switch is not written at all: the registered default keeps answering.
    EXPECT_EQ(Settings::standard()->objectForKey(NBAddSpacesAroundOperators), SettingsValue(false));
    // Migration leaves the first-generation file in place.
    EXPECT_TRUE(m_folder.exists("com.orvantix.numbera.plist"));
}

// A version given as an integer, a text or a real is accepted when its number is in range, so the
// real 147.0 counts like 147.
INSTANTIATE_TEST_SUITE_P(Versions, MigratedVersions,
                         ::testing::Values("<integer>141</integer>", "<integer>149</integer>",
                                           "<string>145</string>", "<real>147.0</real>"),
                         casesNamedBy([](const char* value) { return value; }));

class IgnoredVersions : public Migration, public ::testing::WithParamInterface<const char*> {};

// The extra constant checks that an ignored version skips the constants as well as the switches.
TEST_P(IgnoredVersions, MigrateNothing) {
    m_folder.write("com.orvantix.numbera.plist",
                   firstGeneration(GetParam(),
                                   "<key>CustomConstants</key><array><dict>"
                                   "<key>name</key><string>rate</string>"
                                   "<key>value</key><string>2</string>"
                                   "</dict></array>"));
    migrate();
    EXPECT_FALSE(anySwitchMigrated());
    EXPECT_EQ(m_variables->variableNamed(u"rate"), nullptr);
}

// 140 and 150 fall just outside the accepted numbers. The text "new", a bool and an array cannot
// be read as a version at all.
INSTANTIATE_TEST_SUITE_P(Versions, IgnoredVersions,
                         ::testing::Values("<integer>140</integer>", "<integer>150</integer>",
                                           "<string>new</string>", "<true/>", "<array/>"),
                         casesNamedBy([](const char* value) { return value; }));

// An array at the top has no version key, and "garbage" is no property list. Both are skipped
// without writing anything.
TEST_F(Migration, AFileWithoutVersionOrNotADictionaryIsSkipped) {
    m_folder.write("com.orvantix.numbera.plist",
                   "<plist version=\"1.0\"><array><integer>141</integer></array></plist>");
    migrate();
    EXPECT_FALSE(anySwitchMigrated());
    m_folder.write("com.orvantix.numbera.plist", "garbage");
    migrate();
    EXPECT_FALSE(anySwitchMigrated());
}

// Of the five entries, only a dictionary with both a name and a value that evaluates becomes a
// variable: rate (3*4) and third (1/8). The value "*" fails to evaluate and is reported with the
// quoted name. half has no value, and the bare string is no dictionary.
TEST_F(Migration, CustomConstantsBecomeGlobalVariablesWithTheirAnswers) {
    m_folder.write("com.orvantix.numbera.plist",
                   firstGeneration("<integer>145</integer>",
                                   "<key>CustomConstants</key><array>"
                                   "<dict><key>name</key><string>rate</string>"
                                   "<key>value</key><string>3*4</string></dict>"
                                   "<dict><key>name</key><string>broken</string>"
                                   "<key>value</key><string>*</string></dict>"
                                   "<dict><key>name</key><string>half</string></dict>"
                                   "<string>not a constant</string>"
                                   "<dict><key>name</key><string>third</string>"
                                   "<key>value</key><string>1/8</string></dict>"
                                   "</array>"));
    CapturedDiagnostics diagnostics;
    migrate();
    const auto rate = m_variables->variableNamed(u"rate");
    ASSERT_NE(rate, nullptr);
    // The variable keeps the evaluated answer, 12, and not the expression 3*4.
    EXPECT_EQ(rate->value(), u"12");
    EXPECT_TRUE(rate->enabled());
    EXPECT_EQ(rate->type(), 0);
    const auto third = m_variables->variableNamed(u"third");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->value(), u"0.125");
    EXPECT_EQ(m_variables->variableNamed(u"broken"), nullptr);
    EXPECT_EQ(m_variables->variableNamed(u"half"), nullptr);
    EXPECT_TRUE(diagnostics.contains("\"broken\""));
}

// Every key is copied, even SomethingOld, which has no registered default, and it keeps its
// integer type. The file is deleted afterwards.
TEST_F(Migration, TheSecondGenerationIsCopiedWholeThenDeleted) {
    m_folder.write("com.orvantix.numbera2.plist",
                   "<plist version=\"1.0\"><dict>"
                   "<key>NBNumberLineVisible</key><true/>"
                   "<key>NBBaseCurrency</key><string>CHF</string>"
                   "<key>SomethingOld</key><integer>4</integer>"
                   "</dict></plist>");
    migrate();
    EXPECT_TRUE(Controller::lineNumbersVisible());
    EXPECT_EQ(Controller::baseCurrencyCode(), u"CHF");
    EXPECT_EQ(Settings::standard()->objectForKey("SomethingOld"), SettingsValue(int64_t{4}));
    EXPECT_FALSE(m_folder.exists("com.orvantix.numbera2.plist"));
}

TEST_F(Migration, TheSecondGenerationStaysWhenTheSettingsCannotBeSaved) {
    auto settings = std::make_shared<TextSettings>();
    // A store that does not synchronize makes saving fail. The second-generation file must then
    // survive, and a diagnostic says it "is kept".
    settings->setSynchronizes(false);
    install(settings);
    m_folder.write("com.orvantix.numbera2.plist",
                   "<plist version=\"1.0\"><dict><key>NBNumberLineVisible</key><true/>"
                   "</dict></plist>");
    CapturedDiagnostics diagnostics;
    migrate();
    EXPECT_TRUE(m_folder.exists("com.orvantix.numbera2.plist"));
    EXPECT_TRUE(diagnostics.contains("is kept"));
}

// An unreadable second generation copies nothing and is not deleted.
TEST_F(Migration, AnUnreadableSecondGenerationIsLeftAlone) {
    m_folder.write("com.orvantix.numbera2.plist", "not a list");
    migrate();
    EXPECT_TRUE(m_folder.exists("com.orvantix.numbera2.plist"));
    EXPECT_FALSE(anySwitchMigrated());
}

// With neither file present, no switch is written and no variable is added.
TEST_F(Migration, MissingFilesChangeNothing) {
    migrate();
    EXPECT_FALSE(anySwitchMigrated());
    EXPECT_TRUE(m_variables->variables().empty());
}

}  // namespace
