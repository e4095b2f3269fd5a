#pragma once

// The link graph's table of nodes by key. An entry is 16 bytes: the key and the node. A node
// is nearly always filed under the key its own address keeps (its URI's key); then the key
// refers to that text and the entry holds no copy. Any other key (an alias's old address, a
// key filed before its node takes the new address) is copied into a block the entry owns. So
// a node's address must not change while the node is in the table: it changes between
// extract and insert, which file the entry again. A flat hash index (FlatKeyIndex) keeps the
// entries in blocks of its own, so that the look-up every link of a page makes costs one
// hash, and a node costs the table 16 bytes and one 32-bit slot of the index.
//
// Walks go in key order, which is what the site-map file and every list made from the table
// see. The order is an array of the entries sorted by key, made when a walk starts after the
// table gained entries and dropped when it gains one out of key order; a crawl, which only
// looks keys up and adds them, never sorts, and a load, which adds them in key order, keeps
// the order without sorting. Iterators and node handles behave as a std::map's: an erase
// leaves every other iterator valid (a walk that erases moves on first: erase(it++)), an
// entry added during a walk is met when its key comes later, and extract and insert move a
// node to another key.

#include "FlatKeyIndex.h"
#include "KeyTextSort.h"
#include "PrefetchLine.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class CGraphNode;

// The key text the node's own address keeps; null when it has no address.
const std::string* NodeOwnKeyText(const CGraphNode& node);

// An entry's key in one word: the key text of the node's own address (a std::string the
// node's URI keeps), or, with the low bit set, a copy behind the entry (its size, then its
// bytes). Reads as a std::string_view.
class SymbolKey {
public:
    explicit SymbolKey(const std::string* own) : m_word(reinterpret_cast<std::uintptr_t>(own)) {}
    // copy: the size as a std::uint32_t, then the bytes; at least 2-aligned.
    static SymbolKey copied(const char* copy)
    {
        SymbolKey key(nullptr);
        key.m_word = reinterpret_cast<std::uintptr_t>(copy) | 1U;
        return key;
    }

    // Makes the copy of key that copied takes: its size as a std::uint32_t, then its bytes.
    static char* make_copy(std::string_view key)
    {
        const auto size = static_cast<std::uint32_t>(key.size());
        if (size != key.size())
            throw std::length_error("a key too long for the symbol table");
        char* copy = static_cast<char*>(::operator new(sizeof size + key.size()));
        std::memcpy(copy, &size, sizeof size);
        if (!key.empty())
            std::memcpy(copy + sizeof size, key.data(), key.size());
        return copy;
    }
    // Frees the copy of a key that holds one.
    static void free_copy(const SymbolKey& key)
    {
        if ((key.m_word & 1U) != 0)
            ::operator delete(reinterpret_cast<void*>(key.m_word & ~std::uintptr_t {1}));
    }

    std::string_view view() const
    {
        if ((m_word & 1U) == 0)
            return *reinterpret_cast<const std::string*>(m_word);
        const char* copy = reinterpret_cast<const char*>(m_word & ~std::uintptr_t {1});
        std::uint32_t size = 0;
        std::memcpy(&size, copy, sizeof size);
        return std::string_view(copy + sizeof size, size);
    }
    // Starts fetching where the key's text is told: the node's std::string or the copy.
    void prefetch_holder() const { PrefetchLine(reinterpret_cast<const void*>(m_word & ~std::uintptr_t {1})); }
    operator std::string_view() const { return view(); }  // NOLINT: a key reads as its text
    const char* data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return view().empty(); }
    friend bool operator==(const SymbolKey& a, std::string_view b) { return a.view() == b; }
    friend auto operator<=>(const SymbolKey& a, std::string_view b) { return a.view() <=> b; }
    template <class Stream>
    friend auto operator<<(Stream& out, const SymbolKey& key) -> decltype(out << std::string_view())
    {
        return out << key.view();
    }

private:
    std::uintptr_t m_word;
};

