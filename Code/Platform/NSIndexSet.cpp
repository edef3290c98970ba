/*
 * Keeps a set of unsigned indexes as disjoint half-open ranges in m_ranges, each start mapped to
 * its end, with m_count holding the number of indexes they cover. Every lookup takes upper_bound
 * of the index and steps back once to the only range that could hold it. Adding merges the new
 * range with every range it overlaps or touches, so no two stored ranges ever touch. Removing cuts
 * ranges at the edges and keeps the outer pieces. Shifting moves each range from a given index on,
 * and each change keeps m_count in step with the ranges.
 */
#include "NSIndexSet.h"

#include <iterator>
#include <utility>
#include <vector>

NSIndexSet::NSIndexSet(std::initializer_list<uint64_t> indexes) {
    for (uint64_t index : indexes) addIndex(index);
}

uint64_t NSIndexSet::firstIndex() const {
    return m_ranges.empty() ? NSNotFound : m_ranges.begin()->first;
}

uint64_t NSIndexSet::lastIndex() const {
    // The stored end is one past the last index, so a single range [4,7) gives 6.
    return m_ranges.empty() ? NSNotFound : std::prev(m_ranges.end())->second - 1;
}

uint64_t NSIndexSet::indexGreaterThanOrEqualToIndex(uint64_t index) const {
    // upper_bound finds the first range starting after the index; the one before it is the only
    // range that can hold the index.
    auto after = m_ranges.upper_bound(index);
    if (after != m_ranges.begin()) {
        auto range = std::prev(after);
        if (index < range->second) return index;
    }
    return after == m_ranges.end() ? NSNotFound : after->first;
}

uint64_t NSIndexSet::indexGreaterThanIndex(uint64_t index) const {
    // The guard stops index + 1 from wrapping to 0 at the largest value.
    return index == NSUIntegerMax ? NSNotFound : indexGreaterThanOrEqualToIndex(index + 1);
}

uint64_t NSIndexSet::indexLessThanOrEqualToIndex(uint64_t index) const {
    auto after = m_ranges.upper_bound(index);
    if (after == m_ranges.begin()) return NSNotFound;
    auto range = std::prev(after);
    // Not inside that range, the nearest smaller index is its last one: for [2,5) and index 9 this
    // answers 4.
    return index < range->second ? index : range->second - 1;
}

uint64_t NSIndexSet::indexLessThanIndex(uint64_t index) const {
    // Zero has nothing below it, and index - 1 would wrap.
    return index == 0 ? NSNotFound : indexLessThanOrEqualToIndex(index - 1);
}

bool NSIndexSet::containsIndex(uint64_t index) const {
    auto after = m_ranges.upper_bound(index);
    return after != m_ranges.begin() && index < std::prev(after)->second;
}

bool NSIndexSet::containsIndexesInRange(NSRange range) const {
    // An empty range is never contained, while an empty other set in containsIndexes is.
    if (range.length == 0) return false;
    auto after = m_ranges.upper_bound(range.location);
    // Ranges never touch, so a run of indexes lies in one stored range or is not all present.
    return after != m_ranges.begin() && NSMaxRange(range) <= std::prev(after)->second;
}

bool NSIndexSet::containsIndexes(const NSIndexSet& other) const {
    for (auto [start, end] : other.m_ranges)
        if (!containsIndexesInRange({start, end - start})) return false;
    return true;
}

bool NSIndexSet::intersectsIndexesInRange(NSRange range) const {
    return countOfIndexesInRange(range) > 0;
}

uint64_t NSIndexSet::countOfIndexesInRange(NSRange range) const {
    uint64_t end = NSMaxRange(range);
    uint64_t total = 0;
    auto it = m_ranges.upper_bound(range.location);
    // A range starting before the location can still reach into it.
    if (it != m_ranges.begin()) --it;
    for (; it != m_ranges.end() && it->first < end; ++it) {
        // Each range is clipped to the asked range: [2,8) counted over {5,10} adds 3.
        uint64_t start = std::max(it->first, range.location);
        uint64_t stop = std::min(it->second, end);
        if (stop > start) total += stop - start;
    }
    return total;
}

void NSIndexSet::addIndexesInRange(NSRange range) {
    if (range.length == 0) return;
    uint64_t start = range.location;
    uint64_t end = NSMaxRange(range);
    // Merge with every range that overlaps or touches [start, end).
    auto it = m_ranges.upper_bound(start);
    // A range ending exactly at start touches the new one and is merged too, since merging only
    // needs the end to reach start.
    if (it != m_ranges.begin() && std::prev(it)->second >= start) --it;
    // it->first <= end also takes in a range beginning right at end: adding {3,2} to {[0,3),[5,9)}
    // leaves [0,9).
    while (it != m_ranges.end() && it->first <= end) {
        start = std::min(start, it->first);
        end = std::max(end, it->second);
        // The merged ranges' sizes come off the count here, and the whole merged range is counted
        // back below.
        m_count -= it->second - it->first;
        it = m_ranges.erase(it);
    }
    m_ranges[start] = end;
    m_count += end - start;
}

void NSIndexSet::addIndexes(const NSIndexSet& other) {
    for (auto [start, end] : other.m_ranges) addIndexesInRange({start, end - start});
}

