// Reopening looks the same. One launch sets up every view state a user leaves a document in,
// each in a window of its own, by real input: the divider untouched and dragged; the formatting
// bar, the line numbers and the statistics bar each toggled from its default (the formatting
// bar shown, the others hidden; the untouched window shows each as by default); a
// statistic chosen; the text scrolled to the middle; the answer palette shown; the Numbers
// window open; a larger text size (a launch of its own, the size being every window's). Then
// one round trip: save, close and open (by File ▸ Open, by another program's launch argument,
// by a launch with the file when it was the last window); quit and relaunch; SIGTERM and relaunch;
// kill -9 and relaunch. After it every window open before is open again (after a relaunch at its
// place), each document window's picture equals its picture before (pixels compared with the caret
// masked), and the view each document's stored state records reads back equal, its answer
// column's width being the width shown. A failure names the state and the trip.
#include <signal.h>

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

enum class Trip { saveCloseOpen, quitAndRelaunch, sigterm, kill9 };

struct TripCase {
    const char* name;
    Trip trip;
    // The session of the larger text size: the untouched and the dragged divider only.
    bool largerFont;
};

enum class View {
    untouched,
    dividerDragged,
    formattingBarShown,
    lineNumbersHidden,
    statisticsBarHidden,
    statisticChosen,
    scrolledToMiddle,
    paletteShown,
};

struct ViewState {
    const char* name;
    View view;
    // Whether the document's file keeps it: the palette and the scrolling are its window's (the
    // window closes the palette with it, and a file opens at its first lines).
    bool keptByTheFile = true;
};

const ViewState kViews[] = {
    {"untouched", View::untouched},
    {"divider-dragged", View::dividerDragged},
    {"formatting-bar-shown", View::formattingBarShown},
    {"line-numbers-hidden", View::lineNumbersHidden},
    {"statistics-bar-hidden", View::statisticsBarHidden},
    {"statistic-chosen", View::statisticChosen},
    {"scrolled-to-middle", View::scrolledToMiddle, false},
    {"palette-shown", View::paletteShown, false},
};
const ViewState kLargerFontViews[] = {
    {"larger-font-untouched", View::untouched},
    {"larger-font-divider-dragged", View::dividerDragged},
};

// Long enough to scroll, with answers wider than the narrowest column, and a total.
std::vector<std::string> documentLines() {
    std::vector<std::string> lines;
    for (int i = 1; i <= 120; ++i) {
        switch (i % 4) {
            case 0:
                lines.push_back("Rent for month " + std::to_string(i));
                break;
            case 1:
                lines.push_back(std::to_string(i) + " * 12345.6789");
                break;
            case 2:
                lines.push_back(std::to_string(i * 7) + " * 1.609344");
                break;
            default:
                lines.push_back("line" + std::to_string(i - 1) + " / 3");
                break;
        }
    }
    return lines;
}

// What one window showed: its place and its picture, the pixels that blink (the caret) masked.
struct Picture {
    Rect client;
    Rect frame;
    QImage image;
    QImage mask;  // white where the pixels changed between captures
    // The answer column's width on the screen: from where its colour begins to the window's
    // right edge (its scroller is part of it).
    int answerColumnWidth = 0;
};

struct Shown {
    std::string state;
    std::string path;
    std::string name;  // the file's name, the start of the window's title
    Picture picture;
    std::optional<Rect> palette;
    std::map<std::string, std::string> stored;
};

class Reopening : public NumberaDesktopTest, public ::testing::WithParamInterface<TripCase> {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    std::string where(const Shown& shown) const {
        return std::string("state ") + shown.state + ", trip " + GetParam().name;
    }

    // The window of the document, whatever its title says of its edited state.
    std::optional<WindowInfo> windowOf(App& app, const std::string& name, double seconds = 60) {
        return app.waitForTitle(name, seconds);
    }

    std::optional<WindowInfo> paletteOf(App& app, const WindowInfo& window) {
        for (const WindowInfo& w : app.windows())
            if (titleStartsWith(w.title, "Answer Palette") && w.transientFor == window.id) return w;
        return std::nullopt;
    }

