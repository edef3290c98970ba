// The filling in of a localised format's "%@" placeholders, shared by every rule that shows one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NBTextConversion.h"

TEST(TextConversion, PlaceholdersTakeTheValuesInOrder) {
    struct Row {
        std::u16string format;
        std::vector<std::u16string> values;
        std::u16string filled;
    };
    const Row rows[] = {
        {u" of lines %@", {u"2-4"}, u" of lines 2-4"},
        {u"%@ (Build %@%@)", {u"1.2", u"345", u""}, u"1.2 (Build 345)"},
        // A value holding "%@" is never filled in itself.
        {u"%@ and %@", {u"%@", u"b"}, u"%@ and b"},
        {u"%@ and %@", {u"a"}, u"a and %@"},
        {u"no placeholder", {u"a"}, u"no placeholder"},
        {u"%@", {}, u"%@"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NBReplacePlaceholders(row.format, row.values), row.filled) << NBUtf8(row.format);
}
