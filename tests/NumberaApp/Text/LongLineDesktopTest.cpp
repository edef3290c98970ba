// A document with one line of a million characters: too long to be evaluated, it is shown as
// text, and the program opens it, paints it, stays responsive and keeps it whole.
#include <QImage>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

// The largest the program's memory has been, in megabytes (VmHWM).
long peakMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return -1;
}

// Pixels of the picture darker than the background: painted text.
int darkPixels(const QImage& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128) ++count;
    return count;
}

// The colours most of the coloured pixels of a band of rows have, at 3 bits a channel: the
// text's colours, without the edges that blend them into the background.
std::set<QRgb> mainColours(const QImage& band) {
    std::map<QRgb, int> counts;
    int coloured = 0;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x) {
            const QColor c = band.pixelColor(x, y);
            const int high = std::max({c.red(), c.green(), c.blue()});
            const int low = std::min({c.red(), c.green(), c.blue()});
            if (high - low < 90) continue;
            ++coloured;
            ++counts[qRgb(c.red() & 0xE0, c.green() & 0xE0, c.blue() & 0xE0)];
        }
    std::set<QRgb> main;
    for (const auto& [colour, count] : counts)
        if (count * 8 >= coloured) main.insert(colour);
    return main;
}

class LongLine : public NumberaDesktopTest {};

// Lines of ten thousand numbers and signs open in a moment: the first long line shows in the
// colours a short line of the same signs shows in, and the program stays responsive.
TEST_F(LongLine, LinesOfTenThousandSignsShowColoured) {
    home().setSettledUser();
    std::string sum = "1";
    while (sum.size() < 9999) sum += "+1";
    std::vector<std::string> lines{"1+1"};
    for (int i = 0; i < 30; ++i) lines.push_back(sum);
    const std::string document = home().writeDocument("sums.numbera", lines);
    auto app = launch({{document}});
    const WindowInfo window = openedWindow(*app, "sums.numbera");
    EXPECT_TRUE(app->answersPing(10)) << app->describe();
    const std::vector<int> rows = lineRows(window, 1);
    ASSERT_FALSE(rows.empty());
    ASSERT_NE(rows[0], 0) << screenshot("long-sums-no-rows", &window);
    const int left = window.client.x;
    const int width = std::max(50, answerColumnLeft(window) - left - 10);
    // The long line's first row: the first painted row below the short line.
    int longTop = 0;
    for (int y = rows[0] + 16; y < rows[0] + 160 && !longTop; ++y)
        if (!mainColours(x().capture({left, y, width, 1})).empty()) longTop = y;
    const std::string shot = screenshot("long-sums-opened", &window);
    ASSERT_NE(longTop, 0) << "the long line is not painted: " << shot;
    const std::set<QRgb> shortLine = mainColours(x().capture({left, rows[0] - 6, width, 12}));
    const std::set<QRgb> longLine = mainColours(x().capture({left, longTop, width, 12}));
    EXPECT_GE(shortLine.size(), 2u) << "numbers and signs in colours of their own: " << shot;
    EXPECT_EQ(longLine, shortLine) << shot;
    // The program stays responsive while the rest is laid out and answered.
    EXPECT_TRUE(app->answersPing(10)) << app->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(60)) << app->describe();
}

TEST_F(LongLine, AMillionCharactersOpenAsTextAndTheRestOfTheDocumentWorks) {
    home().setSettledUser();
    std::string longLine;
    while (longLine.size() < 1000000) longLine += "1+2 ";
    const std::string document = home().writeDocument("long.numbera", {longLine, "3*4"});
    auto app = launch({{document}});
    const auto window = app->waitForTitle("long.numbera", 90);
    ASSERT_TRUE(window) << "the document never showed: " << app->describe();
    ASSERT_TRUE(activate(*app, window->id)) << app->describe();
    EXPECT_TRUE(app->answersPing(5)) << app->describe();
    const std::string shot = screenshot("long-line-opened", &*window);
    EXPECT_GT(darkPixels(x().capture(window->client)), 2000) << "nothing painted: " << shot;
    const long peak = peakMegabytes(app->pid());
    std::cout << "peak memory with a line of a million characters: " << peak << " MB\n";
    EXPECT_LT(peak, 1500) << "megabytes";

    // The short line is answered and edited as any other, and the long one is kept whole.
    input().key("ctrl+End");
    input().type("+1");
    ASSERT_TRUE(app->waitForTitle("long.numbera*", 20)) << app->describe();
    EXPECT_TRUE(app->answersPing(5)) << app->describe();
    input().key("ctrl+s");
    ASSERT_TRUE(waitUntil(
        [&] { return home().previewText(document).find("3*4+1 = 13") != std::string::npos; }, 30))
        << app->describe();
    EXPECT_EQ(home().previewText(document), longLine + "\n3*4+1 = 13\n");
    screenshot("long-line-edited", &*window);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << "the quit asked or stalled: " << app->describe();
}

}  // namespace
