#include "NCDependencyGraph.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Diagnostics.h"
#include "NCIndexShiftLog.h"

namespace {
typedef std::vector<NBFDependencyRef> DependencyList;
typedef std::list<NBFDependencyRef> SpanList;
}  // namespace

struct NBFDependency {
    uint32_t source;
    uint32_t destination;
    // Where the record sits among the spanning records, when it spans an index.
    std::optional<SpanList::iterator> span;
    // A graph's record names its ends by their nodes, whose indexes follow the lines' moves;
    // the numbers above serve records made without a graph.
    NBFDependencyGraphNodeRef from = nullptr;
    NBFDependencyGraphNodeRef to = nullptr;
};

struct NBFDependencyExtents {
    // Slots may be empty.
    std::vector<std::unique_ptr<DependencyList>> bySource;
    // The records that span at least one index, in the order they were added: the crossing
    // list of an index is this list's records spanning it. A list per spanned index would
    // hold every record once per index between its ends, which is quadratic in a document
    // whose lines all refer to its first.
    SpanList spanning;
    // No spanning record has an end past this: an index at or after it is crossed by none, so
    // lines appended one by one are not each met with a walk over every spanning record. The
    // ends only grow with insertions; a full walk makes it exact again.
    uint32_t spanEndBound = 0;
};

namespace {

// A node's edges keyed by the node at the other end, with the edge's mask: open addressing in
// one array, since a document of thousands of lines makes tens of thousands of edges and a
// node-based map pays an allocation for each. The order carries no meaning.
class EdgeMap {
  public:
    struct Slot {
        NBFDependencyGraphNodeRef node;
        NBFDependencyTypeMask mask;
    };

    size_t size() const { return m_count; }
    // False when the key is there already (its mask stays).
    bool insert(NBFDependencyGraphNodeRef node, NBFDependencyTypeMask mask) {
        if (find(node)) return false;
        reserveOneMore();
        place(node, mask);
        return true;
    }
    void assign(NBFDependencyGraphNodeRef node, NBFDependencyTypeMask mask) {
        if (Slot* slot = find(node)) {
            slot->mask = mask;
            return;
        }
        reserveOneMore();
        place(node, mask);
    }
    Slot* find(NBFDependencyGraphNodeRef node) {
        if (m_slots.empty()) return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash(node) & mask;; i = (i + 1) & mask) {
            if (m_slots[i].node == node) return &m_slots[i];
            if (!m_slots[i].node) return nullptr;
        }
    }
    const Slot* find(NBFDependencyGraphNodeRef node) const {
        return const_cast<EdgeMap*>(this)->find(node);
    }
    void erase(NBFDependencyGraphNodeRef node) {
        if (Slot* slot = find(node)) {
            slot->node = tombstone();
            slot->mask = 0;
            --m_count;
        }
    }
    void clear() {
        m_slots.clear();
        m_count = m_used = 0;
    }
    // Slot by slot; a slot holds an edge when its node is live().
    size_t capacity() const { return m_slots.size(); }
    const Slot& slot(size_t i) const { return m_slots[i]; }
    static bool live(NBFDependencyGraphNodeRef node) { return node && node != tombstone(); }
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const Slot& slot : m_slots)
            if (live(slot.node)) visit(slot.node, slot.mask);
    }

  private:
    static NBFDependencyGraphNodeRef tombstone() {
        return reinterpret_cast<NBFDependencyGraphNodeRef>(alignof(std::max_align_t));
    }
    static size_t hash(NBFDependencyGraphNodeRef node) {
        return static_cast<size_t>(
            (reinterpret_cast<uintptr_t>(node) >> 4) * UINT64_C(0x9E3779B97F4A7C15) >> 20);
    }
    void place(NBFDependencyGraphNodeRef node, NBFDependencyTypeMask mask) {
        const size_t m = m_slots.size() - 1;
        size_t i = hash(node) & m;
        while (live(m_slots[i].node)) i = (i + 1) & m;
        if (!m_slots[i].node) ++m_used;
        m_slots[i] = {node, mask};
        ++m_count;
    }
    // Keeps live and dead slots at most half the array, so every probe ends at an empty one.
    void reserveOneMore() {
        if ((m_used + 1) * 2 <= m_slots.size()) return;
        size_t capacity = m_slots.empty() ? 4 : m_slots.size();
        while ((m_count + 1) * 2 > capacity) capacity *= 2;
        if (capacity == m_slots.size() && m_count * 4 > capacity) capacity *= 2;
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(capacity, Slot{nullptr, 0});
        m_count = m_used = 0;
        for (const Slot& slot : old)
            if (live(slot.node)) place(slot.node, slot.mask);
    }

    std::vector<Slot> m_slots;
    // Two words less for every node of a long document than counts of a word each.
    uint32_t m_count = 0;  // live edges
    uint32_t m_used = 0;   // live edges and tombstones
};

// Dense below this index; above it (never a real document) a sorted map keeps memory small.
constexpr uint32_t kDenseNodeLimit = 1u << 20;

}  // namespace

