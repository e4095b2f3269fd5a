#pragma once

// A table of entries by their key text (entry.first). The entries lie in blocks of their own
// that never move, each addressed by its position; the index over them is open-addressing
// slots of 32 bits: the entry's position (plus one) in the low bits and the top bits of its
// key's hash above them, so that a look-up costs one hash and mostly one slot and one key
// comparison, and a slot whose tag differs is passed over without reading its entry. The
// position takes as many bits as the index has slots (always more than it has entries),
// the tag the rest: 14 bits at 100,000 entries, 11 at a million. An erased entry's position
// is taken again by the next entry made.
//
// Moving slots when the table grows, or back after a removal, takes each moved entry's hash
// again from its key text: the slot has no room for it.

#include "OpenHashSlots.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

template <class Entry>
class FlatKeyIndex {
public:
    FlatKeyIndex() = default;
    FlatKeyIndex(const FlatKeyIndex&) = delete;
    FlatKeyIndex& operator=(const FlatKeyIndex&) = delete;
    ~FlatKeyIndex() { clear(); }

    // The entry stored under key; null when the index has none.
    Entry* find(std::string_view key) const { return find(key, hashOf(key)); }
    // The same with the key's hash (hash_of) already worked out.
    Entry* find(std::string_view key, std::size_t hash) const
    {
        const std::size_t at = slotOf(key, hash);
        return at == Slots::kNone ? nullptr : entryOf(m_slots[at]);
    }

    // The hash a look-up of key starts from.
    static std::size_t hash_of(std::string_view key) { return hashOf(key); }
    // Starts fetching the slot the look-up of a key of this hash reads first.
    void prefetch_slot(std::size_t hash) const { m_slots.prefetch(hash); }
    // The entry the look-up of a key of this hash compares its key with first: the first
    // slot from its home with the hash's tag; null when none is. Reads the slots only, so
    // that the entry can be fetched ahead of the look-up.
    Entry* first_candidate(std::size_t hash) const
    {
        const std::uint32_t tag = tagOf(hash);
        const std::size_t at = m_slots.find(hash, [&](const Slot& slot) { return hasTag(slot, tag); });
        return at == Slots::kNone ? nullptr : entryOf(m_slots[at]);
    }

    // Makes an entry of args, whose key the index must not hold yet; answers its position.
    // The entry's address and position stay the same until it is erased.
    template <class... Args>
    std::uint32_t emplace(Args&&... args)
    {
        if ((m_slots.size() + 1) * 4 > m_slots.capacity() * 3)
            resize(m_slots.size() + 1);
        const std::uint32_t position = takePosition();
        Entry* entry = nullptr;
        try {
            entry = ::new (static_cast<void*>(storageOf(position))) Entry(std::forward<Args>(args)...);
        } catch (...) {
            givePosition(position);
            throw;
        }
        const std::size_t hash = hashOf(std::string_view(entry->first));
        m_slots.insert(Slot {tagOf(hash) | (position + 1)}, hash);
        return position;
    }

    // The entry at a position emplace answered (and erase has not freed).
    Entry* at(std::uint32_t position) const { return std::launder(reinterpret_cast<Entry*>(storageOf(position))); }

    // Takes the entry of key out of the index and destroys it; false when the index has none.
    bool erase(std::string_view key)
    {
        const std::size_t at = slotOf(key);
        if (at == Slots::kNone)
            return false;
        const std::uint32_t position = positionOf(m_slots[at]);
        Entry* entry = entryOf(m_slots[at]);
        m_slots.erase(at);
        entry->~Entry();
        if (m_slots.size() == 0)
            dropStorage();
        else
            givePosition(position);
        return true;
    }

    // Calls visit(entry) (an Entry*) for every entry, in no particular order; the index must
    // not change meanwhile.
    template <class Visit>
    void for_each(Visit visit) const
    {
        for_each_in_part(0, 1, visit);
    }
    // The same for part `part` of `parts` of the entries; the parts together hold each once.
    template <class Visit>
    void for_each_in_part(std::size_t part, std::size_t parts, Visit visit) const
    {
        m_slots.for_each_in_part(part, parts, [this, &visit](const Slot& slot) { visit(entryOf(slot)); });
    }
    // The same with every entry's position (a std::uint32_t).
    template <class Visit>
    void for_each_position(Visit visit) const
    {
        m_slots.for_each([this, &visit](const Slot& slot) { visit(positionOf(slot)); });
    }

    // Makes room for count entries in all, so that adding them moves no slot.
    void reserve(std::size_t count) { resize(count); }

