// The sums of block heights behind the text's layout, against a plain list of the same blocks
// summed from the top each time: random replacements, changes of height, blocks marked to be
// measured, new widths of the text, the blocks holding lines given back, and every query after
// each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "NBBlockHeightTree.h"

namespace {

using Block = NBBlockHeightTree::Block;
using State = NBBlockHeightTree::State;

// Draws a random block in the given state. Lines is 0 to 3 times 64*23, so 0, 1472, 2944 or 4416,
// and gap is 0 or 640, so some blocks have no height at all. Width runs up to 40000.
Block makeBlock(std::mt19937& random, State state) {
    Block block;
    block.lines = std::uniform_int_distribution<int64_t>(0, 3)(random) * 64 * 23;
    block.gap = std::uniform_int_distribution<int64_t>(0, 1)(random) * 640;
    block.width = std::uniform_int_distribution<int64_t>(0, 40000)(random);
    block.state = state;
    block.room = std::uniform_int_distribution<int64_t>(-1, 2000)(random);
    // Rooms under 200 become -1, so about a tenth of drawn blocks carry a negative room, which the
    // width model below turns estimated on any width change, even one of zero.
    if (block.room < 200) block.room = -1;
    // Only blocks not in the estimated state may hold laid-out lines; for the others it is a coin
    // toss.
    block.laidOut = state != State::estimated && std::uniform_int_distribution<int>(0, 1)(random);
    return block;
}

// The same blocks in a list, every answer worked out from the top.
struct PlainBlocks {
    // Kept in index order; after each operation the tree must agree with this list block for
    // block.
    std::vector<Block> blocks;

    // Sums lines plus gap over every block before index; an index at or past the end gives the
    // total. With heights 192 and 256, top(1) is 192 and top(2) is 448.
    int64_t top(size_t index) const {
        int64_t sum = 0;
        for (size_t i = 0; i < index && i < blocks.size(); ++i)
            sum += blocks[i].lines + blocks[i].gap;
        return sum;
    }
    // Returns the first block whose running sum exceeds the height, so a height equal to a block's
    // top belongs to that block and a zero-height block is never returned: heights 192, 0, 256
    // give block 2 for height 192. Negative heights give block 0.
    size_t blockAt(int64_t height) const {
        if (height < 0) return 0;
        int64_t sum = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            sum += blocks[i].lines + blocks[i].gap;
            if (height < sum) return i;
        }
        // A height at or past the total gives the last block; an empty list answers 0.
        return blocks.empty() ? 0 : blocks.size() - 1;
    }
    // The size stands for none found, the same answer the tree is expected to give.
    size_t first(State state, size_t from) const {
        for (size_t i = from; i < blocks.size(); ++i)
            if (blocks[i].state == state) return i;
        return blocks.size();
    }
    size_t count(State state) const {
        return static_cast<size_t>(std::count_if(blocks.begin(), blocks.end(),
                                                 [&](const Block& b) { return b.state == state; }));
    }
};

