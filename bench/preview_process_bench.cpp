// The previewers as whole processes, as a file manager runs them: numbera-preview on mixed
// documents of 2,000 and 10,000 lines, and numbera-thumbnailer on one of 50,000 lines. Each run
// is a fresh program started from nothing; the CPU time it used, the wall-clock time and the
// most memory it held are read from the operating system when it ends. The previewer's
// "cpu_per_line" is net of start-up: a one-line document's run is taken off first.
// NUMBERA_PREVIEW_PROGRAM and NUMBERA_THUMBNAILER_PROGRAM in the environment name other
// builds of the programs, to compare them in one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProgramRun.h"
#include "MixedPreviewDocument.h"

namespace {

constexpr const char* kProgram = "preview_process_bench";

// A mixed document of the given size in the temporary folder, for as long as it lives.
struct DocumentFile {
    explicit DocumentFile(int lines) {
        path = (std::filesystem::temp_directory_path() /
                ("numbera-process-bench-" + std::to_string(::getpid()) + "-" +
                 std::to_string(lines) + ".numbera"))
                   .string();
        // Written by a child of its own: the system counts the memory a spawned program's
        // parent held at the spawn as the program's own, and a long document's lines would
        // take hundreds of megabytes here.
        const pid_t writer = ::fork();
        if (writer == 0) {
            std::string reason;
            if (!MixedPreviewDocument::writeMixedDocument(kProgram, path, lines, &reason)) {
                std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), reason.c_str());
                std::_Exit(1);
            }
            std::_Exit(0);
        }
        int status = 0;
        if (writer < 0 || ::waitpid(writer, &status, 0) != writer || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            std::exit(1);
    }
    ~DocumentFile() { std::filesystem::remove(path); }
    std::string path;
};

// The previewer on a document of the benchmark's size; the time reported is its CPU time.
void BM_PreviewerProcess(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const DocumentFile startUp(1), document(lines);
    const std::vector<std::string> base{
        ChildProgramRun::program("NUMBERA_PREVIEW_PROGRAM", NUMBERA_PREVIEW_PROGRAM), "--format",
        "html"};
    double startUpCPU = 0, cpu = 0, rss = 0;
    for (auto _ : state) {
        std::vector<std::string> arguments = base;
        arguments.push_back(startUp.path);
        const ChildProgramRun::Run empty = ChildProgramRun::run(arguments);
        arguments.back() = document.path;
        const ChildProgramRun::Run full = ChildProgramRun::run(arguments);
        if (!empty.succeeded || !full.succeeded) {
            state.SkipWithError("the previewer failed");
            break;
        }
        state.SetIterationTime(full.cpuSeconds);
        startUpCPU += empty.cpuSeconds;
        cpu += full.cpuSeconds;
        rss = full.maxResidentMB;
    }
    const double runs = static_cast<double>(state.iterations());
    if (runs == 0) return;
    state.counters["startup_cpu_ms"] = startUpCPU / runs * 1e3;
    state.counters["cpu_per_line_us"] = (cpu - startUpCPU) / runs / lines * 1e6;
    state.counters["max_rss_MB"] = rss;
}
BENCHMARK(BM_PreviewerProcess)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The thumbnailer on a document of the benchmark's size; the time reported is wall-clock.
void BM_ThumbnailerProcess(benchmark::State& state) {
    const DocumentFile document(static_cast<int>(state.range(0)));
    const std::string image = document.path + ".png";
    double cpu = 0, rss = 0;
    for (auto _ : state) {
        const ChildProgramRun::Run thumbnail = ChildProgramRun::run(
            {ChildProgramRun::program("NUMBERA_THUMBNAILER_PROGRAM", NUMBERA_THUMBNAILER_PROGRAM),
             "-s", "256", document.path, image});
        if (!thumbnail.succeeded) {
            state.SkipWithError("the thumbnailer failed");
            break;
        }
        state.SetIterationTime(thumbnail.wallSeconds);
        cpu += thumbnail.cpuSeconds;
        rss = std::max(rss, thumbnail.maxResidentMB);
    }
    std::filesystem::remove(image);
    const double runs = static_cast<double>(state.iterations());
    if (runs == 0) return;
    state.counters["cpu_ms"] = cpu / runs * 1e3;
    state.counters["max_rss_MB"] = rss;
}
BENCHMARK(BM_ThumbnailerProcess)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
