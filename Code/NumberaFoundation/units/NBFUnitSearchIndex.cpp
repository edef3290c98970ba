/*
 * Builds a trie of lower-cased words, one level per word, and answers lookups from it under a
 * readers-writer lock. Adding a unit splits each of its names and aliases into words, then walks
 * or grows the path for those words. It stores a result at the last node and raises the count of
 * every node above it. Removal finds the same path again and drops entries by unit identifier,
 * lowering those counts but keeping the nodes. A query walks the path and returns the end node's
 * results, and the node's count tells whether longer names exist.
 */
#include "NBFUnitSearchIndex.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <utility>

#include "NBFDictionary.h"
#include "NBFStringUtilities.h"

namespace {

using StringRef = NBF::Ref<NBF::String>;

struct Node {
    // Releases only the dictionary. The child nodes it points to are owned and freed by the
    // index's node list, so parent links and dictionary values are borrowed pointers.
    ~Node() { NBFDictionaryRelease(children); }

    // The names that end here.
    std::vector<NBFUnitSearchIndexResult> results;
    // Results in all nodes below this one, not counting its own.
    int32_t count = 0;
    NBFDictionaryRef children = nullptr;  // lower-case word -> Node*, made with the first child
    Node* parent = nullptr;
};

// A name of a unit with the format type of its name type.
struct UnitString {
    NBFStringRef string;
    NBFUnitFormatType formatType;
};

// Gathers the names first and then the aliases, skipping null entries. Each format type is derived
// from the name type the string is stored under.
std::vector<UnitString> stringsOfUnit(NBFUnitContainerRef unit) {
    std::vector<UnitString> strings;
    for (const auto& [nameType, name] : NBFUnitContainerGetNames(unit))
        if (name) strings.push_back({name, NBFUnitFormatTypeFromNBFUnitNameType(nameType)});
    for (const auto& [nameType, alias] : NBFUnitContainerGetAliases(unit))
        if (alias) strings.push_back({alias, NBFUnitFormatTypeFromNBFUnitNameType(nameType)});
    return strings;
}

// The words between spaces, empty pieces dropped, in their own letter case.
std::vector<StringRef> splitWords(NBFStringRef string) {
    std::vector<StringRef> words;
    for (const std::string& piece : NBF::stringSplit(NBFStringGetCppString(string), ' '))
        words.push_back(StringRef::adopt(NBFStringCreateWithCppString(piece)));
    return words;
}

// Templated so it takes both the owned refs from splitWords and the raw pointers a caller passes;
// &*word turns either kind into a plain string pointer. Each lower-cased copy is adopted, so the
// returned vector owns it.
template <typename Words>
std::vector<StringRef> lowercaseWords(const Words& words) {
    std::vector<StringRef> lowercase;
    lowercase.reserve(words.size());
    for (const auto& word : words)
        lowercase.push_back(StringRef::adopt(NBFStringLowercaseString(&*word)));
    return lowercase;
}

// The raw pointers stay valid only while the given vector lives, so callers keep that vector alive
// across the call that uses them.
std::vector<NBFStringRef> borrowed(const std::vector<StringRef>& words) {
    std::vector<NBFStringRef> raw;
    raw.reserve(words.size());
    for (const StringRef& word : words) raw.push_back(word.get());
    return raw;
}

// Units count as the same when their identifiers match, even if they are different objects, so a
// fresh container for an indexed unit meets its old entries.
bool sameUnit(NBFUnitContainerRef a, NBFUnitContainerRef b) {
    return NBFUnitContainerGetIdentifier_cpp(a) == NBFUnitContainerGetIdentifier_cpp(b);
}

// Starts at the parent because a node's count excludes its own results. For example, adding "fluid
// ounce" raises the "fluid" node and the root by 1 each, but not the "ounce" node.
void addToAncestorCounts(Node* node, int32_t delta) {
    for (Node* ancestor = node->parent; ancestor; ancestor = ancestor->parent)
        ancestor->count += delta;
}

}  // namespace

