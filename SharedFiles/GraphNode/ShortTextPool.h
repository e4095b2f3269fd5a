#pragma once

// Short texts held in heap blocks, found by their text, so that a new holder of a text
// already held shares its block instead of a copy of its own (a manual's page gives an id
// to each member its own links and other pages' links name; many pages link to the same
// names). A text only the pool still holds goes when the pool next grows.

#include "PrefetchLine.h"
#include "ShortText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class ShortTextPool {
public:
    // Keeps text when it lies in a heap block; a text kept already is not kept again.
    void keep(const ShortText& text) { keep_shared(text); }
    // The same, taking text over when it is kept.
    void keep(ShortText&& text)
    {
        if (text.on_heap() && !find_kept(text))
            add(std::move(text));
    }

    // The kept text equal to text, which is kept (sharing its block) when none is; null when
    // text lies in the word (it needs no block). The text stays valid until the pool changes.
    const ShortText* keep_shared(const ShortText& text) { return keep_shared(text, text.hash()); }
    // The same with text's hash worked out before.
    const ShortText* keep_shared(const ShortText& text, std::uint64_t hash)
    {
        if (!text.on_heap())
            return nullptr;
        if (const ShortText* kept = find_hashed(hash, [&text](const ShortText& kept) { return kept == text; }))
            return kept;
        add(ShortText(text));
        return &m_texts.back();
    }

    // The look-ups of many texts fetched ahead, each step for all of them before the next
    // (their cache misses overlap instead of following one another): the slots of the
    // hashes, then the kept texts of those slots, then those texts' blocks. Reads nothing a
    // look-up depends on and changes nothing.
    void prefetch(const std::uint64_t* hashes, std::size_t count) const
    {
        if (m_slots.empty())
            return;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = 0; i < count; ++i)
            PrefetchLine(&m_slots[hashes[i] & mask]);
        for (std::size_t i = 0; i < count; ++i) {
            if (const std::uint32_t place = m_slots[hashes[i] & mask])
                PrefetchLine(&m_texts[place - 1]);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (const std::uint32_t place = m_slots[hashes[i] & mask])
                m_texts[place - 1].prefetch_block();
        }
    }

    // The kept text equal to text; null when none is.
    const ShortText* find(const ShortText::Needle& text) const
    {
        if (m_texts.empty() || !text.on_heap())
            return nullptr;
        return find_hashed(text.hash(), [&text](const ShortText& kept) { return text.matches(kept); });
    }

    // The same for a text not yet in a short text (worked out only when it may be kept).
    const ShortText* find(std::string_view text) const
    {
        if (m_texts.empty() || text.size() <= ShortText::kWordBytes)
            return nullptr;
        return find(ShortText::Needle(text));
    }

    bool empty() const { return m_texts.empty(); }

private:
    void add(ShortText&& text)
    {
        if ((m_texts.size() + 1) * 4 > m_slots.size() * 3)
            grow();
        m_texts.push_back(std::move(text));
        file(m_texts.size() - 1);
    }

    const ShortText* find_kept(const ShortText& text) const
    {
        return find_hashed(text.hash(), [&text](const ShortText& kept) { return kept == text; });
    }

    template <typename Same>
    const ShortText* find_hashed(std::uint64_t hash, const Same& same) const
    {
        if (m_texts.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t place = m_slots[slot];
            if (place == 0)
                return nullptr;
            if (same(m_texts[place - 1]))
                return &m_texts[place - 1];
        }
    }

    // Lets go of the texts no one but the pool holds any longer, doubles the table (16 slots
    // at first) until at most half of it is used, and files every text again (so that a
    // pool whose texts come and go refiles them no more often than one that only grows).
    void grow()
    {
        std::erase_if(m_texts, [](const ShortText& text) { return text.holds_block_alone(); });
        std::size_t slots = m_slots.empty() ? 16 : m_slots.size();
        while ((m_texts.size() + 1) * 2 > slots)
            slots *= 2;
        m_slots.assign(slots, 0);
        for (std::size_t place = 0; place < m_texts.size(); ++place)
            file(place);
    }

    void file(std::size_t place)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t slot = m_texts[place].hash() & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = static_cast<std::uint32_t>(place + 1);
    }

    std::vector<ShortText> m_texts;
    // Open addressing, at most three quarters full: place + 1 of a text, 0 for a free slot.
    std::vector<std::uint32_t> m_slots;
};
