/*
 * Checks the options that control how a result is shown. A fresh object reports ten decimal places
 * but marks them unset, and copying marks them set. The tests map the scientific-notation switch
 * and threshold setter onto fields, and take the decimal and thousands characters from a simple
 * locale value. Archiving and key-value access read and write fields by their archive keys, and
 * missing or mistyped entries leave the defaults in place.
 */
#include <gtest/gtest.h>

#include "NCResultFormattingOptions.h"

namespace {

// The getter gives 10 even while unset, so isDecimalPlacesSet is the only way to tell the default
// from a chosen value; copy() turns that default into a set value of 10.
TEST(NCResultFormattingOptions, DecimalPlacesUnsetUntilCopied) {
    NCResultFormattingOptions fresh;
    EXPECT_EQ(fresh.decimalPlaces(), 10u);
    EXPECT_FALSE(fresh.isDecimalPlacesSet());
    auto copy = fresh.copy();
    EXPECT_TRUE(copy->isDecimalPlacesSet());
    EXPECT_EQ(copy->decimalPlaces(), 10u);
}

TEST(NCResultFormattingOptions, ScientificNotationSwitchAndThresholds) {
    NCResultFormattingOptions options;
    // The switch stores mode 0 when off and mode 2 when on; mode 1 is reached only by assigning
    // the field directly, as the archive test does.
    options.setScientificNotation(false);
    EXPECT_EQ(options.scientificNotationMode, 0);
    options.setScientificNotation(true);
    EXPECT_EQ(options.scientificNotationMode, 2);
    // One setter writes the same number into both the big and the small threshold.
    options.setScientificNotationSignificandThreshold(6);
    EXPECT_EQ(options.scientificNotationBigThreshold, 6u);
    EXPECT_EQ(options.scientificNotationSmallThreshold, 6u);
}

TEST(NCResultFormattingOptions, LocaleFromTheSimpleLocaleValue) {
    // The locale value packs the decimal character into the low 16 bits and the thousands
    // separator into the high 16 bits.
    auto options = NCResultFormattingOptions::formattingOptionsWithDisplayFormat(
        NCDisplayFormatFraction, NCSimpleLocale::fromValue(u',' | (u'.' << 16)));
    EXPECT_EQ(options->decimalPlaceCharacter, u',');
    EXPECT_EQ(options->thousandsSeparatorCharacter, u'.');
    EXPECT_EQ(options->displayFormat(), NCDisplayFormatFraction);
    EXPECT_EQ(kNCSimpleLocalDefault.value(), 2883630u);
}

TEST(NCResultFormattingOptions, ArchiveRoundTripKeepsEveryArchivedField) {
    NCResultFormattingOptions options;
    options.thousandsSeparator = false;
    options.trailingZeros = true;
    options.scientificNotationMode = 1;
    options.scientificNotationStyle = 0;
    options.setPrecisionMode(3);
    options.setDecimalPlaces(4);
    options.setSignificantDigits(7);
    options.thousandsGroupSize = 4;
    options.scientificNotationBigThreshold = 12;
    options.scientificNotationSmallThreshold = 5;
    options.scientificNotationSignicantDigits = 9;
    options.scientificNotationExponentGranularity = 3;
    options.scientificNotationBaseString = u"\u00D710^";
    options.scientificNotationExponentSuffixString = u"!";
    options.displayBase = 16;
    options.showBasePrefix = false;
    options.setDisplayFormat(NCDisplayFormatDegreesMinutesSeconds);
    options.fallbackToDefaultDisplayFormat = true;
    options.fractionStyle = 1;
    options.degreesCharacter = u"d";
    options.minutesCharacter = u"m";
    options.secondsCharacter = u"s";
    options.decimalPlaceCharacter = u',';
    options.thousandsSeparatorCharacter = u'.';
    options.showUnit = false;
    options.unitNameFormat = NCUnitNameFormatSymbol;
    options.showPercentSign = false;
    options.scientificNotationBaseStringFontSizeScale = 0.5;
    options.scientificNotationExponentStringFontSizeScale = 0.75;
    options.scientificNotationConvertsExponentCharactersIntoSuperscript = true;

    NSKeyedArchive archive;
    options.encodeWithCoder(archive);
    // scientificNotationSignicantDigits is never written to the archive, so decoding leaves it at
    // 0 even though 9 was set.
    EXPECT_FALSE(archive.containsValueForKey("scientificNotationSignicantDigits"));
    auto decoded = NCResultFormattingOptions::initWithCoder(archive);

    // Everything but the unarchived field matches a plain copy.
    auto expected = options.copy();
    // Zeroing that one field on the copy lets the two re-encodings be compared key by key, which
    // covers every archived field at once instead of checking each by hand.
    expected->scientificNotationSignicantDigits = 0;
    NSKeyedArchive a, b;
    expected->encodeWithCoder(a);
    decoded->encodeWithCoder(b);
    EXPECT_EQ(a.values(), b.values());
    EXPECT_EQ(decoded->scientificNotationSignicantDigits, 0u);
    EXPECT_EQ(decoded->scientificNotationBaseString, u"\u00D710^");
    EXPECT_EQ(decoded->decimalPlaces(), 4u);
}

TEST(NCResultFormattingOptions, MissingOrMistypedKeysKeepTheDefaults) {
    NSKeyedArchive archive;
    archive.encodeInteger(16, "displayBase");
    archive.encodeBool(true, "scientificNotationMode");        // wrong kind
    archive.encodeInteger(int64_t{1} << 40, "displayFormat");  // does not fit an int
    // Only displayBase is read; every key that is absent or rejected keeps the value a fresh
    // object has.
    auto decoded = NCResultFormattingOptions::initWithCoder(archive);
    EXPECT_EQ(decoded->displayBase, 16);
    EXPECT_EQ(decoded->scientificNotationMode, 2);
    EXPECT_EQ(decoded->displayFormat(), NCDisplayFormatNormal);
    EXPECT_TRUE(decoded->thousandsSeparator);
    EXPECT_EQ(decoded->scientificNotationExponentGranularity, 1u);
    EXPECT_EQ(decoded->degreesCharacter, u"\u00B0");
    // No decimalPlaces key was archived, so the value stays the unset default rather than becoming
    // set as it does after copy().
    EXPECT_FALSE(decoded->isDecimalPlacesSet());
}

TEST(NCResultFormattingOptions, KeyValueAccessUsesTheArchiveKeys) {
    NCResultFormattingOptions options;
    // setValueForKey reports whether it stored anything: it returns true for a known key with an
    // integer, and false for a wrong value kind or an unknown key.
    EXPECT_TRUE(options.setValueForKey(int64_t{2}, "displayBase"));
    EXPECT_EQ(options.displayBase, 2);
    // Reading through the key gives the default 10 as an int64 archive value even while decimal
    // places are unset; an unknown key gives nullopt.
    EXPECT_EQ(options.valueForKey("decimalPlaces"), NSArchiveValue(int64_t{10}));
    EXPECT_FALSE(options.setValueForKey(std::u16string(u"x"), "displayBase"));
    EXPECT_FALSE(options.setValueForKey(true, "noSuchKey"));
    EXPECT_EQ(options.valueForKey("noSuchKey"), std::nullopt);
}

}  // namespace
