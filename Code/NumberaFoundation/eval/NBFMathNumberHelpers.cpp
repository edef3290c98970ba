/*
 * Shared helpers for the math functions. They pick the first argument's number, load a percentage
 * as its fraction, read context settings with null-safe defaults, build special and numeric
 * values, and estimate MAPM magnitudes from 14-digit text. The global NBF_mapm functions round
 * half away from zero, size and trim fixed-point text, zero out tiny values and test the magnitude
 * limit. The _mt rounding, buffer sizing, fitted text and truncation (unless told the lock is
 * held) take the MAPM lock themselves; the rest call MAPM without taking it.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "NBFMathInternal.h"

namespace NBF::math {

NBFNumberRef firstNumber(const NBFValueRef* arguments, int32_t count) {
    // Null for a null array or a count of zero; otherwise the first argument's number, which may
    // itself be null.
    return arguments && count > 0 ? NBFValueGetNumber(arguments[0]) : nullptr;
}

NBFNumberRef ordinaryNumber(const NBFValueRef* arguments, int32_t count) {
    NBFNumberRef number = firstNumber(arguments, count);
    NBFNumberType type = NBFNumberGetType(number);
    // Only plain numbers and percentages that have a MAPM value qualify; any other type, or a
    // missing value, gives null.
    bool ordinary = (type == NBFNumberTypeNumber || type == NBFNumberTypePercentage) &&
                    NBFNumberGetMAPMReference(number);
    return ordinary ? number : nullptr;
}

void loadAsFraction(M_APM dest, NBFNumberRef number) {
    M_APM value = NBFNumberGetMAPMReference(number);
    // A percentage of 25 loads as 0.25; multiplying by 0.01 stays exact in decimal arithmetic.
    if (NBFNumberGetType(number) == NBFNumberTypePercentage) {
        M_APM hundredth = m_apm_init();
        m_apm_set_string(hundredth, "0.01");
        m_apm_multiply(dest, value, hundredth);  // exact
        m_apm_free(hundredth);
    } else {
        m_apm_copy(dest, value);
    }
}

// Without a context, 100 significant digits are used.
int digitsOf(NBFMAPMContextRef context) { return context ? context->significantDigits : 100; }

bool isDegreeMode(NBFEvaluationContextRef context) {
    return context && context->trigonometryMode == NBFTrigonometryModeDegrees;
}

void setError(NBFEvaluationContextRef context, NBFEvaluationError error) {
    if (context) context->evaluationError = error;
}

void setSpecialResult(NBFEvaluationContextRef context, NBFNumberSpecialType special) {
    if (context && context->scratch) context->scratch->specialResult = special;
}

NBFValueRef specialValue(NBFNumberSpecialType special) {
    NBFNumberRef shared = special == NBFNumberSpecialTypeInfinity ? NBFNumber_CONST_INFINITY
                          : special == NBFNumberSpecialTypeNegativeInfinity
                              ? NBFNumber_CONST_NEGATIVE_INFINITY
                              : NBFNumber_CONST_NAN;
    // The matching shared constant is retained so the value owns a reference; a new special number
    // is created only when that constant is null.
    NBFNumberRef number = shared ? NBFNumberRetain(shared) : NBFNumberCreateSpecial(special);
    return NBFValueCreate_TransferOwnership(number);
}

NBFValueRef numberValue(M_APM value, NBFNumberType type, NBFUnitFractionRef fraction) {
    return NBFValueCreate_TransferOwnership(NBFNumberCreateWithMAPM(value, type),
                                            NBFUnitFractionRetain(fraction));
}

double log10Magnitude(M_APM x) {
    if (m_apm_sign(x) == 0) return 0.0;
    char text[64];
    m_apm_to_string(text, 14, x);  // "-d.ddddddddddddddE+n"
    // The sign is skipped, so the result is the logarithm of the absolute value: 250 reads as
    // mantissa 2.5 and exponent 2, giving 2 + log10 2.5 ≈ 2.398.
    const char* start = text[0] == '-' ? text + 1 : text;
    const char* exponentMark = std::strchr(start, 'E');
    if (!exponentMark) return 0.0;
    double mantissa = 1.0;
    std::from_chars(start, exponentMark, mantissa);
    long exponent = 0;
    const char* digits = exponentMark + 1;
    if (*digits == '+') ++digits;
    std::from_chars(digits, text + std::strlen(text), exponent);
    return static_cast<double>(exponent) + std::log10(mantissa);
}

double approximateDouble(M_APM x) {
    char text[64];
    m_apm_to_string(text, 14, x);
    double value = 0.0;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    // When the text does not fit a double, a negative exponent gives zero and any other gives
    // infinity, with the sign of x.
    if (error == std::errc::result_out_of_range) {
        bool tiny = std::strstr(text, "E-") != nullptr;
        double magnitude = tiny ? 0.0 : HUGE_VAL;
        return m_apm_sign(x) < 0 ? -magnitude : magnitude;
    }
    return value;
}

}  // namespace NBF::math

void NBF_mapm_round(M_APM result, int places, M_APM x) {
    (void)places;  // always 0: rounds to an integer
    M_APM half = m_apm_init();
    M_APM t = m_apm_init();
    m_apm_set_string(half, "0.5");
    // For x ≥ 0, t = x − 0.5 is an integer only when x is exactly n.5, which then rounds up to t +
    // 1; otherwise the result is ceil(t). So 2.5 gives 3, 2.3 gives ceil 1.8 = 2, and 2.7 gives
    // ceil 2.2 = 3.
    if (m_apm_sign(x) >= 0) {
        m_apm_subtract(t, x, half);
        if (m_apm_is_integer(t)) {
            m_apm_add(result, t, MM_One);
        } else {
            m_apm_ceil(result, t);
        }
    } else {
        // The mirror case for negatives: −2.5 gives −3, and −2.3 gives floor −1.8 = −2.
        m_apm_add(t, x, half);
        if (m_apm_is_integer(t)) {
            m_apm_subtract(result, t, MM_One);
        } else {
            m_apm_floor(result, t);
        }
    }
    m_apm_free(half);
    m_apm_free(t);
}

void NBF_mapm_round_mt(M_APM result, int places, M_APM x) {
    // Takes the MAPM lock for callers that do not already hold it.
    NBF::math::Lock lock;
    NBF_mapm_round(result, places, x);
}

int64_t NBF_mapm_buffer_size(M_APM x) {
    if (!x) return 0;
    NBF::math::Lock lock;
    // Significant digits plus the absolute exponent, to leave room for the zeros between the
    // digits and the point, plus a fixed margin.
    return static_cast<int64_t>(m_apm_significant_digits(x)) +
           std::llabs(static_cast<long long>(m_apm_exponent(x))) + 105;
}

char* NBF_mapm_to_fitted_string(M_APM x, int places) {
    if (!x) return nullptr;
    // Negative places are treated as zero.
    if (places < 0) places = 0;
    char* text = nullptr;
    {
        NBF::math::Lock lock;
        const auto digits = static_cast<int64_t>(m_apm_significant_digits(x));
        const auto exponent = static_cast<int64_t>(m_apm_exponent(x));
        // As NBF_mapm_buffer_size, with room for the places.
        text = static_cast<char*>(
            std::malloc(static_cast<size_t>(digits + std::llabs(exponent) + 105 + places)));
        // A value with fewer decimals than the places ends in zeros that the trimming below
        // takes off again; written with a single zero after its last decimal it trims to the
        // same text.
        const int64_t decimals = std::max<int64_t>(0, digits - 1 - exponent);
        // For example, 1.25 (3 digits, exponent 0, so 2 decimals) asked for 6 places is written
        // with 3 places as "1.250".
        if (decimals < places) places = static_cast<int>(decimals) + 1;
        m_apm_to_fixpt_string(text, places, x);
    }
    size_t length = std::strlen(text);
    // From the last character back to the second: zeros are passed over, a point ends the
    // text before it, any other character ends it just after itself — unless it is the very
    // last character (the rounded last decimal), which is passed over too.
    for (size_t i = length; i-- > 1;) {
        char c = text[i];
        if (c == '0') continue;
        if (c == '.') {
            text[i] = '\0';
            break;
        }
        if (i == length - 1) continue;
        text[i + 1] = '\0';
        break;
    }
    return text;
}

void NBF_mapm_truncate_tiny_number(M_APM x, int digits, bool mutexHeld) {
    if (!x) return;
    // mutexHeld says whether the caller already holds the MAPM lock; otherwise it is taken and
    // released here.
    if (!mutexHeld) m_apm_enter();
    // With digits 20, 1e-21 (exponent −21) becomes zero, while 1e-20 (exponent −20) is kept.
    if (m_apm_sign(x) != 0 && m_apm_exponent(x) < -digits) m_apm_copy(x, MM_Zero);
    if (!mutexHeld) m_apm_leave();
}

bool NBF_mapm_exceeds_magnitude_limit(M_APM x) {
    // Null and zero never exceed the limit.
    if (!x || m_apm_sign(x) == 0) return false;
    int exponent = m_apm_exponent(x);
    // The limit applies both ways, to exponents that are too large and to those that are too
    // small.
    return exponent > NBFEvaluationMagnitudeLimit || exponent < -NBFEvaluationMagnitudeLimit;
}