    // The answer column's width in a picture of its window: from the leftmost point its
    // colour reaches (between the answers, in some row of pixels) to the window's right edge.
    static int answerColumnWidthIn(const QImage& image) {
        const QColor active = QColor::fromRgbF(0.914f, 0.934f, 0.982f);
        const auto near = [&](QRgb pixel) {
            const QColor c(pixel);
            return std::abs(c.red() - active.red()) <= 3 &&
                   std::abs(c.green() - active.green()) <= 3 &&
                   std::abs(c.blue() - active.blue()) <= 3;
        };
        int left = image.width();
        for (int y = 30; y < image.height() - 30; y += 2) {
            int at = image.width() - 25;
            if (at <= 0 || !near(image.pixel(at, y))) continue;
            while (at > 0 && near(image.pixel(at - 1, y))) --at;
            left = std::min(left, at);
        }
        return image.width() - left;
    }

    // Three captures a third of a second apart, so that the caret's blinking shows in the mask.
    Picture captured(const WindowInfo& window) {
        Picture picture;
        const auto now = x().window(window.id);
        picture.client = now ? now->client : window.client;
        picture.frame = now ? now->frame : window.frame;
        std::vector<QImage> captures;
        for (int i = 0; i < 3; ++i) {
            if (i) waitFor(0.35);
            captures.push_back(x().capture(picture.client).convertToFormat(QImage::Format_RGB32));
        }
        picture.image = captures.front();
        picture.mask = QImage(picture.image.size(), QImage::Format_Grayscale8);
        picture.mask.fill(0);
        for (int y = 0; y < picture.image.height(); ++y)
            for (int x = 0; x < picture.image.width(); ++x)
                for (const QImage& other : captures)
                    if (other.pixel(x, y) != picture.image.pixel(x, y))
                        picture.mask.setPixel(x, y, 255);
        picture.answerColumnWidth = answerColumnWidthIn(picture.image);
        return picture;
    }

    // The window active and settled, the pointer away: what it shows no longer changes (a long text
    // is laid out a little at a time after it opens, and its scroller follows).
    Picture pictureOf(App& app, const WindowInfo& window) {
        activate(app, window.id);
        // The pointer off every window: a row it hovers shows its info button.
        input().moveTo({x().screenWidth() - 1, x().screenHeight() - 1});
        waitUntil([&] { return answerColumnLeft(window) > 0; }, 20);
        Picture picture = captured(window);
        for (int round = 0; round < 10; ++round) {
            waitFor(0.5);
            Picture next = captured(window);
            const bool settled = differenceOf(picture, next).empty();
            picture = std::move(next);
            if (settled) break;
        }
        return picture;
    }

