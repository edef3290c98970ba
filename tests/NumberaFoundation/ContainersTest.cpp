/*
 * Exercises the foundation's containers through their C calls: arrays, dictionaries, queues,
 * stacks, a dictionary whose keys match in any letter case unless told otherwise, and a map from
 * index ranges to values. Items are small integers turned into pointers and compared by identity,
 * while keys are strings built fresh for each call, so every lookup can only succeed by comparing
 * contents. Each test creates its container, drives it and releases it itself. The range map ends
 * with a randomized check against a plain vector edited the same way, seeded through test_random
 * so a failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "NBFArray.h"
#include "NBFCaseInsensitiveDictionary.h"
#include "NBFDictionary.h"
#include "NBFIndexRangeMap.h"
#include "NBFQueue.h"
#include "NBFStack.h"
#include "TestRandom.h"

namespace {

// Turns a small integer into a distinct pointer so that what comes back can be checked by
// identity; these pointers are never dereferenced here.
void* item(intptr_t n) { return reinterpret_cast<void*>(n); }

NBF::Ref<NBF::String> str(const char* text) {
    // adopt takes over the reference the create call returns, so the Ref holds the one count this
    // code owns and releases it when it goes out of scope.
    return NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF8(text));
}

TEST(NBFArray, EditsAndOutOfRangeAccess) {
    NBFArrayRef array = NBFArrayCreate();
    void* items[] = {item(1), item(2), item(3)};
    NBFArrayAddItems(array, items, 3);
    // Traced: [1,2,3], then 9 inserted at 1 gives [1,9,2,3], then removal at 3 gives [1,9,2].
    NBFArrayInsertItemAtIndex(array, 1, item(9));
    NBFArrayRemoveItemAtIndex(array, 3);
    ASSERT_EQ(NBFArrayCount(array), 3);
    EXPECT_EQ(NBFArrayGetItemAtIndex(array, 1), item(9));
    EXPECT_EQ(NBFArrayGetItemAtIndex(array, 2), item(2));
    // Outside the array: null, and nothing changes.
    EXPECT_EQ(NBFArrayGetItemAtIndex(array, 3), nullptr);
    EXPECT_EQ(NBFArrayGetItemAtIndex(array, -1), nullptr);
    // Removing or setting at index 7 of a three-item array must leave it untouched, which the
    // count below confirms.
    NBFArrayRemoveItemAtIndex(array, 7);
    NBFArraySetItemAtIndex(array, 7, item(5));
    EXPECT_EQ(NBFArrayCount(array), 3);

    // Adding an array to itself appends its own three items once, giving [1,9,2,1,9,2]; removing
    // from 1 with length NBFRangeLengthMax runs to the end and leaves only item(1).
    NBFArrayAddItemsFromArray(array, array);
    EXPECT_EQ(NBFArrayCount(array), 6);
    NBFArrayRemoveItemsInRange(array, {1, NBFRangeLengthMax});
    EXPECT_EQ(NBFArrayCount(array), 1);
    EXPECT_EQ(NBFArrayCount(nullptr), 0);
    NBFArrayRelease(array);
}

TEST(NBFDictionary, KeysAreComparedByValueAndRetained) {
    NBFDictionaryRef dictionary = NBFDictionaryCreate();
    {
        auto key = str("total");
        NBFDictionarySetValue(dictionary, item(1), key.get());
        // One count is the Ref's and one the dictionary's; once the Ref dies at the brace, the
        // dictionary's count alone keeps the key alive for the lookups below.
        EXPECT_EQ(key->retainCount(), 2);
    }
    EXPECT_EQ(NBFDictionaryGetValue(dictionary, str("total").get()), item(1));
    // A different string object with the same contents replaces the value rather than adding a
    // key, so the count stays 1; "Total" differs in case and finds nothing.
    NBFDictionarySetValue(dictionary, item(2), str("total").get());
    EXPECT_EQ(NBFDictionaryGetCount(dictionary), 1);
    EXPECT_EQ(NBFDictionaryGetValue(dictionary, str("total").get()), item(2));
    EXPECT_EQ(NBFDictionaryGetValue(dictionary, str("Total").get()), nullptr);
    NBFDictionaryRemoveValue(dictionary, str("total").get());
    EXPECT_EQ(NBFDictionaryGetCount(dictionary), 0);
    NBFDictionaryRelease(dictionary);
}

TEST(NBFQueue, BothEndsAndContents) {
    NBFQueueRef queue = NBFQueueCreate();
    EXPECT_EQ(NBFQueueGet(queue), nullptr);
    for (intptr_t i = 1; i <= 5; ++i) NBFQueuePut(queue, item(i));
    // Look and LookTail read without removing; GetTail and Get then take 5 and 1 off, leaving 2,
    // 3, 4.
    EXPECT_EQ(NBFQueueLook(queue), item(1));
    EXPECT_EQ(NBFQueueLookTail(queue), item(5));
    EXPECT_EQ(NBFQueueGetTail(queue), item(5));
    EXPECT_EQ(NBFQueueGet(queue), item(1));

    void* buffer[8] = {};
    // Copies from the tail toward the head (4, 3, 2) and returns how many it wrote, not the
    // buffer's capacity.
    ASSERT_EQ(NBFQueueLookContentsTail(queue, buffer, 8), 3u);
    EXPECT_EQ(buffer[0], item(4));
    EXPECT_EQ(buffer[2], item(2));
    // Capped by the capacity of 2: copies 2 and 3 from the head and returns 2.
    ASSERT_EQ(NBFQueueLookContents(queue, buffer, 2), 2u);
    EXPECT_EQ(buffer[1], item(3));
    ASSERT_EQ(NBFQueueGetContents(queue, buffer, 8), 3u);
    EXPECT_TRUE(NBFQueueIsEmpty(queue));
    EXPECT_EQ(NBFQueueGetTail(queue), nullptr);
    NBFQueueFree(queue);
}

TEST(NBFStack, SpillsIntoASecondBucketAndBack) {
    NBFStackRef stack = NBFStackCreate();
    for (intptr_t i = 1; i <= 65; ++i) NBFStackPush(stack, item(i));
    // After 65 pushes the top bucket is no longer the first; popping all of them back checks
    // last-in-first-out order across that change, and an empty stack answers null.
    EXPECT_NE(stack->top, stack->first);
    EXPECT_EQ(NBFStackLook(stack), item(65));
    for (intptr_t i = 65; i >= 1; --i) {
        ASSERT_EQ(NBFStackLook(stack), item(i));
        ASSERT_EQ(NBFStackPop(stack), item(i));
    }
    EXPECT_TRUE(NBFStackIsEmpty(stack));
    EXPECT_EQ(NBFStackPop(stack), nullptr);
    EXPECT_EQ(NBFStackLook(stack), nullptr);
    NBFStackFree(stack);
}

TEST(NBFStack, LookAtAFullOlderBucketAfterPoppingAcrossTheBoundary) {
    NBFStackRef stack = NBFStackCreateBucketed(2);
    for (intptr_t i = 1; i <= 3; ++i) NBFStackPush(stack, item(i));
    EXPECT_EQ(NBFStackPop(stack), item(3));  // top bucket is now empty but still allocated
    // With the top bucket emptied but kept, Look must find item 2 in the older bucket below it
    // rather than answer null.
    EXPECT_EQ(NBFStackLook(stack), item(2));
    EXPECT_EQ(NBFStackPop(stack), item(2));
    NBFStackFree(stack);
}

// Gives each test a fresh dictionary; set and get wrap their keys in temporary strings, and
// setting null removes a key.
class CaseInsensitiveDictionaryTest : public ::testing::Test {
  protected:
    void SetUp() override { dictionary = NBFCaseInsensitiveDictionaryCreate(); }
    void TearDown() override { NBFCaseInsensitiveDictionaryRelease(dictionary); }
    void set(const char* key, void* value, bool caseSensitive = false) {
        NBFCaseInsensitiveDictionarySetItemForKey(dictionary, value, str(key).get(), caseSensitive);
    }
    void* get(const char* key) {
        return NBFCaseInsensitiveDictionaryGetItemForKey(dictionary, str(key).get());
    }
    NBFCaseInsensitiveDictionaryRef dictionary = nullptr;
};

TEST_F(CaseInsensitiveDictionaryTest, SoleKeyIsFoundInAnyCase) {
    set("Total", item(1));
    EXPECT_EQ(get("TOTAL"), item(1));
    EXPECT_EQ(get("total"), item(1));
    // Starts true so the test shows the call clearing it: the stored key is "Total", so a match
    // through the lowercase form is not exact.
    bool exact = true;
    auto key = str("total");
    EXPECT_EQ(NBFCaseInsensitiveDictionaryFindItemForKeyAndLowercaseKey(dictionary, key.get(),
                                                                        key.get(), &exact),
              item(1));
    EXPECT_FALSE(exact);
}

TEST_F(CaseInsensitiveDictionaryTest, SecondKeyOfTheSameLowercaseFormSplitsThem) {
    set("Total", item(1));
    set("total", item(2));
    // Two keys with one lowercase form are found only in their exact case, and "TOTAL" matches
    // neither.
    EXPECT_EQ(get("Total"), item(1));
    EXPECT_EQ(get("total"), item(2));
    EXPECT_EQ(get("TOTAL"), nullptr);
    EXPECT_EQ(NBFCaseInsensitiveDictionaryCount(dictionary), 2);

    set("total", nullptr);  // removal gives Total back its case-insensitivity
    EXPECT_EQ(get("TOTAL"), item(1));
    EXPECT_EQ(NBFCaseInsensitiveDictionaryCount(dictionary), 1);
}

TEST_F(CaseInsensitiveDictionaryTest, RemovalNeedsTheStoredLetterCase) {
    set("Total", item(1));
    set("TOTAL", nullptr);
    // Removal under "TOTAL" does nothing, because only the stored spelling "Total" names the key.
    EXPECT_EQ(get("total"), item(1));
    set("Total", nullptr);
    EXPECT_EQ(get("total"), nullptr);
    EXPECT_EQ(NBFCaseInsensitiveDictionaryCount(dictionary), 0);
}

TEST_F(CaseInsensitiveDictionaryTest, ReplacementReportsTheOldItem) {
    set("km", item(1));
    void* replaced = nullptr;
    // The out-parameter receives the item being replaced; the key stays case-insensitive, so "KM"
    // finds the new item.
    NBFCaseInsensitiveDictionarySetItemForKeyObserveReplacement(dictionary, item(2),
                                                                str("km").get(), false, &replaced);
    EXPECT_EQ(replaced, item(1));
    EXPECT_EQ(get("KM"), item(2));
}

TEST_F(CaseInsensitiveDictionaryTest, CaseSensitiveKeysNeedTheirExactCase) {
    set("Pa", item(1), true);
    EXPECT_EQ(get("Pa"), item(1));
    EXPECT_EQ(get("pa"), nullptr);
    // Dropping the flag makes the sole key case-insensitive again.
    set("Pa", item(1), false);
    EXPECT_EQ(get("PA"), item(1));
}

TEST_F(CaseInsensitiveDictionaryTest, ClearingTheFlagKeepsASharedKeyExact) {
    set("Mb", item(1), true);
    set("mb", item(2));
    set("Mb", item(1), false);  // two nodes share "mb": neither may sit in the lowercase map
    // Both keys stay reachable by their exact spelling only, even though "Mb" is no longer flagged
    // case-sensitive.
    EXPECT_EQ(get("Mb"), item(1));
    EXPECT_EQ(get("mb"), item(2));
    EXPECT_EQ(get("MB"), nullptr);
    // The caller releases the returned array.
    NBFArrayRef all = NBFCaseInsensitiveDictionaryGetAllItems(dictionary);
    EXPECT_EQ(NBFArrayCount(all), 2);
    NBFArrayRelease(all);
}

// Every value handed to the deallocator, in order; the test that installs it clears it first.
std::vector<void*> deallocated;
void recordDeallocation(void* value) { deallocated.push_back(value); }

TEST(NBFIndexRangeMap, SetsValuesOverRanges) {
    NBFIndexRangeMapRef map = NBFIndexRangeMapCreate();
    NBFIndexRangeMapSetValueForRange(map, item(0xA), {5, 3});
    // {5, 3} covers indexes 5, 6 and 7, so 4 and 8 stay unset and read as null.
    EXPECT_EQ(NBFIndexRangeMapGetValueForIndex(map, 4), nullptr);
    EXPECT_EQ(NBFIndexRangeMapGetValueForIndex(map, 5), item(0xA));
    EXPECT_EQ(NBFIndexRangeMapGetValueForIndex(map, 7), item(0xA));
    EXPECT_EQ(NBFIndexRangeMapGetValueForIndex(map, 8), nullptr);

    NBFIndexRangeMapSetValueForRange(map, item(0xB), {6, NBFRangeLengthMax});
    // B from 6 to the end leaves A only at 5, so A's one range is {5, 1} and B's length is
    // reported as NBFRangeLengthMax.
    EXPECT_EQ(NBFIndexRangeMapGetValueForIndex(map, 5), item(0xA));
    EXPECT_EQ(NBFIndexRangeMapGetValueForIndex(map, 1000000), item(0xB));

    NBFRange ranges[4];
    ASSERT_EQ(NBFIndexRangeMapFindRangesForValue(map, item(0xA), ranges, 4), 1);
    EXPECT_EQ(ranges[0].location, 5);
    EXPECT_EQ(ranges[0].length, 1);
    ASSERT_EQ(NBFIndexRangeMapFindRangesForValue(map, item(0xB), ranges, 4), 1);
    EXPECT_EQ(ranges[0].length, NBFRangeLengthMax);
    EXPECT_EQ(NBFIndexRangeMapGetCountOfUniqueValues(map), 2);
    NBFIndexRangeMapRelease(map);
}

TEST(NBFIndexRangeMap, InnerRangeRestoresTheValueAroundIt) {
    NBFIndexRangeMapRef map = NBFIndexRangeMapCreate();
    NBFIndexRangeMapSetValueForRange(map, item(0xA), {0, NBFRangeLengthMax});
    NBFIndexRangeMapSetValueForRange(map, item(0xB), {10, 5});
    // B inside A splits A into [0, 10) and [15, end), hence the two ranges found for A.
    EXPECT_EQ(NBFIndexRangeMapGetValueForIndex(map, 9), item(0xA));
    EXPECT_EQ(NBFIndexRangeMapGetValueForIndex(map, 12), item(0xB));
    EXPECT_EQ(NBFIndexRangeMapGetValueForIndex(map, 15), item(0xA));
    NBFRange ranges[4];
    EXPECT_EQ(NBFIndexRangeMapFindRangesForValue(map, item(0xA), ranges, 4), 2);
    NBFIndexRangeMapRelease(map);
}

TEST(NBFIndexRangeMap, LastInstanceGoesToTheDeallocator) {
    deallocated.clear();
    NBFIndexRangeMapRef map = NBFIndexRangeMapCreate();
    NBFIndexRangeMapSetDeallocator(map, recordDeallocation);
    NBFIndexRangeMapSetValueForRange(map, item(0xA), {2, 4});
    NBFIndexRangeMapSetValueForRange(map, item(0xB), {0, NBFRangeLengthMax});
    // B covering the whole space removes A's last index, so A is deallocated exactly once.
    EXPECT_EQ(deallocated, std::vector<void*>{item(0xA)});
    EXPECT_EQ(NBFIndexRangeMapGetCountOfUniqueValues(map), 1);

    NBFIndexRangeMapAddValueInstance(map, item(0xB));  // held elsewhere too
    // The extra instance of B keeps Clear from deallocating it; removing that instance then drops
    // the last one and deallocates it.
    NBFIndexRangeMapClear(map);
    EXPECT_EQ(deallocated.size(), 1u);
    NBFIndexRangeMapRemoveValueInstance(map, item(0xB));
    EXPECT_EQ(deallocated.back(), item(0xB));
    EXPECT_EQ(NBFIndexRangeMapGetValueForIndex(map, 3), nullptr);

    NBFIndexRangeMapSetValueForRange(map, item(0xC), {1, 1});
    NBFIndexRangeMapRelease(map);
    // Release deallocates values still held, here C.
    EXPECT_EQ(deallocated.back(), item(0xC));
}

TEST(NBFIndexRangeMap, WholeSpaceLeavesOneBoundary) {
    NBFIndexRangeMapRef map = NBFIndexRangeMapCreate();
    NBFIndexRangeMapSetValueForRange(map, item(0xA), {3, 4});
    NBFIndexRangeMapSetValueForRange(map, item(0xB), {0, NBFRangeLengthMax});
    NBFRange ranges[4];
    ASSERT_EQ(NBFIndexRangeMapFindRangesForValue(map, item(0xB), ranges, 4), 1);
    EXPECT_EQ(ranges[0].location, 0);
    EXPECT_EQ(ranges[0].length, NBFRangeLengthMax);
    // Print writes to standard output, so it is captured; the open-ended segment from 0 shows as
    // "0+ => ".
    testing::internal::CaptureStdout();
    NBFIndexRangeMapPrint(map);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("0+ => "), std::string::npos) << printed;
    NBFIndexRangeMapRelease(map);
}

// Indexes inserted and removed are applied lazily (the boundaries after them move in a tree of
// moves): every answer matches a plain list of the values by index, edited alike. Drawn from
// `kinds` values: few make values of many segments, many make values of one segment each, whose
// start the map keeps apart from a list, and values going from one segment to several and back.
// Each shift inserts or removes a run of 1 up to `longestRun` indexes at once.
void shiftsAnswerAsAListEditedAlike(uint32_t defaultSeed, int kinds, int longestRun = 1) {
    const uint32_t seed = test_random::seed(defaultSeed);
    // On failure, the trace prints how to rerun with this seed; rounds scales the default of 3000
    // steps.
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    NBFIndexRangeMapRef map = NBFIndexRangeMapCreate();
    // The model never shrinks below 60 entries, because removal appends as many as it erases, so
    // every picked location or index (below 50, runs of at most 8) falls inside it.
    std::vector<void*> values(60, nullptr);  // by index; past the end, `beyond`
    void* beyond = nullptr;
    auto valueAt = [&](size_t index) { return index < values.size() ? values[index] : beyond; };
    for (int step = 0, steps = test_random::rounds(3000); step < steps; ++step) {
        const int kind = pick(10);
        std::string what;
        if (kind < 3) {
            // A quarter of the sets run to the end of the index space, which makes the value the
            // model's `beyond`.
            const int location = pick(50), length = pick(4) == 0 ? NBFRangeLengthMax : 1 + pick(6);
            void* value = item(1 + pick(kinds));
            what = "set " + std::to_string(location) + "+" + std::to_string(length);
            NBFIndexRangeMapSetValueForRange(map, value, {location, length});
            const size_t end = length == NBFRangeLengthMax ? values.size()
                                                           : static_cast<size_t>(location + length);
            while (values.size() < end) values.push_back(beyond);
            for (size_t i = static_cast<size_t>(location); i < end; ++i) values[i] = value;
            if (length == NBFRangeLengthMax) beyond = value;
        } else if (kind < 7 && values.size() < 120) {
            // Inserted indexes join the segment above them.
            const int index = pick(50), run = 1 + pick(longestRun);
            what = "insert " + std::to_string(run) + " at " + std::to_string(index);
            NBFIndexRangeMapShiftIndexes(map, index, run);
            // Example: inserting 2 at 10 when index 9 holds A makes 10 and 11 hold A, and the old
            // entry at 10 moves to 12.
            values.insert(values.begin() + index, static_cast<size_t>(run),
                          values[index > 0 ? index - 1 : 0]);
        } else {
            const int index = pick(50), run = 1 + pick(longestRun);
            what = "remove " + std::to_string(run) + " at " + std::to_string(index);
            NBFIndexRangeMapShiftIndexes(map, index, -run);
            values.erase(values.begin() + index, values.begin() + index + run);
            // Indexes shifted down from past the end take the open-ended tail value, so the model
            // refills its end with `beyond`.
            values.insert(values.end(), static_cast<size_t>(run), beyond);
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        std::set<void*> distinct;
        // Checks one index past the model's end too, where `beyond` stands for every higher index.
        for (size_t i = 0; i <= values.size(); ++i) {
            ASSERT_EQ(NBFIndexRangeMapGetValueForIndex(map, static_cast<int32_t>(i)), valueAt(i))
                << "index " << i;
            if (valueAt(i)) distinct.insert(valueAt(i));
        }
        ASSERT_EQ(NBFIndexRangeMapGetCountOfUniqueValues(map),
                  static_cast<int32_t>(distinct.size()));
        // Each value's ranges cover exactly the indexes holding it.
        for (void* value : distinct) {
            NBFRange ranges[200];
            const int32_t found = NBFIndexRangeMapFindRangesForValue(map, value, ranges, 200);
            std::set<size_t> covered;
            for (int32_t r = 0; r < found; ++r) {
                // An open-ended range is counted up to size + 1, matching `holding`, which also
                // runs through index size.
                const size_t end = ranges[r].length == NBFRangeLengthMax
                                       ? values.size() + 1
                                       : static_cast<size_t>(NBFRangeEnd(ranges[r]));
                for (size_t i = static_cast<size_t>(ranges[r].location); i < end; ++i)
                    covered.insert(i);
            }
            std::set<size_t> holding;
            for (size_t i = 0; i <= values.size(); ++i)
                if (valueAt(i) == value) holding.insert(i);
            ASSERT_EQ(covered, holding);
        }
    }
    NBFIndexRangeMapRelease(map);
}

TEST(NBFIndexRangeMap, ShiftsAnswerAsAListEditedAlike) {
    // Five distinct values recur across many segments; the forty-value run below mostly gives each
    // value one segment.
    shiftsAnswerAsAListEditedAlike(20261211, 5);
}

TEST(NBFIndexRangeMap, ValuesOfOneSegmentEachShiftAsAListEditedAlike) {
    shiftsAnswerAsAListEditedAlike(20261214, 40);
}

// Runs of indexes inserted and removed in one shift, within a segment, across several, and
// taking whole segments away.
TEST(NBFIndexRangeMap, RunsOfIndexesShiftAsAListEditedAlike) {
    // Runs of up to 8 indexes per shift, first with few values and then with many.
    shiftsAnswerAsAListEditedAlike(20261215, 5, 8);
    shiftsAnswerAsAListEditedAlike(20261216, 40, 8);
}

}  // namespace
