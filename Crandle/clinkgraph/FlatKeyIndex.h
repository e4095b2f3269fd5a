#pragma once

// An index of the entries of a node-based map (std::map) by their key text: open
// addressing with linear probing over slots that hold a hash and the entry's map position,
// kept at most three quarters full. A look-up costs one hash and mostly one slot and one
// key comparison, with no list to follow; removal moves the entries behind the freed slot
// back, so no slot is ever marked deleted. 16 bytes a slot, no allocation per entry.

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

template <class Position>
class FlatKeyIndex {
public:
    // The position stored under key; null when the index has none.
    const Position* find(std::string_view key) const
    {
        if (m_slots.empty())
            return nullptr;
        const std::size_t stored = storedHash(key);
        for (std::size_t i = home(stored);; i = next(i)) {
            const Slot& slot = m_slots[i];
            if (slot.hash == 0)
                return nullptr;
            if (slot.hash == stored && std::string_view(slot.position->first) == key)
                return &slot.position;
        }
    }

    // Adds position under its key, which the index must not hold yet.
    void insert(Position position)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            grow();
        place(storedHash(std::string_view(position->first)), position);
        ++m_count;
    }

    // Removes the entry of key; nothing when the index has none.
    void erase(std::string_view key)
    {
        if (m_slots.empty())
            return;
        const std::size_t stored = storedHash(key);
        std::size_t hole = home(stored);
        for (;; hole = next(hole)) {
            const Slot& slot = m_slots[hole];
            if (slot.hash == 0)
                return;
            if (slot.hash == stored && std::string_view(slot.position->first) == key)
                break;
        }
        // Every later entry of the run whose home does not lie between the hole and
        // itself moves into the hole, which moves on to where it was.
        for (std::size_t i = next(hole);; i = next(i)) {
            Slot& slot = m_slots[i];
            if (slot.hash == 0)
                break;
            const std::size_t wanted = home(slot.hash);
            const bool between = hole <= i ? (hole < wanted && wanted <= i) : (hole < wanted || wanted <= i);
            if (!between) {
                m_slots[hole] = slot;
                hole = i;
            }
        }
        m_slots[hole] = Slot();
        --m_count;
    }

    void clear()
    {
        m_slots = std::vector<Slot>();
        m_count = 0;
    }

    std::size_t size() const { return m_count; }

private:
    struct Slot {
        std::size_t hash = 0;  // 0: empty; a stored hash always has its lowest bit set
        Position position {};
    };

    static std::size_t storedHash(std::string_view key) { return std::hash<std::string_view>()(key) | 1u; }
    std::size_t home(std::size_t stored) const { return (stored >> 1) & (m_slots.size() - 1); }
    std::size_t next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }

    void place(std::size_t stored, Position position)
    {
        std::size_t i = home(stored);
        while (m_slots[i].hash != 0)
            i = next(i);
        m_slots[i] = Slot {stored, position};
    }

    void grow()
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(m_slots.empty() ? 64 : m_slots.size() * 2));
        for (const Slot& slot : old)
            if (slot.hash != 0)
                place(slot.hash, slot.position);
    }

    std::vector<Slot> m_slots;  // a power of two long, or empty
    std::size_t m_count = 0;
};