// The size is asserted first so the probes below index both sides in range. The probes draw from
// the same generator as the steps, so a whole run is fixed by its seed.
void expectSame(const NBBlockHeightTree& tree, const PlainBlocks& plain, std::mt19937& random) {
    ASSERT_EQ(tree.size(), plain.blocks.size());
    EXPECT_EQ(tree.total(), plain.top(plain.blocks.size()));
    int64_t widest = 0;
    for (const Block& block : plain.blocks) widest = std::max(widest, block.width);
    EXPECT_EQ(tree.maximumWidth(), widest);
    EXPECT_EQ(tree.estimatedCount(), plain.count(State::estimated));
    EXPECT_EQ(tree.staleCount(), plain.count(State::stale));
    if (plain.blocks.empty()) return;
    std::uniform_int_distribution<size_t> anyBlock(0, plain.blocks.size() - 1);
    // Twenty random blocks per check rather than all of them, since lists reach thousands of
    // blocks across hundreds of steps.
    for (int probe = 0; probe < 20; ++probe) {
        const size_t index = anyBlock(random);
        const Block block = tree.block(index);
        EXPECT_EQ(block.lines, plain.blocks[index].lines);
        EXPECT_EQ(block.gap, plain.blocks[index].gap);
        EXPECT_EQ(block.state, plain.blocks[index].state);
        EXPECT_EQ(block.laidOut, plain.blocks[index].laidOut);
        // Room is compared only for blocks not estimated; an estimated block's room is left free.
        if (block.state != State::estimated) EXPECT_EQ(block.room, plain.blocks[index].room);
        EXPECT_EQ(tree.top(index), plain.top(index)) << index;
        EXPECT_EQ(tree.firstEstimated(index), plain.first(State::estimated, index)) << index;
        EXPECT_EQ(tree.firstStale(index), plain.first(State::stale, index)) << index;
        // Heights reach 100 past either end so both clamps of blockAt are exercised.
        const int64_t height = std::uniform_int_distribution<int64_t>(
            -100, plain.top(plain.blocks.size()) + 100)(random);
        EXPECT_EQ(tree.blockAt(height), plain.blockAt(height)) << height;
        // A block's own top lies in it, unless it has no height at all.
        if (plain.blocks[index].lines + plain.blocks[index].gap > 0) {
            EXPECT_EQ(tree.blockAt(plain.top(index)), index);
        }
    }
}

