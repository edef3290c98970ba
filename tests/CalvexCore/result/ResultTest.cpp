/*
 * Exercises the result type that wraps an evaluation's answer. Built from text, it trims
 * whitespace and decides between the empty and value types. Built from a foundation result, it
 * maps the evaluation error and error code to an error type, takes over the unit, unit name
 * formats and percentage flag, and clears what it took over from the foundation result. The tests
 * also cover numeric queries, unit naming by count, equality and hashing, string output governed
 * by the result's own flags, and the debug description.
 */
#include <gtest/gtest.h>

#include <string>

#include "CoreTestSupport.h"
#include "NBFParser.h"
#include "NBFUnitFractionBuilder.h"
#include "NCBasicUnit.h"
#include "NCResult.h"
#include "NCValueUnit.h"

namespace {

using Names = NCBasicUnit::Names;

class ResultTest : public testing::Test {
  protected:
    // Foundation constants are initialised before any unit or result is made; metre carries
    // distinct singular, plural and symbol names so each naming path can be told apart.
    void SetUp() override {
        initFoundationConstants();
        metre = NCBasicUnit::create(u"metre", NCUnitTypeLength, u"1",
                                    Names{u"metre", u"metres", {}, u"m"}, {});
    }

    // A foundation result as an evaluation would hand it over.
    static NBFResultRef evaluated(const char* text) {
        // A null text gives a foundation result with no string, like a failed evaluation.
        NBFStringRef string = text ? NBFStringCreateWithUTF8(text) : nullptr;
        NBFResultRef result = NBFResultCreate(string);
        NBFStringRelease(string);
        return result;
    }

