#pragma once

// An index beside a node list that grows long (the queue of links to verify, the pages
// with anchored links): where each node stands in the list, so that a node is found or
// taken out without walking the list. The index is changed together with the list through
// the functions below; when the list was changed behind its back (read from an archive) the
// counts differ and the index is rebuilt on its next use.

#include "GraphNodePointers.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

class NodeListIndex {
public:
    void push_back(GraphNodePointers& list, CGraphNode* node)
    {
        sync(list);
        list.AddTail(node);
        m_positions[node].add(std::prev(list.end()));
        ++m_nTotal;
    }

    // The node at the head, taken out; null when the list is empty.
    CGraphNode* pop_front(GraphNodePointers& list)
    {
        sync(list);
        if (list.IsEmpty())
            return nullptr;
        CGraphNode* node = list.GetHead();
        const auto found = m_positions.find(node);
        if (!found->second.drop_first())  // the head is that node's first position
            m_positions.erase(found);
        list.RemoveHead();
        --m_nTotal;
        return node;
    }

    // Takes every occurrence of node out; the number taken.
    std::size_t remove(GraphNodePointers& list, const CGraphNode* node)
    {
        sync(list);
        const auto found = m_positions.find(node);
        if (found == m_positions.end())
            return 0;
        const std::size_t removed = found->second.size();
        found->second.for_each([&list](GraphNodePointers::iterator position) { list.RemoveAt(position); });
        m_positions.erase(found);
        m_nTotal -= removed;
        return removed;
    }

    bool contains(GraphNodePointers& list, const CGraphNode* node)
    {
        sync(list);
        return m_positions.count(node) != 0;
    }

    void clear(GraphNodePointers& list)
    {
        list.RemoveAll();
        m_positions.clear();
        m_nTotal = 0;
    }

private:
    void sync(GraphNodePointers& list)
    {
        if (m_nTotal == list.GetCount())
            return;
        m_positions.clear();
        for (auto it = list.begin(); it != list.end(); ++it)
            m_positions[*it].add(it);
        m_nTotal = list.GetCount();
    }

    // A node's positions in list order: nearly always one, kept in place; any further ones
    // in a vector of their own.
    class Positions {
    public:
        void add(GraphNodePointers::iterator position)
        {
            if (m_count++ == 0) {
                m_first = position;
                return;
            }
            if (!m_more)
                m_more = std::make_unique<std::vector<GraphNodePointers::iterator>>();
            m_more->push_back(position);
        }
        // Forgets the first position; false when none is left.
        bool drop_first()
        {
            if (--m_count == 0)
                return false;
            m_first = m_more->front();
            m_more->erase(m_more->begin());
            return true;
        }
        std::size_t size() const { return m_count; }
        template <class Visit>
        void for_each(Visit visit) const
        {
            visit(m_first);
            if (m_more) {
                for (const auto position : *m_more)
                    visit(position);
            }
        }

    private:
        GraphNodePointers::iterator m_first {};
        std::unique_ptr<std::vector<GraphNodePointers::iterator>> m_more;
        std::size_t m_count = 0;
    };

    std::unordered_map<const CGraphNode*, Positions> m_positions;
    std::size_t m_nTotal = 0;
};
