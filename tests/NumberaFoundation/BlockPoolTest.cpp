// The foundation's block pool: blocks of every size class that never overlap and keep what is
// written into them, blocks given back on another thread than the one that took them, and the
// free blocks of a thread that ended taken up by the next thread instead of new memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "NBFBlockPool.h"

namespace {

struct Taken {
    unsigned char* block;
    size_t size;
    unsigned char mark;
};

void fill(const Taken& taken) { std::memset(taken.block, taken.mark, taken.size); }

bool intact(const Taken& taken) {
    return std::all_of(taken.block, taken.block + taken.size,
                       [&](unsigned char byte) { return byte == taken.mark; });
}

TEST(BlockPoolTest, BlocksKeepTheirContentsAndNeverOverlap) {
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> sizes(1, NBF::kNBFLargestPooledBlock + 64);
    std::vector<Taken> held;
    for (int round = 0; round < 20000; ++round) {
        if (!held.empty() && random() % 3 == 0) {
            const size_t at = random() % held.size();
            ASSERT_TRUE(intact(held[at])) << "round " << round << ", size " << held[at].size;
            NBF::poolDeallocate(held[at].block, held[at].size);
            held[at] = held.back();
            held.pop_back();
            continue;
        }
        const size_t size = sizes(random);
        Taken taken{static_cast<unsigned char*>(NBF::poolAllocate(size)), size,
                    static_cast<unsigned char>(round)};
        ASSERT_EQ(reinterpret_cast<uintptr_t>(taken.block) % 16, 0u) << size;
        fill(taken);
        held.push_back(taken);
    }
    std::sort(held.begin(), held.end(),
              [](const Taken& a, const Taken& b) { return a.block < b.block; });
    for (size_t i = 0; i + 1 < held.size(); ++i)
        EXPECT_LE(held[i].block + held[i].size, held[i + 1].block);
    for (const Taken& taken : held) {
        EXPECT_TRUE(intact(taken));
        NBF::poolDeallocate(taken.block, taken.size);
    }
    NBF::poolDeallocate(nullptr, 32);
}

TEST(BlockPoolTest, BlocksCrossThreads) {
    std::vector<void*> blocks;
    std::thread maker([&] {
        for (int i = 0; i < 5000; ++i) blocks.push_back(NBF::poolAllocate(48));
    });
    maker.join();
    // Given back here, they serve this thread's next blocks of the class: no new memory.
    for (void* block : blocks) NBF::poolDeallocate(block, 48);
    const size_t reserved = NBF::poolReservedBytes();
    std::vector<Taken> again;
    for (int i = 0; i < 5000; ++i)
        again.push_back({static_cast<unsigned char*>(NBF::poolAllocate(48)), 48,
                         static_cast<unsigned char>(i)});
    for (const Taken& taken : again) fill(taken);
    EXPECT_EQ(NBF::poolReservedBytes(), reserved);
    for (const Taken& taken : again) {
        EXPECT_TRUE(intact(taken));
        NBF::poolDeallocate(taken.block, taken.size);
    }
}

// Takes `count` blocks of `size` bytes on the calling thread and gives them back; `between`
// runs while the thread holds them.
void takeAndGiveBack(int count, size_t size, const std::function<void()>& between = {}) {
    std::vector<void*> blocks;
    for (int i = 0; i < count; ++i) blocks.push_back(NBF::poolAllocate(size));
    if (between) between();
    for (void* block : blocks) NBF::poolDeallocate(block, size);
}

TEST(BlockPoolTest, AnEndedThreadsBlocksServeTheNext) {
    std::thread([] { takeAndGiveBack(20000, 208); }).join();
    const size_t reserved = NBF::poolReservedBytes();
    std::thread([] { takeAndGiveBack(20000, 208); }).join();
    // The second thread may start a chunk of its own for a first block, no more.
    EXPECT_LE(NBF::poolReservedBytes(), reserved + 64 * 1024);
}

// Threads that end at once each leave a list of their own; every list serves later threads
// before the pool takes more memory.
TEST(BlockPoolTest, TheBlocksOfSeveralEndedThreadsAllServe) {
    std::barrier allocated(2);
    auto holdTogether = [&allocated] {
        takeAndGiveBack(20000, 176, [&allocated] { allocated.arrive_and_wait(); });
    };
    std::thread first(holdTogether), second(holdTogether);
    first.join();
    second.join();
    const size_t reserved = NBF::poolReservedBytes();
    std::thread([] { takeAndGiveBack(40000, 176); }).join();
    EXPECT_LE(NBF::poolReservedBytes(), reserved + 64 * 1024);
}

// The bytes a block of the given size counts: its class's, the smallest for an empty block,
// none for a block the heap serves.
size_t countedBytes(size_t size) {
    if (size > NBF::kNBFLargestPooledBlock) return 0;
    const size_t granule = NBF::kNBFPooledBlockGranule;
    return size == 0 ? granule : (size + granule - 1) / granule * granule;
}

// Random sizes at the edges of the classes (empty, one byte either side of a class's end,
// past the largest class), taken and given back in random order on this thread and on
// another: the pool's count after every step is what the classes alone say.
TEST(BlockPoolTest, RandomTakingAndGivingBackKeepsTheCount) {
    std::mt19937 random(11);
    const size_t granule = NBF::kNBFPooledBlockGranule;
    auto size = [&]() -> size_t {
        const size_t at = random() % (NBF::kNBFLargestPooledBlock / granule + 2) * granule;
        switch (random() % 4) {
            case 0:
                return at;
            case 1:
                return at + 1;
            case 2:
                return at > 0 ? at - 1 : 0;
            default:
                return random() % (NBF::kNBFLargestPooledBlock + 64);
        }
    };
    const size_t before = NBF::poolBytesInUse();
    size_t expected = before;
    std::vector<Taken> held;
    for (int round = 0; round < 20000; ++round) {
        if (!held.empty() && random() % 2 == 0) {
            const size_t at = random() % held.size();
            const Taken taken = held[at];
            held[at] = held.back();
            held.pop_back();
            ASSERT_TRUE(taken.size == 0 || intact(taken)) << "round " << round;
            if (random() % 8 == 0)
                std::thread([&] { NBF::poolDeallocate(taken.block, taken.size); }).join();
            else
                NBF::poolDeallocate(taken.block, taken.size);
            expected -= countedBytes(taken.size);
        } else {
            const size_t wanted = size();
            Taken taken{static_cast<unsigned char*>(NBF::poolAllocate(wanted)), wanted,
                        static_cast<unsigned char>(round)};
            ASSERT_NE(taken.block, nullptr);
            fill(taken);
            held.push_back(taken);
            expected += countedBytes(wanted);
        }
        ASSERT_EQ(NBF::poolBytesInUse(), expected) << "round " << round;
    }
    for (const Taken& taken : held) NBF::poolDeallocate(taken.block, taken.size);
    EXPECT_EQ(NBF::poolBytesInUse(), before);
}

// What the pool counts as in use follows the blocks, wherever they are given back.
TEST(BlockPoolTest, BytesInUseFollowTheBlocks) {
    const size_t before = NBF::poolBytesInUse();
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) blocks.push_back(NBF::poolAllocate(40));
    EXPECT_EQ(NBF::poolBytesInUse(), before + 1000 * 48);
    std::thread([&] {
        for (void* block : blocks) NBF::poolDeallocate(block, 40);
    }).join();
    EXPECT_EQ(NBF::poolBytesInUse(), before);
    EXPECT_LE(NBF::poolBytesInUse(), NBF::poolReservedBytes());
}

}  // namespace
