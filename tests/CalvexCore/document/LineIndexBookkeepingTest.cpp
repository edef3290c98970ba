// What a collection keeps so that an edit need not visit every line agrees, after any mix of
// edits, with what a walk over every line finds: each line's index (its moves recorded, not
// applied line by line), where each line starts in the whole text, what the texts show of their
// references (the farthest relative offset, the offsets that cannot be read, the lines that may
// hold absolute references or references by line number), and the dependency graph, whose nodes
// move with the lines and whose stale edges are found near the edit only.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "NCDependencyGraph.h"
#include "NCExpressionSubstituter.h"
#include "NCLineCollection.h"
#include "NCWrittenLineReferences.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// References of every kind (past either end and onto their own line too), offsets that cannot
// be read, the word for "line", and declarations.
std::u16string randomText(std::mt19937& random) {
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const std::string n = std::to_string(1 + pick(9));
    switch (pick(10)) {
        case 0:
            return u16(n + " + 2");
        case 1:
            return NCExpression::relativeLineReferenceTokenWithOffset(pick(13) - 9) + u" * 2";
        case 2:
            return NCExpression::absoluteLineReferenceTokenWithIndex(pick(30)) + u" + " +
                   NCExpression::relativeLineReferenceTokenWithOffset(pick(5) - 2);
        case 3:
            return u"(___rel_line(-1-" + u16(n) + u"))";
        case 4:
            return u16("line" + n + " + Row" + n);
        case 5:
            return u16("a = " + n);
        case 6:
            return u16("a * " + n);
        case 7:
            return NCExpression::fixedRelativeLineReferenceTokenWithOffset(pick(7) - 3);
        default:
            return u"";
    }
}

// Source, target and mask of every edge that ends on an index up to the end of the document.
std::set<std::tuple<uint32_t, uint32_t, uint32_t>> edgesOf(NCLineCollection& lines) {
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> edges;
    NBFDependencyGraphRef graph = lines.dependencyGraph();
    std::vector<uint32_t> sources(4096);
    std::vector<NBFDependencyTypeMask> masks(sources.size());
    for (uint32_t target = 0; target <= lines.countOfLines() + 40; ++target) {
        const uint32_t found = NBFDependencyGraphGetDirectDependents(
            graph, target, sources.data(), masks.data(), static_cast<uint32_t>(sources.size()));
        for (uint32_t i = 0; i < found; ++i) edges.emplace(sources[i], target, masks[i]);
    }
    return edges;
}

// Restores the word for "line" however the test ends.
struct LineWordGuard {
    ~LineWordGuard() {
        NCExpressionSubstituter::defaultSubstituter().setLineReferenceWordString(u"line");
    }
};