struct NBFDependencyGraphNode {
    explicit NBFDependencyGraphNode(uint32_t nodeIndex) : index(nodeIndex) {}
    std::atomic<int32_t> referenceCount{1};
    // As of the stamp of the graph's move log (none for a node made alone); read through
    // nodeIndex, which catches up with the moves since.
    uint32_t index;
    uint64_t stamp = 0;
    const NCIndexShiftLog* log = nullptr;
    EdgeMap dependencies;
    EdgeMap dependents;
    // Marks of the evaluation-order walk, valid while equal to the graph's walk number.
    uint64_t affectedMark = 0;
    uint64_t placedMark = 0;
    // Set while the node is placed and its loop, if any, not yet closed.
    uint64_t openMark = 0;
    // Set once the node's loop, closing, has placed it in the loop's own order.
    uint64_t loopMark = 0;
    // The node's rank in the walk's visits, and the lowest rank it reaches among open nodes.
    uint32_t rank = 0;
    uint32_t lowestReached = 0;
};

struct NBFDependencyGraph {
    std::atomic<int32_t> referenceCount{1};
    std::vector<NBFDependencyGraphNodeRef> denseNodes;
    std::map<uint32_t, NBFDependencyGraphNodeRef> sparseNodes;
    uint32_t nodeCount = 0;
    uint64_t walk = 0;
    NBFDependencyExtentsRef extents = NBFDependencyExtentsCreate();
    std::mutex mutex;
    // Lines inserted and removed: the nodes after them take their new indexes when read.
    NCIndexShiftLog log;
    // At least the distance between the ends of every relative edge: a line inserted or
    // removed redirects only relative edges this close to it.
    uint32_t relativeReach = 0;
    // The nodes an absolute edge leads to (some may have lost it since), by index: a line
    // inserted or removed redirects the absolute edges to the lines after it, found here
    // without a look at every line that holds one. Lines moving keep their order, so the
    // vector stays sorted as their indexes change; a removed node leaves it first.
    std::vector<NBFDependencyGraphNodeRef> absoluteTargets;

    // The nodes whose index lies from first to last, in index order.
    template <typename Visit>
    void forEachNodeBetween(uint64_t first, uint64_t last, Visit&& visit) {
        for (uint64_t i = first; i < denseNodes.size() && i <= last; ++i)
            if (denseNodes[i]) visit(denseNodes[i]);
        if (last < kDenseNodeLimit) return;
        for (auto it = sparseNodes.lower_bound(static_cast<uint32_t>(
                 std::min<uint64_t>(first, std::numeric_limits<uint32_t>::max())));
             it != sparseNodes.end() && it->first <= last; ++it)
            visit(it->second);
    }

    // Every node in index order.
    template <typename Visit>
    void forEachNodeFrom(uint32_t first, Visit&& visit) {
        for (size_t i = first; i < denseNodes.size(); ++i)
            if (denseNodes[i]) visit(denseNodes[i]);
        for (auto it = sparseNodes.lower_bound(first); it != sparseNodes.end(); ++it)
            visit(it->second);
    }
};

namespace {

uint32_t nodeIndex(NBFDependencyGraphNodeRef node) {
    if (node->log && node->stamp != node->log->stamp()) {
        node->index = static_cast<uint32_t>(node->log->caughtUp(node->index, node->stamp));
        node->stamp = node->log->stamp();
    }
    return node->index;
}

uint32_t sourceOf(const NBFDependency& dependency) {
    return dependency.from ? nodeIndex(dependency.from) : dependency.source;
}

uint32_t destinationOf(const NBFDependency& dependency) {
    return dependency.to ? nodeIndex(dependency.to) : dependency.destination;
}

}  // namespace

// Records

NBFDependencyRef NBFDependencyCreate(uint32_t source, uint32_t destination) {
    return new NBFDependency{source, destination, std::nullopt};
}

void NBFDependencyFree(NBFDependencyRef dependency) { delete dependency; }

uint32_t NBFDependencyGetSourceIndex(NBFDependencyRef dependency) {
    return dependency ? sourceOf(*dependency) : 0;
}

uint32_t NBFDependencyGetDestinationIndex(NBFDependencyRef dependency) {
    return dependency ? destinationOf(*dependency) : 0;
}

// Extents

namespace {

DependencyList& listAt(std::vector<std::unique_ptr<DependencyList>>& lists, uint32_t slot) {
    if (lists.size() <= slot) lists.resize(static_cast<size_t>(slot) + 1);
    if (!lists[slot]) lists[slot] = std::make_unique<DependencyList>();
    return *lists[slot];
}

// Strictly between the record's ends.
bool spans(const NBFDependency& dependency, uint32_t index) {
    const uint32_t source = sourceOf(dependency), destination = destinationOf(dependency);
    return std::min(source, destination) < index && index < std::max(source, destination);
}

// Puts the record among the spanning ones, whose walk checks each record's ends as they are
// then: one kept out of them must never come to span an index.
void spanRecord(NBFDependencyExtentsRef extents, NBFDependencyRef dependency) {
    if (dependency->span) return;
    dependency->span = extents->spanning.insert(extents->spanning.end(), dependency);
    extents->spanEndBound =
        std::max({extents->spanEndBound, sourceOf(*dependency), destinationOf(*dependency)});
}

void addRecord(NBFDependencyExtentsRef extents, uint32_t source, uint32_t destination,
               NBFDependencyGraphNodeRef from, NBFDependencyGraphNodeRef to) {
    if (!extents || source == destination) return;
    DependencyList& fromSource = listAt(extents->bySource, source);
    for (NBFDependencyRef dependency : fromSource)
        if (destinationOf(*dependency) == destination) return;
    NBFDependencyRef dependency = NBFDependencyCreate(source, destination);
    dependency->from = from;
    dependency->to = to;
    fromSource.push_back(dependency);
    // Two neighbours span no index until a line comes between them (NBFDependencyGraphShift-
    // NodesAtIndex then adds the record).
    if (std::max(source, destination) - std::min(source, destination) > 1)
        spanRecord(extents, dependency);
}

}  // namespace

