// The items of a context menu act on what was right-clicked, not on the caret's line: the
// text's menu opened on another line (on a token or on plain text) copies and speaks that line,
// and the answer column's menu copies and speaks the row clicked. The caret waits on the last
// line meanwhile. Copies are read from the clipboard, speech from the tests' speech engine.
#include <cstdio>
#include <functional>

#include "DesktopTestSupport.h"
#include "TextGeometry.h"

namespace {

using namespace Desktop;

class ContextMenus : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBNumberLineVisible", "true");
    }

    std::unique_ptr<App> launchSpeaking(const std::string& document) {
        return launch(
            {{document},
             {{"QT_PLUGIN_PATH", testPluginFolder()}, {"NUMBERA_TEST_SPEECH_LOG", spokenPath()}}});
    }
    std::string spokenPath() { return home().path() + "/spoken.txt"; }
};

// Where a menu is opened, the keys that choose its item, and what the item leaves.
struct MenuItem {
    const char* name;
    // The point right-clicked, given the window and the rows of its lines.
    std::function<Point(const WindowInfo&, const std::vector<int>&)> where;
    // The item's key in the text's menu; arrows and Return in the column's.
    std::vector<const char*> keys;
    // On the clipboard, or spoken when the item speaks.
    std::string copied;
    std::string spoken;
    // A click made first, given the window and the rows of its lines; none when empty.
    std::function<void(const WindowInfo&, const std::vector<int>&)> before = {};
};

TEST_F(ContextMenus, EachItemActsOnTheLineClickedNotTheCaretsLine) {
    // The third line starts with a reference to the first, shown as a token.
    const std::string path =
        home().writeDocument("menus.numbera", {"10", "2.5*2", "line1*1000", "7+1"});
    auto app = launchSpeaking(path);
    const WindowInfo window = openedWindow(*app, "menus.numbera");
    const auto onToken = [&](const WindowInfo& w, const std::vector<int>& at) {
        return Point{textLeft(w) + 8, at[2]};
    };
    const auto onText = [&](const WindowInfo& w, const std::vector<int>& at) {
        return firstWordOnRow(x(), w, at[1]);
    };
    const auto onAnswer = [&](const WindowInfo& w, const std::vector<int>& at) {
        return Point{answerColumnLeft(w) + 40, at[2]};
    };
    const std::vector<MenuItem> items = {
        {"the token's Copy Expression & Result", onToken, {"e"}, "10*1000 = 10,000", ""},
        {"the text's Copy Expression & Result", onText, {"e"}, "2.5*2 = 5", ""},
        {"the token's Speak Expression & Result", onToken, {"k"}, "", "10 times 1000 is 10,000"},
        {"the text's Speak Expression & Result", onText, {"k"}, "", "2.5 times 2 is 5"},
        // The answer column's menu: Big Answer, Speak Answer, a separator, then Copy Result,
        // Copy Raw Result and Copy Expression & Result.
        {"the answer's Copy Result", onAnswer, {"Up", "Up", "Up", "Return"}, "10,000", ""},
        {"the answer's Copy Raw Result", onAnswer, {"Up", "Up", "Return"}, "10000", ""},
        {"the answer's Copy Expression & Result",
         onAnswer,
         {"Up", "Return"},
         "10*1000 = 10,000",
         ""},
        {"the answer's Speak Answer", onAnswer, {"Down", "Down", "Return"}, "", "10,000"},
        // An answer selected in the column stands for no line once the text is clicked, the
        // caret's own line too.
        {"the text's Copy Expression & Result on the caret's line after an answer was selected",
         [&](const WindowInfo& w, const std::vector<int>& at) {
             return Point{textLeft(w) + 4, at[3]};
         },
         {"e"},
         "7+1 = 8",
         "",
         [&](const WindowInfo& w, const std::vector<int>& at) {
             input().click({answerColumnLeft(w) + 40, at[0]});
             waitFor(0.3);
         }},
    };
    for (const MenuItem& item : items) {
        SCOPED_TRACE(item.name);
        // The caret on the last line, the text with the keys.
        input().click({textLeft(window) + 4, lineRowsInView(x(), window).back()});
        input().key("ctrl+End");
        waitFor(0.3);
        const std::vector<int> at = lineRowsInView(x(), window);
        ASSERT_EQ(at.size(), 4u) << screenshot("menus-rows", &window);
        std::remove(spokenPath().c_str());
        if (item.before) item.before(window, at);
        const auto choose = [&] {
            rightClickForMenu(item.where(window, at));
            screenshot("menus-open-" + std::to_string(&item - &items[0]));
            for (const char* key : item.keys) input().key(key);
        };
        if (!item.copied.empty()) {
            EXPECT_EQ(clipboardAfter(choose), item.copied) << app->describe();
        } else {
            choose();
            EXPECT_TRUE(waitUntil([&] { return !readFile(spokenPath()).empty(); }, 10))
                << app->describe();
            const std::string spoken = readFile(spokenPath());
            EXPECT_NE(spoken.find(item.spoken), std::string::npos) << spoken;
        }
        waitFor(0.3);
    }
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
