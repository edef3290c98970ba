// The foundation's boolean settings. The process holds one current set, made current once at
// start-up and only read afterwards.
#ifndef NUMBERA_FOUNDATION_NBF_SETTINGS_H
#define NUMBERA_FOUNDATION_NBF_SETTINGS_H

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "NBFObject.h"

extern const char* const NBFSettingAllowsVariableRedefinitions;
extern const char* const NBFSettingUsesNewEvaluatorImpl;
extern const char* const NBFSettingEnableExperimentalUnits;

namespace NBF {

class Settings : public Object<Settings> {
  public:
    // Holds the three known settings with their defaults.
    static Settings* create() { return new Settings(); }
    // The same with the given values in place of the defaults: a configuration the process
    // starts with, not a change, so nothing is written.
    static Settings* create(const std::map<std::string, bool>& values);
    // Changing a value writes "NBFSettings: <name> -> on|off" to standard output.
    void set(const std::string& name, bool value);
    // An unknown name reads as off. Read for every line analysed: no string is made.
    bool get(std::string_view name) const;

  private:
    Settings();
    std::map<std::string, bool, std::less<>> m_values;
};

}  // namespace NBF

typedef NBF::Settings* NBFSettingsRef;

NBFSettingsRef NBFSettingsCreate();
// New settings holding the values given (with the defaults for the others), silently.
NBFSettingsRef NBFSettingsCreateWithValues(const std::map<std::string, bool>& values);
void NBFSettingsRelease(NBFSettingsRef settings);
void NBFSettingsSetBool(NBFSettingsRef settings, const char* name, bool value);
// Makes the settings the process's current ones (retained). Setting them a second time stops
// the process; null leaves them unset.
void NBFSettingsSet(NBFSettingsRef settings);
// The value in the current settings; off while none are set.
bool NBFSettingsGetBool(const char* name);
// The value in the current settings; while none are set, the value new settings hold (so code
// run before start-up, in tools and tests, behaves as configured by default).
bool NBFSettingsGetBoolOrDefault(const char* name);

#endif