NBFDependencyExtentsRef NBFDependencyExtentsCreate() { return new NBFDependencyExtents(); }

void NBFDependencyExtentsFree(NBFDependencyExtentsRef extents) {
    if (!extents) return;
    for (auto& list : extents->bySource)
        if (list)
            for (NBFDependencyRef dependency : *list) NBFDependencyFree(dependency);
    delete extents;
}

void NBFDependencyExtentsAddDependency(NBFDependencyExtentsRef extents, uint32_t source,
                                       uint32_t destination) {
    addRecord(extents, source, destination, nullptr, nullptr);
}

void NBFDependencyExtentsRemoveAllDependenciesForLine(NBFDependencyExtentsRef extents,
                                                      uint32_t source) {
    if (!extents || source >= extents->bySource.size() || !extents->bySource[source]) return;
    DependencyList& fromSource = *extents->bySource[source];
    for (NBFDependencyRef dependency : fromSource) {
        if (dependency->span) extents->spanning.erase(*dependency->span);
        NBFDependencyFree(dependency);
    }
    fromSource.clear();
}

uint32_t NBFDependencyExtentsGetCountOfDependenciesCrossingIndex(NBFDependencyExtentsRef extents,
                                                                 uint32_t index) {
    if (!extents || index >= extents->spanEndBound) return 0;
    uint32_t count = 0, bound = 0;
    for (NBFDependencyRef dependency : extents->spanning) {
        const uint32_t source = sourceOf(*dependency), destination = destinationOf(*dependency);
        if (std::min(source, destination) < index && index < std::max(source, destination)) ++count;
        bound = std::max({bound, source, destination});
    }
    extents->spanEndBound = bound;
    return count;
}

uint32_t NBFDependencyExtentsGetDependenciesCrossingIndex(NBFDependencyExtentsRef extents,
                                                          uint32_t index, NBFDependencyRef* buffer,
                                                          uint32_t capacity) {
    if (!extents || !buffer || capacity < 1 || index >= extents->spanEndBound) return 0;
    uint32_t count = 0;
    for (auto it = extents->spanning.begin(); it != extents->spanning.end() && count < capacity;
         ++it)
        if (spans(**it, index)) buffer[count++] = *it;
    return count;
}

// Nodes

NBFDependencyGraphNodeRef NBFDependencyGraphNodeCreate(uint32_t index) {
    return new NBFDependencyGraphNode(index);
}

NBFDependencyGraphNodeRef NBFDependencyGraphNodeRetain(NBFDependencyGraphNodeRef node) {
    if (node) node->referenceCount.fetch_add(1, std::memory_order_relaxed);
    return node;
}

