#include "NBFUnitFractionFactorizer.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "NBFMAPMContext.h"
#include "NBFObject.h"
#include "NBFUnitCollection.h"
#include "NBFUnitFractionBuilder.h"
#include "NBFUnitFractionSimplifier.h"

struct NBFUnitFractionFactorizer : NBF::Object<NBFUnitFractionFactorizer> {
    NBFUnitFractionFactorizer(NBF::UnitTypeFactorings* factorings, NBFUnitCollectionRef collection)
        : factorings(NBF::Ref<NBF::UnitTypeFactorings>::retainOf(factorings)),
          collection(NBFUnitCollectionRetain(collection)),
          accumulator(NBFMAPMAccumulatorCreate(100)),
          standardTypes(NBF::UnitFractionSimplifier::create(
              nullptr, NBF::UnitTypeFactorings::standardInstance())) {}
    ~NBFUnitFractionFactorizer() override {
        NBFUnitCollectionRelease(collection);
        NBFMAPMAccumulatorRelease(accumulator);
        NBFUnitFractionSimplifierRelease(standardTypes);
    }

    NBF::Ref<NBF::UnitTypeFactorings> const factorings;
    NBFUnitCollectionRef const collection;
    NBFMAPMAccumulatorRef const accumulator;
    // The standard table's simplification of type fractions, which keeps voltage and
    // resistance and brings power to them: the kinds engineers take quantities apart into
    // (energy is power times time, power volts times amperes), and never into masses.
    NBF::UnitFractionSimplifier* const standardTypes;
    // The units each unit's name takes apart into (both null for none), as found while the
    // collection and the units' factors stood as they were when these were found.
    std::map<NBFUnit*, std::pair<NBFUnit*, NBFUnit*>> namedFactors;
    uint64_t namedFactorsCollectionChanges = 0;
    uint64_t namedFactorsFactorGeneration = 0;
};

namespace {

// Ordinary answers reach a few dozen fractions, powers of 6 a few hundred; but the count grows
// steeply with the degrees ((m/s)^20 reaches some 24000, (m/s)^60 far more), so the search
// stops expanding after this many. Breadth first, the fractions left out are the ones furthest
// from the answer's own shape.
constexpr size_t MaximumVisitedFractions = 4096;

// The fraction with the factoring applied forwards: its decomposed side taken out, its
// factorized side put in.
NBF::UnitTypeFraction applyForwards(const NBF::UnitTypeFraction& fraction,
                                    const NBF::UnitTypeFactoring& factoring) {
    NBF::UnitTypeFraction next = fraction;
    for (const auto& [type, degree] : factoring.decomposed().components()) {
        next.degreeOffset(type, -degree);
    }
    for (const auto& [type, degree] : factoring.factorized().components()) {
        next.degreeOffset(type, degree);
    }
    return next;
}

struct Candidate {
    NBF::UnitTypeFraction typeFraction;
    int32_t weight;
};

}  // namespace

NBFUnitFractionFactorizerRef NBFUnitFractionFactorizerCreate(NBFUnitCollectionRef collection) {
    return NBFUnitFractionFactorizerCreate(collection, NBF::UnitTypeFactorings::instance());
}

NBFUnitFractionFactorizerRef NBFUnitFractionFactorizerCreate(NBFUnitCollectionRef collection,
                                                             NBF::UnitTypeFactorings* factorings) {
    return new NBFUnitFractionFactorizer(
        factorings ? factorings : NBF::UnitTypeFactorings::instance(), collection);
}

NBFUnitFractionFactorizerRef NBFUnitFractionFactorizerRetain(
    NBFUnitFractionFactorizerRef factorizer) {
    return NBF::retain(factorizer);
}

void NBFUnitFractionFactorizerRelease(NBFUnitFractionFactorizerRef factorizer) {
    NBF::release(factorizer);
}

