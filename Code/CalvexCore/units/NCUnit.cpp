/*
 * Keeps a unit's type, identifier, foundation unit container and a cache of display names keyed by
 * format and form. Names and aliases are formatted from the container lazily, once, on first use.
 * The very short name alone can be formatted earlier, and that early result overrides the
 * container's own when the full load runs. Setters force the load first, so a later load never
 * overwrites a name set by hand. Tie-break factors are kept in two parts, and their sum goes to
 * the foundation.
 */
#include "NCUnit.h"

#include "NBFUnitStringFormatter.h"
#include "NCUtilityFunctions.h"

namespace {

// Formats one name of the container, copies it into a UTF-16 string and releases the foundation
// string.
std::optional<std::u16string> formattedName(NBFUnitStringFormatterRef formatter,
                                            NBFUnitContainerRef container, NBFUnitFormatType format,
                                            NBFUnitStringForm form) {
    NBFStringRef text =
        NBFUnitStringFormatterCreateFormattedString(formatter, container, format, form);
    std::optional<std::u16string> name = NCNSStringCreateFromNBFString(text);
    NBFStringRelease(text);
    return name;
}

}  // namespace

NCUnit::NCUnit(std::optional<std::u16string> identifier, NCUnitType type,
               NBFUnitContainerRef nbfUnitContainer)
    : m_type(type), m_identifier(std::move(identifier)) {
    // The container is retained rather than adopted, so callers still release their own reference.
    // A null container gives a unit with no names.
    m_nbfUnitContainer = NBF::Ref<NBF::UnitContainer>::retainOf(nbfUnitContainer);
}

// This runs once per object even when reached from const getters, which is why it casts away
// const.
void NCUnit::loadNames() const {
    std::call_once(m_namesLoaded, [this] {
        auto* self = const_cast<NCUnit*>(this);
        self->copyNamesFromNBFUnitContainer(m_nbfUnitContainer.get());
        // A very short name already given out stays the one given.
        std::call_once(m_veryShortNameLoaded, [] {});
        // Whether loadVeryShortName ran earlier decides this. If it did, its result replaces the
        // container's very short name. If not, the empty call_once above settled it as none, so it
        // never runs and the container's name stays.
        if (m_veryShortName && m_nbfUnitContainer)
            self->storeName(m_veryShortName, NCUnitNameFormatVeryShortName, NCUnitNameFormSingular);
        // This is set last, so a reader that sees true also sees every name stored above.
        m_namesAreLoaded.store(true, std::memory_order_release);
    });
}

// Formats only the very short name, using the same slash connective as the full load, so both
// passes give the same text.
const std::optional<std::u16string>& NCUnit::loadVeryShortName() const {
    std::call_once(m_veryShortNameLoaded, [this] {
        NBFUnitStringFormatterRef slash =
            NBFUnitStringFormatterCreate(NBFUnitStringConnectiveTypeSlash);
        m_veryShortName = formattedName(slash, m_nbfUnitContainer.get(),
                                        NBFUnitFormatTypeVeryShortName, NBFUnitStringFormSingular);
        NBFUnitStringFormatterRelease(slash);
    });
    return m_veryShortName;
}

// Only the plain name format tells forms apart, by putting the form above bit 8. Every other
// format has one key for all forms, so plural and singular very short names share a slot.
int64_t NCUnit::nameKey(NCUnitNameFormat format, NCUnitNameForm form) {
    return format == NCUnitNameFormatName ? (format | (form << 8)) : format;
}

std::optional<std::u16string> NCUnit::nameForFormat(NCUnitNameFormat format) const {
    return nameForFormat(format, NCUnitNameFormSingular);
}

// Before the full load, only a request for the singular very short name takes the cheap
// single-name path; every other request triggers loadNames.
std::optional<std::u16string> NCUnit::nameForFormat(NCUnitNameFormat format,
                                                    NCUnitNameForm form) const {
    // Formatted as the whole load would format it, which fixes it from then on.
    if (!m_namesAreLoaded.load(std::memory_order_acquire) && m_nbfUnitContainer &&
        nameKey(format, form) == nameKey(NCUnitNameFormatVeryShortName, NCUnitNameFormSingular))
        return loadVeryShortName();
    loadNames();
    auto found = m_names.find(nameKey(format, form));
    if (found == m_names.end()) return std::nullopt;
    return found->second;
}

void NCUnit::setName(std::optional<std::u16string> name, NCUnitNameFormat format,
                     NCUnitNameForm form) {
    loadNames();
    storeName(std::move(name), format, form);
}

// A missing name erases the slot, so later lookups answer none rather than an empty string.
void NCUnit::storeName(std::optional<std::u16string> name, NCUnitNameFormat format,
                       NCUnitNameForm form) {
    if (name)
        m_names[nameKey(format, form)] = std::move(*name);
    else
        m_names.erase(nameKey(format, form));
}

void NCUnit::setName(std::optional<std::u16string> name, NCUnitNameFormat format) {
    setName(std::move(name), format, NCUnitNameFormSingular);
}

// Example: asking for the symbol in the plural tries symbol, name, very short name and then symbol
// again, answering the first one present.
std::optional<std::u16string> NCUnit::namePreferringFormat(NCUnitNameFormat format,
                                                           NCUnitNameForm form) const {
    const NCUnitNameFormat candidates[] = {format, NCUnitNameFormatName,
                                           NCUnitNameFormatVeryShortName, NCUnitNameFormatSymbol};
    for (NCUnitNameFormat candidate : candidates) {
        if (auto name = nameForFormat(candidate, form)) return name;
    }
    return std::nullopt;
}

