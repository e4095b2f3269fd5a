#pragma once

// An index beside a node list that grows long (the queue of links to verify, the pages
// with anchored links): where each node stands in the list, so that a node is found or
// taken out without walking the list. The index is changed together with the list through
// the functions below; when the list was changed behind its back (read from an archive) the
// counts differ and the index is rebuilt on its next use.

#include "GraphNodePointers.h"

#include <cstddef>
#include <iterator>
#include <unordered_map>
#include <vector>

class NodeListIndex {
public:
    void push_back(GraphNodePointers& list, CGraphNode* node)
    {
        sync(list);
        list.AddTail(node);
        m_positions[node].push_back(std::prev(list.end()));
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
        found->second.erase(found->second.begin());  // the head is that node's first position
        if (found->second.empty())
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
        for (const auto position : found->second)
            list.RemoveAt(position);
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
            m_positions[*it].push_back(it);
        m_nTotal = list.GetCount();
    }

    // Each node's positions in list order: nearly always one, so a vector (a deque would take
    // half a kilobyte for each).
    std::unordered_map<const CGraphNode*, std::vector<GraphNodePointers::iterator>> m_positions;
    std::size_t m_nTotal = 0;
};