std::vector<NBF::UnitTypeFraction> NBFUnitFractionFactorizerFindAllFactorizations(
    NBFUnitFractionFactorizerRef factorizer, const NBF::UnitTypeFraction& typeFraction) {
    std::vector<NBF::UnitTypeFraction> result;
    if (!factorizer) return result;
    const NBF::UnitTypeFactorings& factorings = *factorizer->factorings;
    const std::string startKey = typeFraction.stringRepresentation();
    std::deque<std::pair<NBF::UnitTypeFraction, std::string>> queue;
    queue.emplace_back(typeFraction, startKey);
    std::set<std::string> visited;
    while (!queue.empty() && visited.size() < MaximumVisitedFractions) {
        auto [fraction, key] = std::move(queue.front());
        queue.pop_front();
        if (!visited.insert(key).second) continue;
        if (key != startKey) result.push_back(fraction);
        for (const NBF::UnitTypeFactoring* factoring : factorings.factorizations(fraction)) {
            NBF::UnitTypeFraction next = applyForwards(fraction, *factoring);
            std::string nextKey = next.stringRepresentation();
            if (!visited.count(nextKey)) queue.emplace_back(std::move(next), std::move(nextKey));
        }
    }
    return result;
}

int32_t NBFUnitFractionFactorizerScoreFactorization(NBFUnitFractionFactorizerRef factorizer,
                                                    const NBF::UnitTypeFraction& typeFraction,
                                                    const NBFEvalUnitsMap& preferredUnits,
                                                    const NBFEvalUnitsMap& requiredUnits) {
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    const int32_t count = typeFraction.countOfComponents();
    if (!factorizer || count == 0) return lowest;
    auto has = [](const NBFEvalUnitsMap& units, NBFUnitType type) {
        auto found = units.find(type);
        return found != units.end() && found->second != nullptr;
    };
    int64_t score = 0;
    int32_t matched = 0;
    int64_t degreeSum = 0;
    for (const auto& [type, degree] : typeFraction.components()) {
        if (degree == 0) continue;
        degreeSum += degree;
        const int64_t square = static_cast<int64_t>(degree) * degree;
        if (type == NBFUnitTypeFrequency && degree < 0) {
            score -= 10000;
        } else if (has(requiredUnits, type)) {
            score += 500 + 8 / square;
            ++matched;
        } else if ((type == NBFUnitTypeVelocity || type == NBFUnitTypeFrequency) && count > 1) {
            score -= 50;
        } else if (has(preferredUnits, type)) {
            score += 8 / square;
            ++matched;
        }
    }
    if (matched == count) score += 6;
    const NBF::UnitTypeFactorings& factorings = *factorizer->factorings;
    const NBF::UnitTypeFactoring* asFactorized =
        factorings.factoringForFactorizedUnitTypeFraction(typeFraction);
    const NBF::UnitTypeFactoring* asDecomposed =
        factorings.factoringForDecomposedUnitTypeFraction(typeFraction);
    if (asFactorized && !asFactorized->isTrivial()) {
        score += 3;
    } else if (asDecomposed && asDecomposed->isTrivial()) {
        score += 6;
    }
    int64_t weight = score + 8 / count;
    if (degreeSum < 0) weight += degreeSum;
    return static_cast<int32_t>(
        std::clamp<int64_t>(weight, lowest + 1, std::numeric_limits<int32_t>::max() - 1));
}

