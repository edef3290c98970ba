#include "NBFBlockPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace NBF {

namespace {

constexpr std::size_t kClasses = kNBFLargestPooledBlock / kNBFPooledBlockGranule;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

std::size_t classOf(std::size_t size) {
    return size == 0 ? 0 : (size - 1) / kNBFPooledBlockGranule;
}

// What the process holds for every thread: the chunks (reachable, so that a leak checker does
// not take them for lost) and the free blocks of threads that ended.
struct ThreadLists;

struct Shared {
    std::mutex mutex;
    std::vector<void*> chunks;
    std::size_t reserved = 0;
    // Per class, the lists that ended threads left, each whole: a thread's end hands over its
    // lists without walking them, which after a long document took tens of milliseconds of
    // quitting.
    std::array<std::vector<FreeBlock*>, kClasses> orphans;
    // The running threads' lists, for their counts of bytes in use; what ended threads left
    // in use.
    std::vector<const ThreadLists*> threads;
    int64_t inUseByEndedThreads = 0;
};

Shared& shared() {
    // Never destroyed: blocks are still given back while the process exits.
    static Shared* instance = new Shared();
    return *instance;
}

// Plain data, so that it is there from a thread's first allocation to its very end, objects
// destroyed after the thread's own end included.
struct ThreadLists {
    std::array<FreeBlock*, kClasses> lists;
    char* chunk;
    std::size_t chunkLeft;
    bool ended;
    bool registered;
    // Bytes taken less bytes given back on this thread; written by this thread alone.
    std::atomic<int64_t> inUse;

    void count(int64_t bytes) {
        inUse.store(inUse.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    }
};

thread_local ThreadLists t_lists{};

void push(FreeBlock*& list, void* block) {
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = list;
    list = freed;
}

// Hands a thread's free blocks to the process when the thread ends; from then on that thread
// takes and gives back its blocks under the process's lock.
struct ThreadEnd {
    ThreadEnd() {
        Shared& all = shared();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.threads.push_back(&t_lists);
    }
    void touch() {}
    ~ThreadEnd() {
        Shared& all = shared();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.threads.erase(std::find(all.threads.begin(), all.threads.end(), &t_lists));
        all.inUseByEndedThreads += t_lists.inUse.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < kClasses; ++i) {
            if (!t_lists.lists[i]) continue;
            all.orphans[i].push_back(t_lists.lists[i]);
            t_lists.lists[i] = nullptr;
        }
        t_lists.ended = true;
    }
};

thread_local ThreadEnd t_end;

// A block carved from the thread's chunk; false when the chunk is spent.
void* carve(std::size_t index) {
    const std::size_t bytes = (index + 1) * kNBFPooledBlockGranule;
    if (t_lists.chunkLeft < bytes) return nullptr;
    void* block = t_lists.chunk;
    t_lists.chunk += bytes;
    t_lists.chunkLeft -= bytes;
    return block;
}

// A thread is listed from its first block on, so that its count is in the sum.
void registerThread() {
    t_lists.registered = true;
    t_end.touch();
}

// The thread's chunk first, then the blocks of threads that ended, then a new chunk.
void* refill(std::size_t index) {
    if (void* block = carve(index)) return block;
    Shared& all = shared();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (std::vector<FreeBlock*>& lists = all.orphans[index]; !lists.empty()) {
        FreeBlock* block = lists.back();
        if (t_lists.ended) {
            // An ended thread takes one block at a time, under the lock.
            if (block->next)
                lists.back() = block->next;
            else
                lists.pop_back();
        } else {
            // A running thread takes a whole list.
            lists.pop_back();
            t_lists.lists[index] = block->next;
        }
        return block;
    }
    t_lists.chunk = static_cast<char*>(::operator new(kChunkBytes));
    t_lists.chunkLeft = kChunkBytes;
    all.chunks.push_back(t_lists.chunk);
    all.reserved += kChunkBytes;
    return carve(index);
}

// The first block of a thread, a block of an ended thread and a list run dry take these; kept
// out of line so that the common case below saves and restores no registers.
[[gnu::noinline]] void* allocateSlowly(std::size_t size) {
    if (size > kNBFLargestPooledBlock) return ::operator new(size);
    const std::size_t index = classOf(size);
    if (!t_lists.registered) registerThread();
    const int64_t bytes = static_cast<int64_t>((index + 1) * kNBFPooledBlockGranule);
    if (t_lists.ended) {
        Shared& all = shared();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.inUseByEndedThreads += bytes;
    } else {
        t_lists.count(bytes);
    }
    if (FreeBlock* block = t_lists.lists[index]) {
        t_lists.lists[index] = block->next;
        return block;
    }
    return refill(index);
}

[[gnu::noinline]] void deallocateSlowly(void* block, std::size_t size) {
    if (!block) return;
    if (size > kNBFLargestPooledBlock) {
        ::operator delete(block);
        return;
    }
    const std::size_t index = classOf(size);
    if (!t_lists.registered) registerThread();
    const int64_t bytes = static_cast<int64_t>((index + 1) * kNBFPooledBlockGranule);
    if (t_lists.ended) {
        Shared& all = shared();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.inUseByEndedThreads -= bytes;
        std::vector<FreeBlock*>& lists = all.orphans[index];
        if (lists.empty()) lists.push_back(nullptr);
        push(lists.back(), block);
        return;
    }
    t_lists.count(-bytes);
    push(t_lists.lists[index], block);
}

// A running, registered thread's block of a pooled size: no lock, no call.
bool takesFastPath(std::size_t size) {
    // Size zero wraps around and goes the slow way, as a block of the smallest class.
    return size - 1 < kNBFLargestPooledBlock && t_lists.registered && !t_lists.ended;
}

}  // namespace

void* poolAllocate(std::size_t size) {
    if (takesFastPath(size)) {
        const std::size_t index = classOf(size);
        if (FreeBlock* block = t_lists.lists[index]) {
            t_lists.count(static_cast<int64_t>((index + 1) * kNBFPooledBlockGranule));
            FreeBlock* next = block->next;
            t_lists.lists[index] = next;
            // A list holds blocks given back long ago, scattered and out of the cache: the
            // next block is fetched now, while the caller fills this one, so that the next
            // allocation does not wait for memory to learn the block after it.
            if (next) __builtin_prefetch(next, 1);
            return block;
        }
    }
    return allocateSlowly(size);
}

void poolDeallocate(void* block, std::size_t size) {
    if (block && takesFastPath(size)) {
        const std::size_t index = classOf(size);
        t_lists.count(-static_cast<int64_t>((index + 1) * kNBFPooledBlockGranule));
        push(t_lists.lists[index], block);
        return;
    }
    deallocateSlowly(block, size);
}

std::size_t poolReservedBytes() {
    Shared& all = shared();
    std::lock_guard<std::mutex> lock(all.mutex);
    return all.reserved;
}

std::size_t poolBytesInUse() {
    Shared& all = shared();
    std::lock_guard<std::mutex> lock(all.mutex);
    int64_t inUse = all.inUseByEndedThreads;
    for (const ThreadLists* thread : all.threads)
        inUse += thread->inUse.load(std::memory_order_relaxed);
    // Blocks go from one thread to another: only the sum counts.
    return inUse > 0 ? static_cast<std::size_t>(inUse) : 0;
}

}  // namespace NBF
