/*
 * Turns a unit into display text. It uses a stored name of the requested kind when the unit has
 * one; otherwise it builds the string from the unit's fraction. The builder sorts units into
 * numerator and denominator by the sign of their degree and orders the numerator. It makes every
 * unit except the last numerator unit singular, then joins the two halves with "/" or "per". A
 * formatter keeps the connective choice and per-unit-type name-format overrides, both changeable
 * after creation.
 */
#include "NBFUnitStringFormatter.h"

#include <algorithm>
#include <map>
#include <vector>

#include "NBFErrorLog.h"
#include "NBFObject.h"
#include "NBFStringBuffer.h"
#include "NBFUnit.h"
#include "NBFUnitFraction.h"
#include "NBFUnitTypeFactorings.h"

struct NBFUnitStringFormatter : NBF::Object<NBFUnitStringFormatter> {
    explicit NBFUnitStringFormatter(NBFUnitStringConnectiveType type) : connectiveType(type) {}

    NBFUnitStringConnectiveType connectiveType;
    // An entry of NBFUnitFormatTypeNone counts as no override, the same as a missing entry.
    std::map<NBFUnitType, NBFUnitFormatType> nameFormats;  // 0: no override
};

namespace {

constexpr int32_t BufferCapacity = 2048;

// Numerator names of these kinds make the automatic connective a slash.
bool isShortNameType(NBFUnitNameType nameType) {
    return nameType == NBFUnitNameTypeVeryShort || nameType == NBFUnitNameTypeSymbol ||
           nameType == NBFUnitNameTypeIdentifier;
}

// Denominator units are always written in the singular.
NBFUnitNameType singularOf(NBFUnitNameType nameType) {
    return nameType == NBFUnitNameTypePlural ? NBFUnitNameTypeSingular : nameType;
}

// One unit of a product, with a positive power and the kind of name to write it with.
struct Component {
    NBFUnit* unit;
    int32_t degree;  // absolute
    NBFUnitNameType nameType;
};

// Components are separated by single spaces, and a degree other than one becomes a caret suffix.
// For example, metre with degree 2 gives "metre^2", and with degree 1 just "metre".
void appendComponents(NBF::StringBuffer& buffer, const std::vector<Component>& components) {
    bool first = true;
    for (const Component& component : components) {
        if (!first) buffer.append(' ');
        first = false;
        std::string name =
            NBFStringGetCppString(NBFUnitGetNamePreferringType(component.unit, component.nameType));
        if (component.degree != 1) {
            buffer.appendFormat("%s^%d", name.c_str(), component.degree);
        } else {
            buffer.appendFormat("%s", name.c_str());
        }
    }
}

}  // namespace

NBFUnitStringFormatterRef NBFUnitStringFormatterCreate() {
    return NBFUnitStringFormatterCreate(NBFUnitStringConnectiveTypeAutomatic);
}

NBFUnitStringFormatterRef NBFUnitStringFormatterCreate(NBFUnitStringConnectiveType connectiveType) {
    return new NBFUnitStringFormatter(connectiveType);
}

NBFUnitStringFormatterRef NBFUnitStringFormatterRetain(NBFUnitStringFormatterRef formatter) {
    return NBF::retain(formatter);
}

void NBFUnitStringFormatterRelease(NBFUnitStringFormatterRef formatter) { NBF::release(formatter); }

void NBFUnitStringFormatterSetConnectiveType(NBFUnitStringFormatterRef formatter,
                                             NBFUnitStringConnectiveType type) {
    if (formatter) formatter->connectiveType = type;
}

void NBFUnitStringFormatterSetNameFormatForUnitType(NBFUnitStringFormatterRef formatter,
                                                    NBFUnitFormatType formatType,
                                                    NBFUnitType unitType) {
    if (formatter) formatter->nameFormats[unitType] = formatType;
}

// Only the Name format depends on the form, giving singular or plural. The other formats ignore
// the form, and an unknown format is logged and yields NBFUnitNameTypeNone.
NBFUnitNameType NBFUnitStringFormatterNameTypeForFormat(NBFUnitFormatType formatType,
                                                        NBFUnitStringForm form) {
    switch (formatType) {
        case NBFUnitFormatTypeName:
            return form == NBFUnitStringFormSingular ? NBFUnitNameTypeSingular
                                                     : NBFUnitNameTypePlural;
        case NBFUnitFormatTypeVeryShortName:
            return NBFUnitNameTypeVeryShort;
        case NBFUnitFormatTypeSymbol:
            return NBFUnitNameTypeSymbol;
        case NBFUnitFormatTypeIdentifier:
            return NBFUnitNameTypeIdentifier;
        default:
            NBF_LOG_ERROR("Unexpected type %d", formatType);
            return NBFUnitNameTypeNone;
    }
}

