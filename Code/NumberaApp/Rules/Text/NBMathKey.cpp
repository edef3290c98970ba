/*
 * Stores keystroke replacements: each math key pairs a key event with a replacement text and an
 * enabled flag, and is read from and written to property-list dictionaries with the same keys. The
 * shared controller loads the user's list in beginLife and falls back to the bundled list when the
 * user's cannot be read. It moves aside a file that was not read entirely and writes the list back
 * in endLife unless writing was barred. Lookups match a probe by its masked modifiers and its
 * characters ignoring modifiers. Helpers also render key events as symbols or desktop-style text
 * and find the menu opened by Option plus a mnemonic.
 */
#include "NBMathKey.h"

#include <filesystem>

#include "Diagnostics.h"
#include "NCPropertyListValue.h"
#include "NKFunctions.h"
#include "NSError.h"
#include "PropertyListFile.h"

namespace {

// An absent key or a value of another kind reads as empty text.
std::u16string textFor(const NCPropertyListValue& dictionary, const char16_t* key) {
    auto value = dictionary.valueForKey(key);
    return value && value->isString() ? value->string() : std::u16string();
}

// An absent key or a value that is not an integer reads as 0.
int64_t integerFor(const NCPropertyListValue& dictionary, const char16_t* key) {
    auto value = dictionary.valueForKey(key);
    return value && value->kind() == NCPropertyListValue::Kind::Integer ? value->integer() : 0;
}

// Writes the same keys withDictionaryRep reads, so a saved key reads back with the same event,
// text and flag.
PlistPtr dictionaryRepresentation(const NBMathKey& key) {
    PlistPtr entry = PropertyListFile::dictionary();
    const NBKeyEvent& event = key.event();
    PropertyListFile::set(entry.get(), "string", PropertyListFile::string(key.string()));
    PropertyListFile::set(entry.get(), "characters", PropertyListFile::string(event.characters));
    PropertyListFile::set(entry.get(), "charactersIgnoringModifiers",
                          PropertyListFile::string(event.charactersIgnoringModifiers));
    PropertyListFile::set(entry.get(), "modifierFlags",
                          PropertyListFile::integer(static_cast<int64_t>(event.modifierFlags)));
    PropertyListFile::set(entry.get(), "keycode", PropertyListFile::integer(event.keyCode));
    PropertyListFile::set(entry.get(), "enabled", PropertyListFile::boolean(key.enabled()));
    return entry;
}

}  // namespace

NBMathKey NBMathKey::withDictionaryRep(const NCPropertyListValue& dictionary) {
    NBKeyEvent event;
    event.modifierFlags = static_cast<uint64_t>(integerFor(dictionary, u"modifierFlags"));
    event.characters = textFor(dictionary, u"characters");
    event.charactersIgnoringModifiers = textFor(dictionary, u"charactersIgnoringModifiers");
    // The key code is taken only when present, so an entry without one keeps the event's default.
    if (dictionary.valueForKey(u"keycode"))
        event.keyCode = static_cast<uint16_t>(integerFor(dictionary, u"keycode"));
    NBMathKey key(event);
    key.setString(textFor(dictionary, u"string"));
    auto enabled = dictionary.valueForKey(u"enabled");
    // Anything but a Boolean true leaves the key disabled.
    key.setEnabled(enabled && enabled->kind() == NCPropertyListValue::Kind::Boolean &&
                   enabled->boolean());
    return key;
}

bool NBMathKey::isEqualTo(const NBMathKey& other) const {
    // Only the masked modifiers and the characters ignoring modifiers take part; the typed
    // characters, key code, text and enabled flag do not.
    return (m_event.modifierFlags & NBMathKeyModifierMask) ==
               (other.m_event.modifierFlags & NBMathKeyModifierMask) &&
           m_event.charactersIgnoringModifiers == other.m_event.charactersIgnoringModifiers;
}

std::u16string NBMathKey::keyStrokeRepresentation(const NBKeyEvent& event) {
    std::u16string text;
    // Symbols go in the order Control, Option, Shift, Command, then the key with ASCII letters
    // upper-cased: Option and Shift with "p" give "⌥⇧P".
    if (event.modifierFlags & NBEventModifierFlagControl) text += u"\u2303";
    if (event.modifierFlags & NBEventModifierFlagOption) text += u"\u2325";
    if (event.modifierFlags & NBEventModifierFlagShift) text += u"\u21E7";
    if (event.modifierFlags & NBEventModifierFlagCommand) text += u"\u2318";
    std::u16string key = event.charactersIgnoringModifiers;
    for (char16_t& c : key)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return text + key;
}

std::optional<size_t> NBMenuOpenedByKeyEvent(const NBKeyEvent& event,
                                             const std::u16string& mnemonics) {
    // Option must be the only masked modifier, Shift must be off, and exactly one character must
    // be typed.
    if ((event.modifierFlags & NBMathKeyModifierMask) != NBEventModifierFlagOption ||
        (event.modifierFlags & NBEventModifierFlagShift) ||
        event.charactersIgnoringModifiers.size() != 1)
        return std::nullopt;
    char16_t key = event.charactersIgnoringModifiers.front();
    // The key is folded to lower case, so mnemonics match in lower case: Option with "F" against
    // "efv" opens menu 1.
    if (key >= u'A' && key <= u'Z') key = static_cast<char16_t>(key - u'A' + u'a');
    const size_t found = mnemonics.find(key);
    if (found == std::u16string::npos) return std::nullopt;
    return found;
}

