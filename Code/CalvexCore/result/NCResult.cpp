/*
 * Builds and serves one line's answer. The constructors take either plain decimal text or an
 * evaluation result from the foundation library; the other methods format, compare and describe
 * that answer. The foundation result, the default formatting options, the complete string and the
 * whole-number length are filled lazily under one mutex, so a result shared across threads builds
 * each cache once. Formatting goes through the shared NCResultFormatter, and unit names go through
 * NCUnitStringFormatter with the per-type name formats taken from the evaluation.
 */
#include "NCResult.h"

#include <unicode/uchar.h>

#include <cstdio>

#include "NBFErrorLog.h"
#include "NBFEvaluator.h"
#include "NCResultFormatter.h"
#include "NCUnitFilter.h"
#include "NCUnitStringFormatter.h"
#include "NCUtilityFunctions.h"
#include "NCValueUnit.h"

namespace {

std::u16string trimmed(const std::u16string& text) {
    size_t start = 0, end = text.size();
    while (start < end && u_isUWhiteSpace(text[start])) ++start;
    while (end > start && u_isUWhiteSpace(text[end - 1])) --end;
    return text.substr(start, end - start);
}

// The mask checks run in order and the first match wins, so a code that carries one of the general
// bits reports General even if it also carries the divide-by-zero bit.
NCResultErrorType errorTypeForErrorCode(NBFEvaluatorErrorCode code) {
    const uint32_t general =
        NBFEvaluatorErrorCodeNULLFunctionArgument | NBFEvaluatorErrorCodeNonRecoverableParseError |
        NBFEvaluatorErrorCodeUnrecognizedOperator | NBFEvaluatorErrorCodeNULLWordOperatorArgument |
        NBFParseErrorGeneral | NBFParseErrorNoRecovery;
    if (NBFErrorContainsErrorMask(code, general, 0xFFFFFF)) return NCResultErrorTypeGeneral;
    if (NBFErrorContainsErrorMask(code, NBFEvaluatorErrorCodeExponentTooLarge, 0xFFFF00))
        return NCResultErrorTypeExponentTooLarge;
    if (NBFErrorContainsErrorMask(code, NBFEvaluatorErrorCodeDivideByZero, 0xFFFF00))
        return NCResultErrorTypeDivideByZero;
    if (NBFErrorContainsErrorMask(code, NBFEvaluatorErrorCodeUnitTypeMismatch, 0xFFFF00))
        return NCResultErrorTypeIncompatibleUnits;
    return NCResultErrorTypeNone;
}

}  // namespace

NCResult::NCResult(const std::optional<std::u16string>& rawResult, std::shared_ptr<NCUnit> unit,
                   NCResultFlags flags) {
    // A text that trims to nothing is stored as an empty string and typed Empty, while no text at
    // all leaves m_rawResult unset.
    if (rawResult) m_rawResult = trimmed(*rawResult);
    m_resultType = m_rawResult && !m_rawResult->empty() ? NCResultTypeValue : NCResultTypeEmpty;
    setUnit(std::move(unit));
    m_flags = flags;
}

