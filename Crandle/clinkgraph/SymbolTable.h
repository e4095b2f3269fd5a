#pragma once

// The link graph's table of nodes by key: a map in key order (what walks of the table and
// the site-map file see) with a flat hash index beside it (FlatKeyIndex), so that the
// look-up every link of a page makes costs one hash instead of a walk down the tree
// comparing long addresses that share their beginning. Every change goes through this class, which keeps the index equal
// to the map; iterators, node handles and the order are the map's.

#include "FlatKeyIndex.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class CGraphNode;

class CSymbolTable {
public:
    using Map = std::map<std::string, std::unique_ptr<CGraphNode>, std::less<>>;
    using key_type = Map::key_type;
    using mapped_type = Map::mapped_type;
    using value_type = Map::value_type;
    using size_type = Map::size_type;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;
    using node_type = Map::node_type;
    using insert_return_type = Map::insert_return_type;

    CSymbolTable() = default;
    CSymbolTable(const CSymbolTable&) = delete;
    CSymbolTable& operator=(const CSymbolTable&) = delete;

    iterator begin() { return m_map.begin(); }
    iterator end() { return m_map.end(); }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }
    size_type size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }

    iterator find(std::string_view key)
    {
        const iterator* found = m_index.find(key);
        return found ? *found : m_map.end();
    }
    const_iterator find(std::string_view key) const
    {
        const iterator* found = m_index.find(key);
        return found ? const_iterator(*found) : m_map.end();
    }
    size_type count(std::string_view key) const { return contains(key) ? 1 : 0; }
    bool contains(std::string_view key) const { return m_index.find(key) != nullptr; }

    template <class Key, class... Args>
    std::pair<iterator, bool> try_emplace(Key&& key, Args&&... args)
    {
        auto made = m_map.try_emplace(std::forward<Key>(key), std::forward<Args>(args)...);
        if (made.second)
            index(made.first);
        return made;
    }
    insert_return_type insert(node_type&& entry)
    {
        auto made = m_map.insert(std::move(entry));
        if (made.inserted)
            index(made.position);
        return made;
    }
    iterator erase(iterator position)
    {
        m_index.erase(std::string_view(position->first));
        return m_map.erase(position);
    }
    // The entry leaves the table; its key may change before it is inserted again.
    node_type extract(iterator position)
    {
        m_index.erase(std::string_view(position->first));
        return m_map.extract(position);
    }
    void clear()
    {
        m_index.clear();
        m_map.clear();
    }

private:
    // The key text lives in the map's node, which stays where it is until it leaves the map.
    void index(iterator position) { m_index.insert(position); }

    Map m_map;
    FlatKeyIndex<iterator> m_index;
};
