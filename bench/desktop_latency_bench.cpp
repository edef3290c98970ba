// Keystroke latency of the real program as its user feels it: numbera on a desktop of its own
// (Xvfb with a window manager), a working document (WorkingDocument.h) of 1,000, 10,000 or
// 100,000 lines open, keys sent through the X server at a line in its middle that other lines
// refer to, and the time from each key to the first
// change of the window's pixels around the caret. A digit, then Ctrl+Z undoing it, Return, then
// Ctrl+Z undoing that, round after round; median, 95th percentile and maximum of each. Keys that
// met the program writing a draft of the document are also counted apart.
//
//   desktop_latency_bench [--lines=1000,10000,100000] [--rounds=30] [--program=PATH]...
//                         [--each]   (every key's time too, as it comes)
//                         [--opening]   (the opening of the document instead of keys)
//                         [--short-lines]   (the short lines of earlier rounds, whose total
//                                            has no value, instead of the working document)
//
// With --opening, the program is launched with the document, as from the command line, round
// after round, and each launch is timed from its start: to its first window mapped, to the
// document window's first paint (most of its pixels no longer black, the colour of a window
// nothing drew in yet; "black" sums the time any window of the program showed so),
// to the first answer to the window manager's ping after that paint (from then on keys are
// taken), and to the last answer (the main thread quiet, every pending answer in); "painted
// cpu" and "last answer cpu" are the time the main thread ran until then, fairer than the
// wall's time on a busy machine.
//
// Several builds of the program (before and after a change) are measured in one run, taking
// turns on each size of document. It measures; nothing here passes or fails.

// Qt's headers (through the harness's) before X11's, whose macros they trip over.
#include "DesktopServer.h"
#include "DesktopWaiting.h"
#include "NumberaDesktop.h"
#include "ShortLines.h"
#include "WorkingDocument.h"
#include "XInput.h"
#include "XSession.h"
// Then X11's own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Desktop;
using Clock = std::chrono::steady_clock;

// The line the keys go to is found by this word.
constexpr const char* kMarker = "midpoint";
// The program takes at most 100,000 lines.
constexpr int kMostLinesForKeys = 100000 - 1;

// The pixels of a part of the screen, read straight from the server.
class Pixels {
  public:
    Pixels(Display* display, const Rect& area) : m_display(display), m_area(area) {}
    const Rect& area() const { return m_area; }

    std::vector<uint32_t> read() const {
        std::vector<uint32_t> pixels(static_cast<size_t>(m_area.width) * m_area.height);
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), m_area.x, m_area.y,
                                  static_cast<unsigned>(m_area.width),
                                  static_cast<unsigned>(m_area.height), AllPlanes, ZPixmap);
        if (!image) return pixels;
        if (image->bits_per_pixel == 32) {
            for (int y = 0; y < m_area.height; ++y)
                std::memcpy(&pixels[static_cast<size_t>(y) * m_area.width],
                            image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line,
                            static_cast<size_t>(m_area.width) * 4);
        } else {
            for (int y = 0; y < m_area.height; ++y)
                for (int x = 0; x < m_area.width; ++x)
                    pixels[static_cast<size_t>(y) * m_area.width + x] =
                        static_cast<uint32_t>(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
        return pixels;
    }

    // Where two readings differ; empty when they do not.
    Rect difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) const {
        int left = m_area.width, right = -1, top = m_area.height, bottom = -1;
        for (int y = 0; y < m_area.height; ++y) {
            const size_t row = static_cast<size_t>(y) * m_area.width;
            if (std::memcmp(&a[row], &b[row], static_cast<size_t>(m_area.width) * 4) == 0) continue;
            for (int x = 0; x < m_area.width; ++x) {
                if (a[row + x] == b[row + x]) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right < 0) return {};
        return {left, top, right - left + 1, bottom - top + 1};
    }

    // A change wider than the caret: the caret blinking on or off changes a column of a pixel
    // or two, nothing a key does.
    static bool meaningful(const Rect& change) { return !change.isEmpty() && change.width > 3; }

  private:
    Display* m_display;
    Rect m_area;
};