NBFUnitFractionRef NBFUnitFractionFactorizerUndecompose(NBFUnitFractionFactorizerRef factorizer,
                                                        NBFUnitFractionRef fraction,
                                                        const NBFEvalUnitsMap& preferredUnits,
                                                        const NBFEvalUnitsMap& requiredUnits,
                                                        NBFUnitFractionRef evaluatedFraction) {
    if (!factorizer || !fraction) return nullptr;
    if (!evaluatedFraction) evaluatedFraction = fraction;
    const NBF::UnitTypeFraction simplified(fraction);
    const NBF::UnitTypeFraction evaluated(evaluatedFraction);
    auto weigh = [&](const NBF::UnitTypeFraction& candidate) {
        return NBFUnitFractionFactorizerScoreFactorization(factorizer, candidate, preferredUnits,
                                                           requiredUnits);
    };
    std::vector<Candidate> candidates;
    for (NBF::UnitTypeFraction& found :
         NBFUnitFractionFactorizerFindAllFactorizations(factorizer, simplified)) {
        int32_t weight = weigh(found);
        candidates.push_back({std::move(found), weight});
    }
    // The fraction's own shapes win ties against the shapes the search found.
    candidates.push_back({simplified, weigh(simplified) + 1});
    candidates.push_back({evaluated, weigh(evaluated) + 1});
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.weight > b.weight; });

    NBFEvalUnitsMap units = preferredUnits;
    for (const auto& [type, unit] : requiredUnits) {
        if (unit) units[type] = unit;
    }
    for (const Candidate& candidate : candidates) {
        NBFUnitFractionRef built =
            NBFUnitFractionCreateFromTypeFraction(factorizer->collection, factorizer->accumulator,
                                                  evaluatedFraction, units, candidate.typeFraction);
        if (built) return built;
    }
    return nullptr;
}

NBFUnitFractionRef NBFUnitFractionFactorizerUndecompose(NBFUnitFractionFactorizerRef factorizer,
                                                        NBFUnitFractionRef fraction,
                                                        const NBFEvalUnitsMap& preferredUnits,
                                                        const NBFEvalUnitsMap& requiredUnits) {
    return NBFUnitFractionFactorizerUndecompose(factorizer, fraction, preferredUnits, requiredUnits,
                                                fraction);
}

namespace {

// Whether the factorings take the type to the fraction of this key in one relation.
bool decomposesInto(const NBF::UnitTypeFactorings& factorings, NBFUnitType type,
                    const std::string& singleKey, const std::string& key) {
    const std::vector<NBF::UnitTypeFactoring*> decompositions = factorings.decompositions(type);
    return std::any_of(decompositions.begin(), decompositions.end(),
                       [&](const NBF::UnitTypeFactoring* factoring) {
                           return factoring->factorized().stringRepresentation() == singleKey &&
                                  factoring->decomposed().stringRepresentation() == key;
                       });
}

}  // namespace

NBFUnitFractionRef NBFUnitFractionFactorizerCreateElectricalUnitFraction(
    NBFUnitFractionFactorizerRef factorizer, NBFUnitFractionRef evaluatedFraction,
    NBFEvalMetadataRef metadata) {
    if (!factorizer || !evaluatedFraction || !factorizer->standardTypes) return nullptr;
    if (!NBFEvalMetadataGetRequiredUnitsMap(metadata).empty()) return nullptr;
    const NBF::UnitTypeFraction evaluated(evaluatedFraction);
    const std::string key = factorizer->standardTypes->simplify(evaluated).stringRepresentation();
    const std::string ownKey = evaluated.stringRepresentation();
    const NBF::UnitTypeFactorings& factorings = *factorizer->factorings;
    const NBF::UnitTypeFactorings& standard = *NBF::UnitTypeFactorings::standardInstance();
    for (NBFUnitType type : {NBFUnitTypeVoltage, NBFUnitTypeCurrent, NBFUnitTypeResistance}) {
        const NBF::UnitTypeFraction single(type, 1);
        const std::string singleKey = single.stringRepresentation();
        // The type itself, through the standard table's relations, or in base types here.
        if (key != singleKey && !decomposesInto(standard, type, singleKey, key) &&
            !decomposesInto(factorings, type, singleKey, ownKey))
            continue;
        NBFEvalUnitsMap units;
        NBFUnit* unit = NBFEvalMetadataGetRequiredUnitOfType(metadata, type);
        if (!unit) unit = NBFEvalMetadataGetPreferredUnitOfType(metadata, type);
        if (unit) units[type] = unit;
        return NBFUnitFractionCreateFromTypeFraction(
            factorizer->collection, factorizer->accumulator, evaluatedFraction, units, single);
    }
    return nullptr;
}

