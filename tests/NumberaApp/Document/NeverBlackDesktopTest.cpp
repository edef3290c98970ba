// A long document's window is never black: from the moment the window maps, every picture of
// it shows its background and its text, whether the document was opened from the command line
// or its window was restored at launch (scrolled to its end, as it was left), while its
// answers are still being worked out. A window nothing has drawn in yet shows black on the
// tests' desktop.
#include <algorithm>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "WorkingDocument.h"

namespace {

using namespace Desktop;

constexpr int kLines = 30000;

class NeverBlack : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        m_path = home().writeDocument(kTitle, WorkingDocument::lines(kLines));
    }

    // Pictures of every window of the program, one after another as fast as they come, from
    // its launch until its document's window has shown drawn, answers the window manager and
    // a few seconds more have passed. Each picture mostly black fails the case, the first one
    // kept as a screenshot.
    void expectNeverBlack(App& app, const std::string& name) {
        const auto start = std::chrono::steady_clock::now();
        const auto seconds = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        int pictures = 0, black = 0;
        double drawnAt = -1, answeredAt = -1;
        std::string firstBlack;
        while (seconds() < 90 && (answeredAt < 0 || seconds() < answeredAt + 3)) {
            for (const WindowInfo& shown : app.windows()) {
                if (!shown.viewable || shown.client.isEmpty()) continue;
                const QImage picture = x().capture(shown.client);
                ++pictures;
                if (mostlyBlack(picture)) {
                    ++black;
                    if (firstBlack.empty())
                        firstBlack = saveScreenshot(picture, name + "-black") + " at " +
                                     std::to_string(seconds()) + " s";
                } else if (drawnAt < 0 && titleStartsWith(shown.title, kTitle)) {
                    drawnAt = seconds();
                    screenshot(name + "-first-drawn", &shown);
                }
            }
            if (drawnAt >= 0 && answeredAt < 0 && app.answersPing(0.05)) answeredAt = seconds();
            if (!app.running()) break;
        }
        EXPECT_GE(drawnAt, 0) << "the document's window never showed drawn: " << app.describe();
        EXPECT_EQ(black, 0) << black << " of " << pictures << " pictures were black, the first "
                            << firstBlack << ": " << app.describe();
        EXPECT_GE(answeredAt, 0) << app.describe();
        std::cout << name << ": " << pictures << " pictures, drawn at " << drawnAt
                  << " s, answering at " << answeredAt << " s" << std::endl;
    }

    // What the program never drew in shows black: a picture more than half of it black.
    static bool mostlyBlack(const QImage& picture) {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        size_t black = 0;
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x) black += (row[x] & 0xffffff) == 0;
        }
        return black * 2 > static_cast<size_t>(rgb.width()) * static_cast<size_t>(rgb.height());
    }

    // The lines the window shows, with their numbers beside them: the middle half of the
    // window's height, over the number line and the text's left part, once two pictures half a
    // second apart differ at most by the caret's blinking.
    QImage shownLines(const WindowInfo& window) {
        QImage picture = shownLinesNow(window);
        for (int round = 0; round < 20; ++round) {
            waitFor(0.5);
            QImage next = shownLinesNow(window);
            const bool settled = differingPixels(picture, next) <= kCaretPixels;
            picture = std::move(next);
            if (settled) break;
        }
        return picture;
    }

    // The lines shown once the key has changed them from those shown before and they have
    // settled; null when they never change.
    QImage scrolledByKey(const WindowInfo& window, const char* key, const QImage& before) {
        input().key(key);
        // A long document lays out every line above its end before it gets there.
        if (!waitUntil(
                [&] { return differingPixels(before, shownLinesNow(window)) > kCaretPixels; }, 120))
            return {};
        return shownLines(window);
    }

    QImage shownLinesNow(const WindowInfo& window) {
        const Rect& client = window.client;
        return x().capture(
            {client.x, client.y + client.height / 4, client.width * 35 / 100, client.height / 2});
    }

    static size_t differingPixels(const QImage& a, const QImage& b) {
        if (a.size() != b.size())
            return static_cast<size_t>(std::max(a.width(), b.width())) *
                   static_cast<size_t>(std::max(a.height(), b.height()));
        size_t differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
        return differing;
    }

    // What a blinking caret changes, and more: a line's text is many times that.
    static constexpr size_t kCaretPixels = 120;
    static constexpr const char* kTitle = "long.numbera";
    std::string m_path;
};

TEST_F(NeverBlack, ADocumentOpenedFromTheCommandLine) {
    auto app = launch({{m_path}});
    expectNeverBlack(*app, "never-black-opened");
    const WindowInfo settled = activeWindowTitled(*app, kTitle);
    screenshot("never-black-opened-settled", &settled);
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(60)) << app->describe();
}

// The window left scrolled to the document's end, restored at the next launch.
// It comes back showing the lines it showed when it was left.
TEST_F(NeverBlack, ARestoredWindow) {
    QImage left;
    {
        auto first = launch({{m_path}});
        // A long document on a loaded machine's sanitizer build opens a while after launch.
        const auto window = first->waitForTitle(kTitle, 120);
        ASSERT_TRUE(window && activate(*first, window->id)) << first->describe();
        const auto scrolled = x().window(window->id);
        ASSERT_TRUE(scrolled) << first->describe();
        const QImage top = shownLines(*scrolled);
        const QImage firstEnd = scrolledByKey(*scrolled, "ctrl+End", top);
        ASSERT_FALSE(firstEnd.isNull()) << "Ctrl+End never scrolled: " << first->describe();
        // The first Ctrl+End reaches the end as one pressed once all is laid out does.
        const QImage topAgain = scrolledByKey(*scrolled, "ctrl+Home", firstEnd);
        ASSERT_FALSE(topAgain.isNull()) << "Ctrl+Home never scrolled: " << first->describe();
        left = scrolledByKey(*scrolled, "ctrl+End", topAgain);
        EXPECT_LE(differingPixels(firstEnd, left), kCaretPixels)
            << "the first Ctrl+End stopped short of the end: "
            << saveScreenshot(firstEnd, "never-black-first-end-lines") << " then "
            << saveScreenshot(left, "never-black-left-lines");
        input().key("ctrl+q");
        ASSERT_TRUE(first->waitForExit(60)) << first->describe();
    }
    ASSERT_NE(readFile(home().windowStateFile()).find(kTitle), std::string::npos)
        << "no window state kept the document";
    auto app = launch();
    expectNeverBlack(*app, "never-black-restored");
    const WindowInfo settled = activeWindowTitled(*app, kTitle);
    screenshot("never-black-restored-settled", &settled);
    const auto placed = x().window(settled.id);
    ASSERT_TRUE(placed) << app->describe();
    const QImage restored = shownLines(*placed);
    EXPECT_LE(differingPixels(left, restored), kCaretPixels)
        << "the restored window shows other lines than it was left showing: "
        << saveScreenshot(left, "never-black-left-lines") << " then "
        << saveScreenshot(restored, "never-black-restored-lines");
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(60)) << app->describe();
}

}  // namespace
