// A cold start of the application with a 10,000-line document: the program started as a new
// process (this benchmark runs itself again in the child's part) until the document's window
// has painted, timed from the process's own start, as the kernel counts it. Prints the figures;
// it asserts nothing. The files of the system may be cached from an earlier run.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "AppBenchSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"

namespace {

constexpr int kLines = 10000;
constexpr int kRuns = 5;

// Milliseconds since this process started.
double sinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis; the start time is the 22nd field.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field;) ++i;
    unsigned long long started = 0;
    fields >> started;
    timespec uptime{};
    clock_gettime(CLOCK_BOOTTIME, &uptime);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (uptime.tv_sec + uptime.tv_nsec / 1e9 - started / ticks) * 1000.0;
}

// The child: the application launched, the document opened and painted.
int child(int argc, char** argv, const QString& path) {
    AppBench::Application application(argc, argv);
    const double launched = sinceProcessStart();
    auto* document = new NBDocumentController;
    QString error;
    if (!document->readFromURL(path, &error)) return 1;
    auto* window = new NBDocumentWindow(document, QString());
    window->resize(900, 700);
    window->show();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    window->repaint();
    std::printf("cold-start %.1f %.1f\n", sinceProcessStart(), launched);
    std::fflush(stdout);
    window->closeWithoutAsking();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        return child(childArgc, argv, QString::fromLocal8Bit(argv[2]));
    }
    QString path;
    {
        AppBench::Application application(argc, argv);
        // Written where the child can still read it after this application's home is gone.
        path = QDir::tempPath() + QStringLiteral("/numbera-cold-start-%1.numbera")
                                      .arg(QCoreApplication::applicationPid());
        if (!AppBench::writeDocument(path, kLines, AppBench::mixedLine)) return 1;
    }
    std::vector<double> totals, launches;
    for (int run = 0; run < kRuns; ++run) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--child"), path});
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            std::fprintf(stderr, "the child did not open the document\n");
            QFile::remove(path);
            return 1;
        }
        double total = 0, launched = 0;
        // The program may print lines of its own before.
        const QByteArray output = process.readAllStandardOutput();
        const qsizetype at = output.lastIndexOf("cold-start ");
        if (at < 0 ||
            std::sscanf(output.constData() + at, "cold-start %lf %lf", &total, &launched) != 2) {
            std::fprintf(stderr, "the child printed no figure\n");
            return 1;
        }
        totals.push_back(total);
        launches.push_back(launched);
    }
    QFile::remove(path);
    std::sort(totals.begin(), totals.end());
    std::sort(launches.begin(), launches.end());
    std::printf(
        "cold start with a %d-line document to a painted window: median %.0f ms, max %.0f ms "
        "(%d runs); the application launched %.0f ms\n",
        kLines, totals[totals.size() / 2], totals.back(), kRuns, launches[launches.size() / 2]);
    return 0;
}