struct Samples {
    std::vector<double> all;
    std::vector<double> withoutDrafts;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const size_t rank =
        static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// When the program last wrote a draft of the document, as seconds of the system clock.
double lastDraftWrite(const Home& home) {
    double latest = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home.draftsFolder(), error)) {
        struct stat status {};
        if (stat(entry.path().c_str(), &status) == 0)
            latest = std::max(latest, static_cast<double>(status.st_mtim.tv_sec) +
                                          static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
    }
    return latest;
}

// The time the program's main thread (the one that handles keys and paints) has run on a
// processor, and the time it was ready to run but waited for one, in milliseconds: the
// scheduler's own counts, to the nanosecond.
struct ThreadTimes {
    double running = 0;
    double waiting = 0;
};

ThreadTimes mainThreadTimes(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    double running = 0, waiting = 0;
    stat >> running >> waiting;
    return {running / 1e6, waiting / 1e6};
}

double systemSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class Bench {
  public:
    Bench(XSession& x, XInput& input, bool each, bool shortLines)
        : m_x(x), m_input(input), m_each(each), m_shortLines(shortLines) {}

    // Each key's latencies for one build on one document; empty when the program failed.
    std::map<std::string, Samples> measure(const std::string& program, int lines, int rounds) {
        // A document at the line limit refuses Return: the largest one measured leaves it room.
        lines = std::min(lines, kMostLinesForKeys);
        Home home;
        home.setSettledUser();
        std::vector<std::string> text;
        text.reserve(static_cast<size_t>(lines));
        // In the working document the marked line is a calculation that two lines below it read
        // (WorkingDocument.h), and the document's total follows it.
        const int marked = m_shortLines ? lines / 2
                                        : WorkingDocument::lineInTheMiddle(
                                              lines, WorkingDocument::kReadCalculationLine);
        for (int i = 0; i < lines; ++i) {
            if (i == marked)
                text.push_back(std::string(kMarker) + (m_shortLines ? " = 41" : ": 41 * 3 + 4"));
            else
                text.push_back(m_shortLines ? BenchLines::shortLine(i) : WorkingDocument::line(i));
        }
        const std::string path = home.writeDocument("lines.numbera", text);
        App::Options options;
        options.arguments = {path};
        options.program = program;
        App app(home, m_x, options);
        const auto window = app.waitForTitle("lines.numbera", 300);
        if (!window || !activate(app, window->id)) {
            std::fprintf(stderr, "the document never showed: %s\n", app.describe().c_str());
            return {};
        }
        // The keys come long after the document opened: whatever it does once open is done.
        waitFor(1.0 + lines / 20000.0);
        settle(app);
        if (!goToMarker(app, window->id)) return {};
        const std::optional<Rect> band = caretBand(app, *window);
        if (!band) return {};
        const Pixels pixels(m_x.display(), *band);
        const std::pair<const char*, const char*> keys[] = {{"digit", "7"},
                                                            {"undo digit", "ctrl+z"},
                                                            {"Return", "Return"},
                                                            {"undo Return", "ctrl+z"}};
        std::map<std::string, Samples> samples;
        for (int round = -2; round < rounds; ++round) {
            for (const auto& [name, chord] : keys) {
                settle(app);
                const std::vector<uint32_t> before = pixels.read();
                m_input.setPause(0);
                const double sent = systemSeconds();
                const ThreadTimes timesBefore = mainThreadTimes(app.pid());
                const Clock::time_point start = Clock::now();
                m_input.key(chord);
                std::optional<double> latency;
                while (Clock::now() - start < std::chrono::seconds(20)) {
                    if (Pixels::meaningful(pixels.difference(before, pixels.read()))) {
                        latency =
                            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                        break;
                    }
                    // A pause for the X server, which takes the program's drawing too.
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                m_input.setPause(6);
                if (!latency) {
                    std::fprintf(stderr, "%s changed nothing on the screen in 20 s\n", name);
                    return {};
                }
                if (round < 0) continue;  // warming up
                Samples& kept = samples[name];
                kept.all.push_back(*latency);
                if (m_each) {
                    const ThreadTimes times = mainThreadTimes(app.pid());
                    std::printf(
                        "  %d lines, round %d, %s: %.2f ms (the program's main thread running "
                        "%.2f ms, waiting for a processor %.2f ms)\n",
                        lines, round, name, *latency, times.running - timesBefore.running,
                        times.waiting - timesBefore.waiting);
                }
                // A draft written from a little before the key to its paint: the key waited for
                // the write.
                const double draft = lastDraftWrite(home);
                if (draft < sent - 1.5 || draft > sent + *latency / 1000 + 0.1)
                    kept.withoutDrafts.push_back(*latency);
            }
        }
        app.process().kill();
        return samples;
    }

    // One launch with the document, its stages in milliseconds from the start; empty when the
    // program failed.
    std::optional<std::map<std::string, double>> open(const std::string& program,
                                                      const std::string& path, Home& home) {
        App::Options options;
        options.arguments = {path};
        options.program = program;
        const Clock::time_point start = Clock::now();
        const auto since = [&start] {
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        };
        App app(home, m_x, options);
        const std::string title = std::filesystem::path(path).filename().string();
        // Every window of the program is watched until the document's shows painted: a window
        // mapped and still black (another the launch showed first, left waiting) counts too.
        std::map<std::string, double> stages;
        std::optional<WindowInfo> window;
        double blackSince = -1;
        while (since() < 120000) {
            bool anyBlack = false;
            bool documentPainted = false;
            for (const WindowInfo& shown : app.windows()) {
                if (!shown.viewable || shown.client.isEmpty()) continue;
                if (!stages.count("mapped")) stages["mapped"] = since();
                const bool drawn = painted(Pixels(m_x.display(), shown.client).read());
                anyBlack = anyBlack || !drawn;
                if (shown.title.rfind(title, 0) == 0) {
                    window = shown;
                    documentPainted = drawn;
                }
            }
            if (anyBlack && blackSince < 0) blackSince = since();
            if (!anyBlack && blackSince >= 0) {
                stages["black"] += since() - blackSince;
                blackSince = -1;
            }
            if (documentPainted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!window) {
            std::fprintf(stderr, "the document never showed: %s\n", app.describe().c_str());
            return std::nullopt;
        }
        if (blackSince >= 0) stages["black"] += since() - blackSince;
        stages["black"] += 0;
        stages["painted"] = since();
        stages["painted cpu"] = mainThreadTimes(app.pid()).running;
        while (since() < 120000 && !app.answersPing(0.05)) {
        }
        stages["typeable"] = since();
        // The main thread quiet for half a second: the answers are all in. A thread waiting for
        // a processor on a busy machine is not quiet.
        double quietSince = since();
        ThreadTimes last = mainThreadTimes(app.pid());
        double runningWhenQuiet = last.running;
        while (since() < 120000 && since() - quietSince < 500) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const ThreadTimes now = mainThreadTimes(app.pid());
            if (now.running - last.running > 5 || now.waiting - last.waiting > 5) {
                quietSince = since();
                runningWhenQuiet = now.running;
            }
            last = now;
        }
        stages["last answer"] = quietSince;
        stages["last answer cpu"] = runningWhenQuiet;
        app.process().kill();
        return stages;
    }

  private:
    std::optional<WindowInfo> findTitled(App& app, const std::string& title) {
        for (const WindowInfo& window : app.windows())
            if (window.viewable && window.title.rfind(title, 0) == 0 && !window.client.isEmpty())
                return window;
        return std::nullopt;
    }

    // Most of the window drawn in: what the program never painted shows black.
    static bool painted(const std::vector<uint32_t>& pixels) {
        size_t drawn = 0;
        for (uint32_t pixel : pixels)
            if ((pixel & 0xffffff) != 0) ++drawn;
        return drawn * 2 > pixels.size();
    }

    bool activate(App& app, WindowId window) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_x.activate(window);
            if (!app.waitUntilActive(window)) continue;
            waitFor(0.3);
            if (m_x.activeWindow() == window) return true;
        }
        return false;
    }

    // Until the program answers at once and a moment has passed since its last key.
    void settle(App& app) {
        waitFor(0.12);
        for (int attempt = 0; attempt < 600 && !app.answersPing(0.05); ++attempt) {
        }
    }

    // The caret at the end of the middle line, found with the find panel.
    bool goToMarker(App& app, WindowId window) {
        m_input.key("ctrl+Home");
        m_input.key("ctrl+f");
        if (!app.waitForWindow([](const WindowInfo& w) { return w.title.rfind("Find", 0) == 0; },
                               30)) {
            std::fprintf(stderr, "no find panel: %s\n", app.describe().c_str());
            return false;
        }
        waitFor(0.3);
        m_input.type(std::string(kMarker) + "\n");
        waitFor(0.5);
        m_input.key("Escape");
        if (!activate(app, window)) return false;
        m_input.key("End");
        settle(app);
        return true;
    }

    // The rows of the window a digit typed at the caret changes, with some room above and below.
    std::optional<Rect> caretBand(App& app, const WindowInfo& window) {
        const Pixels whole(m_x.display(), window.client);
        const std::vector<uint32_t> before = whole.read();
        m_input.key("7");
        waitFor(0.8);
        const Rect change = whole.difference(before, whole.read());
        m_input.key("ctrl+z");
        settle(app);
        if (!Pixels::meaningful(change)) {
            std::fprintf(stderr, "a digit changed nothing on the screen\n");
            return std::nullopt;
        }
        const int top = std::max(0, change.y - 30);
        const int bottom = std::min(window.client.height, change.y + change.height + 30);
        return Rect{window.client.x, window.client.y + top, window.client.width, bottom - top};
    }

    XSession& m_x;
    XInput& m_input;
    bool m_each;
    bool m_shortLines;
};