NCResult::NCResult(NBFResultRef nbfResult) {
    NBFStringRef string = NBFResultGetStringReference(nbfResult);
    if (!string) {
        NBFEvaluationError error = NBFResultGetEvaluationError(nbfResult);
        m_errorType = error != NBFEvaluationErrorNone
                          ? NCResultErrorTypeFromNBFEvaluationError(error)
                          : errorTypeForErrorCode(NBFResultGetErrorCode(nbfResult));
        m_resultType = m_errorType != NCResultErrorTypeNone ? NCResultTypeError : NCResultTypeEmpty;
    } else {
        // Keeps a foundation result of its own, built from the string and NBFResultGetMAPM; the
        // destructor releases it.
        m_nbfResult = NBFResultCreate(string, NBFResultGetMAPM(nbfResult));
        m_rawResult = string->units();
        m_resultType = m_rawResult->empty() ? NCResultTypeEmpty : NCResultTypeValue;
        NBFUnitFractionRef fraction = NBFResultGetUnitFraction(nbfResult);
        if (NBFUnitFractionGetUnitType(fraction) != NBFUnitTypeNone) {
            setUnit(std::make_shared<NCValueUnit>(fraction));
            for (const auto& [type, unit] : NBFUnitFractionGetUnitsByType(fraction)) {
                // The map is made only once a unit is found, so results without units keep a null
                // pointer and read the static empty map instead.
                if (!m_unitNameFormatsByUnitType)
                    m_unitNameFormatsByUnitType =
                        std::make_unique<std::map<NCUnitType, NCUnitNameFormat>>();
                (*m_unitNameFormatsByUnitType)[NCUnitTypeFromNBFUnitType(type)] =
                    NCUnitNameFormatFromNBFUnitFormatType(
                        NBFResultGetUnitComponentNameFormat(nbfResult, unit));
            }
        }
    }
    // Sets the flags to exactly the percentage flag; without that flag they stay 0.
    if (NBFResultGetFlags(nbfResult) & NBFResultFlagPercentage) m_flags = NCResultFlagPercentage;
}

NCResult::~NCResult() { NBFResultRelease(m_nbfResult); }

std::shared_ptr<NCResult> NCResult::emptyResult() {
    // Built once on first call, since local statics are initialized thread-safely, and handed to
    // every caller; its nullopt text makes it an Empty result.
    static const std::shared_ptr<NCResult> empty = std::make_shared<NCResult>(std::nullopt);
    return empty;
}

std::optional<std::u16string> NCResult::decimalValue(uint64_t decimalPlaces, bool withUnit) const {
    std::shared_ptr<NCResultFormattingOptions> options;
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        // Default options are made on first use and kept. The setters below act on what copy()
        // returns, so the stored options are left unchanged.
        if (!m_formattingOptions)
            m_formattingOptions = std::make_shared<NCResultFormattingOptions>();
        options = m_formattingOptions->copy();
    }
    options->setDecimalPlaces(decimalPlaces);
    options->thousandsSeparator = m_enableThousandsSeparator;
    options->trailingZeros = m_trailingZeros;
    options->showUnit = withUnit;
    // Mode 0 turns scientific notation off for this string, whatever the stored options say.
    options->scientificNotationMode = 0;
    return NCResultFormatter::sharedInstance().stringValueForResult(this, options.get());
}

std::optional<std::u16string> NCResult::stringValueWithPrecision(int32_t significantDigits) const {
    NBFStringRef text = NBFResultCopyStringWithPrecision(nbfResult(), significantDigits);
    std::optional<std::u16string> answer = NCNSStringCreateFromNBFString(text);
    NBFStringRelease(text);
    return answer;
}

std::optional<std::u16string> NCResult::completeStringValue() const {
    // Fetched before the lock is taken, because nbfResult() locks the same non-recursive mutex and
    // would deadlock if called while the lock is held.
    NBFResultRef result = nbfResult();
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    // The optional inside the unique_ptr lets a missing complete string be cached too, so it is
    // not computed again.
    if (!m_completeResult)
        m_completeResult = std::make_unique<std::optional<std::u16string>>(
            NCNSStringCreateFromNBFString(NBFResultGetCompleteStringReference(result)));
    return *m_completeResult;
}

// Only the exact text "1" counts as unity; "-1" does not.
bool NCResult::isUnity() const { return completeStringValue() == u"1"; }

int64_t NCResult::wholeNumberLength() const {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    // A value of 0 marks the cache as unfilled, so an empty raw text is measured again on every
    // call. For example, "123.45" gives 3, ".5" gives 1 and "42" gives 2.
    if (m_wholeNumberLength == 0 && m_rawResult) {
        size_t point = m_rawResult->find(u'.');
        m_wholeNumberLength = point == std::u16string::npos
                                  ? static_cast<int64_t>(m_rawResult->size())
                              : point == 0 ? 1
                                           : static_cast<int64_t>(point);
    }
    return m_wholeNumberLength;
}

