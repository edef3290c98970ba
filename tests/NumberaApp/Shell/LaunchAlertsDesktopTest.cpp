// Files that cannot be opened at launch, each told of in an alert of its own: the alerts come
// one after the other, and each answers the keyboard — Return presses its button, Escape and
// Ctrl+W close it — until the document the launch opened instead is left to work in.
#include <fstream>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class LaunchAlerts : public NumberaDesktopTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
};

TEST_P(LaunchAlerts, TwoAlertsAtLaunchAnswerTheKeyboardOneAfterTheOther) {
    const std::string key = GetParam();
    const std::string bad = home().path() + "/bad.numbera";
    std::ofstream(bad) << "<?xml version=\"1.0\"?>\n<not-a-document>";
    const std::string missing = home().path() + "/missing.numbera";
    auto app = launch({{bad, missing}});
    const auto isAlert = [](const WindowInfo& w) {
        return w.type == "DIALOG" || w.hasState("MODAL");
    };
    const auto first = app->waitForWindow(isAlert, 20);
    ASSERT_TRUE(first) << "no alert: " << app->describe();
    ASSERT_TRUE(app->waitUntilActive(first->id))
        << "the first alert does not take the keys: " << app->describe();
    waitFor(0.5);
    screenshot("launch-alerts-first-" + key);
    input().key(key);
    const auto second = app->waitForWindow(
        [&](const WindowInfo& w) { return isAlert(w) && w.id != first->id; }, 10);
    ASSERT_TRUE(second) << "the second alert did not come after the first: " << app->describe();
    EXPECT_FALSE(x().window(first->id) && x().window(first->id)->viewable)
        << key << " left the first alert open: " << app->describe();
    ASSERT_TRUE(app->waitUntilActive(second->id))
        << "the second alert does not take the keys: " << app->describe();
    waitFor(0.3);
    screenshot("launch-alerts-second-" + key);
    input().key(key);
    EXPECT_TRUE(waitUntil([&] {
        for (const WindowInfo& w : app->windows())
            if (isAlert(w)) return false;
        return true;
    })) << key
        << " left the second alert open: " << app->describe();

    // The document the launch opened in their place takes the keys.
    const auto document = app->waitForTitle("Untitled", 10);
    ASSERT_TRUE(document) << app->describe();
    ASSERT_TRUE(app->waitUntilActive(document->id)) << app->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(Keys, LaunchAlerts, ::testing::Values("Return", "Escape", "ctrl+w"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "ctrl+w" ? std::string("CtrlW")
                                                                        : std::string(info.param);
                         });

}  // namespace
