// Small blocks for the foundation's many short-lived objects: every line evaluated makes and
// drops dozens of tokens, analysis nodes, tree nodes, values and numbers. A pass takes its
// blocks from the pool and gives them back, so a line costs a few list operations instead of
// a trip through the general heap per object, and a block carries no heap header.
//
// Each thread keeps its own free lists, one per size class of 16 bytes up to
// kNBFLargestPooledBlock, filled from chunks taken from the heap. A block may be given back on
// any thread: it joins that thread's lists. A thread that ends hands its free blocks to the
// process for the next thread that runs short. Chunks are kept, reachable, for the process's
// life; a block larger than the largest class goes to the heap and back.
#ifndef NUMBERA_FOUNDATION_NBF_BLOCK_POOL_H
#define NUMBERA_FOUNDATION_NBF_BLOCK_POOL_H

#include <cstddef>
#include <new>

namespace NBF {

constexpr std::size_t kNBFPooledBlockGranule = 16;
constexpr std::size_t kNBFLargestPooledBlock = 256;

// A block of at least `size` bytes, aligned for any object of up to 16-byte alignment.
void* poolAllocate(std::size_t size);
// Gives back a block from poolAllocate with the size it was asked for; null does nothing.
void poolDeallocate(void* block, std::size_t size);

// Bytes of chunks the pool has taken from the heap, over all threads, and the bytes of the
// blocks handed out of them and not given back: what the heap holds for the pool less what
// waits in its free lists (for tests and benches).
std::size_t poolReservedBytes();
std::size_t poolBytesInUse();

// Classes whose objects come from the pool. Address-sanitised builds use the heap directly,
// so that the sanitiser still sees every object's use, overrun and leak; so do builds with
// NUMBERA_HEAP_OBJECTS defined, so that a heap profiler tells each object's allocation apart.
struct PoolAllocated {
#if defined(__SANITIZE_ADDRESS__) || defined(NUMBERA_HEAP_OBJECTS)
    static constexpr bool kUsesPool = false;
#else
    static constexpr bool kUsesPool = true;
    static void* operator new(std::size_t size) { return poolAllocate(size); }
    static void operator delete(void* block, std::size_t size) { poolDeallocate(block, size); }
#endif
};

// For the small vectors every token and node holds (its basic tokens, a group's children):
// their buffers come from the pool as the objects do.
template <typename T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t count) {
        if constexpr (!PoolAllocated::kUsesPool)
            return static_cast<T*>(::operator new(count * sizeof(T)));
        else
            return static_cast<T*>(poolAllocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) {
        if constexpr (!PoolAllocated::kUsesPool)
            ::operator delete(block);
        else
            poolDeallocate(block, count * sizeof(T));
    }
    friend bool operator==(const PoolAllocator&, const PoolAllocator&) { return true; }
};

}  // namespace NBF

#endif
