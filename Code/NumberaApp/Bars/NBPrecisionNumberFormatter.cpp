/*
 * Turns the decimal-places setting into field text. stringForObjectValue accepts only integer and
 * floating QVariant types, and gives an empty string for non-finite values and for those whose
 * integer part is negative. Every other value goes to the overridable stringForNumber.
 */
#include "NBPrecisionNumberFormatter.h"

#include <cmath>

QString NBPrecisionNumberFormatter::stringForObjectValue(const QVariant& value) const {
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            break;
        default:
            return {};
    }
    if (value.metaType().id() == QMetaType::ULongLong || value.metaType().id() == QMetaType::ULong)
        return stringForNumber(static_cast<double>(value.toULongLong()));
    const double number = value.toDouble();
    // The truncated value is tested: -0.4 truncates to -0, which is not below zero, so it shows as
    // 0, while -1.2 gives -1 and an empty field.
    if (!std::isfinite(number) || std::trunc(number) < 0) return {};
    return stringForNumber(number);
}

QString NBPrecisionNumberFormatter::stringForNumber(double number) const {
    QLocale locale = m_locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // The default rounding direction of the floating-point environment rounds halves to even.
    const double whole = std::nearbyint(number);
    // Below 9e15 the rounded value fits qlonglong and prints as an integer, so 2.5 shows as 2 and
    // 3.5 as 4; larger values use fixed notation with no decimals.
    if (std::fabs(whole) < 9.0e15) return locale.toString(static_cast<qlonglong>(whole));
    return locale.toString(whole, 'f', 0);
}
