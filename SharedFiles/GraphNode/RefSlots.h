#pragma once

// A growable array of references that takes one pointer of room where it lies: the size,
// the capacity and the form of the entries sit in front of them in the heap block, and an
// empty array has no block. A graph node holds six such arrays, most of them short or empty.
//
// The objects a site graph refers to are heap blocks of at least 16 bytes that lie close
// together, so an entry is nearly always the address's bits 4 to 35, four bytes, and the
// block keeps the bits above them (the 64 GiB window all its entries share). A reference that
// does not fit (from another window, or not on a 16-byte boundary) turns the array's entries
// into whole pointers, eight bytes each, until the array is cleared. A block's capacity is all
// the room the allocator gave it, so that the size class's slack holds entries rather than
// going unused. Entries are read and written by position.

#include "PrefetchLine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <new>
#include <stdexcept>

template <class T>
class RefSlots {
public:
    static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();

    // A value no caller's reference can equal, for arrays that mark emptied entries.
    static T* hole()
    {
        alignas(std::max_align_t) static unsigned char mark;
        return reinterpret_cast<T*>(&mark);
    }

    RefSlots() = default;
    RefSlots(const RefSlots&) = delete;
    RefSlots& operator=(const RefSlots&) = delete;
    RefSlots(RefSlots&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    RefSlots& operator=(RefSlots&& other) noexcept
    {
        if (this != &other) {
            release();
            m_block = other.m_block;
            other.m_block = nullptr;
        }
        return *this;
    }
    ~RefSlots() { release(); }

    std::size_t size() const { return m_block ? m_block->size : 0; }
    std::size_t capacity() const { return m_block ? m_block->capacity : 0; }
    bool empty() const { return size() == 0; }
    // True when the entries are whole pointers.
    bool wide() const { return m_block && m_block->window == kWide; }

    T* operator[](std::size_t at) const
    {
        const Block* block = m_block;
        if (block->window == kWide)
            return block->pointers()[at];
        return decode(block->window, block->codes()[at]);
    }
    T* back() const { return (*this)[m_block->size - 1]; }

    // Puts ref at position at (below size()).
    void set(std::size_t at, T* ref)
    {
        if (!m_block->fits(ref))
            widen(0);
        store(at, ref);
    }

    void push_back(T* ref) { insert(size(), 1, ref); }
    void pop_back() { --m_block->size; }

    // Puts count copies of ref before position at.
    void insert(std::size_t at, std::size_t count, T* ref)
    {
        if (count == 0)
            return;
        const std::size_t old = size();
        reserve_for(old + count, ref);
        const std::size_t width = entry_size();
        std::byte* entries = m_block->entries();
        std::memmove(entries + (at + count) * width, entries + at * width, (old - at) * width);
        for (std::size_t i = at; i != at + count; ++i)
            store(i, ref);
        m_block->size = static_cast<std::uint32_t>(old + count);
    }

    // Removes the entries at [first, last).
    void erase(std::size_t first, std::size_t last)
    {
        if (first == last)
            return;
        const std::size_t width = entry_size();
        std::byte* entries = m_block->entries();
        std::memmove(entries + first * width, entries + last * width, (size() - last) * width);
        m_block->size -= static_cast<std::uint32_t>(last - first);
    }

    // Shrinks to count entries, or grows with null entries.
    void resize(std::size_t count)
    {
        const std::size_t old = size();
        if (count > old)
            insert(old, count - old, nullptr);
        else if (m_block)
            m_block->size = static_cast<std::uint32_t>(count);
    }

    // The position of the first entry equal to ref at or after from; npos when there is none.
    std::size_t find(const T* ref, std::size_t from = 0) const
    {
        const std::size_t count = size();
        if (from >= count)
            return npos;
        if (wide()) {
            T* const* pointers = m_block->pointers();
            const auto found = std::find(pointers + from, pointers + count, ref);
            return found == pointers + count ? npos : static_cast<std::size_t>(found - pointers);
        }
        // A reference the narrow form cannot hold is in no entry.
        if (!m_block->holds_form(ref))
            return npos;
        const std::uint32_t code = encode(ref);
        const std::uint32_t* codes = m_block->codes();
        const auto found = std::find(codes + from, codes + count, code);
        return found == codes + count ? npos : static_cast<std::size_t>(found - codes);
    }
    std::size_t count(const T* ref) const
    {
        std::size_t found = 0;
        for (std::size_t at = find(ref); at != npos; at = find(ref, at + 1))
            ++found;
        return found;
    }

    // Empties the array and gives its block back.
    void clear() { release(); }

    // Asks the processor to bring the start of the entries into the cache.
    void prefetch() const { PrefetchLine(m_block); }

private:
    // The window mark of whole-pointer entries, and of narrow ones before any reference
    // other than null or the hole chose their window.
    static constexpr std::uint32_t kWide = 0xFFFFFFFF;
    static constexpr std::uint32_t kNoWindow = 0xFFFFFFFE;
    // The codes of null and the hole; no reference in a window has them.
    static constexpr std::uint32_t kNullCode = 0;
    static constexpr std::uint32_t kHoleCode = 1;
    static constexpr unsigned kWindowShift = 36;
    static constexpr unsigned kAlignShift = 4;

    struct Block {
        std::uint32_t size;
        std::uint32_t capacity;
        std::uint32_t window;  // the address bits above 35 every narrow entry shares, or a mark
        std::uint32_t* codes() { return reinterpret_cast<std::uint32_t*>(this + 1); }
        const std::uint32_t* codes() const { return reinterpret_cast<const std::uint32_t*>(this + 1); }
        // Whole pointers start at the next 8-byte boundary.
        T** pointers() { return reinterpret_cast<T**>(reinterpret_cast<std::byte*>(this) + kWideHeader); }
        T* const* pointers() const
        {
            return reinterpret_cast<T* const*>(reinterpret_cast<const std::byte*>(this) + kWideHeader);
        }
        std::byte* entries()
        {
            return window == kWide ? reinterpret_cast<std::byte*>(pointers()) : reinterpret_cast<std::byte*>(codes());
        }
        // True when ref can be stored as the entries are now.
        bool holds_form(const T* ref) const
        {
            return window == kWide || ref == nullptr || ref == hole() ||
                   (window != kNoWindow && window == window_of(ref) && encode(ref) > kHoleCode);
        }
        // The same, choosing the window of a narrow array that has none yet.
        bool fits(const T* ref)
        {
            if (window == kNoWindow && ref != nullptr && ref != hole())
                window = window_of(ref);
            return holds_form(ref);
        }
    };
    static constexpr std::size_t kNarrowHeader = sizeof(Block);
    static constexpr std::size_t kWideHeader = (sizeof(Block) + alignof(T*) - 1) / alignof(T*) * alignof(T*);
    static_assert(sizeof(Block) == 12);

    // The window of a reference on a 16-byte boundary; kNoWindow for any other, which no
    // narrow array holds.
    static std::uint32_t window_of(const T* ref)
    {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(ref);
        if ((address & ((std::uintptr_t(1) << kAlignShift) - 1)) != 0)
            return kNoWindow;
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(address) >> kWindowShift);
    }

