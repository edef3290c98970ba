// Where the file dialogs start, as the user meets them: in the folder of the document they are
// about, else in the folder a file was last chosen in, else in the user's Documents folder —
// never in the folder the program was started from. A name typed alone lands there.
#include <filesystem>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;
namespace fs = std::filesystem;

class FileDialogs : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
    std::string documents() { return home().path() + "/Documents"; }

    // Types a file name alone into the dialog that has the focus, in place of the name it
    // proposes, and confirms it.
    void typeName(App& app, const std::string& name) {
        const auto dialog = app.waitForWindow(
            [](const WindowInfo& w) { return w.hasState("MODAL") || w.type == "DIALOG"; }, 20);
        ASSERT_TRUE(dialog) << "no dialog: " << app.describe();
        ASSERT_TRUE(app.waitUntilActive(dialog->id)) << app.describe();
        waitFor(1.0);
        screenshot("file-dialog-" + name);
        typePathIntoPanel(name);
    }
};

TEST_F(FileDialogs, DialogsStartInTheDocumentsFolderThenWhereTheUserWorks) {
    fs::create_directories(documents() + "/Projects");
    const std::string elsewhere = home().path() + "/elsewhere";
    fs::create_directories(elsewhere);
    const std::string there = home().writeDocument("elsewhere/there.numbera", {"2"});
    auto app = launch();
    activeWindowTitled(*app, "Untitled");

    // A new user's first save: the Documents folder.
    input().type("1+1");
    input().key("ctrl+s");
    typeName(*app, "first");
    ASSERT_TRUE(app->waitForTitle("first.numbera", 20)) << app->describe();
    EXPECT_TRUE(fs::exists(documents() + "/first.numbera"));
    EXPECT_FALSE(fs::exists(home().path() + "/first.numbera"));

    // A document of its own folder: Save As starts there.
    input().key("ctrl+o");
    typeName(*app, "../elsewhere/there.numbera");
    const auto opened = app->waitForTitle("there.numbera", 20);
    ASSERT_TRUE(opened) << app->describe();
    ASSERT_TRUE(activate(*app, opened->id));
    input().key("ctrl+shift+s");
    typeName(*app, "copy");
    ASSERT_TRUE(app->waitForTitle("copy.numbera", 20)) << app->describe();
    EXPECT_TRUE(fs::exists(elsewhere + "/copy.numbera"));

    // An untitled document: the folder a file was chosen in last.
    input().key("ctrl+n");
    activeWindowTitled(*app, "Untitled");
    input().type("3");
    input().key("ctrl+s");
    typeName(*app, "third");
    ASSERT_TRUE(app->waitForTitle("third.numbera", 20)) << app->describe();
    EXPECT_TRUE(fs::exists(elsewhere + "/third.numbera"));
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
    (void)there;
}

// A user without a Documents folder, who started the program from another folder: the home.
TEST_F(FileDialogs, WithoutADocumentsFolderTheDialogStartsAtHome) {
    ASSERT_FALSE(fs::exists(documents()));
    const std::string startedIn = home().path() + "/started-here";
    fs::create_directories(startedIn);
    auto app = launch({.arguments = {}, .workingFolder = startedIn});
    activeWindowTitled(*app, "Untitled");
    input().type("1+1");
    input().key("ctrl+s");
    typeName(*app, "at-home");
    ASSERT_TRUE(app->waitForTitle("at-home.numbera", 20)) << app->describe();
    EXPECT_TRUE(fs::exists(home().path() + "/at-home.numbera"));
    EXPECT_FALSE(fs::exists(startedIn + "/at-home.numbera"));
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
