// Speech as the user starts it: the text's menu item "Speak Expression & Result" hands the line
// and its answer, as a sentence, to the desktop's speech engine. The engine of the tests writes
// what it is given to a file instead of speaking it. The desktop's own engine is heard for
// real: through a sound server of the test's own, on its private runtime folder, whose null
// sink's monitor is recorded and measured; without any sound output the user is told once,
// where they asked, the speech items say why, and the log gains no line that repeats.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>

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

// The desktop's speech engine, without the tests' own: the program as a user has it.
class DesktopSpeech : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
    // A sound server of the case's own: one null sink, its socket in the home's runtime folder,
    // where the program and the speech daemon it starts find it.
    bool startSoundServer() {
        Desktop::ChildProcess::Options options;
        options.arguments = {"pulseaudio",
                             "-n",
                             "--daemonize=no",
                             "--exit-idle-time=-1",
                             "--use-pid-file=no",
                             "--load=module-null-sink sink_name=numbera_test",
                             "--load=module-native-protocol-unix",
                             "--log-target=stderr"};
        options.environment = home().environment();
        options.outputPath = home().path() + "/pulseaudio.log";
        m_soundServer = Desktop::ChildProcess(options);
        return waitUntil(
                   [&] {
                       return std::filesystem::exists(home().path() + "/runtime/pulse/native") ||
                              !m_soundServer.running();
                   },
                   20) &&
               m_soundServer.running();
    }
    // Records the sink's monitor for the seconds into a WAV file.
    Desktop::ChildProcess record(const std::string& path, int seconds) {
        Desktop::ChildProcess::Options options;
        options.arguments = {"timeout", std::to_string(seconds), "parec",
                             "-d",      "numbera_test.monitor",  "--file-format=wav",
                             path};
        options.environment = home().environment();
        options.outputPath = home().path() + "/parec.log";
        return Desktop::ChildProcess(options);
    }
    // The seconds of sound in the recording, its silence at both ends cut off (sox).
    double soundSeconds(const std::string& path) {
        Desktop::ChildProcess::Options options;
        options.arguments = {"sox",     path,      "-n", "silence", "1",    "0.05",    "0.5%",
                             "reverse", "silence", "1",  "0.05",    "0.5%", "reverse", "stat"};
        options.outputPath = home().path() + "/sox.log";
        Desktop::ChildProcess sox(options);
        if (!sox.waitForExit(60)) return -1;
        std::smatch length;
        const std::string stats = sox.output();
        if (!std::regex_search(stats, length, std::regex("Length \\(seconds\\): *([0-9.]+)")))
            return -1;
        return std::stod(length[1]);
    }
    // The sanitizer's check of every strstr reads the rest of the string each time, which makes
    // the speech library's reading of its daemon's list of voices (espeak-ng lists thousands)
    // take minutes; the program's own strings are checked all the same by the other cases.
    static std::string asanOptionsForSpeech() {
        const char* options = std::getenv("ASAN_OPTIONS");
        return std::string(options && *options ? std::string(options) + ":" : "") +
               "intercept_strstr=0";
    }
    // The speech daemon that the program started in the home's runtime folder ends by itself
    // once its last client is gone; one still there after that is ended.
    void endSpeechDaemon() {
        const std::string pidFile =
            home().path() + "/runtime/speech-dispatcher/pid/speech-dispatcher.pid";
        const pid_t daemon = std::atoi(readFile(pidFile).c_str());
        if (daemon <= 0) return;
        if (!waitUntil([&] { return ::kill(daemon, 0) != 0; }, 30)) ::kill(daemon, SIGTERM);
    }
    Desktop::ChildProcess m_soundServer;
};

// The program as a user runs it, with the speech daemon it starts: "Speak Expression & Result"
// is heard through the sound server, the text's menu offers "Stop Speaking" while it speaks, and
// that item stops it.
TEST_F(DesktopSpeech, SpeakExpressionAndResultIsHeardThroughTheSoundServer) {
    ASSERT_TRUE(startSoundServer()) << m_soundServer.output();
    const std::string path = home().writeDocument(
        "heard.numbera", {"2 + 3", "10 / 4", "1000 * 3", "7 - 2", "12 / 3", "9 * 9"});
    auto app = launch({{path}, {{"ASAN_OPTIONS", asanOptionsForSpeech()}}});
    WindowInfo window = placedWindow(*app, "heard.numbera", {80, 80, 600, 360});
    const std::string recording = home().path() + "/heard.wav";
    Desktop::ChildProcess recorder = record(recording, 15);
    waitFor(1.0);
    input().click(window.client.at(80, 62));
    ASSERT_TRUE(rightClickForMenu(window.client.at(80, 62)));
    screenshot("desktop-speech-text-menu");
    input().key("k");
    ASSERT_TRUE(recorder.waitForExit(30)) << "the recording did not end";
    // "10 divided by 4 is 2.5": a few seconds of speech, at any voice's pace.
    const double seconds = soundSeconds(recording);
    std::cout << "heard " << seconds << " s of speech" << std::endl;
    EXPECT_GT(seconds, 0.8) << "nothing was heard: " << app->describe();
    EXPECT_LT(seconds, 10) << app->describe();

    // Every line spoken: while the voice speaks, the text's menu has one item more, "Stop
    // Speaking", and choosing it ends the speech.
    input().key("ctrl+a");
    ASSERT_TRUE(rightClickForMenu(window.client.at(80, 24)));
    const auto quiet = waitForDrawnMenu(x(), app->pid(), 4, 10);
    ASSERT_TRUE(quiet) << app->describe();
    input().key("k");
    ASSERT_TRUE(waitUntil([&] { return x().popupWindowsOf(app->pid()).empty(); }, 5));
    waitFor(1.5);
    ASSERT_TRUE(rightClickForMenu(window.client.at(80, 24)));
    const auto speaking = waitForDrawnMenu(x(), app->pid(), quiet->items.size() + 1, 10);
    ASSERT_TRUE(speaking) << "no Stop Speaking while it speaks: " << app->describe();
    saveScreenshot(speaking->picture, "desktop-speech-speaking-menu");
    EXPECT_EQ(speaking->pattern(), quiet->pattern() + "1");
    const std::string stopped = home().path() + "/stopped.wav";
    input().key("o");
    Desktop::ChildProcess afterStop = record(stopped, 4);
    ASSERT_TRUE(afterStop.waitForExit(30)) << "the recording did not end";
    EXPECT_LT(soundSeconds(stopped), 0.3) << "still speaking after Stop Speaking";
    ASSERT_TRUE(rightClickForMenu(window.client.at(80, 24)));
    const auto after = waitForDrawnMenu(x(), app->pid(), 4, 10);
    ASSERT_TRUE(after) << app->describe();
    EXPECT_EQ(after->pattern(), quiet->pattern());
    closeMenus(x(), input(), *app);

    EXPECT_EQ(app->log().find("Speech cannot be heard"), std::string::npos) << app->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
    endSpeechDaemon();
}

