// The archive forms of the two node lists. They make, archive and look up graph nodes
// through the hooks the graph installs.

#include "GraphNodePtrList.h"
#include "UnknownNodesPtrList.h"

#include "VarloRunTime.h"
#include "framework/Archive.h"

#include <cstdint>
#include <memory>
#include <string>

FW_IMPLEMENT_SERIAL(CGraphNodePtrList, CObject, 1)
FW_IMPLEMENT_SERIAL(CUnknownNodesPtrList, CObject, 1)

namespace {

// The static is made on the first call, so hooks can be installed even while other files' statics
// are still being initialised.
GraphNodeArchiveHooks& Hooks()
{
    static GraphNodeArchiveHooks hooks;
    return hooks;
}

template <class Hook>
const Hook& Required(const Hook& hook)
{
    // Calling an empty std::function would throw std::bad_function_call; testing it first raises
    // the archive exception instead. Each use goes through this test, so storing an empty list
    // needs no hooks.
    if (!hook)
        throw CArchiveException(CArchiveException::generic);
    return hook;
}

}  // namespace

void SetGraphNodeArchiveHooks(GraphNodeArchiveHooks hooks)
{
    Hooks() = std::move(hooks);
}

const GraphNodeArchiveHooks& GetGraphNodeArchiveHooks()
{
    return Hooks();
}

void CGraphNodePtrList::Serialize(CArchive& ar)
{
    const GraphNodeArchiveHooks& hooks = Hooks();
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(GetCount());
        for (CGraphNode* node : *this)
            Required(hooks.serialize)(*node, ar);
        return;
    }
    std::int32_t count = 0;
    ar >> count;
    const auto deleter = [&hooks](CGraphNode* node) { Required(hooks.destroy)(node); };
    for (std::int32_t i = 0; i < count; ++i) {
        // Until release, the guard deletes the node through the destroy hook, so a read that
        // throws midway neither leaks it nor leaves a half-read node in the list.
        std::unique_ptr<CGraphNode, decltype(deleter)> node(Required(hooks.create)(m_pSiteManager), deleter);
        Required(hooks.serialize)(*node, ar);
        AddHead(node.release());
    }
}

void CUnknownNodesPtrList::Serialize(CArchive& ar)
{
    const GraphNodeArchiveHooks& hooks = Hooks();
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(GetCount());
        for (CGraphNode* node : *this)
            ar << Required(hooks.keyOf)(*node);
        return;
    }
    std::int32_t count = 0;
    ar >> count;
    RuntimeTrace(crSerialization, "Loading unknown links: %d", count);
    for (std::int32_t i = 0; i < count; ++i) {
        std::string key;
        ar >> key;
        // The key is read before this test because its bytes must be consumed even without a
        // graph, or whatever follows would be read from the wrong place.
        if (m_pLinkGraph == nullptr)
            continue;
        // Keys the graph has no node for are dropped, so the list can end up shorter than count.
        // Keys a, b, c with b unknown give c, a.
        if (CGraphNode* node = Required(hooks.nodeOf)(*m_pLinkGraph, key))
            AddHead(node);
    }
}
