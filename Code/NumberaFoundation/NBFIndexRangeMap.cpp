#include "NBFIndexRangeMap.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "Diagnostics.h"
#include "NBFObject.h"

namespace {

// A value's segment starts, ascending and distinct. Nearly every value holds one segment (an
// owner's scope, a declaration's value): that start lies in the map's node itself, so moving
// every boundary touches no memory of its own for it; only a value of several segments has a
// list on the heap.
class Starts {
  public:
    int32_t* begin() { return m_many.empty() ? &m_one : m_many.data(); }
    int32_t* end() { return begin() + size(); }
    const int32_t* begin() const { return m_many.empty() ? &m_one : m_many.data(); }
    const int32_t* end() const { return begin() + size(); }
    size_t size() const { return m_many.empty() ? (m_hasOne ? 1 : 0) : m_many.size(); }
    bool empty() const { return size() == 0; }

    void insert(int32_t start) {
        int32_t* at = std::lower_bound(begin(), end(), start);
        if (at != end() && *at == start) return;
        if (empty()) {
            m_one = start;
            m_hasOne = true;
            return;
        }
        if (m_many.empty()) m_many.assign(1, m_one);
        m_many.insert(std::lower_bound(m_many.begin(), m_many.end(), start), start);
    }

    void erase(int32_t start) {
        int32_t* at = std::lower_bound(begin(), end(), start);
        if (at == end() || *at != start) return;
        if (m_many.empty()) {
            m_hasOne = false;
            return;
        }
        m_many.erase(m_many.begin() + (at - m_many.data()));
        if (m_many.size() == 1) {
            m_one = m_many.front();
            m_many = {};
        }
    }

  private:
    std::vector<int32_t> m_many;  // empty unless two starts or more
    int32_t m_one = 0;
    bool m_hasOne = false;
};

}  // namespace

struct NBFIndexRangeMap : NBF::Object<NBFIndexRangeMap> {
    // Strictly ascending, first is 0; as they stood when last brought up to date (see moves).
    std::vector<int32_t> boundaries{0};
    std::vector<void*> values{nullptr};  // value i holds from boundary i to boundary i+1
    std::set<void*> distinct;
    std::map<void*, uint32_t> instances;
    // Where each value's segments start (as boundaries holds them), ascending: finding a
    // value's ranges must not walk every boundary, since a variable redefined on every line
    // asks it once per line. Kept in place as the boundaries move, without a node per start.
    std::map<void*, Starts> startsByValue;
    NBFIndexRangeMapDeallocator deallocator = nullptr;
    // Indexes inserted and removed: the boundaries after each are moved here, by position (a
    // Fenwick tree of the moves), rather than one by one; a line inserted near the top of a
    // long document would otherwise move every boundary below it. Brought into boundaries
    // before any boundary is added or taken away. Empty when nothing is pending.
    std::vector<int32_t> moves;

    // Boundary i as it stands.
    int64_t boundaryAt(size_t i) const {
        int64_t boundary = boundaries[i];
        if (!moves.empty())
            for (size_t k = i + 1; k > 0; k &= k - 1) boundary += moves[k];
        return boundary;
    }

    void moveFrom(size_t i, int32_t delta) {
        if (moves.empty()) moves.assign(boundaries.size() + 1, 0);
        for (size_t k = i + 1; k < moves.size(); k += k & (~k + 1)) moves[k] += delta;
    }

    void bringUpToDate() {
        if (moves.empty()) return;
        // Every boundary's sum of moves in one pass, not a walk of the tree for each: a node's
        // sum is its own entry plus the sum before its span, found already.
        std::vector<int64_t> sums(moves.size(), 0);
        for (size_t k = 1; k < moves.size(); ++k) sums[k] = moves[k] + sums[k & (k - 1)];
        std::vector<int32_t> moved(boundaries.size());
        for (size_t i = 0; i < boundaries.size(); ++i)
            moved[i] = static_cast<int32_t>(boundaries[i] + sums[i + 1]);
        // The moves keep the boundaries' order, so each value's starts stay ascending.
        for (auto& [value, starts] : startsByValue)
            for (int32_t& start : starts) start = moved[boundaryOfStart(start)];
        boundaries = std::move(moved);
        moves.clear();
    }

    ~NBFIndexRangeMap() override {
        if (deallocator)
            for (void* value : std::vector<void*>(distinct.begin(), distinct.end()))
                deallocator(value);
    }

    void addInstance(void* value) {
        if (!value) return;
        if (instances[value]++ == 0) distinct.insert(value);
    }

    void removeInstance(void* value) {
        if (!value) return;
        auto found = instances.find(value);
        if (found == instances.end()) return;
        if (--found->second > 0) return;
        instances.erase(found);
        distinct.erase(value);
        if (deallocator) deallocator(value);
    }

    void addStart(void* value, int32_t start) {
        if (!value) return;
        startsByValue[value].insert(start);
    }

    void removeStart(void* value, int32_t start) {
        if (!value) return;
        auto found = startsByValue.find(value);
        if (found == startsByValue.end()) return;
        found->second.erase(start);
        if (found->second.empty()) startsByValue.erase(found);
    }