    // The pixels of two pictures of a window that differ outside the blinking pixels (grown
    // by a pixel): how many, where, and the second picture with them in red.
    struct Differences {
        int count = 0;
        Rect box;
        QImage marked;
        bool empty() const { return count == 0; }
    };
    static Differences differenceOf(const Picture& before, const Picture& after) {
        Differences found;
        if (before.image.size() != after.image.size()) {
            found.count = -1;
            return found;
        }
        const auto masked = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int mx = x + dx, my = y + dy;
                    if (mx < 0 || my < 0 || mx >= before.mask.width() || my >= before.mask.height())
                        continue;
                    if (qGray(before.mask.pixel(mx, my)) || qGray(after.mask.pixel(mx, my)))
                        return true;
                }
            return false;
        };
        found.marked = after.image.copy();
        Rect& box = found.box;
        box = {after.image.width(), after.image.height(), 0, 0};
        int right = -1, bottom = -1;
        for (int y = 0; y < after.image.height(); ++y)
            for (int x = 0; x < after.image.width(); ++x) {
                if (before.image.pixel(x, y) == after.image.pixel(x, y) || masked(x, y)) continue;
                ++found.count;
                found.marked.setPixel(x, y, qRgb(255, 0, 0));
                box.x = std::min(box.x, x);
                box.y = std::min(box.y, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        box.width = right - box.x + 1;
        box.height = bottom - box.y + 1;
        return found;
    }

    // How the window's picture after the trip differs from its picture before; empty when they
    // agree.
    std::string difference(const Shown& shown, const Picture& after) {
        const Picture& before = shown.picture;
        const Differences found = differenceOf(before, after);
        if (found.empty()) return {};
        if (found.count < 0)
            return "the window's size changed from " + before.client.toString() + " to " +
                   after.client.toString();
        const std::string name = std::string("reopening-") + GetParam().name + "-" + shown.state;
        return std::to_string(found.count) + " pixels differ within " + found.box.toString() +
               " of the window (before: " + saveScreenshot(before.image, name + "-before") +
               ", after: " + saveScreenshot(after.image, name + "-after") +
               ", the differences in red: " + saveScreenshot(found.marked, name + "-differences") +
               ")";
    }

    // The view each document's window state records, by the document's file name, once the
    // program has kept one naming every document and it has stayed so for a moment.
    std::map<std::string, std::map<std::string, std::string>> keptViews(size_t documents) {
        std::map<std::string, std::map<std::string, std::string>> views;
        std::string last;
        auto since = std::chrono::steady_clock::now();
        waitUntil(
            [&] {
                const std::string text = readFile(home().windowStateFile());
                const auto now = std::chrono::steady_clock::now();
                if (text != last) {
                    last = text;
                    since = now;
                    return false;
                }
                const double steady = std::chrono::duration<double>(now - since).count();
                views.clear();
                const QJsonDocument state =
                    QJsonDocument::fromJson(QByteArray::fromStdString(text));
                for (const QJsonValue& value : state.object().value("documents").toArray()) {
                    const QJsonObject document = value.toObject();
                    const std::string name =
                        std::filesystem::path(document.value("path").toString().toStdString())
                            .filename()
                            .string();
                    auto& view = views[name];
                    const QJsonObject keys = document.value("view").toObject();
                    for (auto it = keys.begin(); it != keys.end(); ++it)
                        view[it.key().toStdString()] = QJsonDocument(it.value().toObject())
                                                           .toJson(QJsonDocument::Compact)
                                                           .toStdString();
                }
                return steady >= 2.0 && views.size() == documents;
            },
            30);
        return views;
    }

    // Sets the state up in the active window as the user does; false when it did not take.
    void setUp(App& app, const ViewState& state, WindowInfo& window) {
        ASSERT_TRUE(activate(app, window.id)) << app.describe();
        switch (state.view) {
            case View::untouched:
                break;
            case View::dividerDragged: {
                const int left = answerColumnLeft(window);
                ASSERT_GT(left, 0) << screenshot("reopening-no-answer-column", &window);
                const int y = window.client.y + window.client.height / 2;
                input().moveTo({left - 1, y});
                waitFor(0.3);
                input().press();
                for (int step = 1; step <= 18; ++step) {
                    input().moveTo({left - 1 - 5 * step, y});
                    waitFor(0.03);
                }
                waitFor(0.3);
                input().release();
                ASSERT_TRUE(waitUntil([&] { return answerColumnLeft(window) < left - 60; }, 10))
                    << "the divider did not move: " << screenshot("reopening-divider", &window);
                break;
            }
            case View::formattingBarShown:
                chooseFromMenu({"View", "Show Formatting Bar"});
                break;
            case View::lineNumbersHidden:
                chooseFromMenu({"View", "Hide Line Numbers"});
                break;
            case View::statisticsBarHidden:
                chooseFromMenu({"View", "Hide Statistics Bar"});
                break;
            case View::statisticChosen: {
                // The statistics button's menu: Average, the second statistic.
                const int left = answerColumnLeft(window);
                input().click({left - 30, window.client.y + window.client.height - 12});
                ASSERT_TRUE(waitForMenu(x(), window.pid).has_value())
                    << screenshot("reopening-no-statistics-menu");
                input().key("Down", 3);
                input().key("Return");
                closeMenus(x(), input(), window.pid);
                break;
            }
            case View::scrolledToMiddle:
                input().wheel(window.client.at(150, window.client.height / 2), 15);
                break;
            case View::paletteShown:
                chooseFromMenu({"View", "Show Answer Palette"});
                ASSERT_TRUE(app.waitForTitle("Answer Palette", 20)) << app.describe();
                break;
        }
        waitFor(0.8);
        if (const auto now = x().window(window.id)) window = *now;
    }

    // Ctrl+S in the document's window, once its title says it is saved.
    void save(App& app, const Shown& document) {
        const auto window = windowOf(app, document.name);
        ASSERT_TRUE(window && activate(app, window->id)) << app.describe();
        input().key("ctrl+s");
        ASSERT_TRUE(waitUntil([&] {
            const auto now = x().window(window->id);
            return now && now->title.find('*') == std::string::npos;
        })) << where(document)
            << ": not saved: " << app.describe();
    }

    // Every window as it shows now: the documents', their palettes, the Numbers window.
    void takeWhatShows(App& app, std::vector<Shown>& shown, std::optional<Rect>& numbers) {
        for (Shown& document : shown) {
            const auto window = windowOf(app, document.name);
            ASSERT_TRUE(window) << where(document) << ": its window is gone: " << app.describe();
            document.picture = pictureOf(app, *window);
            const auto palette = paletteOf(app, *window);
            document.palette = palette ? std::optional<Rect>(palette->frame) : std::nullopt;
        }
        numbers.reset();
        for (const WindowInfo& w : app.windows())
            if (w.title == "Numbers") numbers = w.frame;
        const auto views = keptViews(shown.size());
        for (Shown& document : shown) {
            const auto found = views.find(document.name);
            document.stored =
                found == views.end() ? std::map<std::string, std::string>{} : found->second;
        }
    }
};

