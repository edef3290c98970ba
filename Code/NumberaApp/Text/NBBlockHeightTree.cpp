/*
 * Keeps the blocks in a vector of chunks, each caching its sum of extents, widest width, counts of
 * estimated, stale and laid-out blocks, and least room, with two Fenwick trees over the chunks:
 * one of extents, one of block counts. A lookup by block number or by height descends the count or
 * sum tree to a chunk, then walks that chunk's blocks. A change to one block updates its chunk and
 * the sum tree in place, while inserting or removing blocks may re-cut nearby chunks and rebuilds
 * both trees. Width changes wait in each chunk's room shift, which settleRooms must apply before
 * blocks are moved or their rooms compared.
 */
#include "NBBlockHeightTree.h"

#include <algorithm>

namespace {

// Blocks are kept in chunks of about this many: a chunk is searched block by block, the chunks
// through the tree over them.
constexpr size_t kChunkSize = 256;
// Chunks changed by replace are re-cut once their size falls outside 64 to 512 blocks.
constexpr size_t kLargestChunk = 2 * kChunkSize;
constexpr size_t kSmallestChunk = kChunkSize / 4;

// The lowest set bit of i, by two's complement: 12 (binary 1100) gives 4, so Fenwick node 12
// covers chunks 9 to 12.
size_t lowestBit(size_t i) { return i & (~i + 1); }

}  // namespace

// Full chunks of 256 and a shorter last one: 600 blocks give chunks of 256, 256 and 88. A count of
// 0 leaves no chunks at all.
void NBBlockHeightTree::reset(size_t count, const Block& estimate) {
    m_chunks.clear();
    m_noEstimatedBefore = 0;
    m_noStaleBefore = 0;
    for (size_t done = 0; done < count; done += kChunkSize) {
        Chunk chunk;
        chunk.blocks.assign(std::min(kChunkSize, count - done), estimate);
        refresh(chunk);
        m_chunks.push_back(std::move(chunk));
    }
    rebuildIndex();
}

// Estimated blocks never receive a shift (followWidth passes them by), so only the others take it.
void NBBlockHeightTree::settleRooms(Chunk& chunk) {
    if (chunk.roomShift == 0) return;
    for (Block& block : chunk.blocks)
        if (block.state != State::estimated) block.room += chunk.roomShift;
    chunk.leastRoom += chunk.roomShift;
    chunk.roomShift = 0;
}

// leastRoom only drops here: a block whose room grows, or that becomes estimated, leaves it as a
// lower bound, which only makes followWidth walk the chunk sooner.
void NBBlockHeightTree::noteRoom(Chunk& chunk, const Block& block) {
    if (block.state != State::estimated) chunk.leastRoom = std::min(chunk.leastRoom, block.room);
}

// Settling first lets leastRoom be rebuilt from stored rooms with a shift of 0. The Fenwick trees
// and tree-wide totals are left as they are, so callers follow with rebuildIndex.
void NBBlockHeightTree::refresh(Chunk& chunk) {
    settleRooms(chunk);
    chunk.leastRoom = INT64_MAX;
    for (const Block& block : chunk.blocks) noteRoom(chunk, block);
    chunk.sum = 0;
    chunk.widest = 0;
    chunk.estimated = 0;
    chunk.stale = 0;
    chunk.laidOut = 0;
    for (const Block& block : chunk.blocks) {
        if (block.laidOut) ++chunk.laidOut;
        chunk.sum += extent(block);
        chunk.widest = std::max(chunk.widest, block.width);
        if (block.state == State::estimated) ++chunk.estimated;
        if (block.state == State::stale) ++chunk.stale;
    }
}

// One pass builds both trees. Every node that reports into node i has a smaller number, so i is
// complete when it passes its total to its parent i + lowestBit(i). With chunk sums 5, 7, 2, node
// 1 is 5, node 2 is 12, node 3 is 2.
void NBBlockHeightTree::rebuildIndex() {
    const size_t chunks = m_chunks.size();
    m_sumTree.assign(chunks + 1, 0);
    m_countTree.assign(chunks + 1, 0);
    m_count = 0;
    m_estimated = 0;
    m_stale = 0;
    m_total = 0;
    for (size_t i = 1; i <= chunks; ++i) {
        const Chunk& chunk = m_chunks[i - 1];
        m_sumTree[i] += chunk.sum;
        m_countTree[i] += static_cast<int64_t>(chunk.blocks.size());
        const size_t parent = i + lowestBit(i);
        if (parent <= chunks) {
            m_sumTree[parent] += m_sumTree[i];
            m_countTree[parent] += m_countTree[i];
        }
        m_count += chunk.blocks.size();
        m_estimated += chunk.estimated;
        m_stale += chunk.stale;
        m_total += chunk.sum;
    }
}