    void setValueAt(size_t i, void* value) {
        addInstance(value);
        // The old value's start goes first: the same value set again keeps its start.
        removeStart(values[i], boundaries[i]);
        addStart(value, boundaries[i]);
        removeInstance(std::exchange(values[i], value));
    }

    void insertBoundary(size_t i, int32_t start, void* value) {
        addInstance(value);
        addStart(value, start);
        boundaries.insert(boundaries.begin() + static_cast<ptrdiff_t>(i), start);
        values.insert(values.begin() + static_cast<ptrdiff_t>(i), value);
    }

    // Removes boundaries [first, last).
    void removeBoundaries(size_t first, size_t last) {
        std::vector<void*> removed(values.begin() + static_cast<ptrdiff_t>(first),
                                   values.begin() + static_cast<ptrdiff_t>(last));
        for (size_t i = first; i < last; ++i) removeStart(values[i], boundaries[i]);
        boundaries.erase(boundaries.begin() + static_cast<ptrdiff_t>(first),
                         boundaries.begin() + static_cast<ptrdiff_t>(last));
        values.erase(values.begin() + static_cast<ptrdiff_t>(first),
                     values.begin() + static_cast<ptrdiff_t>(last));
        for (void* value : removed) removeInstance(value);
    }

    // Index of the last boundary at or below the index.
    size_t segmentOf(int64_t index) const {
        if (moves.empty()) {
            auto after = std::upper_bound(boundaries.begin(), boundaries.end(), index);
            return static_cast<size_t>(after - boundaries.begin()) - 1;
        }
        return firstAbove(0, index) - 1;
    }

    // The first boundary from `from` on that lies above the index; the count when none does.
    size_t firstAbove(size_t from, int64_t index) const {
        size_t low = from, high = boundaries.size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (boundaryAt(mid) > index)
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    }

    // The boundary a start recorded in startsByValue belongs to.
    size_t boundaryOfStart(int32_t start) const {
        return static_cast<size_t>(std::lower_bound(boundaries.begin(), boundaries.end(), start) -
                                   boundaries.begin());
    }
};

namespace {

void setRange(NBFIndexRangeMap& m, void* value, NBFRange range) {
    m.bringUpToDate();
    int64_t location = range.location;
    int64_t end = NBFRangeEnd(range);
    bool bounded = range.length != NBFRangeLengthMax && end <= NBFRangeLocationMax;
    size_t s = m.segmentOf(location);
    auto endBoundary = std::lower_bound(m.boundaries.begin(), m.boundaries.end(), end);
    bool hasEnd = bounded && endBoundary != m.boundaries.end();

    if (hasEnd) {
        size_t e = static_cast<size_t>(endBoundary - m.boundaries.begin());
        void* restore = m.values[e - 1];
        m.addInstance(restore);
        m.removeBoundaries(s + 1, e);
        size_t next;
        if (m.boundaries[s] == location) {
            m.setValueAt(s, value);
            next = s + 1;
        } else {
            m.insertBoundary(s + 1, static_cast<int32_t>(location), value);
            next = s + 2;
        }
        if (next < m.boundaries.size() && m.boundaries[next] > end)
            m.insertBoundary(next, static_cast<int32_t>(end), restore);
        m.removeInstance(restore);
        return;
    }

    void* restore = m.values.back();
    m.addInstance(restore);
    m.removeBoundaries(s + 1, m.boundaries.size());
    if (m.boundaries[s] == location) {
        m.setValueAt(s, value);
    } else {
        m.insertBoundary(m.boundaries.size(), static_cast<int32_t>(location), value);
    }
    if (bounded) m.insertBoundary(m.boundaries.size(), static_cast<int32_t>(end), restore);
    m.removeInstance(restore);
}

}  // namespace

NBFIndexRangeMapRef NBFIndexRangeMapCreate() { return new NBFIndexRangeMap(); }

NBFIndexRangeMapRef NBFIndexRangeMapRetain(NBFIndexRangeMapRef map) { return NBF::retain(map); }

void NBFIndexRangeMapRelease(NBFIndexRangeMapRef map) { NBF::release(map); }

void NBFIndexRangeMapSetDeallocator(NBFIndexRangeMapRef map, NBFIndexRangeMapDeallocator function) {
    if (map) map->deallocator = function;
}

void NBFIndexRangeMapSetValueForRange(NBFIndexRangeMapRef map, void* value, NBFRange range) {
    if (!map || range.length <= 0 || range.location < 0) return;
    setRange(*map, value, range);
}

void* NBFIndexRangeMapGetValueForIndex(NBFIndexRangeMapRef map, int32_t index) {
    if (!map || index < 0) return nullptr;
    return map->values[map->segmentOf(index)];
}

int32_t NBFIndexRangeMapGetCountOfUniqueValues(NBFIndexRangeMapRef map) {
    return map ? static_cast<int32_t>(map->distinct.size()) : 0;
}

const std::set<void*>* NBFIndexRangeMapGetUniqueValuesSetReference(NBFIndexRangeMapRef map) {
    return map ? &map->distinct : nullptr;
}

