#pragma once

// An index of entries by their key text (entry->first) over open-addressing slots that hold
// a hash and the entry: a look-up costs one hash and mostly one slot and one key comparison,
// with no list to follow. Entry is anything that points at a pair-like value (a pointer, an
// owning smart pointer, a map position); the index holds it and hands it back when its key
// is removed.

#include "OpenHashSlots.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

template <class Entry>
class FlatKeyIndex {
public:
    // The entry stored under key; null when the index has none.
    const Entry* find(std::string_view key) const
    {
        const std::size_t at = slotOf(key);
        return at == Slots::kNone ? nullptr : &m_slots[at].entry;
    }

    // Adds entry under its key, which the index must not hold yet.
    void insert(Entry entry)
    {
        const std::size_t hash = storedHash(std::string_view(entry->first));
        m_slots.insert(Slot {hash, std::move(entry)});
    }

    // Takes the entry of key out and hands it back; a default entry when the index has none.
    Entry erase(std::string_view key)
    {
        const std::size_t at = slotOf(key);
        return at == Slots::kNone ? Entry() : std::move(m_slots.erase(at).entry);
    }

    // Calls visit(entry) for every entry, in no particular order; the index must not change
    // meanwhile.
    template <class Visit>
    void for_each(Visit visit) const
    {
        m_slots.for_each([&visit](const Slot& slot) { visit(slot.entry); });
    }

    void clear() { m_slots.clear(); }
    std::size_t size() const { return m_slots.size(); }

private:
    struct Slot {
        std::size_t hash = 0;  // 0: free; a stored hash always has its lowest bit set
        Entry entry {};
    };
    struct Layout {
        static std::size_t hashOf(const Slot& slot) { return slot.hash; }
        static bool isFree(const Slot& slot) { return slot.hash == 0; }
    };
    using Slots = OpenHashSlots<Slot, Layout>;

    static std::size_t storedHash(std::string_view key) { return std::hash<std::string_view>()(key) | 1u; }
    std::size_t slotOf(std::string_view key) const
    {
        const std::size_t hash = storedHash(key);
        return m_slots.find(hash, [&](const Slot& slot) {
            return slot.hash == hash && std::string_view(slot.entry->first) == key;
        });
    }

    Slots m_slots;
};
