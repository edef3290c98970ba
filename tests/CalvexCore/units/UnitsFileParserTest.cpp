// The units file parser over small hand-made files: loading on demand, prefixed variants,
// names, preferences and the refusal of malformed or self-referring entries.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "NCCompositeUnit.h"
#include "UnitsFileTestSupport.h"

namespace {

// Tests the units file parser on small property lists built in each test, written to a temporary
// file and read back with readUnitsFile. Helpers build the XML from a header, four SI prefixes, a
// Length category wrapping the given entries, and basic entries holding a factor and a singular
// name. Tests check the loaded units by identifier: their factors, names and aliases, plus the
// base-unit map and what the captured log records. They cover malformed and missing files,
// compositions loading their parts on demand, which prefixed variants appear, very short and
// case-sensitive names, values of the wrong type, self-referring compositions and preference
// aliases. Currency units are also read from the bundled localisation file.
const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";

// A prefixed unit gets an identifier such as "si+3-metre" from these exponents, and its factor is
// the prefix factor times the base factor: si+3-metre of a factor-1 metre has factor 1000.
std::string prefixesXML() {
    // Enough prefixes for the tests: milli, centi, kilo and mega.
    return "<key>SIPrefixes</key><array>"
           "<dict><key>exponent</key><integer>-3</integer><key>prefix</key><string>milli</string>"
           "<key>symbol</key><string>m</string><key>factor</key><string>0.001</string></dict>"
           "<dict><key>exponent</key><integer>-2</integer><key>prefix</key><string>centi</string>"
           "<key>symbol</key><string>c</string><key>factor</key><string>0.01</string></dict>"
           "<dict><key>exponent</key><integer>3</integer><key>prefix</key><string>kilo</string>"
           "<key>symbol</key><string>k</string><key>factor</key><string>1000</string></dict>"
           "<dict><key>exponent</key><integer>6</integer><key>prefix</key><string>mega</string>"
           "<key>symbol</key><string>M</string><key>factor</key><string>1000000</string></dict>"
           "</array>\n";
}

// Every entry is placed in the Length category. extra goes inside the top dictionary after Units
// and carries keys such as Base Units or Preferences.
std::string unitsFile(const std::string& units, const std::string& extra = "") {
    return std::string(kHeader) + prefixesXML() + "<key>Units</key><dict><key>Length</key><dict>" +
           units + "</dict></dict>" + extra + "</dict></plist>\n";
}

// more is placed inside the entry's dictionary, for keys such as symbol or SIPrefixExponents.
std::string basicEntry(const std::string& id, const std::string& factor,
                       const std::string& singular, const std::string& more = "") {
    return "<key>" + id + "</key><dict><key>factor</key><string>" + factor +
           "</string><key>singular</key><string>" + singular + "</string>" + more + "</dict>";
}

// Indexes units by identifier. If two units share an identifier, the later one replaces the
// earlier.
std::map<std::u16string, std::shared_ptr<NCUnit>> byIdentifier(const NCUnitsFile& file) {
    std::map<std::u16string, std::shared_ptr<NCUnit>> units;
    for (const auto& unit : file.units()) units[*unit->identifier()] = unit;
    return units;
}

// The temporary file lives until this function returns, and readUnitsFile reads it before then.
// Empty choices by default mean no preference is chosen.
std::shared_ptr<NCUnitsFile> load(const std::string& contents,
                                  const NCUnitsPreferenceChoices& choices = {}) {
    initFoundationConstants();
    TemporaryFile file(contents);
    return NCUnitsFileParser::readUnitsFile(file.path, "", "", choices);
}

// Three malformed inputs are tried: text that is not XML, a dictionary cut short, and a plist
// whose root is a string. Each must load no units and no base units and must log an opening error.
// A path that does not exist behaves the same way.
TEST(UnitsFileParserTest, AFileThatIsNotAPropertyListLoadsNothingAndSaysSo) {
    for (const std::string& contents :
         {std::string("this is not a property list"), std::string(kHeader) + "<key>Units</key>",
          std::string("<?xml version=\"1.0\"?><plist><string>x"
                      "</string></plist>")}) {
        CapturedUnitsLog log;
        auto file = load(contents);
        EXPECT_TRUE(file->units().empty()) << contents;
        EXPECT_TRUE(file->baseUnitIdentifiersByType().empty()) << contents;
        EXPECT_TRUE(log.contains("Error while opening units data: '")) << contents;
    }
    CapturedUnitsLog log;
    initFoundationConstants();
    auto missing = NCUnitsFileParser::readUnitsFile("/nonexistent/Units.plist", "", "", {});
    EXPECT_TRUE(missing->units().empty());
    EXPECT_TRUE(log.contains("Error while opening units data: '"));
}

// The load must give four units: a-speed, its parts metre and second, and si+3-metre. si+3-metre
// is created on demand with factor 1000 and the name "kilometre", and metre is recorded as the
// base unit for Length.
TEST(UnitsFileParserTest, CompositionsLoadTheirPartsOnDemandOnce) {
    // "a-speed" comes before its parts in key order and names a prefixed unit of a base
    // unit that has no SIPrefixes of its own.
    auto file = load(unitsFile(
        "<key>a-speed</key><dict><key>singular</key><string>zoom</string><key>composition</key>"
        "<dict><key>numerator</key><array><string>si+3-metre</string></array>"
        "<key>denominator</key><array><string>second</string></array></dict></dict>" +
            basicEntry("metre", "1", "metre") + basicEntry("second", "1", "second"),
        "<key>Base Units</key><dict><key>Length</key><string>metre</string></dict>"));
    auto units = byIdentifier(*file);
    EXPECT_EQ(file->units().size(), 4u);  // a-speed, metre, si+3-metre, second
    ASSERT_TRUE(units.count(u"si+3-metre"));
    EXPECT_EQ(utf8(std::static_pointer_cast<NCBasicUnit>(units[u"si+3-metre"])->factor()), "1000");
    EXPECT_EQ(utf8(units[u"si+3-metre"]->nameForFormat(NCUnitNameFormatName)), "kilometre");
    EXPECT_NE(std::dynamic_pointer_cast<NCCompositeUnit>(units[u"a-speed"]), nullptr);
    EXPECT_EQ(file->baseUnitIdentifiersByType().at(NCUnitTypeLength), u"metre");
}

// SIPrefixes true allows all four exponents, while SIPrefixExponents limits the variants to the
// exponents it lists, separated by commas, spaces or other whitespace. When both are given, the
// list wins: "-3\n\t6" gives only si-3 and si+6. With neither key, only the plain unit loads.
TEST(UnitsFileParserTest, PrefixedVariantsFollowTheAllowedExponents) {
    struct Row {
        std::string more;
        std::set<std::u16string> expected;
    } rows[] = {
        {"<key>SIPrefixes</key><true/>",
         {u"gram", u"si-3-gram", u"si-2-gram", u"si+3-gram", u"si+6-gram"}},
        {"<key>SIPrefixExponents</key><string>3, 6</string>",
         {u"gram", u"si+3-gram", u"si+6-gram"}},
        {"<key>SIPrefixExponents</key><string>-3\n\t6</string><key>SIPrefixes</key><true/>",
         {u"gram", u"si-3-gram", u"si+6-gram"}},
        {"", {u"gram"}},
    };
    for (const Row& row : rows) {
        auto file = load(unitsFile(basicEntry("gram", "0.001", "gram", row.more)));
        std::set<std::u16string> identifiers;
        for (const auto& unit : file->units()) identifiers.insert(*unit->identifier());
        EXPECT_EQ(identifiers, row.expected) << row.more;
    }
}

// Only the exponents listed under SIPrefixExponents-veryShort get a very short prefixed name,
// which is the prefix symbol plus the unit symbol: "k" plus "g" gives "kg".
TEST(UnitsFileParserTest, VeryShortPrefixedNamesOnlyForTheirExponents) {
    auto file = load(unitsFile(basicEntry(
        "gram", "0.001", "gram",
        "<key>symbol</key><string>g</string><key>singulars</key><array><string>x</string>"
        "<string>gramme</string></array><key>SIPrefixExponents</key><string>3 6</string>"
        "<key>SIPrefixExponents-veryShort</key><string>3</string>")));
    auto units = byIdentifier(*file);
    ASSERT_TRUE(units.count(u"si+3-gram") && units.count(u"si+6-gram"));
    EXPECT_EQ(utf8(units[u"si+3-gram"]->nameForFormat(NCUnitNameFormatVeryShortName)), "kg");
    // Without a very short name of its own the unit shows its name.
    EXPECT_EQ(utf8(units[u"si+6-gram"]->nameForFormat(NCUnitNameFormatVeryShortName)), "megagram");
    // "singular" is present, so "singulars" is ignored entirely.
    const auto& aliases = units[u"gram"]->aliases();
    auto singulars = aliases.find(NCUnitNameTypeSingular);
    // Either there are no singular aliases or the list is empty, so neither "x" nor "gramme"
    // became an alias.
    EXPECT_TRUE(singulars == aliases.end() || singulars->second.empty());
}

// pascal has no "singular" key, so the first entry of "singulars", "Pascal", becomes its name and
// the rest become aliases. "Pascal" is case-sensitive, so the prefix keeps its case
// ("kiloPascal"), while the plural "Pascals" is not and becomes "kilopascals".
TEST(UnitsFileParserTest, NamesRuleTakesListsAndKeepsCaseSensitiveNames) {
    auto file = load(unitsFile(
        "<key>pascal</key><dict><key>factor</key><string>1</string><key>singulars</key><array>"
        "<string>Pascal</string><string>Pa-unit</string></array><key>plural</key><string>Pascals"
        "</string><key>case-sensitive-names</key><array><string>Pascal</string></array>"
        "<key>SIPrefixExponents</key><string>3</string></dict>" +
        basicEntry("watt", "1", "Watt", "<key>SIPrefixExponents</key><string>3</string>")));
    auto units = byIdentifier(*file);
    ASSERT_TRUE(units.count(u"si+3-pascal") && units.count(u"si+3-watt"));
    // Case-sensitive names keep their case after the prefix; plain ones are lowercased.
    EXPECT_EQ(utf8(units[u"si+3-pascal"]->nameForFormat(NCUnitNameFormatName)), "kiloPascal");
    EXPECT_EQ(
        utf8(units[u"si+3-pascal"]->nameForFormat(NCUnitNameFormatName, NCUnitNameFormPlural)),
        "kilopascals");
    EXPECT_EQ(utf8(units[u"si+3-watt"]->nameForFormat(NCUnitNameFormatName)), "kilowatt");
    const auto& aliases = units[u"pascal"]->aliases();
    ASSERT_TRUE(aliases.count(NCUnitNameTypeSingular));
    // With "Pascal" taken as the name, only "Pa-unit" is left as an alias.
    EXPECT_EQ(aliases.at(NCUnitNameTypeSingular), std::vector<std::u16string>{u"Pa-unit"});
    const auto& prefixedAliases = units[u"si+3-pascal"]->aliases();
    ASSERT_TRUE(prefixedAliases.count(NCUnitNameTypeSingular));
    // Each alias gets two prefixed forms: the prefix name joined to the lowercased alias, and the
    // prefix symbol joined to the alias as written.
    EXPECT_EQ(prefixedAliases.at(NCUnitNameTypeSingular),
              (std::vector<std::u16string>{u"kilopa-unit", u"kPa-unit"}));
}

// Each value of the wrong type is treated as absent and logged. Entries that are then left without
// a factor, a name or a dictionary are dropped, while "odd" still loads with its bad keys ignored.
// Base Units given as a string and Preferences given as an array leave the base-unit map empty.
TEST(UnitsFileParserTest, ValuesOfTheWrongTypeCountAsAbsentAndAreLogged) {
    CapturedUnitsLog log;
    auto file = load(unitsFile(
        // factor as an integer: no factor, so no unit
        "<key>bad-factor</key><dict><key>factor</key><integer>3</integer><key>singular</key>"
        "<string>bad</string></dict>"
        // singular as an array: no singular, so no unit
        "<key>bad-name</key><dict><key>factor</key><string>1</string><key>singular</key>"
        "<array/></dict>"
        // the entry itself a string
        "<key>not-entry</key><string>x</string>"
        // composition as a string
        "<key>bad-composition</key><dict><key>singular</key><string>c</string><key>composition"
        "</key><string>metre</string></dict>"
        // SIPrefixes as a string and a tie-break factor as a date: both ignored
        "<key>odd</key><dict><key>factor</key><string>2</string><key>singular</key><string>odd"
        "</string><key>SIPrefixes</key><string>yes</string><key>ambiguousTieBreakFactor</key>"
        "<date>2020-01-01T00:00:00Z</date></dict>" +
            basicEntry("metre", "1", "metre"),
        "<key>Base Units</key><string>metre</string><key>Preferences</key><array/>"));
    std::set<std::u16string> identifiers;
    for (const auto& unit : file->units()) identifiers.insert(*unit->identifier());
    EXPECT_EQ(identifiers, (std::set<std::u16string>{u"odd", u"metre"}));
    EXPECT_TRUE(file->baseUnitIdentifiersByType().empty());
    // Each of these fragments must appear somewhere in the captured log.
    for (const char* part : {"factor", "Unit singular is not a string", "not a dictionary",
                             "SIPrefixes is not a boolean", "ambiguousTieBreakFactor"})
        EXPECT_TRUE(log.contains(part)) << part;
}

// "self" names itself, and "ping" and "pong" name each other. All three are refused and logged,
// while "fine", built from metre and second, loads.
TEST(UnitsFileParserTest, CompositionsThatContainThemselvesAreRefused) {
    CapturedUnitsLog log;
    auto composition = [](const std::string& id, const std::string& numerator) {
        return "<key>" + id + "</key><dict><key>singular</key><string>" + id +
               "</string><key>composition</key><dict><key>numerator</key><array><string>" +
               numerator +
               "</string></array><key>denominator</key><array><string>second"
               "</string></array></dict></dict>";
    };
    auto file =
        load(unitsFile(composition("self", "self") + composition("ping", "pong") +
                       composition("pong", "ping") + composition("fine", "metre") +
                       basicEntry("metre", "1", "metre") + basicEntry("second", "1", "second")));
    std::set<std::u16string> identifiers;
    for (const auto& unit : file->units()) identifiers.insert(*unit->identifier());
    EXPECT_EQ(identifiers, (std::set<std::u16string>{u"fine", u"metre", u"second"}));
    EXPECT_TRUE(log.contains("part of its own composition"));
}

// The alias "kilobyte" follows the chosen byte-prefix option to decimal-kilobyte (1000) or
// kibibyte (1024). With nothing chosen, the file's own kilobyte entry, factor 999, stays. The
// unknown preference key must not stop loading.
TEST(UnitsFileParserTest, PreferencesChooseWhatAnAliasMeans) {
    const std::string units =
        basicEntry("byte", "1", "byte") +
        basicEntry("decimal-kilobyte", "1000", "decimal kilobyte") +
        basicEntry("kibibyte", "1024", "kibibyte") +
        "<key>kilobyte</key><dict><key>factor</key><string>999</string><key>singular</key>"
        "<string>shadowed</string></dict>";
    const std::string preferences =
        "<key>Preferences</key><dict><key>byte-prefix</key><dict>"
        "<key>si</key><dict><key>kilobyte</key><string>decimal-kilobyte</string></dict>"
        "<key>binary</key><dict><key>kilobyte</key><string>kibibyte</string></dict></dict>"
        "<key>no-such-preference</key><dict/></dict>";
    struct Row {
        NCUnitsPreferenceChoices choices;
        std::string factor;
    } rows[] = {
        {{{NCUnitsPreferenceBytePrefix, NCUnitsPreferenceBytePrefixOptionSI}}, "1000"},
        {{{NCUnitsPreferenceBytePrefix, NCUnitsPreferenceBytePrefixOptionBinary}}, "1024"},
        // Nothing chosen: the file's own entry under the alias identifier.
        {{}, "999"},
    };
    for (const Row& row : rows) {
        // The units are placed under Computer Storage here rather than through unitsFile, so the
        // alias must take that type.
        auto file = load(std::string(kHeader) +
                             "<key>Units</key><dict><key>Computer Storage</key>"
                             "<dict>" +
                             units + "</dict></dict>" + preferences + "</dict></plist>",
                         row.choices);
        auto loaded = byIdentifier(*file);
        // Targets of both options load either way.
        EXPECT_TRUE(loaded.count(u"decimal-kilobyte") && loaded.count(u"kibibyte"));
        auto kilobyte = std::dynamic_pointer_cast<NCBasicUnit>(loaded[u"kilobyte"]);
        ASSERT_NE(kilobyte, nullptr);
        EXPECT_EQ(utf8(kilobyte->factor()), row.factor);
        EXPECT_EQ(kilobyte->type(), NCUnitTypeComputerStorage);
    }
    // The default preferences pick metric, and the measurement-system key is checked against its
    // literal string.
    EXPECT_EQ(NCUnitsPreferences::defaultPreferences().at(NCUnitsMeasurementSystem),
              NCUnitsMeasurementSystemMetric);
    EXPECT_EQ(NCUnitsMeasurementSystem, u"NCUnitsPreferenceImperialUSOrMetric");
}

// Reads the bundled currency localisation, expecting more than 100 units. For sample codes, each
// unit must be of currency type, with the code as both identifier and very short name. A missing
// file gives an empty list.
TEST(UnitsFileParserTest, CurrencyUnitsFromTheLocalisationFile) {
    initFoundationConstants();
    auto units = NCUnitsFileParser::loadCurrencyUnitsFromLocalizationFile(
        resourcePath("en.lproj/CurrencyLocalization.plist"));
    std::map<std::u16string, std::shared_ptr<NCMutableBasicUnit>> byCode;
    for (const auto& unit : units) byCode[*unit->identifier()] = unit;
    EXPECT_GT(units.size(), 100u);
    for (const char16_t* code : {u"USD", u"EUR", u"GBP", u"JPY"}) {
        ASSERT_TRUE(byCode.count(code)) << utf8(std::u16string(code));
        EXPECT_EQ(byCode[code]->type(), NCUnitTypeCurrency);
        EXPECT_EQ(byCode[code]->nameForFormat(NCUnitNameFormatVeryShortName), std::u16string(code));
    }
    EXPECT_TRUE(NCUnitsFileParser::loadCurrencyUnitsFromLocalizationFile("/nonexistent").empty());
}

}  // namespace