namespace {

// The name's words, as the catalogue's search takes them.
std::vector<NBF::Ref<NBF::String>> wordsOf(const std::string& name) {
    std::vector<NBF::Ref<NBF::String>> words;
    size_t start = 0;
    while (start <= name.size()) {
        size_t space = name.find(' ', start);
        if (space == std::string::npos) space = name.size();
        if (space > start)
            words.push_back(NBF::Ref<NBF::String>::adopt(
                NBFStringCreateWithCppString(name.substr(start, space - start))));
        start = space + 1;
    }
    return words;
}

// The catalogue's units under the words of a name.
NBFUnitCollectionSearchResults unitsNamed(NBFUnitFractionFactorizerRef factorizer,
                                          const std::string& name) {
    const std::vector<NBF::Ref<NBF::String>> owned = wordsOf(name);
    if (owned.empty()) return {};
    std::vector<NBFStringRef> words;
    for (const auto& word : owned) words.push_back(word.get());
    return NBFUnitCollectionFindUnitsMatchingWords(factorizer->collection, words, nullptr, nullptr);
}

}  // namespace

NBFUnitFractionRef NBFUnitFractionFactorizerCreateNamedProductFraction(
    NBFUnitFractionFactorizerRef factorizer, NBFUnitFractionRef fraction, bool namesFirst,
    NBFUnitFormatType* format) {
    if (!factorizer || !fraction || !factorizer->standardTypes ||
        NBFUnitFractionGetDenominatorTotalDegree(fraction) != 0 ||
        NBFUnitFractionHasExtraMultiplier(fraction))
        return nullptr;
    const std::vector<NBFUnit*> units = NBFUnitFractionGetNumeratorUnits(fraction);
    if (units.size() != 2 || NBFUnitGetType(units[0]) == NBFUnitGetType(units[1])) return nullptr;
    const std::string key =
        factorizer->standardTypes->simplify(NBF::UnitTypeFraction(fraction)).stringRepresentation();
    M_APM multiplier = NBFUnitFractionGetMultiplier(fraction);
    // The product's own quantity and scale: a name alone is no proof.
    auto isTheProduct = [&](NBFUnitFractionRef named) {
        if (!named || factorizer->standardTypes->simplify(NBF::UnitTypeFraction(named))
                              .stringRepresentation() != key)
            return false;
        return m_apm_compare_mt(NBFUnitFractionGetMultiplier(named), multiplier) == 0;
    };
    for (const auto& [first, second] :
         {std::pair{units[0], units[1]}, std::pair{units[1], units[0]}}) {
        const NBFUnitNameType nameTypes[2] = {
            namesFirst ? NBFUnitNameTypeSingular : NBFUnitNameTypeVeryShort,
            namesFirst ? NBFUnitNameTypeVeryShort : NBFUnitNameTypeSingular};
        for (NBFUnitNameType nameType : nameTypes) {
            NBFStringRef a = NBFUnitGetName(first, nameType);
            NBFStringRef b = NBFUnitGetName(second, nameType);
            if (!a || !b) continue;
            const std::string left = NBFStringGetCppString(a), right = NBFStringGetCppString(b);
            std::vector<std::string> names = {left + " " + right};
            if (nameType == NBFUnitNameTypeVeryShort) names.push_back(left + right);
            for (const std::string& name : names) {
                for (const NBFUnitCollectionSearchResult& found : unitsNamed(factorizer, name)) {
                    NBFUnitFractionRef named = found.unit ? found.unit->unitFraction() : nullptr;
                    if (!isTheProduct(named)) continue;
                    if (format) *format = found.formatType;
                    return NBFUnitFractionRetain(named);
                }
            }
        }
    }
    return nullptr;
}

