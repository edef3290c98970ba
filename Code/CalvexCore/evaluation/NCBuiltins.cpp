/*
 * Supplies the built-in word operators, variables and functions, and implements the line-reference
 * functions by which one line reads another line's answer. Each reference function finds the
 * NCEvaluationContext that the evaluator stored as context info, turns its single integer argument
 * into a target line index and asks the line collection for that line's result along the current
 * index path. The answer is rebuilt as a foundation value keeping the result's number, percentage
 * flag, unit fraction and unit name formats; otherwise it is not-a-number, or no value at all when
 * there is no context or the target line failed.
 */
#include "NCBuiltins.h"

#include "NBFEvalMetadata.h"
#include "NBFFunction.h"
#include "NBFFunctionImplementations.h"
#include "NBFFunctionList.h"
#include "NBFNumber.h"
#include "NBFStandardFunctions.h"
#include "NBFUnit.h"
#include "NBFUnitFraction.h"
#include "NCEvaluationContext.h"
#include "NCExpression.h"
#include "NCLineCollection.h"
#include "NCResult.h"
#include "NCUtilityFunctions.h"
#include "mapm/m_apm.h"

std::shared_ptr<NCWordOperatorList> NCBuiltins::wordOperators() {
    // A fresh list on every call, since the standard list is built anew each time.
    return NCWordOperatorList::listWithStandardWordOperators();
}

std::shared_ptr<NCVariableList> NCBuiltins::variables() {
    return NCVariableList::listWithStandardVariables();
}

std::shared_ptr<NCFunctionList> NCBuiltins::functions() {
    // Each call builds a new function list, linked to the shared standard function list as its
    // parent.
    NBFFunctionListRef list = NBFFunctionListCreate();
    NBFFunctionListSetParentList(list, NBFStandardFunctionsGetSharedListReference());
    // The relative and fixed-relative names share one body, so both resolve their argument the
    // same way.
    const std::pair<const std::u16string*, NBFValueToEvaluatedValueFunction> functions[] = {
        {&NCExpression::relativeLineReferenceFunctionName(), NCLineReferenceFunction_relative},
        {&NCExpression::fixedRelativeLineReferenceFunctionName(), NCLineReferenceFunction_relative},
        {&NCExpression::absoluteLineReferenceFunctionName(), NCLineReferenceFunction_absolute},
        {&NCExpression::absoluteLineReferenceByLineNumberFunctionName(),
         NCLineReferenceFunction_absolute_line_number},
        {&NCExpression::nullLineReferenceFunctionName(), NCLineReferenceFunction_null},
    };
    for (const auto& [name, body] : functions) {
        // The name is passed as UTF-8; the created function's reference ends after it is added to
        // the list.
        NBFFunctionRef function = NBFFunctionCreateWithName(NCNSStringToCStringUTF8(*name), 1);
        NBFFunctionSetNBFValueToNBFEvaluatedValueImplementation(function, body);
        NBFFunctionListAddFunction(list, function);
        NBFFunctionRelease(function);
    }
    // The create reference to the list is released once the list is wrapped.
    auto wrapped = std::make_shared<NCFunctionList>(list);
    NBFFunctionListRelease(list);
    return wrapped;
}