struct NBFUnitSearchIndex : NBF::Object<NBFUnitSearchIndex> {
    Node* root = nullptr;
    // Nodes are held as unique_ptr so their addresses stay fixed when the vector grows; the raw
    // Node* in dictionaries and parent links rely on that.
    std::vector<std::unique_ptr<Node>> nodes;  // every node, root included
    mutable std::shared_mutex lock;

    // The root is the empty path. A name with no words ends here, and because the root's own
    // results are not in its count, GetSize leaves such names out.
    NBFUnitSearchIndex() { root = newNode(); }

    Node* newNode() {
        nodes.push_back(std::make_unique<Node>());
        return nodes.back().get();
    }

    Node* child(const Node* node, NBFStringRef lowercaseWord) const {
        return static_cast<Node*>(NBFDictionaryGetValue(node->children, lowercaseWord));
    }

    // The child is keyed by the lower-cased word, so "Fluid" and "fluid" share one node. The
    // dictionary is created only when the first child is added.
    Node* childCreatingIfNeeded(Node* node, NBFStringRef lowercaseWord) {
        if (Node* existing = child(node, lowercaseWord)) return existing;
        Node* created = newNode();
        if (!node->children) node->children = NBFDictionaryCreate();
        NBFDictionarySetValue(node->children, created, lowercaseWord);
        created->parent = node;
        // A new node holds nothing yet; kept general so the counts stay right by construction.
        int32_t added = static_cast<int32_t>(created->results.size()) + created->count;
        for (Node* ancestor = node; ancestor; ancestor = ancestor->parent) ancestor->count += added;
        return created;
    }

    // The node the words lead to, or null; the root for no words.
    Node* find(std::span<const NBFStringRef> lowercase) const {
        Node* node = root;
        for (NBFStringRef word : lowercase) {
            node = child(node, word);
            if (!node) return nullptr;
        }
        return node;
    }

    // The path uses lower case while the stored words keep the unit's own letter case. The
    // duplicate check compares identifier, format type and full name, so the same name under
    // another format type becomes a second result at the same node.
    void add(NBFUnitContainerRef unit, const UnitString& string) {
        std::vector<StringRef> words = splitWords(string.string);
        Node* node = root;
        for (const StringRef& word : lowercaseWords(words))
            node = childCreatingIfNeeded(node, word.get());
        for (const NBFUnitSearchIndexResult& held : node->results) {
            if (sameUnit(held.unit.get(), unit) && held.formatType == string.formatType &&
                NBFStringCompare(held.name.get(), string.string) == 0)
                return;
        }
        node->results.push_back({NBF::Ref<NBF::UnitContainer>::retainOf(unit), std::move(words),
                                 StringRef::retainOf(string.string), string.formatType});
        // Counts change only after a real insertion, so the early return for a duplicate leaves
        // them as they were.
        addToAncestorCounts(node, 1);
    }

    // Drops every entry of the unit at this node, whatever its name or format type, because
    // several names of one unit can end at the same path. Each drop lowers the ancestors' counts
    // by one.
    void remove(NBFUnitContainerRef unit, Node* node) {
        auto& results = node->results;
        for (auto held = results.begin(); held != results.end();) {
            if (sameUnit(held->unit.get(), unit)) {
                held = results.erase(held);
                addToAncestorCounts(node, -1);
            } else {
                ++held;
            }
        }
    }
};

NBFUnitSearchIndexRef NBFUnitSearchIndexCreate() { return new NBFUnitSearchIndex(); }

NBFUnitSearchIndexRef NBFUnitSearchIndexRetain(NBFUnitSearchIndexRef index) {
    return NBF::retain(index);
}

void NBFUnitSearchIndexRelease(NBFUnitSearchIndexRef index) { NBF::release(index); }

