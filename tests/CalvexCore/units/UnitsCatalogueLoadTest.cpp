// The real units data file through the parser: every unit, alias, base unit, preference target
// and composition it names is loaded, under every choice of preferences.
#include <gtest/gtest.h>

#include "NCCompositeUnit.h"
#include "UnitsFileTestSupport.h"

namespace {

// Reads the real Units.plist in two ways. It reads the file as a plain property list to list
// everything it names, and it loads the file through the units loader once for each of the six
// byte-prefix and measurement-system combinations. Every unit entry, composition part, base unit
// and preference alias named by the plain data must then resolve in a manager filled only from
// that load. A second test walks every unit of the default-preference manager and checks that its
// singular name looks up a unit of the same type. Value is the shared, read-only property-list
// node used throughout.
typedef std::shared_ptr<const NCPropertyListValue> Value;

// Gives the test the raw data to compare against the parser's result. It uses EXPECT rather than
// ASSERT, so the caller still checks the pointer, and prints the read error on failure.
Value realData() {
    std::string error;
    Value data = NCPropertyListValue::readFromFile(resourcePath("Units.plist"), &error);
    EXPECT_NE(data, nullptr) << error;
    return data;
}

// Builds the product of two byte prefixes and three measurement systems, giving six choice maps
// with SI first.
std::vector<NCUnitsPreferenceChoices> allChoices() {
    std::vector<NCUnitsPreferenceChoices> choices;
    for (const auto& bytes :
         {NCUnitsPreferenceBytePrefixOptionSI, NCUnitsPreferenceBytePrefixOptionBinary})
        for (const auto& system : {NCUnitsMeasurementSystemMetric, NCUnitsMeasurementSystemImperial,
                                   NCUnitsMeasurementSystemUSCustomary})
            choices.push_back(
                {{NCUnitsPreferenceBytePrefix, bytes}, {NCUnitsMeasurementSystem, system}});
    return choices;
}

TEST(UnitsCatalogueLoadTest, EveryEntryOfTheRealFileLoadsUnderEveryPreference) {
    Value data = realData();
    ASSERT_TRUE(data && data->isDictionary());
    for (const auto& choices : allChoices()) {
        // The log is captured only during this iteration, and any line logged while loading fails
        // the test, with the first line shown.
        CapturedUnitsLog log;
        auto file = loadRealUnitsFile(choices);
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        NCNewUnitManager manager;
        // The manager holds only what this load produced, so every lookup below tests the loader
        // under the current choices.
        manager.addContentsOfLoadedUnitsFile(*file);

        size_t entries = 0;
        for (const auto& [category, units] : data->valueForKey(u"Units")->dictionary()) {
            // Each category under "Units" must map to a unit type, and every unit listed under it
            // must have that type.
            const NCUnitType type = NCUnitsFileParser::unitTypeForCategory(category);
            EXPECT_NE(type, NCUnitTypeNone) << utf8(category);
            for (const auto& [identifier, entry] : units->dictionary()) {
                ++entries;
                auto unit = manager.unitWithIdentifier(identifier);
                ASSERT_NE(unit, nullptr) << utf8(identifier);
                EXPECT_EQ(unit->type(), type) << utf8(identifier);
                EXPECT_NE(unit->nbfUnitFraction(), nullptr) << utf8(identifier);
                // An entry with a "composition" must load as a composite unit, and each identifier
                // in its numerator or denominator must itself load. A side that is absent is
                // skipped.
                if (Value composition = entry->valueForKey(u"composition")) {
                    EXPECT_NE(std::dynamic_pointer_cast<NCCompositeUnit>(unit), nullptr)
                        << utf8(identifier);
                    for (const char16_t* side : {u"numerator", u"denominator"}) {
                        Value parts = composition->valueForKey(side);
                        if (!parts) continue;
                        for (const Value& part : parts->array())
                            EXPECT_NE(manager.unitWithIdentifier(part->string()), nullptr)
                                << utf8(part->string());
                    }
                }
            }
        }
        // Guards against a truncated file passing because it has few entries.
        EXPECT_GT(entries, 100u);

        // Each base unit named under "Base Units" must load, have its category's type, and be the
        // base unit the loaded file records for that type.
        for (const auto& [category, identifier] : data->valueForKey(u"Base Units")->dictionary()) {
            auto unit = manager.unitWithIdentifier(identifier->string());
            ASSERT_NE(unit, nullptr) << utf8(identifier->string());
            EXPECT_EQ(unit->type(), NCUnitsFileParser::unitTypeForCategory(category));
            EXPECT_EQ(file->baseUnitIdentifiersByType().at(unit->type()), identifier->string());
        }

        // Every alias and target of every option; the chosen option's alias is a unit with its
        // target's factor.
        const std::map<std::u16string, std::u16string> optionWords{
            {u"si", NCUnitsPreferenceBytePrefixOptionSI},
            {u"binary", NCUnitsPreferenceBytePrefixOptionBinary},
            {u"metric", NCUnitsMeasurementSystemMetric},
            {u"imperial", NCUnitsMeasurementSystemImperial},
            {u"us", NCUnitsMeasurementSystemUSCustomary}};
        // These two maps translate the file's preference and option keys into the constants used
        // in choice maps. A key in neither map fails the test.
        const std::map<std::u16string, std::u16string> preferenceWords{
            {u"byte-prefix", NCUnitsPreferenceBytePrefix},
            {u"imperial-us-or-metric", NCUnitsMeasurementSystem}};
        for (const auto& [preference, options] : data->valueForKey(u"Preferences")->dictionary()) {
            ASSERT_TRUE(preferenceWords.count(preference)) << utf8(preference);
            for (const auto& [option, aliases] : options->dictionary()) {
                ASSERT_TRUE(optionWords.count(option)) << utf8(option);
                // chosen is true when this option is the one selected in the current choices, e.g.
                // "binary" while the Binary byte prefix is chosen.
                const bool chosen =
                    choices.at(preferenceWords.at(preference)) == optionWords.at(option);
                for (const auto& [alias, target] : aliases->dictionary()) {
                    auto targetUnit = std::dynamic_pointer_cast<NCBasicUnit>(
                        manager.unitWithIdentifier(target->string()));
                    ASSERT_NE(targetUnit, nullptr) << utf8(target->string());
                    auto aliasUnit =
                        std::dynamic_pointer_cast<NCBasicUnit>(manager.unitWithIdentifier(alias));
                    ASSERT_NE(aliasUnit, nullptr) << utf8(alias);
                    // Aliases of options not chosen only have to resolve. A chosen alias must
                    // carry its target's factor and type.
                    if (chosen) {
                        EXPECT_EQ(aliasUnit->factor(), targetUnit->factor()) << utf8(alias);
                        EXPECT_EQ(aliasUnit->type(), targetUnit->type()) << utf8(alias);
                    }
                }
            }
        }
    }
}

// Uses the default preferences and skips units that have no singular display name.
TEST(UnitsCatalogueLoadTest, EveryNameOfTheRealCatalogueFindsItsUnit) {
    auto manager = realUnitManager(NCUnitsPreferences::defaultPreferences());
    size_t names = 0;
    for (const auto& unit : manager->allUnits()) {
        auto singular = unit->nameForFormat(NCUnitNameFormatName, NCUnitNameFormSingular);
        if (!singular) continue;
        ++names;
        // Because names can clash, the unit found may differ from the one named, so only the type
        // is compared.
        auto found = manager->unitWithName(singular);
        ASSERT_NE(found, nullptr) << utf8(singular);
        // A clashing name may pick another unit, but always one of the same kind.
        EXPECT_EQ(found->type(), unit->type()) << utf8(singular) << " " << utf8(unit->identifier());
    }
    // Requires more than 250 named units.
    EXPECT_GT(names, 250u);
}

}  // namespace
