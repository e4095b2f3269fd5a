// The engine object's node views (ICrandle, ISite1Manager): node lists by type as page-view
// records or as an archived node list, one page's record, one link question and the
// internal pages a page links to.

#include "Crandle.h"
#include "NodeViewLists.h"
#include "NodeViewRecords.h"
#include "SiteQuerySupport.h"

#include "Error.h"
#include "Filter.h"
#include "GraphDoor.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "VarloRunTime.h"

#include <unordered_set>

namespace {

constexpr std::uint32_t kViewTrace = 0x2;

// S_OK and the type's entry when the record views offer the type; S_FALSE when they do not;
// E_FAIL without a site manager.
HRESULT ViewListType(const std::shared_ptr<CSiteManager>& manager, int type, const CNodeViewLists::ListType*& listType)
{
    if (!manager)
        return E_FAIL;
    listType = CNodeViewLists::Find(type);
    // Find gives null for a type it does not know, so the pointer is tested before inViews.
    // Callers may use listType only after S_OK; with S_FALSE it can be null or an entry that the
    // views do not offer.
    return listType && listType->inViews ? S_OK : S_FALSE;
}

}  // namespace

HRESULT CCrandle::GetNodesForURI(int type, const std::string& key, int urlStatus, int location, int first,
                                 int maxRecords, std::vector<tagPageViewInfo>& records)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::GetNodesForURI");
    // Emptied before the checks, so a refused call does not leave the records of an earlier one.
    records.clear();
    auto manager = siteManager();
    const CNodeViewLists::ListType* listType = nullptr;
    // The comparison is with S_OK rather than FAILED(), because S_FALSE counts as success and an
    // unoffered type would otherwise go on to the listing.
    if (const HRESULT offered = ViewListType(manager, type, listType); offered != S_OK)
        return offered;
    try {
        CNodeViewRecords views(*manager, CNodeViewLists::ViewFilter(urlStatus, location));
        return views.List(type, key, first, maxRecords, records);
    } catch (...) {
        // A list that could not be made whole is no answer: nothing goes back.
        RuntimeFatal("Unknown Exception thrown in GetNodesForURI()nFile: %snLine: %d", "Crandle", __LINE__);
        records.clear();
        return E_FAIL;
    }
}

// Counts the whole filtered list, without the first and maxRecords window of GetNodesForURI. The
// list is really built and then measured, so a count costs as much as filling it. count is written
// only when the type is offered.
HRESULT CCrandle::GetNumberNodesForURI(int type, const std::string& key, int urlStatus, int location, int& count)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::GetNumberNodesForURI");
    auto manager = siteManager();
    const CNodeViewLists::ListType* listType = nullptr;
    if (const HRESULT offered = ViewListType(manager, type, listType); offered != S_OK)
        return offered;
    // Only the key part selects the nodes; the whole text serves the trace.
    const CNodeViewRecords::Key cut = CNodeViewRecords::SplitKey(key);
    RuntimeTrace(kViewTrace, "GetNodesForURI %s", cut.whole.c_str());
    CGraphNodePtrList list;
    CNodeViewLists::Fill(*manager, type, cut.key, CNodeViewLists::ViewFilter(urlStatus, location), list);
    count = static_cast<int>(list.GetCount());
    RuntimeTrace(kViewTrace, "Count of %s nodes %s found %d\n", listType->traceName, cut.key.c_str(), count);
    return S_OK;
}

HRESULT CCrandle::GetIndividualNodeInfo(const std::string& key, tagPageViewInfo& record)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::GetIndividualNodeInfo");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        CNodeViewRecords(manager, CFilter()).Individual(key, record);
    });
}

HRESULT CCrandle::IsOutboundOf(const std::string& parentKey, const std::string& childKey, int& result)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::IsOutboundOf");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        // is_outbound_of takes the child first and the parent second, the reverse of this method's
        // own parameters. Swapping them would ask about the link in the other direction.
        result = manager.is_outbound_of(childKey, parentKey) ? 1 : 0;
    });
}

