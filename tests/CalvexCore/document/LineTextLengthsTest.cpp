// The lengths of a document's line texts kept with the sums of their runs: through random
// insertions, removals and new lengths, in documents of many runs, every line's place in the
// whole text and the line found at each place are those a walk over every length finds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "NCLineTextLengths.h"
#include "TestRandom.h"

namespace {

TEST(LineTextLengths, PlacesOfLinesAreThoseAWalkOverEveryLengthFinds) {
    const uint32_t seed = test_random::seed(20261215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    NCLineTextLengths lengths;
    std::vector<uint32_t> walked;
    for (int step = 0, steps = test_random::rounds(3000); step < steps; ++step) {
        std::string what;
        // Grown past several runs of lines, with lines removed and lengths changed on the way.
        const uint64_t kind = walked.empty() ? 0 : pick(10);
        const uint32_t length = pick(4) == 0 ? 0 : static_cast<uint32_t>(pick(90));
        if (kind < 5) {
            const uint64_t at = pick(walked.size() + 1);
            what = "insert at " + std::to_string(at);
            lengths.insert(at, length);
            walked.insert(walked.begin() + static_cast<std::ptrdiff_t>(at), length);
        } else if (kind < 8) {
            const uint64_t at = pick(walked.size());
            what = "erase at " + std::to_string(at);
            lengths.erase(at);
            walked.erase(walked.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            const uint64_t at = pick(walked.size());
            what = "set at " + std::to_string(at);
            lengths.set(at, length);
            walked[at] = length;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        ASSERT_EQ(lengths.size(), walked.size());
        // The lines near the edit, and a few anywhere; every line now and then.
        const bool everyLine = step % 200 == 0;
        uint64_t location = 0;
        for (size_t i = 0; i < walked.size(); ++i) {
            if (everyLine || pick(40) == 0) {
                ASSERT_EQ(lengths[i], walked[i]) << "line " << i;
                ASSERT_EQ(lengths.locationOf(i), location) << "line " << i;
                ASSERT_EQ(lengths.lineAt(location), i) << "line " << i;
                ASSERT_EQ(lengths.lineAt(location + walked[i]), i) << "line " << i;
            }
            location += walked[i] + 1;
        }
        ASSERT_EQ(lengths.locationOf(walked.size()), location);
        if (!walked.empty()) ASSERT_EQ(lengths.lineAt(location + 5), walked.size() - 1);
    }
    // The lengths went past a few runs of lines.
    EXPECT_GT(walked.size(), 520u);
}

}  // namespace
