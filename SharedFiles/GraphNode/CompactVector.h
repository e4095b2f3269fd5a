#pragma once

// A growable array that takes one pointer of room where it lies: the size and the capacity
// sit in front of the elements in the heap block, and an empty array has no block. A graph
// node holds several lists that are mostly short or empty (anchor names, ALT texts, outgoing
// anchored links, alias keys), and the two words a std::vector adds to each of them are a
// good part of the node. It offers the part of std::vector's interface those lists use;
// positions are plain pointers, and any change of size may move them. The capacity is chosen
// to fill the allocator's block sizes (multiples of 16 bytes up to 128, then four sizes per
// doubling), so that no block carries room that the array cannot use.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

template <class T>
class CompactVector {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    CompactVector() = default;
    CompactVector(std::initializer_list<T> values) { insert(end(), values.begin(), values.end()); }
    CompactVector(const CompactVector& other) { insert(end(), other.begin(), other.end()); }
    CompactVector(CompactVector&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    CompactVector& operator=(const CompactVector& other)
    {
        if (this != &other) {
            CompactVector copy(other);
            swap(copy);
        }
        return *this;
    }
    CompactVector& operator=(CompactVector&& other) noexcept
    {
        if (this != &other) {
            clear();
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }
    CompactVector& operator=(std::initializer_list<T> values)
    {
        CompactVector made(values);
        swap(made);
        return *this;
    }
    ~CompactVector() { clear(); }

    void swap(CompactVector& other) noexcept { std::swap(m_block, other.m_block); }

    size_type size() const { return m_block ? m_block->size : 0; }
    size_type capacity() const { return m_block ? m_block->capacity : 0; }
    bool empty() const { return size() == 0; }

    T* data() { return m_block ? m_block->elements() : nullptr; }
    const T* data() const { return m_block ? m_block->elements() : nullptr; }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    T& operator[](size_type at) { return data()[at]; }
    const T& operator[](size_type at) const { return data()[at]; }
    T& at(size_type at)
    {
        if (at >= size())
            throw std::out_of_range("CompactVector::at");
        return data()[at];
    }
    const T& at(size_type at) const { return const_cast<CompactVector*>(this)->at(at); }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size() - 1]; }
    const T& back() const { return data()[size() - 1]; }

    void reserve(size_type wanted)
    {
        if (wanted > capacity())
            move_to_block(wanted);
    }

    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        if (size() == capacity()) {
            // The arguments may refer to an element: the new one is made before they move.
            T made(std::forward<Args>(args)...);
            move_to_block(size() + size() / 2 + 1);
            T* place = ::new (static_cast<void*>(end())) T(std::move(made));
            ++m_block->size;
            return *place;
        }
        T* place = ::new (static_cast<void*>(end())) T(std::forward<Args>(args)...);
        ++m_block->size;
        return *place;
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    void pop_back()
    {
        back().~T();
        --m_block->size;
    }

    // Puts value before position; the position of the new element.
    iterator insert(const_iterator position, T value)
    {
        const size_type at = static_cast<size_type>(position - begin());
        emplace_back(std::move(value));
        std::rotate(begin() + at, end() - 1, end());
        return begin() + at;
    }
    // Puts [first, last) before position; the position of the first of them.
    template <class InputIt>
    iterator insert(const_iterator position, InputIt first, InputIt last)
    {
        const size_type at = static_cast<size_type>(position - begin());
        const size_type old = size();
        for (; first != last; ++first)
            emplace_back(*first);
        std::rotate(begin() + at, begin() + old, end());
        return begin() + at;
    }

    // Removes [first, last); the position after them.
    iterator erase(const_iterator first, const_iterator last)
    {
        T* from = begin() + (first - begin());
        T* to = begin() + (last - begin());
        if (from == to)
            return from;
        T* kept = std::move(to, end(), from);
        std::destroy(kept, end());
        m_block->size -= static_cast<std::uint32_t>(to - from);
        return from;
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }

    // Moves the elements to a block without room to spare (none when there are none).
    void shrink_to_fit()
    {
        if (empty())
            clear();
        else if (capacity() > fitted_capacity(size()))
            move_to_block(size());
    }

    // Destroys every element and gives the block back.
    void clear()
    {
        if (!m_block)
            return;
        std::destroy(begin(), end());
        ::operator delete(m_block);
        m_block = nullptr;
    }

    friend bool operator==(const CompactVector& a, const CompactVector& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    template <class Range>
        requires requires(const Range& range) { std::begin(range); std::end(range); }
    friend bool operator==(const CompactVector& a, const Range& b)
    {
        return std::equal(a.begin(), a.end(), std::begin(b), std::end(b));
    }

    // Removes the elements pred accepts; how many went.
    template <class Pred>
    friend size_type erase_if(CompactVector& vector, Pred pred)
    {
        const auto kept = std::remove_if(vector.begin(), vector.end(), pred);
        const auto removed = static_cast<size_type>(vector.end() - kept);
        vector.erase(kept, vector.end());
        return removed;
    }

private:
    struct alignas(8) Block {
        std::uint32_t size;
        std::uint32_t capacity;
        T* elements() { return reinterpret_cast<T*>(this + 1); }
    };
    static_assert(alignof(T) <= alignof(Block) && sizeof(Block) % alignof(T) == 0);

    // The most elements a block with room for at least wanted of them holds once its size
    // is rounded up to the allocator's next block size.
    static size_type fitted_capacity(size_type wanted)
    {
        std::size_t bytes = sizeof(Block) + wanted * sizeof(T);
        if (bytes <= 128) {
            bytes = (bytes + 15) & ~std::size_t(15);
        } else {
            std::size_t step = 32;
            while (step * 8 < bytes)
                step *= 2;
            bytes = (bytes + step - 1) / step * step;
        }
        return (bytes - sizeof(Block)) / sizeof(T);
    }

    void move_to_block(size_type wanted)
    {
        if (wanted > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("CompactVector: too many elements");
        const size_type room =
            std::min<size_type>(fitted_capacity(wanted), std::numeric_limits<std::uint32_t>::max());
        auto* block = static_cast<Block*>(::operator new(sizeof(Block) + room * sizeof(T)));
        block->size = 0;
        block->capacity = static_cast<std::uint32_t>(room);
        if (m_block) {
            std::uninitialized_move(begin(), end(), block->elements());
            block->size = m_block->size;
            clear();
        }
        m_block = block;
    }

    Block* m_block = nullptr;
};
