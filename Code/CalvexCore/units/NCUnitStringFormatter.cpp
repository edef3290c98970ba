/*
 * Writes a unit's name through a foundation unit string formatter made and released on each call.
 * Every per-type name format set with setUnitNameFormat is copied onto that formatter first, so
 * compound units show each part in the format chosen for its type. The overall format and the
 * singular or plural form then go with the unit's container to the foundation, and its string
 * comes back as UTF-16.
 */
#include "NCUnitStringFormatter.h"

#include "NBFErrorLog.h"
#include "NBFUnitStringFormatter.h"
#include "NCUtilityFunctions.h"

namespace {

// Only singular and plural have a foundation counterpart; any other form is logged as an error and
// passed on as 0.
NBFUnitStringForm foundationForm(NCUnitNameForm form) {
    if (form == NCUnitNameFormSingular) return NBFUnitStringFormSingular;
    if (form == NCUnitNameFormPlural) return NBFUnitStringFormPlural;
    OX_logErr_bigHeader(false, "Error!", __func__, "Code/CalvexCore/units/NCUnitStringFormatter",
                        __LINE__, "Unexpected type %d", static_cast<int>(form));
    return 0;
}

}  // namespace

std::optional<std::u16string> NCUnitStringFormatter::stringForUnit(const NCUnit* unit,
                                                                   NCUnitNameForm form) const {
    // The name format is used for the whole unit, while per-type formats still apply to the parts.
    return stringForUnit(unit, NCUnitNameFormatName, form);
}

std::optional<std::u16string> NCUnitStringFormatter::stringForUnit(const NCUnit* unit,
                                                                   NCUnitNameFormat format,
                                                                   NCUnitNameForm form) const {
    if (!unit) return std::nullopt;
    NBFUnitStringFormatterRef formatter = NBFUnitStringFormatterCreate();
    // Types with no foundation counterpart are skipped, so a format set for them has no effect.
    for (const auto& [unitType, typeFormat] : unitNameFormatsByUnitType) {
        if (!NCUnitTypeHasNBFUnitType(unitType)) continue;
        NBFUnitStringFormatterSetNameFormatForUnitType(
            formatter, NCUnitNameFormatToNBFUnitFormatType(typeFormat),
            NCUnitTypeToNBFUnitType(unitType));
    }
    NBFStringRef text = NBFUnitStringFormatterCreateFormattedString(
        formatter, unit->nbfUnitContainer(), NCUnitNameFormatToNBFUnitFormatType(format),
        foundationForm(form));
    std::optional<std::u16string> answer = NCNSStringCreateFromNBFString(text);
    // The foundation string and the formatter are both released only after the answer has been
    // converted.
    NBFStringRelease(text);
    NBFUnitStringFormatterRelease(formatter);
    return answer;
}
