/*
 * Checks the settings object and the base converter. Settings tests read values through get on a
 * created object, capture stdout to see which changes the setter reports, and use death tests,
 * which run in a child process, for anything that touches the single process-wide current
 * settings, which can be set only once. Converter tests pass decimal and prefixed text both ways;
 * the helpers copy each returned string, then release or free it, and map null to "<null>".
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "NBFBaseConverter.h"
#include "NBFSettings.h"

namespace {

std::string take(char* text) {
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return text ? std::string(text) : std::string("<null>");
}

// Releases the converted string right after copying it, so each converter result is freed exactly
// once; a null result becomes "<null>".
std::string decimal(NBFStringRef converted) {
    if (!converted) return "<null>";
    std::string text = NBFStringGetCppString(converted);
    NBFStringRelease(converted);
    return text;
}

std::string fromPrefixed(const char* text) {
    // adopt takes over the created string, so it is released when string leaves scope, after the
    // conversion has run.
    auto string = NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF8(text));
    return decimal(NBFBaseConverter2CharPrefixToDecimal(string.get()));
}

TEST(NBFSettings, DefaultsAndChanges) {
    NBFSettingsRef settings = NBFSettingsCreate();
    // Of the three flags read here, only the new-evaluator flag is on by default.
    EXPECT_FALSE(settings->get(NBFSettingAllowsVariableRedefinitions));
    EXPECT_TRUE(settings->get(NBFSettingUsesNewEvaluatorImpl));
    EXPECT_FALSE(settings->get(NBFSettingEnableExperimentalUnits));

    testing::internal::CaptureStdout();
    // The setter writes a line to stdout only when a value changes, so the identical second call
    // adds nothing to the capture.
    NBFSettingsSetBool(settings, NBFSettingUsesNewEvaluatorImpl, false);
    NBFSettingsSetBool(settings, NBFSettingUsesNewEvaluatorImpl, false);  // no change, no line
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "NBFSettings: NBFSettingUsesNewEvaluatorImpl -> off\n");
    EXPECT_FALSE(settings->get(NBFSettingUsesNewEvaluatorImpl));
    NBFSettingsRelease(settings);
}

TEST(NBFSettings, AConfigurationMadeInOneGoWritesNothing) {
    testing::internal::CaptureStdout();
    // Values given at creation are applied without any trace line, unlike changes made through the
    // setter.
    NBFSettingsRef settings = NBFSettingsCreateWithValues(
        {{NBFSettingEnableExperimentalUnits, true}, {NBFSettingAllowsVariableRedefinitions, true}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(settings->get(NBFSettingEnableExperimentalUnits));
    EXPECT_TRUE(settings->get(NBFSettingAllowsVariableRedefinitions));
    EXPECT_TRUE(settings->get(NBFSettingUsesNewEvaluatorImpl));  // not given: its default
    // A change afterwards is traced as before.
    testing::internal::CaptureStdout();
    NBFSettingsSetBool(settings, NBFSettingEnableExperimentalUnits, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "NBFSettings: NBFSettingEnableExperimentalUnits -> off\n");
    NBFSettingsRelease(settings);
}

TEST(NBFSettingsDeathTest, SettingCurrentSettingsTwiceStopsTheProcess) {
    // The threadsafe style re-runs the test binary for the child, so the child starts with no
    // current settings from other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second NBFSettingsSet fails a verify check on the process-wide current pointer; the
    // regex matches the expanded condition and the message that follows.
    EXPECT_DEATH(
        {
            NBFSettingsRef settings = NBFSettingsCreate();
            NBFSettingsSet(settings);
            NBFSettingsSet(settings);
        },
        "VerifyTrue failed: \\(s_current == __null\\).*\nCan only set settings once per process");
}

TEST(NBFSettingsDeathTest, CurrentSettingsAnswerTheirValues) {
    // Before any current settings exist, GetBool answers false for every key while
    // GetBoolOrDefault answers each key's default; after NBFSettingsSet the current values answer,
    // and the test expects them to stay readable after the caller's release. An unknown key
    // answers false. Exit code 3 means every check passed, 4 that one failed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child process, so the process-wide settings of this one stay unset.
    EXPECT_EXIT(
        {
            bool unset = !NBFSettingsGetBool(NBFSettingUsesNewEvaluatorImpl) &&
                         NBFSettingsGetBoolOrDefault(NBFSettingUsesNewEvaluatorImpl) &&
                         !NBFSettingsGetBoolOrDefault(NBFSettingAllowsVariableRedefinitions);
            NBFSettingsRef settings = NBFSettingsCreate();
            NBFSettingsSetBool(settings, NBFSettingAllowsVariableRedefinitions, true);
            NBFSettingsSet(settings);
            NBFSettingsRelease(settings);
            bool ok = unset && NBFSettingsGetBool(NBFSettingAllowsVariableRedefinitions) &&
                      NBFSettingsGetBoolOrDefault(NBFSettingAllowsVariableRedefinitions) &&
                      NBFSettingsGetBool(NBFSettingUsesNewEvaluatorImpl) &&
                      !NBFSettingsGetBool(NBFSettingEnableExperimentalUnits) &&
                      !NBFSettingsGetBool("unknown");
            std::exit(ok ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

TEST(NBFBaseConverter, PrefixedNumbersToDecimal) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The prefix is 0x or 0b and digits may be any case; conversion is exact beyond 64 bits, as
    // twenty f's are 2^80 - 1, which is 1208925819614629174706175.
    const Case cases[] = {
        {"0xff", "255"},
        {"0xFF", "255"},
        {"0xFf", "255"},
        {"0b101", "5"},
        {"0x0", "0"},
        {"0b0", "0"},
        {"0xffffffffffffffffffff", "1208925819614629174706175"},
        // Digits outside the base, or any other character, fail rather than shorten.
        {"0b12", "<null>"},
        {"0b1f", "<null>"},
        {"0x1.8", "<null>"},
        {"0xff.", "<null>"},
        {"0xg", "<null>"},
        {"0o17", "<null>"},
    };
    for (const Case& c : cases) EXPECT_EQ(fromPrefixed(c.text), c.expected) << c.text;

    // The unprefixed converters take bare digits: 2 is not a binary digit, so null; 7fffffff gives
    // 2^31 - 1; empty text gives "0".
    auto binary = NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF8("12"));
    EXPECT_EQ(decimal(NBFBaseConverterBinaryToDecimal(binary.get())), "<null>");
    auto hex = NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF8("7fffffff"));
    EXPECT_EQ(decimal(NBFBaseConverterHexadecimalToDecimal(hex.get())), "2147483647");
    auto empty = NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF8(""));
    EXPECT_EQ(decimal(NBFBaseConverterHexadecimalToDecimal(empty.get())), "0");
}

TEST(NBFBaseConverter, RecognisesPrefixes) {
    EXPECT_TRUE(NBFBaseConverterIs2CharPrefixedString("0x1"));
    // Only the first two characters are checked, so "0b" with no digits still counts, while null
    // and text shorter than two characters do not.
    EXPECT_TRUE(NBFBaseConverterIs2CharPrefixedString("0b"));
    EXPECT_FALSE(NBFBaseConverterIs2CharPrefixedString("0"));
    EXPECT_FALSE(NBFBaseConverterIs2CharPrefixedString("1x1"));
    EXPECT_FALSE(NBFBaseConverterIs2CharPrefixedString(nullptr));
}

TEST(NBFBaseConverterDeathTest, PrefixedTextMustStartWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The prefixed converter aborts on a failed check when the text does not start with a zero,
    // rather than returning null.
    EXPECT_DEATH(fromPrefixed("1x5"), "c1 == '0'");
}

TEST(NBFBaseConverter, DecimalToBase) {
    struct Case {
        const char* decimal;
        unsigned base;
        bool prefix;
        const char* expected;
    };
    // A fractional value is cut to its integer part, and a magnitude that ends at zero drops its
    // sign; input must be plain decimal digits, so letters, empty text and exponent form give
    // null. 2^64 needs seventeen hex digits, beyond a 64-bit integer.
    const Case cases[] = {
        {"255", 16, true, "0xFF"},
        {"255", 16, false, "FF"},
        {"-10", 2, true, "-0b1010"},
        {"0", 2, true, "0b0"},
        {"0", 16, false, "0"},
        {"12.75", 16, true, "0xC"},  // the integer part of a fixed-point value
        {"-0.5", 2, false, "0"},     // a zero magnitude has no sign
        {"-255.9", 16, false, "-FF"},
        {"18446744073709551616", 16, true, "0x10000000000000000"},
        {"abc", 16, false, "<null>"},
        {"", 16, false, "<null>"},
        {"1e5", 16, false, "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(take(NBFBaseConverterConvertFromDecimal(c.decimal, c.base, c.prefix)), c.expected)
            << c.decimal;

    // The input length limit sits between 500 and 501 digits: 501 give null while 500 still
    // convert.
    EXPECT_EQ(NBFBaseConverterConvertFromDecimal(std::string(501, '1').c_str(), 16, false),
              nullptr);
    EXPECT_NE(take(NBFBaseConverterConvertFromDecimal(std::string(500, '1').c_str(), 16, false)),
              "<null>");

    // Base 8 is refused with a message on stderr and a null result.
    testing::internal::CaptureStderr();
    EXPECT_EQ(NBFBaseConverterConvertFromDecimal("8", 8, false), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: can't convert to base 8. only bases 2, 16 are supported.\n");
}

}  // namespace
