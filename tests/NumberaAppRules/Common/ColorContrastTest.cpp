// Readable colours: contrast ratios as the accessibility guidelines compute them, and the
// counterpart of any colour on any dark text area reaching the ratio readable text needs.
#include <gtest/gtest.h>

#include <random>

#include "NBColorContrast.h"
#include "TestRandom.h"

namespace {

NBRGBColor rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

TEST(ColorContrast, RatiosAreThoseOfTheGuidelines) {
    const struct {
        NBRGBColor a, b;
        double ratio;
    } rows[] = {
        {rgb(0, 0, 0), rgb(255, 255, 255), 21.0},
        {rgb(255, 255, 255), rgb(255, 255, 255), 1.0},
        {rgb(118, 118, 118), rgb(255, 255, 255), 4.54},  // the lightest grey readable on white
        {rgb(255, 0, 0), rgb(255, 255, 255), 4.0},
        {rgb(0, 0, 255), rgb(0, 0, 0), 2.44},
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(NBContrastRatio(row.a, row.b), row.ratio, 0.01);
        EXPECT_NEAR(NBContrastRatio(row.b, row.a), row.ratio, 0.01);
    }
}

TEST(ColorContrast, AReadableColourStaysAsItIs) {
    const NBRGBColor black = rgb(0, 0, 0), white = rgb(255, 255, 255);
    EXPECT_EQ(NBReadableCounterpart(white, black), white);
    EXPECT_EQ(NBReadableCounterpart(rgb(255, 200, 0), rgb(32, 33, 36)), rgb(255, 200, 0));
}

TEST(ColorContrast, ADarkBlueOnADarkAreaLightensKeepingItsHue) {
    const NBRGBColor darkBlue{0.1, 0.31, 0.63}, area = rgb(32, 33, 36);
    ASSERT_LT(NBContrastRatio(darkBlue, area), NBReadableContrastRatio);
    const NBRGBColor readable = NBReadableCounterpart(darkBlue, area);
    EXPECT_GE(NBContrastRatio(readable, area), NBReadableContrastRatio);
    // Just enough: a little darker would not do.
    EXPECT_LT(NBContrastRatio(readable, area), NBReadableContrastRatio + 0.05);
    // Still blue: blue above green above red, as before.
    EXPECT_GT(readable.blue, readable.green);
    EXPECT_GT(readable.green, readable.red);
}

// Any colour on any text area a dark desktop gives (luminance up to that of the lightest grey
// white text is readable on) has a counterpart readable there; on a light area, any colour has
// one readable there too.
TEST(ColorContrast, EveryColourHasAReadableCounterpartOnEveryDarkArea) {
    const uint32_t seed = test_random::seed(4102);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> component(0, 1);
    const int rounds = test_random::rounds(20000);
    for (int round = 0; round < rounds; ++round) {
        const NBRGBColor color{component(random), component(random), component(random)};
        NBRGBColor area{component(random), component(random), component(random)};
        const bool dark = round % 2 == 0;
        const double luminance = NBRelativeLuminance(area);
        if (dark ? luminance > 0.18 : luminance < 0.4) continue;
        const NBRGBColor readable = NBReadableCounterpart(color, area);
        ASSERT_GE(NBContrastRatio(readable, area), NBReadableContrastRatio)
            << "colour " << color.red << " " << color.green << " " << color.blue << " on "
            << area.red << " " << area.green << " " << area.blue << "; "
            << test_random::reproduction(seed);
        for (double c : {readable.red, readable.green, readable.blue}) {
            ASSERT_GE(c, 0.0);
            ASSERT_LE(c, 1.0);
        }
    }
}

}  // namespace
