#pragma once

// The numbers an archive gives the objects it writes, by address, in one flat table (open
// addressing, linear probing, at most three quarters full). A site map writes a million
// nodes and more, each looked up and added once or more: a node-based hash map would take a
// heap block per object and a cache miss more per look-up. Entries are never removed.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CAddressIndex {
public:
    // The number filed for address (not null); null when there is none.
    const std::uint32_t* find(const void* address) const
    {
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = home(address);; i = next(i)) {
            const Slot& slot = m_slots[i];
            if (slot.address == address)
                return &slot.number;
            if (!slot.address)
                return nullptr;
        }
    }

    // Files number for address unless it has one: the number it has, and whether it was
    // filed now.
    std::pair<std::uint32_t, bool> emplace(const void* address, std::uint32_t number)
    {
        if (const std::uint32_t* known = find(address))
            return {*known, false};
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            grow();
        place(address, number);
        ++m_count;
        return {number, true};
    }

    std::size_t size() const { return m_count; }

    // Makes room for count entries in all, so that filing them grows the table no more.
    void reserve(std::size_t count)
    {
        std::size_t slots = m_slots.empty() ? 64 : m_slots.size();
        while (count * 4 > slots * 3)
            slots *= 2;
        if (slots != m_slots.size())
            rehash(slots);
    }

    // Asks the processor to bring address's home slot into the cache for a look-up soon.
    void prefetch(const void* address) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[home(address)]);
    }

private:
    struct Slot {
        const void* address = nullptr;
        std::uint32_t number = 0;
    };

    std::size_t home(const void* address) const
    {
        // Addresses of one kind share their low bits: mix all of them into the slot's bits.
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
        bits ^= bits >> 31;
        bits *= 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>(bits ^ (bits >> 29)) & (m_slots.size() - 1);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }

    void place(const void* address, std::uint32_t number)
    {
        std::size_t i = home(address);
        while (m_slots[i].address)
            i = next(i);
        m_slots[i] = {address, number};
    }

    void grow() { rehash(m_slots.empty() ? 64 : m_slots.size() * 2); }

    void rehash(std::size_t slots)
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slots));
        for (const Slot& slot : old) {
            if (slot.address)
                place(slot.address, slot.number);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};
