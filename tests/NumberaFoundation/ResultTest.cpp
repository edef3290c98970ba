/*
 * Exercises the result object and its formatter through their C-style functions: each case builds
 * a result from decimal text, asks for one rendering and compares the strings handed back. The
 * helpers own both ends of each call: ResultHandle releases the result when it leaves scope, and
 * take frees every returned buffer and turns a null one into the text "<null>", so expected values
 * can show an absent part. The dms, fraction and components helpers wrap each call shape and
 * return plain structs or vectors that gtest compares with their equality operators and prints
 * with PrintTo.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "NBFResult.h"
#include "NBFResultFormatter.h"
#include "TestRandom.h"

namespace {

// Creates the result from text on construction and releases it on destruction, so every return
// path of a helper frees it.
struct ResultHandle {
    explicit ResultHandle(const std::string& text) : result(NBFResultCreate(text)) {}
    ~ResultHandle() { NBFResultRelease(result); }
    NBFResultRef result;
};

// Adopts a buffer returned by the library and frees it with std::free when the function returns,
// after the copy into a std::string; free of a null pointer does nothing, and a null becomes
// "<null>".
std::string take(char* text) {
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return text ? std::string(text) : std::string("<null>");
}

struct DMS {
    std::string degrees, minutes, seconds;
    // Defaulted memberwise comparison of the three strings; PrintTo lets gtest show a mismatch as
    // degrees, minutes and seconds.
    friend bool operator==(const DMS&, const DMS&) = default;
    friend void PrintTo(const DMS& d, std::ostream* os) {
        *os << d.degrees << "° " << d.minutes << "' " << d.seconds << "\"";
    }
};

// places, trailingZeros and separator go straight through to the library; the final argument is 3
// for every call made here.
DMS dms(const std::string& value, uint32_t places, bool trailingZeros = false,
        bool separator = false) {
    ResultHandle r(value);
    char *d, *m, *s;
    // Each of the three outputs is handed to take, which copies and frees it.
    NBFResultGetDegreesMinutesSeconds(r.result, &d, &m, &s, places, trailingZeros, separator, 3);
    return {take(d), take(m), take(s)};
}

TEST(NBFResult, DegreesMinutesSeconds) {
    // 0.5 of a degree is 30 minutes, with no seconds left over.
    EXPECT_EQ(dms("12.5", 0), (DMS{"12", "30", "0"}));
    // With the separator on, only the degrees are grouped; 0.25 of a degree gives 15 minutes.
    EXPECT_EQ(dms("1234.25", 0, false, true), (DMS{"1,234", "15", "0"}));
    // 0.2625 of a degree is 15.75 minutes; the 0.75 minute is 45 seconds, padded to two places
    // because trailingZeros is on.
    EXPECT_EQ(dms("10.2625", 2, true), (DMS{"10", "15", "45.00"}));
    // Ten digits of degrees still render; one more digit, in the next case, makes all three parts
    // null, as does text of 1025 digits.
    EXPECT_EQ(dms("9999999999.5", 0), (DMS{"9999999999", "30", "0"}));
    EXPECT_EQ(dms("10000000000.5", 0), (DMS{"<null>", "<null>", "<null>"}));
    EXPECT_EQ(dms(std::string(1025, '1'), 0), (DMS{"<null>", "<null>", "<null>"}));
    // Rounding the seconds up to 60 carries, never 59' 60".
    EXPECT_EQ(dms("1.99999999", 0), (DMS{"2", "0", "0"}));
    // 0.99999999 of a degree is 59.9999994 minutes, leaving 59.999964 seconds, which round to 60
    // at zero places and carry through the minutes into the next degree; the negative value
    // carries the same way with the sign only on the degrees.
    EXPECT_EQ(dms("-1.99999999", 0), (DMS{"-2", "0", "0"}));
    // 0.5083333333 of a degree is 30.499999998 minutes, so 30 minutes and 29.99999988 seconds,
    // which round to 30 at zero places without reaching 60.
    EXPECT_EQ(dms("0.5083333333", 0), (DMS{"0", "30", "30"}));
    // A negative value below one degree keeps its sign.
    EXPECT_EQ(dms("-0.5", 0), (DMS{"-0", "30", "0"}));
}

struct Fraction {
    std::string whole, numerator, denominator;
    friend bool operator==(const Fraction&, const Fraction&) = default;
    friend void PrintTo(const Fraction& f, std::ostream* os) {
        *os << f.whole << " " << f.numerator << "/" << f.denominator;
    }
};

// mixed selects a whole part plus a proper fraction (1.75 as 1 and 3/4) or an improper fraction
// (7/4) with the whole part null.
Fraction fraction(const std::string& value, bool mixed) {
    ResultHandle r(value);
    char *w, *n, *d;
    NBFResultGetFraction(r.result, &w, &n, &d, nullptr, nullptr, mixed);
    return {take(w), take(n), take(d)};
}

TEST(NBFResult, Fractions) {
    EXPECT_EQ(fraction("0.75", false), (Fraction{"<null>", "3", "4"}));
    EXPECT_EQ(fraction("1.75", true), (Fraction{"1", "3", "4"}));
    EXPECT_EQ(fraction("1.75", false), (Fraction{"<null>", "7", "4"}));
    // A whole number asked for as a mixed fraction gives no parts at all.
    EXPECT_EQ(fraction("2", true), (Fraction{"<null>", "<null>", "<null>"}));
    // Forty threes still come back as 1/3, so the fraction is recovered from a long decimal and
    // not only from an exact one.
    EXPECT_EQ(fraction("0.3333333333333333333333333333333333333333", false),
              (Fraction{"<null>", "1", "3"}));
    // The sign goes on the numerator when there is no whole part, and on the whole part when there
    // is one.
    EXPECT_EQ(fraction("-0.25", false), (Fraction{"<null>", "-1", "4"}));
    EXPECT_EQ(fraction("-2.3333333333333333333333333333333333333333", true),
              (Fraction{"-2", "1", "3"}));
}

TEST(NBFResult, EqualityRendersAtTheLargerPrecision) {
    ResultHandle a("1.50"), b("1.5"), c("1.5004");
    // With no precision set, trailing zeros in the source text do not affect equality.
    EXPECT_TRUE(NBFResultEqualToResult(a.result, b.result));
    EXPECT_FALSE(NBFResultEqualToResult(a.result, c.result));
    NBFResultSetPrecision(a.result, 1);
    // a has precision 1 and c precision 3, so both are rendered at the larger, 3, where c's 1.5004
    // rounds down to the same text as a.
    NBFResultSetPrecision(c.result, 3);
    EXPECT_TRUE(NBFResultEqualToResult(a.result, c.result));  // 1.500 and 1.500
    NBFResultSetPrecision(c.result, 4);
    EXPECT_FALSE(NBFResultEqualToResult(a.result, c.result));  // 1.5000 and 1.5004
    // A null result equals only another null.
    EXPECT_FALSE(NBFResultEqualToResult(a.result, nullptr));
    EXPECT_TRUE(NBFResultEqualToResult(nullptr, nullptr));
}

TEST(NBFResult, StringsValuesAndDefaults) {
    ResultHandle r("12.500");
    // The complete string drops the trailing zeros of the text; the exponent of 12.5 is 1, as 12.5
    // is 1.25 times ten.
    EXPECT_EQ(NBFStringGetCppString(NBFResultGetCompleteStringReference(r.result)), "12.5");
    EXPECT_EQ(NBFResultGetExponent(r.result), 1);
    // No precision is set yet, and neither a null nor a parsed value carries an error code.
    EXPECT_EQ(NBFResultGetPrecision(r.result), NBFResultPrecisionNotDefined);
    EXPECT_EQ(NBFResultGetErrorCode(nullptr), NBFEvaluatorErrorCodeNone);
    EXPECT_EQ(NBFResultGetErrorCode(r.result), 0u);
    EXPECT_EQ(NBFResultGetMAPM(nullptr), nullptr);
    // A result created without text has no MAPM value, the same answer as for a null result.
    NBFResultRef empty = NBFResultCreate();
    EXPECT_EQ(NBFResultGetMAPM(empty), nullptr);
    NBFResultRelease(empty);
    // Zeros after a decimal point are removed along with a point left bare, while 100 keeps its
    // zeros; the test expects ".500" back unchanged.
    EXPECT_EQ(NBF::removeTrailingZeros("12.000"), "12");
    EXPECT_EQ(NBF::removeTrailingZeros("100"), "100");
    EXPECT_EQ(NBF::removeTrailingZeros(".500"), ".500");
}

// Settings that components copies onto a fresh formatter; both thresholds start undefined and
// granularity at 1.
struct FormatterOptions {
    bool separator = false;
    bool trailingZeros = false;
    bool scientific = false;
    int16_t small = NBFScientificNotationThresholdNotDefined;
    int16_t big = NBFScientificNotationThresholdNotDefined;
    int16_t granularity = 1;
};

// A nonzero significant picks the significant-digits call, and places is then unused; base selects
// the number base of the output.
std::vector<std::string> components(const std::string& value, const FormatterOptions& o,
                                    NBFResultBase base, uint32_t places, uint32_t significant = 0) {
    NBFResultFormatterRef formatter = NBFResultFormatterCreate();
    NBFResultFormatterSetIncludeThousandsSeparator(formatter, o.separator);
    NBFResultFormatterSetIncludeTrailingZeros(formatter, o.trailingZeros);
    NBFResultFormatterSetEnableScientificNotation(formatter, o.scientific);
    NBFResultFormatterSetScientificNotationThresholds(formatter, o.small, o.big);
    NBFResultFormatterSetScientificNotationGranularity(formatter, o.granularity);
    ResultHandle r(value);
    // The call fills up to three strings: the whole text, or mantissa, base and exponent for
    // scientific notation. count is read back afterwards as how many entries of parts to take.
    char* parts[3] = {};
    uint8_t count = 9;
    if (significant)
        NBFResultFormatterGetResultComponentsWithSignificantDigits(formatter, r.result, parts,
                                                                   &count, base, significant);
    else
        NBFResultFormatterGetResultComponentsWithDecimalPlaces(formatter, r.result, parts, &count,
                                                               base, places);
    std::vector<std::string> out;
    for (uint8_t i = 0; i < count; ++i) out.push_back(take(parts[i]));
    // The formatter is released here; the result goes with r when the function returns.
    NBFResultFormatterRelease(formatter);
    return out;
}

using Parts = std::vector<std::string>;

TEST(NBFResultFormatter, GroupingAndTrailingZeros) {
    FormatterOptions grouped{.separator = true, .trailingZeros = true};
    // With trailing zeros kept, two places pad 1234567.5 to .50; without them the zero is dropped.
    EXPECT_EQ(components("1234567.5", grouped, 10, 2), Parts{"1,234,567.50"});
    grouped.trailingZeros = false;
    EXPECT_EQ(components("1234567.5", grouped, 10, 2), Parts{"1,234,567.5"});
    // No fraction digits remain, so no decimal point is shown.
    EXPECT_EQ(components("1200", grouped, 10, 1), Parts{"1,200"});
    EXPECT_EQ(components("-123456", grouped, 10, 0), Parts{"-123,456"});
    // 2.5 at zero places rounds up to 3, not to the even 2.
    EXPECT_EQ(components("2.5", FormatterOptions{}, 10, 0), Parts{"3"});
}

TEST(NBFResultFormatter, ScientificNotationAndGranularity) {
    // Both thresholds are 5 and 123456 has exponent 5, so it switches to scientific notation as
    // 1.23456 times ten to the fifth.
    FormatterOptions sn{.scientific = true, .small = 5, .big = 5, .granularity = 1};
    EXPECT_EQ(components("123456", sn, 10, 10), (Parts{"1.23456", "10", "5"}));
    // Granularity 3 keeps the exponent a multiple of three, so ten to the third leaves a mantissa
    // of 123.456.
    sn.granularity = 3;
    EXPECT_EQ(components("123456", sn, 10, 10), (Parts{"123.456", "10", "3"}));
    // 0.0000123 is 1.23 times ten to the -5; with granularity 3 the exponent shown is -3, leaving
    // a mantissa of 0.0123.
    EXPECT_EQ(components("0.0000123", sn, 10, 10), (Parts{"0.0123", "10", "-3"}));
    sn.granularity = 0;  // from an old file: counts as 1
    EXPECT_EQ(components("123456", sn, 10, 10), (Parts{"1.23456", "10", "5"}));
    // A fresh formatter never writes an exponent.
    EXPECT_EQ(components("1e40", FormatterOptions{.scientific = true}, 10, 0),
              Parts{"10000000000000000000000000000000000000000"});
}

// Whatever the places and the notation, a value that is not zero shows a digit that is not
// zero, and a mantissa of scientific notation stays below ten to the granularity.
TEST(NBFResultFormatter, AValueThatIsNotZeroNeverShowsAsZero) {
    // The seed comes from the shared test_random helper, and SCOPED_TRACE adds its reproduction
    // text to every failure message.
    const uint32_t seed = test_random::seed(51);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    for (int round = 0, count = test_random::rounds(400); round < count; ++round) {
        // Each value is two nonzero digits times ten to an exponent from -40 to 3, so magnitudes
        // span about 1.1e-39 to 9.9e4; thresholds stay at 10 while places, grouping, trailing
        // zeros, notation and granularity vary per round.
        std::uniform_int_distribution<int> digit(1, 9), exponent(-40, 3), places(0, 12),
            granularity(1, 3), flip(0, 1);
        std::string value = flip(random) ? "-" : "";
        value += std::to_string(digit(random)) + std::to_string(digit(random)) + "e" +
                 std::to_string(exponent(random));
        FormatterOptions options{.separator = flip(random) == 1,
                                 .trailingZeros = flip(random) == 1,
                                 .scientific = flip(random) == 1,
                                 .small = 10,
                                 .big = 10,
                                 .granularity = static_cast<int16_t>(granularity(random))};
        const uint32_t shownPlaces = static_cast<uint32_t>(places(random));
        const Parts parts = components(value, options, 10, shownPlaces);
        // ASSERT ends the test here, since parts[0] is read next.
        ASSERT_FALSE(parts.empty()) << value;
        EXPECT_NE(parts[0].find_first_of("123456789"), std::string::npos)
            << value << " with " << shownPlaces << " places shows " << parts[0];
        // Three parts mean scientific notation; the whole digits of the mantissa, after any minus
        // sign and before any point, must number at most the granularity, as 123.456 does under
        // granularity 3.
        if (parts.size() == 3) {
            const size_t start = parts[0][0] == '-' ? 1 : 0;
            // find gives npos when there is no point, and min turns that into the end of the text.
            const size_t point = std::min(parts[0].find('.'), parts[0].size());
            const std::string whole = parts[0].substr(start, point - start);
            EXPECT_LE(whole.size(), static_cast<size_t>(options.granularity))
                << value << " shows the mantissa " << parts[0];
        }
    }
}

TEST(NBFResultFormatter, SignificantDigits) {
    // Three significant digits: 1234.5678 keeps 123 and fills with a zero to 1230; the leading
    // zeros of 0.012345 do not count, giving 0.0123.
    EXPECT_EQ(components("1234.5678", FormatterOptions{}, 10, 0, 3), Parts{"1230"});
    EXPECT_EQ(components("0.012345", FormatterOptions{}, 10, 0, 3), Parts{"0.0123"});
}

// A rounding that carries into the next power of ten shows that power's number: the mantissa
// never reaches ten (or 10^granularity), and the thresholds judge the rounded number.
TEST(NBFResultFormatter, RoundingUpToTheNextPowerOfTen) {
    // A significant of 0 means the row is formatted by places instead.
    struct Row {
        std::string value;
        FormatterOptions options;
        uint32_t places;
        uint32_t significant;
        Parts expected;
    };
    const FormatterOptions tens{.scientific = true, .small = 10, .big = 10, .granularity = 1};
    const FormatterOptions threes{.scientific = true, .small = 10, .big = 10, .granularity = 3};
    const FormatterOptions fives{.scientific = true, .small = 5, .big = 5, .granularity = 1};
    const FormatterOptions grouped{.separator = true, .trailingZeros = true};
    // Traced: 9999999999999999 is 9.999999999999999 times ten to the 15th, and rounding that
    // mantissa to ten places gives 10, which carries to 1 times ten to the 16th. Likewise
    // 99999.999 at two places rounds to 100000.00, whose exponent 5 reaches the threshold of 5
    // that the unrounded exponent 4 was below.
    const Row rows[] = {
        {"9999999999999999", tens, 10, 0, {"1", "10", "16"}},
        {"99999999999.99999", tens, 10, 0, {"1", "10", "11"}},
        {"-9999999999999999", tens, 10, 0, {"-1", "10", "16"}},
        {std::string(341, '9'), tens, 10, 0, {"1", "10", "341"}},
        {"9999999999999999",
         FormatterOptions{.scientific = true, .small = 0, .big = 0},
         10,
         0,
         {"1", "10", "16"}},
        // Within one step of the granularity the mantissa just gains a digit.
        {"99999999999.99999", threes, 10, 0, {"100", "10", "9"}},
        {"999999999999.99999", threes, 10, 0, {"1", "10", "12"}},
        // The rounded number reaches the threshold the unrounded one is below.
        {"99999.999", fives, 2, 0, {"1", "10", "5"}},
        // Small numbers: the next power may fall inside the threshold, or stay beyond it.
        {"0.000099999999999999", fives, 10, 0, {"0.0001"}},
        {"0.0000099999999999999", fives, 10, 0, {"1", "10", "-5"}},
        {"0.0000012", fives, 0, 0, {"1", "10", "-6"}},
        // Answers that carry without an exponent are unchanged; one that is not zero but
        // would round to zero is shown in scientific notation, or where there is none with
        // as many significant digits as places (at least one).
        {"0.004", tens, 2, 0, {"4", "10", "-3"}},
        {"-0.0001", tens, 2, 0, {"-1", "10", "-4"}},
        {"0.0009996", tens, 2, 0, {"1", "10", "-3"}},
        {"0.000012345", threes, 1, 0, {"12.3", "10", "-6"}},
        // A carry that takes the value back inside the threshold, where it shows as zero.
        {"0.00000000087", threes, 0, 0, {"870", "10", "-12"}},
        {"0.004", FormatterOptions{}, 2, 0, {"0.004"}},
        {"0.0012345", FormatterOptions{}, 2, 0, {"0.0012"}},
        {"-0.00004", FormatterOptions{}, 0, 0, {"-0.00004"}},
        {"0.006", tens, 2, 0, {"0.01"}},
        {"999999.999", grouped, 2, 0, {"1,000,000.00"}},
        {"9.999", FormatterOptions{}, 2, 0, {"10"}},
        {"9999999999999999", tens, 0, 3, {"1", "10", "16"}},
        {"99950", fives, 0, 3, {"1", "10", "5"}},
        {"12345678901", tens, 10, 0, {"1.2345678901", "10", "10"}},
    };
    // Each row prints its value, places and digits on a mismatch, since the loop line alone does
    // not identify the row.
    for (const Row& row : rows)
        EXPECT_EQ(components(row.value, row.options, 10, row.places, row.significant), row.expected)
            << row.value << " with " << row.places << " places, " << row.significant << " digits";
}

TEST(NBFResultFormatter, OtherBases) {
    FormatterOptions grouped{.separator = true};
    // Base 16 and base 2 output carries the 0x or 0b prefix, with any minus sign before the
    // prefix.
    EXPECT_EQ(components("255", FormatterOptions{}, 16, 0), Parts{"0xFF"});
    EXPECT_EQ(components("-10", FormatterOptions{}, 2, 0), Parts{"-0b1010"});
    // Hex digits are grouped in threes from the right, so 0xFFFFF becomes FF,FFF; exactly three
    // digits add no separator after the prefix.
    EXPECT_EQ(components("1048575", grouped, 16, 0), Parts{"0xFF,FFF"});
    EXPECT_EQ(components("4095", grouped, 16, 0), Parts{"0xFFF"});  // never "0x,FFF"
    EXPECT_EQ(components("-4095", grouped, 16, 0), Parts{"-0xFFF"});
    // Only the integer part of 12.75 is written in hex; the two places requested are not used.
    EXPECT_EQ(components("12.75", FormatterOptions{}, 16, 2), Parts{"0xC"});
    EXPECT_EQ(components("255", FormatterOptions{}, 8, 0), Parts{"255"});  // unknown base: decimal
}

}  // namespace
