// Settings written by the two earlier generations of the application: the first kept its own
// names and version number, the second already used today's keys.
#include <cstdio>
#include <cstdlib>

#include "Diagnostics.h"
#include "NBTextConversion.h"
#include "NBUserDefaultsController.h"
#include "NCEvaluator.h"
#include "NCPropertyListValue.h"
#include "NCVariable.h"
#include "NKEnvironment.h"
#include "NKVariablesManager.h"

namespace {

// Only these versions of the first generation wrote settings worth keeping.
constexpr int64_t kFirstMigratedVersion = 141;
constexpr int64_t kLastMigratedVersion = 149;

// Leading blanks, a sign and digits, as old number-typed texts were read; none without digits.
std::optional<int64_t> leadingInteger(const std::u16string& text) {
    // Texts are read as old number-typed settings were: " -12abc" gives -12, "+7" gives 7, and
    // "abc" or "-" give none.
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int64_t value = 0;
    size_t digits = 0;
    // At most 18 digits are read, so the value stays below 10^18 and cannot overflow int64.
    // Further digits are ignored: "1234567890123456789" reads as 123456789012345678.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && digits < 18; ++i, ++digits)
        value = value * 10 + (text[i] - u'0');
    if (digits == 0) return std::nullopt;
    return negative ? -value : value;
}

// Null and kinds other than integer, real, boolean and text give none. Reals are truncated toward
// zero, so 2.9 gives 2.
std::optional<int64_t> integerValue(const NCPropertyListValue* value) {
    if (!value) return std::nullopt;
    switch (value->kind()) {
        case NCPropertyListValue::Kind::Integer:
            return value->integer();
        case NCPropertyListValue::Kind::Real:
            // The range check keeps the cast to int64 defined. Reals beyond about ±9.2e18, and
            // NaN, give none.
            if (value->real() > -9.2e18 && value->real() < 9.2e18)
                return static_cast<int64_t>(value->real());
            return std::nullopt;
        case NCPropertyListValue::Kind::Boolean:
            return value->boolean() ? 1 : 0;
        case NCPropertyListValue::Kind::String:
            return leadingInteger(value->string());
        default:
            return std::nullopt;
    }
}

// Booleans answer as they are, and texts starting with Y, y, T or t ("Yes", "true") are true.
// Otherwise a non-zero number or numeric text is true: "1" is true, while "No", "0" or a missing
// key are false.
bool isTrue(const NCPropertyListValue::Dictionary& dictionary, const std::u16string& key) {
    auto found = dictionary.find(key);
    if (found == dictionary.end() || !found->second) return false;
    const NCPropertyListValue& value = *found->second;
    if (value.kind() == NCPropertyListValue::Kind::Boolean) return value.boolean();
    if (value.kind() == NCPropertyListValue::Kind::String) {
        const std::u16string& text = value.string();
        if (!text.empty() &&
            (text[0] == u'Y' || text[0] == u'y' || text[0] == u'T' || text[0] == u't'))
            return true;
    }
    const auto number = integerValue(&value);
    return number && *number != 0;
}

void migrateCustomConstants(const NCPropertyListValue& constants,
                            NKVariablesManager* variablesManager, NCEvaluator* evaluator) {
    // A value that is not an array is ignored without a log line; only an array that has no
    // manager or evaluator to go into is logged.
    if (!constants.isArray()) return;
    if (!variablesManager || !evaluator) {
        Diagnostics::error(
            "Custom constants of the old settings skipped: no variables to add "
            "them to");
        return;
    }
    for (const auto& entry : constants.array()) {
        // Entries without text "name" and "value" are skipped silently. Only those whose value
        // cannot be evaluated are logged.
        if (!entry || !entry->isDictionary()) continue;
        const auto name = entry->valueForKey(u"name");
        const auto value = entry->valueForKey(u"value");
        if (!name || !name->isString() || !value || !value->isString()) continue;
        const auto evaluated = evaluator->evaluateString(value->string());
        if (!evaluated) {
            Diagnostics::error("Custom constant \"" + NBUtf8(name->string()) +
                               "\" not migrated: its value \"" + NBUtf8(value->string()) +
                               "\" has no answer");
            continue;
        }
        auto variable = NCVariable::variableWithName(name->string());
        // Each migrated constant becomes an enabled variable of type 0 holding the evaluated
        // answer, not the original text.
        variable->setType(0);
        variable->setEnabled(true);
        variable->changeName(name->string());
        variable->setValue(*evaluated);
        variablesManager->addVariable(variable);
    }
}

void migrateFirstGeneration(const std::string& path, NKVariablesManager* variablesManager,
                            NCEvaluator* evaluator) {
    std::string error;
    const auto root = NCPropertyListValue::readFromFile(path, &error);
    // A missing or unreadable file, or a root that is not a dictionary, ends the first-generation
    // step silently; the read error is not reported.
    if (!root || !root->isDictionary()) return;
    const auto version = integerValue(root->valueForKey(u"NumberaVersion").get());
    if (!version || *version < kFirstMigratedVersion || *version > kLastMigratedVersion) return;

    const auto& old = root->dictionary();
    const std::pair<const char16_t*, const char*> switches[] = {
        {u"SaveDialogueBoxEnabled", NBSuppressSaveAlert},
        {u"AutoPreviousLine", NBAddTokenToNewLine},
        {u"DisplayLineNumberViewOnLaunch", NBNumberLineVisible},
        {u"SpacesForOperators", NBAddSpacesAroundOperators},
    };
    for (const auto& [oldKey, key] : switches)
        if (isTrue(old, oldKey)) NBUserDefaultsController::setValueForKey(key, true);
    if (const auto constants = root->valueForKey(u"CustomConstants"))
        migrateCustomConstants(*constants, variablesManager, evaluator);
}

void migrateSecondGeneration(const std::string& path) {
    // A missing file gives none, so once a successful migration has deleted the file, later
    // launches do nothing here.
    const auto values = NBUserDefaultsController::readPropertyListDictionary(path);
    if (!values) return;
    auto settings = Settings::standard();
    for (const auto& [key, value] : *values) settings->setObject(key, value);
    // The old file is deleted only after the settings are saved, so a failed save keeps it for the
    // next launch to try again.
    if (!settings->synchronize()) {
        Diagnostics::error("The settings could not be saved; " + path + " is kept");
        return;
    }
    if (std::remove(path.c_str()) != 0) Diagnostics::error("Could not delete " + path);
}

}  // namespace

void NBUserDefaultsController::migratePreferences(const std::string& firstGenerationPath,
                                                  const std::string& secondGenerationPath,
                                                  NKVariablesManager* variablesManager,
                                                  NCEvaluator* evaluator) {
    // The first generation runs before the second, so when both files set a key, the second
    // generation's value is written last and wins.
    migrateFirstGeneration(firstGenerationPath, variablesManager, evaluator);
    migrateSecondGeneration(secondGenerationPath);
}

void NBUserDefaultsController::migratePreferencesFromPreviousVersionsIfNecessary() {
    const char* home = std::getenv("HOME");
    // Without HOME the preferences folder cannot be built, so nothing is migrated.
    if (!home || !*home) return;
    const std::string folder = std::string(home) + "/Library/Preferences/";
    auto environment = NKEnvironment::sharedEnvironment();
    // A missing shared environment gives a null manager: the constants are then logged and
    // skipped, while the switches still migrate.
    auto variablesManager = environment ? environment->variablesManager() : nullptr;
    auto evaluator = NCEvaluator::sharedEvaluator();
    migratePreferences(folder + "com.orvantix.numbera.plist",
                       folder + "com.orvantix.numbera2.plist", variablesManager.get(),
                       evaluator.get());
}
