// The map from pointers in one array, against a node-based map through random assignments,
// erasures, look-ups and clearings, with keys crowded close enough to make long probes and many
// tombstones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "NCPointerMap.h"
#include "TestRandom.h"

namespace {

struct Item {
    alignas(16) int value = 0;
};

TEST(PointerMap, AnswersAsANodeBasedMapThroughRandomChanges) {
    const uint32_t seed = test_random::seed(1217);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](size_t bound) {
        return std::uniform_int_distribution<size_t>(0, bound - 1)(random);
    };
    std::vector<Item> keys(3000), values(50);
    for (int round = 0, rounds = test_random::rounds(20); round < rounds; ++round) {
        NCPointerMap<Item, Item> map;
        std::unordered_map<const Item*, Item*> model;
        // Few keys or many: a small range fills the map near its limit with keys coming and
        // going.
        const size_t range = round % 2 ? keys.size() : 20 + pick(200);
        for (int step = 0; step < 20000; ++step) {
            const Item* key = &keys[pick(range)];
            Item* value = &values[pick(values.size())];
            const size_t kind = pick(100);
            if (kind < 45) {
                map.assign(key, value);
                model[key] = value;
            } else if (kind < 80) {
                ASSERT_EQ(map.erase(key), model.erase(key) == 1) << step;
            } else if (kind < 99) {
                const auto found = model.find(key);
                ASSERT_EQ(map.find(key), found == model.end() ? nullptr : found->second) << step;
                ASSERT_EQ(map.contains(key), found != model.end()) << step;
            } else if (pick(20) == 0) {
                map.clear();
                model.clear();
            } else {
                map.reserve(model.size() + pick(500));
            }
            ASSERT_EQ(map.size(), model.size()) << step;
        }
        for (size_t i = 0; i < range; ++i) {
            const auto found = model.find(&keys[i]);
            ASSERT_EQ(map.find(&keys[i]), found == model.end() ? nullptr : found->second) << i;
        }
    }
}

}  // namespace
