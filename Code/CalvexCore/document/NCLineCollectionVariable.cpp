#include "NCLineCollectionVariable.h"

#include <algorithm>

namespace {

bool sameRange(NBFRange a, NBFRange b) { return a.location == b.location && a.length == b.length; }

// The most owners without their value that a batch leaves known by name. A document read at
// once leaves every owner without one until its lines are evaluated: naming them all would
// cost more than the next ownership change re-applying every value.
constexpr size_t kOwnersOffTheirValueNamed = 4;

}  // namespace

NCLineCollectionVariable::NCLineCollectionVariable(const std::u16string& name,
                                                   const std::shared_ptr<NCLine>& line)
    : NCVariable(name, nullptr),
      ownerLinesByLineIndexRange(NBFIndexRangeMapCreate()),
      m_line(line) {
    addOwnerLine(line, NBFRangeMake(0, NBFRangeLengthMax));
}

NCLineCollectionVariable::~NCLineCollectionVariable() {
    NBFIndexRangeMapRelease(ownerLinesByLineIndexRange);
}

void NCLineCollectionVariable::addOwnerLine(const std::shared_ptr<NCLine>& line, NBFRange range) {
    if (!line) return;
    ownerLinesByID[line->identifierKey()] = line;
    m_ownersInOrderKnown = false;
    NBFIndexRangeMapSetValueForRange(ownerLinesByLineIndexRange, ownerToken(line), range);
    if (!m_batchingOwners) forgetWhichOwnersHoldTheirValues();
}

void NCLineCollectionVariable::removeAllOwnerLines() {
    ownerLinesByID.clear();
    m_ownersInOrderKnown = false;
    NBFIndexRangeMapClear(ownerLinesByLineIndexRange);
    m_ownerTokensByID.clear();
    m_ownersByToken.clear();
    if (!m_batchingOwners) forgetWhichOwnersHoldTheirValues();
}

void NCLineCollectionVariable::forgetWhichOwnersHoldTheirValues() { m_ownerValuesKnown = false; }

void NCLineCollectionVariable::beginBatchOwnerLinesChange() {
    m_batchingOwners = true;
    previousOwnerLines.clear();
    for (const auto& [identifier, owner] : ownerLinesByID)
        if (std::shared_ptr<NCLine> line = owner.lock())
            previousOwnerLines[identifier] = indexRangeForOwnerLine(line.get());
}

void NCLineCollectionVariable::endBatchOwnerLineChange() {
    m_batchingOwners = false;
    bool changed = false;
    for (auto it = valueResultsByOwnerLineID.begin(); it != valueResultsByOwnerLineID.end();) {
        if (ownerLinesByID.count(it->first)) {
            ++it;
        } else {
            it = valueResultsByOwnerLineID.erase(it);
            changed = true;
        }
    }
    // An owner that moved (a line inserted or removed above it) governs other indexes now,
    // though the owners are the same lines.
    for (const auto& [identifier, owner] : ownerLinesByID) {
        auto previous = previousOwnerLines.find(identifier);
        std::shared_ptr<NCLine> line = owner.lock();
        if (previous == previousOwnerLines.end() ||
            (line && !sameRange(previous->second, indexRangeForOwnerLine(line.get()))))
            changed = true;
    }
    if (!changed) {
        // An owner without a value that left widens its neighbour's range over values that
        // are not the neighbour's.
        for (const auto& [identifier, range] : previousOwnerLines)
            if (!ownerLinesByID.count(identifier)) forgetWhichOwnersHoldTheirValues();
        previousOwnerLines.clear();
        return;
    }
    previousOwnerLines.clear();
    m_ownersOffTheirValue.clear();
    for (const auto& [identifier, owner] : ownerLinesByID) {
        std::shared_ptr<NCLine> line = owner.lock();
        const NBFRange range = line ? indexRangeForOwnerLine(line.get()) : NBFRangeMake(-1, 0);
        const bool governs = range.location >= 0 && range.length > 0;
        auto value = valueResultsByOwnerLineID.find(identifier);
        if ((!line || !governs || value == valueResultsByOwnerLineID.end()) &&
            m_ownersOffTheirValue.size() <= kOwnersOffTheirValueNamed)
            m_ownersOffTheirValue.insert(identifier);
        if (!line) continue;
        if (value != valueResultsByOwnerLineID.end())
            setValueResult(*value->second, range);
        else if (governs)
            // Not answered yet: whatever another owner left over this range is not its value.
            setDelocalizedValue(std::nullopt, resultFlags(), unit(), range);
    }
    m_ownerValuesKnown = m_ownersOffTheirValue.size() <= kOwnersOffTheirValueNamed;
    if (!m_ownerValuesKnown) m_ownersOffTheirValue.clear();
    m_valueWritesSeen = valueWrites();
}