void NBFDependencyGraphNodeRelease(NBFDependencyGraphNodeRef node) {
    if (node && node->referenceCount.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete node;
}

bool NBFDependencyGraphNodeHasDependencyOnNode(NBFDependencyGraphNodeRef node,
                                               NBFDependencyGraphNodeRef other) {
    return node && other && node->dependencies.find(other);
}

bool NBFDependencyGraphNodeAddDependency(NBFDependencyGraphNodeRef node,
                                         NBFDependencyGraphNodeRef other,
                                         NBFDependencyTypeMask mask) {
    if (!node || !other) return true;
    if (!node->dependencies.insert(other, mask)) return false;
    other->dependents.assign(node, mask);
    return true;
}

void NBFDependencyGraphNodeRemoveAllDependencies(NBFDependencyGraphNodeRef node) {
    if (!node) return;
    node->dependencies.forEach([node](NBFDependencyGraphNodeRef dependency, NBFDependencyTypeMask) {
        dependency->dependents.erase(node);
    });
    node->dependencies.clear();
}

std::vector<NBFDependencyGraphNodeRef> NBFDependencyGraphNodeGetDirectDependencies(
    NBFDependencyGraphNodeRef node) {
    std::vector<NBFDependencyGraphNodeRef> nodes;
    if (node)
        node->dependencies.forEach([&](NBFDependencyGraphNodeRef other, NBFDependencyTypeMask) {
            nodes.push_back(other);
        });
    return nodes;
}

std::vector<NBFDependencyGraphNodeRef> NBFDependencyGraphNodeGetDirectDependents(
    NBFDependencyGraphNodeRef node) {
    std::vector<NBFDependencyGraphNodeRef> nodes;
    if (node)
        node->dependents.forEach([&](NBFDependencyGraphNodeRef other, NBFDependencyTypeMask) {
            nodes.push_back(other);
        });
    return nodes;
}

uint32_t NBFDependencyGraphNodeGetIndex(NBFDependencyGraphNodeRef node) {
    return node ? nodeIndex(node) : 0;
}

NBFDependencyTypeMask NBFDependencyGraphNodeGetDependentTypeMask(
    NBFDependencyGraphNodeRef node, NBFDependencyGraphNodeRef dependent) {
    if (!node) return 0;
    const EdgeMap::Slot* found = dependent ? node->dependents.find(dependent) : nullptr;
    return found ? found->mask : 0;
}

NBFDependencyTypeMask NBFDependencyGraphNodeGetDependencyTypeMask(
    NBFDependencyGraphNodeRef node, NBFDependencyGraphNodeRef dependency) {
    if (!node) return 0;
    const EdgeMap::Slot* found = dependency ? node->dependencies.find(dependency) : nullptr;
    return found ? found->mask : 0;
}

// Graph

namespace {

NBFDependencyGraphNodeRef newNode(NBFDependencyGraphRef graph, uint32_t index) {
    NBFDependencyGraphNodeRef node = NBFDependencyGraphNodeCreate(index);
    node->log = &graph->log;
    node->stamp = graph->log.stamp();
    ++graph->nodeCount;
    return node;
}

NBFDependencyGraphNodeRef nodeAt(NBFDependencyGraphRef graph, uint32_t index, bool create) {
    if (index < kDenseNodeLimit) {
        if (index < graph->denseNodes.size() && graph->denseNodes[index])
            return graph->denseNodes[index];
        if (!create) return nullptr;
        if (index >= graph->denseNodes.size())
            graph->denseNodes.resize(std::max<size_t>(index + 1, graph->denseNodes.size() * 2));
        return graph->denseNodes[index] = newNode(graph, index);
    }
    auto found = graph->sparseNodes.find(index);
    if (found != graph->sparseNodes.end()) return found->second;
    if (!create) return nullptr;
    return graph->sparseNodes[index] = newNode(graph, index);
}

void removeDependenciesOfNode(NBFDependencyGraphRef graph, NBFDependencyGraphNodeRef node) {
    NBFDependencyGraphNodeRemoveAllDependencies(node);
    NBFDependencyExtentsRemoveAllDependenciesForLine(graph->extents, nodeIndex(node));
}

// The first of the absolute targets at or after the index.
std::vector<NBFDependencyGraphNodeRef>::iterator firstAbsoluteTargetFrom(
    NBFDependencyGraphRef graph, uint32_t index) {
    return std::partition_point(
        graph->absoluteTargets.begin(), graph->absoluteTargets.end(),
        [index](NBFDependencyGraphNodeRef node) { return nodeIndex(node) < index; });
}

void noteAbsoluteTarget(NBFDependencyGraphRef graph, NBFDependencyGraphNodeRef target) {
    auto at = firstAbsoluteTargetFrom(graph, nodeIndex(target));
    if (at == graph->absoluteTargets.end() || *at != target)
        graph->absoluteTargets.insert(at, target);
}

uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Every node takes the index it stands at, so that catching up with the log stays short.
void settleNodeIndexes(NBFDependencyGraphRef graph) {
    if (!graph->log.wantsSettling()) return;
    graph->log.settle();
    const uint64_t stamp = graph->log.stamp();
    for (size_t i = 0; i < graph->denseNodes.size(); ++i)
        if (NBFDependencyGraphNodeRef node = graph->denseNodes[i]) {
            node->index = static_cast<uint32_t>(i);
            node->stamp = stamp;
        }
    for (const auto& [key, node] : graph->sparseNodes) {
        node->index = key;
        node->stamp = stamp;
    }
}

}  // namespace

NBFDependencyGraphRef NBFDependencyGraphCreate() { return new NBFDependencyGraph(); }

NBFDependencyGraphRef NBFDependencyGraphRetain(NBFDependencyGraphRef graph) {
    if (graph) graph->referenceCount.fetch_add(1, std::memory_order_relaxed);
    return graph;
}

void NBFDependencyGraphRelease(NBFDependencyGraphRef graph) {
    if (graph && graph->referenceCount.fetch_sub(1, std::memory_order_acq_rel) <= 1)
        NBFDependencyGraphFree(graph);
}

void NBFDependencyGraphFree(NBFDependencyGraphRef graph) {
    if (!graph) return;
    graph->forEachNodeFrom(0, [](NBFDependencyGraphNodeRef node) {
        node->log = nullptr;  // a node retained elsewhere outlives the graph's log
        NBFDependencyGraphNodeRelease(node);
    });
    NBFDependencyExtentsFree(graph->extents);
    delete graph;
}

bool NBFDependencyGraphAddDependency(NBFDependencyGraphRef graph, uint32_t source,
                                     uint32_t destination, NBFDependencyTypeMask mask) {
    if (!graph) return false;
    std::lock_guard<std::mutex> lock(graph->mutex);
    if (source == destination) return false;
    NBFDependencyGraphNodeRef from = nodeAt(graph, source, true);
    NBFDependencyGraphNodeRef to = nodeAt(graph, destination, true);
    // Only a line reference is redirected by lines inserted or removed between its ends; a
    // variable is found by name wherever its lines go. Recording variable edges as spans would
    // cost every line between a use and each of its declarations: quadratic in a document.
    if (mask & (NBFDependencyTypeAbsolute | NBFDependencyTypeRelative))
        addRecord(graph->extents, source, destination, from, to);
    if (!NBFDependencyGraphNodeAddDependency(from, to, mask)) return false;
    if (mask & NBFDependencyTypeRelative)
        graph->relativeReach = std::max(graph->relativeReach, distance(source, destination));
    if (mask & NBFDependencyTypeAbsolute) noteAbsoluteTarget(graph, to);
    return true;
}

void NBFDependencyGraphRemoveAllDependenciesForLine(NBFDependencyGraphRef graph, uint32_t index) {
    if (!graph) return;
    std::lock_guard<std::mutex> lock(graph->mutex);
    if (NBFDependencyGraphNodeRef node = nodeAt(graph, index, false))
        removeDependenciesOfNode(graph, node);
    else
        NBFDependencyExtentsRemoveAllDependenciesForLine(graph->extents, index);
}

void NBFDependencyGraphRemoveAllDependenciesForLinesOnAndAfterIndex(NBFDependencyGraphRef graph,
                                                                    uint32_t index) {
    if (!graph) return;
    std::lock_guard<std::mutex> lock(graph->mutex);
    graph->forEachNodeFrom(
        index, [graph](NBFDependencyGraphNodeRef node) { removeDependenciesOfNode(graph, node); });
    if (index == 0) graph->relativeReach = 0;  // no edge is left
}

std::vector<uint32_t> NBFDependencyGraphShiftNodesAtIndex(NBFDependencyGraphRef graph,
                                                          uint32_t index, int32_t delta) {
    std::vector<uint32_t> stale;
    if (!graph || delta == 0) return stale;
    std::lock_guard<std::mutex> lock(graph->mutex);
    // Lines removed stand from the index up to `end` (excluded); lines inserted stand there
    // after the shift, and `end` is the index.
    const uint64_t end = uint64_t{index} + (delta < 0 ? uint64_t(-int64_t{delta}) : 0);
    auto moves = [&](uint32_t i) { return i >= (delta > 0 ? uint64_t{index} : end); };
    std::vector<NBFDependencyGraphNodeRef> removed;
    if (delta < 0)
        graph->forEachNodeBetween(index, end - 1,
                                  [&](NBFDependencyGraphNodeRef node) { removed.push_back(node); });
    // Read while every node still has the index it had before the shift.
    auto goes = [&](NBFDependencyGraphNodeRef node) {
        if (removed.empty()) return false;
        const uint32_t at = nodeIndex(node);
        return at >= index && at < end;
    };

    // An edge points elsewhere now when one end moves and the other stays (a relative edge) or
    // when its target moves (an absolute edge), and when it ends at a removed line; a
    // variable's edge is found by name wherever its lines go. A relative edge with one end on
    // each side is no longer than the farthest relative edge, so both its ends lie that close
    // to the lines that came or went: only those nodes are looked at, not every node after.
    uint32_t reach = graph->relativeReach;
    const uint64_t first = end > reach ? end - reach : 0;
    graph->forEachNodeBetween(first, uint64_t(index) + reach, [&](NBFDependencyGraphNodeRef node) {
        if (goes(node)) return;
        const uint32_t source = nodeIndex(node);
        node->dependencies.forEach(
            [&](NBFDependencyGraphNodeRef target, NBFDependencyTypeMask mask) {
                if (!(mask & NBFDependencyTypeRelative) || goes(target)) return;
                const uint32_t destination = nodeIndex(target);
                if (moves(source) == moves(destination)) return;
                stale.push_back(source);
                // Such an edge stays as it is until rebuilt, longer by the lines inserted.
                if (delta > 0) {
                    const uint64_t longer =
                        uint64_t{distance(source, destination)} + static_cast<uint64_t>(delta);
                    reach = static_cast<uint32_t>(std::min<uint64_t>(
                        std::max<uint64_t>(reach, longer), std::numeric_limits<uint32_t>::max()));
                }
            });
    });
    graph->relativeReach = reach;
    // Every absolute target from the index on moves or is removed: the lines referring to it
    // absolutely are stale. A target no absolute edge leads to any more leaves the list, and
    // so do the removed lines.
    const auto targets = firstAbsoluteTargetFrom(graph, index);
    const auto kept = std::remove_if(
        targets, graph->absoluteTargets.end(), [&](NBFDependencyGraphNodeRef target) {
            bool led = false;
            target->dependents.forEach(
                [&](NBFDependencyGraphNodeRef source, NBFDependencyTypeMask mask) {
                    if (!(mask & NBFDependencyTypeAbsolute)) return;
                    led = true;
                    if (!goes(source)) stale.push_back(nodeIndex(source));
                });
            return !led || goes(target);
        });
    graph->absoluteTargets.erase(kept, graph->absoluteTargets.end());

    std::vector<std::unique_ptr<DependencyList>>& bySource = graph->extents->bySource;
    for (NBFDependencyGraphNodeRef gone : removed)
        gone->dependents.forEach([&](NBFDependencyGraphNodeRef source, NBFDependencyTypeMask) {
            if (goes(source)) return;  // its edges go with it
            const uint32_t from = nodeIndex(source);
            stale.push_back(from);
            source->dependencies.erase(gone);
            // Its records keep naming the removed lines' place until the source is rebuilt;
            // with one end fixed, later moves may set them apart, so they count as spanning.
            if (from < bySource.size() && bySource[from])
                for (NBFDependencyRef record : *bySource[from])
                    if (record->to == gone) {
                        record->to = nullptr;
                        record->destination = index;
                        spanRecord(graph->extents, record);
                    }
        });
    for (NBFDependencyGraphNodeRef gone : removed) {
        removeDependenciesOfNode(graph, gone);
        gone->log = nullptr;  // it keeps the index it had
        --graph->nodeCount;
    }

    // Lines inserted between two neighbours make the records between them span them: an
    // absolute reference to the line above keeps its edge, now across the new lines. Only the
    // records joining the lines on either side of the index can start to span one.
    if (delta > 0 && index > 0)
        for (uint32_t slot : {index - 1, index})
            if (slot < bySource.size() && bySource[slot])
                for (NBFDependencyRef record : *bySource[slot]) {
                    const uint32_t source = sourceOf(*record), destination = destinationOf(*record);
                    if (std::min(source, destination) == index - 1 &&
                        std::max(source, destination) == index)
                        spanRecord(graph->extents, record);
                }

    // The nodes and the extents' records by source move together; the nodes' own indexes
    // follow through the log.
    graph->log.shift(delta > 0 ? index : end, NCIndexShiftLog::kToTheEnd, delta);
    uint32_t& spanEndBound = graph->extents->spanEndBound;
    if (delta > 0 && spanEndBound >= index)
        spanEndBound = static_cast<uint32_t>(std::min<uint64_t>(
            uint64_t{spanEndBound} + uint64_t(delta), std::numeric_limits<uint32_t>::max()));
    // The slots of the lines inserted, empty, or those of the removed ones taken away.
    const auto shiftSlots = [&](auto& slots) {
        if (index >= slots.size()) return;
        if (delta > 0) {
            std::remove_reference_t<decltype(slots)> empty(static_cast<size_t>(delta));
            slots.insert(slots.begin() + index, std::make_move_iterator(empty.begin()),
                         std::make_move_iterator(empty.end()));
        } else {
            slots.erase(
                slots.begin() + index,
                slots.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(end, slots.size())));
        }
    };
    shiftSlots(bySource);
    std::vector<NBFDependencyGraphNodeRef>& dense = graph->denseNodes;
    shiftSlots(dense);
    // Past the dense part (never a real document) nodes are keyed by index: keyed anew, and
    // moved between the parts where the shift crosses the limit.
    if (!graph->sparseNodes.empty() || dense.size() > kDenseNodeLimit) {
        std::map<uint32_t, NBFDependencyGraphNodeRef> sparse;
        for (const auto& [key, node] : graph->sparseNodes) {
            if (std::find(removed.begin(), removed.end(), node) != removed.end()) continue;
            const uint32_t at = nodeIndex(node);
            if (at < kDenseNodeLimit) {
                if (dense.size() <= at) dense.resize(at + 1);
                dense[at] = node;
            } else {
                sparse[at] = node;
            }
        }
        while (dense.size() > kDenseNodeLimit) {
            if (dense.back()) sparse[nodeIndex(dense.back())] = dense.back();
            dense.pop_back();
        }
        graph->sparseNodes = std::move(sparse);
    }
    settleNodeIndexes(graph);
    for (NBFDependencyGraphNodeRef gone : removed) NBFDependencyGraphNodeRelease(gone);

    for (uint32_t& line : stale)
        if (moves(line)) line = static_cast<uint32_t>(int64_t{line} + delta);
    std::sort(stale.begin(), stale.end());
    stale.erase(std::unique(stale.begin(), stale.end()), stale.end());
    return stale;
}