std::optional<std::u16string> NCUnit::currencyCode() const {
    if (m_type != NCUnitTypeCurrency) return std::nullopt;
    return nameForFormat(NCUnitNameFormatVeryShortName);
}

// Equal values return early, so the foundation hears only of changes. It always gets the user
// factor plus the internal factor: 5 and 1 give 6.
void NCUnit::setAmbiguousTieBreakFactor(int64_t factor) {
    if (factor == m_ambiguousTieBreakFactor) return;
    m_ambiguousTieBreakFactor = factor;
    setUnderlyingAmbiguousTieBreakFactor(m_ambiguousTieBreakFactor +
                                         m_internalAmbiguousTieBreakFactor);
}

void NCUnit::setInternalAmbiguousTieBreakFactor(int64_t factor) {
    if (factor == m_internalAmbiguousTieBreakFactor) return;
    m_internalAmbiguousTieBreakFactor = factor;
    setUnderlyingAmbiguousTieBreakFactor(m_ambiguousTieBreakFactor +
                                         m_internalAmbiguousTieBreakFactor);
}

void NCUnit::setUnderlyingAmbiguousTieBreakFactor(int64_t factor) {
    NBFUnitContainerSetAmbiguousTieBreakFactor(m_nbfUnitContainer.get(),
                                               static_cast<int32_t>(factor));
}

NBFUnitFractionRef NCUnit::nbfUnitFraction() const {
    return NBFUnitContainerGetUnitFraction(m_nbfUnitContainer.get());
}

// Both this and isEqual go by the plain singular name, but the hash also falls back to other
// formats and answers 0 when no name exists.
size_t NCUnit::hash() const {
    auto name = namePreferringFormat(NCUnitNameFormatName, NCUnitNameFormSingular);
    return name ? std::hash<std::u16string>()(*name) : 0;
}

// Two units without a plain name are never equal, not even a unit compared with itself.
bool NCUnit::isEqual(const NCUnit* other) const {
    if (!other) return false;
    auto mine = nameForFormat(NCUnitNameFormatName);
    return mine && mine == other->nameForFormat(NCUnitNameFormatName);
}

std::u16string NCUnit::description() const {
    return nameForFormat(NCUnitNameFormatName).value_or(m_identifier.value_or(u""));
}

// The plain names use the per connective and the shorter names use the slash connective; each
// result replaces or erases its slot.
void NCUnit::copyNamesFromNBFUnitContainer(NBFUnitContainerRef container) {
    if (!container) return;
    NBFUnitStringFormatterRef per = NBFUnitStringFormatterCreate(NBFUnitStringConnectiveTypePer);
    storeName(formattedName(per, container, NBFUnitFormatTypeName, NBFUnitStringFormSingular),
              NCUnitNameFormatName, NCUnitNameFormSingular);
    storeName(formattedName(per, container, NBFUnitFormatTypeName, NBFUnitStringFormPlural),
              NCUnitNameFormatName, NCUnitNameFormPlural);
    NBFUnitStringFormatterRelease(per);

    NBFUnitStringFormatterRef slash =
        NBFUnitStringFormatterCreate(NBFUnitStringConnectiveTypeSlash);
    storeName(
        formattedName(slash, container, NBFUnitFormatTypeVeryShortName, NBFUnitStringFormSingular),
        NCUnitNameFormatVeryShortName, NCUnitNameFormSingular);
    storeName(formattedName(slash, container, NBFUnitFormatTypeSymbol, NBFUnitStringFormSingular),
              NCUnitNameFormatSymbol, NCUnitNameFormSingular);
    NBFUnitStringFormatterRelease(slash);

    // Aliases are rebuilt from the container, dropping null texts, and replace any earlier alias
    // map.
    NCUnitAliases aliases;
    for (const auto& [nameType, text] : NBFUnitContainerGetAliases(container)) {
        if (!text) continue;
        aliases[NBFUnitNameTypeToNCUnitNameType(nameType)].push_back(text->units());
    }
    m_aliasDict = std::move(aliases);
}

NBFUnitContainerRef NBFUnitContainerCreateWithNames(
    const std::optional<std::u16string>& identifier, const std::optional<std::u16string>& singular,
    const std::optional<std::u16string>& plural, const std::optional<std::u16string>& veryShort,
    const std::optional<std::u16string>& symbol, const NCUnitAliases& aliases,
    const std::set<std::u16string>& caseSensitiveNames) {
    NBF::UnitContainer::NameMap names;
    const std::pair<NBFUnitNameType, const std::optional<std::u16string>*> given[] = {
        {NBFUnitNameTypeSingular, &singular},
        {NBFUnitNameTypePlural, &plural},
        {NBFUnitNameTypeVeryShort, &veryShort},
        {NBFUnitNameTypeSymbol, &symbol},
    };
    for (const auto& [nameType, name] : given)
        if (*name) names[nameType] = NBFUTF16ToUTF8(**name);

    NBF::UnitContainer::AliasMap aliasMap;
    for (const auto& [nameType, texts] : aliases) {
        NBFUnitNameType converted = NCUnitNameTypeToNBFUnitNameType(nameType);
        for (const std::u16string& text : texts) aliasMap.emplace(converted, NBFUTF16ToUTF8(text));
    }
    std::set<std::string> caseSensitive;
    for (const std::u16string& name : caseSensitiveNames)
        caseSensitive.insert(NBFUTF16ToUTF8(name));
    // A missing identifier becomes an empty string; only names that are present go into the name
    // map.
    return NBFUnitContainerCreate(identifier ? NBFUTF16ToUTF8(*identifier) : std::string(), names,
                                  aliasMap, caseSensitive);
}