bool NBFUnitFractionFactorizerUnitsCancel(NBFUnitFractionFactorizerRef factorizer,
                                          NBFUnitFractionRef fraction) {
    if (!factorizer || !fraction) return false;
    // For each base type, the signs it has in the kinds of the units above the line and in
    // those below it (bit 1 positive, bit 2 negative): a sign on both sides cancels.
    std::map<NBFUnitType, int> above, below;
    const NBF::UnitTypeFraction types(fraction);
    for (const auto& [type, degree] : types.components()) {
        if (degree == 0) continue;
        std::map<NBFUnitType, int>& side = degree > 0 ? above : below;
        const NBF::UnitTypeFraction kind =
            factorizer->standardTypes->simplify(NBF::UnitTypeFraction(type, 1));
        for (const auto& [baseType, baseDegree] : kind.components())
            if (baseDegree != 0) side[baseType] |= baseDegree > 0 ? 1 : 2;
    }
    return std::any_of(above.begin(), above.end(), [&](const auto& entry) {
        auto other = below.find(entry.first);
        return other != below.end() && (other->second & entry.second) != 0;
    });
}

namespace {

// The one unit a found unit stands for, to the first power; null for a compound.
NBFUnit* singleUnitOf(const NBFUnitCollectionSearchResult& found) {
    NBFUnitFractionRef fraction = found.unit ? found.unit->unitFraction() : nullptr;
    if (!fraction || !NBFUnitFractionHasOnlyOneUnityDegreeNumeratorUnit(fraction) ||
        NBFUnitFractionGetDenominatorTotalDegree(fraction) != 0 ||
        NBFUnitFractionHasExtraMultiplier(fraction))
        return nullptr;
    return NBFUnitFractionGetOnlyNumeratorUnit(fraction);
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The two units whose names, written together, are the unit's name, when their product is the
// unit in kind and in scale: the kilowatt and the hour of the kWh, the foot and the pound-force
// of the ft lbf. Both null for a unit its name does not take apart.
std::pair<NBFUnit*, NBFUnit*> findNamedFactors(NBFUnitFractionFactorizerRef factorizer,
                                               NBFUnit* unit) {
    M_APM factor = NBFUnitGetBaseFactorMAPMReference(unit);
    if (!factor) return {};
    auto baseKey = [&](const NBF::UnitTypeFraction& types) {
        return factorizer->standardTypes->simplify(types).stringRepresentation();
    };
    const std::string key = baseKey(NBF::UnitTypeFraction(NBFUnitGetType(unit), 1));
    auto makeTheUnit = [&](NBFUnit* a, NBFUnit* b) {
        if (!a || !b || NBFUnitGetType(a) == NBFUnitGetType(b)) return false;
        if (baseKey(NBF::UnitTypeFraction(NBFUnitGetType(a), 1, NBFUnitGetType(b), 1)) != key)
            return false;
        auto builder = NBF::Ref<NBF::UnitFractionBuilder>::adopt(
            NBF::UnitFractionBuilder::create(factorizer->accumulator));
        builder->addUnit(a, 1)->addUnit(b, 1);
        M_APM product = builder->multiplier();
        return product && m_apm_compare_mt(product, factor) == 0;
    };
    for (NBFUnitNameType nameType : {NBFUnitNameTypeVeryShort, NBFUnitNameTypeSingular}) {
        NBFStringRef name = NBFUnitGetName(unit, nameType);
        if (!name) continue;
        const std::string text = NBFStringGetCppString(name);
        // A symbol may take apart anywhere (kWh), a name only between its words.
        for (size_t split = 1; split < text.size(); ++split) {
            const bool continuation = (static_cast<unsigned char>(text[split]) & 0xC0) == 0x80;
            if (continuation || (nameType == NBFUnitNameTypeSingular && text[split] != ' '))
                continue;
            const std::string left = trimmed(text.substr(0, split));
            const std::string right = trimmed(text.substr(split));
            if (left.empty() || right.empty()) continue;
            const NBFUnitCollectionSearchResults rights = unitsNamed(factorizer, right);
            if (rights.empty()) continue;
            for (const NBFUnitCollectionSearchResult& first : unitsNamed(factorizer, left))
                for (const NBFUnitCollectionSearchResult& second : rights)
                    if (makeTheUnit(singleUnitOf(first), singleUnitOf(second)))
                        return {singleUnitOf(first), singleUnitOf(second)};
        }
    }
    return {};
}

// The named factors of the unit, found once for each unit while the collection and the units'
// factors stay as they are.
std::pair<NBFUnit*, NBFUnit*> namedFactors(NBFUnitFractionFactorizerRef factorizer, NBFUnit* unit) {
    const uint64_t changes = NBFUnitCollectionGetChangeCount(factorizer->collection);
    const uint64_t generation = NBFUnitGetFactorGeneration();
    if (changes != factorizer->namedFactorsCollectionChanges ||
        generation != factorizer->namedFactorsFactorGeneration) {
        factorizer->namedFactors.clear();
        factorizer->namedFactorsCollectionChanges = changes;
        factorizer->namedFactorsFactorGeneration = generation;
    }
    auto found = factorizer->namedFactors.find(unit);
    if (found == factorizer->namedFactors.end())
        found = factorizer->namedFactors.emplace(unit, findNamedFactors(factorizer, unit)).first;
    return found->second;
}

// The fraction with each unit its name takes apart written as those two units (kWh as kW h),
// denoting the same quantity, when units of one type then meet above and below the line and
// cancel (kW h / kW); null otherwise. The units that took the place of others are added to
// `factors` by their types either way.
NBFUnitFractionRef createWithMeetingFactors(NBFUnitFractionFactorizerRef factorizer,
                                            NBFUnitFractionRef fraction, NBFEvalUnitsMap* factors) {
    const NBFUnitDegreeMap degrees = NBFUnitFractionGetUnitDegrees(fraction);
    NBF::UnitTypeFraction written;
    int32_t added = 0;
    std::map<NBFUnit*, std::pair<NBFUnit*, NBFUnit*>> takenApart;
    for (const auto& [unit, degree] : degrees) {
        const auto [first, second] = factorizer->factorings->isBaseUnitType(NBFUnitGetType(unit))
                                         ? std::pair<NBFUnit*, NBFUnit*>{}
                                         : namedFactors(factorizer, unit);
        if (first && second) {
            takenApart.emplace(unit, std::pair{first, second});
            factors->emplace(NBFUnitGetType(first), first);
            factors->emplace(NBFUnitGetType(second), second);
            written.degreeOffset(NBFUnitGetType(first), degree);
            written.degreeOffset(NBFUnitGetType(second), degree);
            added += 2 * std::abs(degree);
        } else {
            written.degreeOffset(NBFUnitGetType(unit), degree);
            added += std::abs(degree);
        }
    }
    int32_t left = 0;
    for (const auto& [type, degree] : written.components()) left += std::abs(degree);
    if (takenApart.empty() || left == added) return nullptr;
    auto builder = NBF::Ref<NBF::UnitFractionBuilder>::adopt(
        NBF::UnitFractionBuilder::create(factorizer->accumulator));
    for (const auto& [unit, degree] : degrees) {
        auto parts = takenApart.find(unit);
        if (parts == takenApart.end()) {
            builder->addUnit(unit, degree);
        } else {
            builder->addUnit(parts->second.first, degree)->addUnit(parts->second.second, degree);
        }
    }
    NBFUnitFractionRef built = builder->getUnitFraction();
    if (!built) return nullptr;
    M_APM factorsMultiplier = NBFUnitFractionGetMultiplier(built);
    NBFMAPMAccumulatorInitialize(factorizer->accumulator, NBFUnitFractionGetMultiplier(fraction));
    NBFMAPMAccumulatorDivideBy(factorizer->accumulator, factorsMultiplier);
    builder->setExtraMultiplier(NBFMAPMAccumulatorGetResult(factorizer->accumulator));
    return NBFUnitFractionRetain(builder->getUnitFraction());
}

}  // namespace

NBFUnitFractionRef NBFUnitFractionFactorizerCreateReducedFraction(
    NBFUnitFractionFactorizerRef factorizer, NBFUnitFractionRef evaluatedFraction,
    NBFEvalMetadataRef metadata) {
    if (!factorizer || !evaluatedFraction ||
        NBFUnitFractionCountNumeratorUnits(evaluatedFraction) +
                NBFUnitFractionCountDenominatorUnits(evaluatedFraction) <
            2)
        return nullptr;
    // A unit named as a product of two (the kWh) counts as those two: written so, units of one
    // type may meet above and below the line (kW h / kW, h / kW h).
    NBFEvalUnitsMap units;
    NBFUnitFractionRef factored = createWithMeetingFactors(factorizer, evaluatedFraction, &units);
    const bool met = factored != nullptr;
    NBFUnitFractionRef shape = met ? factored : evaluatedFraction;
    NBFUnitFractionRef shown = nullptr;
    if (NBFUnitFractionFactorizerUnitsCancel(factorizer, shape)) {
        // Units of one kind cancel: what is left is a quantity of its own only when each base
        // type is in it once (a time, a charge in ampere hours, money per hour); a power of
        // one (litres per kilometre are an area) is no quantity the user would know, and the
        // answer keeps its shape.
        NBF::UnitTypeFraction reduced =
            factorizer->standardTypes->simplify(NBF::UnitTypeFraction(shape));
        const bool eachOnce =
            std::all_of(reduced.components().begin(), reduced.components().end(),
                        [](const auto& entry) { return std::abs(entry.second) <= 1; });
        if (eachOnce) {
            // Volts times amperes are watts (W / m, not V A / m), and watts times a time an
            // energy where the expression wrote one (kWh km, not kW km h).
            auto fold = [&reduced](NBFUnitType first, NBFUnitType second, NBFUnitType into) {
                const int32_t degree = reduced.degree(first);
                if (degree == 0 || reduced.degree(second) != degree) return;
                reduced.degreeOffset(first, -degree).degreeOffset(second, -degree);
                reduced.degreeOffset(into, degree);
            };
            fold(NBFUnitTypeVoltage, NBFUnitTypeCurrent, NBFUnitTypePower);
            if (NBFEvalMetadataGetPreferredUnitOfType(metadata, NBFUnitTypeEnergy))
                fold(NBFUnitTypePower, NBFUnitTypeTime, NBFUnitTypeEnergy);
            // The units the expression wrote, then those its units are named as a product of
            // (the hour in kWh / kW), then the fraction's own, then the catalogue's. No search
            // for other shapes follows: it could only lead back to the units that cancelled.
            for (const auto& [type, degree] : reduced.components()) {
                if (degree == 0) continue;
                NBFUnit* unit = NBFEvalMetadataGetRequiredUnitOfType(metadata, type);
                if (!unit) unit = NBFEvalMetadataGetPreferredUnitOfType(metadata, type);
                if (unit) units[type] = unit;
            }
            shown = NBFUnitFractionCreateFromTypeFraction(
                factorizer->collection, factorizer->accumulator, shape, units, reduced);
        }
    } else if (met) {
        // The units that met cancelled (kWh / h is kW): the rest is shown as the expression
        // wrote it, weighed as any answer is but against the units that cancelled, which
        // would bring back the shape they left.
        NBFEvalUnitsMap preferred = NBFEvalMetadataGetPreferredUnitsMap(metadata);
        const NBF::UnitTypeFraction evaluatedTypes(evaluatedFraction), shapeTypes(shape);
        for (const auto& [type, degree] : evaluatedTypes.components())
            if (degree != 0 && shapeTypes.degree(type) == 0) preferred.erase(type);
        for (const auto& [type, unit] : units) preferred.emplace(type, unit);
        shown = NBFUnitFractionFactorizerUndecompose(
            factorizer, shape, preferred, NBFEvalMetadataGetRequiredUnitsMap(metadata), shape);
    }
    NBFUnitFractionRelease(factored);
    return shown;
}
