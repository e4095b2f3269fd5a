#pragma once

// An ordered list of references to objects owned elsewhere, the form in which a graph node
// keeps its links. Entries go in at either end and equal references may appear more than
// once. The entries lie in one flat array (eight bytes each; a site map holds millions).
// Once a list grows past a few dozen entries it keeps an index from each reference to its
// first position and count, and removals leave holes that the walks skip and that are
// squeezed out once they outnumber the entries, so that finding, replacing or removing a
// reference on a page that the whole site links to costs no more than on a page with one
// link. An empty list takes two pointers and no heap block.

#include "RefSlots.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

template <class T>
class IndexedRefList {
    // Where a reference stands in an indexed list: the slot of its first entry and how many
    // entries it has.
    struct Place {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    // What only an indexed list keeps: the index, the free slots before the first entry
    // (room for entries put in at the front) and the number of entries (holes excluded).
    struct Large {
        std::unordered_map<const T*, Place> index;
        std::size_t head = 0;
        std::size_t live = 0;
    };

public:
    // Lists longer than this keep the index.
    static constexpr std::size_t kIndexFrom = 32;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T* const&;

        const_iterator() = default;
        T* const& operator*() const { return *m_at; }
        const_iterator& operator++()
        {
            ++m_at;
            skip_forward();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--()
        {
            --m_at;
            while (m_at != m_first && *m_at == hole())
                --m_at;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        friend class IndexedRefList;
        const_iterator(T* const* at, T* const* first, T* const* last) : m_at(at), m_first(first), m_last(last)
        {
            skip_forward();
        }
        void skip_forward()
        {
            while (m_at != m_last && *m_at == hole())
                ++m_at;
        }
        T* const* m_at = nullptr;
        T* const* m_first = nullptr;
        T* const* m_last = nullptr;
    };

    IndexedRefList() = default;
    IndexedRefList(const IndexedRefList&) = delete;
    IndexedRefList& operator=(const IndexedRefList&) = delete;
    IndexedRefList(IndexedRefList&&) noexcept = default;
    IndexedRefList& operator=(IndexedRefList&&) noexcept = default;

    void push_front(T* ref)
    {
        if (!m_large) {
            m_slots.insert(m_slots.begin(), ref);
            index_when_long();
            return;
        }
        if (m_large->head == 0)
            make_room_at_front();
        const std::size_t at = --m_large->head;
        m_slots[at] = ref;
        Place& place = m_large->index[ref];
        place.first = at;
        ++place.count;
        ++m_large->live;
    }

    void push_back(T* ref)
    {
        m_slots.push_back(ref);
        if (!m_large) {
            index_when_long();
            return;
        }
        Place& place = m_large->index[ref];
        if (place.count++ == 0)
            place.first = m_slots.size() - 1;
        ++m_large->live;
    }

    // Removes the first entry equal to ref; false when there is none.
    bool remove_first(const T* ref)
    {
        if (!m_large) {
            const auto found = std::find(m_slots.begin(), m_slots.end(), ref);
            if (found == m_slots.end())
                return false;
            m_slots.erase(found);
            return true;
        }
        const auto found = m_large->index.find(ref);
        if (found == m_large->index.end())
            return false;
        const std::size_t at = found->second.first;
        m_slots[at] = hole();
        forget_first(found, at);
        --m_large->live;
        trim_and_squeeze();
        return true;
    }

    // Removes every entry equal to ref; the number removed.
    std::size_t remove_all(const T* ref)
    {
        if (!m_large) {
            const auto kept = std::remove(m_slots.begin(), m_slots.end(), ref);
            const std::size_t removed = static_cast<std::size_t>(m_slots.end() - kept);
            m_slots.erase(kept, m_slots.end());
            return removed;
        }
        const auto found = m_large->index.find(ref);
        if (found == m_large->index.end())
            return 0;
        const std::size_t removed = found->second.count;
        std::size_t left = removed;
        for (std::size_t at = found->second.first; left != 0; ++at) {
            if (m_slots[at] == ref) {
                m_slots[at] = hole();
                --left;
            }
        }
        m_large->index.erase(found);
        m_large->live -= removed;
        trim_and_squeeze();
        return removed;
    }

    // Removes every entry for which pred(ref) holds; the number removed.
    template <class Pred>
    std::size_t remove_if(Pred pred)
    {
        const std::size_t before = size();
        std::size_t kept = m_large ? m_large->head : 0;
        for (std::size_t at = kept; at < m_slots.size(); ++at) {
            T* ref = m_slots[at];
            if (ref != hole() && !pred(ref))
                m_slots[kept++] = ref;
        }
        m_slots.resize(kept);
        if (m_large) {
            m_large->live = m_slots.size() - m_large->head;
            reindex();
        }
        return before - size();
    }

    // Puts replacement in place of the first entry equal to old; false when there is none.
    bool replace_first(const T* old, T* replacement)
    {
        if (!m_large) {
            const auto found = std::find(m_slots.begin(), m_slots.end(), old);
            if (found == m_slots.end())
                return false;
            *found = replacement;
            return true;
        }
        const auto found = m_large->index.find(old);
        if (found == m_large->index.end())
            return false;
        if (old == replacement)
            return true;
        const std::size_t at = found->second.first;
        m_slots[at] = replacement;
        forget_first(found, at);
        Place& place = m_large->index[replacement];
        if (place.count++ == 0 || at < place.first)
            place.first = at;
        return true;
    }

    bool contains(const T* ref) const { return count(ref) != 0; }

    std::size_t count(const T* ref) const
    {
        if (!m_large)
            return static_cast<std::size_t>(std::count(m_slots.begin(), m_slots.end(), ref));
        const auto found = m_large->index.find(ref);
        return found == m_large->index.end() ? 0 : found->second.count;
    }

    void clear()
    {
        m_slots.clear();
        m_large.reset();
    }

    // Entries at the ends are never holes: removals trim them.
    T* front() const { return empty() ? nullptr : m_slots[first_slot()]; }
    std::size_t size() const { return m_large ? m_large->live : m_slots.size(); }
    bool empty() const { return size() == 0; }
    const_iterator begin() const
    {
        T* const* base = m_slots.data();
        return const_iterator(base + first_slot(), base + first_slot(), base + m_slots.size());
    }
    const_iterator end() const
    {
        T* const* base = m_slots.data();
        return const_iterator(base + m_slots.size(), base + first_slot(), base + m_slots.size());
    }

    // A copy of the references in list order, for walks that may change the list.
    std::vector<T*> to_vector() const
    {
        std::vector<T*> refs;
        refs.reserve(size());
        for (T* ref : *this)
            refs.push_back(ref);
        return refs;
    }

    bool is_indexed() const { return m_large != nullptr; }

private:
    using IndexEntry = typename std::unordered_map<const T*, Place>::iterator;

    // The value of an emptied slot; no caller's reference can equal it.
    static T* hole()
    {
        alignas(std::max_align_t) static unsigned char mark;
        return reinterpret_cast<T*>(&mark);
    }

    std::size_t first_slot() const { return m_large ? m_large->head : 0; }

    void index_when_long()
    {
        if (m_slots.size() <= kIndexFrom)
            return;
        m_large = std::make_unique<Large>();
        m_large->live = m_slots.size();
        reindex();
    }

    void reindex()
    {
        m_large->index.clear();
        for (std::size_t at = m_large->head; at < m_slots.size(); ++at) {
            if (m_slots[at] == hole())
                continue;
            Place& place = m_large->index[m_slots[at]];
            if (place.count++ == 0)
                place.first = at;
        }
    }

    // The entry at slot at (the first of its reference) is gone: the reference's place moves
    // to its next entry, or leaves the index with its last one.
    void forget_first(IndexEntry found, std::size_t at)
    {
        Place& place = found->second;
        if (--place.count == 0) {
            m_large->index.erase(found);
            return;
        }
        const T* ref = found->first;
        std::size_t next = at + 1;
        while (m_slots[next] != ref)
            ++next;
        place.first = next;
    }

    // As many free slots again before the first entry as the list has entries.
    void make_room_at_front()
    {
        const std::size_t room = std::max<std::size_t>(m_large->live, kIndexFrom);
        m_slots.insert(m_slots.begin(), room, hole());
        m_large->head += room;
        for (auto& entry : m_large->index)
            entry.second.first += room;
    }

    // Holes at either end become free slots; holes inside are squeezed out once they
    // outnumber the entries.
    void trim_and_squeeze()
    {
        while (m_slots.size() > m_large->head && m_slots.back() == hole())
            m_slots.pop_back();
        while (m_large->head < m_slots.size() && m_slots[m_large->head] == hole())
            ++m_large->head;
        const std::size_t holes = m_slots.size() - m_large->head - m_large->live;
        if (holes <= m_large->live + kIndexFrom)
            return;
        const auto kept = std::remove(m_slots.begin() + static_cast<std::ptrdiff_t>(m_large->head), m_slots.end(), hole());
        m_slots.erase(kept, m_slots.end());
        reindex();
    }

    RefSlots<T> m_slots;  // the entries in list order; an indexed list also has holes
    std::unique_ptr<Large> m_large;
};