bool NCLineCollectionVariable::appendOwnerLine(const std::shared_ptr<NCLine>& line,
                                               int32_t location) {
    if (!line || m_batchingOwners || !m_ownerValuesKnown || !valuesAreOwnWrites() ||
        ownerLinesByID.empty() || !m_ownersOffTheirValue.empty() ||
        valueResultsByOwnerLineID.size() != ownerLinesByID.size())
        return false;
    const NCLineIdentifierKey identifier = line->identifierKey();
    if (ownerLinesByID.count(identifier)) return false;
    // The owner governing the location must govern everything from before it to the end.
    const NCLine* last = ownerLineForLineAtIndex(static_cast<uint64_t>(location));
    const NBFRange lastRange = last ? indexRangeForOwnerLine(last) : NBFRangeMake(-1, 0);
    if (lastRange.location < 0 || lastRange.location >= location ||
        lastRange.length != NBFRangeLengthMax)
        return false;

    // Every owner holds its stored value, and each would be written again over its range, the
    // last one's now ending at the location: those writes change no value, only the unit the
    // variable reports, which is the one of the last value written. They go in identifier
    // order, and the new owner's range is cleared in its turn, in the unit then reported.
    std::shared_ptr<NCUnit> unitAtItsTurn = unit();
    std::shared_ptr<NCUnit> unitAfterAll = unit();
    auto lastUnitBefore = [](auto begin, auto end, std::shared_ptr<NCUnit>& unit) {
        for (auto it = end; it != begin;) {
            --it;
            if (it->second->errorType() == NCResultErrorTypeNone) {
                unit = it->second->unit();
                return;
            }
        }
    };
    lastUnitBefore(valueResultsByOwnerLineID.begin(),
                   valueResultsByOwnerLineID.lower_bound(identifier), unitAtItsTurn);
    unitAfterAll = unitAtItsTurn;
    lastUnitBefore(valueResultsByOwnerLineID.lower_bound(identifier),
                   valueResultsByOwnerLineID.end(), unitAfterAll);

    const NBFRange range = NBFRangeMake(location, NBFRangeLengthMax);
    ownerLinesByID[identifier] = line;
    m_ownersInOrderKnown = false;
    NBFIndexRangeMapSetValueForRange(ownerLinesByLineIndexRange, ownerToken(line), range);
    setDelocalizedValue(std::nullopt, resultFlags(), unitAtItsTurn, range);
    setUnitWithoutWriting(unitAfterAll);
    m_valueWritesSeen = valueWrites();
    m_ownersOffTheirValue.insert(identifier);
    return true;
}

void NCLineCollectionVariable::shiftLineIndexes(uint64_t index, int32_t delta) {
    if (index >= static_cast<uint64_t>(NBFRangeLengthMax)) return;
    NBFIndexRangeMapShiftIndexes(ownerLinesByLineIndexRange, static_cast<int32_t>(index), delta);
    shiftScopeIndexes(index, delta);
}

void* NCLineCollectionVariable::ownerToken(const std::shared_ptr<NCLine>& line) {
    OwnerToken& owner = m_ownerTokensByID[line->identifierKey()];
    if (owner.token && owner.line.lock() == line) return reinterpret_cast<void*>(owner.token);
    // Another line under the identifier, or a new owner: its own token, so the ranges of the
    // line it replaces stay theirs.
    if (owner.token) m_ownersByToken.erase(owner.token);
    owner.token = ++m_lastOwnerToken;
    owner.line = line;
    m_ownersByToken[owner.token] = line;
    return reinterpret_cast<void*>(owner.token);
}

void* NCLineCollectionVariable::existingOwnerToken(const NCLine* line) const {
    if (!line) return nullptr;
    // A line at the address of a freed owner is not that owner: the token is found by the
    // owner's live line, never by the address alone.
    auto found = m_ownerTokensByID.find(const_cast<NCLine*>(line)->identifierKey());
    if (found == m_ownerTokensByID.end() || found->second.line.lock().get() != line) return nullptr;
    return reinterpret_cast<void*>(found->second.token);
}

NBFRange NCLineCollectionVariable::indexRangeForOwnerLine(const NCLine* line) const {
    NBFRange range = NBFRangeMake(-1, 0);
    void* token = existingOwnerToken(line);
    if (!token ||
        NBFIndexRangeMapFindRangesForValue(ownerLinesByLineIndexRange, token, &range, 1) < 1)
        return NBFRangeMake(-1, 0);
    return range;
}

