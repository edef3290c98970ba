// The manual pages are laid out without a warning, carry the project's version, and name every
// option their program's usage names, so that a new option cannot go undocumented.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ProgramRunner.h"

namespace {

struct ManualPage {
    const char* name;     // the test's name
    const char* program;  // the page is data/man/<program>.1
    std::string path;     // the program, for the options its usage names; empty when it has none
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every option ("-s", "--data-folder") a usage line names.
std::set<std::string> optionsOf(const std::string& usage) {
    std::set<std::string> options;
    const std::regex option("(^|[\\s\\[|])(--?[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return options;
}

void PrintTo(const ManualPage& page, std::ostream* out) { *out << page.program; }

class ManualPages : public testing::TestWithParam<ManualPage> {};

TEST_P(ManualPages, AreLaidOutWithoutWarningsAndNameTheVersionAndEveryOption) {
    const std::string page = std::string(NUMBERA_MANUAL_FOLDER "/") + GetParam().program + ".1";
    const std::string source = readFile(page);
    ASSERT_FALSE(source.empty()) << page;
    EXPECT_NE(source.find("\"Numbera " NUMBERA_PROJECT_VERSION "\""), std::string::npos)
        << "the page's header names another version";

    // -ww turns on every warning; -Tascii keeps "\-" a plain hyphen for the search below.
    const ProgramRun laidOut = runProgram(NUMBERA_GROFF, {"-man", "-Tascii", "-ww", page}, {}, 60);
    ASSERT_EQ(laidOut.exitStatus, 0)
        << NUMBERA_GROFF " did not run (package groff-base): " << laidOut.err;
    EXPECT_EQ(laidOut.err, "") << "groff warns about " << page;
    // Bold and underlined letters are overstruck in ASCII ("-\b-f\bf"): keep what is struck last.
    const std::string text = std::regex_replace(laidOut.out, std::regex(".\b"), "");

    if (GetParam().path.empty()) return;
    const ProgramRun help = runProgram(GetParam().path, {"--help"}, {}, 60);
    ASSERT_EQ(help.exitStatus, 0) << help.err;
    const auto options = optionsOf(help.out);
    ASSERT_FALSE(options.empty()) << help.out;
    for (const std::string& option : options)
        EXPECT_NE(text.find(option), std::string::npos)
            << page << " does not describe " << option << " (usage: " << help.out << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ManualPages,
    testing::Values(ManualPage{"Application", "numbera", ""},
                    ManualPage{"Previewer", "numbera-preview", NUMBERA_PREVIEW_PROGRAM},
                    ManualPage{"Thumbnailer", "numbera-thumbnailer", NUMBERA_THUMBNAILER_PROGRAM}),
    [](const testing::TestParamInfo<ManualPage>& info) { return std::string(info.param.name); });

}  // namespace
