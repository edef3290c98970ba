// The application on documents within every limit of a document file whose lines are costly
// (the previewers' costly documents): each opened in a fresh process, as a user opens it, to
// its painted window and then until every answer is in or the window shows why it is not. The
// system counts the process's wall-clock and processor time and the most memory it held.
// `--program=PATH` (repeatable) runs another build's benchmark in turn with this one, so that
// builds are compared under the same load; `--rounds=N` runs each N times (3), `--kind=K`
// (repeatable) only the K-th document of the list (from 0). With
// `--document=PATH` the program opens that one document and prints what it saw.
// Prints the figures; it asserts nothing.
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/preview/CostlyDocuments.h"
#include "AppBenchSupport.h"
#include "ChildProgramRun.h"

namespace {

using namespace CostlyDocuments;

std::vector<Kind> kinds() {
    return {referencesToOneLine(9999, 51), chain(100000),
            manyVariables(100000),         deepBrackets(1000, 2000),
            longLines(1000, 9999),         averagesOfTheLinesAbove(10000, 40)};
}

double peakMegabytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Opens the document to its painted window, then lets the event loop run until every answer
// is in and the text is laid out; prints the stages and the lines that hold no answer.
int openOne(int argc, char** argv, const QString& path) {
    AppBench::Application application(argc, argv);
    QElapsedTimer timer;
    timer.start();
    auto* document = new NBDocumentController;
    QString error;
    if (!document->readFromURL(path, &error)) {
        std::printf("refused: %s\n", qPrintable(error));
        return 1;
    }
    auto* window = new NBDocumentWindow(document, QString());
    window->resize(900, 700);
    window->show();
    AppBench::settle();
    window->repaint();
    const double painted = timer.nsecsElapsed() / 1e6;
    const std::shared_ptr<NCLineCollection> lines = window->document().lineCollection();
    while (lines->hasPendingEvaluation()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(200);
    }
    const double answered = timer.nsecsElapsed() / 1e6;
    // What runs a moment later (the rest of the text laid out, the statistic) is counted too.
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(5);
    }
    uint64_t withoutAnswer = 0;
    for (const std::shared_ptr<NCLine>& line : lines->lines())
        if (!line->hasResult()) ++withoutAnswer;
    std::printf("painted %.0f ms, answered %.0f ms, %llu lines, %llu without an answer, %.0f MB\n",
                painted, answered, static_cast<unsigned long long>(lines->countOfLines()),
                static_cast<unsigned long long>(withoutAnswer), peakMegabytes());
    window->closeWithoutAsking();
    return 0;
}

struct Figures {
    double median, p95, max;
};

Figures figures(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 95 / 100], samples.back()};
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> programs;
    std::vector<size_t> chosen;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--document=", 11) == 0)
            return openOne(argc, argv, QString::fromLocal8Bit(argv[i] + 11));
        if (std::strncmp(argv[i], "--program=", 10) == 0) programs.push_back(argv[i] + 10);
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        if (std::strncmp(argv[i], "--kind=", 7) == 0)
            chosen.push_back(static_cast<size_t>(std::atoi(argv[i] + 7)));
    }
    programs.push_back(std::filesystem::canonical("/proc/self/exe").string());
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("numbera-app-costly-" + std::to_string(::getpid()) + ".numbera"))
                                 .string();
    const std::vector<Kind> all = kinds();
    for (size_t k = 0; k < all.size(); ++k) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), k) == chosen.end()) continue;
        const Kind& kind = all[k];
        std::ofstream(path, std::ios::binary) << documentFile(kind);
        std::vector<std::vector<double>> wall(programs.size()), cpu(programs.size()),
            rss(programs.size());
        std::vector<int> status(programs.size(), -1);
        for (int round = 0; round < rounds; ++round) {
            for (size_t p = 0; p < programs.size(); ++p) {
                const ChildProgramRun::Run run =
                    ChildProgramRun::run({programs[p], "--document=" + path});
                wall[p].push_back(run.wallSeconds);
                cpu[p].push_back(run.cpuSeconds);
                rss[p].push_back(run.maxResidentMB);
                status[p] = run.exitStatus;
            }
        }
        for (size_t p = 0; p < programs.size(); ++p) {
            const Figures w = figures(wall[p]), c = figures(cpu[p]), r = figures(rss[p]);
            std::printf(
                "%s (%u lines), %s: wall median %.2f s, p95 %.2f s, max %.2f s; cpu median "
                "%.2f s, max %.2f s; peak memory median %.0f MB, max %.0f MB; %s\n",
                kind.name, kind.lines, programs[p].c_str(), w.median, w.p95, w.max, c.median, c.max,
                r.median, r.max,
                status[p] == 0   ? "shown"
                : status[p] == 1 ? "refused"
                                 : "failed");
            std::fflush(stdout);
        }
    }
    std::filesystem::remove(path);
    return 0;
}
