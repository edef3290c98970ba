// The evaluation order around loops of lines that depend on each other: every loop found, and
// placed in an order of its own that neither the line it is entered by nor the history of its
// edges changes, over random graphs checked against a plain model; and lines without edges
// placed without a node made for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "NCDependencyGraph.h"
#include "TestRandom.h"

namespace {

using Edges = std::set<std::pair<uint32_t, uint32_t>>;  // (line, line it depends on)

// What the order must be, worked out the plain way.
struct Model {
    uint32_t count;
    Edges edges;
    std::vector<std::vector<bool>> reaches;  // reaches[a][b]: a depends on b, through any path

    Model(uint32_t lines, Edges all) : count(lines), edges(std::move(all)) {
        reaches.assign(count, std::vector<bool>(count, false));
        for (const auto& [source, destination] : edges) reaches[source][destination] = true;
        for (uint32_t k = 0; k < count; ++k)
            for (uint32_t i = 0; i < count; ++i)
                for (uint32_t j = 0; j < count; ++j)
                    if (reaches[i][k] && reaches[k][j]) reaches[i][j] = true;
    }
    bool sameLoop(uint32_t a, uint32_t b) const { return a != b && reaches[a][b] && reaches[b][a]; }
    bool onLoop(uint32_t a) const {
        for (uint32_t b = 0; b < count; ++b)
            if (sameLoop(a, b)) return true;
        return false;
    }
    std::set<uint32_t> affected(const std::set<uint32_t>& requested) const {
        std::set<uint32_t> lines = requested;
        for (uint32_t a = 0; a < count; ++a)
            for (uint32_t r : requested)
                if (r < count && reaches[a][r]) lines.insert(a);
        return lines;
    }
    // The loop's own order: post-order of a walk of its members from its first line,
    // dependencies in index order.
    std::vector<uint32_t> loopOrder(uint32_t member) const {
        std::vector<uint32_t> order;
        std::set<uint32_t> seen;
        uint32_t first = member;
        for (uint32_t b = 0; b < count; ++b)
            if (sameLoop(member, b)) first = std::min(first, b);
        visit(first, member, seen, order);
        return order;
    }
    void visit(uint32_t line, uint32_t member, std::set<uint32_t>& seen,
               std::vector<uint32_t>& order) const {
        seen.insert(line);
        for (const auto& [source, destination] : edges)
            if (source == line && (destination == member || sameLoop(member, destination)) &&
                !seen.count(destination))
                visit(destination, member, seen, order);
        order.push_back(line);
    }
};

// The graph of the edges, added in the given order; with `detours`, edges that are not kept are
// added first and removed with their lines' edges, which are added again.
NBFDependencyGraphRef graphOf(const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                              const std::vector<std::pair<uint32_t, uint32_t>>& detours) {
    NBFDependencyGraphRef graph = NBFDependencyGraphCreate();
    for (const auto& [source, destination] : detours)
        NBFDependencyGraphAddDependency(graph, source, destination, 1);
    std::set<uint32_t> rebuilt;
    for (const auto& [source, destination] : detours)
        if (rebuilt.insert(source).second)
            NBFDependencyGraphRemoveAllDependenciesForLine(graph, source);
    for (const auto& [source, destination] : edges)
        NBFDependencyGraphAddDependency(graph, source, destination, 8);
    return graph;
}

TEST(DependencyGraphLoops, EachLoopIsFoundAndPlacedInItsOwnOrderHoweverItIsReached) {
    const uint32_t seed = test_random::seed(1214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint32_t bound) {
        return std::uniform_int_distribution<uint32_t>(0, bound - 1)(random);
    };
    for (int round = 0, rounds = test_random::rounds(300); round < rounds; ++round) {
        const uint32_t count = 2 + pick(11);
        Edges edges;
        for (uint32_t i = 0, many = pick(count * 2 + 1); i < many; ++i) {
            const uint32_t source = pick(count), destination = pick(count);
            if (source != destination) edges.emplace(source, destination);
        }
        const Model model(count, edges);
        std::vector<std::pair<uint32_t, uint32_t>> inOrder(edges.begin(), edges.end()), detours;
        std::set<uint32_t> requested;
        for (uint32_t i = 0, many = 1 + pick(3); i < many; ++i) requested.insert(pick(count));
        for (uint32_t i = 0, many = pick(4); i < many; ++i)
            detours.emplace_back(pick(count), pick(count));
        std::string what = "round " + std::to_string(round) + ", edges";
        for (const auto& [source, destination] : edges)
            what += " " + std::to_string(source) + ">" + std::to_string(destination);
        SCOPED_TRACE(what);

        // The same graph, built three ways.
        for (int build = 0; build < 3; ++build) {
            std::shuffle(inOrder.begin(), inOrder.end(), random);
            NBFDependencyGraphRef graph =
                graphOf(inOrder, build == 2 ? detours : decltype(detours)());
            std::vector<uint32_t> loopMembers;
            const std::vector<uint32_t> order =
                NBFDependencyGraphGetEvaluationOrderForNodeIndexes(graph, requested, &loopMembers);
            NBFDependencyGraphRelease(graph);

            const std::set<uint32_t> affected = model.affected(requested);
            ASSERT_EQ(order.size(), affected.size());
            ASSERT_EQ(std::set<uint32_t>(order.begin(), order.end()), affected);
            std::map<uint32_t, size_t> position;
            for (size_t i = 0; i < order.size(); ++i) position[order[i]] = i;
            std::set<uint32_t> expectedMembers;
            for (uint32_t line : affected)
                if (model.onLoop(line)) expectedMembers.insert(line);
            EXPECT_EQ(loopMembers.size(), expectedMembers.size());
            EXPECT_EQ(std::set<uint32_t>(loopMembers.begin(), loopMembers.end()), expectedMembers);
            // Every line after what it depends on outside its loop.
            for (const auto& [source, destination] : edges)
                if (affected.count(source) && affected.count(destination) &&
                    !model.sameLoop(source, destination))
                    EXPECT_LT(position[destination], position[source])
                        << source << " depends on " << destination;
            // Each loop's lines in its own order.
            for (uint32_t member : expectedMembers) {
                const std::vector<uint32_t> own = model.loopOrder(member);
                if (own.front() != member && own.back() != member) continue;  // once per loop
                std::vector<uint32_t> placed;
                for (uint32_t line : order)
                    if (line == member || model.sameLoop(line, member)) placed.push_back(line);
                EXPECT_EQ(placed, own) << "the loop of " << member;
            }
        }
    }
}

// Requested lines that have no node (no edges) are placed without one being made, where a line
// whose node holds no edge into the walk is placed: over random graphs, the order is the one the
// same graph gives once every requested line has a node (an edge to a line past all the others,
// which no walk reaches, makes it), and the walk made no node.
TEST(DependencyGraphLoops, LinesWithoutNodesArePlacedAsLinesWithNodesAndMakeNone) {
    const uint32_t seed = test_random::seed(1215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint32_t bound) {
        return std::uniform_int_distribution<uint32_t>(0, bound - 1)(random);
    };
    for (int round = 0, rounds = test_random::rounds(300); round < rounds; ++round) {
        const uint32_t count = 2 + pick(30);
        NBFDependencyGraphRef graph = NBFDependencyGraphCreate();
        for (uint32_t i = 0, many = pick(count + 1); i < many; ++i) {
            const uint32_t source = pick(count), destination = pick(count);
            if (source != destination)
                NBFDependencyGraphAddDependency(graph, source, destination, 1 << pick(4));
        }
        std::set<uint32_t> requested;
        for (uint32_t i = 0, many = 1 + pick(8); i < many; ++i) requested.insert(pick(count + 5));
        SCOPED_TRACE("round " + std::to_string(round));
        const uint32_t nodes = NBFDependencyGraphGetNodeCount(graph);
        std::vector<uint32_t> loopMembers;
        const std::vector<uint32_t> order =
            NBFDependencyGraphGetEvaluationOrderForNodeIndexes(graph, requested, &loopMembers);
        EXPECT_EQ(NBFDependencyGraphGetNodeCount(graph), nodes);
        const uint32_t beyond = count + 10;
        for (uint32_t line : requested)
            if (NBFDependencyGraphGetDirectDependencies(graph, line).empty())
                NBFDependencyGraphAddDependency(graph, line, beyond, 1);
        std::vector<uint32_t> withNodesLoopMembers;
        EXPECT_EQ(order, NBFDependencyGraphGetEvaluationOrderForNodeIndexes(graph, requested,
                                                                            &withNodesLoopMembers));
        EXPECT_EQ(loopMembers, withNodesLoopMembers);
        NBFDependencyGraphRelease(graph);
    }
}

}  // namespace
