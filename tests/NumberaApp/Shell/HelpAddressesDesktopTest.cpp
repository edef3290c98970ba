// The Help menu's web and mail items as the user meets them: the address goes to the desktop's
// opener (xdg-open), and where nothing opens it an alert says so, with the address to copy;
// numbera://quickreference/SECTION opens the quick reference at that section.
#include <sys/stat.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <map>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class HelpAddresses : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    // A folder holding an xdg-open of the test's own, ahead of the system's in PATH: it writes
    // the address it is given and answers with the status.
    std::map<std::string, std::string> opener(int status) {
        const std::string folder = home().path() + "/bin";
        std::filesystem::create_directories(folder);
        const std::string script = folder + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> '" << openedPath() << "'\nexit "
                              << status << "\n";
        ::chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        return {{"PATH", folder + ":" + (path ? path : "/usr/bin:/bin")}};
    }
    std::string openedPath() { return home().path() + "/opened.txt"; }
    std::string opened() { return readFile(openedPath()); }
    bool hasAlert(App& app) {
        for (const WindowInfo& w : app.windows())
            if (w.hasState("MODAL") || w.type == "DIALOG") return true;
        return false;
    }
};

TEST_F(HelpAddresses, WhenNothingOpensTheWebSiteTheUserGetsItsAddressToCopy) {
    auto app = launch({{}, opener(3)});
    activeWindowTitled(*app, "Untitled");
    chooseFromMenu({"Help", "Numbera Website"});
    const auto alert = app->waitForWindow(
        [](const WindowInfo& w) { return w.hasState("MODAL") || w.type == "DIALOG"; }, 20);
    ASSERT_TRUE(alert) << "no word of the failure: " << app->describe();
    EXPECT_EQ(opened(), "https://numbera.app\n");
    ASSERT_TRUE(app->waitUntilActive(alert->id)) << app->describe();
    waitFor(0.5);
    screenshot("help-website-not-opened", &*alert);
    // Alt+C copies the address; the alert stays until Return.
    EXPECT_EQ(clipboardAfter([&] { input().key("alt+c"); }), "https://numbera.app");
    input().key("Return");
    EXPECT_TRUE(waitUntil([&] { return !hasAlert(*app); })) << app->describe();

    // The feedback mail: the mail address to write to.
    chooseFromMenu({"Help", "Send Feedback…"});
    ASSERT_TRUE(app->waitForWindow(
        [](const WindowInfo& w) { return w.hasState("MODAL") || w.type == "DIALOG"; }, 20))
        << app->describe();
    waitFor(0.5);
    screenshot("help-feedback-not-sent");
    EXPECT_EQ(clipboardAfter([&] { input().key("alt+c"); }), "feedback@numbera.app");
    EXPECT_NE(opened().find("\nmailto:feedback@numbera.app?SUBJECT=Numbera%202%20Feedback&BODY="),
              std::string::npos)
        << opened();
    input().key("Escape");
    EXPECT_TRUE(waitUntil([&] { return !hasAlert(*app); })) << app->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

TEST_F(HelpAddresses, AnOpenedAddressNeedsNoWord) {
    auto app = launch({{}, opener(0)});
    activeWindowTitled(*app, "Untitled");
    chooseFromMenu({"Help", "Watch Introduction Video"});
    EXPECT_TRUE(waitUntil([&] { return !opened().empty(); })) << app->describe();
    EXPECT_EQ(opened(), "https://numbera.app/numbera/videos/introduction\n");
    waitFor(2.0);
    EXPECT_FALSE(hasAlert(*app)) << app->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// The quick reference's visible part, below its title bar.
QImage referencePage(XSession& x, const WindowInfo& window) {
    return x.capture(Rect{window.client.x + 10, window.client.y + 10, window.client.width - 40,
                          window.client.height - 20});
}

TEST_F(HelpAddresses, AQuickReferenceAddressOpensItsSection) {
    auto app = launch({{"numbera://quickreference"}});
    const auto top = app->waitForTitle("Quick Reference", 20);
    ASSERT_TRUE(top) << app->describe();
    waitFor(1.0);
    const QImage atTop = referencePage(x(), *top);
    screenshot("help-reference-top", &*top);
    // A second launch hands the address of a section to the running program.
    auto second = launch({{"numbera://quickreference/units"}});
    ASSERT_TRUE(second->waitForExit(20)) << second->describe();
    EXPECT_TRUE(waitUntil([&] { return referencePage(x(), *top) != atTop; }))
        << "the reference stayed at its top";
    waitFor(0.5);
    screenshot("help-reference-units", &*top);
    const QImage atUnits = referencePage(x(), *top);
    // Another section shows another part of the page.
    auto third = launch({{"numbera://quickreference/functions"}});
    ASSERT_TRUE(third->waitForExit(20)) << third->describe();
    EXPECT_TRUE(waitUntil([&] { return referencePage(x(), *top) != atUnits; }))
        << "the reference stayed at the units";
    screenshot("help-reference-functions", &*top);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