    std::shared_ptr<NCBasicUnit> metre;
};

TEST_F(ResultTest, RawTextIsTrimmedAndDecidesTheType) {
    struct Row {
        std::optional<std::u16string> text;
        std::string raw;
        NCResultType type;
    };
    // Tab, newline and U+2028 are trimmed like spaces; all-whitespace text and no text both give
    // the empty type, and no text reads back as "(none)".
    const Row rows[] = {
        {u"   ", "", NCResultTypeEmpty},
        {u" 42 \n", "42", NCResultTypeValue},
        {u"\t-3.5\u2028", "-3.5", NCResultTypeValue},
        {std::nullopt, "(none)", NCResultTypeEmpty},
    };
    for (const Row& row : rows) {
        NCResult result(row.text);
        EXPECT_EQ(utf8(result.rawResult()), row.raw);
        EXPECT_EQ(result.resultType(), row.type);
        EXPECT_EQ(result.errorType(), NCResultErrorTypeNone);
    }
    // A default-constructed result is NotSet, not Empty; emptyResult hands back the same shared
    // object every time, so callers can compare against it by pointer.
    EXPECT_EQ(NCResult().resultType(), NCResultTypeNotSet);
    auto empty = NCResult::emptyResult();
    EXPECT_EQ(empty, NCResult::emptyResult());
    EXPECT_EQ(empty->resultType(), NCResultTypeEmpty);
}

TEST_F(ResultTest, WholeNumberLengthAndUnity) {
    // Digits before the point are counted, and ".5" counts as 1, as if written "0.5".
    EXPECT_EQ(NCResult(u"123.45").wholeNumberLength(), 3);
    EXPECT_EQ(NCResult(u"12").wholeNumberLength(), 2);
    EXPECT_EQ(NCResult(u".5").wholeNumberLength(), 1);
    // isUnity compares the numeric value, so trailing zeros are ignored but any nonzero digit is
    // not.
    EXPECT_TRUE(NCResult(u"1.000").isUnity());
    EXPECT_FALSE(NCResult(u"1.0001").isUnity());
    EXPECT_EQ(utf8(NCResult(u"2.500").completeStringValue()), "2.5");
    // Precision counts significant digits, so 3 turns 3.14159 into 3.14.
    EXPECT_EQ(utf8(NCResult(u"3.14159").stringValueWithPrecision(3)), "3.14");
}

TEST_F(ResultTest, RawPrecisionReachesTheFoundationResult) {
    NCResult result(u"7");
    // A result made from text starts with no precision; setRawResultPrecision writes through to
    // the wrapped foundation result.
    EXPECT_EQ(NBFResultGetPrecision(result.nbfResult()), NBFResultPrecisionNotDefined);
    result.setRawResultPrecision(12);
    EXPECT_EQ(NBFResultGetPrecision(result.nbfResult()), 12);
}

TEST_F(ResultTest, ErrorsOfAnEvaluation) {
    struct Row {
        NBFEvaluationError error;
        NBFEvaluatorErrorCode code;
        NCResultErrorType errorType;
        NCResultType type;
    };
    // A nonzero evaluation error decides the error type whatever the code, as the row with error
    // 11 and code 0 shows. With no evaluation error the code is mapped instead. Only the row with
    // neither an error nor a code avoids result type 3.
    const Row rows[] = {
        {9, NBFEvaluatorErrorCodeNonRecoverableParseError, 2, 3},
        {3, NBFEvaluatorErrorCodeNonRecoverableParseError, 1, 3},
        {5, NBFEvaluatorErrorCodeNonRecoverableParseError, 3, 3},
        {1, NBFEvaluatorErrorCodeNonRecoverableParseError, 4, 3},
        {11, 0, 4, 3},
        {0, 0, 0, 2},
        {0, NBFEvaluatorErrorCodeDivideByZero, 2, 3},
        {0, NBFEvaluatorErrorCodeExponentTooLarge, 1, 3},
        {0, NBFEvaluatorErrorCodeUnitTypeMismatch, 3, 3},
        {0, NBFParseErrorGeneral, 4, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.error << " " << row.code);
        NBFResultRef failed = evaluated(nullptr);
        NBFResultSetEvaluationError(failed, row.error);
        NBFResultSetErrorCode(failed, row.code);
        NCResult result(failed);
        NBFResultRelease(failed);
        EXPECT_EQ(result.errorType(), row.errorType);
        EXPECT_EQ(result.resultType(), row.type);
    }
    // An evaluation error outside the mapped ones is printed to stderr with its number and falls
    // back to the general error type.
    NBFResultRef unknown = evaluated(nullptr);
    NBFResultSetEvaluationError(unknown, 12);
    testing::internal::CaptureStderr();
    NCResult result(unknown);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unexpected error type 12"),
              std::string::npos);
    NBFResultRelease(unknown);
    EXPECT_EQ(result.errorType(), NCResultErrorTypeGeneral);
}

TEST_F(ResultTest, ValuesOfAnEvaluationKeepUnitFormatsAndPercentage) {
    NBFResultRef value = evaluated("2.5");
    NBFUnitFractionBuilderRef builder =
        NBFUnitFractionBuilderCreateWithContentsOfUnit(metre->nbfUnitContainer());
    NBFResultSetUnitFraction(value, NBFUnitFractionBuilderGetUnitFraction(builder));
    NBFUnitFractionBuilderRelease(builder);
    NBFResultSetUnitNameFormats(value, {{"metre", NBFUnitFormatTypeSymbol}});
    // Flags 3 on the foundation result come through as the percentage flag alone.
    NBFResultSetFlags(value, 3);
    NBFResultSetErrorCode(value, NBFEvaluatorErrorCodeDivideByZero);  // not carried over

    // Construction moves the unit fraction off the foundation result and clears its error code, as
    // the last checks confirm.
    NCResult result(value);
    NBFResultRelease(value);
    EXPECT_EQ(utf8(result.rawResult()), "2.5");
    EXPECT_EQ(result.resultType(), NCResultTypeValue);
    EXPECT_EQ(result.errorType(), NCResultErrorTypeNone);
    EXPECT_EQ(result.flags(), NCResultFlagPercentage);
    ASSERT_TRUE(result.unit());
    EXPECT_EQ(result.unit()->type(), NCUnitTypeLength);
    // Name formats are stored by unit name but queried by unit type; a type with no entry gives
    // the default format.
    EXPECT_EQ(result.unitNameFormatForComponentUnitType(NCUnitTypeLength), NCUnitNameFormatSymbol);
    EXPECT_EQ(result.unitNameFormatForComponentUnitType(NCUnitTypeMass), NCUnitNameFormatDefault);
    EXPECT_EQ(NBFResultGetErrorCode(result.nbfResult()), 0u);
    EXPECT_EQ(NBFResultGetUnitFraction(result.nbfResult()), nullptr);
    // The stored symbol format governs the unit text.
    EXPECT_EQ(utf8(result.unitString()), "m");
}

