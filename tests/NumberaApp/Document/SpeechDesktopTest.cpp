// Speech as the user starts it: the text's menu item "Speak Expression & Result" hands the line
// and its answer, as a sentence, to the desktop's speech engine. The engine of the tests writes
// what it is given to a file instead of speaking it.

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class Speech : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    std::unique_ptr<App> launchSpeaking(const std::string& document) {
        return launch(
            {{document},
             {{"QT_PLUGIN_PATH", testPluginFolder()}, {"NUMBERA_TEST_SPEECH_LOG", spokenPath()}}});
    }
    std::string spokenPath() { return home().path() + "/spoken.txt"; }
    std::string spoken() { return readFile(spokenPath()); }
};

TEST_F(Speech, SpeakExpressionAndResultSaysTheLineAndItsAnswer) {
    const std::string path = home().writeDocument("speak.numbera", {"2 + 3", "10 / 4"});
    auto app = launchSpeaking(path);
    WindowInfo window = activeWindowTitled(*app, "speak.numbera");
    x().moveResize(window.id, {80, 80, 600, 360});
    waitFor(0.8);
    if (const auto moved = x().window(window.id)) window = *moved;

    // The second line, then its text's menu; "k" is the item's key.
    input().click(window.client.at(80, 62));
    rightClickForMenu(window.client.at(80, 62));
    screenshot("speech-text-menu");
    input().key("k");
    EXPECT_TRUE(waitUntil([&] { return !spoken().empty(); }, 10)) << app->describe();
    // The separator comes before every line after the first, spoken alone too.
    EXPECT_EQ(spoken(), ". 10 divided by 4 is 2.5\n");

    // The Edit menu's Speech ▸ Speak Selected Lines with both lines selected: one sentence
    // after the other.
    input().key("ctrl+a");
    std::remove(spokenPath().c_str());
    rightClickForMenu(window.client.at(80, 24));
    input().key("k");
    EXPECT_TRUE(waitUntil([&] { return !spoken().empty(); }, 10)) << app->describe();
    EXPECT_EQ(spoken(), "2 plus 3 is 5. 10 divided by 4 is 2.5\n");

    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