uint32_t NBFDependencyGraphGetNodeCount(NBFDependencyGraphRef graph) {
    return graph ? graph->nodeCount : 0;
}

uint32_t NBFDependencyGraphGetDirectDependents(NBFDependencyGraphRef graph, uint32_t index,
                                               uint32_t* indexes, NBFDependencyTypeMask* masks,
                                               uint32_t capacity) {
    if (!graph || !indexes) return 0;
    NBFDependencyGraphNodeRef node = nodeAt(graph, index, false);
    if (!node) return 0;
    uint32_t count = 0;
    node->dependents.forEach([&](NBFDependencyGraphNodeRef dependent, NBFDependencyTypeMask mask) {
        if (count >= capacity) return;
        indexes[count] = nodeIndex(dependent);
        if (masks) masks[count] = mask;
        ++count;
    });
    return count;
}

std::vector<uint32_t> NBFDependencyGraphGetDirectDependencies(NBFDependencyGraphRef graph,
                                                              uint32_t index) {
    std::vector<uint32_t> indexes;
    NBFDependencyGraphNodeRef node = graph ? nodeAt(graph, index, false) : nullptr;
    if (node)
        node->dependencies.forEach(
            [&](NBFDependencyGraphNodeRef dependency, NBFDependencyTypeMask) {
                indexes.push_back(nodeIndex(dependency));
            });
    return indexes;
}

