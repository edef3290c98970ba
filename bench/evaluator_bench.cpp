// Whole lines through the evaluator's front door: 1,000 lines of the kinds a notepad holds
// (arithmetic, units, conversions, percentages, functions, variables and word operators),
// written as the document core hands them over ("in" as "__uc"). The "per_line" counter is the
// time one line takes, from its text to its result.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "NBFEvaluator.h"
#include "NBFStandardFunctions.h"
#include "NBFStandardVariables.h"
#include "NBFUnitCollection.h"
#include "NBFUnitFractionBuilder.h"
#include "NBFoundation.h"

namespace {

// One row of the unit catalogue. Factor and offset are decimal strings handed to the library
// unchanged, a null offset means none is set, and the names are keyed by the numbers the container
// expects.
struct UnitEntry {
    const char* identifier;
    NBFUnitType type;
    const char* factor;
    const char* offset;
    NBF::UnitContainer::NameMap names;
};

// Built once, on the first call, and shared by every later call to makeCatalogue.
const std::vector<UnitEntry>& unitEntries() {
    static const std::vector<UnitEntry> entries = {
        {"metre", NBFUnitTypeLength, "1", nullptr, {{1, "metre"}, {2, "metres"}, {4, "m"}}},
        {"kilometre", NBFUnitTypeLength, "1000", nullptr, {{1, "kilometre"}, {4, "km"}}},
        {"centimetre", NBFUnitTypeLength, "0.01", nullptr, {{1, "centimetre"}, {4, "cm"}}},
        {"millimetre", NBFUnitTypeLength, "0.001", nullptr, {{1, "millimetre"}, {4, "mm"}}},
        {"foot", NBFUnitTypeLength, "0.3048", nullptr, {{1, "foot"}, {2, "feet"}, {4, "ft"}}},
        {"inch", NBFUnitTypeLength, "0.0254", nullptr, {{1, "inch"}, {2, "inches"}}},
        {"mile", NBFUnitTypeLength, "1609.344", nullptr, {{1, "mile"}, {2, "miles"}}},
        {"kilogram", NBFUnitTypeMass, "1", nullptr, {{1, "kilogram"}, {4, "kg"}}},
        {"gram", NBFUnitTypeMass, "0.001", nullptr, {{1, "gram"}, {4, "g"}}},
        {"pound", NBFUnitTypeMass, "0.45359237", nullptr, {{1, "pound"}, {4, "lb"}}},
        {"second", NBFUnitTypeTime, "1", nullptr, {{1, "second"}, {4, "s"}}},
        {"minute", NBFUnitTypeTime, "60", nullptr, {{1, "minute"}, {4, "min"}}},
        {"hour", NBFUnitTypeTime, "3600", nullptr, {{1, "hour"}, {2, "hours"}, {4, "h"}}},
        {"day", NBFUnitTypeTime, "86400", nullptr, {{1, "day"}, {2, "days"}}},
        {"kelvin", NBFUnitTypeTemperature, "1", nullptr, {{1, "kelvin"}, {4, "K"}}},
        {"celsius", NBFUnitTypeTemperature, "1", "273.15", {{1, "celsius"}, {4, "°C"}}},
        {"litre", NBFUnitTypeVolume, "0.001", nullptr, {{1, "litre"}, {4, "L"}}},
        {"mile-per-hour", NBFUnitTypeVelocity, "0.44704", nullptr, {{1, "mph"}}},
        {"byte", NBFUnitTypeComputerStorage, "1", nullptr, {{1, "byte"}, {4, "B"}}},
        {"kilobyte", NBFUnitTypeComputerStorage, "1000", nullptr, {{1, "kilobyte"}, {4, "kB"}}},
        {"megabyte", NBFUnitTypeComputerStorage, "1000000", nullptr, {{1, "megabyte"}, {4, "MB"}}},
    };
    return entries;
}

// For each row, a basic unit gets the row's type, factor and identifier. It is wrapped in a
// container carrying the row's names and given a unit fraction built from that unit, then added to
// the collection. The caller owns the returned collection; Environment keeps it in `units`.
NBFUnitCollectionRef makeCatalogue() {
    NBFUnitCollectionRef collection = NBFUnitCollectionCreate();
    for (const UnitEntry& entry : unitEntries()) {
        NBFUnitRef basic = NBFUnitCreate(entry.type, entry.factor, entry.identifier);
        // Of the rows above, only celsius has an offset; every other unit is left with whatever
        // offset NBFUnitCreate gives it.
        if (entry.offset) {
            NBFStringRef offset = NBFStringCreateWithUTF8(entry.offset);
            NBFUnitSetOffset(basic, offset);
            NBFStringRelease(offset);
        }
        NBFUnitContainerRef unit = NBFUnitContainerCreate(entry.identifier, entry.names, {});
        NBFUnitFractionBuilderRef builder = NBFUnitFractionBuilderCreateWithBasicUnit(basic);
        NBFUnitContainerSetUnitFraction(unit, NBFUnitFractionBuilderGetUnitFraction(builder));
        // Each object created for this row is released before the next row, pairing its Create
        // call.
        NBFUnitFractionBuilderRelease(builder);
        NBFUnitCollectionAddUnit(collection, unit);
        NBFUnitContainerRelease(unit);
        NBFUnitRelease(basic);
    }
    return collection;
}

// Lines from templates in turn, "{a}", "{b}" and "{p}" replaced by numbers of a fixed
// pseudo-random sequence, so every run measures the same 1,000 lines.
std::vector<std::string> makeLines(size_t count) {
    // 28 templates used in turn, so 1,000 lines give the first 20 templates 36 times each and the
    // last 8 templates 35 times each.
    static const char* const templates[] = {
        "{a} + {b} * 3",     "({a} - {b}) / 7", "{a} + {p} %",        "{a} - {p} %",
        "{a} * {p} %",       "{p} % / 4",       "{a}^2 + {b}^2",      "sqrt({a}) + {b}",
        "round({a} / 3)",    "ln({a}) * 2",     "sin {b} + cos {b}",  "{a} m + {b} cm",
        "{a} km/h __uc m/s", "{a} ft __uc cm",  "{a} inches __uc mm", "{b} °C __uc K",
        "{a} kg * {b}",      "{a} lb __uc kg",  "{a} L __uc cm^3",    "{a} miles / {b} hours",
        "{a} mph __uc km/h", "{a} MB / {b} s",  "{a} days __uc h",    "price * {b} + {p} %",
        "{a} per {b}",       "0xff + {b}",      "{a}.{b} * 1.2 - 3",  "total {a} + tax {p} %",
    };
    std::vector<std::string> lines;
    // A fixed seed makes the sequence, and so the lines, the same on every run.
    uint32_t state = 12345;
    // A linear congruential step on 32 bits, where unsigned overflow wraps. The low 8 bits are
    // dropped before reducing modulo `range`, giving a value in 0 to range-1.
    auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    // Loops until `count` lines exist; `i` only selects the template.
    for (size_t i = 0; lines.size() < count; ++i) {
        std::string line = templates[i % (sizeof templates / sizeof *templates)];
        // Markers are filled in the order a, b, p. Each occurrence draws its own number, so "sin
        // {b} + cos {b}" gets two independent values.
        for (auto [marker, range] : {std::pair{"{a}", 5000u}, {"{b}", 90u}, {"{p}", 40u}}) {
            // Searches from the start each time; the inserted digits contain no braces, so every
            // marker is eventually gone. The 3 is a marker's length.
            for (size_t at; (at = line.find(marker)) != std::string::npos;) {
                // The +1 shifts each draw to 1 to range, so {a} is 1 to 5000, {b} 1 to 90 and {p}
                // 1 to 40, and no number is zero.
                line.replace(at, 3, std::to_string(next(range) + 1));
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Everything the benchmarks share: the initialised foundation, the unit catalogue, a variable list
// holding `price`, a word operator list holding `per`, the evaluator over them, and the 1,000
// lines.
struct Environment {
    NBFUnitCollectionRef units = nullptr;
    NBFVariableListRef variables = nullptr;
    NBFWordOperatorListRef wordOperators = nullptr;
    NBFEvaluatorRef evaluator = nullptr;
    std::vector<std::string> lines;

    Environment() {
        NBFSettingsRef settings = NBFSettingsCreate();
        // Initialised before any unit, variable or evaluator below is created.
        NBFoundationInit(settings);
        NBFSettingsRelease(settings);
        units = makeCatalogue();
        variables = NBFVariableListCreate();
        // The local list holds only `price` and has the standard shared list as its parent, so the
        // "price * {b} + {p} %" lines can name it.
        NBFVariableListSetParentList(variables, NBFStandardVariablesGetSharedListReference());
        NBFVariableRef price = NBFVariableCreate();
        NBFStringRef name = NBFStringCreateWithUTF8("price");
        NBFStringRef value = NBFStringCreateWithUTF8("19.99");
        NBFVariableSetName(price, name);
        NBFVariableSetValue(price, value, 0, nullptr);
        NBFVariableListAddVariable(variables, price);
        NBFStringRelease(name);
        NBFStringRelease(value);
        NBFVariableRelease(price);
        wordOperators = NBFWordOperatorListCreate();
        // Registers "per" as an infix word operator with the template "${1} / ${2}"; the "{a} per
        // {b}" template is the line that uses it.
        NBFWordOperatorListAddASCII(wordOperators, "per", kNBFWordOperatorArgumentTypeInfix,
                                    "${1} / ${2}", 5, 0);
        // The evaluator is built over the catalogue, then given the standard functions, the
        // variable list and the word operators before any line is evaluated.
        evaluator = NBFEvaluatorCreate(units);
        NBFEvaluatorSetFunctionList(evaluator, NBFStandardFunctionsGetSharedListReference());
        NBFEvaluatorSetVariableList(evaluator, variables);
        NBFEvaluatorSetWordOperatorList(evaluator, wordOperators);
        lines = makeLines(1000);
    }
    ~Environment() {
        NBFEvaluatorFree(evaluator);
        NBFWordOperatorListRelease(wordOperators);
        NBFVariableListRelease(variables);
        NBFUnitCollectionRelease(units);
    }

    // Lines that gave no value: every line of the mix should give one.
    size_t failures() const {
        // A null result and a nonzero error code both count. Only the first five failing lines are
        // printed, since the check reads `failed` before incrementing it.
        size_t failed = 0;
        for (const std::string& line : lines) {
            NBFResultRef result = NBFEvaluatorEvaluateString(evaluator, line);
            if (!result || NBFResultGetErrorCode(result) != 0) {
                if (failed++ < 5) std::fprintf(stderr, "no value: %s\n", line.c_str());
            }
            NBFResultRelease(result);
        }
        return failed;
    }
};

Environment& environment() {
    // Created on the first call, so every benchmark in the process shares one environment and one
    // set of lines.
    static Environment* shared = new Environment();
    return *shared;
}

void BM_EvaluateLines(benchmark::State& state) {
    Environment& env = environment();
    // The check runs before the timed loop, so it is not measured. On any failure the benchmark
    // returns without entering the loop, as SkipWithError requires.
    size_t failed = env.failures();
    if (failed != 0) {
        state.SkipWithError("lines of the mix gave no value");
        return;
    }
    for (auto _ : state) {
        // One iteration evaluates all 1,000 lines.
        for (const std::string& line : env.lines) {
            NBFResultRef result = NBFEvaluatorEvaluateString(env.evaluator, line);
            benchmark::DoNotOptimize(result);
            NBFResultRelease(result);
        }
    }
    auto lines = static_cast<double>(env.lines.size());
    // Items are lines: iterations times 1,000.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * env.lines.size()));
    // With kIsIterationInvariantRate the 1,000 is multiplied by the iterations and divided by the
    // elapsed time; kInvert turns that rate into seconds per line. For example, 20 ms an iteration
    // reports 20 µs.
    state.counters["per_line"] = benchmark::Counter(
        lines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_EvaluateLines)->Unit(benchmark::kMillisecond);

// One line made of a piece repeated n times, to show that the time a line takes grows in
// proportion to its length (the fitted complexity should read O(N)). Lines past the parser's
// depth limits are refused, but only after the whole front end has read them.
void BM_LineLength(benchmark::State& state, const char* piece) {
    Environment& env = environment();
    std::string line;
    // The line is `piece` repeated range(0) times. For example, "2 km + 3 m + " at 4096 gives
    // 53,248 characters.
    for (int64_t i = 0; i < state.range(0); ++i) line += piece;
    for (auto _ : state) {
        NBFResultRef result = NBFEvaluatorEvaluateString(env.evaluator, line);
        benchmark::DoNotOptimize(result);
        NBFResultRelease(result);
    }
    // The repeat count, not the character count, is the N fitted against O(N).
    state.SetComplexityN(state.range(0));
}

// Multiplier 4 from 16 to 4096 gives the counts 16, 64, 256, 1024 and 4096.
BENCHMARK_CAPTURE(BM_LineLength, sums_with_units, "2 km + 3 m + ")
    ->RangeMultiplier(4)
    ->Range(16, 4096)
    ->Complexity(benchmark::oN);
// The brackets are never closed.
BENCHMARK_CAPTURE(BM_LineLength, brackets, "(")
    ->RangeMultiplier(4)
    ->Range(16, 4096)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_LineLength, words_and_numbers, "5 apples 3 ")
    ->RangeMultiplier(4)
    ->Range(16, 4096)
    ->Complexity(benchmark::oN);

// Lines whose evaluation is long in itself: logarithms of numbers of 400,000 and a million
// digits (the answer is that of the leading digits), and a line of 300 operations on such
// numbers, which answers an error once past its budget.
void BM_CostlyLine(benchmark::State& state, const char* line) {
    Environment& env = environment();
    std::string text = line;
    // An empty capture selects the built line: 301 bracketed terms joined by 300 plus signs.
    if (text.empty()) {
        text = "(1e999999+1-1e999999)";
        for (int i = 0; i < 300; ++i) text += "+(1e999999+1-1e999999)";
    }
    // Each of these runs exactly one iteration, set below, because a single evaluation is already
    // long.
    for (auto _ : state) {
        NBFResultRef result = NBFEvaluatorEvaluateString(env.evaluator, text);
        benchmark::DoNotOptimize(result);
        NBFResultRelease(result);
    }
}
BENCHMARK_CAPTURE(BM_CostlyLine, log_of_1e399999_plus_1, "log10(1e399999 + 1)")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_CostlyLine, log_of_1e999999_plus_1, "log10(1e999999 + 1)")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_CostlyLine, ln_of_1_plus_1e_minus_999999, "ln(1 + 1e-999999)")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_CostlyLine, tanh_of_1_plus_1e_minus_999999, "tanh(1 + 1e-999999)")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_CostlyLine, runaway_300_operations, "")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
