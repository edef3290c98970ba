/*
 * Implements the header's conversions as small free functions that share no state. Strings pass
 * through the foundation's UTF-8 and UTF-16 helpers, ranges are mapped field by field, and each
 * enumeration mapping checks its range before converting. A value outside that range is reported
 * through NC_LOG_UNEXPECTED and replaced by a fixed fallback, so a caller gets a value of the
 * target type in every case. Token, sub-token and error mappings are lookup tables indexed by the
 * source value, read only after a bounds check.
 */
#include "NCUtilityFunctions.h"

#include <charconv>

#include "NBFErrorLog.h"

// Expands __func__ and __LINE__ where it is used, so each report names the conversion that saw the
// value; the remaining arguments are the format string and its values.
#define NC_LOG_UNEXPECTED(...)                                                                  \
    OX_logErr_bigHeader(false, "Error!", __func__, "Code/CalvexCore/common/NCUtilityFunctions", \
                        __LINE__, __VA_ARGS__)

std::string NCNSStringToCStringUTF8(const std::u16string& string) { return NBFUTF16ToUTF8(string); }

std::optional<std::u16string> NCNSStringFromCStringUTF8(const char* text) {
    if (!text) return std::nullopt;
    return NBFUTF8ToUTF16(text);
}

const std::u16string* NCNSStringFromNBFStringReference(NBFStringRef string) {
    return string ? &string->units() : nullptr;
}

NBF::Ref<NBF::String> NCNBFStringFromNSStringReference(const std::u16string& string) {
    return NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF16(string));
}

std::optional<std::u16string> NCNSStringCreateFromNBFString(NBFStringRef string) {
    if (!string) return std::nullopt;
    return string->units();
}

NBFStringRef NCNBFStringCreateFromNSString(const std::u16string& string) {
    return NBFStringCreateWithUTF16(string);
}

NSRange NCNSRangeFromNBFRange(NBFRange range) {
    NSRange converted;
    // A negative location and the foundation's invalid marker both become NSNotFound: location -1
    // gives NSNotFound, location 7 stays 7.
    converted.location = range.location < 0 || range.location == NBFRangeLocationInvalid
                             ? NSNotFound
                             : static_cast<uint64_t>(range.location);
    // Only the open length becomes NSNotFound; any other negative length is clamped to 0, so a
    // length of -3 gives an empty range.
    converted.length = range.length == NBFRangeLengthMax ? NSNotFound
                       : range.length < 0                ? 0
                                                         : static_cast<uint64_t>(range.length);
    return converted;
}

NBFRange NCNSRangeToNBFRange(NSRange range) {
    // Clamping before narrowing keeps a large 64-bit value from wrapping to a negative int32_t;
    // any value at or past the maximum becomes NBFRangeLengthMax, in the location as well as the
    // length.
    auto capped = [](uint64_t value) {
        return static_cast<int32_t>(std::min<uint64_t>(value, NBFRangeLengthMax));
    };
    return {capped(range.location), capped(range.length)};
}

NBFTrigonometryMode NCTrigonometryModeToNBFTrigonometryMode(NCTrigonometryMode mode) {
    if (mode == NCTrigonometryModeDegrees) return NBFTrigonometryModeDegrees;
    if (mode == NCTrigonometryModeRadians) return NBFTrigonometryModeRadians;
    return 0;
}

NCTrigonometryMode NCTrigonometryModeFromNBFTrigonometryMode(NBFTrigonometryMode mode) {
    // Anything other than radians, an unknown value included, reads as degrees, so this direction
    // never yields a mode outside the two.
    return mode == NBFTrigonometryModeRadians ? NCTrigonometryModeRadians
                                              : NCTrigonometryModeDegrees;
}

// Negative values fail, and so do core types at or past NBFUnitTypeCount; fuel consumption is
// exactly NBFUnitTypeCount.
bool NCUnitTypeHasNBFUnitType(NCUnitType type) { return type >= 0 && type < NBFUnitTypeCount; }

NBFUnitType NCUnitTypeToNBFUnitType(NCUnitType type) {
    if (NCUnitTypeHasNBFUnitType(type)) return static_cast<NBFUnitType>(type);
    NC_LOG_UNEXPECTED("Unexpected unit type %d", type);
    return NBFUnitTypeNone;
}

NCUnitType NCUnitTypeFromNBFUnitType(NBFUnitType type) {
    if (NCUnitTypeHasNBFUnitType(type)) return type;
    NC_LOG_UNEXPECTED("Unexpected unit type %d", type);
    return NCUnitTypeNone;
}

NCUnitNameFormat NCUnitNameFormatFromNBFUnitFormatType(NBFUnitFormatType type) {
    // Foundation format types 0 to 3 keep their numbers; anything else is logged and read as a
    // named unit.
    if (type >= 0 && type < 4) return type;
    NC_LOG_UNEXPECTED("Unexpected type '%d'", type);
    return NCUnitNameFormatName;
}

NBFUnitFormatType NCUnitNameFormatToNBFUnitFormatType(NCUnitNameFormat format) {
    if (format >= 0 && format < 5) return static_cast<NBFUnitFormatType>(format);
    NC_LOG_UNEXPECTED("Unexpected type '%d'", static_cast<int>(format));
    return NBFUnitFormatTypeNone;
}