uint32_t NBFDependencyGraphGetCountOfDependenciesCrossingIndex(NBFDependencyGraphRef graph,
                                                               uint32_t index) {
    return graph ? NBFDependencyExtentsGetCountOfDependenciesCrossingIndex(graph->extents, index)
                 : 0;
}

uint32_t NBFDependencyGraphGetIndexesWithDependenciesCrossingIndex(NBFDependencyGraphRef graph,
                                                                   uint32_t index,
                                                                   uint32_t* indexes,
                                                                   NBFDependencyTypeMask* masks,
                                                                   uint32_t capacity) {
    if (!graph || !indexes || capacity < 1) return 0;
    std::vector<NBFDependencyRef> records(capacity);
    const uint32_t found = NBFDependencyExtentsGetDependenciesCrossingIndex(
        graph->extents, index, records.data(), capacity);
    uint32_t count = 0;
    std::unordered_set<uint32_t> written;
    for (uint32_t i = 0; i < found; ++i) {
        NBFDependencyRef record = records[i];
        const uint32_t from = sourceOf(*record);
        if (!written.insert(from).second) continue;
        indexes[count] = from;
        if (masks) {
            NBFDependencyGraphNodeRef source =
                record->from ? record->from : nodeAt(graph, from, false);
            NBFDependencyGraphNodeRef destination =
                record->to ? record->to : nodeAt(graph, destinationOf(*record), false);
            masks[count] = NBFDependencyGraphNodeGetDependencyTypeMask(source, destination);
        }
        ++count;
    }
    return count;
}

