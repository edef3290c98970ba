// Lines inserted and removed under a dependency graph, against a model that keeps every edge
// between line identities: after each move the graph holds the model's edges by the lines'
// new places, and the lines it answers as stale are exactly the model's (a relative edge with
// its ends on either side of the move, an absolute edge to a line that moved, any edge to the
// removed line), edges left stale staying as they were until rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "NCDependencyGraph.h"

namespace {

class GraphModel {
  public:
    explicit GraphModel(uint32_t lines) {
        for (uint32_t i = 0; i < lines; ++i) m_order.push_back(m_next++);
    }
    uint32_t count() const { return static_cast<uint32_t>(m_order.size()); }
    // False, as the graph answers, for an edge to itself or one there already.
    bool add(uint32_t source, uint32_t destination, uint32_t mask) {
        if (source == destination) return false;
        return m_edges.emplace(std::pair{m_order[source], m_order[destination]}, mask).second;
    }
    void removeEdgesOf(uint32_t source) {
        std::erase_if(m_edges,
                      [&](const auto& edge) { return edge.first.first == m_order[source]; });
    }
    // Lines inserted (delta > 0) or removed (delta < 0, from the index on) at the index: the
    // stale lines by their new places, ascending.
    std::vector<uint32_t> shift(uint32_t index, int32_t delta) {
        const uint32_t end = delta < 0 ? index - delta : index;
        const auto moves = [&](uint32_t place) { return place >= end; };
        std::set<uint32_t> removed;
        for (uint32_t place = index; place < end; ++place) removed.insert(m_order[place]);
        std::map<uint32_t, uint32_t> placeOf;
        for (uint32_t i = 0; i < count(); ++i) placeOf[m_order[i]] = i;
        std::set<uint32_t> stale;  // identities
        for (const auto& [ends, mask] : m_edges) {
            const auto [source, destination] = ends;
            if (removed.count(source)) continue;
            const uint32_t from = placeOf[source], to = placeOf[destination];
            if (removed.count(destination) ||
                ((mask & NBFDependencyTypeRelative) && moves(from) != moves(to)) ||
                ((mask & NBFDependencyTypeAbsolute) && moves(to)))
                stale.insert(source);
        }
        if (delta > 0) {
            for (int32_t i = 0; i < delta; ++i) m_order.insert(m_order.begin() + index, m_next++);
        } else {
            std::erase_if(m_edges, [&](const auto& edge) {
                return removed.count(edge.first.first) || removed.count(edge.first.second);
            });
            m_order.erase(m_order.begin() + index, m_order.begin() + end);
        }
        std::vector<uint32_t> places;
        for (uint32_t i = 0; i < count(); ++i)
            if (stale.count(m_order[i])) places.push_back(i);
        return places;
    }
    // The places the line at the place depends on, ascending.
    std::vector<uint32_t> dependencies(uint32_t place) const {
        std::vector<uint32_t> places;
        for (const auto& [ends, mask] : m_edges)
            if (ends.first == m_order[place])
                places.push_back(static_cast<uint32_t>(
                    std::find(m_order.begin(), m_order.end(), ends.second) - m_order.begin()));
        std::sort(places.begin(), places.end());
        return places;
    }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> m_order;  // identities by place
    uint32_t m_next = 0;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_edges;  // identities -> mask
};

// Random edges, edges taken away and lines inserted or removed, runs of 1 up to `longestRun`
// lines at once, checked against the model after each step.
void followTheModelThroughRandomMoves(uint32_t longestRun) {
    const uint32_t masks[] = {NBFDependencyTypeAbsolute, NBFDependencyTypeRelative,
                              NBFDependencyTypeVariable,
                              NBFDependencyTypeAbsolute | NBFDependencyTypeRelative};
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto below = [&](uint32_t n) {
            return static_cast<uint32_t>(std::uniform_int_distribution<uint32_t>(0, n - 1)(random));
        };
        // Short documents keep edges crowded around the moves; a few long ones let the graph
        // settle its indexes on the way.
        const uint32_t start = seed % 10 == 0 ? 400 : 6 + below(30);
        GraphModel model(start);
        NBFDependencyGraphRef graph = NBFDependencyGraphCreate();
        uint32_t count = start;
        for (int step = 0; step < 160; ++step) {
            const uint32_t what = below(10);
            if (what < 5 && count > 1) {
                // References mostly near their line, now and then far or to the first lines.
                const uint32_t source = below(count);
                const uint32_t destination =
                    below(4) == 0
                        ? below(std::min(count, 3u))
                        : std::min(count - 1, source - std::min(source, below(6)) + below(6));
                const uint32_t mask = masks[below(4)];
                EXPECT_EQ(NBFDependencyGraphAddDependency(graph, source, destination, mask),
                          model.add(source, destination, mask));
            } else if (what == 5) {
                const uint32_t source = below(count);
                NBFDependencyGraphRemoveAllDependenciesForLine(graph, source);
                model.removeEdgesOf(source);
            } else {
                const bool inserts = what < 8 || count < 3;
                const uint32_t index = inserts ? below(count + 1) : below(count);
                // Two lines are left at least.
                const uint32_t most =
                    inserts ? longestRun : std::min({longestRun, count - index, count - 2});
                const uint32_t run = longestRun == 1 ? 1 : 1 + below(most);
                const int32_t delta = inserts ? int32_t(run) : -int32_t(run);
                ASSERT_EQ(NBFDependencyGraphShiftNodesAtIndex(graph, index, delta),
                          model.shift(index, delta))
                    << "step " << step << ", " << run << (inserts ? " inserted" : " removed")
                    << " at " << index;
                count += delta;
            }
            for (uint32_t place = 0; place < count; ++place) {
                std::vector<uint32_t> found = NBFDependencyGraphGetDirectDependencies(graph, place);
                std::sort(found.begin(), found.end());
                ASSERT_EQ(found, model.dependencies(place))
                    << "step " << step << ", line " << place;
            }
        }
        NBFDependencyGraphRelease(graph);
    }
}

TEST(DependencyGraphShiftTest, StaleLinesAndEdgesFollowTheModelThroughRandomMoves) {
    followTheModelThroughRandomMoves(1);
}

// Several lines pasted, cut or deleted at once move the graph in one shift.
TEST(DependencyGraphShiftTest, RunsOfLinesMovedAtOnceFollowTheModel) {
    followTheModelThroughRandomMoves(12);
}

}  // namespace