class CSymbolTable {
public:
    using key_type = std::string_view;
    using mapped_type = std::unique_ptr<CGraphNode>;
    using value_type = std::pair<const SymbolKey, mapped_type>;
    using size_type = std::size_t;

private:
    // The value; it owns the copy of its key when the key is not the node's own.
    struct Entry : value_type {
        Entry(SymbolKey key, mapped_type mapped) noexcept : value_type(key, std::move(mapped)) {}
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        ~Entry() { SymbolKey::free_copy(first); }
    };

public:
    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CSymbolTable::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;

        Iterator() = default;
        template <bool Other>
            requires(Const && !Other)
        Iterator(const Iterator<Other>& other)  // NOLINT: an iterator converts to a const one
            : m_table(other.m_table), m_entry(other.m_entry), m_place(other.m_place), m_made(other.m_made)
        {
        }

        reference operator*() const { return *m_entry; }
        pointer operator->() const { return m_entry; }
        Iterator& operator++()
        {
            m_table->advance(m_entry, m_place, m_made);
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_entry == b.m_entry; }

    private:
        friend class CSymbolTable;
        template <bool>
        friend class Iterator;
        Iterator(const CSymbolTable* table, Entry* entry, std::size_t place = 0, std::uint64_t made = 0)
            : m_table(table), m_entry(entry), m_place(place), m_made(made)
        {
        }

        const CSymbolTable* m_table = nullptr;
        Entry* m_entry = nullptr;  // null: the end
        // Where the entry stands in the table's order, when that order is the one made m_made.
        std::size_t m_place = 0;
        std::uint64_t m_made = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    // A node out of the table under a key it may be put back with, as a std::map's handle.
    class node_type {
    public:
        node_type() = default;
        std::string& key() { return m_key; }
        mapped_type& mapped() { return m_mapped; }
        bool empty() const { return !m_bFilled; }
        explicit operator bool() const { return m_bFilled; }

    private:
        friend class CSymbolTable;
        std::string m_key;
        mapped_type m_mapped;
        bool m_bFilled = false;
    };
    struct insert_return_type {
        iterator position;
        bool inserted = false;
        node_type node;
    };

    CSymbolTable() = default;
    CSymbolTable(const CSymbolTable&) = delete;
    CSymbolTable& operator=(const CSymbolTable&) = delete;

    iterator begin() { return first(); }
    iterator end() { return iterator(this, nullptr); }
    const_iterator begin() const { return first(); }
    const_iterator end() const { return const_iterator(this, nullptr); }
    size_type size() const { return m_index.size(); }
    bool empty() const { return m_index.size() == 0; }

    iterator find(std::string_view key) { return iterator(this, lookup(key)); }
    const_iterator find(std::string_view key) const { return const_iterator(this, lookup(key)); }
    // The same with the key's hash (hash_of) already worked out.
    const_iterator find(std::string_view key, std::size_t hash) const
    {
        return const_iterator(this, m_index.find(key, hash));
    }
    size_type count(std::string_view key) const { return contains(key) ? 1 : 0; }
    bool contains(std::string_view key) const { return lookup(key) != nullptr; }

    // The hash of a key, as prefetch takes it.
    static std::size_t hash_of(std::string_view key) { return FlatKeyIndex<Entry>::hash_of(key); }
    // Starts fetching what the look-ups of the keys of these hashes read, each step for all
    // of them before the next: the index's slots, the entries, where their keys are told,
    // the key texts, so that the cache misses of a run of look-ups overlap instead of
    // following one another. Then found(nodes, n) is given the nodes of the first candidate
    // entries of a run of them (null where there is none), to fetch what its caller reads of
    // them. Changes nothing.
    template <class Found>
    void prefetch(const std::size_t* hashes, std::size_t count, Found found) const
    {
        for (std::size_t i = 0; i < count; ++i)
            m_index.prefetch_slot(hashes[i]);
        // At most as many candidates as the caches keep apart without evicting one another.
        constexpr std::size_t kRun = 32;
        std::array<const Entry*, kRun> candidates {};
        std::array<CGraphNode*, kRun> nodes {};
        for (std::size_t from = 0; from < count; from += kRun) {
            const std::size_t run = std::min(kRun, count - from);
            for (std::size_t i = 0; i < run; ++i) {
                candidates[i] = m_index.first_candidate(hashes[from + i]);
                if (candidates[i])
                    PrefetchLine(candidates[i]);
            }
            for (std::size_t i = 0; i < run; ++i) {
                nodes[i] = candidates[i] ? candidates[i]->second.get() : nullptr;
                if (candidates[i])
                    candidates[i]->first.prefetch_holder();
            }
            for (std::size_t i = 0; i < run; ++i) {
                if (candidates[i])
                    PrefetchLine(candidates[i]->first.data());
            }
            found(static_cast<CGraphNode* const*>(nodes.data()), run);
        }
    }

