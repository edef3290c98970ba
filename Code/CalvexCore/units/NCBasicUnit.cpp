/*
 * Builds basic units in two steps: makeParts turns the identifier, type, factor, offset, names and
 * aliases into a foundation unit plus a foundation unit container, and the constructor hands both
 * to the object and to NCUnit. The foundation unit points back at its object from construction
 * until the destructor clears that link. The container's fraction is rebuilt from the foundation
 * unit at creation and whenever the mutable kind's factor changes, and tie-break factors are
 * pushed to both.
 */
#include "NCBasicUnit.h"

#include "NBFErrorLog.h"
#include "NBFUnitFractionBuilder.h"
#include "NCUtilityFunctions.h"

namespace {

// Foundation unit options of a currency unit.
constexpr uint32_t kCurrencyUnitOptions = 8;

// Builds a fraction of one foundation unit and stores it in the container; the builder is released
// once the container has been given that fraction.
void giveContainerTheFractionOf(NBFUnitContainerRef container, NBFUnitRef unit) {
    NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreateWithBasicUnit(unit);
    NBFUnitContainerSetUnitFraction(container, NBFUnitFractionBuilderGetUnitFraction(builder));
    NBFUnitFractionBuilderRelease(builder);
}

}  // namespace

bool NCBasicUnit::makeParts(Parts* parts, const std::optional<std::u16string>& identifier,
                            NCUnitType type, const std::optional<std::u16string>& factor,
                            const std::optional<std::u16string>& offset, const Names& names,
                            const NCUnitAliases& aliases,
                            const std::set<std::u16string>& caseSensitiveNames) {
    // This is checked before anything is allocated, so a refused type creates nothing and create
    // answers null.
    if (!NCUnitTypeHasNBFUnitType(type)) {
        OX_logErr_bigHeader(false, "Error!", __func__, "Code/CalvexCore/units/NCBasicUnit",
                            __LINE__, "Unit '%s' of type %d has no foundation type; skipped",
                            identifier ? NBFUTF16ToUTF8(*identifier).c_str() : "", type);
        return false;
    }
    // Without both an identifier and a factor, parts->unit stays null; the container is still
    // made, with names but no fraction.
    if (identifier && factor) {
        std::string identifierText = NBFUTF16ToUTF8(*identifier);
        parts->unit = NBFUnitCreate(NCUnitTypeToNBFUnitType(type), NBFUTF16ToUTF8(*factor).c_str(),
                                    identifierText.c_str());
        if (offset) NBFUnitSetOffset(parts->unit, NCNBFStringFromNSStringReference(*offset).get());
        NBFUnitSetOptions(parts->unit, type == NCUnitTypeCurrency ? kCurrencyUnitOptions : 0);
        const std::pair<NBFUnitNameType, const std::optional<std::u16string>*> given[] = {
            {NBFUnitNameTypeSingular, &names.singular},
            {NBFUnitNameTypePlural, &names.plural},
            {NBFUnitNameTypeVeryShort, &names.veryShort},
            {NBFUnitNameTypeSymbol, &names.symbol},
        };
        // Absent names are skipped, not cleared.
        for (const auto& [nameType, name] : given)
            if (*name)
                NBFUnitSetName(parts->unit, NCNBFStringFromNSStringReference(**name).get(),
                               nameType);
        // Each alias text is added under its converted name type, and one name type may carry
        // several texts.
        for (const auto& [nameType, texts] : aliases) {
            NBFUnitNameType converted = NCUnitNameTypeToNBFUnitNameType(nameType);
            for (const std::u16string& text : texts)
                NBFUnitAddAlias(parts->unit, NCNBFStringFromNSStringReference(text).get(),
                                converted);
        }
    }
    // The container is adopted, which takes over the creating reference; NCUnit retains its own
    // reference later.
    parts->container = NBF::Ref<NBF::UnitContainer>::adopt(
        NBFUnitContainerCreateWithNames(identifier, names.singular, names.plural, names.veryShort,
                                        names.symbol, aliases, caseSensitiveNames));
    if (parts->unit) giveContainerTheFractionOf(parts->container.get(), parts->unit);
    // Only currencies are marked as possible prefix units, whether or not a foundation unit was
    // made.
    if (type == NCUnitTypeCurrency)
        NBFUnitContainerSetCanBePrefixUnit(parts->container.get(), true);
    return true;
}

