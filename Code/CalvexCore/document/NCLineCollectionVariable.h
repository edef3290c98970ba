// A variable declared by lines of a document. Each declaring line (owner) governs the lines
// from its own index up to the next owner; the first governs from the top. Its value differs
// by line accordingly.
#ifndef NUMBERA_CORE_NC_LINE_COLLECTION_VARIABLE_H
#define NUMBERA_CORE_NC_LINE_COLLECTION_VARIABLE_H

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "NBFIndexRangeMap.h"
#include "NCLine.h"
#include "NCVariable.h"
#include "NCVariableValue.h"

class NCLineCollectionVariable : public NCVariable {
  public:
    // Owned by the line for every index.
    NCLineCollectionVariable(const std::u16string& name, const std::shared_ptr<NCLine>& line);
    ~NCLineCollectionVariable() override;

    // Later ranges override earlier ones where they overlap. Owners are not kept alive: lines
    // belong to their collection, whose environment holds this variable.
    void addOwnerLine(const std::shared_ptr<NCLine>& line, NBFRange range);
    void removeAllOwnerLines();
    void beginBatchOwnerLinesChange();
    // Drops the values of lines that no longer own the variable; when owners left, came or
    // moved, every owner's stored value is applied again over its current range.
    void endBatchOwnerLineChange();

    // A new owner after every other, governing from the location to the end; the owner before
    // it now ends there. The values are left as a batch re-applying every owner's stored value
    // would leave them, which is only known while each owner's range still holds the value it
    // stored: otherwise false, with nothing done.
    bool appendOwnerLine(const std::shared_ptr<NCLine>& line, int32_t location);

    // Lines that declare nothing inserted (delta > 0) or removed (delta < 0, the lines from the
    // index on) at the index: the owners after them and their values move with their lines.
    void shiftLineIndexes(uint64_t index, int32_t delta);

    // The first range the line governs; location NSNotFound-like (-1) and length 0 when none.
    NBFRange indexRangeForOwnerLine(const NCLine* line) const;
    void setValueResult(const NCResult& result, int32_t precision,
                        const std::shared_ptr<NCLine>& line);
    // Before an owner is evaluated: when the line it reads its variables in is one it governs
    // itself (the first declaration reads the lines above it), its own earlier value is taken
    // away there, so that "t = t + 1" on it does not count up with every evaluation.
    void clearValueReadByOwnerLine(NCLine& line);
    // Takes away the value the owner gave, over the range it governs and as stored, until it
    // gives one again.
    void clearValueOfOwnerLine(NCLine& line);
    std::optional<std::u16string> localizedValueForLineAtIndex(uint64_t index) const {
        return localizedValueFromDelocalizedValue(delocalizedValueForLineAtIndex(index));
    }
    std::optional<std::u16string> valueForLineAtIndex(uint64_t index) const {
        return localizedValueForLineAtIndex(index);
    }
    size_t countOfOwnerLines() const { return ownerLinesByID.size(); }
    bool isOwnerLine(const NCLine* line) const;
    // The owner governing the line at the index; none when no owner does.
    const NCLine* ownerLineForLineAtIndex(uint64_t index) const;
    // The owners still alive, in no particular order.
    std::vector<std::shared_ptr<NCLine>> owners() const;
    // The indexes of the owners still alive, ascending. Each is read anew from its line; the
    // owners' order is kept from the last call, so that lines that moved together (all of
    // them do, but for an owner added or removed) need no sort. Borrowed until the next call.
    const std::vector<uint64_t>& ownerIndexes() const;
    std::shared_ptr<NCLine> line() const { return m_line.lock(); }
    void setLine(const std::shared_ptr<NCLine>& line) { m_line = line; }

  private:
    void setValueResult(const NCVariableValue& value, NBFRange range);
    // Whether every value written since this class last knew them all was its own.
    bool valuesAreOwnWrites() const { return valueWrites() == m_valueWritesSeen; }
    void forgetWhichOwnersHoldTheirValues();

    // Keyed by the owners' identifiers, in their order: values are applied in it.
    std::map<NCLineIdentifierKey, std::weak_ptr<NCLine>> ownerLinesByID;
    // The owners in the order of their indexes at the last ownerIndexes(), and those indexes;
    // the order is found again from ownerLinesByID once it changed.
    mutable std::vector<std::weak_ptr<NCLine>> m_ownersInOrder;
    mutable std::vector<uint64_t> m_ownerIndexes;
    mutable bool m_ownersInOrderKnown = false;
    // The range map's values are owner tokens, never line addresses: a line freed while still
    // in the map must not hand its ranges to a new line allocated at the same address.
    NBFIndexRangeMapRef ownerLinesByLineIndexRange;  // values: tokens
    struct OwnerToken {
        uintptr_t token = 0;
        std::weak_ptr<NCLine> line;
    };
    std::map<NCLineIdentifierKey, OwnerToken> m_ownerTokensByID;
    std::map<uintptr_t, std::weak_ptr<NCLine>> m_ownersByToken;
    uintptr_t m_lastOwnerToken = 0;
    void* ownerToken(const std::shared_ptr<NCLine>& line);
    void* existingOwnerToken(const NCLine* line) const;
    std::map<NCLineIdentifierKey, std::shared_ptr<NCVariableValue>> valueResultsByOwnerLineID;
    std::map<NCLineIdentifierKey, NBFRange> previousOwnerLines;
    std::weak_ptr<NCLine> m_line;
    // While known and valuesAreOwnWrites(), every owner's whole range holds the value it
    // stored but for these owners'.
    std::set<NCLineIdentifierKey> m_ownersOffTheirValue;
    bool m_ownerValuesKnown = true;
    uint64_t m_valueWritesSeen = 0;
    bool m_batchingOwners = false;
};

#endif
