/*
 * Keeps named boolean flags in reference-counted Settings objects, each starting from three known
 * names and their defaults. NBFSettingsSet installs one of them as the process-wide current set
 * through an atomic pointer. The readers load that pointer on each call and, while it is still
 * null, answer off or consult a private default set.
 */
#include "NBFSettings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Diagnostics.h"
#include "NBFErrorLog.h"

const char* const NBFSettingAllowsVariableRedefinitions = "NBFSettingAllowsVariableRedefinitions";
const char* const NBFSettingUsesNewEvaluatorImpl = "NBFSettingUsesNewEvaluatorImpl";
const char* const NBFSettingEnableExperimentalUnits = "NBFSettingEnableExperimentalUnits";

namespace {
// Set once and never released or cleared in this file, so a pointer loaded from it stays valid for
// the rest of the process.
std::atomic<NBF::Settings*> s_current{nullptr};
}

namespace NBF {

Settings::Settings()
    : m_values{{NBFSettingAllowsVariableRedefinitions, false},
               {NBFSettingUsesNewEvaluatorImpl, true},
               {NBFSettingEnableExperimentalUnits, false}} {}

Settings* Settings::create(const std::map<std::string, bool>& values) {
    Settings* settings = new Settings();
    // Assigns into the map rather than calling set, so starting values are stored without a
    // diagnostic; names outside the three defaults are added too.
    for (const auto& [name, value] : values) settings->m_values[name] = value;
    return settings;
}

void Settings::set(const std::string& name, bool value) {
    auto found = m_values.find(name);
    // Only a change to a name already in the map is reported; a first value for a new name, or the
    // same value again, is stored silently.
    if (found != m_values.end() && found->second != value)
        Diagnostics::writef(Diagnostics::Stream::output, "NBFSettings: %s -> %s", name.c_str(),
                            value ? "on" : "off");
    m_values[name] = value;
}

bool Settings::get(std::string_view name) const {
    auto found = m_values.find(name);
    return found != m_values.end() && found->second;
}

}  // namespace NBF

NBFSettingsRef NBFSettingsCreate() { return NBF::Settings::create(); }
NBFSettingsRef NBFSettingsCreateWithValues(const std::map<std::string, bool>& values) {
    return NBF::Settings::create(values);
}
void NBFSettingsRelease(NBFSettingsRef settings) { NBF::release(settings); }

void NBFSettingsSetBool(NBFSettingsRef settings, const char* name, bool value) {
    if (settings && name) settings->set(name, value);
}

void NBFSettingsSet(NBFSettingsRef settings) {
    if (!settings) return;
    if (s_current.load() != nullptr) {
        OX_logErr(true, "VerifyTrue", "s_current == __null", __func__, __FILE__, __LINE__,
                  "Can only set settings once per process");
        abort();
    }
    s_current.store(NBF::retain(settings));
}

bool NBFSettingsGetBool(const char* name) {
    NBF::Settings* current = s_current.load();
    return current && name && current->get(name);
}

bool NBFSettingsGetBoolOrDefault(const char* name) {
    if (!name) return false;
    if (NBF::Settings* current = s_current.load()) return current->get(name);
    // Built once, on the first call made while no settings are current, and reused by every later
    // call in that state.
    static const NBF::Ref<NBF::Settings> s_defaults =
        NBF::Ref<NBF::Settings>::adopt(NBF::Settings::create());
    return s_defaults->get(name);
}
