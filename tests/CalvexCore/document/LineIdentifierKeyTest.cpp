// The owner maps of line variables are keyed by identifier keys and apply values in their
// order: the keys must order lines exactly as their identifier strings do.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "NCLine.h"

namespace {

// A number of a random digit count, so that short and long numbers, and numbers one begins
// with, meet often.
uint64_t randomNumber(std::mt19937_64& random) {
    const int digits = std::uniform_int_distribution<int>(1, 20)(random);
    uint64_t number = std::uniform_int_distribution<uint64_t>(1, 9)(random);
    for (int i = 1; i < digits; ++i) {
        const uint64_t digit = std::uniform_int_distribution<uint64_t>(0, 9)(random);
        if (number > (UINT64_MAX - digit) / 10) break;
        number = number * 10 + digit;
    }
    // A prefix of itself now and then: "12" against "123".
    if (random() % 4 == 0) number /= 10;
    return number;
}

TEST(LineIdentifierKeyTest, NumbersCompareAsTheirDecimalTextOverRandomPairs) {
    std::mt19937_64 random(20261214);
    for (int round = 0; round < 200000; ++round) {
        const uint64_t a = randomNumber(random);
        const uint64_t b = random() % 3 == 0 ? a : randomNumber(random);
        const auto keyOrder = NCLineIdentifierKey::ofNumber(a) <=> NCLineIdentifierKey::ofNumber(b);
        const auto textOrder = std::to_string(a) <=> std::to_string(b);
        ASSERT_EQ(keyOrder, textOrder) << a << " against " << b;
    }
    for (uint64_t edge : {uint64_t{0}, uint64_t{9}, uint64_t{10}, UINT64_MAX, UINT64_MAX - 1})
        for (uint64_t other : {uint64_t{0}, uint64_t{1}, uint64_t{18446744073709551}, UINT64_MAX})
            EXPECT_EQ(NCLineIdentifierKey::ofNumber(edge) <=> NCLineIdentifierKey::ofNumber(other),
                      std::to_string(edge) <=> std::to_string(other))
                << edge << " against " << other;
}

TEST(LineIdentifierKeyTest, LinesSortByKeyAsByUniqueIdentifier) {
    // Lines made in a row; in a fresh process their numbers gain digits among them.
    std::vector<std::shared_ptr<NCLine>> lines;
    for (int i = 0; i < 1200; ++i) lines.push_back(std::make_shared<NCLine>());
    std::mt19937 random(74);
    std::shuffle(lines.begin(), lines.end(), random);
    std::vector<std::shared_ptr<NCLine>> byKey = lines;
    std::vector<std::shared_ptr<NCLine>> byIdentifier = lines;
    std::sort(byKey.begin(), byKey.end(),
              [](const auto& a, const auto& b) { return a->identifierKey() < b->identifierKey(); });
    std::sort(byIdentifier.begin(), byIdentifier.end(), [](const auto& a, const auto& b) {
        return a->uniqueIdentifier() < b->uniqueIdentifier();
    });
    EXPECT_EQ(byKey, byIdentifier);
    for (size_t i = 1; i < byKey.size(); ++i)
        EXPECT_NE(byKey[i - 1]->identifierKey(), byKey[i]->identifierKey());
}

}  // namespace