std::u16string NBMathKey::desktopKeyStrokeText(const NBKeyEvent& event) {
    std::u16string key = event.charactersIgnoringModifiers;
    // A key event without characters gives empty text.
    if (key.empty()) return {};
    std::u16string text;
    // Command maps to Ctrl and Control to Meta: Command and Shift with "s" give "Ctrl+Shift+S",
    // and the space key gives "Space" after its prefixes.
    if (event.modifierFlags & NBEventModifierFlagCommand) text += u"Ctrl+";
    if (event.modifierFlags & NBEventModifierFlagOption) text += u"Alt+";
    if (event.modifierFlags & NBEventModifierFlagShift) text += u"Shift+";
    if (event.modifierFlags & NBEventModifierFlagControl) text += u"Meta+";
    if (key == u" ") return text + u"Space";
    for (char16_t& c : key)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return text + key;
}

std::u16string NBMathKey::stringValue() const { return keyStrokeRepresentation(m_event); }

NBMathKeyController& NBMathKeyController::sharedInstance() {
    // A function-local static, built on first use and shared by every caller.
    static NBMathKeyController controller;
    return controller;
}

bool NBMathKeyController::loadFrom(const std::string& path, bool logFailure, bool* whole) {
    if (path.empty()) return false;
    std::string error;
    auto root = NCPropertyListValue::readFromFile(path, &error);
    auto list = root && root->isDictionary() ? root->valueForKey(u"NBMathkeys") : nullptr;
    // A file that cannot be parsed, whose root is not a dictionary, or whose root lacks an
    // NBMathkeys array adds no keys and reads as a failure.
    if (!list || !list->isArray()) {
        if (logFailure) Diagnostics::error("Warning: could not read the keystroke list " + path);
        return false;
    }
    // Entries are appended to the keys already loaded. An entry that is not a dictionary is
    // skipped and clears *whole, which the caller must set true beforehand; the read still counts
    // as a success.
    for (const auto& entry : list->array()) {
        if (entry && entry->isDictionary())
            m_keystrokeReplacements.push_back(NBMathKey::withDictionaryRep(*entry));
        else if (whole)
            *whole = false;
    }
    return true;
}

void NBMathKeyController::beginLife(const std::string& dataSourcePath,
                                    const std::string& bundledPath) {
    // Each start clears the keys and the aside record and allows writing again, so the call can be
    // repeated.
    m_dataSourcePath = dataSourcePath;
    m_keystrokeReplacements.clear();
    m_partlyReadFile.reset();
    m_mayWrite = true;
    bool whole = true;
    const bool read = loadFrom(dataSourcePath, false, &whole);
    // The user file is moved aside when it could not be read, or was read only in part, before any
    // fallback; a partly read file still supplies the keys it held.
    if (!read || !whole) keepAsideWhatWasNotRead(dataSourcePath);
    if (read) return;
    // The bundled list is loaded only when the user file gave nothing; it is never moved aside,
    // and if it fails too the list stays empty.
    m_keystrokeReplacements.clear();
    if (!loadFrom(bundledPath, false)) {
        m_keystrokeReplacements.clear();
        Diagnostics::error("Warning! No Default Mathkeys Datasource in the Bundle!");
    }
}

// A user file that is there but not read entirely keeps its contents under another name.
void NBMathKeyController::keepAsideWhatWasNotRead(const std::string& path) {
    std::error_code ec;
    // symlink_status makes a dangling link count as present; a status error counts as absent, and
    // then nothing happens.
    if (path.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;
    NSError error;
    // The code starts at 0 so a failed move can be told from one that reported no error; in that
    // last case neither the record nor the flag changes.
    error.code = 0;
    if (auto moved = PropertyListFile::moveAside(path, &error)) {
        Diagnostics::error("Warning: the unreadable keystroke list was moved to " + *moved);
        m_partlyReadFile = path;
    } else if (error.code != 0) {
        Diagnostics::error("Warning: the keystroke list " + path +
                           " could not be read entirely and cannot be moved aside; it is not "
                           "written over");
        m_partlyReadFile = path;
        // Writing is barred so that endLife cannot replace the unread contents.
        m_mayWrite = false;
    }
}

bool NBMathKeyController::endLife(NSError* error) {
    // Without a path from beginLife, or after writing was barred, nothing is written and false is
    // returned.
    if (m_dataSourcePath.empty() || !m_mayWrite) return false;
    PlistPtr list = PropertyListFile::array();
    for (const NBMathKey& key : m_keystrokeReplacements)
        PropertyListFile::append(list.get(), dictionaryRepresentation(key));
    PlistPtr info = PropertyListFile::dictionary();
    // Each info key is narrowed unit by unit to a char string.
    for (const auto& [name, value] : NKApplicationInfoDictionary())
        // The info keys are ASCII names.
        PropertyListFile::set(info.get(), std::string(name.begin(), name.end()),
                              PropertyListFile::string(value));
    PlistPtr root = PropertyListFile::dictionary();
    // The root holds the keys under NBMathkeys and the application info under NBVersionInfo.
    PropertyListFile::set(root.get(), "NBMathkeys", std::move(list));
    PropertyListFile::set(root.get(), "NBVersionInfo", std::move(info));
    if (!PropertyListFile::writeAtomically(m_dataSourcePath, root.get(), error)) {
        Diagnostics::error("Warning: Could not save Mathkeys datasource to a file");
        return false;
    }
    return true;
}

std::optional<std::u16string> NBMathKeyController::stringForMathKey(const NBMathKey& probe) const {
    // The first matching key that is enabled and has non-empty text wins, so a disabled or empty
    // earlier match lets a later one supply the text.
    for (const NBMathKey& key : m_keystrokeReplacements)
        if (key.isEqualTo(probe) && key.enabled() && !key.string().empty()) return key.string();
    return std::nullopt;
}