std::vector<int> numbersIn(const std::string& list) {
    std::vector<int> numbers;
    size_t at = 0;
    while (at < list.size()) {
        const size_t comma = list.find(',', at);
        numbers.push_back(std::stoi(list.substr(at, comma - at)));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return numbers;
}

// Each build launched with each document in turn, round after round; the stages' median, 95th
// percentile and maximum.
int measureOpenings(Bench& bench, const std::vector<int>& sizes,
                    const std::vector<std::string>& programs, int rounds, bool shortLines,
                    bool each) {
    std::printf("%-40s %7s %-12s %5s %8s %8s %8s   (ms from the launch)\n", "program", "lines",
                "stage", "n", "median", "p95", "max");
    for (int lines : sizes) {
        Home home;
        home.setSettledUser();
        std::vector<std::string> text;
        for (int i = 0; i < lines; ++i)
            text.push_back(shortLines ? BenchLines::shortLine(i) : WorkingDocument::line(i));
        const std::string path = home.writeDocument("opening.numbera", text);
        std::map<std::string, std::map<std::string, std::vector<double>>> stages;
        for (int round = 0; round < rounds; ++round)
            for (const std::string& program : programs)
                if (const auto times = bench.open(program, path, home)) {
                    for (const auto& [stage, time] : *times) stages[program][stage].push_back(time);
                    if (each)
                        std::printf(
                            "  %d lines, round %d, %s: mapped %.0f, black %.0f, painted "
                            "%.0f, typeable %.0f, last answer %.0f ms; main thread running "
                            "%.0f ms to the paint, %.0f to the last answer\n",
                            lines, round, program.c_str(), times->at("mapped"), times->at("black"),
                            times->at("painted"), times->at("typeable"), times->at("last answer"),
                            times->at("painted cpu"), times->at("last answer cpu"));
                    if (each) std::fflush(stdout);
                }
        for (const std::string& program : programs) {
            const std::string name = program.empty() ? std::string("numbera") : program;
            for (const char* stage : {"mapped", "black", "painted", "typeable", "last answer",
                                      "painted cpu", "last answer cpu"}) {
                const std::vector<double>& kept = stages[program][stage];
                std::printf("%-40s %7d %-12s %5zu %8.1f %8.1f %8.1f\n",
                            name.substr(std::max<size_t>(name.size(), 40) - 40).c_str(), lines,
                            stage, kept.size(), percentile(kept, 0.5), percentile(kept, 0.95),
                            percentile(kept, 1.0));
            }
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {1000, 10000, 100000};
    std::vector<std::string> programs;
    int rounds = 30;
    bool each = false;
    bool shortLines = false;
    bool opening = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--lines=", 0) == 0)
            sizes = numbersIn(argument.substr(8));
        else if (argument == "--each")
            each = true;
        else if (argument == "--short-lines")
            shortLines = true;
        else if (argument == "--opening")
            opening = true;
        else if (argument.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::stoi(argument.substr(9)));
        else if (argument.rfind("--program=", 0) == 0)
            programs.push_back(argument.substr(10));
        else {
            std::fprintf(stderr,
                         "usage: %s [--lines=1000,10000,100000] [--rounds=30] [--program=PATH]... "
                         "[--each] [--short-lines] [--opening]\n",
                         argv[0]);
            return 2;
        }
    }
    if (programs.empty()) programs.push_back({});
    // Keys as most users feel them: with no screen reader's bus, the toolkit tells no one of
    // each change.
    ServerOptions options;
    options.accessibility = false;
    Server& server = Server::shared(options);
    if (!server.ok()) {
        std::fprintf(stderr, "no desktop: %s\n", server.error().c_str());
        return 1;
    }
    XSession x(server.display());
    XInput input(x);
    if (!x.ok() || !input.ok()) {
        std::fprintf(stderr, "no connection to the desktop's server, or no XTest\n");
        return 1;
    }
    Bench bench(x, input, each, shortLines);
    if (opening) return measureOpenings(bench, sizes, programs, rounds, shortLines, each);
    std::printf("%-40s %7s %-12s %5s %8s %8s %8s   %s\n", "program", "lines", "key", "n", "median",
                "p95", "max", "without drafts: n, median, p95, max (ms)");
    std::map<std::pair<std::string, int>, double> digitMedians;
    for (int lines : sizes) {
        for (const std::string& program : programs) {
            const std::string name = program.empty() ? std::string("numbera") : program;
            const auto samples = bench.measure(program, lines, rounds);
            for (const auto& [key, kept] : samples) {
                std::printf("%-40s %7d %-12s %5zu %8.2f %8.2f %8.2f   %zu, %.2f, %.2f, %.2f\n",
                            name.substr(std::max<size_t>(name.size(), 40) - 40).c_str(), lines,
                            key.c_str(), kept.all.size(), percentile(kept.all, 0.5),
                            percentile(kept.all, 0.95), percentile(kept.all, 1.0),
                            kept.withoutDrafts.size(), percentile(kept.withoutDrafts, 0.5),
                            percentile(kept.withoutDrafts, 0.95),
                            percentile(kept.withoutDrafts, 1.0));
                if (key == "digit") digitMedians[{name, lines}] = percentile(kept.all, 0.5);
            }
            std::fflush(stdout);
        }
    }
    // A key in the middle of the longest document against one in the shortest.
    const int shortest = *std::min_element(sizes.begin(), sizes.end());
    const int longest = *std::max_element(sizes.begin(), sizes.end());
    for (const std::string& program : programs) {
        const std::string name = program.empty() ? std::string("numbera") : program;
        const auto small = digitMedians.find({name, shortest});
        const auto large = digitMedians.find({name, longest});
        if (small != digitMedians.end() && large != digitMedians.end() && shortest != longest)
            std::printf("%s: a digit at %d lines takes %.2f times one at %d lines (median)\n",
                        name.c_str(), longest, large->second / small->second, shortest);
    }
    return 0;
}
