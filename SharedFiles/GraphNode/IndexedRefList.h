#pragma once

// An ordered list of references to objects owned elsewhere, the form in which a graph node
// keeps its links. Entries go in at either end and equal references may appear more than
// once. The entries lie in one flat array (eight bytes each; a site map holds millions).
// Once a list grows past a few dozen entries it keeps an index from each reference to its
// first position and count, and removals leave holes that the walks skip and that are
// squeezed out once they outnumber the entries, so that finding, replacing or removing a
// reference on a page that the whole site links to costs no more than on a page with one
// link. A list takes one pointer where it lies; an empty one has no heap block.

#include "RefSlots.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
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
    // What an indexed list keeps: its entries, the index, the free slots before the first
    // entry (room for entries put in at the front) and the number of entries (holes
    // excluded).
    struct Large {
        RefSlots<T> slots;  // the entries in list order, with holes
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
    IndexedRefList(IndexedRefList&& other) noexcept : m_word() { m_word.small.~RefSlots<T>(); take(other); }
    IndexedRefList& operator=(IndexedRefList&& other) noexcept
    {
        if (this != &other) {
            destroy();
            take(other);
        }
        return *this;
    }
    ~IndexedRefList() { destroy(); }

    void push_front(T* ref)
    {
        if (!is_indexed()) {
            slots().insert(slots().begin(), ref);
            index_when_long();
            return;
        }
        if (large()->head == 0)
            make_room_at_front();
        const std::size_t at = --large()->head;
        slots()[at] = ref;
        Place& place = large()->index[ref];
        place.first = at;
        ++place.count;
        ++large()->live;
    }

    void push_back(T* ref)
    {
        slots().push_back(ref);
        if (!is_indexed()) {
            index_when_long();
            return;
        }
        Place& place = large()->index[ref];
        if (place.count++ == 0)
            place.first = slots().size() - 1;
        ++large()->live;
    }

    // Removes the first entry equal to ref; false when there is none.
    bool remove_first(const T* ref)
    {
        if (!is_indexed()) {
            const auto found = std::find(slots().begin(), slots().end(), ref);
            if (found == slots().end())
                return false;
            slots().erase(found);
            return true;
        }
        const auto found = large()->index.find(ref);
        if (found == large()->index.end())
            return false;
        const std::size_t at = found->second.first;
        slots()[at] = hole();
        forget_first(found, at);
        --large()->live;
        trim_and_squeeze();
        return true;
    }

    // Removes every entry equal to ref; the number removed.
    std::size_t remove_all(const T* ref)
    {
        if (!is_indexed()) {
            const auto kept = std::remove(slots().begin(), slots().end(), ref);
            const std::size_t removed = static_cast<std::size_t>(slots().end() - kept);
            slots().erase(kept, slots().end());
            return removed;
        }
        const auto found = large()->index.find(ref);
        if (found == large()->index.end())
            return 0;
        const std::size_t removed = found->second.count;
        std::size_t left = removed;
        for (std::size_t at = found->second.first; left != 0; ++at) {
            if (slots()[at] == ref) {
                slots()[at] = hole();
                --left;
            }
        }
        large()->index.erase(found);
        large()->live -= removed;
        trim_and_squeeze();
        return removed;
    }

    // Removes every entry for which pred(ref) holds; the number removed.
    template <class Pred>
    std::size_t remove_if(Pred pred)
    {
        const std::size_t before = size();
        std::size_t kept = is_indexed() ? large()->head : 0;
        for (std::size_t at = kept; at < slots().size(); ++at) {
            T* ref = slots()[at];
            if (ref != hole() && !pred(ref))
                slots()[kept++] = ref;
        }
        slots().resize(kept);
        if (is_indexed()) {
            large()->live = slots().size() - large()->head;
            reindex();
        }
        return before - size();
    }

    // Puts replacement in place of the first entry equal to old; false when there is none.
    bool replace_first(const T* old, T* replacement)
    {
        if (!is_indexed()) {
            const auto found = std::find(slots().begin(), slots().end(), old);
            if (found == slots().end())
                return false;
            *found = replacement;
            return true;
        }
        const auto found = large()->index.find(old);
        if (found == large()->index.end())
            return false;
        if (old == replacement)
            return true;
        const std::size_t at = found->second.first;
        slots()[at] = replacement;
        forget_first(found, at);
        Place& place = large()->index[replacement];
        if (place.count++ == 0 || at < place.first)
            place.first = at;
        return true;
    }

    bool contains(const T* ref) const { return count(ref) != 0; }

    std::size_t count(const T* ref) const
    {
        if (!is_indexed())
            return static_cast<std::size_t>(std::count(slots().begin(), slots().end(), ref));
        const auto found = large()->index.find(ref);
        return found == large()->index.end() ? 0 : found->second.count;
    }

    void clear()
    {
        destroy();
        new (&m_word.small) RefSlots<T>();
    }

    // Entries at the ends are never holes: removals trim them.
    T* front() const { return empty() ? nullptr : slots()[first_slot()]; }
    std::size_t size() const { return is_indexed() ? large()->live : slots().size(); }
    bool empty() const { return size() == 0; }
    const_iterator begin() const
    {
        T* const* base = slots().data();
        return const_iterator(base + first_slot(), base + first_slot(), base + slots().size());
    }
    const_iterator end() const
    {
        T* const* base = slots().data();
        return const_iterator(base + slots().size(), base + first_slot(), base + slots().size());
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

    bool is_indexed() const { return (bits() & kIndexedBit) != 0; }

private:
    using IndexEntry = typename std::unordered_map<const T*, Place>::iterator;

    // The value of an emptied slot; no caller's reference can equal it.
    static T* hole()
    {
        alignas(std::max_align_t) static unsigned char mark;
        return reinterpret_cast<T*>(&mark);
    }

    std::size_t first_slot() const { return is_indexed() ? large()->head : 0; }

    void index_when_long()
    {
        if (slots().size() <= kIndexFrom)
            return;
        auto made = std::make_unique<Large>();
        made->slots = std::move(m_word.small);
        made->live = made->slots.size();
        m_word.small.~RefSlots<T>();
        m_word.tagged = reinterpret_cast<std::uintptr_t>(made.release()) | kIndexedBit;
        reindex();
    }

    void reindex()
    {
        large()->index.clear();
        for (std::size_t at = large()->head; at < slots().size(); ++at) {
            if (slots()[at] == hole())
                continue;
            Place& place = large()->index[slots()[at]];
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
            large()->index.erase(found);
            return;
        }
        const T* ref = found->first;
        std::size_t next = at + 1;
        while (slots()[next] != ref)
            ++next;
        place.first = next;
    }

    // As many free slots again before the first entry as the list has entries.
    void make_room_at_front()
    {
        const std::size_t room = std::max<std::size_t>(large()->live, kIndexFrom);
        slots().insert(slots().begin(), room, hole());
        large()->head += room;
        for (auto& entry : large()->index)
            entry.second.first += room;
    }

    // Holes at either end become free slots; holes inside are squeezed out once they
    // outnumber the entries.
    void trim_and_squeeze()
    {
        while (slots().size() > large()->head && slots().back() == hole())
            slots().pop_back();
        while (large()->head < slots().size() && slots()[large()->head] == hole())
            ++large()->head;
        const std::size_t holes = slots().size() - large()->head - large()->live;
        if (holes <= large()->live + kIndexFrom)
            return;
        const auto kept = std::remove(slots().begin() + static_cast<std::ptrdiff_t>(large()->head), slots().end(), hole());
        slots().erase(kept, slots().end());
        reindex();
    }

    // The list takes one word: the entries of a short list, or the address of its Large
    // (marked by the lowest bit, which an allocated address never has) once indexed.
    union Word {
        Word() : small() {}
        ~Word() {}
        RefSlots<T> small;  // the entries in list order
        std::uintptr_t tagged;
    };
    static constexpr std::uintptr_t kIndexedBit = 1;
    static_assert(alignof(Large) > kIndexedBit);

    std::uintptr_t bits() const
    {
        std::uintptr_t word;
        std::memcpy(&word, &m_word, sizeof word);
        return word;
    }
    Large* large() const { return reinterpret_cast<Large*>(bits() & ~kIndexedBit); }
    RefSlots<T>& slots() { return is_indexed() ? large()->slots : m_word.small; }
    const RefSlots<T>& slots() const { return is_indexed() ? large()->slots : m_word.small; }

    // Ends the lifetime of whichever member is in use.
    void destroy()
    {
        if (is_indexed())
            delete large();
        else
            m_word.small.~RefSlots<T>();
    }
    // Takes other's entries; other is left empty.
    void take(IndexedRefList& other) noexcept
    {
        if (other.is_indexed()) {
            m_word.tagged = other.m_word.tagged;
            new (&other.m_word.small) RefSlots<T>();
        } else {
            new (&m_word.small) RefSlots<T>(std::move(other.m_word.small));
        }
    }

    Word m_word;
};
