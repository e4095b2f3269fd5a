#pragma once

// A node list with a critical section of its own, for a list that crawl workers add to at
// the same time (the link graph's pages whose anchored links still wait for validation).

#include "DebugCriticalSection.h"
#include "GraphNodePtrList.h"

class CLockedGraphNodePtrList : public CGraphNodePtrList {
public:
    explicit CLockedGraphNodePtrList(const char* sectionName) : m_section(sectionName) {}

    // Appends node at the tail unless the list holds it: 1 when appended, 0 otherwise.
    int add_unverified(CGraphNode* node);
    // Takes every occurrence of node out: true when there was one.
    bool remove_node(const CGraphNode* node);

    // For callers that walk or change the list while other threads may add to it.
    CDebugCriticalSection& section() { return m_section; }

private:
    CDebugCriticalSection m_section;
};
