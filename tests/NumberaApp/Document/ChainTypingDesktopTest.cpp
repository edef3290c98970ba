// Typing at the head of a long chain of lines, each the line above plus one, on a real keyboard:
// the window keeps answering while the chain's answers follow the key, the last line shows the
// answer of the typed text, and the file saved with Ctrl+S holds it.
#include <QImage>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

constexpr int kLines = 8000;

// A whole number as the answer column shows it: grouped in threes with commas.
std::string grouped(long long value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
}

// The answer the file keeps for its last line.
std::string lastStoredAnswer(const std::string& path) {
    std::ifstream file(path);
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    const size_t at = text.rfind("<answer>");
    if (at == std::string::npos) return "(no answer)";
    const size_t start = at + 8;
    return text.substr(start, text.find('<', start) - start);
}

// The middle of the lowest row of ink in the answer column (the right third of the window,
// where answers start), above the statistics bar: the row of the last line once the text is
// scrolled to its end. None when the column shows nothing.
std::optional<int> lowestAnswerRow(const QImage& client) {
    const int left = client.width() * 2 / 3, right = client.width() - 14;
    auto inked = [&](int y) {
        for (int x = left; x < right; ++x)
            if (qGray(client.pixel(x, y)) < 110) return true;
        return false;
    };
    // Bands of ink as tall as text, from the bottom: the statistics bar's, then the last row's.
    int bands = 0;
    for (int y = client.height() - 1; y > 0;) {
        while (y > 0 && !inked(y)) --y;
        const int bottom = y;
        while (y > 0 && inked(y)) --y;
        if (bottom - y >= 6 && ++bands == 2) return (y + bottom) / 2;
    }
    return std::nullopt;
}

class ChainTyping : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
};

TEST_F(ChainTyping, TheWindowAnswersWhileTheChainFollowsAKeyAtItsHead) {
    std::vector<std::string> lines{"1"};
    for (int i = 1; i < kLines; ++i) lines.push_back("(___rel_line(-1)) + 1");
    const std::string path = home().writeDocument("chain.numbera", lines);
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "chain.numbera");
    ASSERT_NE(window.id, 0u);
    ASSERT_TRUE(waitUntil([&] { return app->answersPing(1); }, 60)) << app->describe();
    input().key("ctrl+Home");
    input().key("End");

    // The key, then pings while the chain's answers follow it: each is answered at once.
    const auto start = std::chrono::steady_clock::now();
    input().type("5");
    double longest = 0;
    int pings = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_TRUE(app->answersPing(2)) << "ping " << pings << ": " << app->describe();
        longest = std::max(
            longest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
        ++pings;
    }
    std::cout << "a key at the head of " << kLines << " chained lines: " << pings
              << " pings answered, the slowest in " << longest << " s\n";
    EXPECT_LT(longest, 1.0) << app->describe();
    ASSERT_TRUE(app->waitForTitle("chain.numbera*", 20)) << app->describe();

    // The file saved keeps the answers of the typed text: a save takes the answers in and the
    // rest follow into the file as they come, without the save waiting for them.
    input().key("ctrl+s");
    ASSERT_TRUE(
        app->waitForWindow([&](const WindowInfo& w) { return w.title == "chain.numbera"; }, 60))
        << app->describe();
    const long long last = 15 + kLines - 1;
    waitUntil([&] { return lastStoredAnswer(path) == std::to_string(last); }, 60);
    EXPECT_EQ(lastStoredAnswer(path), std::to_string(last));
    const std::string preview = home().previewText(path);
    EXPECT_NE(preview.find("= " + grouped(last) + "\n"), std::string::npos)
        << preview.substr(preview.size() > 200 ? preview.size() - 200 : 0);

    // At the end of the text the last line shows that answer: selected in the answer column
    // and copied, as the user reads it off.
    input().key("ctrl+End");
    waitFor(0.5);
    const std::string shot = screenshot("chain-typing-last-line", &window);
    const std::optional<int> row = lowestAnswerRow(x().capture(window.client));
    ASSERT_TRUE(row) << shot;
    input().click(window.client.at(window.client.width * 3 / 4, *row));
    EXPECT_EQ(clipboardAfter([&] { input().key("ctrl+c"); }), grouped(last)) << shot;
    screenshot("chain-typing-last-answer-selected", &window);

    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
