// Every unit of the catalogue against an independent unit database: the conversions of
// tests/data/unit-conversions.tsv (each unit to its category's base unit and back, per-time and
// per-length compounds, squares and cubes in every spelling the catalogue accepts), written by
// scripts/make-unit-conversion-table from GNU Units' values. Each line must answer its value
// to 10 significant digits, evaluated as a line is with the default preferences.
#include <gtest/gtest.h>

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
};

std::string tablePath() {
    const char* source = std::getenv("NUMBERA_SOURCE_DIR");
    return std::string(source && *source ? source : NUMBERA_SOURCE_DIR_DEFAULT) +
           "/tests/data/unit-conversions.tsv";
}

// The table's rows; comment lines begin with "#". Fields are separated by tabs.
std::vector<TableRow> readTable() {
    std::vector<TableRow> rows;
    std::ifstream file(tablePath());
    std::string text;
    for (int number = 1; std::getline(file, text); ++number) {
        if (text.empty() || text[0] == '#') continue;
        const size_t first = text.find('\t');
        const size_t second = text.find('\t', first == std::string::npos ? first : first + 1);
        if (first == std::string::npos) {
            rows.push_back({number, text, ""});
            continue;
        }
        rows.push_back({number, text.substr(0, first),
                        text.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                           : second - first - 1)});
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
        const std::optional<double> answer = numberOf(shown);
        EXPECT_TRUE(answer && agrees(*answer, *expected))
            << "answers " << shown << ", expected " << row.value;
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

}  // namespace
