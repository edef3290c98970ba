// Shared pieces of the rules' tests: a fresh settings store per test, a store that keeps every
// value as text (as a settings file does), captured diagnostics and the source tree's resources.
#ifndef NUMBERA_TESTS_APP_RULES_TEST_SUPPORT_H
#define NUMBERA_TESTS_APP_RULES_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "NBTextConversion.h"
#include "NBUserDefaultsController.h"
#include "Settings.h"

// Uses the environment's source tree when the variable is set and non-empty, and otherwise the
// path built into the tests.
inline std::string sourceDirectory() {
    const char* source = std::getenv("NUMBERA_SOURCE_DIR");
    return source && *source ? source : NUMBERA_SOURCE_DIR_DEFAULT;
}

inline std::string resourcesDirectory() { return sourceDirectory() + "/Resources"; }

// Answers every stored value as text, the way a settings file reads back; registered defaults
// keep their types. Synchronising can be made to fail.
class TextSettings final : public Settings {
  public:
    // A value set through this store hides a registered default of the same key. A key found in
    // neither map gives nullopt.
    std::optional<SettingsValue> objectForKey(const std::string& key) const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto found = m_values.find(key); found != m_values.end()) return found->second;
        if (auto found = m_defaults.find(key); found != m_defaults.end()) return found->second;
        return std::nullopt;
    }
    // Keeps only the textual form, so readers get strings, as they would after a settings file is
    // read back.
    void setObject(const std::string& key, SettingsValue value) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values[key] = asText(value);
    }
    void removeObjectForKey(const std::string& key) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.erase(key);
    }
    // Defaults are merged key by key and keep their own types. Registering a key again overwrites
    // its earlier default.
    void registerDefaults(const std::map<std::string, SettingsValue>& defaults) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [key, value] : defaults) m_defaults[key] = value;
    }
    // Answers whatever setSynchronizes last chose, true from the start, so a test can take the
    // path where saving fails.
    bool synchronize() override { return m_synchronizes; }
    void setSynchronizes(bool synchronizes) { m_synchronizes = synchronizes; }

  private:
    // Turns a bool into "true" or "false" and a number into its to_chars text as UTF-16, so int64
    // 42 becomes "42" and double 0.5 becomes "0.5". Any other kind passes unchanged.
    static SettingsValue asText(const SettingsValue& value) {
        if (auto b = std::get_if<bool>(&value)) return std::u16string(*b ? u"true" : u"false");
        char buffer[32];
        if (auto i = std::get_if<int64_t>(&value)) {
            auto end = std::to_chars(buffer, buffer + sizeof buffer, *i).ptr;
            return NBUtf16(std::string(buffer, end));
        }
        if (auto d = std::get_if<double>(&value)) {
            auto end = std::to_chars(buffer, buffer + sizeof buffer, *d).ptr;
            return NBUtf16(std::string(buffer, end));
        }
        return value;
    }
    // Mutable so that the const objectForKey can lock it.
    mutable std::mutex m_mutex;
    std::map<std::string, SettingsValue> m_values;
    std::map<std::string, SettingsValue> m_defaults;
    bool m_synchronizes = true;
};

// Each test starts from an empty store with nothing registered.
class SettingsTest : public ::testing::Test {
  protected:
    // Every test gets its own in-memory store as the standard settings.
    void SetUp() override { install(std::make_shared<InMemorySettings>()); }
    // Registered defaults are cleared before the store is dropped, so one test's defaults never
    // reach the next.
    void TearDown() override {
        NBUserDefaultsController::resetRegisteredDefaults();
        Settings::setStandard(nullptr);
    }
    // Lets a test put in another store, such as TextSettings, with the registrations cleared
    // first.
    void install(std::shared_ptr<Settings> settings) {
        NBUserDefaultsController::resetRegisteredDefaults();
        Settings::setStandard(std::move(settings));
    }
};

// Collects every diagnostic written while it lives.
class CapturedDiagnostics {
  public:
    // The sink may be called from other threads, so each append is locked. The stream a message
    // went to is ignored.
    CapturedDiagnostics()
        : m_sink([this](Diagnostics::Stream, const std::string& message) {
              std::lock_guard<std::mutex> lock(m_mutex);
              m_messages.push_back(message);
          }) {}
    // Returns a copy taken under the lock, so callers can iterate it without holding the lock.
    std::vector<std::string> messages() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    bool contains(const std::string& part) const {
        for (const auto& message : messages())
            if (message.find(part) != std::string::npos) return true;
        return false;
    }
    // Counts exact matches only, whereas contains also accepts substrings.
    size_t count(const std::string& message) const {
        size_t n = 0;
        for (const auto& m : messages()) n += m == message;
        return n;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    // Declared last, so it is built after the mutex and vector it writes to and destroyed before
    // them; no message can arrive once they are gone.
    Diagnostics::ScopedSink m_sink;
};

#endif
