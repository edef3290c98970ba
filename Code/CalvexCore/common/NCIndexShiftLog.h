// Index moves (lines inserted, removed or moved within an ordered list) recorded rather than
// applied to every element after them: an edit near the top of a long document would otherwise
// renumber every line below it. Each element keeps the index it last knew and the log's stamp at
// that moment, and catches up with the moves since when its index is read. The holder renumbers
// its elements wholesale now and then (settle), which keeps catching up short.
#ifndef NUMBERA_CORE_NC_INDEX_SHIFT_LOG_H
#define NUMBERA_CORE_NC_INDEX_SHIFT_LOG_H

#include <cstdint>
#include <limits>
#include <vector>

class NCIndexShiftLog {
  public:
    static constexpr uint64_t kToTheEnd = std::numeric_limits<uint64_t>::max();
    // Moves recorded before the holder should renumber everything.
    static constexpr size_t kSettleAfter = 64;

    // Changes with every recorded move; an element whose stamp equals it is up to date.
    uint64_t stamp() const { return m_base + m_shifts.size(); }
    // Every index from first to last (both included) moves by delta.
    void shift(uint64_t first, uint64_t last, int64_t delta) {
        if (delta != 0 && first <= last) m_shifts.push_back({first, last, delta});
    }
    // The index an element read at `since` has now. A stamp older than the last settling
    // cannot be caught up with: the holder renumbered every element then.
    uint64_t caughtUp(uint64_t index, uint64_t since) const {
        if (since < m_base) return index;
        for (size_t i = since - m_base; i < m_shifts.size(); ++i) {
            const Shift& shift = m_shifts[i];
            if (index >= shift.first && index <= shift.last)
                index = static_cast<uint64_t>(static_cast<int64_t>(index) + shift.delta);
        }
        return index;
    }
    bool wantsSettling() const { return m_shifts.size() >= kSettleAfter; }
    // The holder has given every element its current index with the new stamp.
    void settle() {
        m_base += m_shifts.size();
        m_shifts.clear();
    }

  private:
    struct Shift {
        uint64_t first;
        uint64_t last;
        int64_t delta;
    };
    uint64_t m_base = 0;
    std::vector<Shift> m_shifts;
};

#endif