TEST_P(Reopening, LooksTheSame) {
    const TripCase& trip = GetParam();
    std::vector<Shown> shown;
    std::vector<std::string> paths;
    std::vector<ViewState> views;
    for (const ViewState& view :
         trip.largerFont
             ? std::vector<ViewState>(std::begin(kLargerFontViews), std::end(kLargerFontViews))
             : std::vector<ViewState>(std::begin(kViews), std::end(kViews)))
        if (view.keptByTheFile || trip.trip != Trip::saveCloseOpen) views.push_back(view);
    for (const ViewState& view : views) {
        const std::string name = std::string(view.name) + ".numbera";
        shown.push_back({view.name, home().writeDocument(name, documentLines()), name, {}, {}, {}});
        paths.push_back(shown.back().path);
    }
    auto app = launch({paths});
    // Apart, each at the size it opened at.
    for (size_t i = 0; i < shown.size(); ++i) {
        auto window = windowOf(*app, shown[i].name);
        ASSERT_TRUE(window) << app->describe();
        x().moveResize(window->id, {20 + 36 * static_cast<int>(i), 40 + 24 * static_cast<int>(i),
                                    window->client.width, window->client.height});
    }
    waitFor(1.0);
    if (trip.largerFont) {
        activate(*app, windowOf(*app, shown.front().name)->id);
        input().key("ctrl+plus", 2);
        waitFor(1.0);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        auto window = windowOf(*app, shown[i].name);
        ASSERT_TRUE(window) << app->describe();
        ASSERT_NO_FATAL_FAILURE(setUp(*app, views[i], *window)) << where(shown[i]);
    }
    if (!trip.largerFont) {
        activate(*app, windowOf(*app, shown.front().name)->id);
        openNumbersWindow(*app, {640, 300, 620, 420});
    }
    std::optional<Rect> numbers;
    ASSERT_NO_FATAL_FAILURE(takeWhatShows(*app, shown, numbers));
    // What each document stores is what its window shows: its answer column as wide as shown.
    for (const Shown& document : shown) {
        const auto width = document.stored.find("NBAnswerColumnWidth");
        ASSERT_NE(width, document.stored.end()) << where(document) << ": nothing stored";
        EXPECT_EQ(width->second,
                  "{\"i\":\"" + std::to_string(document.picture.answerColumnWidth) + "\"}")
            << where(document) << ": the stored width is not the width shown ("
            << saveScreenshot(document.picture.image, "reopening-width-" + document.state) << ")";
    }
    screenshot(std::string("reopening-") + trip.name + "-before");

    std::unique_ptr<App> after;
    switch (trip.trip) {
        case Trip::kill9:
        case Trip::sigterm:
            // The edited documents come back from their drafts, the others from their files.
            app->process().sendSignal(trip.trip == Trip::kill9 ? SIGKILL : SIGTERM);
            ASSERT_TRUE(app->waitForExit(30)) << app->describe();
            after = launch();
            break;
        case Trip::quitAndRelaunch:
            for (const Shown& document : shown) ASSERT_NO_FATAL_FAILURE(save(*app, document));
            input().key("ctrl+q");
            ASSERT_TRUE(app->waitForExit(60)) << app->describe();
            after = launch();
            break;
        case Trip::saveCloseOpen:
            after = std::move(app);
            for (size_t i = 0; i < shown.size(); ++i) {
                Shown& document = shown[i];
                ASSERT_NO_FATAL_FAILURE(save(*after, document));
                auto window = windowOf(*after, document.name);
                ASSERT_TRUE(window) << after->describe();
                input().key("ctrl+w");
                ASSERT_TRUE(waitUntil([&] { return !x().window(window->id).has_value(); }, 20))
                    << where(document) << ": not closed: " << after->describe();
                if (after->waitForExit(2)) {
                    // It was the last window: the program ended, and the file opens it anew.
                    after = launch({{document.path}});
                } else if (i % 2 == 0) {
                    // File ▸ Open in another document's window.
                    const auto open = windowOf(*after, shown[i == 0 ? shown.size() - 1 : 0].name);
                    ASSERT_TRUE(open && activate(*after, open->id)) << after->describe();
                    input().key("ctrl+o");
                    ASSERT_TRUE(typeIntoFilePanel(*after, document.path))
                        << where(document) << ": no file panel: " << after->describe();
                } else {
                    // Opened from another program (a file manager), the running one shows it.
                    auto opener = launch({{document.path}});
                    EXPECT_TRUE(opener->waitForExit(30)) << opener->describe();
                }
                window = windowOf(*after, document.name);
                ASSERT_TRUE(window) << where(document) << ": not opened: " << after->describe();
                // The file keeps no window's place: the user puts it back where it was.
                x().moveResize(window->id, document.picture.client);
                waitUntil([&] {
                    const auto now = x().window(window->id);
                    return now && now->client.width == document.picture.client.width &&
                           now->client.height == document.picture.client.height;
                });
            }
            break;
    }
    ASSERT_TRUE(after);
    for (const Shown& document : shown)
        ASSERT_TRUE(windowOf(*after, document.name))
            << where(document) << ": its window did not come back: " << after->describe();
    waitFor(1.0);
    std::vector<Shown> again = shown;
    std::optional<Rect> numbersAgain;
    ASSERT_NO_FATAL_FAILURE(takeWhatShows(*after, again, numbersAgain));
    screenshot(std::string("reopening-") + trip.name + "-after");
    const bool relaunched = trip.trip != Trip::saveCloseOpen;
    EXPECT_EQ(numbersAgain.has_value(), numbers.has_value())
        << "Numbers window, trip " << trip.name << ": " << after->describe();
    if (relaunched && numbers && numbersAgain) {
        EXPECT_EQ(numbersAgain->toString(), numbers->toString())
            << "Numbers window, trip " << trip.name << ": not at its place";
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& before = shown[i];
        const Shown& now = again[i];
        EXPECT_EQ(difference(before, now.picture), "") << where(before);
        if (relaunched) {
            EXPECT_EQ(now.picture.frame.toString(), before.picture.frame.toString())
                << where(before) << ": the window is not at its place";
            // The palette belongs to the window's state, not to its file.
            EXPECT_EQ(now.palette.has_value(), before.palette.has_value())
                << where(before) << ": " << after->describe();
            if (now.palette && before.palette) {
                EXPECT_EQ(now.palette->toString(), before.palette->toString())
                    << where(before) << ": the palette is not at its place";
            }
        }
        EXPECT_EQ(now.stored, before.stored) << where(before) << ": the stored view differs";
    }
    EXPECT_TRUE(quitWithoutSaving(*after)) << after->describe();
}

const TripCase kTrips[] = {
    {"save-close-open", Trip::saveCloseOpen, false},
    {"quit-relaunch", Trip::quitAndRelaunch, false},
    {"sigterm-relaunch", Trip::sigterm, false},
    {"kill9-relaunch", Trip::kill9, false},
    {"larger-font-save-close-open", Trip::saveCloseOpen, true},
    {"larger-font-quit-relaunch", Trip::quitAndRelaunch, true},
    {"larger-font-sigterm-relaunch", Trip::sigterm, true},
    {"larger-font-kill9-relaunch", Trip::kill9, true},
};

INSTANTIATE_TEST_SUITE_P(Trips, Reopening, ::testing::ValuesIn(kTrips), CaseName());

}  // namespace
