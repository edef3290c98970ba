// The programs people open exported files in, run headless by the desktop tests to read the
// files back as those programs see them: found on PATH, run to their end with a time limit.
#ifndef NUMBERA_TESTS_OTHER_PROGRAMS_H
#define NUMBERA_TESTS_OTHER_PROGRAMS_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace OtherPrograms {

namespace fs = std::filesystem;
using Desktop::ChildProcess;

// A program the checks run, from PATH; empty when it is not installed.
inline std::string programPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// The message of a check that cannot run: the program is missing, and which package has it.
inline std::string missing(const std::string& program, const std::string& package) {
    return program + " is not installed: the check needs Debian's " + package +
           " (scripts/install-deps installs it)";
}

struct ToolRun {
    bool finished = false;
    int status = -1;
    std::string output;
    std::string errors;
    std::string describe() const {
        return (finished ? "status " + std::to_string(status) : std::string("did not finish")) +
               "; errors: " + errors.substr(0, 2000);
    }
};

// Runs a checking program to its end, a minute at most.
inline ToolRun runTool(const std::vector<std::string>& arguments, const std::string& folder,
                       const std::map<std::string, std::string>& environment = {}) {
    static int runs = 0;
    ++runs;
    ChildProcess::Options options;
    options.arguments = arguments;
    options.environment = environment;
    options.outputPath = folder + "/tool-" + std::to_string(runs) + ".out";
    options.errorPath = folder + "/tool-" + std::to_string(runs) + ".err";
    ChildProcess process(options);
    ToolRun run;
    run.finished = process.waitForExit(60);
    if (!run.finished) process.kill();
    run.status = process.exitStatus().value_or(-1);
    run.output = process.output();
    run.errors = process.errors();
    return run;
}

}  // namespace OtherPrograms

#endif