    // The entry whose node is node, found by going through every entry (in no order); the end
    // when none is.
    iterator find_mapped(const CGraphNode* node)
    {
        Entry* found = nullptr;
        m_index.for_each([&](Entry* entry) {
            if (entry->second.get() == node)
                found = entry;
        });
        return iterator(this, found);
    }

    // Calls visit with every node, in no order: no sort, for a walk whose order does not
    // matter.
    template <class Visit>
    void for_each_unordered(Visit visit) const
    {
        m_index.for_each([&visit](const Entry* entry) { visit(entry->second.get()); });
    }
    // The same with a way to each node's key: visit(node, key), where key() gives the key.
    // Reading a key is a load of its own, which a walk that needs few keys does not pay.
    template <class Visit>
    void for_each_keyed_unordered(Visit visit) const
    {
        for_each_keyed_unordered_in_part(0, 1, visit);
    }
    // The same for part `part` of `parts` of the table, for threads that share a walk (none
    // may change the table meanwhile).
    template <class Visit>
    void for_each_keyed_unordered_in_part(std::size_t part, std::size_t parts, Visit visit) const
    {
        m_index.for_each_in_part(part, parts, [&visit](const Entry* entry) {
            visit(entry->second.get(), [entry] { return entry->first.view(); });
        });
    }

    // Adds an entry of key made of args unless key is taken; then args are left untouched.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args)
    {
        if (Entry* present = lookup(key))
            return {iterator(this, present), false};
        return {iterator(this, add(key, mapped_type(std::forward<Args>(args)...))), true};
    }
    insert_return_type insert(node_type&& handle)
    {
        if (!handle.m_bFilled)
            return {end(), false, node_type()};
        if (Entry* present = lookup(handle.m_key))
            return {iterator(this, present), false, std::move(handle)};
        Entry* made = add(handle.m_key, std::move(handle.m_mapped));
        handle = node_type();
        return {iterator(this, made), true, node_type()};
    }
    // Every other iterator stays valid.
    void erase(const_iterator position) { take(position); }
    // The entry leaves the table; its key may change before it is inserted again.
    node_type extract(const_iterator position)
    {
        node_type handle;
        handle.m_key = std::string(position->first);
        handle.m_mapped = take(position);
        handle.m_bFilled = true;
        return handle;
    }
    void clear()
    {
        dropOrder();
        m_index.clear();
    }
    // Makes room for count entries in all, so that adding them moves none of the index.
    void reserve(size_type count) { m_index.reserve(count); }

private:
    Entry* lookup(std::string_view key) const { return m_index.find(key); }

    Entry* add(std::string_view key, mapped_type mapped)
    {
        const bool wasEmpty = m_index.size() == 0;
        std::uint32_t added = 0;
        const std::string* own = mapped && !key.empty() ? NodeOwnKeyText(*mapped) : nullptr;
        if (own && *own == key) {
            added = m_index.emplace(SymbolKey(own), std::move(mapped));
        } else {
            std::unique_ptr<char, CopyFree> copy(SymbolKey::make_copy(key));
            added = m_index.emplace(SymbolKey::copied(copy.get()), std::move(mapped));
            (void)copy.release();
        }
        extendOrder(added, wasEmpty);
        return m_index.at(added);
    }
    struct CopyFree {
        void operator()(char* copy) const { ::operator delete(copy); }
    };

