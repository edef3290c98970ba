// The desktop's own dark palette, delivered as desktops deliver it: KDE's colour scheme in
// kdeglobals with the session naming KDE, and GNOME's dark preference in GTK's settings with
// the session naming GNOME (through the GTK platform theme). The window turns dark, and every
// line number (the current line's among them) and every answer reads with the contrast the
// accessibility guidelines ask (4.5:1) on what it is drawn on, measured in the window's pixels.
#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <map>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

struct Delivery {
    const char* name;
    // Writes the desktop's settings into the user's configuration folder.
    void (*configure)(const std::string& configFolder);
    std::map<std::string, std::string> environment;
};

std::ostream& operator<<(std::ostream& out, const Delivery& d) { return out << d.name; }

void writeBreezeDark(const std::string& config) {
    std::ofstream(config + "/kdeglobals") << "[Colors:Button]\nBackgroundNormal=49,54,59\n"
                                             "ForegroundNormal=252,252,252\n"
                                             "[Colors:View]\nBackgroundNormal=27,30,32\n"
                                             "ForegroundNormal=252,252,252\n"
                                             "ForegroundInactive=161,169,177\n"
                                             "[Colors:Window]\nBackgroundNormal=32,35,38\n"
                                             "ForegroundNormal=252,252,252\n"
                                             "ForegroundInactive=161,169,177\n"
                                             "[Colors:Selection]\nBackgroundNormal=61,174,233\n"
                                             "ForegroundNormal=252,252,252\n";
}

void writeGtkDarkPreference(const std::string& config) {
    std::filesystem::create_directories(config + "/gtk-3.0");
    std::ofstream(config + "/gtk-3.0/settings.ini")
        << "[Settings]\ngtk-application-prefer-dark-theme=1\n";
}

const Delivery kDeliveries[] = {
    {"KDEColourScheme",
     writeBreezeDark,
     {{"XDG_CURRENT_DESKTOP", "KDE"}, {"KDE_SESSION_VERSION", "5"}}},
    {"GNOMEDarkPreference", writeGtkDarkPreference, {{"XDG_CURRENT_DESKTOP", "GNOME"}}},
};

// The bands of a strip that hold drawn text, and the best contrast of each on the strip's
// own colour behind it (the most common colour of the band's first column).
std::vector<double> textBandContrasts(const QImage& strip, QColor* background) {
    std::vector<double> bands;
    double best = 0;
    int gap = 99;
    for (int y = 0; y < strip.height(); ++y) {
        const QColor behind = strip.pixelColor(0, y);
        if (y == strip.height() / 2 && background) *background = behind;
        double row = 1;
        for (int x = 0; x < strip.width(); ++x)
            row = std::max(row, contrastRatio(strip.pixelColor(x, y), behind));
        if (row > 1.6) {
            best = std::max(best, row);
            gap = 0;
        } else if (++gap == 3 && best > 0) {
            bands.push_back(best);
            best = 0;
        }
    }
    if (best > 0) bands.push_back(best);
    return bands;
}

class DesktopPalette : public NumberaDesktopTest, public ::testing::WithParamInterface<Delivery> {};

TEST_P(DesktopPalette, TheWindowIsDarkAndItsNumbersAndAnswersRead) {
    const Delivery& delivery = GetParam();
    home().setSettledUser();
    home().setSetting("NBNumberLineVisible", "true");
    delivery.configure(home().configFolder());
    const std::string path =
        home().writeDocument("dark.numbera", {"12 * 3", "7 / 8", "100 km in mi", "2 ^ 10"});
    auto app = launch({{path}, delivery.environment});
    WindowInfo window = placedWindow(*app, "dark.numbera", {60, 60, 700, 400});
    // The second line is current.
    input().key("ctrl+Home");
    input().key("Down");
    waitFor(0.8);
    const std::string picture =
        screenshot(std::string("desktop-palette-") + delivery.name, &window);

    const Rect& c = window.client;
    // A strip of four texts, one a line, dark behind them and each readable there.
    const auto checkStrip = [&](const Rect& area, const std::string& what) {
        QColor behind;
        const std::vector<double> bands = textBandContrasts(x().capture(area), &behind);
        EXPECT_LT(behind.lightness(), 100)
            << what << " are not on a dark column: " << behind.name().toStdString() << " in "
            << picture;
        ASSERT_GE(bands.size(), 4u) << what << " seen in " << picture;
        for (size_t line = 0; line < 4; ++line)
            EXPECT_GE(bands[line], 4.5) << what << ", line " << line + 1 << " in " << picture;
    };
    // The line numbers: the first pixels of the client area, below the menu bar.
    checkStrip(Rect{c.x + 1, c.y + 26, 22, 170}, "the line numbers");
    // The answers: the column's middle, clear of the divider and the scroll bar.
    checkStrip(Rect{c.x + c.width * 62 / 100, c.y + 26, c.width * 30 / 100, 170}, "the answers");

    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopPalette, ::testing::ValuesIn(kDeliveries), CaseName());

}  // namespace