const NCLine* NCLineCollectionVariable::ownerLineForLineAtIndex(uint64_t index) const {
    if (index >= static_cast<uint64_t>(NBFRangeLengthMax)) return nullptr;
    const auto token = reinterpret_cast<uintptr_t>(
        NBFIndexRangeMapGetValueForIndex(ownerLinesByLineIndexRange, static_cast<int32_t>(index)));
    auto found = m_ownersByToken.find(token);
    // An owner freed since is no line at all.
    return found == m_ownersByToken.end() ? nullptr : found->second.lock().get();
}

bool NCLineCollectionVariable::isOwnerLine(const NCLine* line) const {
    if (!line) return false;
    for (const auto& entry : ownerLinesByID)
        if (entry.second.lock().get() == line) return true;
    return false;
}

std::vector<std::shared_ptr<NCLine>> NCLineCollectionVariable::owners() const {
    std::vector<std::shared_ptr<NCLine>> lines;
    for (const auto& entry : ownerLinesByID)
        if (std::shared_ptr<NCLine> line = entry.second.lock()) lines.push_back(std::move(line));
    return lines;
}

const std::vector<uint64_t>& NCLineCollectionVariable::ownerIndexes() const {
    if (!m_ownersInOrderKnown) {
        m_ownersInOrder.clear();
        for (const auto& entry : ownerLinesByID) m_ownersInOrder.push_back(entry.second);
        m_ownersInOrderKnown = true;
    }
    // An owner freed since has no index, and never comes back: it leaves the order.
    m_ownerIndexes.clear();
    bool ascending = true;
    size_t alive = 0;
    for (size_t i = 0; i < m_ownersInOrder.size(); ++i) {
        const std::shared_ptr<NCLine> line = m_ownersInOrder[i].lock();
        if (!line) continue;
        const uint64_t index = line->index();
        ascending = ascending && (m_ownerIndexes.empty() || m_ownerIndexes.back() <= index);
        m_ownerIndexes.push_back(index);
        if (alive != i) m_ownersInOrder[alive] = m_ownersInOrder[i];
        ++alive;
    }
    m_ownersInOrder.resize(alive);
    if (ascending) return m_ownerIndexes;
    std::vector<size_t> order(alive);
    for (size_t i = 0; i < alive; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return m_ownerIndexes[a] < m_ownerIndexes[b]; });
    std::vector<std::weak_ptr<NCLine>> owners(alive);
    std::vector<uint64_t> indexes(alive);
    for (size_t i = 0; i < alive; ++i) {
        owners[i] = std::move(m_ownersInOrder[order[i]]);
        indexes[i] = m_ownerIndexes[order[i]];
    }
    m_ownersInOrder = std::move(owners);
    m_ownerIndexes = std::move(indexes);
    return m_ownerIndexes;
}

void NCLineCollectionVariable::setValueResult(const NCResult& result, int32_t precision,
                                              const std::shared_ptr<NCLine>& line) {
    if (!line) return;
    auto value = NCVariableValue::ofResult(result, precision);
    const NCLineIdentifierKey identifier = line->identifierKey();
    valueResultsByOwnerLineID[identifier] = value;
    const NBFRange range = indexRangeForOwnerLine(line.get());
    if (range.location < 0 || range.length <= 0) return;
    const bool ownWrites = valuesAreOwnWrites();
    setValueResult(*value, range);
    if (!ownWrites) return;
    m_valueWritesSeen = valueWrites();
    m_ownersOffTheirValue.erase(identifier);
}

void NCLineCollectionVariable::setValueResult(const NCVariableValue& value, NBFRange range) {
    if (range.location < 0 || range.length <= 0) return;
    if (value.errorType() != NCResultErrorTypeNone)
        setErrorValue(value.errorType(), range);
    else
        setDelocalizedValue(value.value(), value.flags(), value.unit(), range);
}

void NCLineCollectionVariable::clearValueReadByOwnerLine(NCLine& line) {
    const NBFRange range = indexRangeForOwnerLine(&line);
    const uint64_t scope = line.variableScopeIndex();
    if (range.location < 0 || range.length <= 0 || scope < static_cast<uint64_t>(range.location) ||
        scope >= static_cast<uint64_t>(NBFRangeEnd(range)))
        return;
    clearValueOfOwnerLine(line);
}

void NCLineCollectionVariable::clearValueOfOwnerLine(NCLine& line) {
    // The stored value goes too: owners changing meanwhile (lines left pending while another
    // edit declares or undeclares) apply every stored value again.
    valueResultsByOwnerLineID.erase(line.identifierKey());
    const NBFRange range = indexRangeForOwnerLine(&line);
    if (range.location < 0 || range.length <= 0) return;
    const bool ownWrites = valuesAreOwnWrites();
    setDelocalizedValue(std::nullopt, resultFlags(), unit(), range);
    if (ownWrites) m_valueWritesSeen = valueWrites();
    m_ownersOffTheirValue.insert(line.identifierKey());
}