std::vector<uint32_t> NBFDependencyGraphGetEvaluationOrderForNodeIndexes(
    NBFDependencyGraphRef graph, const std::set<uint32_t>& indexes,
    std::vector<uint32_t>* loopMembers) {
    std::vector<uint32_t> order;
    if (!graph) return order;
    std::lock_guard<std::mutex> lock(graph->mutex);

    // The requested lines and everything depending on them, marked with this walk's number.
    const uint64_t walk = ++graph->walk;
    std::vector<NBFDependencyGraphNodeRef> roots;
    std::vector<NBFDependencyGraphNodeRef> pending;
    auto reach = [&](NBFDependencyGraphNodeRef node) {
        if (node->affectedMark == walk) return;
        node->affectedMark = walk;
        roots.push_back(node);
        pending.push_back(node);
    };
    // A requested line without a node has no edges: it is placed alone, in its turn among
    // the roots, and no node is made for it (one for every line of a long document, each
    // edit's walk over it making more).
    std::vector<uint32_t> alone;
    for (uint32_t index : indexes) {
        NBFDependencyGraphNodeRef node = nodeAt(graph, index, false);
        if (!node) {
            alone.push_back(index);
            continue;
        }
        reach(node);
        while (!pending.empty()) {
            NBFDependencyGraphNodeRef visited = pending.back();
            pending.pop_back();
            visited->dependents.forEach([&](NBFDependencyGraphNodeRef dependent,
                                            NBFDependencyTypeMask) { reach(dependent); });
        }
    }

    // Depth-first post-order over the dependencies inside the affected set. Ranking each visit
    // finds the loops as the walk goes (the strongly connected components, closed when their
    // first-reached member is placed). The order inside a loop decides its answers, which must
    // depend on the loop alone: not on the line the walk entered it by (another line, edited,
    // would enter it elsewhere), nor on the slots of the edges (they follow addresses and the
    // history of the graph). So each loop is placed when it closes, in its own order: a walk of
    // its members alone from its first line, dependencies in index order. Lines placed since it
    // was entered depend on no member (they would be members), so the loop may follow them.
    // A node's index is read as seldom as may be: it may have to catch up with the moves since.
    std::vector<std::pair<uint32_t, NBFDependencyGraphNodeRef>> indexed;
    indexed.reserve(roots.size() + alone.size());
    for (NBFDependencyGraphNodeRef root : roots) indexed.emplace_back(nodeIndex(root), root);
    for (uint32_t index : alone) indexed.emplace_back(index, nullptr);
    auto byIndex = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(indexed.begin(), indexed.end(), byIndex);
    struct Frame {
        NBFDependencyGraphNodeRef node;
        size_t first, next, end;  // the dependencies to visit, in `children`
    };
    std::vector<Frame> stack;
    std::vector<std::pair<uint32_t, NBFDependencyGraphNodeRef>> children;
    // Pushes the node's frame with its dependencies that the walk may enter: those of the
    // affected set, or inside a closing loop its members, in index order when it matters.
    auto pushFrame = [&](NBFDependencyGraphNodeRef node, bool inLoop) {
        const size_t first = children.size();
        node->dependencies.forEach(
            [&](NBFDependencyGraphNodeRef dependency, NBFDependencyTypeMask) {
                if (inLoop ? dependency->openMark == walk : dependency->affectedMark == walk)
                    children.emplace_back(0, dependency);
            });
        if (inLoop && children.size() - first > 1) {
            for (size_t i = first; i < children.size(); ++i)
                children[i].first = nodeIndex(children[i].second);
            std::sort(children.begin() + static_cast<std::ptrdiff_t>(first), children.end(),
                      byIndex);
        }
        stack.push_back({node, first, first, children.size()});
    };
    std::vector<NBFDependencyGraphNodeRef> open;
    uint32_t rank = 0;
    auto enter = [&](NBFDependencyGraphNodeRef node) {
        node->placedMark = node->openMark = walk;
        node->rank = node->lowestReached = rank++;
        open.push_back(node);
        pushFrame(node, false);
    };
    std::vector<uint32_t> memberIndexes;
    // Places the loop closing with `first` (its members still open, none placed yet) in its
    // own order.
    auto placeLoop = [&](NBFDependencyGraphNodeRef first) {
        memberIndexes.clear();
        NBFDependencyGraphNodeRef start = nullptr;
        for (size_t i = open.size(); i-- > 0;) {
            memberIndexes.push_back(nodeIndex(open[i]));
            if (!start || memberIndexes.back() < memberIndexes.front()) {
                start = open[i];
                std::swap(memberIndexes.front(), memberIndexes.back());
            }
            if (open[i] == first) break;
        }
        if (loopMembers)
            loopMembers->insert(loopMembers->end(), memberIndexes.begin(), memberIndexes.end());
        // Its walk runs on the stack above the frames of the walk that found it.
        const size_t below = stack.size();
        start->loopMark = walk;
        pushFrame(start, true);
        while (stack.size() > below) {
            Frame& frame = stack.back();
            NBFDependencyGraphNodeRef child = nullptr;
            while (frame.next < frame.end && !child) {
                NBFDependencyGraphNodeRef candidate = children[frame.next++].second;
                if (candidate->loopMark != walk) child = candidate;
            }
            if (child) {
                child->loopMark = walk;
                pushFrame(child, true);
                continue;
            }
            children.resize(frame.first);
            order.push_back(nodeIndex(frame.node));
            stack.pop_back();
        }
        while (true) {
            NBFDependencyGraphNodeRef member = open.back();
            open.pop_back();
            member->openMark = 0;
            if (member == first) break;
        }
    };
    order.reserve(indexed.size());
    for (const auto& [rootIndex, root] : indexed) {
        if (!root) {
            order.push_back(rootIndex);
            continue;
        }
        if (root->placedMark == walk) continue;
        enter(root);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            NBFDependencyGraphNodeRef child = nullptr;
            while (frame.next < frame.end && !child) {
                NBFDependencyGraphNodeRef candidate = children[frame.next++].second;
                if (candidate->placedMark != walk)
                    child = candidate;
                else if (candidate->openMark == walk)
                    frame.node->lowestReached =
                        std::min(frame.node->lowestReached, candidate->rank);
            }
            if (child) {
                enter(child);
                continue;
            }
            NBFDependencyGraphNodeRef done = frame.node;
            children.resize(frame.first);
            stack.pop_back();
            if (!stack.empty())
                stack.back().node->lowestReached =
                    std::min(stack.back().node->lowestReached, done->lowestReached);
            // A member of a loop still open waits for the loop to close.
            if (done->lowestReached != done->rank) continue;
            // The first-reached member of its component: the component closes.
            if (open.back() == done) {
                open.pop_back();
                done->openMark = 0;
                order.push_back(nodeIndex(done));
            } else {
                placeLoop(done);
            }
        }
    }
    return order;
}