    static std::uint32_t encode(const T* ref)
    {
        if (ref == nullptr)
            return kNullCode;
        if (ref == hole())
            return kHoleCode;
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ref) >> kAlignShift);
    }
    static T* decode(std::uint32_t window, std::uint32_t code)
    {
        if (code <= kHoleCode)
            return code == kNullCode ? nullptr : hole();
        return reinterpret_cast<T*>((static_cast<std::uintptr_t>(window) << kWindowShift) |
                                    (static_cast<std::uintptr_t>(code) << kAlignShift));
    }

    std::size_t entry_size() const { return wide() ? sizeof(T*) : sizeof(std::uint32_t); }

    // Writes ref at at; ref fits the entries' form.
    void store(std::size_t at, T* ref)
    {
        if (m_block->window == kWide)
            m_block->pointers()[at] = ref;
        else
            m_block->codes()[at] = encode(ref);
    }

    // A block of room for at least wanted entries of the given form, with the size and the
    // window still to be set.
    static Block* allocate(std::size_t wanted, bool wideEntries)
    {
        if (wanted > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("RefSlots: too many entries");
        const std::size_t header = wideEntries ? kWideHeader : kNarrowHeader;
        const std::size_t width = wideEntries ? sizeof(T*) : sizeof(std::uint32_t);
        auto* block = static_cast<Block*>(std::malloc(header + wanted * width));
        if (block == nullptr)
            throw std::bad_alloc();
        const std::size_t room = (::malloc_usable_size(block) - header) / width;
        block->capacity = static_cast<std::uint32_t>(
            std::clamp<std::size_t>(room, wanted, std::numeric_limits<std::uint32_t>::max()));
        return block;
    }

    // Room for wanted entries, ref among them. A full block grows by half its capacity: most
    // lists end with a few to a dozen entries, where doubling would leave a third of the last
    // block unused on average.
    void reserve_for(std::size_t wanted, const T* ref)
    {
        if (!m_block) {
            m_block = allocate(wanted, false);
            m_block->size = 0;
            m_block->window = kNoWindow;
        }
        const bool fits = m_block->fits(ref);
        const std::size_t have = m_block->capacity;
        if (wanted <= have && fits)
            return;
        const std::size_t grown = wanted <= have ? have : std::max(wanted, have + have / 2);
        if (!fits || wide()) {
            widen(grown);
            return;
        }
        Block* block = allocate(grown, false);
        block->size = m_block->size;
        block->window = m_block->window;
        std::memcpy(block->codes(), m_block->codes(), m_block->size * sizeof(std::uint32_t));
        release();
        m_block = block;
    }

    // Moves the entries to a block of whole pointers with room for at least wanted.
    void widen(std::size_t wanted)
    {
        const std::size_t count = m_block->size;
        Block* block = allocate(std::max(wanted, count), true);
        block->size = static_cast<std::uint32_t>(count);
        block->window = kWide;
        for (std::size_t at = 0; at != count; ++at)
            block->pointers()[at] = (*this)[at];
        release();
        m_block = block;
    }

    void release()
    {
        std::free(m_block);
        m_block = nullptr;
    }

    Block* m_block = nullptr;
};