TEST(BlockHeightTree, AgreesWithSummingFromTheTopThroughRandomChanges) {
    // Six fixed seeds, each starting from up to 3000 copies of one estimated block.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        NBBlockHeightTree tree;
        PlainBlocks plain;
        const size_t start = std::uniform_int_distribution<size_t>(0, 3000)(random);
        const Block estimate = makeBlock(random, State::estimated);
        tree.reset(start, estimate);
        plain.blocks.assign(start, estimate);
        expectSame(tree, plain, random);
        for (int step = 0; step < 300; ++step) {
            const size_t size = plain.blocks.size();
            switch (std::uniform_int_distribution<int>(0, 6)(random)) {
                case 0: {
                    // Blocks removed and added at one place, a few or many.
                    const size_t first = std::uniform_int_distribution<size_t>(0, size)(random);
                    // Every fiftieth step, step 0 included, allows up to 1500 blocks each way; the
                    // other steps allow up to 4.
                    const size_t most = step % 50 == 0 ? 1500 : 4;
                    // Removal is clamped to the blocks from first on; first may equal the size,
                    // which appends.
                    const size_t removed = std::min(
                        size - first, std::uniform_int_distribution<size_t>(0, most)(random));
                    const size_t inserted = std::uniform_int_distribution<size_t>(0, most)(random);
                    // Every inserted block is a copy of this one estimated block.
                    const Block added = makeBlock(random, State::estimated);
                    tree.replace(first, removed, inserted, added);
                    plain.blocks.erase(
                        plain.blocks.begin() + static_cast<ptrdiff_t>(first),
                        plain.blocks.begin() + static_cast<ptrdiff_t>(first + removed));
                    plain.blocks.insert(plain.blocks.begin() + static_cast<ptrdiff_t>(first),
                                        inserted, added);
                    break;
                }
                case 1:
                case 2: {
                    // A block measured: a new height, width and state.
                    if (size == 0) break;
                    const size_t index = std::uniform_int_distribution<size_t>(0, size - 1)(random);
                    // The state is drawn from the enum's values 0 to 2, so a block set here is not
                    // always measured.
                    const Block block = makeBlock(
                        random,
                        static_cast<State>(std::uniform_int_distribution<int>(0, 2)(random)));
                    tree.setBlock(index, block);
                    plain.blocks[index] = block;
                    break;
                }
                case 5: {
                    // A new width: a block of one line that still fits keeps its height.
                    const int64_t change =
                        std::uniform_int_distribution<int64_t>(-900, 900)(random);
                    // Width model: estimated blocks are untouched; the others shift their room by
                    // the change while it stays non-negative, else turn estimated. Room 300 with
                    // -120 keeps room 180; room 100 with -120, or room -1 with any change, becomes
                    // estimated.
                    tree.followWidth(change);
                    for (Block& block : plain.blocks) {
                        if (block.state == State::estimated) continue;
                        if (block.room >= 0 && block.room + change >= 0)
                            block.room += change;
                        else
                            block.state = State::estimated;
                    }
                    break;
                }
                case 6: {
                    // The lines given back: every block that held any is told of, in order.
                    std::vector<size_t> told, held;
                    // The callback must see exactly the laid-out indices in ascending order, after
                    // which none are laid out, so an immediate second call reports nothing.
                    tree.forgetLaidOut([&](size_t index) { told.push_back(index); });
                    for (size_t i = 0; i < size; ++i) {
                        if (plain.blocks[i].laidOut) held.push_back(i);
                        plain.blocks[i].laidOut = false;
                    }
                    EXPECT_EQ(told, held);
                    break;
                }
                default: {
                    // A run of blocks to measure again: estimated anew, or the measured ones
                    // gone stale.
                    if (size == 0) break;
                    const size_t first = std::uniform_int_distribution<size_t>(0, size - 1)(random);
                    // The run may reach past the end or be empty; the model clamps it to the list.
                    const size_t count = std::uniform_int_distribution<size_t>(0, 600)(random);
                    const bool stale = std::uniform_int_distribution<int>(0, 1)(random) == 1;
                    if (stale)
                        tree.markStale(first, count);
                    else
                        tree.markEstimated(first, count);
                    for (size_t i = first; i < std::min(size, first + count); ++i) {
                        State& state = plain.blocks[i].state;
                        // Marking estimated overrides any state; marking stale turns only measured
                        // blocks stale, leaving estimated and stale ones as they were.
                        if (!stale)
                            state = State::estimated;
                        else if (state == State::measured)
                            state = State::stale;
                    }
                    break;
                }
            }
            expectSame(tree, plain, random);
            // Ends the run at the first failure so one divergence isn't reported again at every
            // later step.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The widths a window goes through as the line numbers gain and lose digits: small changes, most
// of which every measured block of a chunk survives, between blocks measured, marked and
// replaced. Each block's room and state afterwards are those of following each change block by
// block.
TEST(BlockHeightTree, SmallChangesOfWidthKeepEveryRoomAsBlockByBlock) {
    // Four seeds over 2000 blocks, about nine in ten of them measured before the steps begin.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        NBBlockHeightTree tree;
        PlainBlocks plain;
        const Block estimate = makeBlock(random, State::estimated);
        tree.reset(2000, estimate);
        plain.blocks.assign(2000, estimate);
        for (size_t i = 0; i < 2000; ++i) {
            // One draw in ten leaves the block as the estimate.
            if (std::uniform_int_distribution<int>(0, 9)(random) == 0) continue;
            Block block = makeBlock(random, State::measured);
            // Most lines short, with room to spare; a few of more lines, or filling theirs.
            if (std::uniform_int_distribution<int>(0, 40)(random) > 0)
                block.room = std::uniform_int_distribution<int64_t>(300, 3000)(random);
            tree.setBlock(i, block);
            plain.blocks[i] = block;
        }
        for (int step = 0; step < 200; ++step) {
            const size_t size = plain.blocks.size();
            const int what = std::uniform_int_distribution<int>(0, 9)(random);
            // Six draws in ten change the width by at most 120 either way, so rooms of 300 or more
            // mostly survive several changes in a row.
            if (what < 6) {
                const int64_t change = std::uniform_int_distribution<int64_t>(-120, 120)(random);
                tree.followWidth(change);
                for (Block& block : plain.blocks) {
                    if (block.state == State::estimated) continue;
                    if (block.room >= 0 && block.room + change >= 0)
                        block.room += change;
                    else
                        block.state = State::estimated;
                }
            } else if (what < 8 && size > 0) {
                // Blocks set here get rooms from -1 to 800, so some fall within reach of a later
                // width change.
                const size_t index = std::uniform_int_distribution<size_t>(0, size - 1)(random);
                Block block = makeBlock(random, State::measured);
                block.room = std::uniform_int_distribution<int64_t>(-1, 800)(random);
                tree.setBlock(index, block);
                plain.blocks[index] = block;
            } else if (what == 8 && size > 0) {
                const size_t first = std::uniform_int_distribution<size_t>(0, size - 1)(random);
                const size_t count = std::uniform_int_distribution<size_t>(0, 300)(random);
                tree.markEstimated(first, count);
                for (size_t i = first; i < std::min(size, first + count); ++i)
                    plain.blocks[i].state = State::estimated;
            } else {
                // Replacement also runs when the list is empty and another branch was drawn, which
                // is how an emptied list grows again.
                const size_t first = std::uniform_int_distribution<size_t>(0, size)(random);
                const size_t removed = std::min<size_t>(
                    size - first, std::uniform_int_distribution<size_t>(0, 400)(random));
                const size_t inserted = std::uniform_int_distribution<size_t>(0, 400)(random);
                // New blocks are copies of the starting estimate.
                tree.replace(first, removed, inserted, estimate);
                plain.blocks.erase(plain.blocks.begin() + static_cast<ptrdiff_t>(first),
                                   plain.blocks.begin() + static_cast<ptrdiff_t>(first + removed));
                plain.blocks.insert(plain.blocks.begin() + static_cast<ptrdiff_t>(first), inserted,
                                    estimate);
            }
            ASSERT_EQ(tree.size(), plain.blocks.size());
            EXPECT_EQ(tree.estimatedCount(), plain.count(State::estimated));
            // Every block is checked, not a sample, because a room wrong by one change shows only
            // at that block.
            for (size_t i = 0; i < plain.blocks.size(); ++i) {
                const Block block = tree.block(i);
                ASSERT_EQ(block.state, plain.blocks[i].state) << "step " << step << " block " << i;
                if (block.state != State::estimated)
                    ASSERT_EQ(block.room, plain.blocks[i].room)
                        << "step " << step << " block " << i;
            }
            expectSame(tree, plain, random);
        }
    }
}

// One block of 128 lines and 64 gap totals 192, and every height, negative or past the end, falls
// in it.
TEST(BlockHeightTree, EmptyAndOneBlock) {
    NBBlockHeightTree tree;
    EXPECT_EQ(tree.size(), 0u);
    EXPECT_EQ(tree.total(), 0);
    EXPECT_EQ(tree.firstEstimated(), 0u);
    tree.replace(0, 0, 1, Block{128, 64, 5, State::estimated});
    EXPECT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree.total(), 192);
    EXPECT_EQ(tree.blockAt(-5), 0u);
    EXPECT_EQ(tree.blockAt(1000), 0u);
    EXPECT_EQ(tree.firstEstimated(), 0u);
    tree.setBlock(0, Block{256, 0, 7, State::measured});
    EXPECT_EQ(tree.total(), 256);
    // Once the only block is measured, firstEstimated answers the size, 1, meaning none.
    EXPECT_EQ(tree.firstEstimated(), 1u);
    // Marking a measured block stale makes it the first and only stale block.
    tree.markStale(0, 1);
    EXPECT_EQ(tree.staleCount(), 1u);
    EXPECT_EQ(tree.firstStale(), 0u);
    // The widest width is 7 from the block set, not the 5 first inserted.
    EXPECT_EQ(tree.maximumWidth(), 7);
    // Removing the last block brings both the total and the widest width back to 0.
    tree.replace(0, 1, 0, Block{});
    EXPECT_EQ(tree.size(), 0u);
    EXPECT_EQ(tree.total(), 0);
    EXPECT_EQ(tree.maximumWidth(), 0);
}

}  // namespace
