// Every unit of the catalogue against an independent unit database: the conversions of
// tests/data/unit-conversions.tsv (each unit to its category's base unit and back, per-time and
// per-length compounds, squares and cubes in every spelling the catalogue accepts, quotients of
// a unit written with a power by its rate, quotients whose units reduce), written by
// scripts/make-unit-conversion-table from GNU Units' values. Each line must answer its value
// to 10 significant digits, evaluated as a line is with the default preferences, and in the
// unit its row names where it names one (the database converted the line into that unit, so
// its kind is the line's).
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "NCEvaluator.h"
#include "NCExpression.h"
#include "UnitsFileTestSupport.h"

namespace {

struct TableRow {
    int lineNumber;
    std::string line;
    std::string value;
    std::string unit;  // the unit the answer is shown in; empty where the row names none
};

std::string tablePath() {
    const char* source = std::getenv("NUMBERA_SOURCE_DIR");
    return std::string(source && *source ? source : NUMBERA_SOURCE_DIR_DEFAULT) +
           "/tests/data/unit-conversions.tsv";
}

// The table's rows; comment lines begin with "#". Fields (line, value, note, unit) are
// separated by tabs; the last two may be missing.
std::vector<TableRow> readTable() {
    std::vector<TableRow> rows;
    std::ifstream file(tablePath());
    std::string text;
    for (int number = 1; std::getline(file, text); ++number) {
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string> fields;
        for (size_t start = 0;;) {
            const size_t tab = text.find('\t', start);
            fields.push_back(text.substr(start, tab == std::string::npos ? tab : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        fields.resize(std::max<size_t>(fields.size(), 4));
        rows.push_back({number, fields[0], fields[1], fields[3]});
    }
    return rows;
}

std::optional<double> numberOf(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Agreement to 10 significant digits: within half a unit of the tenth digit.
bool agrees(double answer, double expected) {
    return std::fabs(answer - expected) <= 5e-10 * std::fabs(expected);
}

TEST(UnitConversionTable, EveryLineAnswersTheDatabasesValue) {
    const std::vector<TableRow> rows = readTable();
    ASSERT_GE(rows.size(), 1000u) << "the table at " << tablePath() << " is missing or short";
    initFoundationConstants();
    NCEvaluator evaluator(realUnitManager(NCUnitsPreferences::defaultPreferences()),
                          NCVariableList::listWithStandardVariables(),
                          NCWordOperatorList::listWithStandardWordOperators());
    for (const TableRow& row : rows) {
        SCOPED_TRACE("unit-conversions.tsv:" + std::to_string(row.lineNumber) + ": " + row.line);
        const std::optional<double> expected = numberOf(row.value);
        ASSERT_TRUE(expected) << "no value in the row";
        auto result = evaluator.evaluateExpression(
            NCExpression::expressionWithString(NBFUTF8ToUTF16(row.line)));
        // Every row is checked: a failing one names itself and the table goes on.
        if (!result || result->resultType() != NCResultTypeValue) {
            ADD_FAILURE() << "no answer";
            continue;
        }
        const std::string shown = utf8(result->completeStringValue().value_or(u""));
        const std::string unit = utf8(result->unitString().value_or(u""));
        const std::optional<double> answer = numberOf(shown);
        EXPECT_TRUE(answer && agrees(*answer, *expected))
            << "answers " << shown << " " << unit << ", expected " << row.value << " " << row.unit;
        if (!row.unit.empty()) EXPECT_EQ(unit, row.unit) << "answers " << shown << " " << unit;
    }
}

// The table reaches every category of the catalogue and every spelling of a power.
TEST(UnitConversionTable, CoversEveryCategoryAndEverySpellingOfAPower) {
    const std::vector<TableRow> rows = readTable();
    std::set<std::string> targets;
    for (const TableRow& row : rows) {
        const size_t in = row.line.rfind(" in ");
        if (in != std::string::npos) targets.insert(row.line.substr(in + 4));
    }
    for (const char* base : {"m", "kg", "s", "K", "B", "N", "J", "W", "Pa", "Hz", "V", "A", "ohm",
                             "m/s", "m/s^2", "m^2", "m^3", "B/s", "km/L"})
        EXPECT_TRUE(targets.count(base)) << "no conversion into " << base;
    for (const char* spelling :
         {"1 ft^2 in", "1 ft\u00B2 in", "1 ft2 in", "1 square foot in", "1 sq ft in",
          "1 cubic foot in", "1 cu ft in", "1 in^3 in", "1 in\u00B3 in", "1 sq in in"}) {
        bool found = false;
        for (const TableRow& row : rows) found = found || row.line.rfind(spelling, 0) == 0;
        EXPECT_TRUE(found) << "no row for " << spelling;
    }
}

// The compound rows reach a rate of every spelling of a power per each time unit, converted
// into another as well, and every class of quotient whose units reduce; each names its unit.
TEST(UnitConversionTable, CoversRatesOfPowersAndEveryQuotientThatReduces) {
    const std::vector<TableRow> rows = readTable();
    auto named = [&](const std::string& line) {
        for (const TableRow& row : rows)
            if (row.line == line) return row.unit;
        return std::string();
    };
    for (const std::string spelling :
         {"m\u00B3", "m^3", "m\u00B2", "ft\u00B3", "sq ft", "cu in", "in^2", "m3"}) {
        for (const std::string time : {"s", "min", "h", "d"}) {
            const std::string rate = "50 " + spelling + " / 12 " + spelling + "/" + time;
            EXPECT_EQ(named(rate), time) << rate;
            bool converted = false;
            for (const TableRow& row : rows)
                converted =
                    converted || (row.line.rfind(rate + " in ", 0) == 0 && !row.unit.empty());
            EXPECT_TRUE(converted) << "no conversion of " << rate;
        }
    }
    for (const auto& [line, unit] : std::vector<std::pair<std::string, std::string>>{
             {"10 kWh / 4 kW", "h"},  // energy over power
             {"10 J / 4 W", "s"},
             {"10 kWh / 4 V", "A h"},      // energy over voltage
             {"10 A h / 4 mA", "h"},       // charge over current
             {"10 L / 4 m\u00B3/s", "s"},  // volume over flow
             {"100 L / 2 m\u00B3/h in min", "min"},
             {"10 ha / 4 m\u00B2/s", "s"},  // area over its rate
             {"10 km / 4 mph", "h"},        // distance over speed
             {"10 GB / 4 Mbps", "s"},       // data over its rate
             {"10 J / 4 N", "m"},           // work over force
             {"10 ft lbf / 4 lbf", "ft"}})
        EXPECT_EQ(named(line), unit) << line;
}

}  // namespace