NBFUnitNameType NCUnitNameTypeToNBFUnitNameType(NCUnitNameType type) {
    // Name types 1 to 4 keep their numbers in both directions; any other value is logged and gives
    // the none value here, 0 in the reverse function.
    if (type >= 1 && type <= 4) return static_cast<NBFUnitNameType>(type);
    NC_LOG_UNEXPECTED("Unexpected name type %d", static_cast<int>(type));
    return NBFUnitNameTypeNone;
}

NCUnitNameType NBFUnitNameTypeToNCUnitNameType(NBFUnitNameType type) {
    if (type >= 1 && type <= 4) return type;
    NC_LOG_UNEXPECTED("Unexpected name type %d", type);
    return 0;
}

NCExpressionTokenType NCExpressionTokenTypeFromNBFTokenType(token_type type) {
    // The table is indexed by the foundation type itself, so entry 0 is never read, and types
    // outside 1 to 23 give NCExpressionTokenTypeOther; some entries repeat, so several foundation
    // types can share one core type.
    static const NCExpressionTokenType table[24] = {
        9, 2, 7, 1, 9, 9, 6, 9, 4, 9, 3, 5, 15, 8, 11, 12, 9, 9, 9, 4, 18, 9, 16, 17,
    };
    return type >= 1 && type <= 23 ? table[type] : NCExpressionTokenTypeOther;
}

token_type NCExpressionTokenTypeToNBFTokenType(NCExpressionTokenType type) {
    // clang-format off
    switch (type) {
        case 1: return 3;
        case 2: return 1;
        case 3: return 10;
        case 5: return 11;
        case 6: return 6;
        case 7: return 2;
        case 11: return 14;
        case 12: return 15;
        case 15: return 12;
        case 16: return 22;
        case 17: return 23;
        case 18: return 20;
        default: return kNBFTokenTypeNone;
    }
    // clang-format on
}

NCExpressionTokenSubType NCExpressionTokenSubTypeFromNBFTokenSubType(NBFTokenSubType subType) {
    // Same scheme as the token table: indexed by the foundation sub-type, read only for 1 to 28,
    // with entry 0 unused and everything else mapping to none.
    static const NCExpressionTokenSubType table[29] = {
        0,  1,  2,  3,  4,  5, 6,  7,  10, 11, 12, 13, 16, 17, 21,
        22, 23, 14, 15, 24, 0, 25, 20, 17, 16, 0,  28, 29, 30,
    };
    return subType >= 1 && subType <= 28 ? table[subType] : NCExpressionTokenSubTypeNone;
}

// Only the lowest bit crosses in either direction; all other bits are dropped.
uint32_t NCResultFlagsToNBFResultFlags(NCResultFlags flags) { return flags & 1u; }
NCResultFlags NCResultFlagsFromNBFResultFlags(uint32_t flags) { return flags & 1u; }

NBFEvaluationError NCResultErrorTypeToNBFEvaluationError(NCResultErrorType type) {
    switch (type) {
        case NCResultErrorTypeNone:
            return NBFEvaluationErrorNone;
        case NCResultErrorTypeExponentTooLarge:
            return NBFEvaluationErrorExponentTooLarge;
        case NCResultErrorTypeDivideByZero:
            return NBFEvaluationErrorDivisionByZero;
        case NCResultErrorTypeIncompatibleUnits:
            return NBFEvaluationErrorUnitMismatch;
        default:
            return NBFEvaluationErrorMissingOperand;
    }
}

NCResultErrorType NCResultErrorTypeFromNBFEvaluationError(NBFEvaluationError error) {
    // Index: the evaluation error 0 to 11.
    static const NCResultErrorType table[12] = {0, 4, 4, 1, 4, 3, 4, 4, 4, 2, 4, 4};
    if (error >= 0 && error < 12) return table[error];
    // A line past its processor budget has no answer: an error like any other.
    if (error == NBFEvaluationErrorOverBudget) return NCResultErrorTypeGeneral;
    // Any other value is logged and still gives the general error, so callers get an error type in
    // every case.
    OX_logErr_bigHeader(false, "Error!", __func__, "Code/CalvexCore/result/NCResult", __LINE__,
                        "Unexpected error type %d", error);
    return NCResultErrorTypeGeneral;
}

std::u16string NCLineReferenceIdentifier(int64_t lineIndex, int64_t offset) {
    char buffer[48];
    // The index is written into the first 24 bytes, room for any int64_t; a non-negative offset
    // gets an explicit '+' and a negative one brings its own '-', so index 4 and offset 2 give
    // "4+2". The offset fills what remains of the 48 bytes.
    char* end = std::to_chars(buffer, buffer + 24, lineIndex).ptr;
    if (offset >= 0) *end++ = '+';
    end = std::to_chars(end, buffer + sizeof buffer, offset).ptr;
    return NBFUTF8ToUTF16(std::string(buffer, end));
}

int64_t NCLineReferenceIndex(NCLineReferenceType kind, int64_t number, int64_t lineIndex) {
    number = NCBoundedLineReferenceNumber(number);
    switch (kind) {
        case NCLineReferenceTypeRelative:
        case NCLineReferenceTypeFixedRelative:
            return lineIndex + number;
        case NCLineReferenceTypeByLineNumber:
            return number - 1;
        case NCLineReferenceTypeNull:
            return 0;
        default:
            return number;
    }
}

uint32_t NCCurrentMacOSVersion() { return 0x1080; }
