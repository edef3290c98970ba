// A write killed half-way (a save, an export) leaves its hidden temporary file beside its
// target; the next launch finds and removes it, wherever it is, even when nothing writes that
// target again (the document comes back from its draft, the export is never made again). A file
// of the same kind of name that the program did not make stays.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;
namespace fs = std::filesystem;

enum class Write { save, exportHTML };

struct KilledWrite {
    const char* name;
    Write write;
    // The start of the name of the write's temporary file, beside its target in the home.
    const char* temporaryPrefix;
    // Long enough that writing it takes a while.
    int lines;
};

// Kills the program the moment a file whose name starts with the prefix appears in the folder.
class KillOnTemporaryFile {
  public:
    KillOnTemporaryFile(const std::string& folder, std::string prefix, pid_t program)
        : m_prefix(std::move(prefix)), m_program(program) {
        m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_watch >= 0) ::inotify_add_watch(m_watch, folder.c_str(), IN_CREATE);
        m_thread = std::thread([this] { run(); });
    }
    ~KillOnTemporaryFile() {
        m_stop = true;
        m_thread.join();
        if (m_watch >= 0) ::close(m_watch);
    }
    bool killed() const { return m_killed; }

  private:
    void run() {
        alignas(inotify_event) char buffer[4096];
        while (!m_stop && !m_killed && m_watch >= 0) {
            pollfd wait{m_watch, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0) continue;
            const ssize_t length = ::read(m_watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len && std::string(event->name).rfind(m_prefix, 0) == 0) {
                    ::kill(m_program, SIGKILL);
                    m_killed = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    std::string m_prefix;
    pid_t m_program;
    int m_watch = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_killed{false};
    std::thread m_thread;
};

class KilledWrites : public NumberaDesktopTest, public ::testing::WithParamInterface<KilledWrite> {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
    std::vector<std::string> temporaries(const std::string& prefix) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home().path()))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_P(KilledWrites, TheNextLaunchRemovesWhatTheKilledWriteLeft) {
    const KilledWrite& write = GetParam();
    std::vector<std::string> lines;
    for (int i = 0; i < write.lines; ++i) lines.push_back(std::to_string(i) + " * 1.5 kg");
    const std::string path = home().writeDocument("big.numbera", lines);
    // Another program's file of the same kind of name: never the program's to remove.
    const std::string foreign = home().path() + "/.notes.html.saving-Ab12Cd";
    std::ofstream(foreign) << "another program's";

    for (int attempt = 0; attempt < 4 && temporaries(write.temporaryPrefix).empty(); ++attempt) {
        auto app = launch({{path}});
        const WindowInfo window = activeWindowTitled(*app, "big.numbera");
        input().key("ctrl+End");
        input().type("+1");
        ASSERT_TRUE(app->waitForTitle("big.numbera*")) << app->describe();
        // The unsaved work is kept, as a draft and in the window state, before the write.
        ASSERT_TRUE(waitUntil(
            [&] {
                std::error_code missing;
                return !fs::is_empty(home().draftsFolder(), missing) && !missing &&
                       readFile(home().windowStateFile()).find("big.numbera") != std::string::npos;
            },
            60))
            << app->describe();
        KillOnTemporaryFile killer(home().path(), write.temporaryPrefix, app->pid());
        if (write.write == Write::save)
            input().key("ctrl+s");
        else
            ASSERT_NO_FATAL_FAILURE(startExportThroughSheet(*app, window, "2", 120));
        waitUntil([&] { return killer.killed(); }, 120);
        if (!killer.killed()) {
            std::cout << "the write did not start in time: " << app->describe() << std::endl;
            app->process().sendSignal(SIGKILL);
        }
        ASSERT_TRUE(app->waitForExit(30)) << app->describe();
        if (temporaries(write.temporaryPrefix).empty()) {
            std::cout << "the write finished before it was killed; again" << std::endl;
            // The next attempt starts as this one did. A save made whole and killed before its
            // draft went would bring the draft back, knowing the file as it was before the save,
            // and the next save would ask about another program's changes; an export made whole
            // would have the next one's panel ask to replace it.
            std::error_code ignored;
            fs::remove_all(home().draftsFolder(), ignored);
            fs::remove(home().windowStateFile(), ignored);
            home().writeDocument("big.numbera", lines);
            if (write.write != Write::save) {
                std::string written = std::string(write.temporaryPrefix).substr(1);
                written.resize(written.size() - std::string(".saving-").size());
                fs::remove(home().path() + "/" + written, ignored);
            }
        }
    }
    const std::vector<std::string> left = temporaries(write.temporaryPrefix);
    ASSERT_EQ(left.size(), 1u) << "no write was killed half-way";

    auto again = launch();
    const auto window = again->waitForTitle("big.numbera", 120);
    ASSERT_TRUE(window) << again->describe();
    EXPECT_TRUE(waitUntil([&] { return temporaries(write.temporaryPrefix).empty(); }, 20))
        << left.front() << " is still there: " << again->describe();
    EXPECT_TRUE(fs::exists(foreign)) << "a file the program did not make was removed";
    EXPECT_NE(again->log().find("Removed the temporary file of an unfinished save"),
              std::string::npos)
        << again->log();
    screenshotOf(std::string("killed-write-") + write.name + "-next-launch", window->id);
    EXPECT_TRUE(quitWithoutSaving(*again)) << again->describe();
}

const KilledWrite kKilledWrites[] = {
    {"Save", Write::save, ".big.numbera.saving-", 10000},
    {"ExportHTML", Write::exportHTML, ".big.html.saving-", 2000},
};

INSTANTIATE_TEST_SUITE_P(Writes, KilledWrites, ::testing::ValuesIn(kKilledWrites), CaseName());

}  // namespace
