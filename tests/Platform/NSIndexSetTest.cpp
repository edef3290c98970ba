/*
 * Tests NSIndexSet, a set of 64-bit indexes kept as ranges. It covers NSNotFound answers on an
 * empty set, touching ranges merging and removal splitting them, shifts by a signed amount, and
 * reverse enumeration that can stop early. A randomised run compares every step with a std::set
 * model. After each step it also checks that the ranges are no more than the indexes need.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "NSIndexSet.h"
#include "TestRandom.h"

namespace {

TEST(NSIndexSet, EmptySetAnswersNotFound) {
    NSIndexSet set;
    EXPECT_EQ(set.firstIndex(), NSNotFound);
    EXPECT_EQ(set.lastIndex(), NSNotFound);
    EXPECT_EQ(set.indexGreaterThanIndex(3), NSNotFound);
    EXPECT_EQ(set.indexLessThanIndex(3), NSNotFound);
    EXPECT_NE(NSNotFound, NSUIntegerMax);
}

TEST(NSIndexSet, RangesMergeAndSplit) {
    NSIndexSet set;
    set.addIndexesInRange({2, 3});  // 2 3 4
    // Adding 5 right after 2..4 joins them, so ranges() holds {2,4} and {9,1}, and count is 5.
    set.addIndex(5);                // touches: one range 2..5
    set.addIndex(9);
    ASSERT_EQ(set.ranges().size(), 2u);
    EXPECT_EQ(set.ranges()[0], NSMakeRange(2, 4));
    EXPECT_EQ(set.count(), 5u);
    set.removeIndex(3);
    EXPECT_EQ(set.indexes(), (std::vector<uint64_t>{2, 4, 5, 9}));
    EXPECT_EQ(set.indexGreaterThanIndex(5), 9u);
    EXPECT_EQ(set.indexLessThanIndex(4), 2u);
    // Range {3,4} covers 3..6, where only 4 and 5 remain after removing 3, hence 2. {4,2} covers 4
    // and 5, both present. {2,3} covers 2..4 and misses 3.
    EXPECT_EQ(set.countOfIndexesInRange({3, 4}), 2u);
    EXPECT_TRUE(set.containsIndexesInRange({4, 2}));
    EXPECT_FALSE(set.containsIndexesInRange({2, 3}));
}

TEST(NSIndexSet, ShiftMovesAndSwallows) {
    NSIndexSet set{1, 3, 4, 8};
    // Indexes from 3 up move by 2, so 3, 4 and 8 become 5, 6 and 10. 1 lies below the start and
    // stays.
    set.shiftIndexesStartingAtIndex(3, 2);
    EXPECT_EQ(set.indexes(), (std::vector<uint64_t>{1, 5, 6, 10}));
    set.shiftIndexesStartingAtIndex(6, -2);  // 4 and 5 are run over: 5 goes, 6 lands on 4
    EXPECT_EQ(set.indexes(), (std::vector<uint64_t>{1, 4, 8}));
    // From 1 down by 5: 1 and 4 would go below 0 and are dropped, and 8 lands on 3.
    set.shiftIndexesStartingAtIndex(1, -5);  // indexes that would fall below 0 are dropped
    EXPECT_EQ(set.indexes(), (std::vector<uint64_t>{3}));
}

// Random edits against a plain std::set of the same indexes.
TEST(NSIndexSet, BehavesLikeASetOfIndexes) {
    // The seed and the number of rounds come from test_random. SCOPED_TRACE attaches the text
    // needed to rerun this seed to every failure.
    const uint32_t seed = test_random::seed(7);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    NSIndexSet set;
    std::set<uint64_t> model;
    for (int step = 0, steps = test_random::rounds(4000); step < steps; ++step) {
        uint64_t location = random() % 60;
        uint64_t length = random() % 6;
        switch (random() % 4) {
            case 0:
                set.addIndexesInRange({location, length});
                for (uint64_t i = 0; i < length; ++i) model.insert(location + i);
                break;
            case 1:
                set.removeIndexesInRange({location, length});
                for (uint64_t i = 0; i < length; ++i) model.erase(location + i);
                break;
            case 2: {
                int64_t delta = static_cast<int64_t>(random() % 7) - 3;
                set.shiftIndexesStartingAtIndex(location, delta);
                std::set<uint64_t> shifted;
                for (uint64_t i : model) {
                    if (i < location) {
                        // Models a negative shift. An index below location but within -delta of it
                        // is run over and dropped; for example, location 6 with delta -2 drops 4
                        // and 5. An index at or above location that would go below 0 is dropped
                        // too.
                        if (delta < 0 && i + static_cast<uint64_t>(-delta) >= location) continue;
                        shifted.insert(i);
                    } else if (static_cast<int64_t>(i) + delta >= 0) {
                        shifted.insert(static_cast<uint64_t>(static_cast<int64_t>(i) + delta));
                    }
                }
                model = shifted;
                break;
            }
            default:
                ASSERT_EQ(set.containsIndex(location), model.count(location) == 1);
                auto above = model.upper_bound(location);
                ASSERT_EQ(set.indexGreaterThanIndex(location),
                          above == model.end() ? NSNotFound : *above);
        }
        ASSERT_EQ(set.count(), model.size()) << "step " << step;
        ASSERT_EQ(set.indexes(), std::vector<uint64_t>(model.begin(), model.end()));
        // Its ranges are as few as the indexes make: equal to the set of them added one by one.
        NSIndexSet added;
        for (uint64_t i : model) added.addIndex(i);
        ASSERT_EQ(set, added) << "step " << step;
    }
}

TEST(NSIndexSet, EnumerationStops) {
    NSIndexSet set{2, 4, 6, 8};
    std::vector<uint64_t> seen;
    // Walks from the highest index down. Setting stop at 6 ends the walk after that call, so 4 and
    // 2 are never seen.
    set.enumerateIndexesReverse([&](uint64_t index, bool& stop) {
        seen.push_back(index);
        stop = index == 6;
    });
    EXPECT_EQ(seen, (std::vector<uint64_t>{8, 6}));
}

}  // namespace
