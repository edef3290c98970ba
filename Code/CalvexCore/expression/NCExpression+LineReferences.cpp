/*
 * Names the reserved functions that stand for line references in stored text and builds their
 * stored forms: one reserved name called on a decimal argument, wrapped in an outer pair of
 * parentheses. lineReferenceTypeForFunctionName maps a name back to its kind. Each name is a
 * function-local static, built once on first use, so the returned references stay valid.
 */
#include <charconv>

#include "NCExpression.h"
#include "NCUtilityFunctions.h"

namespace {

// Twenty-four characters hold any 64-bit value, so to_chars always has room. With isUnsigned the
// bits are read as uint64_t, so an index above INT64_MAX that was passed in cast to int64_t prints
// unsigned. For example, 2^63 prints as 9223372036854775808, not as a negative number.
std::u16string decimal(int64_t value, bool isUnsigned) {
    char buffer[24];
    char* end =
        isUnsigned ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint64_t>(value)).ptr
                   : std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return NBFUTF8ToUTF16(std::string(buffer, end));
}

// The name "f" and the argument "3" give "(f(3))".
std::u16string storedForm(const std::u16string& name, const std::u16string& argument) {
    return u"(" + name + u"(" + argument + u"))";
}

}  // namespace

const std::u16string& NCExpression::relativeLineReferenceFunctionName() {
    static const std::u16string name = u"___rel_line";
    return name;
}

const std::u16string& NCExpression::absoluteLineReferenceFunctionName() {
    static const std::u16string name = u"___abs_line";
    return name;
}

const std::u16string& NCExpression::absoluteLineReferenceByLineNumberFunctionName() {
    static const std::u16string name = u"___abs_line_numbered";
    return name;
}

const std::u16string& NCExpression::fixedRelativeLineReferenceFunctionName() {
    static const std::u16string name = u"___rel_line_fixed";
    return name;
}

const std::u16string& NCExpression::nullLineReferenceFunctionName() {
    static const std::u16string name = u"___dead_line";
    return name;
}

std::u16string NCExpression::relativeLineReferenceTokenWithOffset(int64_t offset) {
    return storedForm(relativeLineReferenceFunctionName(), decimal(offset, false));
}

std::u16string NCExpression::absoluteLineReferenceTokenWithIndex(uint64_t index) {
    return storedForm(absoluteLineReferenceFunctionName(),
                      decimal(static_cast<int64_t>(index), true));
}

std::u16string NCExpression::absoluteLineReferenceFunctionWithLineNumber(uint64_t lineNumber) {
    return storedForm(absoluteLineReferenceByLineNumberFunctionName(),
                      decimal(static_cast<int64_t>(lineNumber), true));
}

std::u16string NCExpression::fixedRelativeLineReferenceTokenWithOffset(int64_t offset) {
    return storedForm(fixedRelativeLineReferenceFunctionName(), decimal(offset, false));
}

std::u16string NCExpression::nullLineReferenceToken() {
    // The null reference has no target, so its argument is always the fixed "0".
    return storedForm(nullLineReferenceFunctionName(), u"0");
}

// Exact comparison against each reserved name in turn. A name that differs in case or spacing is
// none of them and gives NCLineReferenceTypeNone.
NCLineReferenceType NCExpression::lineReferenceTypeForFunctionName(std::u16string_view name) {
    if (name == relativeLineReferenceFunctionName()) return NCLineReferenceTypeRelative;
    if (name == absoluteLineReferenceFunctionName()) return NCLineReferenceTypeAbsolute;
    if (name == absoluteLineReferenceByLineNumberFunctionName())
        return NCLineReferenceTypeByLineNumber;
    if (name == fixedRelativeLineReferenceFunctionName()) return NCLineReferenceTypeFixedRelative;
    if (name == nullLineReferenceFunctionName()) return NCLineReferenceTypeNull;
    return NCLineReferenceTypeNone;
}
