#pragma once

// A list of graph nodes as graph queries fill it and as the engine hands it to clients in
// an object stream, each node travelling whole. The list holds pointers and never deletes
// its nodes.

#include "GraphNodeArchiveHooks.h"
#include "GraphNodePointers.h"
#include "framework/Object.h"

class ISiteManagerServices;

class CGraphNodePtrList : public CObject, public GraphNodePointers {
    FW_DECLARE_SERIAL(CGraphNodePtrList)

public:
    CGraphNodePtrList() = default;
    ~CGraphNodePtrList() override = default;
    CGraphNodePtrList(const CGraphNodePtrList&) = delete;
    CGraphNodePtrList& operator=(const CGraphNodePtrList&) = delete;

    // Storing: a 32-bit count, then each node's whole archive from head to tail. Loading:
    // reads the count, then makes each node for m_pSiteManager, reads it and adds it at the
    // head, so the list holds the nodes in the reverse of the writer's order. The reader
    // owns the new nodes. A short or malformed archive raises the archive exception; the
    // nodes read before it stay in the list.
    void Serialize(CArchive& ar) override;

    ISiteManagerServices* m_pSiteManager = nullptr;  // not owned; nodes read are made for it
};