namespace {

// How referencedValue turns the argument into a line index.
enum ReferenceMode { kRelative = 0, kAbsolute = 1, kAbsoluteLineNumber = 2 };

// A NaN value with no unit and no metadata; the caller owns the returned reference.
NBFEvaluatedValueRef notANumber() {
    NBFValueRef value = NBFValueCreate(NBFNumber_CONST_NAN, nullptr);
    NBFEvaluatedValueRef evaluated = NBFEvaluatedValueCreate(value, nullptr);
    NBFValueRelease(value);
    return evaluated;
}

// The argument as a 32-bit integer; none for anything else, so that a reference far outside
// any document never wraps around onto a real line.
std::optional<int32_t> int32Argument(const NBFValueRef* arguments, int32_t count) {
    // No argument array, or a count below one, gives no integer.
    if (!arguments || count < 1) return std::nullopt;
    NBFNumberRef number = NBFValueGetNumber(arguments[0]);
    M_APM value = NBFNumberGetMAPMReference(number);
    if (!number || NBFNumberGetType(number) == NBFNumberTypeSpecial || !value) return std::nullopt;
    // A fractional argument such as 2.5 is refused rather than rounded.
    if (!m_apm_is_integer(value)) return std::nullopt;
    M_APM low = m_apm_init(), high = m_apm_init();
    // The bounds are compared in MAPM before any conversion, so 2147483648 is refused instead of
    // being narrowed to an int32.
    m_apm_set_long(low, INT32_MIN);
    m_apm_set_long(high, INT32_MAX);
    const bool inRange = m_apm_compare(value, low) >= 0 && m_apm_compare(value, high) <= 0;
    m_apm_free(low);
    m_apm_free(high);
    if (!inRange) return std::nullopt;
    return NBFNumberGetInt32Value(number);
}

NBFEvaluatedValueRef referencedValue(const NBFValueRef* arguments, int32_t count,
                                     NBFEvaluationContextRef evaluationContext,
                                     ReferenceMode mode) {
    // The context info is the NCEvaluationContext the evaluator was given; evaluations made
    // without one, such as evaluateExpression, get no value at all here.
    auto* context = evaluationContext
                        ? static_cast<NCEvaluationContext*>(evaluationContext->contextInfo)
                        : nullptr;
    if (!context) return nullptr;
    std::optional<int32_t> argument = int32Argument(arguments, count);
    // A missing, special, fractional or out-of-range argument gives NaN.
    if (!argument) return notANumber();
    const int64_t n = *argument;
    // The argument is widened to 64 bits before the sum. Relative counts from this line: index 5
    // with -2 gives 3. Absolute takes the index as it is. The line-number form is one-based: 4
    // gives index 3.
    const int64_t target = mode == kRelative   ? context->lineIndex() + n
                           : mode == kAbsolute ? n
                                               : n - 1;
    // A line reading itself would need its own answer first, so it is stopped here with the
    // self-reference error and NaN.
    if (target == context->lineIndex()) {
        context->setEvaluatorError(NCLineReferenceSelfReferenceError);
        return notANumber();
    }
    std::shared_ptr<NCResult> result;
    // A negative target, a missing collection or an index with no line leaves the result empty,
    // which ends in NaN below.
    if (target >= 0) {
        if (NCLineCollection* lines = context->lineCollection()) {
            if (auto line = lines->lineAtIndex(static_cast<uint64_t>(target))) {
                int64_t error = 0;
                // The target's answer is fetched along the current path, which holds the lines
                // being evaluated; any error reported on the way lands on the context.
                result = line->_resultAlongPath(context->indexPath().get(), &error);
                if (error) context->setEvaluatorError(error);
            }
        }
    }
    // A line that failed hands its failure on: read as no number, the arithmetic around the
    // reference would answer as if the line were not there.
    if (result && result->resultType() == NCResultTypeError) {
        // The failure goes to the foundation context as its evaluation error, and no value is
        // returned, so the surrounding arithmetic fails too.
        evaluationContext->evaluationError =
            NCResultErrorTypeToNBFEvaluationError(result->errorType());
        return nullptr;
    }
    // An empty or other non-value result reads as NaN.
    if (!result || result->resultType() != NCResultTypeValue) return notANumber();
    NBFResultRef nbfResult = result->nbfResult();
    if (!nbfResult) return nullptr;
    M_APM value = NBFResultGetMAPM(nbfResult);
    if (!value) return notANumber();

    auto unit = result->unit();
    // A copy of the unit fraction with its multiplier recomputed, so the returned value does not
    // share the result's own fraction.
    NBFUnitFractionRef fraction =
        unit && unit->nbfUnitFraction()
            ? NBFUnitFractionCopyWithRecomputedMultiplier(unit->nbfUnitFraction())
            : nullptr;
    NBFEvalMetadataRef metadata = nullptr;
    if (fraction) {
        metadata = NBFEvalMetadataCreate();
        NBFEvalMetadataAppendUnitFraction(metadata, fraction);
        // Each component unit is mapped to the name format the referenced result used for that
        // unit type, so the answer shows its units as that line did.
        for (NBFUnit* component : NBFUnitFractionGetUnits(fraction)) {
            NCUnitNameFormat format = result->unitNameFormatForComponentUnitType(
                NCUnitTypeFromNBFUnitType(NBFUnitGetType(component)));
            NBFEvalMetadataAppendUnitNameFormatMapping(metadata, component,
                                                       NCUnitNameFormatToNBFUnitFormatType(format));
        }
    }
    // A percentage result keeps the percentage number type, so a referenced 20% is still read as a
    // percentage.
    const bool percentage = (result->flags() & NCResultFlagPercentage) != 0;
    NBFNumberRef number =
        NBFNumberCreateWithMAPM(value, percentage ? NBFNumberTypePercentage : NBFNumberTypeNumber);
    NBFValueRef answer = NBFValueCreate(number, fraction);
    NBFEvaluatedValueRef evaluated = NBFEvaluatedValueCreate(answer, metadata);
    // All local references end here; the caller owns the evaluated value.
    NBFValueRelease(answer);
    NBFNumberRelease(number);
    NBFUnitFractionRelease(fraction);
    NBFEvalMetadataRelease(metadata);
    return evaluated;
}

}  // namespace

NBFEvaluatedValueRef NCLineReferenceFunction_relative(const NBFValueRef* arguments, int32_t count,
                                                      NBFMAPMContextRef,
                                                      NBFEvaluationContextRef evaluationContext) {
    // The mode is the only difference between the three reference entry points.
    return referencedValue(arguments, count, evaluationContext, kRelative);
}

NBFEvaluatedValueRef NCLineReferenceFunction_absolute(const NBFValueRef* arguments, int32_t count,
                                                      NBFMAPMContextRef,
                                                      NBFEvaluationContextRef evaluationContext) {
    return referencedValue(arguments, count, evaluationContext, kAbsolute);
}

NBFEvaluatedValueRef NCLineReferenceFunction_absolute_line_number(
    const NBFValueRef* arguments, int32_t count, NBFMAPMContextRef,
    NBFEvaluationContextRef evaluationContext) {
    return referencedValue(arguments, count, evaluationContext, kAbsoluteLineNumber);
}

NBFEvaluatedValueRef NCLineReferenceFunction_null(const NBFValueRef*, int32_t, NBFMAPMContextRef,
                                                  NBFEvaluationContextRef) {
    // Ignores its arguments and the context and gives NaN on every call.
    return notANumber();
}
