/*
 * Tests how a namespace turns one or more words into a kind (unit, variable, word operator or
 * function) when names clash, and how letter case settles the clash. The fixture fills the
 * namespace with every catalogue unit, a variable "KM" and an infix word operator "g". lookUp runs
 * NBFNamespaceGetTypeForWords and reduces the answer to the chosen type, a unit identifier or
 * "ambiguous", and whether longer word runs could match. The last test draws random word runs and
 * compares the namespace's answer with lookUpKindByKind, which asks each kind separately and lets
 * NBFNamespaceChooseType pick.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "NBFNamespace.h"
#include "TestRandom.h"
#include "UnitCatalogueFixture.h"

namespace {

using StringRef = NBF::Ref<NBF::String>;
// Adopts the newly created string so the Ref releases it; the temporary lives until the end of the
// calling full expression, which covers the .get() calls made with it.
StringRef str(const char* text) { return StringRef::adopt(NBFStringCreateWithUTF8(text)); }

// Units beside a variable, a word operator and a function of clashing names.
class NamespaceUnitsTest : public ::testing::Test {
  protected:
    // Units, the variable list and the word operators are each created, filled, handed to the
    // namespace and then released, so each Release balances its Create once the namespace has the
    // collection.
    void SetUp() override {
        NBFUnitCollectionRef units = NBFUnitCollectionCreate();
        // Every catalogue unit is added, so lookups meet real clashes such as "m" for both metre
        // and minute.
        for (NBFUnitContainerRef unit : catalogue.all()) NBFUnitCollectionAddUnit(units, unit);
        NBFNamespaceSetUnitCollection(ns, units);
        NBFUnitCollectionRelease(units);

        NBFVariableListRef variables = NBFVariableListCreate();
        // The variable is named in capitals so that "km" reaches it only when case is ignored,
        // while the kilometre matches "km" exactly.
        NBFVariableRef km = NBFVariableCreate();
        NBFVariableSetName(km, str("KM").get());
        NBFVariableListAddVariable(variables, km);
        NBFVariableRelease(km);
        NBFNamespaceSetVariableList(ns, variables);
        NBFVariableListRelease(variables);

        NBFWordOperatorListRef operators = NBFWordOperatorListCreate();
        // The operator's name "g" is also the gram's symbol, so a lookup of "g" has to choose
        // between the two.
        NBFWordOperatorListAddASCII(operators, "g", kNBFWordOperatorArgumentTypeInfix, "${1}*${2}",
                                    5, 0);
        NBFNamespaceSetWordOperatorList(ns, operators);
        NBFWordOperatorListRelease(operators);
    }
    // Releases the namespace that the member initializer created before SetUp ran.
    void TearDown() override { NBFNamespaceRelease(ns); }

    // One lookup reduced to plain values that the tests compare directly.
    struct Answer {
        bool named = false;
        // -1 stays when the lookup writes no type.
        NBFNamespaceType type = -1;
        std::string unit;  // identifier, or "ambiguous"
        bool hasLongerMatches = false;
    };

    Answer lookUp(std::initializer_list<const char*> words) {
        Words list(words);
        Answer answer;
        // Zero-initialised so the pointer checks below read null for every kind the lookup leaves
        // unset.
        NBFNamespaceResolvedType resolved{};
        answer.named = NBFNamespaceGetTypeForWords(
            ns, list.get().data(), static_cast<int32_t>(list.get().size()), 0, &answer.type,
            &answer.hasLongerMatches, &resolved);
        if (resolved.unitContainer)
            answer.unit = NBFUnitContainerGetIdentifier_cpp(resolved.unitContainer);
        // When both are set, "ambiguous" overwrites the identifier.
        if (resolved.ambiguousUnit) answer.unit = "ambiguous";
        // The unit fraction copied into the resolved type must equal the container's own fraction.
        if (resolved.unitContainer) {
            EXPECT_EQ(resolved.unitFraction,
                      NBFUnitContainerGetUnitFraction(resolved.unitContainer));
        }
        // Drops the references held in resolved, since Answer keeps only copies as strings and
        // flags.
        NBFNamespaceResolvedTypeRelease(&resolved);
        return answer;
    }

    UnitCatalogueFixture catalogue;
    NBFNamespaceRef ns = NBFNamespaceCreate();
};

TEST_F(NamespaceUnitsTest, UnitsAmongTheOtherKinds) {
    Answer kilometre = lookUp({"km"});  // the variable KM matches only without letter case
    EXPECT_TRUE(kilometre.named);
    EXPECT_EQ(kilometre.type, kNBFNamespaceTypeUnit);
    EXPECT_EQ(kilometre.unit, "kilometre");

    Answer variable = lookUp({"KM"});  // exact variable; the unit matches without case only
    EXPECT_EQ(variable.type, kNBFNamespaceTypeVariable);
    EXPECT_EQ(variable.unit, "");

    Answer gram = lookUp({"g"});  // exact-case unit beats the word operator
    EXPECT_EQ(gram.type, kNBFNamespaceTypeUnit);
    EXPECT_EQ(gram.unit, "gram");

    Answer shared = lookUp({"m"});  // metre and minute
    EXPECT_EQ(shared.type, kNBFNamespaceTypeUnit);
    EXPECT_EQ(shared.unit, "ambiguous");

    Answer twoWords = lookUp({"nautical", "mile"});
    EXPECT_EQ(twoWords.type, kNBFNamespaceTypeUnit);
    EXPECT_EQ(twoWords.unit, "nautical-mile");

    // One word of a two-word unit name is no name by itself, yet the lookup reports that a longer
    // run could match.
    Answer prefix = lookUp({"nautical"});
    EXPECT_FALSE(prefix.named);
    EXPECT_TRUE(prefix.hasLongerMatches);

    Answer caseSensitive = lookUp({"MM"});  // "Mm" needs its own case; "mm" matches without
    EXPECT_EQ(caseSensitive.unit, "millimetre");
}

// Setting a new word operator list replaces the one holding "g".
TEST_F(NamespaceUnitsTest, WordOperatorBeatsAUnitMatchedWithoutLetterCase) {
    NBFWordOperatorListRef operators = NBFWordOperatorListCreate();
    NBFWordOperatorListAddASCII(operators, "H", kNBFWordOperatorArgumentTypeInfix, "${1}", 5, 0);
    NBFNamespaceSetWordOperatorList(ns, operators);
    NBFWordOperatorListRelease(operators);
    // "H" matches the hour only when case is ignored, while the operator "H" matches exactly, so
    // the operator is chosen.
    Answer answer = lookUp({"H"});  // the hour's symbol is "h"
    EXPECT_EQ(answer.type, kNBFNamespaceTypeWordOperator);
}

// The words' lookup as it was made before each word was lowered once for every kind: each
// kind looked up on its own, from the words as written.
bool lookUpKindByKind(NBFNamespaceRef ns, NBFStringRef const* words, int32_t count,
                      NBFNamespaceType* type, bool* hasLongerMatches,
                      NBFNamespaceResolvedType* resolved) {
    *hasLongerMatches = false;
    *resolved = {};
    // One flag per kind plus exact-case flags; NBFNamespaceChooseType decides from these alone.
    NBFNamespaceMatches matches{};
    NBFNamespaceResolvedType found{};
    // Variables and functions are looked up only for a single word; word operators and units take
    // whole runs.
    if (count == 1) {
        NBFVariableRef variable = NBFVariableListFindVariableByName(
            NBFNamespaceGetVariableList(ns), words[0], &matches.variableExactCase, nullptr);
        if (variable) {
            matches.variable = true;
            found.scopedVariable =
                NBFVariableListResolveScope(NBFNamespaceGetVariableList(ns), variable, 0);
        }
    }
    NBFWordOperatorListWordSequenceIsWordOperator(NBFNamespaceGetWordOperatorList(ns), words, count,
                                                  &matches.wordOperator, &found.wordOperator);
    // Retained so found owns a reference to the operator like its other members, which the release
    // at 154 or the caller's release later drops.
    NBFWordOperatorRetain(found.wordOperator);
    bool exactCase = false;
    NBFUnitCollectionSearchResults units = NBFUnitCollectionFindUnitsMatchingWords(
        NBFNamespaceGetUnitCollection(ns), std::vector<NBFStringRef>(words, words + count),
        hasLongerMatches, &exactCase);
    // A unit matched only without case gives way to a variable. Example: for "KM" the variable
    // matches exactly and the kilometre only without case, so exactCase is false and the unit is
    // dropped; for "km" exactCase is true and the unit stays.
    if (!units.empty() && !(matches.variable && !exactCase)) {
        matches.unit = true;
        matches.unitExactCase = exactCase;
        // One result becomes the unit container itself; several become one ambiguous unit made of
        // all of them.
        if (units.size() == 1)
            found.unitContainer = NBFUnitContainerRetain(units[0].unit.get());
        else
            found.ambiguousUnit =
                NBFAmbiguousUnitCreate(NBFUnitCollectionUnitsFromSearchResults(units));
    }
    if (count == 1) {
        found.function = NBFFunctionListFindFunctionByName(
            NBFNamespaceGetFunctionList(ns), words[0], &matches.functionExactCase, nullptr);
        matches.function = found.function != nullptr;
        NBFFunctionRetain(found.function);
    }
    // On a choice found moves into resolved for the caller to release; otherwise its references
    // are dropped here.
    const bool named = NBFNamespaceChooseType(matches, type);
    if (named)
        *resolved = found;
    else
        NBFNamespaceResolvedTypeRelease(&found);
    return named;
}

// What a lookup answers, comparable between the two ways.
std::string described(bool named, NBFNamespaceType type, bool longer,
                      const NBFNamespaceResolvedType& resolved) {
    // Joins named, type, the longer-match flag, the unit identifier or "ambiguous" and whether a
    // function, variable and word operator were resolved, so two lookups compare as one string.
    std::string text =
        std::to_string(named) + " " + std::to_string(type) + " " + std::to_string(longer) + " ";
    if (resolved.unitContainer) text += NBFUnitContainerGetIdentifier_cpp(resolved.unitContainer);
    if (resolved.ambiguousUnit) text += "ambiguous";
    text += " " + std::to_string(resolved.function != nullptr) + " " +
            std::to_string(resolved.scopedVariable != nullptr) + " " +
            std::to_string(resolved.wordOperator != nullptr);
    return text;
}

// Words of units, the variable, the word operator and functions, in letters of either case,
// alone and in runs of up to four: each lookup answers as the kinds looked up one by one.
TEST_F(NamespaceUnitsTest, WordsLoweredOnceAnswerAsEachKindLookedUpAlone) {
    // Functions and a variable whose names clash with units and with each other.
    NBFFunctionListRef functions = NBFFunctionListCreate();
    // "mm" and "h" clash with the millimetre and the hour, and "Sin" with the variable "sin" added
    // below.
    for (const char* name : {"sqrt", "Ln", "mm", "h", "Sin"}) {
        NBFFunctionRef function = NBFFunctionCreate(name, {});
        NBFFunctionListAddFunction(functions, function);
        NBFFunctionRelease(function);
    }
    NBFNamespaceSetFunctionList(ns, functions);
    NBFFunctionListRelease(functions);
    NBFVariableRef sine = NBFVariableCreate();
    NBFVariableSetName(sine, str("sin").get());
    // Added to the list the namespace already holds, beside "KM".
    NBFVariableListAddVariable(NBFNamespaceGetVariableList(ns), sine);
    NBFVariableRelease(sine);
    const std::vector<std::string> vocabulary = {
        "km",   "KM",    "g",      "m",       "M",         "mm",  "MM",  "Mm",   "nautical",
        "mile", "h",     "H",      "sqrt",    "Sqrt",      "SIN", "sin", "per",  "square",
        "inch", "metre", "second", "squared", "kilometre", "kg",  "Kg",  "rent", "x",
        "ln",   "LOG",   "hour",   "hours",   "ft",        "in",  "cm",  "ms"};
    // The seed defaults to 611 through test_random, and the failure message prints how to
    // reproduce it.
    const uint32_t seed = test_random::seed(611);
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    int differing = 0;
    const int rounds = test_random::rounds(3000);
    for (int round = 0; round < rounds; ++round) {
        // held owns each round's strings; words holds raw references into them for the C calls, so
        // held must outlive both lookups.
        std::vector<NBF::Ref<NBF::String>> held;
        std::vector<NBFStringRef> words;
        // With pick(0, 2) == 0 about one round in three looks up a run of 2 to 4 words; the other
        // rounds look up a single word.
        const int count = pick(0, 2) == 0 ? pick(2, 4) : 1;
        for (int i = 0; i < count; ++i) {
            std::string word = vocabulary[size_t(pick(0, int(vocabulary.size()) - 1))];
            // Each letter flips its case with chance 1/6, so "km" may become "Km" or "KM".
            for (char& c : word)
                if (pick(0, 5) == 0) c = char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
            held.push_back(NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF8(word.c_str())));
            words.push_back(held.back().get());
        }
        NBFNamespaceType type = -1, oldType = -1;
        bool longer = false, oldLonger = false;
        NBFNamespaceResolvedType resolved{}, oldResolved{};
        const bool named =
            NBFNamespaceGetTypeForWords(ns, words.data(), count, 0, &type, &longer, &resolved);
        const bool oldNamed =
            lookUpKindByKind(ns, words.data(), count, &oldType, &oldLonger, &oldResolved);
        const std::string now = described(named, type, longer, resolved);
        const std::string before = described(oldNamed, oldType, oldLonger, oldResolved);
        // Every mismatch is counted, but only the first five are reported, which keeps the log
        // short; the final check still fails on any.
        if (now != before && differing++ < 5) {
            std::string text;
            for (NBFStringRef word : words) text += NBFStringGetCppString(word) + " ";
            ADD_FAILURE() << text << ": " << now << " instead of " << before << "; "
                          << test_random::reproduction(seed);
        }
        // Both resolved types are released each round, whatever they hold.
        NBFNamespaceResolvedTypeRelease(&resolved);
        NBFNamespaceResolvedTypeRelease(&oldResolved);
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
