// Answers of everyday sheets as the answer column shows them, in the environment the previewer
// builds from the shipped resources (their catalogue and currencies): derived units reached
// from products and quotients and written as engineers write them, a written fraction of a
// unit and mixed numbers, conversions that never turn a unit into its reciprocal and that
// answer in the units converted into (flows, inch powers), signs after words, answers never
// shown as zero at the application's places, and failures handed on through variables and
// line references.
//
// The same table runs in two programs, one for each setting of the experimental unit
// factorings (the default, and the standard table where that setting is off); a row names its
// answer under the standard table where the two differ. The standard table reaches energy,
// force and pressure through power, time and length, but keeps mass apart from them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "NCExpression.h"
#include "NCLineCollection.h"
#include "NCSettings.h"
#include "NKResultFormattingHelper.h"
#include "NKTextHelpers.h"
#include "PreviewEnvironment.h"
#include "TestCaseNames.h"

namespace {

struct Row {
    std::vector<std::u16string> lines;    // the last one's answer is checked
    const char* shown;                    // with the experimental unit factorings (the default)
    const char* shownStandard = nullptr;  // with the standard table, where it differs
    int places = -1;  // the answer's places as the application shows them, else the default
};

// The application's places: 2 by default, with its look of scientific notation.
constexpr int kAppPlaces = 2;

const char* const kIncompatible = "Error: Incompatible Units";

const std::u16string above = NCExpression::relativeLineReferenceTokenWithOffset(-1);

const Row kRows[] = {
    // Products and quotients of units reach the derived unit they make.
    {{u"2 kW * 3 h in kWh"}, "6 kWh"},
    {{u"1500 W * 8 h in kWh"}, "12 kWh"},
    {{u"60 W * 2 h in Wh"}, "120 Wh"},
    {{u"2.2 kW * 3.5 h in MJ"}, "27.72 MJ"},
    {{u"10 N * 2 m in J"}, "20 J"},
    {{u"750 N * 12 m in kJ"}, "9 kJ"},
    {{u"9000 J / 4 s in W"}, "2,250 W"},
    // Mass meets force only where voltage and resistance are not base types.
    {{u"80 kg * 9.81 m/s^2 in N"}, "784.8 N", kIncompatible},
    {{u"1 N / 1 m^2 in Pa"}, "1 Pa"},
    {{u"100 kPa * 2 m^2 in N"}, "200,000 N"},
    {{u"6 kWh / 3 kW in h"}, "2 h"},
    {{u"1 bar * 1 L in J"}, "100 J"},
    {{u"1 hp * 1 h in kWh"}, "0.7456998716 kWh"},
    {{u"15 kWh / 100 km in N"}, "540 N"},
    {{u"1 Pa + 1 N / 1 m^2"}, "2 Pa"},
    {{u"1 J + 1 N m"}, "2 N m", "2 J"},
    {{u"1 J / 1 A / 1 s"}, "1 volt"},
    // The catalogue has no coulomb: "C" is the degree Celsius, which no current meets.
    {{u"2 A * 3 s in C"}, kIncompatible},
    // Never a wrong unit: the energy and the energy price cancel.
    {{u"2 kW * 3 h * 0.30 EUR/kWh"}, "1.80 EUR"},
    {{u"2 kW * 3 h * 0.30 EUR/J"}, "6,480,000.00 EUR"},
    {{u"3 EUR/kWh * 2 kWh"}, "6.00 EUR"},
    {{u"2 kW * 3 h * 0.30 EUR/kWh / 1 day"}, "1.8 EUR/day"},
    // The kW and the kW h cancel: what is left is per hour, or hours.
    {{u"2 kWh * 3 EUR/kW"}, "6.00 EUR"},
    {{u"2 kW * 0.30 EUR/kWh"}, "0.6 EUR/h"},
    // An amount of money multiplied by other units shows the currency alone, but a rate keeps
    // every unit that does not cancel rather than read as a price it is not.
    {{u"3 EUR * 2 m"}, "6.00 EUR"},
    {{u"5 kg * 2 EUR/kg"}, "10.00 EUR"},
    {{u"2 kg * 3 EUR/kWh"}, "6 kg EUR/kWh"},
    {{u"$12 per hour * 40 kg"}, "480 kg $/hour"},
    {{u"6 EUR / 3 km/h"}, "2 EUR h/km"},
    {{u"2 h * 3 EUR/kWh"}, "6 EUR/kW"},
    {{u"80 kg * 9.81 m/s^2 * 2 m * 0.30 EUR/J"}, "470.88 EUR", "470.88 m^2 kg EUR/s^2 J"},
    // A variable holds the units it was given (a no-break space follows the currency sign).
    {{u"x = 2 kg * 3 EUR/kWh", u"x * 1 kWh / 1 kg"}, "€\u00a06.00"},
    // Voltages, currents, resistances and powers as the standard table answers them.
    {{u"12 V * 2 A"}, "24 watts"},
    {{u"100 W / 2 A"}, "50 volts"},
    {{u"2 A * 6 ohm"}, "12 volts"},
    {{u"230 V / 10 A"}, "23 ohms"},
    {{u"10 V / 5 ohm"}, "2 amperes"},
    {{u"5 V + 300 mV"}, "5,300 mV"},
    {{u"1 W / 1 A in V"}, "1 V"},
    {{u"(230 V)^2 / 100 W"}, "529 ohms"},
    // Voltage and resistance are base types of the standard table: a conversion meets its
    // target only in base types.
    {{u"230 V / 10 A in ohm"}, "23 ohms", kIncompatible},
    {{u"2 A * 6 ohm in mV"}, "12,000 mV", kIncompatible},
    // A fraction of two numbers written straight before a unit is that fraction of the unit
    // (the cup is the metric cup of 250 mL, the spoons are US spoons).
    {{u"3/4 cup in ml"}, "187.5 mL"},
    {{u"1/2 cup in ml"}, "125 mL"},
    {{u"1/4 tsp in ml"}, "1.2322303984 mL"},
    {{u"1/2 cup + 2 tbsp in ml"}, "154.5735295625 mL"},
    {{u"6/2 h"}, "3 h"},
    // A quotient written with spaces, or whose divisor is not a plain number, keeps its
    // meaning.
    {{u"6 / 2 h"}, "3 per h"},
    {{u"2^3/4 kg"}, "2 per kg"},
    {{u"1/3/4 kg"}, "0.0833333333 per kg"},
    // A conversion never turns a unit into its reciprocal; a ratio into its reciprocal ratio
    // it does (fuel economy and fuel consumption).
    {{u"1 / (4 cup) in ml"}, kIncompatible},
    {{u"2 s in Hz"}, kIncompatible},
    {{u"0.5 Hz in s"}, kIncompatible},
    {{u"5 min/km in km/h"}, "12 km/h"},
    // A line that reads a failed variable or line fails with it.
    {{u"x = 5 kg + 3 EUR", u"100 + x"}, kIncompatible},
    {{u"y = 1/0", u"y + 5"}, "Error: Divide by Zero"},
    {{u"z = 2^1000000", u"z * 0"}, "Error: Exponent too large"},
    {{u"5 kg + 3 EUR", above + u" + 1"}, kIncompatible},
    {{u"1/0", above + u" * 0"}, "Error: Divide by Zero"},
    {{u"w = 1/0", u"v = w + 1", u"sqrt(v)"}, "Error: Divide by Zero"},
    // A flow converted into powers of length per time is in the target's units.
    {{u"12 L/min in m^3/h"}, "0.72 m^3/h"},
    {{u"12 L/min in m\u00B3/h"}, "0.72 m^3/h"},
    {{u"12 L/min in cubic metres per hour"}, "0.72 metres^3 per hour"},
    {{u"0.012 m^3/min in m^3/h"}, "0.72 m^3/h"},
    {{u"1 L/s in m^3/s"}, "0.001 m^3/s"},
    {{u"100 L/s in m^3/h"}, "360 m^3/h"},
    {{u"60 L/min in m^3/min"}, "0.06 m^3/min"},
    {{u"1 gal/min in m^3/h"}, "0.227124707 m^3/h"},
    {{u"1 gal/min in m^3/h"}, "0.23 m^3/h", nullptr, kAppPlaces},
    {{u"1 L/s in cm^3/s"}, "1,000 cm^3/s"},
    // "in" is the inch raised to a power, after sq, and written after a number.
    {{u"3 m^3 in in^3"}, "183,071.2322841969 inches^3"},
    {{u"3 m\u00B3 in in\u00B3"}, "183,071.2322841969 inches^3"},
    {{u"3 ft^3 in in^3"}, "5,184 inches^3"},
    {{u"10 in^2 in cm^2"}, "64.516 cm^2"},
    {{u"10 in\u00B2 in cm\u00B2"}, "64.516 cm^2"},
    {{u"10 sq in in cm^2"}, "64.516 cm^2"},
    {{u"2 in * 3 in"}, "6 inches^2"},
    {{u"2 in * 3 in in cm^2"}, "38.7096 cm^2"},
    {{u"1 gallon in in^3"}, "231 inches^3"},
    {{u"10 in2 in cm2"}, "64.516 cm^2"},
    {{u"1 inch^3 in cm^3"}, "16.387064 cm^3"},
    // An answer that is not zero is never shown as zero at the application's places.
    {{u"1 mm in km"}, "1\u00D710\u207B\u2076 km", nullptr, kAppPlaces},
    {{u"0.004 * 1"}, "4\u00D710\u207B\u00B3", nullptr, kAppPlaces},
    {{u"2 W * 0.30 EUR/kWh"}, "6\u00D710\u207B\u2074 EUR/h", nullptr, kAppPlaces},
    {{u"1/3"}, "0.33", nullptr, kAppPlaces},
    {{u"1 mm in km"}, "0.000001 km"},
    // A whole number, a space and a fraction are a mixed number; only three digits after a
    // space are a group of thousands.
    {{u"1 1/2 cups in ml"}, "375 mL"},
    {{u"2 1/4 tsp in ml"}, "11.09 mL", nullptr, kAppPlaces},
    {{u"1 1/2"}, "1.5"},
    {{u"2 3/4 * 4"}, "11"},
    {{u"-1 1/2"}, "-1.5"},
    {{u"1 000/2"}, "500"},
    {{u"12 345"}, "12,345"},
    // A minus after words is a sign; after a number it subtracts.
    {{u"Freezer -18 \u00B0C"}, "-18 \u00B0C"},
    {{u"Fridge -18 \u00B0C in \u00B0F"}, "-0.4 \u00B0F"},
    {{u"Paid 500 - 20"}, "480"},
    // Derived units read as engineers write them.
    {{u"2.2 kW / 230 V"}, "9.57 amperes", nullptr, kAppPlaces},
    {{u"(230 V)^2 / 2.2 kW"}, "24.05 ohms", nullptr, kAppPlaces},
    {{u"2.2 kW * 8 h"}, "17.6 kWh"},
    {{u"1500 W * 8 h"}, "12,000 Wh"},
    {{u"2 kilowatts * 3 hours"}, "6 kilowatt hours"},
    {{u"20 N * 7 m"}, "140 N m"},
    // A unit written with its power takes part in a quotient as any unit: m³/h is a rate.
    {{u"50 m\u00B3 / 12 m\u00B3/h"}, "4.17 h", nullptr, kAppPlaces},
    {{u"50 m^3 / 12 m^3/h"}, "4.17 h", nullptr, kAppPlaces},
    {{u"50 m\u00B3 / (12 m\u00B3/h)"}, "4.17 h", nullptr, kAppPlaces},
    {{u"50 m\u00B3 / 12 m\u00B3/h in min"}, "250 min"},
    {{u"100 L / 2 m\u00B3/h in min"}, "3 min"},
    {{u"10 ft\u00B3 / 2 ft\u00B3/min"}, "5 min"},
    {{u"100 m\u00B2 / 20 m\u00B2/h"}, "5 h"},
    {{u"100 sq ft / 20 sq ft/h"}, "5 h"},
    {{u"10 cu in / 2 cu in/min"}, "5 min"},
    {{u"1000 L / 50 L/h"}, "20 h"},
    {{u"350 km / 100 km/h"}, "3.5 h"},
    // Units of one kind above and below the line cancel, and what is left is shown in a unit
    // the line wrote, or one a unit it wrote is named as a product of (the hour of the kWh),
    // else the catalogue's; units the line did not write are written as its own were.
    {{u"10 kWh / 2.2 kW"}, "4.55 h", nullptr, kAppPlaces},
    {{u"10 kWh / 48 V"}, "208.33 A h", nullptr, kAppPlaces},
    {{u"10 kilowatt hours / 48 volts"}, "208.33 ampere hours", nullptr, kAppPlaces},
    {{u"2 m\u00B3 / 500 L/h"}, "4 h"},
    {{u"100 J / 20 N"}, "5 m"},
    {{u"100 ft lbf / 20 lbf"}, "5 ft"},
    {{u"5 kWh / 2 h"}, "2.5 kW"},
    {{u"2 h / 4 kWh"}, "0.5 per kW"},
    {{u"6 kW / 3 kWh"}, "2 per h"},
    {{u"10 kWh / 100 W"}, "100 h"},
    {{u"9000 J / 4 s"}, "2,250 W"},
    {{u"20 N * 3 m/s"}, "60 W"},
    // What does not reduce to each kind once keeps the line's shape: rates per distance, per
    // area and per volume, speeds.
    {{u"15 kWh / 100 km"}, "0.15 kWh/km"},
    {{u"6 kWh / 3 km/h"}, "2 kWh h/km"},
    {{u"6 L / 100 km"}, "0.06 L/km"},
    {{u"1000 W / 2 m^2"}, "500 W/m^2"},
    {{u"3 kg / 2 m^3"}, "1.5 kg/m^3"},
    {{u"120 km / 2 h"}, "60 km/h"},
    {{u"10 m / 4 s"}, "2.5 m/s"},
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << NKUTF8(row.lines.back());
}

bool experimentalUnits() {
    auto settings = NCSettings::current();
    return settings && settings->enableExperimentalUnitsMode();
}

class AnswerTable : public ::testing::TestWithParam<Row> {
  protected:
    static void SetUpTestSuite() {
        std::string reason;
        ASSERT_TRUE(NumberaPreview::bootstrap(NumberaPreview::shippedResourcesFolder(), &reason))
            << reason;
    }
};

TEST_P(AnswerTable, ShowsTheAnswer) {
    const Row& row = GetParam();
    const char* expected =
        !experimentalUnits() && row.shownStandard ? row.shownStandard : row.shown;
    auto document = std::make_shared<NCLineCollection>();
    document->beginBatchUpdate();
    for (const std::u16string& text : row.lines) {
        auto line = NCLine::lineWithExpressionString(text);
        if (row.places >= 0) {
            const auto& options = line->ownCustomFormattingOptions();
            options->setDecimalPlaces(static_cast<uint64_t>(row.places));
            options->scientificNotationBaseString = u"\u00D710";
            options->scientificNotationConvertsExponentCharactersIntoSuperscript = true;
        }
        document->addLine(line);
    }
    document->endBatchUpdate();
    auto line = document->lineAtIndex(row.lines.size() - 1);
    ASSERT_TRUE(line);
    std::optional<NSAttributedString> shown =
        NKResultFormattingHelper::attributedFormattedResultForLine(*line, {});
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(NKUTF8(shown->string()), expected);
}

INSTANTIATE_TEST_SUITE_P(EverydaySheets, AnswerTable, ::testing::ValuesIn(kRows),
                         casesNamedBy([](const Row& row) {
                             return std::u16string_view(row.lines.back());
                         }));

}  // namespace