NBFStringRef NBFUnitStringFormatterCreateFormattedString(NBFUnitStringFormatterRef formatter,
                                                         NBFUnitContainerRef container,
                                                         NBFUnitFormatType formatType,
                                                         NBFUnitStringForm form) {
    if (!container) return nullptr;
    const NBFUnitNameType requested = NBFUnitStringFormatterNameTypeForFormat(formatType, form);
    // A unit with a stored name of the requested kind uses it directly. The formatter, which may
    // be null here, matters only for composite units.
    if (container->hasNameForType(requested)) {
        return NBFStringCreateWithCppString(container->nameForType(requested));
    }
    NBFUnitFraction* fraction = container->unitFraction();
    if (!formatter || !fraction) return nullptr;

    // The name type for a unit of the type: the type's override format, else the request.
    auto nameTypeFor = [&](NBFUnitType type) {
        auto override = formatter->nameFormats.find(type);
        if (override == formatter->nameFormats.end() || override->second == NBFUnitFormatTypeNone) {
            return requested;
        }
        return NBFUnitStringFormatterNameTypeForFormat(override->second, form);
    };

    const NBFUnitsByTypeMap unitsByType = NBFUnitFractionGetUnitsByType(fraction);
    std::vector<Component> numerator;
    std::vector<Component> denominator;
    // Zero degrees and types without a unit are skipped. A negative degree goes to the denominator
    // with its sign dropped, so time at -2 is written "second^2" after the connective.
    for (const auto& [type, degree] : NBFUnitFractionGetDegrees(fraction)) {
        auto shown = unitsByType.find(type);
        if (degree == 0 || shown == unitsByType.end() || !shown->second) continue;
        if (degree > 0) {
            numerator.push_back({shown->second, degree, nameTypeFor(type)});
        } else {
            denominator.push_back({shown->second, -degree, singularOf(nameTypeFor(type))});
        }
    }
    // A product is written as engineers write it: the units of derived quantities before those
    // of base quantities (N m, kW h), each kind in type order, and a time last (A h).
    const NBF::UnitTypeFactorings* factorings = NBF::UnitTypeFactorings::instance();
    // The first partition moves time units after all others. The second moves derived units ahead
    // of base ones while keeping the earlier order inside each group, so a time stays last within
    // its group. Without a factorings instance the second predicate is false for every unit, and
    // only the time move applies.
    std::stable_partition(numerator.begin(), numerator.end(), [&](const Component& component) {
        return NBFUnitGetType(component.unit) != NBFUnitTypeTime;
    });
    std::stable_partition(numerator.begin(), numerator.end(), [&](const Component& component) {
        return factorings && !factorings->isBaseUnitType(NBFUnitGetType(component.unit));
    });
    // Only the last numerator unit takes the plural: "kilogram metres".
    bool shortNameUsed = false;
    for (size_t i = 0; i < numerator.size(); ++i) {
        if (i + 1 < numerator.size()) numerator[i].nameType = singularOf(numerator[i].nameType);
        shortNameUsed = shortNameUsed || isShortNameType(numerator[i].nameType);
    }

    auto buffer = NBF::Ref<NBF::StringBuffer>::adopt(NBF::StringBuffer::create(BufferCapacity));
    appendComponents(*buffer, numerator);
    // In automatic mode, a numerator with a short name type gives "/" and otherwise "per". Symbols
    // give "km/h" and plural names "kilometres per hour". An empty numerator gives "per hour" with
    // no leading space, or "/h" with a slash.
    if (!denominator.empty()) {
        const NBFUnitStringConnectiveType connective = formatter->connectiveType;
        if (connective == NBFUnitStringConnectiveTypeSlash ||
            (connective == NBFUnitStringConnectiveTypeAutomatic && shortNameUsed)) {
            buffer->append('/');
        } else {
            if (buffer->length() > 0) buffer->append(' ');
            buffer->append("per ");
        }
        appendComponents(*buffer, denominator);
    }
    return buffer->createString();
}