// Speech that cannot be heard, each reason as a user meets it: the desktop's engines with no
// sound output at all, and an engine that fails once it is given the text.
struct UnheardSpeech {
    std::string name;
    bool testEngine;     // the tests' engine, failing, instead of the desktop's
    std::string reason;  // what the alert says, after "Speech cannot be heard: "
};

class SpeechNotHeard : public DesktopSpeech, public ::testing::WithParamInterface<UnheardSpeech> {};

TEST_P(SpeechNotHeard, TheUserIsToldOnceWhereTheyAskedAndTheMenuSaysWhy) {
    const UnheardSpeech& unheard = GetParam();
    const std::string path = home().writeDocument("silent.numbera", {"2 + 3", "10 / 4"});
    std::map<std::string, std::string> environment;
    if (unheard.testEngine)
        environment = {{"QT_PLUGIN_PATH", testPluginFolder()},
                       {"NUMBERA_TEST_SPEECH_LOG", home().path() + "/spoken.txt"},
                       {"NUMBERA_TEST_SPEECH_FAILS", "1"}};
    auto app = launch({{path}, environment});
    WindowInfo window = placedWindow(*app, "silent.numbera", {80, 80, 600, 360});
    input().click(window.client.at(80, 62));
    ASSERT_TRUE(rightClickForMenu(window.client.at(80, 62)));
    const auto menu = waitForDrawnMenu(x(), app->pid(), 4, 10);
    ASSERT_TRUE(menu) << app->describe();
    saveScreenshot(menu->picture, "desktop-speech-" + unheard.name + "-menu-before");
    input().key("k");
    // Told on the window where the user asked.
    const auto alert = waitForQuestion(*app);
    ASSERT_TRUE(alert) << "the user was not told: " << app->describe();
    EXPECT_EQ(alert->transientFor, window.id) << app->describe();
    screenshotOf("desktop-speech-" + unheard.name + "-alert", alert->id);
    input().key("Return");
    ASSERT_TRUE(waitUntil([&] {
        return !x().window(alert->id) || !x().window(alert->id)->viewable;
    })) << app->describe();
    // The text's menu now says why, greyed under the speech items.
    ASSERT_TRUE(activate(*app, window.id));
    ASSERT_TRUE(rightClickForMenu(window.client.at(80, 62)));
    const auto told = waitForDrawnMenu(x(), app->pid(), 4, 10);
    ASSERT_TRUE(told) << app->describe();
    saveScreenshot(told->picture, "desktop-speech-" + unheard.name + "-menu-after");
    const std::string pattern = told->pattern();
    EXPECT_EQ(pattern.substr(pattern.size() - 3), "110") << pattern;
    // Asked again: told once is enough.
    input().key("k");
    waitFor(3.0);
    for (const WindowInfo& w : app->windows())
        EXPECT_FALSE(w.hasState("MODAL")) << "told again: " << app->describe();
    // Nothing in the log repeats while the program runs.
    waitFor(7.0);
    const std::string log = app->log();
    size_t toldInLog = 0;
    for (size_t at = log.find("speech cannot be heard"); at != std::string::npos;
         at = log.find("speech cannot be heard", at + 1))
        ++toldInLog;
    EXPECT_EQ(toldInLog, 1u) << log;
    EXPECT_NE(log.find("speech cannot be heard: " + unheard.reason), std::string::npos) << log;
    EXPECT_EQ(log.find("PulseAudioService"), std::string::npos) << log;
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(Reasons, SpeechNotHeard,
                         ::testing::Values(UnheardSpeech{"no-sound", false, "No sound output"},
                                           UnheardSpeech{"engine-fails", true,
                                                         "The speech engine failed"}),
                         CaseName());

}  // namespace