void NSIndexSet::removeIndexesInRange(NSRange range) {
    if (range.length == 0) return;
    uint64_t start = range.location;
    uint64_t end = NSMaxRange(range);
    auto it = m_ranges.upper_bound(start);
    if (it != m_ranges.begin()) --it;
    // Pieces left outside the removed span are put back after the loop, so the erasing loop never
    // meets them.
    std::vector<std::pair<uint64_t, uint64_t>> kept;
    while (it != m_ranges.end() && it->first < end) {
        // Only the range stepped back to can end at or before start.
        if (it->second <= start) {
            ++it;
            continue;
        }
        if (it->first < start) kept.emplace_back(it->first, start);
        if (it->second > end) kept.emplace_back(end, it->second);
        m_count -= it->second - it->first;
        it = m_ranges.erase(it);
    }
    for (auto [keptStart, keptEnd] : kept) {
        m_ranges[keptStart] = keptEnd;
        m_count += keptEnd - keptStart;
    }
}

void NSIndexSet::removeIndexes(const NSIndexSet& other) {
    for (auto [start, end] : other.m_ranges) removeIndexesInRange({start, end - start});
}

void NSIndexSet::removeAllIndexes() {
    m_ranges.clear();
    m_count = 0;
}

void NSIndexSet::shiftIndexesStartingAtIndex(uint64_t index, int64_t delta) {
    if (delta == 0) return;
    if (delta < 0) {
        // Moving left by back first removes the indexes the moved ranges would land on, so nothing
        // moved overlaps what stays.
        uint64_t back = static_cast<uint64_t>(-delta);
        uint64_t from = back > index ? 0 : index - back;
        removeIndexesInRange({from, index - from});
    }
    // The range holding the index is cut there; every range from the index on moves, each
    // in place (a long set shifted near its end moves only the ranges after the index). They
    // keep their order, so none meets another on the way: the last moves first to the right,
    // the first first to the left.
    auto first = m_ranges.lower_bound(index);
    // Example: {[2,5),[8,10)} shifted at 3 by +2 cuts [2,5) into [2,3) and [3,5), moves [8,10) to
    // [10,12) and then [3,5) to [5,7).
    if (first != m_ranges.begin()) {
        auto holding = std::prev(first);
        if (holding->second > index) {
            const uint64_t end = std::exchange(holding->second, index);
            first = m_ranges.emplace_hint(first, index, end);
        }
    }
    // The iterators are gathered first because each move extracts and reinserts a node, which
    // would upset a walk over the live map.
    std::vector<std::map<uint64_t, uint64_t>::iterator> moving;
    for (auto it = first; it != m_ranges.end(); ++it) moving.push_back(it);
    const auto move = [&](std::map<uint64_t, uint64_t>::iterator it) {
        auto node = m_ranges.extract(it);
        const int64_t start = static_cast<int64_t>(node.key()) + delta;
        const int64_t end = static_cast<int64_t>(node.mapped()) + delta;
        // Shifted below 0, a range loses what passes it.
        if (end <= 0) {
            m_count -= node.mapped() - node.key();
            return;
        }
        // Only the part that falls below 0 is lost: [1,5) shifted by -3 becomes [0,2) and the
        // count drops by 2.
        if (start < 0) m_count -= static_cast<uint64_t>(-start);
        node.key() = static_cast<uint64_t>(std::max<int64_t>(start, 0));
        node.mapped() = static_cast<uint64_t>(end);
        m_ranges.insert(std::move(node));
    };
    if (delta > 0) {
        // Moving right, the last range goes first so that a range never lands on the start of one
        // not yet moved, where insert would fail.
        for (auto it = moving.rbegin(); it != moving.rend(); ++it) move(*it);
        return;
    }
    for (auto it : moving) move(it);
    // Moved left, the first range may touch the one before it.
    auto after = m_ranges.lower_bound(
        index > static_cast<uint64_t>(-delta) ? index - static_cast<uint64_t>(-delta) : 0);
    if (after != m_ranges.end() && after != m_ranges.begin()) {
        auto before = std::prev(after);
        // Only a touch is possible, never an overlap, because the span the ranges moved into was
        // cleared. The count stays the same: {[2,5),[8,10)} shifted at 8 by -3 becomes [2,7) with
        // 5 indexes.
        if (before->second >= after->first) {
            before->second = std::max(before->second, after->second);
            m_ranges.erase(after);
        }
    }
}

std::vector<NSRange> NSIndexSet::ranges() const {
    std::vector<NSRange> out;
    out.reserve(m_ranges.size());
    for (auto [start, end] : m_ranges) out.push_back({start, end - start});
    return out;
}

std::vector<uint64_t> NSIndexSet::indexes() const {
    std::vector<uint64_t> out;
    out.reserve(m_count);
    for (auto [start, end] : m_ranges)
        for (uint64_t i = start; i < end; ++i) out.push_back(i);
    return out;
}

void NSIndexSet::enumerateIndexes(const std::function<void(uint64_t, bool&)>& block) const {
    bool stop = false;
    // The block walks a copy of the ranges, so it may change the set without upsetting the walk.
    for (auto [start, end] : std::map<uint64_t, uint64_t>(m_ranges))
        for (uint64_t i = start; i < end; ++i) {
            block(i, stop);
            if (stop) return;
        }
}

void NSIndexSet::enumerateIndexesReverse(const std::function<void(uint64_t, bool&)>& block) const {
    bool stop = false;
    std::map<uint64_t, uint64_t> snapshot(m_ranges);
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        for (uint64_t i = it->second; i-- > it->first;) {
            block(i, stop);
            if (stop) return;
        }
}
