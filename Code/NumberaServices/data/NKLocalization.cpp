/*
 * Works out the interface language code: the first non-empty preferred localisation, else "en".
 * The no-argument form builds that list from the process's locale variables, and it takes at most
 * one code from them.
 */
#include "NKLocalization.h"

#include <cstdlib>

std::u16string NKLocalization::currentLanguageCode(
    const std::vector<std::u16string>& preferredLocalizations) {
    for (const std::u16string& code : preferredLocalizations)
        if (!code.empty()) return code;
    return u"en";
}

std::u16string NKLocalization::currentLanguageCode() {
    std::vector<std::u16string> preferred;
    // The variables are tried in this order and the loop stops at the first usable one, so
    // LANGUAGE wins over LANG; "C" and "POSIX" name no language and are skipped.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string text(value);
        // "de_DE.UTF-8:fr" -> "de"
        size_t end = text.find_first_of(":_.@");
        std::string code = text.substr(0, end);
        if (code.empty() || code == "C" || code == "POSIX") continue;
        preferred.emplace_back(code.begin(), code.end());
        break;
    }
    return currentLanguageCode(preferred);
}

bool NKLocalizationIsEnglish(const std::optional<std::u16string>& code) {
    return !code || *code == u"en";
}