void NCResult::setRawResultPrecision(int64_t precision) {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_rawPrecision = precision;
}

NBFResultRef NCResult::nbfResult() const {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    if (!m_nbfResult) {
        NBFStringRef string = m_rawResult ? NBFStringCreateWithUTF16(*m_rawResult) : nullptr;
        m_nbfResult = NBFResultCreate(string);
        NBFStringRelease(string);
    }
    // Applied on every call, not only on creation, so a precision set after the first call still
    // reaches the foundation result; values above INT32_MAX are capped.
    if (m_rawPrecision >= 0)
        NBFResultSetPrecision(m_nbfResult,
                              static_cast<int32_t>(std::min<int64_t>(m_rawPrecision, INT32_MAX)));
    return m_nbfResult;
}

void NCResult::setResultFormattingOptions(std::shared_ptr<NCResultFormattingOptions> options) {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_formattingOptions = std::move(options);
}

std::shared_ptr<NCResultFormattingOptions> NCResult::resultFormattingOptions() const {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    return m_formattingOptions;
}

void NCResult::setUnit(std::shared_ptr<NCUnit> unit) {
    // Setting the same pointer again skips the filter.
    if (unit == m_unfilteredUnit) return;
    m_filteredUnit = NCUnitFilter::filteredUnit(unit);
    m_unfilteredUnit = std::move(unit);
}

std::optional<std::u16string> NCResult::unitString() const {
    NCUnitStringFormatter formatter;
    // A fresh formatter is made on each call and given every stored per-type format before the
    // unit is rendered.
    for (const auto& [type, format] : unitNameFormatsByUnitType())
        formatter.setUnitNameFormat(format, type);
    return formatter.stringForUnit(m_filteredUnit.get(),
                                   isUnity() ? NCUnitNameFormSingular : NCUnitNameFormPlural);
}

NCUnitNameFormat NCResult::unitNameFormatForComponentUnitType(NCUnitType type) const {
    const std::map<NCUnitType, NCUnitNameFormat>& formats = unitNameFormatsByUnitType();
    auto found = formats.find(type);
    return found == formats.end() ? NCUnitNameFormatDefault : found->second;
}

const std::map<NCUnitType, NCUnitNameFormat>& NCResult::unitNameFormatsByUnitType() const {
    static const std::map<NCUnitType, NCUnitNameFormat> none;
    return m_unitNameFormatsByUnitType ? *m_unitNameFormatsByUnitType : none;
}

std::u16string NCResult::description() const {
    char address[32];
    // %p writes this object's address, so two results with the same text still give different
    // descriptions.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::u16string text =
        u"<NCResult: " + NBFUTF8ToUTF16(address) + u" raw: '" + m_rawResult.value_or(u"") + u"'";
    if (m_filteredUnit)
        text +=
            u", unit: '" + m_filteredUnit->nameForFormat(NCUnitNameFormatName).value_or(u"") + u"'";
    return text + u">";
}

size_t NCResult::hash() const {
    // Depends only on the raw text; every result without text hashes to 0.
    return m_rawResult ? std::hash<std::u16string>()(*m_rawResult) : 0;
}

bool NCResult::isEqual(const NCResult* other) const {
    if (!other) return false;
    if (other == this) return true;
    if (!NBFResultEqualToResult(nbfResult(), other->nbfResult())) return false;
    // Values are compared through the foundation results first. After that, two unitless results
    // are equal, and a unitless result never equals one that has a unit.
    if (!m_filteredUnit) return !other->m_filteredUnit;
    return m_filteredUnit->isEqual(other->m_filteredUnit.get());
}
