#pragma once

// An ordered list of references to objects owned elsewhere, the form in which a graph node
// keeps its links. Entries go in at either end and equal references may appear more than
// once. The entries lie in one flat array (four bytes each where the references lie close
// together, as a graph's nodes do, else eight; a site map holds millions).
// Once a list grows past a thousand entries it keeps an index from each reference to its
// first position and count (a flat open-addressing table of 32-bit positions and counts; the
// reference itself is read from the entry at its first position), and removals leave holes
// that the walks skip and that are squeezed out once they outnumber the entries, so that
// finding, replacing or removing a reference on a page that the whole site links to costs no
// more than on a page with one link. Below that a search reads at most 4 KiB of entries,
// while the index would take four times the list's own room: the navigation lists of a
// manual's pages (hundreds of links each) stay without one. A list takes one pointer where
// it lies; an empty one has no heap block.

#include "RefSlots.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

template <class T>
class IndexedRefList {
    // Where a reference stands in an indexed list: the slot of its first entry and how many
    // entries it has. A place with no entries is a free slot of the index.
    struct Place {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    class Index;
    // What an indexed list keeps: its entries, the index, the free slots before the first
    // entry (room for entries put in at the front) and the number of entries (holes
    // excluded).
    struct Large;

public:
    // Lists longer than this keep the index.
    static constexpr std::size_t kIndexFrom = 1024;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T*;