NCBasicUnit::NCBasicUnit(const std::optional<std::u16string>& identifier, NCUnitType type,
                         Parts parts, std::optional<std::u16string> offset,
                         std::set<std::u16string> caseSensitiveNames)
    : NCUnit(identifier, type, parts.container.get()),
      m_nbfUnit(parts.unit),
      m_caseSensitiveNames(std::move(caseSensitiveNames)),
      m_offset(std::move(offset)) {
    // The destructor undoes this back link before it releases the foundation unit.
    NBFUnitSetObjectReference(m_nbfUnit, this);
}

NCBasicUnit::~NCBasicUnit() {
    // Fractions elsewhere may keep the foundation unit alive; it must not point back here.
    NBFUnitSetObjectReference(m_nbfUnit, nullptr);
    NBFUnitRelease(m_nbfUnit);
}

std::shared_ptr<NCBasicUnit> NCBasicUnit::create(
    const std::optional<std::u16string>& identifier, NCUnitType type,
    const std::optional<std::u16string>& factor, const std::optional<std::u16string>& offset,
    const Names& names, const NCUnitAliases& aliases,
    const std::set<std::u16string>& caseSensitiveNames) {
    Parts parts;
    if (!makeParts(&parts, identifier, type, factor, offset, names, aliases, caseSensitiveNames))
        return nullptr;
    // The object is built with new because the constructor is protected. Parts is moved, so its
    // single foundation unit reference passes to m_nbfUnit.
    return std::shared_ptr<NCBasicUnit>(
        new NCBasicUnit(identifier, type, std::move(parts), offset, caseSensitiveNames));
}

std::optional<std::u16string> NCBasicUnit::factor() const {
    return NCNSStringFromCStringUTF8(NBFUnitGetBaseFactor(m_nbfUnit));
}

// The foundation unit gets the summed factor narrowed to 32 bits, and the base call gives the same
// value to the container.
void NCBasicUnit::setUnderlyingAmbiguousTieBreakFactor(int64_t factor) {
    NBFUnitSetAmbiguousTieBreakFactor(m_nbfUnit, static_cast<int32_t>(factor));
    NCUnit::setUnderlyingAmbiguousTieBreakFactor(factor);
}

std::shared_ptr<NCMutableBasicUnit> NCMutableBasicUnit::create(
    const std::optional<std::u16string>& identifier, NCUnitType type,
    const std::optional<std::u16string>& factor, const std::optional<std::u16string>& offset,
    const Names& names, const NCUnitAliases& aliases,
    const std::set<std::u16string>& caseSensitiveNames) {
    Parts parts;
    if (!makeParts(&parts, identifier, type, factor, offset, names, aliases, caseSensitiveNames))
        return nullptr;
    // This takes the same steps as NCBasicUnit::create; only the class of the object differs.
    return std::shared_ptr<NCMutableBasicUnit>(
        new NCMutableBasicUnit(identifier, type, std::move(parts), offset, caseSensitiveNames));
}

void NCMutableBasicUnit::setFactor(const std::u16string& factor) {
    // A unit made without an identifier or factor has no foundation unit and ignores new factors.
    if (!m_nbfUnit) return;
    NBFUnitSetBaseFactor(m_nbfUnit, NBFUTF16ToUTF8(factor).c_str());
    // The container's fraction was built from the old factor, so it must be rebuilt here, or
    // conversions keep using the old rate.
    giveContainerTheFractionOf(nbfUnitContainer(), m_nbfUnit);
}