    // An entry whose key comes after every other goes at the end of the order, which stays
    // made: the entries of a stored map come back in key order, and the walks after its load
    // need no sort. Any other entry drops the order.
    void extendOrder(std::uint32_t added, bool wasEmpty)
    {
        if (wasEmpty && !m_bOrderValid) {
            m_bOrderValid = true;
            m_nErased = 0;
            ++m_nOrderMade;
        }
        const bool last = m_bOrderValid &&
                          (wasEmpty || (!m_order.empty() && m_order.back() != kErased &&
                                        keyAt(m_order.back()) < keyAt(added)));
        if (!last) {
            dropOrder();
            return;
        }
        // Places already handed out stay what they were, so that a walk goes on to the entry.
        m_order.push_back(added);
    }

    // An iterator of the current order leaves kErased at its place, so that a walk that
    // erases goes on; any other erase drops the order, which a walk makes again.
    mapped_type take(const_iterator position)
    {
        Entry* entry = position.m_entry;
        if (m_bOrderValid && position.m_made == m_nOrderMade) {
            m_order[position.m_place] = kErased;
            ++m_nErased;
        } else {
            dropOrder();
        }
        // The key may be the node's own text: the node lives on in the value handed back.
        mapped_type node = std::move(entry->second);
        m_index.erase(entry->first.view());
        return node;
    }

    // The order made, when it is not: every entry by key.
    void makeOrder() const
    {
        if (m_bOrderValid)
            return;
        m_order.clear();
        m_order.reserve(m_index.size());
        m_index.for_each_position([this](std::uint32_t position) { m_order.push_back(position); });
        SortByKeyText(m_order, [this](std::uint32_t position) { return keyAt(position); });
        m_bOrderValid = true;
        m_nErased = 0;
        ++m_nOrderMade;
    }
    // The order without the nulls of erased entries, so that it can be searched by key.
    void compactOrder() const
    {
        if (m_nErased == 0)
            return;
        std::erase(m_order, kErased);
        m_nErased = 0;
        ++m_nOrderMade;
    }
    void dropOrder()
    {
        if (!m_bOrderValid && m_order.empty())
            return;
        m_bOrderValid = false;
        m_nErased = 0;
        m_order = std::vector<std::uint32_t>();
    }

    iterator first() const
    {
        makeOrder();
        return settle(0);
    }

    // The first entry of the order from place on (erased entries are skipped).
    iterator settle(std::size_t place) const
    {
        while (place < m_order.size() && m_order[place] == kErased)
            ++place;
        if (place == m_order.size())
            return iterator(this, nullptr);
        return iterator(this, m_index.at(m_order[place]), place, m_nOrderMade);
    }

    void advance(Entry*& entry, std::size_t& place, std::uint64_t& made) const
    {
        std::size_t next = place + 1;
        if (!m_bOrderValid || made != m_nOrderMade) {
            makeOrder();
            compactOrder();
            next = static_cast<std::size_t>(
                std::upper_bound(m_order.begin(), m_order.end(), entry->first.view(),
                                 [this](std::string_view key, std::uint32_t at) { return key < keyAt(at); }) -
                m_order.begin());
        }
        const iterator moved = settle(next);
        entry = moved.m_entry;
        place = moved.m_place;
        made = moved.m_made;
    }

    std::string_view keyAt(std::uint32_t position) const { return m_index.at(position)->first.view(); }

    // An erased entry's place in the order.
    static constexpr std::uint32_t kErased = static_cast<std::uint32_t>(-1);

    FlatKeyIndex<Entry> m_index;
    // The walk order: the entries' positions in the index, made by the first walk after the
    // table gained an entry; erased entries leave kErased in it. m_nOrderMade counts the
    // orders made, so that an iterator knows whether its place is still the one it recorded.
    mutable std::vector<std::uint32_t> m_order;
    mutable bool m_bOrderValid = false;
    mutable std::uint64_t m_nOrderMade = 0;
    mutable std::size_t m_nErased = 0;  // the kErased places in m_order
};
