// The statistics of a long document as it is edited: a line in the middle changed, then the
// total, the average or the variance of every answer (or of a selection of lines) asked for,
// as the statistics bar asks after each key; and the first total of a document just loaded. The
// documents: plain numbers and sums; the same with every fourth answer in one unit; and answers in
// several units, which must be summed in their order.
#include <benchmark/benchmark.h>

#include <string>

#include "NCLineCollection.h"
#include "NCLineCollectionStatistics.h"
#include "UnitsFileTestSupport.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

enum Mix { kPlain = 0, kOneUnit = 1, kSeveralUnits = 2 };

std::u16string lineText(int i, int mix) {
    const std::string n = std::to_string(i % 997);
    switch (i % 4) {
        case 0:
            return u16(n + " * 3 + 17 / 4");
        case 1:
            return u16("notes " + n);
        case 2:
            return u16(n + ".25");
        default:
            if (mix == kPlain) return u16(n + " + 1");
            if (mix == kOneUnit) return u16(n + " km");
            return u16(n + (i % 8 == 3 ? " km" : " m"));
    }
}

std::shared_ptr<NCLineCollection> load(int count, int mix) {
    auto lines = std::make_shared<NCLineCollection>(sharedRealEnvironment());
    lines->beginBatchUpdate();
    for (int i = 0; i < count; ++i)
        lines->addLine(NCLine::lineWithExpressionString(lineText(i, mix)));
    lines->endBatchUpdate();
    return lines;
}

// state.range(0) lines of mix state.range(1); each iteration edits the middle line and asks
// for the statistic of the kind, over every line or over the lines chosen.
void statisticAfterEdit(benchmark::State& state, NCStatisticType kind, bool chosen) {
    const int count = static_cast<int>(state.range(0));
    auto lines = load(count, static_cast<int>(state.range(1)));
    NCLineCollectionStatistics statistics(lines);
    const NSIndexSet selection(
        NSRange{static_cast<uint64_t>(count / 4), static_cast<uint64_t>(count / 2)});
    // The first statistic reads every answer once.
    statistics.getStatistic(kind);
    std::shared_ptr<NCLine> middle = lines->lineAtIndex(static_cast<uint64_t>(count / 2));
    int edits = 0;
    std::shared_ptr<NCResult> result;
    for (auto _ : state) {
        middle->setExpressionString(u16(std::to_string(edits++ % 89) + " + 2"));
        result = chosen ? statistics.getStatistic(kind, selection) : statistics.getStatistic(kind);
    }
    if (!result || result->resultType() != NCResultTypeValue)
        state.SkipWithError("the statistic has no value");
}

void BM_TotalAfterEdit(benchmark::State& state) {
    statisticAfterEdit(state, NCStatisticTypeSum, false);
}
BENCHMARK(BM_TotalAfterEdit)
    ->ArgsProduct({{1000, 10000, 100000}, {kPlain, kOneUnit}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TotalAfterEdit)
    ->ArgsProduct({{10000}, {kSeveralUnits}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_VarianceAfterEdit(benchmark::State& state) {
    statisticAfterEdit(state, NCStatisticTypeVariance, false);
}
BENCHMARK(BM_VarianceAfterEdit)
    ->ArgsProduct({{10000, 100000}, {kPlain, kOneUnit}})
    ->Unit(benchmark::kMicrosecond);

void BM_DeviationOfSelectionAfterEdit(benchmark::State& state) {
    statisticAfterEdit(state, NCStatisticTypeStandardDeviation, true);
}
BENCHMARK(BM_DeviationOfSelectionAfterEdit)
    ->ArgsProduct({{10000, 100000}, {kPlain}})
    ->Unit(benchmark::kMicrosecond);

// The first statistic of a document just loaded: every answer is read.
void BM_FirstTotal(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto lines = load(count, static_cast<int>(state.range(1)));
        NCLineCollectionStatistics statistics(lines);
        state.ResumeTiming();
        benchmark::DoNotOptimize(statistics.getStatistic(NCStatisticTypeSum));
        state.PauseTiming();
        lines.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstTotal)
    ->ArgsProduct({{100000}, {kPlain, kOneUnit}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
