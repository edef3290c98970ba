// The vertical extent of every block of a text, in order, kept so that the top of any block and
// the block at any height are found in logarithmic time, and a block's height changes, or blocks
// come and go, without touching the blocks after them. Heights are in the text layout's fixed
// point units (a 64th of a pixel), so that sums are exact.
//
// Each block has the height of its lines and the gap below it (the larger of its bottom margin
// and the next block's top margin); the top of a block is the sum of both over the blocks above
// it. A block whose lines have not been measured yet carries an estimate until it is; a block
// measured before a change that seldom changes a height (new formats, a token's new text) keeps
// its height, marked stale, until it is measured again.
#ifndef NUMBERA_APP_NB_BLOCK_HEIGHT_TREE_H
#define NUMBERA_APP_NB_BLOCK_HEIGHT_TREE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class NBBlockHeightTree {
  public:
    enum class State : uint8_t { estimated, stale, measured };
    struct Block {
        int64_t lines = 0;  // the height of the block's lines
        int64_t gap = 0;    // the space below them, up to the next block
        int64_t width = 0;  // how far its widest line reaches, margins included
        State state = State::estimated;
        // Its layout may hold lines (unset: it holds none). Beside the state, so that a
        // block (one for every line of the text) takes five words, not six.
        bool laidOut = false;
        // For a block of one line, how much narrower the text may get with its line still
        // holding all of it; -1 for a block of more lines, or none.
        int64_t room = -1;
    };

    size_t size() const { return m_count; }
    // `count` blocks of the estimated height each.
    void reset(size_t count, const Block& estimate);
    // Replaces `removed` blocks from `first` on with `inserted` copies of the estimate.
    void replace(size_t first, size_t removed, size_t inserted, const Block& estimate);
    // `count` blocks from `first` on become estimated, their heights kept as estimates; or,
    // those measured, stale.
    void markEstimated(size_t first, size_t count);
    void markStale(size_t first, size_t count);
    // The text got wider (narrower) by `change`: a block of one line that still holds its text
    // keeps its height, and its room follows; every other block becomes estimated. A chunk
    // whose every measured block keeps its height only notes the change: a new width touches
    // none of a long text's blocks one by one.
    void followWidth(int64_t change);
    // Calls `clear` with the number of every block whose layout may hold lines, in order; none
    // holds any afterwards. Of `count` blocks from `first` on, or of all: chunks holding none
    // are passed whole, so that a long stretch of the text costs its chunks, not its blocks.
    template <typename Clear>
    void forgetLaidOut(Clear&& clear) {
        forgetLaidOut(0, m_count, clear);
    }
    template <typename Clear>
    void forgetLaidOut(size_t first, size_t count, Clear&& clear) {
        if (first >= m_count || count == 0) return;
        const size_t end = std::min(m_count, first + std::min(count, m_count - first));
        size_t offset = 0;
        size_t chunk = chunkOf(first, &offset);
        for (size_t index = first - offset; chunk < m_chunks.size() && index < end;
             index += m_chunks[chunk].blocks.size(), ++chunk, offset = 0) {
            Chunk& current = m_chunks[chunk];
            const size_t last = std::min(current.blocks.size(), end - index);
            for (size_t i = offset; current.laidOut > 0 && i < last; ++i) {
                if (!current.blocks[i].laidOut) continue;
                current.blocks[i].laidOut = false;
                --current.laidOut;
                clear(index + i);
            }
        }
    }

    Block block(size_t index) const;
    void setBlock(size_t index, const Block& block);

    // The sum of lines and gaps of the blocks above the block (the size for the end).
    int64_t top(size_t index) const;
    int64_t total() const { return m_total; }
    // The block whose extent, lines and gap below, holds the height (a block of no height
    // holds none): the first for a height above the top, the last for one past the end.
    size_t blockAt(int64_t height) const;
    // The widest block's width (0 without blocks).
    int64_t maximumWidth() const;

    size_t estimatedCount() const { return m_estimated; }
    size_t staleCount() const { return m_stale; }
    // The first estimated (or stale) block at or after `from`; size() when none.
    size_t firstEstimated(size_t from = 0) const;
    size_t firstStale(size_t from = 0) const;

  private:
    struct Chunk {
        std::vector<Block> blocks;
        int64_t sum = 0;
        int64_t widest = 0;
        size_t estimated = 0;
        size_t stale = 0;
        size_t laidOut = 0;
        // Added to the room of every block not estimated (all of one line while it is not 0),
        // and at most the least such room, or below 0 when one of them has none.
        int64_t roomShift = 0;
        int64_t leastRoom = -1;
    };
    static int64_t extent(const Block& block) { return block.lines + block.gap; }
    // The chunk's rooms made whole, its shift 0.
    static void settleRooms(Chunk& chunk);
    static void noteRoom(Chunk& chunk, const Block& block);
    // The chunk holding the block, and the block's place in it.
    size_t chunkOf(size_t index, size_t* offset) const;
    void refresh(Chunk& chunk);
    void rebuildIndex();
    // Fenwick tree over the chunks' sums, point-updated when a block's height changes.
    void addToSum(size_t chunk, int64_t delta);
    int64_t sumBefore(size_t chunk) const;
    // The chunks' block counts, summed the same way, for finding a block by its number.
    int64_t countBefore(size_t chunk) const;
    // The number of chunks whose sum in the tree, from the first, stays within `remaining`;
    // takes their sum from it.
    static size_t descend(const std::vector<int64_t>& tree, int64_t& remaining);
    void splitAndMerge(size_t from, size_t to);
    size_t first(State state, size_t from) const;
    size_t search(State state, size_t from) const;
    void mark(size_t first, size_t count, State to);
    void count(Chunk& chunk, State state, int change);

    // No estimated (stale) block lies before these: the search for the first one starts there,
    // so that asking again and again while the blocks are measured from the top stays cheap.
    size_t& noneBefore(State state) const {
        return state == State::estimated ? m_noEstimatedBefore : m_noStaleBefore;
    }
    void mayLieFrom(State state, size_t index) {
        if (state != State::measured) noneBefore(state) = std::min(noneBefore(state), index);
    }

    std::vector<Chunk> m_chunks;
    mutable size_t m_noEstimatedBefore = 0;
    mutable size_t m_noStaleBefore = 0;
    std::vector<int64_t> m_sumTree;
    std::vector<int64_t> m_countTree;
    size_t m_count = 0;
    size_t m_estimated = 0;
    size_t m_stale = 0;
    int64_t m_total = 0;
};

#endif