// Node chunk+1 holds this chunk; each step up reaches the next node whose range covers it.
void NBBlockHeightTree::addToSum(size_t chunk, int64_t delta) {
    for (size_t i = chunk + 1; i < m_sumTree.size(); i += lowestBit(i)) m_sumTree[i] += delta;
}

// With sums 5, 7, 2, sumBefore(2) reads node 2 alone (12), and sumBefore(3) reads node 3 then node
// 2 (14).
int64_t NBBlockHeightTree::sumBefore(size_t chunk) const {
    int64_t sum = 0;
    for (size_t i = chunk; i > 0; i -= lowestBit(i)) sum += m_sumTree[i];
    return sum;
}

size_t NBBlockHeightTree::descend(const std::vector<int64_t>& tree, int64_t& remaining) {
    // Down the tree from its largest power of two: each step passes a run of chunks whose sum
    // is at most what remains.
    size_t position = 0;
    // The largest power of two below tree.size(): with 5 chunks (size 6) it is 4.
    size_t step = 1;
    while (step * 2 < tree.size()) step *= 2;
    for (; step > 0; step /= 2) {
        // Passing a node whose sum equals what remains makes a number that lands exactly on a
        // chunk's start resolve to that chunk. With chunks of 256 and 256, index 256 passes node 1
        // and gives chunk 1, offset 0.
        if (position + step < tree.size() && tree[position + step] <= remaining) {
            position += step;
            remaining -= tree[position];
        }
    }
    return position;
}

int64_t NBBlockHeightTree::countBefore(size_t chunk) const {
    int64_t count = 0;
    for (size_t i = chunk; i > 0; i -= lowestBit(i)) count += m_countTree[i];
    return count;
}

size_t NBBlockHeightTree::chunkOf(size_t index, size_t* offset) const {
    // The last chunk that starts at or before the block.
    int64_t remaining = static_cast<int64_t>(index);
    // For an index equal to size() every chunk is passed and the result is m_chunks.size(); top
    // and replace test for that case first.
    const size_t chunk = descend(m_countTree, remaining);
    *offset = static_cast<size_t>(remaining);
    return chunk;
}

// Being const, it adds the pending shift to the copy instead of settling.
NBBlockHeightTree::Block NBBlockHeightTree::block(size_t index) const {
    size_t offset = 0;
    const size_t chunk = chunkOf(index, &offset);
    Block block = m_chunks[chunk].blocks[offset];
    if (block.state != State::estimated) block.room += m_chunks[chunk].roomShift;
    return block;
}

// Settling makes the stored rooms absolute, so the new room is stored as given. `narrower` is
// taken before `kept` is overwritten: only when the widest block shrinks does the chunk need a
// rescan.
void NBBlockHeightTree::setBlock(size_t index, const Block& block) {
    size_t offset = 0;
    const size_t at = chunkOf(index, &offset);
    Chunk& chunk = m_chunks[at];
    settleRooms(chunk);
    noteRoom(chunk, block);
    Block& kept = chunk.blocks[offset];
    const int64_t delta = extent(block) - extent(kept);
    const bool narrower = kept.width == chunk.widest && block.width < kept.width;
    if (kept.state != block.state) {
        count(chunk, kept.state, -1);
        count(chunk, block.state, 1);
        // A block turning estimated or stale may lie before the remembered bound, which is pulled
        // back to it.
        mayLieFrom(block.state, index);
    }
    if (kept.laidOut != block.laidOut) chunk.laidOut += block.laidOut ? 1 : -1;
    kept = block;
    chunk.sum += delta;
    m_total += delta;
    // Only the sum tree changes; the count tree stays, since the number of blocks does.
    if (delta != 0) addToSum(at, delta);
    if (block.width > chunk.widest) chunk.widest = block.width;
    if (narrower) {
        chunk.widest = 0;
        for (const Block& other : chunk.blocks) chunk.widest = std::max(chunk.widest, other.width);
    }
}

// With chunks of 256, index 300 is chunk 1 offset 44: the first chunk's sum plus the extents of
// blocks 256 to 299.
int64_t NBBlockHeightTree::top(size_t index) const {
    if (index >= m_count) return m_total;
    size_t offset = 0;
    const size_t chunk = chunkOf(index, &offset);
    int64_t sum = sumBefore(chunk);
    const std::vector<Block>& blocks = m_chunks[chunk].blocks;
    for (size_t i = 0; i < offset; ++i) sum += extent(blocks[i]);
    return sum;
}

