// A document's file changed by another program while the document is open: rewritten by
// another program, or saved by another instance of Numbera. Unedited, the window offers to
// reload it; edited, the next save asks before it writes over the other program's changes. The
// document's own saves are no change of another program.
#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class FileChanges : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
    bool questionShows(App& app) {
        for (const WindowInfo& window : app.windows())
            if (window.type == "DIALOG" || window.hasState("MODAL")) return true;
        return false;
    }
    // The whole text of the document window, as Copy gives it.
    std::string shownText() {
        return clipboardAfter([&] {
            input().key("ctrl+a");
            input().key("ctrl+c");
        });
    }
};

TEST_F(FileChanges, AnUneditedDocumentOffersToShowAnotherProgramsChange) {
    const std::string path = home().writeDocument("shared.numbera", {"1+1"});
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "shared.numbera");
    waitFor(1);
    home().writeDocument("shared.numbera", {"20+22"});
    const auto question = waitForQuestion(*app);
    ASSERT_TRUE(question) << "no offer to reload: " << app->describe();
    ASSERT_TRUE(app->waitUntilActive(question->id)) << app->describe();
    screenshotOf("file-changes-reload-offer", window.id);
    EXPECT_NE(app->log().find("was changed by another program"), std::string::npos);
    input().key("Return");
    ASSERT_TRUE(waitUntil([&] { return !questionShows(*app); }, 10)) << app->describe();
    activate(*app, window.id);
    EXPECT_EQ(shownText(), "20+22");
    // Reloaded, the document is as its file: nothing to save, nothing to ask.
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

TEST_F(FileChanges, SavingOverAnotherProgramsChangeAsksFirst) {
    const std::string path = home().writeDocument("shared.numbera", {"1+1"});
    auto app = launch({{path}});
    activeWindowTitled(*app, "shared.numbera");
    input().key("ctrl+End");
    input().type("*3");
    waitFor(1);
    home().writeDocument("shared.numbera", {"5+5"});
    // Edited, it is not offered for reloading: the user's typing stays.
    waitFor(2);
    EXPECT_FALSE(questionShows(*app)) << app->describe();
    input().key("ctrl+s");
    const auto question = waitForQuestion(*app);
    ASSERT_TRUE(question) << "saved without asking: " << app->describe();
    ASSERT_TRUE(app->waitUntilActive(question->id)) << app->describe();
    screenshotOf("file-changes-save-question", question->id);
    // Cancel: the other program's file stays.
    input().key("Escape");
    ASSERT_TRUE(waitUntil([&] { return !questionShows(*app); }, 10)) << app->describe();
    EXPECT_EQ(home().previewText(path), "5+5 = 10\n");
    // Asked again, "Save Anyway" writes the user's text.
    activeWindowTitled(*app, "shared.numbera");
    input().key("ctrl+s");
    answerQuestion(*app, "s");
    ASSERT_TRUE(
        app->waitForWindow([](const WindowInfo& w) { return w.title == "shared.numbera"; }, 20))
        << app->describe();
    EXPECT_EQ(home().previewText(path), "1+1*3 = 4\n");
    // Its own save is no other program's change: nothing is offered.
    waitFor(2);
    EXPECT_FALSE(questionShows(*app)) << app->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

// Two instances (two users' data folders) on one file: one saves, the other, unedited, offers
// to show the change and, reloaded, saves on top of it without a question.
TEST_F(FileChanges, TwoInstancesOnOneFileSeeEachOthersSaves) {
    const std::string path = home().writeDocument("shared.numbera", {"1+1"});
    Home& other = anotherHome();
    other.setSettledUser();
    auto first = launch({{path}});
    const WindowInfo firstWindow = activeWindowTitled(*first, "shared.numbera");
    auto second = std::make_unique<App>(other, x(), App::Options{{path}});
    const WindowInfo secondWindow = activeWindowTitled(*second, "shared.numbera");

    ASSERT_TRUE(activate(*first, firstWindow.id));
    input().key("ctrl+End");
    input().type("+1");
    input().key("ctrl+s");
    const auto offer = waitForQuestion(*second);
    ASSERT_TRUE(offer) << "the other instance did not notice: " << second->describe();
    EXPECT_FALSE(questionShows(*first)) << first->describe();
    screenshot("file-changes-second-instance");
    ASSERT_TRUE(activate(*second, offer->id));
    input().key("Return");
    ASSERT_TRUE(waitUntil([&] { return !questionShows(*second); }, 10)) << second->describe();
    ASSERT_TRUE(activate(*second, secondWindow.id));
    EXPECT_EQ(shownText(), "1+1+1");
    input().key("ctrl+End");
    input().type("+1");
    input().key("ctrl+s");
    waitFor(2);
    EXPECT_FALSE(questionShows(*second)) << second->describe();
    EXPECT_EQ(home().previewText(path), "1+1+1+1 = 4\n");
    // The first instance now sees the second's save in turn; it keeps its own version.
    const auto again = waitForQuestion(*first);
    ASSERT_TRUE(again) << first->describe();
    ASSERT_TRUE(activate(*first, again->id));
    input().key("Escape");
    ASSERT_TRUE(activate(*second, secondWindow.id));
    input().key("ctrl+q");
    EXPECT_TRUE(second->waitForExit(30)) << second->describe();
    ASSERT_TRUE(activate(*first, firstWindow.id));
    input().key("ctrl+q");
    EXPECT_TRUE(first->waitForExit(30)) << first->describe();
}

}  // namespace