        const_iterator() = default;
        T* operator*() const { return (*m_slots)[m_at]; }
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
            while (m_at != m_first && (*m_slots)[m_at] == hole())
                --m_at;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        friend class IndexedRefList;
        const_iterator(const RefSlots<T>* slots, std::size_t at, std::size_t first, std::size_t last)
            : m_slots(slots), m_at(at), m_first(first), m_last(last)
        {
            skip_forward();
        }
        void skip_forward()
        {
            while (m_at != m_last && (*m_slots)[m_at] == hole())
                ++m_at;
        }
        const RefSlots<T>* m_slots = nullptr;
        std::size_t m_at = 0;
        std::size_t m_first = 0;
        std::size_t m_last = 0;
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
            slots().insert(0, 1, ref);
            index_when_long();
            return;
        }
        if (large()->head == 0)
            make_room_at_front();
        const std::size_t at = --large()->head;
        slots().set(at, ref);
        Place& place = large()->index.place_of(slots(), ref, at);
        place.first = static_cast<std::uint32_t>(at);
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
        const std::size_t at = slots().size() - 1;
        Place& place = large()->index.place_of(slots(), ref, at);
        if (place.count++ == 0)
            place.first = static_cast<std::uint32_t>(at);
        ++large()->live;
    }

    // Replaces the entries with those of [first, last), in that order: one block of the exact
    // size and, for a long list, the index built once, where entry-by-entry insertion would
    // grow both step by step.
    template <class Iterator>
    void assign(Iterator first, Iterator last)
    {
        clear();
        slots().resize(static_cast<std::size_t>(std::distance(first, last)));
        for (std::size_t at = 0; first != last; ++first, ++at)
            slots().set(at, *first);
        index_when_long();
    }

    // Removes the first entry equal to ref; false when there is none.
    bool remove_first(const T* ref)
    {
        if (!is_indexed()) {
            const std::size_t found = slots().find(ref);
            if (found == RefSlots<T>::npos)
                return false;
            slots().erase(found, found + 1);
            return true;
        }
        Place* found = large()->index.find(slots(), ref);
        if (found == nullptr)
            return false;
        const std::size_t at = found->first;
        slots().set(at, hole());
        forget_first(found, ref, at);
        --large()->live;
        trim_and_squeeze();
        return true;
    }

    // Removes every entry equal to ref; the number removed.
    std::size_t remove_all(const T* ref)
    {
        if (!is_indexed()) {
            const std::size_t before = slots().size();
            std::size_t kept = slots().find(ref);
            if (kept == RefSlots<T>::npos)
                return 0;
            for (std::size_t at = kept + 1; at < before; ++at) {
                T* entry = slots()[at];
                if (entry != ref)
                    slots().set(kept++, entry);
            }
            slots().resize(kept);
            return before - kept;
        }
        Place* found = large()->index.find(slots(), ref);
        if (found == nullptr)
            return 0;
        const std::size_t removed = found->count;
        const std::size_t first = found->first;
        large()->index.erase(slots(), found);
        std::size_t left = removed;
        for (std::size_t at = first; left != 0; ++at) {
            if (slots()[at] == ref) {
                slots().set(at, hole());
                --left;
            }
        }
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
                slots().set(kept++, ref);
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
            const std::size_t found = slots().find(old);
            if (found == RefSlots<T>::npos)
                return false;
            slots().set(found, replacement);
            return true;
        }
        Place* found = large()->index.find(slots(), old);
        if (found == nullptr)
            return false;
        if (old == replacement)
            return true;
        const std::size_t at = found->first;
        // The old reference's place moves on first, while the slot still holds it, so that
        // the index can still tell which reference each of its places is for.
        forget_first(found, old, at);
        slots().set(at, replacement);
        Place& place = large()->index.place_of(slots(), replacement, at);
        if (place.count++ == 0 || at < place.first)
            place.first = static_cast<std::uint32_t>(at);
        return true;
    }

    bool contains(const T* ref) const { return count(ref) != 0; }

    std::size_t count(const T* ref) const
    {
        if (!is_indexed())
            return slots().count(ref);
        const Place* found = large()->index.find(slots(), ref);
        return found == nullptr ? 0 : found->count;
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
    const_iterator begin() const { return const_iterator(&slots(), first_slot(), first_slot(), slots().size()); }
    const_iterator end() const { return const_iterator(&slots(), slots().size(), first_slot(), slots().size()); }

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

    // Asks the processor to bring the start of the entries of a short list into the cache.
    void prefetch() const
    {
        if (!is_indexed())
            m_word.small.prefetch();
    }

private:
    // The value of an emptied slot; no caller's reference can equal it.
    static T* hole() { return RefSlots<T>::hole(); }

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
        large()->index.reserve(slots(), large()->live);
        for (std::size_t at = large()->head; at < slots().size(); ++at) {
            if (slots()[at] == hole())
                continue;
            Place& place = large()->index.place_of(slots(), slots()[at], at);
            ++place.count;
        }
    }

    // The entry at slot at (the first of ref's) is going: ref's place moves to its next
    // entry, or leaves the index with its last one.
    void forget_first(Place* place, const T* ref, std::size_t at)
    {
        if (--place->count == 0) {
            large()->index.erase(slots(), place);
            return;
        }
        std::size_t next = at + 1;
        while (slots()[next] != ref)
            ++next;
        place->first = static_cast<std::uint32_t>(next);
    }

    // As many free slots again before the first entry as the list has entries.
    void make_room_at_front()
    {
        const std::size_t room = std::max<std::size_t>(large()->live, kIndexFrom);
        slots().insert(0, room, hole());
        large()->head += room;
        large()->index.shift(room);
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
        std::size_t kept = large()->head;
        for (std::size_t at = kept; at < slots().size(); ++at) {
            T* ref = slots()[at];
            if (ref != hole())
                slots().set(kept++, ref);
        }
        slots().resize(kept);
        reindex();
    }

    // The index of a long list: an open-addressing table with linear probing, a power of two
    // long and at most three quarters full. A place holds no reference; the entry at its first
    // position tells whose it is, so every call passes the list's entries. Removal moves the
    // places behind the freed one back, so that no place is ever marked deleted.
    class Index {
    public:
        Place* find(const RefSlots<T>& entries, const T* ref)
        {
            if (m_places.empty())
                return nullptr;
            for (std::size_t i = home(ref);; i = next(i)) {
                Place& place = m_places[i];
                if (place.count == 0)
                    return nullptr;
                if (entries[place.first] == ref)
                    return &place;
            }
        }
        const Place* find(const RefSlots<T>& entries, const T* ref) const
        {
            return const_cast<Index*>(this)->find(entries, ref);
        }

        // ref's place; a new one (no entries yet, its first at at) when ref has none. The
        // entry at at must hold ref.
        Place& place_of(const RefSlots<T>& entries, const T* ref, std::size_t at)
        {
            if (Place* found = find(entries, ref))
                return *found;
            if ((m_used + 1) * 4 > m_places.size() * 3)
                rehash(entries, std::max<std::size_t>(m_places.size() * 2, kLeast));
            ++m_used;
            std::size_t i = home(ref);
            while (m_places[i].count != 0)
                i = next(i);
            m_places[i].first = static_cast<std::uint32_t>(at);
            return m_places[i];
        }

        void erase(const RefSlots<T>& entries, Place* place)
        {
            std::size_t hole = static_cast<std::size_t>(place - m_places.data());
            m_places[hole] = Place();
            // Every later place of the run whose home does not lie between the hole and itself
            // moves into the hole, which moves on to where it was.
            for (std::size_t i = next(hole); m_places[i].count != 0; i = next(i)) {
                const std::size_t wanted = home(entries[m_places[i].first]);
                const bool between = hole <= i ? (hole < wanted && wanted <= i) : (hole < wanted || wanted <= i);
                if (!between) {
                    m_places[hole] = std::exchange(m_places[i], Place());
                    hole = i;
                }
            }
            --m_used;
        }

        // Room for count references without growing.
        void reserve(const RefSlots<T>& entries, std::size_t count)
        {
            std::size_t size = std::max<std::size_t>(m_places.size(), kLeast);
            while (count * 4 > size * 3)
                size *= 2;
            if (size != m_places.size())
                rehash(entries, size);
        }

        // Every entry moved by room slots towards the back.
        void shift(std::size_t room)
        {
            for (Place& place : m_places) {
                if (place.count != 0)
                    place.first += static_cast<std::uint32_t>(room);
            }
        }

        void clear()
        {
            std::fill(m_places.begin(), m_places.end(), Place());
            m_used = 0;
        }

    private:
        static constexpr std::size_t kLeast = 16;

        std::size_t home(const T* ref) const
        {
            const std::uint64_t mixed = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ref)) *
                                        0x9E3779B97F4A7C15ull;
            return static_cast<std::size_t>(mixed >> (64 - std::countr_zero(m_places.size())));
        }
        std::size_t next(std::size_t i) const { return (i + 1) & (m_places.size() - 1); }

        void rehash(const RefSlots<T>& entries, std::size_t size)
        {
            std::vector<Place> old = std::exchange(m_places, std::vector<Place>(size));
            for (const Place& place : old) {
                if (place.count == 0)
                    continue;
                std::size_t i = home(entries[place.first]);
                while (m_places[i].count != 0)
                    i = next(i);
                m_places[i] = place;
            }
        }

        std::vector<Place> m_places;
        std::size_t m_used = 0;
    };

    struct Large {
        RefSlots<T> slots;  // the entries in list order, with holes
        Index index;
        std::size_t head = 0;
        std::size_t live = 0;
    };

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