// The `<` test gives a height exactly at a block's bottom to the next block. With extents 10, 0,
// 5, height 10 passes the first two and gives block 2.
size_t NBBlockHeightTree::blockAt(int64_t height) const {
    if (m_count == 0 || height < 0) return 0;
    if (height >= m_total) return m_count - 1;
    // The chunks wholly above the height, then the blocks of the chunk it falls in.
    int64_t remaining = height;
    const size_t position = descend(m_sumTree, remaining);
    if (position >= m_chunks.size()) return m_count - 1;
    size_t index = static_cast<size_t>(countBefore(position));
    for (const Block& block : m_chunks[position].blocks) {
        if (remaining < extent(block)) return index;
        remaining -= extent(block);
        ++index;
    }
    return std::min(index, m_count - 1);
}

// Cost grows with the number of chunks, not blocks.
int64_t NBBlockHeightTree::maximumWidth() const {
    int64_t widest = 0;
    for (const Chunk& chunk : m_chunks) widest = std::max(widest, chunk.widest);
    return widest;
}

void NBBlockHeightTree::count(Chunk& chunk, State state, int change) {
    if (state == State::estimated) {
        chunk.estimated += change;
        m_estimated += change;
    } else if (state == State::stale) {
        chunk.stale += change;
        m_stale += change;
    }
}

size_t NBBlockHeightTree::first(State state, size_t from) const {
    if ((state == State::estimated ? m_estimated : m_stale) == 0 || from >= m_count) return m_count;
    // When `from` is at or before the bound, the search from the bound finds the first such block
    // overall, so it becomes the new bound. A later `from` says nothing about the blocks before
    // it, and the bound stays.
    const bool fromBound = from <= noneBefore(state);
    const size_t found = search(state, std::max(from, noneBefore(state)));
    if (fromBound) noneBefore(state) = found;
    return found;
}

size_t NBBlockHeightTree::search(State state, size_t from) const {
    if (from >= m_count) return m_count;
    size_t offset = 0;
    size_t chunk = chunkOf(from, &offset);
    // The number of the chunk's first block. Chunks holding none of the state are stepped over by
    // their size.
    size_t index = from - offset;
    for (; chunk < m_chunks.size(); ++chunk, offset = 0) {
        const Chunk& current = m_chunks[chunk];
        if ((state == State::estimated ? current.estimated : current.stale) > 0) {
            for (size_t i = offset; i < current.blocks.size(); ++i)
                if (current.blocks[i].state == state) return index + i;
        }
        index += current.blocks.size();
    }
    return m_count;
}

size_t NBBlockHeightTree::firstEstimated(size_t from) const {
    return first(State::estimated, from);
}

size_t NBBlockHeightTree::firstStale(size_t from) const { return first(State::stale, from); }

void NBBlockHeightTree::mark(size_t first, size_t count, State to) {
    if (first >= m_count || count == 0) return;
    // The bound is lowered before any block changes. A range past the end stops at the last chunk.
    // A block made estimated keeps its lines and gap as the estimate.
    mayLieFrom(to, first);
    size_t offset = 0;
    for (size_t chunk = chunkOf(first, &offset); chunk < m_chunks.size() && count > 0;
         ++chunk, offset = 0) {
        Chunk& current = m_chunks[chunk];
        // A block made estimated keeps its room whole.
        settleRooms(current);
        for (; offset < current.blocks.size() && count > 0; ++offset, --count) {
            Block& block = current.blocks[offset];
            // Only a measured block goes stale; any block can become estimated.
            const bool changes = to == State::estimated ? block.state != State::estimated
                                                        : block.state == State::measured;
            if (!changes) continue;
            // `this->` is needed because the parameter `count` hides the member.
            this->count(current, block.state, -1);
            block.state = to;
            this->count(current, to, 1);
        }
    }
}

void NBBlockHeightTree::followWidth(int64_t change) {
    size_t index = 0;
    for (Chunk& chunk : m_chunks) {
        // Every block estimated, or every measured one still holding its line: nothing to walk.
        if (chunk.estimated == chunk.blocks.size() ||
            (chunk.leastRoom >= 0 && chunk.leastRoom + chunk.roomShift + change >= 0)) {
            if (chunk.estimated != chunk.blocks.size()) chunk.roomShift += change;
            index += chunk.blocks.size();
            continue;
        }
        settleRooms(chunk);
        chunk.leastRoom = INT64_MAX;
        for (Block& block : chunk.blocks) {
            if (block.state != State::estimated) {
                // Room 10 with change -15 would be -5, so the block becomes estimated, keeping
                // room 10. `index` counts every block, so mayLieFrom gets the right number.
                if (block.room >= 0 && block.room + change >= 0) {
                    block.room += change;
                } else {
                    count(chunk, block.state, -1);
                    block.state = State::estimated;
                    count(chunk, State::estimated, 1);
                    mayLieFrom(State::estimated, index);
                }
            }
            noteRoom(chunk, block);
            ++index;
        }
    }
}

