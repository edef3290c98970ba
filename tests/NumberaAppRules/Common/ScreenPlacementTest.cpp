// Windows and popups placed wholly on the screen: a frame pushed inside the screen's area,
// and a popup beside its anchor that flips to the left where the right has no room.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "NBScreenPlacement.h"
#include "TestRandom.h"

namespace {

const NBScreenRect kScreen{0, 0, 1280, 800};

}  // namespace

TEST(ScreenPlacement, FramesArePushedInsideTheArea) {
    struct Case {
        NBScreenRect frame;
        NBScreenRect placed;
    };
    const Case cases[] = {
        {{100, 100, 640, 480}, {100, 100, 640, 480}},  // inside: unchanged
        {{-18, 50, 200, 40}, {0, 50, 200, 40}},        // past the left edge
        {{100, 275, 560, 640}, {100, 160, 560, 640}},  // past the bottom
        {{900, 700, 640, 480}, {640, 320, 640, 480}},  // past the right and the bottom
        {{100, 100, 1400, 900}, {0, 0, 1280, 800}},    // larger than the screen: shrunk
        {{0, -30, 300, 200}, {0, 0, 300, 200}},        // above the top
    };
    for (const Case& c : cases) EXPECT_EQ(rectPlacedInside(c.frame, kScreen), c.placed);
    // A second screen to the right keeps its own origin.
    EXPECT_EQ(rectPlacedInside({2500, 100, 400, 300}, {1280, 0, 1024, 768}),
              (NBScreenRect{1904, 100, 400, 300}));
    // Without an area nothing moves.
    EXPECT_EQ(rectPlacedInside({-5, -5, 10, 10}, {}), (NBScreenRect{-5, -5, 10, 10}));
}

TEST(ScreenPlacement, APopupFlipsToTheLeftWhereTheRightHasNoRoom) {
    // Room on the right: it opens there, its pointer level with the anchor.
    NBPopupPlacement right = popupPlacementBesideAnchor(600, 300, 200, 120, 32, kScreen);
    EXPECT_FALSE(right.pointsRight);
    EXPECT_EQ(right.frame, (NBScreenRect{600, 268, 200, 120}));
    // A window as wide as the screen: the anchor is near the right edge, so it flips.
    NBPopupPlacement flipped = popupPlacementBesideAnchor(1275, 300, 200, 120, 32, kScreen);
    EXPECT_TRUE(flipped.pointsRight);
    EXPECT_EQ(flipped.frame, (NBScreenRect{1075, 268, 200, 120}));
    // Near the bottom it rises to stay on the screen.
    NBPopupPlacement low = popupPlacementBesideAnchor(600, 790, 200, 120, 32, kScreen);
    EXPECT_EQ(low.frame, (NBScreenRect{600, 680, 200, 120}));
}

TEST(ScreenPlacement, NewWindowsAreCentredThenCascadedFromTheActiveOne) {
    // The first window: centred.
    EXPECT_EQ(cascadedFrame(nullptr, 700, 500, {}, kScreen, 30),
              (NBScreenRect{290, 150, 700, 500}));
    // The next: one step down and right of the active window.
    const NBScreenRect active{290, 150, 700, 500};
    EXPECT_EQ(cascadedFrame(&active, 700, 500, {active}, kScreen, 30),
              (NBScreenRect{320, 180, 700, 500}));
    // At the bottom the cascade starts again at the top, keeping its step right.
    const NBScreenRect low{400, 290, 700, 500};
    EXPECT_EQ(cascadedFrame(&low, 700, 500, {low}, kScreen, 30), (NBScreenRect{430, 0, 700, 500}));
    // At the right edge, again at the left.
    const NBScreenRect right{570, 100, 700, 500};
    EXPECT_EQ(cascadedFrame(&right, 700, 500, {right}, kScreen, 30),
              (NBScreenRect{0, 130, 700, 500}));
    // A place another window has is passed over.
    EXPECT_EQ(cascadedFrame(&active, 700, 500, {active, {320, 180, 600, 400}}, kScreen, 30),
              (NBScreenRect{350, 210, 700, 500}));
}

// Windows opened one after another, each from the last or from a random one of them, of random
// sizes on random screens: each lies inside the area, none lies exactly over another while the
// area has room for a cascade of them all, and each next one lies one step down and right of
// the one it came from wherever that place is free and on the area.
TEST(ScreenPlacement, CascadedWindowsStayOnTheAreaAndNeverCoverEachOther) {
    const uint32_t seed = test_random::seed(6503);
    std::mt19937 random(seed);
    for (int round = 0; round < test_random::rounds(400); ++round) {
        std::uniform_int_distribution<int> side(600, 2600), small(0, 400);
        const NBScreenRect area{small(random) - 200, small(random), side(random),
                                side(random) * 2 / 3};
        const int step = 20 + small(random) % 20;
        const int width = std::min(area.width, 300 + small(random) * 2);
        const int height = std::min(area.height, 200 + small(random));
        const int windows = 2 + small(random) % 12;
        std::vector<NBScreenRect> placed;
        for (int i = 0; i < windows; ++i) {
            const NBScreenRect* from =
                placed.empty()
                    ? nullptr
                    : &placed[i % 3 == 0 ? small(random) % placed.size() : placed.size() - 1];
            const NBScreenRect frame = cascadedFrame(from, width, height, placed, area, step);
            SCOPED_TRACE(test_random::reproduction(seed) + ", round " + std::to_string(round) +
                         ", window " + std::to_string(i));
            EXPECT_EQ(rectPlacedInside(frame, area), frame);
            const int columns = (area.width - width) / step + 1;
            const int rows = (area.height - height) / step + 1;
            if (static_cast<int>(placed.size()) < std::min(columns, rows)) {
                for (const NBScreenRect& other : placed)
                    EXPECT_FALSE(other.x == frame.x && other.y == frame.y);
            }
            // Where one step down and right of the window it came from is free and on the
            // area, the new window goes there.
            if (from) {
                const NBScreenRect next{from->x + step, from->y + step, width, height};
                const bool free = std::none_of(placed.begin(), placed.end(), [&](const auto& o) {
                    return o.x == next.x && o.y == next.y;
                });
                if (free && rectPlacedInside(next, area) == next) {
                    EXPECT_EQ(frame, next);
                }
            }
            placed.push_back(frame);
        }
    }
}