uint32_t NBFDependencyGraphGetDependentEvaluationOrderForNodeIndexeBuf(NBFDependencyGraphRef graph,
                                                                       const uint32_t* indexes,
                                                                       uint32_t count,
                                                                       uint32_t* order,
                                                                       uint32_t capacity) {
    if (!graph || !order) return 0;
    std::set<uint32_t> requested;
    if (indexes) requested.insert(indexes, indexes + count);
    std::vector<uint32_t> all =
        NBFDependencyGraphGetEvaluationOrderForNodeIndexes(graph, requested);
    const uint32_t copied = std::min(static_cast<uint32_t>(all.size()), capacity);
    std::copy_n(all.begin(), copied, order);
    return copied;
}

void NBFDependencyGraphPrint(NBFDependencyGraphRef graph) {
    if (!graph) return;
    auto sortedIndexes = [](const EdgeMap& map) {
        std::vector<uint32_t> list;
        map.forEach([&](NBFDependencyGraphNodeRef other, NBFDependencyTypeMask) {
            list.push_back(nodeIndex(other));
        });
        std::sort(list.begin(), list.end());
        return list;
    };
    auto listed = [](const std::vector<uint32_t>& list) {
        std::string text;
        for (size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + std::to_string(list[i]);
        return text;
    };
    graph->forEachNodeFrom(0, [&](NBFDependencyGraphNodeRef node) {
        Diagnostics::write(Diagnostics::Stream::output,
                           std::to_string(nodeIndex(node)) + " dependsOn: [" +
                               listed(sortedIndexes(node->dependencies)) + ", dependedOnBy: [" +
                               listed(sortedIndexes(node->dependents)) + "]");
    });
}
