/*
 * Loads the "ComplexStrings" property list into the single shared NBWords when it is built, and
 * answers static queries from that root. wordsOfType is the only reader of the root: it picks one
 * of the three top-level arrays by index and keeps its dictionary entries. labelForQuery and
 * speechWords filter those entries further. A root that failed to load therefore makes every query
 * return empty rather than fail.
 */
#include "NBWords.h"

#include "Diagnostics.h"
#include "ResourceBundle.h"

namespace {

// Without a main bundle there is no path, so loadFromPath logs the failure and keeps no source.
std::optional<std::string> resourcePath() {
    if (auto bundle = ResourceBundle::main())
        return bundle->pathForResource("ComplexStrings", "plist");
    return std::nullopt;
}

}  // namespace

NBWords& NBWords::sharedInstance() {
    static NBWords words;
    return words;
}

NBWords::NBWords() { loadFromPath({}); }

void NBWords::loadFromPath(const std::string& path) {
    // Cleared first so that a failed reload leaves no earlier list in place.
    m_dataSource.reset();
    // An empty path means the bundled resource; any other path is read as given.
    const std::optional<std::string> file = path.empty() ? resourcePath() : path;
    std::string error;
    std::shared_ptr<const NCPropertyListValue> root =
        file ? NCPropertyListValue::readFromFile(*file, &error) : nullptr;
    // A root that is not a dictionary counts as unreadable, because wordsOfType looks up its keys.
    if (!root || !root->isDictionary()) {
        Diagnostics::error("Warning! No datasource loaded up from bundle");
        return;
    }
    m_dataSource = std::move(root);
}

std::vector<std::shared_ptr<const NCPropertyListValue>> NBWords::wordsOfType(int type) {
    // Indexed by type, so type 1 reads "Operators"; the range check below keeps the index within
    // these three keys.
    static const char16_t* const kKeys[] = {u"Numbers", u"Operators", u"Labels"};
    std::vector<std::shared_ptr<const NCPropertyListValue>> words;
    const std::shared_ptr<const NCPropertyListValue>& source = sharedInstance().m_dataSource;
    if (type < 0 || type > 2 || !source) return words;
    std::shared_ptr<const NCPropertyListValue> list = source->valueForKey(kKeys[type]);
    if (!list || !list->isArray()) return words;
    for (const auto& entry : list->array())
        if (entry && entry->isDictionary()) words.push_back(entry);
    return words;
}

std::shared_ptr<const NCPropertyListValue> NBWords::labelForQuery(const std::u16string& query) {
    // Only the label's values are compared, not its keys, so a label whose values include "tax"
    // matches the query "tax".
    for (const auto& label : wordsOfType(2))
        for (const auto& [key, value] : label->dictionary())
            if (value && value->isString() && value->string() == query) return label;
    return nullptr;
}

std::vector<NBSpeechWord> NBWords::speechWords() {
    std::vector<NBSpeechWord> words;
    for (const auto& entry : wordsOfType(1)) {
        std::shared_ptr<const NCPropertyListValue> symbols = entry->valueForKey(u"symbols");
        std::shared_ptr<const NCPropertyListValue> speech = entry->valueForKey(u"speech");
        // An entry lacking either field, or holding a field of the wrong kind, is skipped.
        if (!symbols || !symbols->isArray() || !speech || !speech->isString()) continue;
        NBSpeechWord word;
        word.speech = speech->string();
        // Non-string and empty symbols are dropped, and an entry left with no symbols is not
        // returned.
        for (const auto& symbol : symbols->array())
            if (symbol && symbol->isString() && !symbol->string().empty())
                word.symbols.push_back(symbol->string());
        if (!word.symbols.empty()) words.push_back(std::move(word));
    }
    return words;
}
