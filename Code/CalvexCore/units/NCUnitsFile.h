// What loading the units data file yields: the units and each category's base unit; and the
// preferences that choose what an alias name means (binary or SI byte prefixes, imperial, US
// or metric measures).
#ifndef NUMBERA_CORE_NC_UNITS_FILE_H
#define NUMBERA_CORE_NC_UNITS_FILE_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NCAliasUnit.h"
#include "NCUnit.h"

// Preference keys and option values of NCUnitsPreferenceChoices. The units-file parser maps the
// file's own names (byte-prefix, imperial-us-or-metric, binary, si, imperial, us, metric) to these
// constants, so choices must use the constants, not the file's names.
extern const std::u16string NCUnitsPreferenceBytePrefix;
extern const std::u16string NCUnitsPreferenceBytePrefixOptionBinary;
extern const std::u16string NCUnitsPreferenceBytePrefixOptionSI;
extern const std::u16string NCUnitsMeasurementSystem;
extern const std::u16string NCUnitsMeasurementSystemImperial;
extern const std::u16string NCUnitsMeasurementSystemUSCustomary;
extern const std::u16string NCUnitsMeasurementSystemMetric;

// Preference constant -> chosen option constant.
typedef std::map<std::u16string, std::u16string> NCUnitsPreferenceChoices;

// Used as the parser's choices when no others are given.
class NCUnitsPreferences {
  public:
    // SI byte prefixes and the metric system.
    static NCUnitsPreferenceChoices defaultPreferences();
};

// One choice of a preference: the alias units that selecting it makes available. The parser adds
// only the units of the chosen option to the loaded units.
class NCUnitsPreferenceOption {
  public:
    NCUnitsPreferenceOption() = default;
    explicit NCUnitsPreferenceOption(std::vector<std::shared_ptr<NCAliasUnit>> aliasUnits)
        : m_aliasUnits(std::move(aliasUnits)) {}
    std::vector<std::shared_ptr<NCAliasUnit>> aliasUnits() const;
    void setAliasUnits(std::vector<std::shared_ptr<NCAliasUnit>> aliasUnits);

  private:
    // Because std::mutex cannot be copied, none of these classes can be copied or assigned; they
    // are shared through shared_ptr instead.
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<NCAliasUnit>> m_aliasUnits;
};

// Options are keyed by option constant, for example NCUnitsMeasurementSystemMetric under the
// NCUnitsMeasurementSystem preference.
class NCUnitsPreference {
  public:
    typedef std::map<std::u16string, std::shared_ptr<NCUnitsPreferenceOption>> Options;
    NCUnitsPreference() = default;
    explicit NCUnitsPreference(Options options) : m_options(std::move(options)) {}
    Options options() const;
    void setOptions(Options options);
    std::shared_ptr<NCUnitsPreferenceOption> optionNamed(const std::u16string& name) const;

  private:
    mutable std::mutex m_mutex;
    Options m_options;
};

// Units arrive from the parser in identifier order, SI-prefixed forms and alias targets included.
// Base identifiers are keyed by the type of the category; every category the parser does not know
// maps to NCUnitTypeNone, so those categories share one entry.
class NCUnitsFile {
  public:
    NCUnitsFile() = default;
    NCUnitsFile(std::vector<std::shared_ptr<NCUnit>> units,
                std::map<NCUnitType, std::u16string> baseUnitIdentifiers)
        : m_units(std::move(units)), m_baseUnitIdentifiersByType(std::move(baseUnitIdentifiers)) {}
    std::vector<std::shared_ptr<NCUnit>> units() const;
    void setUnits(std::vector<std::shared_ptr<NCUnit>> units);
    std::map<NCUnitType, std::u16string> baseUnitIdentifiersByType() const;
    void setBaseUnitIdentifiersByType(std::map<NCUnitType, std::u16string> identifiers);

  private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<NCUnit>> m_units;
    std::map<NCUnitType, std::u16string> m_baseUnitIdentifiersByType;
};

#endif
