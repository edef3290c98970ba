// Opening a 100,000-line working document (WorkingDocument.h) as the application reads it, up
// to the moment its window may show: the file read, every line made and classified, the token
// limit counted, and the variables read, the rest of the loading left to the queue.
//
//   OpenUpToWindow/P      the read as the application asks for it (stages, token limit).
//   FirstLoadingSlices/P  then the parse stage run to its end, 64 lines a slice, and the first
//                         slice of the linking.
//   EveryAnswer/P         the whole loading and evaluation after the read, the queue run dry.
// P is 1 as the lines are read, 0 with every line's tokens made as it is classified.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Clock.h"
#include "MainQueue.h"
#include "NCEvaluator.h"
#include "NCFile.h"
#include "ScratchFolder.h"
#include "UnitsFileTestSupport.h"
#include "WorkingDocument.h"

namespace {

constexpr int kLines = 100000;
// The application's limit (NBDocumentController::kDocumentTokenLimit).
constexpr uint64_t kTokenLimit = 1200000;

const std::string& documentPath() {
    static Scratch scratch;
    static bool written = [] {
        initFoundationConstants();
        realEnvironment()->set();
        auto lines = std::make_shared<NCLineCollection>();
        lines->beginBatchUpdate();
        for (const std::string& text : WorkingDocument::lines(kLines))
            lines->addLine(NCLine::lineWithPlainText(std::u16string(text.begin(), text.end())));
        lines->endBatchUpdate();
        return NCFile::initWithLineCollection(lines)->writeToPath(scratch.path);
    }();
    (void)written;
    return scratch.path;
}

std::shared_ptr<NCLineCollection> open(const std::shared_ptr<ManualMainQueue>& queue,
                                       size_t linesPerSlice = 0) {
    auto file = NCFile::initWithContentsOfFileAtPath(documentPath());
    file->setEvaluationBudget(NCEvaluationBudget{queue, 0.02, 0.02}, 2000);
    file->setLoadsInStages(true, linesPerSlice);
    file->setTokenLimit(kTokenLimit);
    file->setTextBeyondTokenLimit(true);
    return file->lineCollection();
}

// The document written, lines read the way the argument says, and a queue of the main thread
// on a clock of the bench's own.
std::shared_ptr<ManualMainQueue> preparedQueue(const benchmark::State& state) {
    documentPath();
    NCLine::setPutsOffPlainTokens(state.range(0) != 0);
    return std::make_shared<ManualMainQueue>(std::make_shared<ManualClock>(1000));
}

void OpenUpToWindow(benchmark::State& state) {
    const std::shared_ptr<ManualMainQueue> queue = preparedQueue(state);
    for (auto _ : state) {
        std::shared_ptr<NCLineCollection> lines = open(queue);
        state.PauseTiming();
        if (!lines || lines->countOfLines() != kLines) state.SkipWithError("read failed");
        lines.reset();
        state.ResumeTiming();
    }
}

void FirstLoadingSlices(benchmark::State& state) {
    const std::shared_ptr<ManualMainQueue> queue = preparedQueue(state);
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<NCLineCollection> lines = open(queue, 64);
        state.ResumeTiming();
        while (lines->isLoading() && lines->linesLinkedWhileLoading() == 0)
            lines->continueLoading(1);
        state.PauseTiming();
        lines.reset();
        state.ResumeTiming();
    }
}

void EveryAnswer(benchmark::State& state) {
    const std::shared_ptr<ManualMainQueue> queue = preparedQueue(state);
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<NCLineCollection> lines = open(queue, 64);
        state.ResumeTiming();
        queue->runPending();
        state.PauseTiming();
        if (lines->isLoading() || lines->hasPendingEvaluation()) state.SkipWithError("not done");
        lines.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(OpenUpToWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FirstLoadingSlices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(EveryAnswer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
