// The decimal-places field's number formatter.
#include <gtest/gtest.h>

#include <QLocale>
#include <QVariant>

#include "NBPrecisionNumberFormatter.h"

TEST(PrecisionNumberFormatter, NegativeSettingsShowAsAnEmptyField) {
    // The C locale gives ASCII digits, so the expected strings can be written out literally.
    const NBPrecisionNumberFormatter formatter(QLocale::c());
    struct Row {
        QVariant value;
        QString shown;
    };
    // Negative numbers of each type show empty, non-negative integers show their digits, and
    // fractions are rounded (2.5 gives 2, 3.5 gives 4). A string or a null value also shows empty.
    const Row rows[] = {
        {QVariant(-1), ""},
        {QVariant(-1.0), ""},
        {QVariant(qlonglong(-40)), ""},
        {QVariant(0), "0"},
        {QVariant(3), "3"},
        {QVariant(12345), "12345"},
        {QVariant(qulonglong(65535)), "65535"},
        // The integer value of -0.5 is 0, which is not negative.
        {QVariant(-0.5), "0"},
        {QVariant(2.5), "2"},
        {QVariant(3.5), "4"},
        {QVariant(QString("7")), ""},
        {QVariant(), ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(formatter.stringForObjectValue(row.value), row.shown)
            << row.value.toString().toStdString();
    // Digits in the formatter's locale, without grouping.
    const NBPrecisionNumberFormatter arabic(QLocale(QLocale::Arabic, QLocale::Egypt));
    // The expected string comes from the same locale's own formatting of 12, so it uses that
    // locale's digits.
    EXPECT_EQ(arabic.stringForObjectValue(QVariant(12)),
              QLocale(QLocale::Arabic, QLocale::Egypt).toString(12));
}