HRESULT CCrandle::NodesOf(int type, const std::string& url, IStream* filterStream, ComPtr<IStream>& nodes,
                          ComPtr<IStream>& status)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::NodesOf");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) -> HRESULT {
        // Without a stream the filter lets every node through.
        CFilter filter;
        // A filter that cannot be read ends the call before anything is listed, so neither output
        // stream is written.
        if (!querystreams::Read(filter, filterStream))
            return E_INVALIDARG;
        const CNodeViewLists::ListType* listType = CNodeViewLists::Find(type);
        // The same type table as for the record views, but with its own flag: a type can be
        // offered here and not there, or the reverse. An unsupported type returns S_FALSE without
        // writing nodes or status, so a client must not read the streams on that result.
        if (!listType || !listType->inNodesOf) {
            RuntimeTrace(kViewTrace, "Looking for UNSUPPORTED nodes %s\n", url.c_str());
            return S_FALSE;
        }
        CGraphNodePtrList list;
        CNodeViewLists::Fill(manager, type, url, filter, list);
        const int count = static_cast<int>(list.GetCount());
        if (type == 300 || type == 315)
            RuntimeTrace(kViewTrace, "FILTEREDNODESOF found %d\n", count);
        else
            RuntimeTrace(kViewTrace, "Looking for %s nodes %s found %d\n", listType->traceName, url.c_str(), count);
        if (count > 20)
            RuntimeTrace(kViewTrace, "got some nodes");
        {
            // The crawl may be changing the nodes: they are archived while no one else holds
            // the graph.
            CDoorLock lock(manager.link_graph().symbol_table_door, __FILE_NAME__, __LINE__);
            // The lock covers just the archiving; its block ends before the stream is measured and
            // the status is written, which need no graph access.
            if (FAILED(querystreams::Write(list, nodes)))
                return E_FAIL;
        }
        // Seeking to the end yields the stream's length, and the second seek puts the position
        // back at the start. Without it a client would begin reading behind the last byte. If the
        // first seek fails, size stays 0, which affects the trace alone.
        std::uint64_t size = 0;
        if (nodes->Seek(0, STREAM_SEEK_END, &size) == S_OK)
            nodes->Seek(0, STREAM_SEEK_SET, nullptr);
        RuntimeTrace(kViewTrace, "stream read size = %d\n", static_cast<int>(size));
        // No earlier step receives this object, so the status stream carries a newly made CError;
        // failures above are told by the HRESULT.
        CError error;
        return querystreams::Write(error, status);
    });
}

HRESULT CCrandle::GetOutBoundInternalLinks(const std::string& parentUrl, int maxRecords, int& count,
                                           std::vector<tagChildNodeInfo>& records)
{
    CRuntimeScope scope(kViewTrace, "CCrandle::GetOutBoundInternalLinks");
    records.clear();
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        CGraphNodePtrList list;
        CError error;
        manager.child_nodes_of(list, parentUrl, error, CFilter(CFilter::kValidOnly, CFilter::kInternalOnly));
        RuntimeTrace(kViewTrace, "GetOutBoundInternalLinks nodes %s found %d\n", parentUrl.c_str(),
                     static_cast<int>(list.GetCount()));
        count = 0;
        // The graph lists a page once for each link to it; the view names it once.
        std::unordered_set<const CGraphNode*> named;
        for (CGraphNode* node : list) {
            // The size is cast to int to keep the comparison signed. With maxRecords at 0 or -1
            // the loop stops at once; compared as unsigned, -1 would turn into a huge limit.
            if (static_cast<int>(records.size()) >= maxRecords)
                break;
            // The null test must come first, as the other tests read the node. The insert comes
            // last, so only external-free HTML pages enter the set. Skipped nodes use up no room:
            // for the list A, A, B and maxRecords 2, the second A is passed over and the records
            // are A and B.
            if (!node || node->element.m_bExternal != 0 || node->element.m_nKind != kElementHtml ||
                !named.insert(node).second)
                continue;
            const CUri* uri = node->element.uri();
            tagChildNodeInfo& record = records.emplace_back();
            // A page without an address still gets a record, with an empty name, so count equals
            // the number of records.
            record.m_Name = uri ? std::string(uri->original()) : std::string();
            RuntimeTrace(kViewTrace, "Node found  %s \n", record.m_Name.c_str());
            ++count;
        }
    });
}
