// The colour scheme on a dark desktop: every colour the text is drawn in has a counterpart of
// readable contrast (4.5:1) on a dark text area — the scheme as it ships, and a scheme the user
// picked in the preferences — while on a light area the scheme's own colours are kept.
#include "AppTestFixture.h"
#include "NBColorContrast.h"
#include "NBColorManager.h"
#include "NBInterfaceHelpers.h"
#include "NSColor.h"

namespace {

// Token types and subtypes of every colour the text is drawn in: numbers, operators, words,
// units, functions, constants, variables, the fixed orange, brackets, comments, headings,
// labels, and types without a colour of their own.
const std::pair<int32_t, int32_t> kTokenTypes[] = {{1, 0},  {2, 0},  {15, 0}, {4, 0}, {5, 0},
                                                   {6, 0},  {7, 0},  {10, 0}, {8, 0}, {11, 0},
                                                   {12, 0}, {12, 3}, {12, 4}, {0, 0}, {99, 0}};
// Text areas of dark desktop themes.
const QColor kDarkAreas[] = {QColor(0, 0, 0),          QColor(0x1e, 0x1e, 0x1e),
                             QColor(0x20, 0x21, 0x24), QColor(0x2b, 0x2b, 0x2b),
                             QColor(0x31, 0x36, 0x3b), QColor(0x3c, 0x3f, 0x41),
                             QColor(0x45, 0x45, 0x45), QColor(0x23, 0x1f, 0x3a)};

double ratio(const QColor& a, const QColor& b) {
    return NBContrastRatio({a.redF(), a.greenF(), a.blueF()}, {b.redF(), b.greenF(), b.blueF()});
}

class DarkScheme : public AppTest {};

TEST_F(DarkScheme, EveryColourOfTheShippedSchemeIsReadableOnDarkAreas) {
    launch();
    for (const QColor& area : kDarkAreas) {
        for (const auto& [type, subtype] : kTokenTypes)
            EXPECT_GE(ratio(NBSyntaxColorForTokenType(type, subtype, area), area), 4.5)
                << "type " << type << "." << subtype << " on " << area.name().toStdString();
        EXPECT_GE(ratio(NBSyntaxHeadingMarkerColor(area), area), 4.5) << area.name().toStdString();
    }
    // On a light area the scheme is as it ships: numbers in their dark blue.
    EXPECT_EQ(NBSyntaxColorForTokenType(1, 0, Qt::white), QColor::fromRgbF(0.1f, 0.31f, 0.63f));
}

TEST_F(DarkScheme, ColoursTheUserPickedGetReadableCounterpartsToo) {
    launch();
    // The darkest and the most saturated picks, then greys of every level.
    std::vector<QColor> picks = {Qt::black,       Qt::blue, Qt::darkBlue,
                                 Qt::darkMagenta, Qt::red,  QColor(0x40, 0x00, 0x80)};
    for (int grey = 0; grey <= 255; grey += 15) picks.emplace_back(grey, grey, grey);
    for (const QColor& pick : picks) {
        NBColorManager::sharedInstance().setColor(
            NSColor::colorWithCalibratedRed(pick.redF(), pick.greenF(), pick.blueF(), 1.0),
            u"NBNumbersSyntaxColor", true);
        for (const QColor& area : kDarkAreas)
            EXPECT_GE(ratio(NBSyntaxColorForTokenType(1, 0, area), area), 4.5)
                << pick.name().toStdString() << " on " << area.name().toStdString();
    }
}

}  // namespace
