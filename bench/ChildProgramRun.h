// A built program run as a file manager runs it: a fresh process, its output thrown away, the
// data folder of an empty home, and what the system counted of it when it ended (processor
// time, wall-clock time, the most memory it held).
#ifndef NUMBERA_BENCH_CHILD_PROGRAM_RUN_H
#define NUMBERA_BENCH_CHILD_PROGRAM_RUN_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace ChildProgramRun {

// The program named in the environment, else the one built beside the benchmark.
inline std::string program(const char* variable, const char* built) {
    const char* named = std::getenv(variable);
    return named && *named ? named : built;
}

struct Run {
    bool succeeded = false;
    int exitStatus = -1;  // -1 when it did not exit of itself
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double maxResidentMB = 0;
};

inline double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs the program with its output thrown away and the data folder of an empty home, so that
// nothing of this machine's user changes what is measured.
inline Run run(const std::vector<std::string>& arguments) {
    static const std::string home = [] {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("numbera-bench-home-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        return folder.string();
    }();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.rfind("XDG_DATA_HOME=", 0) != 0) environment.push_back(text);
    }
    environment.push_back("XDG_DATA_HOME=" + home);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Run result;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child) return result;
    result.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.maxResidentMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return result;
}

}  // namespace ChildProgramRun

#endif