void NBFUnitSearchIndexAddUnits(NBFUnitSearchIndexRef index, NBFUnitContainerRef const* units,
                                int32_t count) {
    if (!index || !units || count < 1) return;
    // One exclusive lock covers the whole batch, so a reader sees either none or all of the
    // batch's names.
    std::unique_lock guard(index->lock);
    for (int32_t i = 0; i < count; ++i) {
        if (!units[i]) continue;
        for (const UnitString& string : stringsOfUnit(units[i])) index->add(units[i], string);
    }
}

void NBFUnitSearchIndexAddUnit(NBFUnitSearchIndexRef index, NBFUnitContainerRef unit) {
    NBFUnitSearchIndexAddUnits(index, &unit, 1);
}

void NBFUnitSearchIndexRemoveUnit(NBFUnitSearchIndexRef index, NBFUnitContainerRef unit) {
    if (!index || !unit) return;
    for (const UnitString& string : stringsOfUnit(unit)) {
        // Splitting and lower-casing happen outside the lock. The lock is then taken per name, so
        // a reader between two names can see the unit partly removed.
        std::vector<StringRef> lowercase = lowercaseWords(splitWords(string.string));
        std::unique_lock guard(index->lock);
        // A name whose path is absent is skipped silently.
        if (Node* node = index->find(borrowed(lowercase))) index->remove(unit, node);
    }
}

int32_t NBFUnitSearchIndexGetSize(NBFUnitSearchIndexRef index) {
    if (!index) return 0;
    std::shared_lock guard(index->lock);
    // The root's count is the total of the results in every node below it.
    return index->root->count;
}

NBFUnitSearchIndexResults NBFUnitSearchIndexFindUnits(NBFUnitSearchIndexRef index,
                                                      const std::vector<NBFStringRef>& words,
                                                      bool* hasLongerMatches) {
    // An empty query or any null word gives an empty answer, and hasLongerMatches is left
    // untouched.
    if (!index || words.empty()) return {};
    for (NBFStringRef word : words)
        if (!word) return {};
    // lowercase owns the copies, so the borrowed pointers stay live until the call returns.
    std::vector<StringRef> lowercase = lowercaseWords(words);
    return NBFUnitSearchIndexFindUnitsWithLowercaseQuery(index, borrowed(lowercase),
                                                         hasLongerMatches);
}

NBFUnitSearchIndexResults NBFUnitSearchIndexFindUnitsWithLowercaseQuery(
    NBFUnitSearchIndexRef index, const std::vector<NBFStringRef>& lowercaseWords,
    bool* hasLongerMatches) {
    NBFUnitSearchIndexResults results;
    // The callback copies the node's results while the shared lock is still held, so the returned
    // vector holds its own references.
    NBFUnitSearchIndexReadUnitsWithLowercaseQuery(
        index, lowercaseWords, hasLongerMatches,
        [](const NBFUnitSearchIndexResults& found, void* copy) {
            *static_cast<NBFUnitSearchIndexResults*>(copy) = found;
        },
        &results);
    return results;
}

void NBFUnitSearchIndexReadUnitsWithLowercaseQuery(
    NBFUnitSearchIndexRef index, std::span<const NBFStringRef> lowercaseWords,
    bool* hasLongerMatches, void (*read)(const NBFUnitSearchIndexResults&, void*), void* context) {
    if (!index || lowercaseWords.empty()) return;
    for (NBFStringRef word : lowercaseWords)
        if (!word) return;
    std::shared_lock guard(index->lock);
    Node* node = index->find(lowercaseWords);
    if (!node) return;
    // The count covers only deeper nodes, so it is nonzero just when a longer name continues these
    // words. With "fluid ounce" and "fluid ounce US" indexed, the query "fluid ounce" gets true;
    // with "fluid ounce" alone it gets false.
    if (hasLongerMatches) *hasLongerMatches = node->count != 0;
    // read is called under the shared lock whenever the path exists, even when the node holds no
    // results of its own.
    read(node->results, context);
}
