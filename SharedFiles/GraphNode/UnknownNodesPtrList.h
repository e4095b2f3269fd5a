#pragma once

// The queue of links still to fetch or verify. In the site-map file it is stored as the
// keys of its nodes and re-linked to the graph's nodes when read. The list holds pointers
// and never deletes its nodes.

#include "GraphNodeArchiveHooks.h"
#include "GraphNodePointers.h"
#include "framework/Object.h"

class CLinkGraph;

class CUnknownNodesPtrList : public CObject, public GraphNodePointers {
    FW_DECLARE_SERIAL(CUnknownNodesPtrList)

public:
    CUnknownNodesPtrList() = default;
    ~CUnknownNodesPtrList() override = default;
    CUnknownNodesPtrList(const CUnknownNodesPtrList&) = delete;
    CUnknownNodesPtrList& operator=(const CUnknownNodesPtrList&) = delete;

    // Storing: a 32-bit count, then each node's key from head to tail. Loading: reads the
    // count (traced "Loading unknown links: %d"), looks each key up in m_pLinkGraph and
    // adds the node it has at the head; a key the graph does not know is skipped. The list
    // read back holds the found nodes in the reverse of the writer's order.
    void Serialize(CArchive& ar) override;

    CLinkGraph* m_pLinkGraph = nullptr;  // not owned; where keys read are looked up
};
