#pragma once

// The list part of the site model's node lists: an ordered list of graph-node pointers.
// The list never deletes a node; emptying or destroying it leaves the nodes to their owner
// (the link graph, or whoever made them).

#include <algorithm>
#include <cstddef>
#include <list>

class CGraphNode;

class GraphNodePointers {
public:
    using Nodes = std::list<CGraphNode*>;
    using iterator = Nodes::iterator;
    using const_iterator = Nodes::const_iterator;

    void AddHead(CGraphNode* node) { m_nodes.push_front(node); }
    void AddTail(CGraphNode* node) { m_nodes.push_back(node); }
    // Take the first or last pointer out of a list that is not empty.
    CGraphNode* RemoveHead()
    {
        CGraphNode* node = m_nodes.front();
        m_nodes.pop_front();
        return node;
    }
    CGraphNode* RemoveTail()
    {
        CGraphNode* node = m_nodes.back();
        m_nodes.pop_back();
        return node;
    }
    iterator RemoveAt(const_iterator position) { return m_nodes.erase(position); }
    // Takes the first occurrence of node out; false when the list does not hold it.
    bool Remove(const CGraphNode* node)
    {
        const auto found = Find(node);
        if (found == m_nodes.end())
            return false;
        m_nodes.erase(found);
        return true;
    }
    void RemoveAll() { m_nodes.clear(); }

    iterator Find(const CGraphNode* node) { return std::find(m_nodes.begin(), m_nodes.end(), node); }
    const_iterator Find(const CGraphNode* node) const { return std::find(m_nodes.begin(), m_nodes.end(), node); }
    CGraphNode* GetHead() const { return m_nodes.front(); }
    CGraphNode* GetTail() const { return m_nodes.back(); }
    std::size_t GetCount() const { return m_nodes.size(); }
    bool IsEmpty() const { return m_nodes.empty(); }
    iterator begin() { return m_nodes.begin(); }
    iterator end() { return m_nodes.end(); }
    const_iterator begin() const { return m_nodes.begin(); }
    const_iterator end() const { return m_nodes.end(); }

protected:
    GraphNodePointers() = default;
    GraphNodePointers(const GraphNodePointers&) = default;
    GraphNodePointers& operator=(const GraphNodePointers&) = default;
    ~GraphNodePointers() = default;

private:
    Nodes m_nodes;
};
