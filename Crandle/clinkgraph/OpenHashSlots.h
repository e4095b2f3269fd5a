#pragma once

// The slots of an open-addressing hash table with linear probing, kept at most three
// quarters full and a power of two long. Removal moves the entries behind the freed slot
// back, so that no slot is ever marked deleted and a look-up stops at the first free slot.
// Layout says what a slot is: hashOf(slot) (the slot's hash, from what it holds; called on
// the table's Layout object, which may refer to where the entries lie) and
// Layout::isFree(slot) (a value-initialised slot is free). The indexes built on it decide
// what a match is.

#include "PrefetchLine.h"

#include <cstddef>
#include <utility>
#include <vector>

template <class Slot, class Layout>
class OpenHashSlots {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    OpenHashSlots() = default;
    explicit OpenHashSlots(Layout layout) : m_layout(std::move(layout)) {}

    // The slot of the first entry, from hash's home on, that match(slot) accepts; kNone when
    // a free slot comes first.
    template <class Match>
    std::size_t find(std::size_t hash, Match match) const
    {
        if (m_slots.empty())
            return kNone;
        for (std::size_t i = home(hash);; i = next(i)) {
            const Slot& slot = m_slots[i];
            if (Layout::isFree(slot))
                return kNone;
            if (match(slot))
                return i;
        }
    }

    // Stores a slot whose entry the table does not hold yet.
    void insert(Slot slot)
    {
        const std::size_t hash = m_layout.hashOf(slot);
        insert(std::move(slot), hash);
    }
    // The same, for a slot whose hash the caller has at hand.
    void insert(Slot slot, std::size_t hash)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            grow();
        place(std::move(slot), hash);
        ++m_count;
    }

    // Takes the slot at i (a taken one) out and hands it back.
    Slot erase(std::size_t hole)
    {
        Slot removed = std::exchange(m_slots[hole], Slot());
        // Every later entry of the run whose home does not lie between the hole and itself
        // moves into the hole, which moves on to where it was.
        for (std::size_t i = next(hole);; i = next(i)) {
            if (Layout::isFree(m_slots[i]))
                break;
            const std::size_t wanted = home(m_layout.hashOf(m_slots[i]));
            const bool between = hole <= i ? (hole < wanted && wanted <= i) : (hole < wanted || wanted <= i);
            if (!between) {
                m_slots[hole] = std::exchange(m_slots[i], Slot());
                hole = i;
            }
        }
        if (--m_count == 0)
            m_slots = std::vector<Slot>();
        return removed;
    }

    Slot& operator[](std::size_t i) { return m_slots[i]; }
    const Slot& operator[](std::size_t i) const { return m_slots[i]; }

    // Calls visit(slot) for every taken slot, in no particular order. A visit may change
    // what a slot holds but not its hash.
    template <class Visit>
    void for_each(Visit visit) const
    {
        for_each_in_part(0, 1, visit);
    }
    template <class Visit>
    void for_each(Visit visit)
    {
        for (Slot& slot : m_slots) {
            if (!Layout::isFree(slot))
                visit(slot);
        }
    }
    // The same for part `part` of `parts` of the slots, so that threads can share a walk.
    template <class Visit>
    void for_each_in_part(std::size_t part, std::size_t parts, Visit visit) const
    {
        const std::size_t first = m_slots.size() * part / parts;
        const std::size_t last = m_slots.size() * (part + 1) / parts;
        for (std::size_t at = first; at < last; ++at) {
            if (!Layout::isFree(m_slots[at]))
                visit(m_slots[at]);
        }
    }

    // Starts fetching the home slot of hash from memory, for a look-up or insertion soon after.
    void prefetch(std::size_t hash) const
    {
        if (!m_slots.empty())
            PrefetchLine(&m_slots[home(hash)]);
    }

    // Makes room for count entries, so that storing them grows the table no more.
    void reserve(std::size_t count)
    {
        std::size_t size = m_slots.empty() ? 64 : m_slots.size();
        while (count * 4 > size * 3)
            size *= 2;
        if (size != m_slots.size())
            rehash(size);
    }

    // Halves the slots while the entries fill less than an eighth of them (at least 64
    // slots stay), for a table that drains after it grew, as a queue's index does.
    void shrink()
    {
        std::size_t size = m_slots.size();
        while (size > 64 && m_count * 8 < size)
            size /= 2;
        if (size != m_slots.size())
            rehash(size);
    }

    void clear()
    {
        m_slots = std::vector<Slot>();
        m_count = 0;
    }

    std::size_t size() const { return m_count; }
    // The number of slots.
    std::size_t capacity() const { return m_slots.size(); }

private:
    std::size_t home(std::size_t hash) const { return (hash >> 1) & (m_slots.size() - 1); }
    std::size_t next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }

    void place(Slot slot, std::size_t hash)
    {
        std::size_t i = home(hash);
        while (!Layout::isFree(m_slots[i]))
            i = next(i);
        m_slots[i] = std::move(slot);
    }

    void grow() { rehash(m_slots.empty() ? 64 : m_slots.size() * 2); }

    void rehash(std::size_t size)
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
        for (Slot& slot : old) {
            if (!Layout::isFree(slot)) {
                const std::size_t hash = m_layout.hashOf(slot);
                place(std::move(slot), hash);
            }
        }
    }

    [[no_unique_address]] Layout m_layout;
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};