    void clear()
    {
        m_slots.for_each([this](const Slot& slot) { entryOf(slot)->~Entry(); });
        m_slots.clear();
        dropStorage();
    }
    std::size_t size() const { return m_slots.size(); }

private:
    static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "the tag is cut from a 64-bit hash");
    static_assert(sizeof(Entry) >= sizeof(std::uint32_t), "a free entry's storage holds the next free position");
    // Entries per block: 8 KiB blocks of 16-byte entries, a size jemalloc hands out from its
    // slabs (from 16 KiB on a block is an extent of its own, a page longer than asked for).
    static constexpr unsigned kBlockBits = 9;
    static constexpr std::uint32_t kBlockSize = std::uint32_t {1} << kBlockBits;

    struct Slot {
        std::uint32_t word = 0;  // 0: free
    };
    struct Layout {
        const FlatKeyIndex* index = nullptr;
        std::size_t hashOf(const Slot& slot) const { return FlatKeyIndex::hashOf(index->entryOf(slot)->first); }
        static bool isFree(const Slot& slot) { return slot.word == 0; }
    };
    using Slots = OpenHashSlots<Slot, Layout>;
    struct alignas(Entry) Storage {
        unsigned char bytes[sizeof(Entry)];
    };

    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }
    // The hash's top bits, as many as the position leaves, placed above the position; the
    // slot's home comes from the hash's low bits, so the two are independent.
    std::uint32_t tagOf(std::size_t hash) const
    {
        return static_cast<std::uint32_t>(hash >> (32 + m_nPositionBits)) << m_nPositionBits;
    }
    // Whether the slot holds an entry whose key's hash has this tag (as tagOf gives it).
    bool hasTag(const Slot& slot, std::uint32_t tag) const
    {
        return (slot.word & ~((std::uint32_t {1} << m_nPositionBits) - 1)) == tag;
    }
    std::uint32_t positionOf(const Slot& slot) const
    {
        return (slot.word & ((std::uint32_t {1} << m_nPositionBits) - 1)) - 1;
    }
    Storage* storageOf(std::uint32_t position) const
    {
        return &m_blocks[position >> kBlockBits][position & (kBlockSize - 1)];
    }
    Entry* entryOf(const Slot& slot) const { return at(positionOf(slot)); }

    std::size_t slotOf(std::string_view key) const { return slotOf(key, hashOf(key)); }
    std::size_t slotOf(std::string_view key, std::size_t hash) const
    {
        const std::uint32_t tag = tagOf(hash);
        return m_slots.find(
            hash, [&](const Slot& slot) { return hasTag(slot, tag) && std::string_view(entryOf(slot)->first) == key; });
    }

    // An erased entry's position, else the next one never used. The free positions are a
    // list through their storage: each holds the next one (plus one; 0 ends it).
    std::uint32_t takePosition()
    {
        if (m_nFreeHead != 0) {
            const std::uint32_t position = m_nFreeHead - 1;
            std::memcpy(&m_nFreeHead, storageOf(position)->bytes, sizeof m_nFreeHead);
            return position;
        }
        if ((m_nUsed >> kBlockBits) == m_blocks.size())
            m_blocks.push_back(std::make_unique_for_overwrite<Storage[]>(kBlockSize));
        return m_nUsed++;
    }
    void givePosition(std::uint32_t position) noexcept
    {
        std::memcpy(storageOf(position)->bytes, &m_nFreeHead, sizeof m_nFreeHead);
        m_nFreeHead = position + 1;
    }
    // With the last entry gone the slots are given back (OpenHashSlots), and so are the
    // blocks.
    void dropStorage()
    {
        m_blocks = std::vector<std::unique_ptr<Storage[]>>();
        m_nFreeHead = 0;
        m_nUsed = 0;
        m_nPositionBits = 0;
    }

    // Makes room for count entries; when the slots grow, the position takes one bit more
    // of each slot for every doubling and the tag keeps its top bits.
    void resize(std::size_t count)
    {
        m_slots.reserve(count);
        unsigned bits = 0;
        while ((std::size_t {1} << bits) < m_slots.capacity())
            ++bits;
        if (bits == m_nPositionBits)
            return;
        if (bits > 31)
            throw std::length_error("too many entries for the key index's slots");
        const unsigned shift = bits - m_nPositionBits;
        const std::uint32_t oldMask = (std::uint32_t {1} << m_nPositionBits) - 1;
        m_slots.for_each([&](Slot& slot) {
            const std::uint32_t tag = static_cast<std::uint32_t>(slot.word >> m_nPositionBits >> shift);
            slot.word = (tag << bits) | (slot.word & oldMask);
        });
        m_nPositionBits = bits;
    }

    Slots m_slots {Layout {this}};
    unsigned m_nPositionBits = 0;
    std::vector<std::unique_ptr<Storage[]>> m_blocks;
    std::uint32_t m_nFreeHead = 0;  // the first erased entry's position plus one; 0: none
    std::uint32_t m_nUsed = 0;      // positions handed out
};
