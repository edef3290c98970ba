/*
 * Builds a composite unit by feeding each numerator and denominator unit's foundation container to
 * a fraction builder, then creating an NCCompositeUnit from the builder's fraction with the given
 * names and aliases. Null units are skipped. The composite is created while the builder is still
 * alive, and the builder is released only afterwards.
 */
#include "NCUnitComposer.h"

#include "NBFUnitFractionBuilder.h"

std::shared_ptr<NCCompositeUnit> NCUnitComposer::composeUnitWithIdentifier(
    const std::optional<std::u16string>& identifier, NCUnitType type,
    const NCBasicUnit::Names& names, const NCUnitAliases& aliases,
    const std::set<std::u16string>& caseSensitiveNames,
    const std::vector<std::shared_ptr<NCUnit>>& numeratorUnits,
    const std::vector<std::shared_ptr<NCUnit>>& denominatorUnits) {
    // One builder per call, released before returning on the single path out.
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreate();
    for (const auto& unit : numeratorUnits)
        if (unit) NBFUnitFractionBuilderAddNumeratorUnit(builder, unit->nbfUnitContainer());
    for (const auto& unit : denominatorUnits)
        if (unit) NBFUnitFractionBuilderAddDenominatorUnit(builder, unit->nbfUnitContainer());
    auto composed =
        NCCompositeUnit::create(identifier, type, NBFUnitFractionBuilderGetUnitFraction(builder),
                                names, aliases, caseSensitiveNames);
    NBFUnitFractionBuilderRelease(builder);
    return composed;
}