void NBBlockHeightTree::markEstimated(size_t first, size_t count) {
    mark(first, count, State::estimated);
}

void NBBlockHeightTree::markStale(size_t first, size_t count) { mark(first, count, State::stale); }

void NBBlockHeightTree::replace(size_t first, size_t removed, size_t inserted,
                                const Block& estimate) {
    // An empty tree gets one empty chunk to insert into. Clamping turns a `first` past the end
    // into an append and keeps `removed` within the blocks.
    if (m_chunks.empty()) m_chunks.emplace_back();
    first = std::min(first, m_count);
    // Blocks taken away before a bound move the blocks after it up.
    mayLieFrom(State::estimated, first);
    mayLieFrom(State::stale, first);
    removed = std::min(removed, m_count - first);
    size_t offset = 0;
    size_t at = 0;
    if (first == m_count) {
        // An append goes after the last chunk's last block; chunkOf would give one past the
        // chunks.
        at = m_chunks.size() - 1;
        offset = m_chunks[at].blocks.size();
    } else {
        at = chunkOf(first, &offset);
    }
    size_t end = at;
    // `end` stops one past the last chunk touched; whole chunks may be left empty.
    for (size_t left = removed, from = offset; left > 0; ++end, from = 0) {
        std::vector<Block>& blocks = m_chunks[end].blocks;
        const size_t taken = std::min(left, blocks.size() - from);
        blocks.erase(blocks.begin() + static_cast<ptrdiff_t>(from),
                     blocks.begin() + static_cast<ptrdiff_t>(from + taken));
        left -= taken;
    }
    end = std::max(end, at + 1);
    std::vector<Block>& blocks = m_chunks[at].blocks;
    // Every inserted block goes into chunk `at`. 1000 blocks into a chunk of 200 give 1200 > 512.
    // With neighbours of 256, the three (1712 blocks) are re-cut into 7 chunks of 244 or 245.
    blocks.insert(blocks.begin() + static_cast<ptrdiff_t>(offset), inserted, estimate);
    for (size_t i = at; i < end; ++i) refresh(m_chunks[i]);
    const size_t size = m_chunks[at].blocks.size();
    if (end != at + 1 || size < kSmallestChunk || size > kLargestChunk) splitAndMerge(at, end);
    // Both trees are rebuilt whole, at a cost of the number of chunks.
    rebuildIndex();
}

void NBBlockHeightTree::splitAndMerge(size_t from, size_t to) {
    // The changed chunks and their neighbours are cut again into chunks of the usual size.
    const size_t low = from > 0 ? from - 1 : 0;
    const size_t high = std::min(m_chunks.size(), to + 1);
    std::vector<Block> blocks;
    for (size_t i = low; i < high; ++i) {
        settleRooms(m_chunks[i]);
        blocks.insert(blocks.end(), m_chunks[i].blocks.begin(), m_chunks[i].blocks.end());
    }
    std::vector<Chunk> cut;
    // Pieces are ceil(n/256), spread evenly by `next`, so none exceeds 256. No blocks still give
    // one empty chunk, so m_chunks never empties here.
    const size_t pieces = std::max<size_t>(1, (blocks.size() + kChunkSize - 1) / kChunkSize);
    for (size_t piece = 0, done = 0; piece < pieces; ++piece) {
        const size_t next = blocks.size() * (piece + 1) / pieces;
        Chunk chunk;
        chunk.blocks.assign(blocks.begin() + static_cast<ptrdiff_t>(done),
                            blocks.begin() + static_cast<ptrdiff_t>(next));
        refresh(chunk);
        cut.push_back(std::move(chunk));
        done = next;
    }
    m_chunks.erase(m_chunks.begin() + static_cast<ptrdiff_t>(low),
                   m_chunks.begin() + static_cast<ptrdiff_t>(high));
    m_chunks.insert(m_chunks.begin() + static_cast<ptrdiff_t>(low),
                    std::make_move_iterator(cut.begin()), std::make_move_iterator(cut.end()));
}
