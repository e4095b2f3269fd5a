#pragma once

// An index of entries by their key text (entry->first) over open-addressing slots of one
// word each: the entry's address in the low 48 bits and 16 bits of its key's hash above
// them, so that a look-up costs one hash and mostly one slot and one key comparison, and a
// slot whose tag differs is passed over without reading its entry. Owner is the owning
// pointer of an entry (a std::unique_ptr, possibly with a deleter of its own): the index
// owns the entries it holds and hands an entry back when its key is removed.
//
// Moving slots when the table grows, or back after a removal, takes each moved entry's hash
// again from its key text: the slot has no room for it.

#include "OpenHashSlots.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>

template <class Owner>
class FlatKeyIndex {
public:
    using Entry = typename Owner::element_type;

    FlatKeyIndex() = default;
    FlatKeyIndex(const FlatKeyIndex&) = delete;
    FlatKeyIndex& operator=(const FlatKeyIndex&) = delete;
    ~FlatKeyIndex() { clear(); }

    // The entry stored under key; null when the index has none.
    Entry* find(std::string_view key) const
    {
        const std::size_t at = slotOf(key);
        return at == Slots::kNone ? nullptr : entryOf(m_slots[at]);
    }

    // Adds entry under its key, which the index must not hold yet.
    void insert(Owner entry)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(entry.get());
        if ((address & ~kAddressBits) != 0 || address == 0)
            throw std::length_error("an entry's address does not fit the key index's slot");
        const std::size_t hash = hashOf(std::string_view(entry->first));
        m_slots.insert(Slot {tagOf(hash) | address}, hash);
        (void)entry.release();
    }

    // Takes the entry of key out and hands it back; a null owner when the index has none.
    Owner erase(std::string_view key)
    {
        const std::size_t at = slotOf(key);
        return at == Slots::kNone ? Owner() : Owner(entryOf(m_slots.erase(at)));
    }

    // Calls visit(entry) (an Entry*) for every entry, in no particular order; the index must
    // not change meanwhile.
    template <class Visit>
    void for_each(Visit visit) const
    {
        m_slots.for_each([&visit](const Slot& slot) { visit(entryOf(slot)); });
    }

    // Makes room for count entries in all, so that adding them moves no slot.
    void reserve(std::size_t count) { m_slots.reserve(count); }

    void clear()
    {
        m_slots.for_each([](const Slot& slot) { Owner(entryOf(slot)).reset(); });
        m_slots.clear();
    }
    std::size_t size() const { return m_slots.size(); }

private:
    static constexpr std::uint64_t kAddressBits = (std::uint64_t {1} << 48) - 1;
    static_assert(sizeof(std::uintptr_t) <= sizeof(std::uint64_t));

    struct Slot {
        std::uint64_t word = 0;  // 0: free
    };
    struct Layout {
        static std::size_t hashOf(const Slot& slot) { return FlatKeyIndex::hashOf(entryOf(slot)->first); }
        static bool isFree(const Slot& slot) { return slot.word == 0; }
    };
    using Slots = OpenHashSlots<Slot, Layout>;

    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }
    // The hash's top 16 bits, placed above the address; the slot's home comes from its low
    // bits, so the two are independent.
    static std::uint64_t tagOf(std::size_t hash) { return static_cast<std::uint64_t>(hash) & ~kAddressBits; }
    static Entry* entryOf(const Slot& slot) { return reinterpret_cast<Entry*>(slot.word & kAddressBits); }

    std::size_t slotOf(std::string_view key) const
    {
        const std::size_t hash = hashOf(key);
        const std::uint64_t tag = tagOf(hash);
        return m_slots.find(hash, [&](const Slot& slot) {
            return (slot.word & ~kAddressBits) == tag && std::string_view(entryOf(slot)->first) == key;
        });
    }

    Slots m_slots;
};
