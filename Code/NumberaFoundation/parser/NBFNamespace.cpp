/*
 * Gathers a function list, a variable list, a unit collection and a word operator list in one
 * reference-counted object, and resolves a sequence of words to a single kind of name among them.
 * The setters retain the new source before releasing the old one, and the getters lend the
 * reference the namespace holds. NBFNamespaceGetTypeForWords lowercases the words once, looks them
 * up in each source, and records what matched and whether the letter case matched exactly.
 * NBFNamespaceChooseType then picks the kind. The references found go to the caller in an
 * NBFNamespaceResolvedType only when a kind is chosen; otherwise they are released, and
 * NBFNamespaceResolvedTypeRelease frees a handed-over set later.
 */
#include "NBFNamespace.h"

#include <span>
#include <vector>

#include "NBFObject.h"
#include "NBFUnitCollection.h"

// Owns one reference to each of its four sources, set through the setters below and released when
// the namespace is destroyed; any of them may stay null.
struct NBFNamespace : NBF::Object<NBFNamespace> {
    ~NBFNamespace() override;
    NBFFunctionListRef functionList = nullptr;
    NBFVariableListRef variableList = nullptr;
    NBFUnitCollectionRef unitCollection = nullptr;
    NBFWordOperatorListRef wordOperatorList = nullptr;
};

// Releases every reference the resolved type holds and then zeroes it, so a second call or a reuse
// of the struct finds nothing left to release; a null pointer is ignored.
void NBFNamespaceResolvedTypeRelease(NBFNamespaceResolvedType* resolvedType) {
    if (!resolvedType) return;
    NBFUnitFractionRelease(resolvedType->unitFraction);
    NBFUnitContainerRelease(resolvedType->unitContainer);
    NBFAmbiguousUnitRelease(resolvedType->ambiguousUnit);
    NBFScopedVariableRelease(resolvedType->scopedVariable);
    NBFWordOperatorRelease(resolvedType->wordOperator);
    NBFFunctionRelease(resolvedType->function);
    *resolvedType = {};
}

NBFNamespaceRef NBFNamespaceCreate() { return new NBFNamespace(); }

NBFNamespace::~NBFNamespace() {
    NBFFunctionListRelease(functionList);
    NBFVariableListRelease(variableList);
    NBFUnitCollectionRelease(unitCollection);
    NBFWordOperatorListRelease(wordOperatorList);
}

NBFNamespaceRef NBFNamespaceRetain(NBFNamespaceRef ns) { return NBF::retain(ns); }

void NBFNamespaceRelease(NBFNamespaceRef ns) { NBF::release(ns); }

// The new list is retained before the old one is released, and setting the list already held
// returns at once, so a list is never released while it is still stored; the other setters follow
// the same order.
void NBFNamespaceSetFunctionList(NBFNamespaceRef ns, NBFFunctionListRef list) {
    if (!ns || ns->functionList == list) return;
    NBFFunctionListRetain(list);
    NBFFunctionListRelease(ns->functionList);
    ns->functionList = list;
}

void NBFNamespaceSetVariableList(NBFNamespaceRef ns, NBFVariableListRef list) {
    if (!ns || ns->variableList == list) return;
    NBFVariableListRetain(list);
    NBFVariableListRelease(ns->variableList);
    ns->variableList = list;
}

void NBFNamespaceSetUnitCollection(NBFNamespaceRef ns, NBFUnitCollectionRef collection) {
    if (!ns || ns->unitCollection == collection) return;
    NBFUnitCollectionRetain(collection);
    NBFUnitCollectionRelease(ns->unitCollection);
    ns->unitCollection = collection;
}

// Getters hand back the namespace's own reference without retaining it; null for a null namespace.
NBFUnitCollectionRef NBFNamespaceGetUnitCollection(NBFNamespaceRef ns) {
    return ns ? ns->unitCollection : nullptr;
}

void NBFNamespaceSetWordOperatorList(NBFNamespaceRef ns, NBFWordOperatorListRef list) {
    if (!ns || ns->wordOperatorList == list) return;
    NBFWordOperatorListRetain(list);
    NBFWordOperatorListRelease(ns->wordOperatorList);
    ns->wordOperatorList = list;
}

NBFFunctionListRef NBFNamespaceGetFunctionList(NBFNamespaceRef ns) {
    return ns ? ns->functionList : nullptr;
}

NBFVariableListRef NBFNamespaceGetVariableList(NBFNamespaceRef ns) {
    return ns ? ns->variableList : nullptr;
}

NBFWordOperatorListRef NBFNamespaceGetWordOperatorList(NBFNamespaceRef ns) {
    return ns ? ns->wordOperatorList : nullptr;
}

// When several sources match the same name, an exact-case match wins first, in the order variable,
// unit, function; then a variable or a function alone; then a word operator; then a unit. Example:
// a variable matched only without case plus a unit matched exactly gives unit. With nothing
// matched it returns false and leaves type untouched.
bool NBFNamespaceChooseType(const NBFNamespaceMatches& m, NBFNamespaceType* type) {
    NBFNamespaceType chosen;
    if (m.variable && m.variableExactCase) {
        chosen = kNBFNamespaceTypeVariable;
    } else if (m.unit && m.unitExactCase) {
        chosen = kNBFNamespaceTypeUnit;
    } else if (m.function && m.functionExactCase) {
        chosen = kNBFNamespaceTypeFunction;
    } else if (m.variable && m.function) {
        // Neither wins on letter case: the name is left unresolved rather than guessed.
        if (type) *type = kNBFNamespaceTypeNone;
        return false;
    } else if (m.variable) {
        chosen = kNBFNamespaceTypeVariable;
    } else if (m.function) {
        chosen = kNBFNamespaceTypeFunction;
    } else if (m.wordOperator) {
        chosen = kNBFNamespaceTypeWordOperator;
    } else if (m.unit) {
        chosen = kNBFNamespaceTypeUnit;
    } else {
        return false;
    }
    if (type) *type = chosen;
    return true;
}

