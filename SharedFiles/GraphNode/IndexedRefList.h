#pragma once

// An ordered list of references to objects owned elsewhere, the form in which a graph node
// keeps its links. Entries go in at either end and equal references may appear more than
// once. Once a list grows past a few dozen entries it keeps an index from each reference to
// its positions, so that finding, replacing or removing a reference on a page that the
// whole site links to costs no more than on a page with one link.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

template <class T>
class IndexedRefList {
    struct Entry {
        T* ref;
        std::int64_t order;  // grows from front to back; entries go in only at the ends
    };
    using Entries = std::list<Entry>;
    // One reference's entries, in list order: nearly always one, so a vector (a deque would
    // take half a kilobyte for each).
    using Positions = std::vector<typename Entries::iterator>;
    using Index = std::unordered_map<const T*, Positions>;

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
        T* const& operator*() const { return m_it->ref; }
        const_iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_it;
            return before;
        }
        const_iterator& operator--()
        {
            --m_it;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_it == other.m_it; }

    private:
        friend class IndexedRefList;
        explicit const_iterator(typename Entries::const_iterator it) : m_it(it) {}
        typename Entries::const_iterator m_it;
    };

    IndexedRefList() = default;
    IndexedRefList(const IndexedRefList&) = delete;
    IndexedRefList& operator=(const IndexedRefList&) = delete;
    IndexedRefList(IndexedRefList&&) noexcept = default;
    IndexedRefList& operator=(IndexedRefList&&) noexcept = default;

    void push_front(T* ref)
    {
        m_entries.push_front(Entry {ref, m_entries.empty() ? 0 : m_entries.front().order - 1});
        if (m_index)
            {
            Positions& positions = (*m_index)[ref];
            positions.insert(positions.begin(), m_entries.begin());
        }
        else
            index_when_long();
    }

    void push_back(T* ref)
    {
        m_entries.push_back(Entry {ref, m_entries.empty() ? 0 : m_entries.back().order + 1});
        if (m_index)
            (*m_index)[ref].push_back(std::prev(m_entries.end()));
        else
            index_when_long();
    }

    // Removes the first entry equal to ref; false when there is none.
    bool remove_first(const T* ref)
    {
        if (!m_index) {
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->ref == ref) {
                    m_entries.erase(it);
                    return true;
                }
            }
            return false;
        }
        auto found = m_index->find(ref);
        if (found == m_index->end())
            return false;
        m_entries.erase(found->second.front());
        found->second.erase(found->second.begin());
        if (found->second.empty())
            m_index->erase(found);
        return true;
    }

    // Removes every entry equal to ref; the number removed.
    std::size_t remove_all(const T* ref)
    {
        if (!m_index) {
            const std::size_t before = m_entries.size();
            m_entries.remove_if([ref](const Entry& entry) { return entry.ref == ref; });
            return before - m_entries.size();
        }
        auto found = m_index->find(ref);
        if (found == m_index->end())
            return 0;
        const std::size_t removed = found->second.size();
        for (auto position : found->second)
            m_entries.erase(position);
        m_index->erase(found);
        return removed;
    }

    // Removes every entry for which pred(ref) holds; the number removed.
    template <class Pred>
    std::size_t remove_if(Pred pred)
    {
        std::size_t removed = 0;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (pred(it->ref)) {
                if (m_index)
                    unindex(it);
                it = m_entries.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        return removed;
    }

    // Puts replacement in place of the first entry equal to old; false when there is none.
    bool replace_first(const T* old, T* replacement)
    {
        if (!m_index) {
            for (Entry& entry : m_entries) {
                if (entry.ref == old) {
                    entry.ref = replacement;
                    return true;
                }
            }
            return false;
        }
        auto found = m_index->find(old);
        if (found == m_index->end())
            return false;
        const auto position = found->second.front();
        found->second.erase(found->second.begin());
        if (found->second.empty())
            m_index->erase(found);
        position->ref = replacement;
        Positions& target = (*m_index)[replacement];
        auto at = target.begin();
        while (at != target.end() && (*at)->order < position->order)
            ++at;
        target.insert(at, position);
        return true;
    }

    bool contains(const T* ref) const { return count(ref) != 0; }

    std::size_t count(const T* ref) const
    {
        if (m_index) {
            const auto found = m_index->find(ref);
            return found == m_index->end() ? 0 : found->second.size();
        }
        std::size_t n = 0;
        for (const Entry& entry : m_entries)
            n += entry.ref == ref ? 1 : 0;
        return n;
    }

    void clear()
    {
        m_entries.clear();
        m_index.reset();
    }

    T* front() const { return m_entries.empty() ? nullptr : m_entries.front().ref; }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const_iterator begin() const { return const_iterator(m_entries.cbegin()); }
    const_iterator end() const { return const_iterator(m_entries.cend()); }

    // A copy of the references in list order, for walks that may change the list.
    std::vector<T*> to_vector() const
    {
        std::vector<T*> refs;
        refs.reserve(m_entries.size());
        for (const Entry& entry : m_entries)
            refs.push_back(entry.ref);
        return refs;
    }

    bool is_indexed() const { return m_index != nullptr; }

private:
    void index_when_long()
    {
        if (m_entries.size() <= kIndexFrom)
            return;
        m_index = std::make_unique<Index>();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            (*m_index)[it->ref].push_back(it);
    }

    void unindex(typename Entries::iterator position)
    {
        auto found = m_index->find(position->ref);
        if (found == m_index->end())
            return;
        Positions& positions = found->second;
        for (auto at = positions.begin(); at != positions.end(); ++at) {
            if (*at == position) {
                positions.erase(at);
                break;
            }
        }
        if (positions.empty())
            m_index->erase(found);
    }

    Entries m_entries;
    std::unique_ptr<Index> m_index;
};
