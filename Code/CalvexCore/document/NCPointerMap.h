// A map from pointers to pointers in one array (open addressing, linear probing): two words an
// entry and no allocation of its own, where a node-based map takes an allocation of four words
// and a bucket for each. Kept for every line of a document, that is megabytes.
#ifndef NUMBERA_CORE_NC_POINTER_MAP_H
#define NUMBERA_CORE_NC_POINTER_MAP_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <typename Key, typename Value>
class NCPointerMap {
  public:
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Null when the key is not there. Keys are never null.
    Value* find(const Key* key) const {
        if (m_slots.empty()) return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            if (m_slots[i].key == key) return m_slots[i].value;
            if (!m_slots[i].key) return nullptr;
        }
    }
    bool contains(const Key* key) const { return find(key) != nullptr; }
    // Sets the key's value (never null), adding the key when it is not there.
    void assign(const Key* key, Value* value) {
        if (Slot* slot = slotOf(key)) {
            slot->value = value;
            return;
        }
        if ((m_used + 1) * 8 > m_slots.size() * 7) grow(m_count + 1);
        place(key, value);
    }
    // Answers whether the key was there.
    bool erase(const Key* key) {
        Slot* slot = slotOf(key);
        if (!slot) return false;
        slot->key = tombstone();
        slot->value = nullptr;
        --m_count;
        return true;
    }
    void clear() {
        std::vector<Slot>().swap(m_slots);
        m_count = m_used = 0;
    }
    // Room for this many keys without growing.
    void reserve(size_t count) {
        if (count * 8 > m_slots.size() * 7) grow(count);
    }

  private:
    struct Slot {
        const Key* key = nullptr;
        Value* value = nullptr;
    };
    static const Key* tombstone() { return reinterpret_cast<const Key*>(uintptr_t(1)); }
    static size_t hash(const Key* key) {
        return static_cast<size_t>(
            (reinterpret_cast<uintptr_t>(key) >> 4) * UINT64_C(0x9E3779B97F4A7C15) >> 20);
    }
    Slot* slotOf(const Key* key) {
        if (m_slots.empty()) return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            if (m_slots[i].key == key) return &m_slots[i];
            if (!m_slots[i].key) return nullptr;
        }
    }
    void place(const Key* key, Value* value) {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash(key) & mask;
        while (m_slots[i].key && m_slots[i].key != tombstone()) i = (i + 1) & mask;
        if (!m_slots[i].key) ++m_used;
        m_slots[i] = {key, value};
        ++m_count;
    }
    // At most seven eighths full, tombstones counted, after room for `count` keys: a document's
    // lines fill three quarters of the slots or more, and probes stay short at that.
    void grow(size_t count) {
        size_t capacity = 16;
        while (count * 8 > capacity * 7) capacity *= 2;
        // Made again at its size to clear tombstones, it keeps room for a sixteenth more, so
        // that keys coming and going near the limit do not remake it each time.
        if (capacity == m_slots.size() && (count + capacity / 16) * 8 > capacity * 7) capacity *= 2;
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(capacity, Slot());
        m_count = m_used = 0;
        for (const Slot& slot : old)
            if (slot.key && slot.key != tombstone()) place(slot.key, slot.value);
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    size_t m_used = 0;  // slots holding a key or a tombstone
};

#endif
