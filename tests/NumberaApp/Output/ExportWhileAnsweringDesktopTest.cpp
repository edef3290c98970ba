// File ▸ Export… as CSV of a long working document chosen as soon as its window shows, its
// answers still coming in: the program answers the window manager all along, and the file the
// user keeps is the one the same export gives once every answer is in.
#include <filesystem>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "WorkingDocument.h"

namespace {

using namespace Desktop;
namespace fs = std::filesystem;

// Long enough that its answers take many slices to come in after the window shows.
constexpr int kLines = 20000;

class ExportWhileAnsweringDesktop : public NumberaDesktopTest {};

TEST_F(ExportWhileAnsweringDesktop, ACSVChosenAtOnceIsTheWholeOneAndTheWindowAnswersMeanwhile) {
    home().setSettledUser();
    const std::string document =
        home().writeDocument("working.numbera", WorkingDocument::lines(kLines));
    std::unique_ptr<App> app = launch({{document}});
    const auto window = app->waitForTitle("working.numbera", 60);
    ASSERT_TRUE(window) << app->describe();
    const std::string csv = home().path() + "/working.csv";
    ASSERT_NO_FATAL_FAILURE(startExportThroughSheet(*app, *window, "3", 60));

    // The program keeps answering while the answers come in and the file is made.
    int pings = 0, unanswered = 0;
    while (!fs::exists(csv) && pings < 600) {
        ++pings;
        if (!app->answersPing(2)) ++unanswered;
        if (pings == 2) screenshot("export-while-answering");
        waitFor(0.1);
    }
    ASSERT_TRUE(waitUntil([&] { return fs::exists(csv); }, 120)) << app->describe();
    EXPECT_EQ(unanswered, 0) << "of " << pings << " pings";
    const std::string early = readFile(csv);
    // One row for each line.
    EXPECT_EQ(std::count(early.begin(), early.end(), '\n'), kLines);

    // The same export once the window has every answer.
    fs::rename(csv, home().path() + "/early.csv");
    waitFor(3.0);
    ASSERT_NO_FATAL_FAILURE(startExportThroughSheet(*app, *window, "3", 60));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(csv); }, 120)) << app->describe();
    ASSERT_TRUE(waitUntil([&] { return readFile(csv).size() == early.size(); }, 10));
    EXPECT_TRUE(readFile(csv) == early) << "the early export differs from the whole one";
    screenshot("export-while-answering-done");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
