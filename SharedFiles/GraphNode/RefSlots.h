#pragma once

// A growable array of pointers that takes one pointer of room where it lies: the size and
// the capacity sit in front of the entries in the heap block, and an empty array has no
// block. A graph node holds six such arrays, most of them short or empty, so the two words
// a std::vector would add to each come to a good part of the node. Positions are plain
// pointers to the entries; any change of size may move them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

template <class T>
class RefSlots {
public:
    using iterator = T**;
    using const_iterator = T* const*;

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

    T** data() { return m_block ? m_block->entries() : nullptr; }
    T* const* data() const { return m_block ? m_block->entries() : nullptr; }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }

    T*& operator[](std::size_t at) { return m_block->entries()[at]; }
    T* operator[](std::size_t at) const { return m_block->entries()[at]; }
    T* back() const { return m_block->entries()[m_block->size - 1]; }

    void push_back(T* ref) { insert(end(), 1, ref); }
    void pop_back() { --m_block->size; }

    // Puts count copies of ref before position; the position of the first of them.
    iterator insert(const_iterator position, std::size_t count, T* ref)
    {
        const std::size_t at = static_cast<std::size_t>(position - begin());
        if (count == 0)
            return begin() + at;
        const std::size_t old = size();
        reserve_for(old + count);
        T** entries = m_block->entries();
        std::memmove(entries + at + count, entries + at, (old - at) * sizeof(T*));
        std::fill(entries + at, entries + at + count, ref);
        m_block->size = static_cast<std::uint32_t>(old + count);
        return entries + at;
    }
    iterator insert(const_iterator position, T* ref) { return insert(position, 1, ref); }

    // Removes [first, last); the position after them.
    iterator erase(const_iterator first, const_iterator last)
    {
        T** entries = data();
        const std::size_t from = static_cast<std::size_t>(first - entries);
        if (first == last)
            return entries + from;
        const std::size_t to = static_cast<std::size_t>(last - entries);
        std::memmove(entries + from, entries + to, (size() - to) * sizeof(T*));
        m_block->size -= static_cast<std::uint32_t>(to - from);
        return entries + from;
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }

    // Shrinks to count entries, or grows with null entries.
    void resize(std::size_t count)
    {
        const std::size_t old = size();
        if (count > old)
            insert(end(), count - old, nullptr);
        else if (m_block)
            m_block->size = static_cast<std::uint32_t>(count);
    }

    // Empties the array and gives its block back.
    void clear() { release(); }

private:
    struct Block {
        std::uint32_t size;
        std::uint32_t capacity;
        T** entries() { return reinterpret_cast<T**>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(T*) == 0);

    void reserve_for(std::size_t wanted)
    {
        const std::size_t have = capacity();
        if (wanted <= have)
            return;
        if (wanted > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("RefSlots: too many entries");
        const std::size_t grown = std::min<std::size_t>(std::max({wanted, have * 2, std::size_t(1)}),
                                                        std::numeric_limits<std::uint32_t>::max());
        auto* block = static_cast<Block*>(::operator new(sizeof(Block) + grown * sizeof(T*)));
        block->size = static_cast<std::uint32_t>(size());
        block->capacity = static_cast<std::uint32_t>(grown);
        if (m_block)
            std::memcpy(block->entries(), m_block->entries(), m_block->size * sizeof(T*));
        release();
        m_block = block;
    }

    void release()
    {
        ::operator delete(m_block);
        m_block = nullptr;
    }

    Block* m_block = nullptr;
};