TEST_F(ResultTest, UnitsAreFilteredAndNamedByNumber) {
    // With a unit given directly, filtered and unfiltered units agree. The name is singular for 1,
    // plural for 2 and absent without a unit; stringValue joins the number and the plural name
    // with a space.
    NCResult one(u"1", metre);
    EXPECT_EQ(one.unfilteredUnit(), metre);
    EXPECT_EQ(one.unit(), metre);
    EXPECT_EQ(utf8(one.unitString()), "metre");
    EXPECT_EQ(utf8(NCResult(u"2", metre).unitString()), "metres");
    EXPECT_FALSE(NCResult(u"2").unitString());
    EXPECT_EQ(utf8(NCResult(u"3", metre).stringValue()), "3 metres");
}

TEST_F(ResultTest, EqualityByValueAndUnit) {
    NCResult a(u"2.50"), b(u"2.5"), withUnit(u"2.5", metre), other(u"2.6");
    // Equality compares numeric value, so 2.50 equals 2.5, and it requires the same unit in both
    // directions; null is never equal, and equal values hash alike.
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_TRUE(a.isEqual(&a));
    EXPECT_FALSE(a.isEqual(&other));
    EXPECT_FALSE(withUnit.isEqual(&b));
    EXPECT_FALSE(b.isEqual(&withUnit));
    EXPECT_TRUE(withUnit.isEqual(NCResult::resultWithRawResultString(u"2.5", metre).get()));
    EXPECT_FALSE(a.isEqual(nullptr));
    EXPECT_EQ(b.hash(), NCResult(u"2.5").hash());
}

TEST_F(ResultTest, StringValueUsesTenPlacesAndTheResultsOwnFlags) {
    NCResult result(u"1234.567890123456");
    // Ten decimal places: the eleventh digit of .567890123456 is 5, so .5678901234 rounds up to
    // .5678901235.
    EXPECT_EQ(utf8(result.stringValue()), "1234.5678901235");
    result.setThousandsSeparator(true);
    EXPECT_EQ(utf8(result.stringValue()), "1,234.5678901235");
    NCResult plain(u"2.5");
    EXPECT_EQ(utf8(plain.decimalValue(3)), "2.5");
    // decimalValue drops trailing zeros unless the result's own flag asks for them, and then pads
    // 2.5 to three places.
    plain.setTrailingZeros(true);
    EXPECT_EQ(utf8(plain.decimalValue(3)), "2.500");
    // Never scientific, whatever the kept options say.
    NCResult big(u"123456789012345678901234");
    EXPECT_EQ(utf8(big.decimalValue(0)), "123456789012345678901234");
}

TEST_F(ResultTest, DescriptionNamesRawTextAndUnit) {
    // The description ends with the raw text and unit name; with no unit the word "unit" does not
    // appear at all.
    std::string text = NBFUTF16ToUTF8(NCResult(u"42", metre).description());
    EXPECT_NE(text.find("raw: '42', unit: 'metre'>"), std::string::npos);
    EXPECT_EQ(NBFUTF16ToUTF8(NCResult(u"42").description()).find("unit"), std::string::npos);
}

}  // namespace
