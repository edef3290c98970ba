/*
 * Implements the index stack and the value-compared index set as linear scans over vectors of
 * shared NCIndex boxes. The set keeps one member per value at insertion time, and addOffset
 * changes the boxes in place, so every set holding the same boxes sees the new values.
 */
#include "NCIndex.h"

#include <algorithm>

int64_t NCIndexPath::popIndex() {
    // An empty path gives 0, the same as popping an index of 0, so callers that must tell these
    // apart check count() first.
    if (m_indexes.empty()) return 0;
    int64_t value = m_indexes.back()->integerValue();
    m_indexes.pop_back();
    return value;
}

int64_t NCIndexPath::topIndex() const {
    return m_indexes.empty() ? 0 : m_indexes.back()->integerValue();
}

bool NCIndexPath::containsIndex(int64_t value) const {
    return std::any_of(m_indexes.begin(), m_indexes.end(),
                       [&](const auto& index) { return index->integerValue() == value; });
}

std::string NCIndexPath::description() const {
    std::string text = "(";
    for (size_t i = 0; i < m_indexes.size(); ++i)
        text += (i ? ", " : "") + m_indexes[i]->description();
    return text + ")";
}

NCIndexSet NCIndexSet::indexSetWithIndexes(const std::vector<int64_t>& indexes) {
    NCIndexSet set;
    set.addIndexes(indexes);
    return set;
}

void NCIndexSet::addIndex(const std::shared_ptr<NCIndex>& index) {
    // Null is ignored, and a value already present is not added again; the check is by current
    // value, so each add scans the whole set.
    if (index && !containsIndex(index->integerValue())) m_set.push_back(index);
}

void NCIndexSet::addIndexes(const std::vector<int64_t>& values) {
    for (int64_t value : values) addIndex(value);
}

void NCIndexSet::addIndexes(const std::vector<std::shared_ptr<NCIndex>>& indexes) {
    for (const auto& index : indexes) addIndex(index);
}

void NCIndexSet::addIndexesFromIndexSet(const NCIndexSet& other) { addIndexes(other.m_set); }

void NCIndexSet::addOffset(int64_t offset) {
    // Each box changes in place, so {1, 3} offset by 2 reads {3, 5} here and in any set sharing
    // those boxes.
    for (const auto& index : m_set) index->addNumber(offset);
}

bool NCIndexSet::containsIndex(int64_t value) const {
    return std::any_of(m_set.begin(), m_set.end(),
                       [&](const auto& index) { return index->integerValue() == value; });
}

std::string NCIndexSet::description() const {
    std::vector<int64_t> values;
    for (const auto& index : m_set) values.push_back(index->integerValue());
    // Sorted by value, so insertion order does not show: adding 5 then 2 prints "{(2, 5)}".
    std::sort(values.begin(), values.end());
    std::string text = "{(";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + ")}";
}

bool NCIndexSet::isEqual(const NCIndexSet& other) const {
    // Same count, and every member's value is found in the other set; order plays no part.
    if (count() != other.count()) return false;
    return std::all_of(m_set.begin(), m_set.end(), [&](const auto& index) {
        return other.containsIndex(index->integerValue());
    });
}