// Multi-word names can reach only word operators and units; variables and functions are looked up
// for a single word only. Returns whether a kind was chosen; on true, with resolvedType given, the
// caller owns the references placed in it and releases them with NBFNamespaceResolvedTypeRelease.
bool NBFNamespaceGetTypeForWords(NBFNamespaceRef ns, NBFStringRef const* words, int32_t count,
                                 uint32_t lineIndex, NBFNamespaceType* type, bool* hasLongerMatches,
                                 NBFNamespaceResolvedType* resolvedType) {
    // Both outputs are cleared first, so a caller sees no stale values after the early return
    // below.
    if (hasLongerMatches) *hasLongerMatches = false;
    if (resolvedType) *resolvedType = {};
    if (!ns || !words || count < 1) return false;

    NBFNamespaceMatches matches{};
    NBFNamespaceResolvedType found{};
    bool singleWord = count == 1;
    // Each word in lower case once, for the variables, the units and the functions alike. On
    // the stack for the few words a name has: every word of every line is looked up.
    const size_t size = static_cast<size_t>(count);
    // Names of up to 12 words use the fixed arrays; a longer name, say of 15 words, switches both
    // pointers to vectors sized for it.
    constexpr size_t kHeldWords = 12;
    NBF::Ref<NBF::String> heldLowercase[kHeldWords];
    NBFStringRef heldLowercaseList[kHeldWords];
    std::vector<NBF::Ref<NBF::String>> moreLowercase;
    std::vector<NBFStringRef> moreLowercaseList;
    if (size > kHeldWords) {
        moreLowercase.resize(size);
        moreLowercaseList.resize(size);
    }
    NBF::Ref<NBF::String>* lowercase = size > kHeldWords ? moreLowercase.data() : heldLowercase;
    NBFStringRef* lowercaseList = size > kHeldWords ? moreLowercaseList.data() : heldLowercaseList;
    for (size_t i = 0; i < size; ++i) {
        // Each Ref takes over its lowercase string and releases it when the function returns; the
        // plain list lends the same strings to the lookups.
        lowercase[i] = NBF::Ref<NBF::String>::adopt(NBFStringLowercaseString(words[i]));
        lowercaseList[i] = lowercase[i].get();
    }
    const std::span<const NBFStringRef> wordList(words, size);

    if (singleWord && ns->variableList) {
        NBFVariableRef variable = NBFVariableListFindVariableByNameAndLowercaseName(
            ns->variableList, words[0], lowercaseList[0], true, &matches.variableExactCase,
            nullptr);
        if (variable) {
            matches.variable = true;
            // The variable is resolved for lineIndex, so the match carries the scope that line
            // sees.
            found.scopedVariable =
                NBFVariableListResolveScope(ns->variableList, variable, lineIndex);
        }
    }

    // A word operator can span any count of words, so this lookup runs for multi-word names too.
    NBFWordOperatorListWordSequenceIsWordOperator(ns->wordOperatorList, words, count,
                                                  &matches.wordOperator, &found.wordOperator);
    // Retained so that found holds its own reference, as it does for its other fields, keeping the
    // final release or hand-over balanced.
    NBFWordOperatorRetain(found.wordOperator);

    if (ns->unitCollection) {
        bool exactCase = false;
        NBFUnitCollectionSearchResults units = NBFUnitCollectionFindUnitsMatchingLowercaseWords(
            ns->unitCollection, wordList, std::span<const NBFStringRef>(lowercaseList, size),
            hasLongerMatches, &exactCase);
        // A variable of the name wins over units that match only without letter case.
        if (!units.empty() && !(matches.variable && !exactCase)) {
            matches.unit = true;
            matches.unitExactCase = exactCase;
            // One unit gives its container, fraction and format directly; two or more are kept
            // together as one ambiguous unit.
            if (units.size() == 1) {
                found.unitContainer = NBFUnitContainerRetain(units[0].unit.get());
                found.unitFraction =
                    NBFUnitFractionRetain(NBFUnitContainerGetUnitFraction(units[0].unit.get()));
                found.unitFormatType = units[0].formatType;
            } else {
                found.ambiguousUnit =
                    NBFAmbiguousUnitCreate(NBFUnitCollectionUnitsFromSearchResults(units));
            }
        }
    }

    if (singleWord && ns->functionList) {
        found.function = NBFFunctionListFindFunctionByNameAndLowercaseName(
            ns->functionList, words[0], lowercaseList[0], true, &matches.functionExactCase,
            nullptr);
        matches.function = found.function != nullptr;
        // Retained for the same reason as the word operator above.
        NBFFunctionRetain(found.function);
    }

    // When a kind is named, found is handed over whole, including the fields of kinds that were
    // not chosen; otherwise everything looked up is released here.
    bool named = NBFNamespaceChooseType(matches, type);
    if (named && resolvedType) {
        *resolvedType = found;
    } else {
        NBFNamespaceResolvedTypeRelease(&found);
    }
    return named;
}
