#pragma once

// An index beside a node list that grows long (the queue of links to verify, the pages
// with anchored links): where each node stands in the list, so that a node is found or
// taken out without walking the list. Its slots shrink as the list drains: the crawl queue
// is longest in the middle of a crawl, the graph largest at its end. The index is changed together with the list through
// the functions below; when the list was changed behind its back (read from an archive) the
// counts differ and the index is rebuilt on its next use.

#include "GraphNodePointers.h"
#include "NodePointerSet.h"
#include "OpenHashSlots.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <vector>

class NodeListIndex {
public:
    void push_back(GraphNodePointers& list, CGraphNode* node)
    {
        sync(list);
        list.AddTail(node);
        add(node, std::prev(list.end()));
        ++m_nTotal;
    }

    // The node at the head, taken out; null when the list is empty.
    CGraphNode* pop_front(GraphNodePointers& list)
    {
        sync(list);
        if (list.IsEmpty())
            return nullptr;
        CGraphNode* node = list.GetHead();
        // The head is that node's first position: its next one, if any, becomes the first.
        const std::size_t at = slotOf(node);
        const auto more = m_more.find(node);
        if (more == m_more.end()) {
            m_slots.erase(at);
            m_slots.shrink();
        } else {
            m_slots[at].first = more->second.front();
            more->second.erase(more->second.begin());
            if (more->second.empty())
                m_more.erase(more);
        }
        list.RemoveHead();
        --m_nTotal;
        return node;
    }

    // Takes every occurrence of node out; the number taken.
    std::size_t remove(GraphNodePointers& list, const CGraphNode* node)
    {
        sync(list);
        const std::size_t at = slotOf(node);
        if (at == Slots::kNone)
            return 0;
        list.RemoveAt(m_slots.erase(at).first);
        m_slots.shrink();
        std::size_t removed = 1;
        if (const auto more = m_more.find(node); more != m_more.end()) {
            for (const auto position : more->second)
                list.RemoveAt(position);
            removed += more->second.size();
            m_more.erase(more);
        }
        m_nTotal -= removed;
        return removed;
    }

    bool contains(GraphNodePointers& list, const CGraphNode* node)
    {
        sync(list);
        return slotOf(node) != Slots::kNone;
    }

    void clear(GraphNodePointers& list)
    {
        list.RemoveAll();
        m_slots.clear();
        m_more.clear();
        m_nTotal = 0;
    }

private:
    void sync(GraphNodePointers& list)
    {
        if (m_nTotal == list.GetCount())
            return;
        m_slots.clear();
        m_more.clear();
        for (auto it = list.begin(); it != list.end(); ++it)
            add(*it, it);
        m_nTotal = list.GetCount();
    }

    // A node's first position in the list; any further ones (rare) are in m_more, in list
    // order.
    struct Slot {
        const CGraphNode* node = nullptr;
        GraphNodePointers::iterator first {};
    };
    struct Layout {
        static std::size_t hashOf(const Slot& slot) { return hashOf(slot.node); }
        static std::size_t hashOf(const CGraphNode* node) { return node_address_hash(node); }
        static bool isFree(const Slot& slot) { return slot.node == nullptr; }
    };
    using Slots = OpenHashSlots<Slot, Layout>;

    std::size_t slotOf(const CGraphNode* node) const
    {
        return m_slots.find(Layout::hashOf(node), [node](const Slot& slot) { return slot.node == node; });
    }
    void add(const CGraphNode* node, GraphNodePointers::iterator position)
    {
        if (slotOf(node) == Slots::kNone)
            m_slots.insert(Slot {node, position});
        else
            m_more[node].push_back(position);
    }

    Slots m_slots;
    std::unordered_map<const CGraphNode*, std::vector<GraphNodePointers::iterator>> m_more;
    std::size_t m_nTotal = 0;
};
