/*
 * Builds a foundation infix word operator for one arithmetic type, taking the substitution
 * template and precedence from the switch, and hands it back wrapped in a shared NCWordOperator.
 * An unknown type is logged twice, and the operator is still requested, with no template and
 * precedence 1.
 */
#include "NCWordOperator.h"

#include "NBFErrorLog.h"
#include "NCUtilityFunctions.h"

std::shared_ptr<NCWordOperator> NCWordOperator::wordOperatorOfType(NCWordOperatorType type,
                                                                   const std::u16string& word) {
    const char* templateText = nullptr;
    int32_t precedence = 1;
    switch (type) {
        case NCWordOperatorTypeAdd:
            templateText = "${1}+${2}";
            precedence = 2;
            break;
        case NCWordOperatorTypeSubtract:
            // The operands are parenthesised so a compound operand is subtracted whole: with ${2}
            // as 2+1, five minus it becomes (5)-(2+1), which is 2, not 5-2+1.
            templateText = "(${1})-(${2})";
            precedence = 2;
            break;
        case NCWordOperatorTypeMultiply:
            templateText = "${1}*${2}";
            precedence = 6;
            break;
        case NCWordOperatorTypeDivide:
            templateText = "${1}/${2}";
            precedence = 7;
            break;
        case NCWordOperatorTypeReverseSubtract:
            // Swapping ${1} and ${2} makes the word read backwards: with ${1} as 3 and ${2} as 10
            // this gives (10)-(3), which is 7.
            templateText = "(${2})-(${1})";
            precedence = 2;
            break;
        case NCWordOperatorTypeReverseDivide:
            templateText = "${2}/${1}";
            precedence = 7;
            break;
        default:
            OX_logErr_bigHeader(false, "Error!", __func__,
                                "Code/CalvexCore/environment/NCWordOperator", __LINE__,
                                "Unexpected type %d", static_cast<int>(type));
            OX_logErr_bigHeader(false, "Error!", __func__,
                                "Code/CalvexCore/environment/NCWordOperator", __LINE__,
                                "Unexpected operator type");
            break;
    }
    NBFStringRef wordString = NCNBFStringCreateFromNSString(word);
    NBFStringRef templateString = templateText ? NBFStringCreateWithUTF8(templateText) : nullptr;
    NBFWordOperatorRef created = NBFWordOperatorCreate(
        wordString, kNBFWordOperatorArgumentTypeInfix, templateString, precedence, 28);
    // This function's references to both strings end here, whether or not creation succeeded.
    NBFStringRelease(wordString);
    NBFStringRelease(templateString);
    // A failed creation gives null rather than an empty wrapper.
    if (!created) return nullptr;
    NBFWordOperatorSetPreConditions(created, 41, 0);
    NBFWordOperatorSetArgumentConditions(created, 31);
    // The wrapper takes over the reference from NBFWordOperatorCreate and releases it when
    // destroyed, so no release is made here.
    return std::make_shared<NCWordOperator>(created);
}
