// The previewers on documents within every limit of a document file whose lines are costly:
// 9,999 lines of 51 references to the first, a chain of 100,000 references, 100,000 variables
// each from the one above, a thousand lines of deep brackets, a thousand lines as long as a
// line evaluated may be, 10,000 averages of the forty lines above. Each run is a fresh program;
// its wall-clock and processor time and the most memory it held come from the system, and
// whether it showed the document or refused it. NUMBERA_COMPARE_BUILDS (build folders joined
// by ":") runs the programs of each build in turn within every iteration, so that builds are
// compared under the same load; without it, the programs built beside the benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/preview/CostlyDocuments.h"
#include "ChildProgramRun.h"

namespace {

using namespace CostlyDocuments;

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        referencesToOneLine(9999, 51), chain(100000),         manyVariables(100000),
        deepBrackets(1000, 2000),      longLines(1000, 9999), averagesOfTheLinesAbove(10000, 40)};
    return all;
}

std::vector<std::string> builds() {
    std::vector<std::string> folders;
    const char* named = std::getenv("NUMBERA_COMPARE_BUILDS");
    if (!named || !*named) return {""};
    std::string all = named;
    for (size_t at = 0; at <= all.size();) {
        const size_t end = std::min(all.find(':', at), all.size());
        if (end > at) folders.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return folders;
}

std::string programOf(const std::string& build, const char* name, const char* built) {
    return build.empty() ? std::string(built) : build + "/preview/" + name;
}

enum Use { Text, HTML, Thumbnail };

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

void BM_CostlyDocument(benchmark::State& state) {
    const Kind& kind = kinds()[static_cast<size_t>(state.range(0))];
    const Use use = static_cast<Use>(state.range(1));
    state.SetLabel(std::string(kind.name) + (use == Text   ? ", text"
                                             : use == HTML ? ", html"
                                                           : ", thumbnail"));
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("numbera-costly-bench-" + std::to_string(::getpid()) + ".numbera"))
                                 .string();
    std::ofstream(path, std::ios::binary) << documentFile(kind);
    const std::string image = path + ".png";
    const std::vector<std::string> folders = builds();
    std::vector<std::vector<double>> wall(folders.size()), cpu(folders.size());
    std::vector<double> rss(folders.size(), 0);
    std::vector<int> status(folders.size(), -1);
    for (auto _ : state) {
        double total = 0;
        for (size_t b = 0; b < folders.size(); ++b) {
            std::vector<std::string> arguments;
            if (use == Thumbnail)
                arguments = {
                    programOf(folders[b], "numbera-thumbnailer", NUMBERA_THUMBNAILER_PROGRAM), "-s",
                    "256", path, image};
            else
                arguments = {programOf(folders[b], "numbera-preview", NUMBERA_PREVIEW_PROGRAM),
                             "--format", use == Text ? "text" : "html", path};
            const ChildProgramRun::Run run = ChildProgramRun::run(arguments);
            wall[b].push_back(run.wallSeconds);
            cpu[b].push_back(run.cpuSeconds);
            rss[b] = std::max(rss[b], run.maxResidentMB);
            status[b] = run.exitStatus;
            total += run.wallSeconds;
        }
        state.SetIterationTime(total);
    }
    std::filesystem::remove(path);
    std::filesystem::remove(image);
    for (size_t b = 0; b < folders.size(); ++b) {
        const std::string prefix = folders.size() > 1 ? "b" + std::to_string(b) + "_" : "";
        state.counters[prefix + "wall_s_median"] = median(wall[b]);
        state.counters[prefix + "wall_s_max"] = *std::max_element(wall[b].begin(), wall[b].end());
        state.counters[prefix + "cpu_s_median"] = median(cpu[b]);
        state.counters[prefix + "max_rss_MB"] = rss[b];
        // 0 shown, 1 refused with its reason, else failed.
        state.counters[prefix + "exit"] = status[b];
    }
}
BENCHMARK(BM_CostlyDocument)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {Text, HTML, Thumbnail}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

}  // namespace