int32_t NBFIndexRangeMapFindRangesForValue(NBFIndexRangeMapRef map, void* value, NBFRange* ranges,
                                           int32_t maximum) {
    if (!map || !value || !ranges) return 0;
    int32_t written = 0;
    auto starts = map->startsByValue.find(value);
    if (starts == map->startsByValue.end()) return 0;
    for (int32_t start : starts->second) {
        if (written >= maximum) break;
        const size_t i = map->boundaryOfStart(start);
        if (i >= map->boundaries.size()) continue;
        const bool last = i + 1 == map->boundaries.size();
        const int64_t from = map->boundaryAt(i);
        const int32_t length =
            last ? NBFRangeLengthMax : static_cast<int32_t>(map->boundaryAt(i + 1) - from);
        ranges[written++] = {static_cast<int32_t>(from), length};
    }
    return written;
}

void NBFIndexRangeMapApplyItemFunction(NBFIndexRangeMapRef map,
                                       NBFIndexRangeMapItemFunction function) {
    if (!map || !function) return;
    for (void* value : std::vector<void*>(map->distinct.begin(), map->distinct.end()))
        function(value);
}

void NBFIndexRangeMapClear(NBFIndexRangeMapRef map) {
    NBFIndexRangeMapSetValueForRange(map, nullptr, {0, NBFRangeLengthMax});
}

void NBFIndexRangeMapShiftIndexes(NBFIndexRangeMapRef map, int32_t index, int32_t delta) {
    if (!map || index < 0 || delta == 0) return;
    NBFIndexRangeMap& m = *map;
    // The boundaries that move: those at or after an inserted index, except the first, which
    // stays at 0 (indexes inserted at the top join its segment); those after a removed one.
    const size_t first = m.firstAbove(1, delta > 0 ? index - 1 : index);
    if (first >= m.boundaries.size()) return;
    // Unless the removed indexes run past their segment or make all of it, which takes
    // boundaries away, the boundaries after them move only in the tree of moves.
    const int64_t end = int64_t{index} - (delta < 0 ? delta : 0);
    const int64_t next = m.boundaryAt(first);
    if (delta > 0 || (end <= next && (end < next || m.boundaryAt(first - 1) != index))) {
        m.moveFrom(first, delta);
        return;
    }
    // A run that reaches into later segments goes one index at a time: each removal that
    // takes a whole segment away takes its boundary with it.
    if (delta < -1) {
        for (int32_t removed = 0; removed < -delta; ++removed)
            NBFIndexRangeMapShiftIndexes(map, index, -1);
        return;
    }
    m.bringUpToDate();
    // Each start is moved in place, the farthest first along the shift, so a value's moved
    // start never meets one of its own not yet moved.
    const size_t count = m.boundaries.size();
    for (size_t k = 0; k < count - first; ++k) {
        const size_t i = delta > 0 ? count - 1 - k : first + k;
        if (void* value = m.values[i]) {
            // The value's later (earlier) starts have moved already: this one keeps its place
            // among them.
            Starts& starts = m.startsByValue[value];
            int32_t* start = std::lower_bound(starts.begin(), starts.end(), m.boundaries[i]);
            if (start != starts.end() && *start == m.boundaries[i])
                *start += delta;
            else
                m.addStart(value, m.boundaries[i] + delta);
        }
        m.boundaries[i] += delta;
    }
    // A removed index that was a whole segment leaves two boundaries on one index: the later
    // one holds the lines that remain.
    if (delta < 0 && m.boundaries[first] == m.boundaries[first - 1]) {
        m.removeBoundaries(first - 1, first);
        m.addStart(m.values[first - 1], m.boundaries[first - 1]);
    }
}

void NBFIndexRangeMapAddValueInstance(NBFIndexRangeMapRef map, void* value) {
    if (map) map->addInstance(value);
}

void NBFIndexRangeMapRemoveValueInstance(NBFIndexRangeMapRef map, void* value) {
    if (map) map->removeInstance(value);
}

void NBFIndexRangeMapDeallocateValue(NBFIndexRangeMapRef map, void* value) {
    if (map && map->deallocator && value) map->deallocator(value);
}

void NBFIndexRangeMapPrint(NBFIndexRangeMapRef map) {
    if (!map) return;
    char part[96];
    std::snprintf(part, sizeof part, "<NBFIndexRangeMap : %p { ", static_cast<void*>(map));
    std::string text = part;
    for (size_t i = 0; i < map->boundaries.size(); ++i) {
        auto first = static_cast<unsigned>(map->boundaryAt(i));
        if (i + 1 == map->boundaries.size()) {
            std::snprintf(part, sizeof part, "%u+ => %p", first, map->values[i]);
        } else {
            auto last = static_cast<unsigned>(map->boundaryAt(i + 1) - 1);
            if (first == last) {
                std::snprintf(part, sizeof part, "%u => %p, ", first, map->values[i]);
            } else {
                std::snprintf(part, sizeof part, "%u-%u => %p, ", first, last, map->values[i]);
            }
        }
        text += part;
    }
    Diagnostics::write(Diagnostics::Stream::output, text + " }>");
}