// Edits the lines at random from the seed and checks, after each step, what the collection
// remembers against a walk over every line and the graph against one built afresh. With
// `runs`, lines are inserted and removed in runs of up to eight in one batch as well (lines
// pasted, cut, or a paste undone).
void editAndCompare(uint32_t ownSeed, bool runs = false) {
    const uint32_t seed = test_random::seed(ownSeed);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    LineWordGuard guard;
    NCLineCollection lines(sharedRealEnvironment());
    std::vector<std::shared_ptr<NCLine>> removed;
    std::vector<uint64_t> removedAt;
    for (int step = 0, steps = test_random::rounds(500); step < steps; ++step) {
        const uint64_t count = lines.countOfLines();
        std::string what;
        switch (count < 8 ? 0 : count > 40 ? 1 : pick(runs ? 8 : 6)) {
            case 6: {
                const uint64_t at = pick(count + 1), run = 2 + pick(7);
                what = "insert " + std::to_string(run) + " at " + std::to_string(at);
                lines.beginBatchUpdate();
                for (uint64_t i = 0; i < run; ++i)
                    lines.insertLine(NCLine::lineWithExpressionString(randomText(random)),
                                     at + pick(i + 1));
                lines.endBatchUpdate();
                break;
            }
            case 7: {
                const uint64_t at = pick(count - 1),
                               run = 2 + pick(std::min<uint64_t>(7, count - 1 - at));
                what = "remove " + std::to_string(run) + " at " + std::to_string(at);
                lines.beginBatchUpdate();
                // From the last, as the lines of a cut go.
                for (uint64_t i = run; i-- > 0;) {
                    removed.push_back(lines.lineAtIndex(at + i));
                    removedAt.push_back(at + i);
                    lines.removeLineAtIndex(at + i);
                }
                lines.endBatchUpdate();
                break;
            }
            case 0: {
                const uint64_t at = pick(count + 1);
                what = "insert at " + std::to_string(at);
                lines.insertLine(NCLine::lineWithExpressionString(randomText(random)), at);
                break;
            }
            case 1: {
                const uint64_t at = pick(count);
                what = "remove at " + std::to_string(at);
                removed.push_back(lines.lineAtIndex(at));
                removedAt.push_back(at);
                lines.removeLineAtIndex(at);
                break;
            }
            case 2: {
                const uint64_t from = pick(count), to = pick(count);
                what = "move " + std::to_string(from) + " to " + std::to_string(to);
                lines.moveLineAtIndex(from, to);
                break;
            }
            case 3: {
                // A new line typed in the middle of another, as a batch.
                const uint64_t at = pick(count);
                what = "split " + std::to_string(at);
                lines.beginBatchUpdate();
                lines.insertLine(NCLine::lineWithExpressionString(randomText(random)), at + 1);
                lines.lineAtIndex(at)->setExpressionString(randomText(random));
                lines.endBatchUpdate();
                break;
            }
            case 4:
                if (pick(20) == 0) {
                    // Another word for "line" makes other texts hold references by number.
                    // The texts are read again, as after a change of content language.
                    what = "word";
                    NCExpressionSubstituter::defaultSubstituter().setLineReferenceWordString(
                        pick(2) ? u"row" : u"line");
                    lines.beginBatchUpdate();
                    for (const auto& line : lines.lines())
                        line->setExpressionString(line->expressionString());
                    lines.endBatchUpdate();
                    break;
                }
                [[fallthrough]];
            default: {
                const uint64_t at = pick(count);
                what = "edit " + std::to_string(at);
                lines.lineAtIndex(at)->setExpressionString(randomText(random));
                break;
            }
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);

        const std::vector<std::shared_ptr<NCLine>> all = lines.lines();
        const std::optional<std::u16string> word =
            NCExpressionSubstituter::defaultSubstituter().lineReferenceWordString();
        uint64_t location = 0, reach = 0;
        std::vector<std::shared_ptr<NCLine>> unreadable, placed;
        const std::vector<uint64_t> locations = lines.textLocationsOfLines();
        ASSERT_EQ(locations.size(), all.size());
        for (uint64_t i = 0; i < all.size(); ++i) {
            ASSERT_EQ(all[i]->index(), i);
            ASSERT_EQ(lines.indexOfLine(all[i].get()), i);
            ASSERT_EQ(locations[i], location) << "line " << i;
            ASSERT_EQ(lines.textLocationOfLineAtIndex(i), location) << "line " << i;
            // The line holds its first place and the line break after its text.
            ASSERT_EQ(lines.lineIndexAtTextLocation(location), i);
            location += all[i]->expressionText().size() + 1;
            ASSERT_EQ(lines.lineIndexAtTextLocation(location - 1), i);
            const NCWrittenLineReferences written =
                NCReadWrittenLineReferences(all[i]->expressionText(), word);
            reach = std::max(reach, written.reach);
            if (written.unreadable) unreadable.push_back(all[i]);
            if (written.placed) placed.push_back(all[i]);
            // No reference the parser reads names a line beyond the reach the text shows.
            if (std::optional<NCIndexSet> targets = all[i]->directAbsoluteLineReferenceIndexes())
                for (const auto& target : *targets) {
                    EXPECT_TRUE(written.placed) << "line " << i;
                    EXPECT_GE(written.placedReach,
                              static_cast<uint64_t>(std::max<int64_t>(target->integerValue(), 0)))
                        << "line " << i;
                }
        }
        // The lines that may name a line at or after a place are those whose reach gets there.
        const uint64_t naming = (static_cast<uint64_t>(step) * 7919) % (all.size() + 2);
        std::vector<std::shared_ptr<NCLine>> reaching;
        for (const std::shared_ptr<NCLine>& line : placed)
            if (NCWrittenPlacedLineReferenceReach(line->expressionText(), word) >= naming)
                reaching.push_back(line);
        EXPECT_EQ(lines.linesThatMayHoldPlacedReferences(naming), reaching) << "naming " << naming;
        EXPECT_EQ(lines.writtenRelativeReferenceReach(), reach);
        EXPECT_EQ(lines.linesWithUnreadableRelativeReferences(), unreadable);
        EXPECT_EQ(lines.linesThatMayHoldPlacedReferences(), placed);
        // A removed line keeps the index it had, which the collection no longer answers for it:
        // whoever held it learns that it is gone.
        for (size_t i = 0; i < removed.size(); ++i) {
            ASSERT_EQ(removed[i]->index(), removedAt[i]);
            ASSERT_GE(lines.indexOfLine(removed[i].get()), lines.countOfLines());
        }

        // The graph as the edits left it is the graph of the same texts read afresh.
        NCLineCollection fresh(sharedRealEnvironment());
        fresh.beginBatchUpdate();
        for (const auto& line : all)
            fresh.addLine(NCLine::lineWithExpressionString(line->expressionString()));
        fresh.endBatchUpdate();
        std::string document;
        for (const auto& line : all)
            document += utf8(std::u16string(line->expressionText())) + "\n";
        ASSERT_EQ(edgesOf(lines), edgesOf(fresh)) << document;
        // And so are the references crossing each index, past the end too.
        for (uint64_t i = 0; i <= all.size() + 2; ++i)
            ASSERT_EQ(
                lines.lineIndexesWithDependenciesMatchingTypeMask(NBFDependencyTypeQueryAll, i)
                    .indexes(),
                fresh.lineIndexesWithDependenciesMatchingTypeMask(NBFDependencyTypeQueryAll, i)
                    .indexes())
                << "crossing " << i << " (" << test_random::reproduction(seed) << ")\n"
                << document;
    }
}

TEST(LineIndexBookkeeping, EditsKeepWhatTheCollectionRemembersAsAWalkFindsIt) {
    // The test's own seed, then seeds that once found a fault: with 1 and 2 a line typed
    // between a reference by line number and the line above it, which it names, left the
    // reference's edge out of those crossing the new line.
    for (const uint32_t ownSeed : {20261211u, 1u, 2u}) {
        editAndCompare(ownSeed);
        // A seed from the environment replaces them all: one run is enough.
        if (HasFatalFailure() || test_random::settings().seed) return;
    }
}

TEST(LineIndexBookkeeping, RunsOfLinesComingAndGoingKeepWhatAWalkFinds) {
    editAndCompare(20261215, true);
}

}  // namespace
