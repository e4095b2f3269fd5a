// Per-node lists of the report rows: the link lists, anchored links and meta data of the
// node of each row, taken one row per call from the report's cursor.

#include "Crandle.h"

#include "GraphNode.h"
#include "LinkGraph.h"
#include "RuntimeScope.h"
#include "SiteManager.h"

namespace {

constexpr std::uint32_t kListTrace = 0x2;

// Appends to texts without clearing it, so the caller empties it first. A null entry becomes an
// empty text, which keeps each text at its node's position. The result tells whether the list held
// entries: a list of one null gives true and a single empty text.
bool KeyTexts(const CGraphNode::NodeList& list, std::vector<std::string>& texts)
{
    for (const CGraphNode* linked : list)
        texts.push_back(linked ? linked->key_text() : std::string());
    return !list.empty();
}

std::string KeyTextOf(const CGraphNode* node)
{
    return node ? node->key_text() : std::string();
}

// The four vectors grow by one together, so index i in each of them describes the same link. A
// field added here must also be pushed for every link, or the rows shift against each other. A
// missing page at either end gives an empty text.
void AddAnchoredLink(const CAnchoredLink& link, CCrandle::AnchoredLinkTexts& links)
{
    links.tags.push_back(KeyTextOf(link.m_pTargetPage));
    links.labels.push_back(link.label_of());
    links.states.push_back(std::to_string(link.state_of()));
    links.sourcePages.push_back(KeyTextOf(link.m_pSourcePage));
}

}  // namespace

bool CCrandle::GetOutboundLinkList(const CGraphNode& node, std::vector<std::string>& texts)
{
    CRuntimeScope scope(kListTrace, "CCrandle::GetOutboundLinkList()");
    return KeyTexts(node.outbound_links, texts);
}

bool CCrandle::GetInboundLinkList(const CGraphNode& node, std::vector<std::string>& texts)
{
    CRuntimeScope scope(kListTrace, "CCrandle::GetInboundLinkList()");
    return KeyTexts(node.inbound_links, texts);
}

bool CCrandle::GetContainedLinkList(const CGraphNode& node, std::vector<std::string>& texts)
{
    CRuntimeScope scope(kListTrace, "CCrandle::GetContainedLinkList()");
    return KeyTexts(node.contained_links, texts);
}

bool CCrandle::GetFrameList(const CGraphNode& node, std::vector<std::string>& texts)
{
    CRuntimeScope scope(kListTrace, "CCrandle::GetFrameList()");
    return KeyTexts(node.frames(), texts);
}

// An unknown id returns false and leaves texts as it was, which a caller cannot tell from an empty
// list by the result alone.
bool CCrandle::GetLinkList(int listId, const CGraphNode& node, std::vector<std::string>& texts)
{
    switch (listId) {
    case 0:
        return GetOutboundLinkList(node, texts);
    case 1:
        return GetInboundLinkList(node, texts);
    case 2:
        return GetContainedLinkList(node, texts);
    case 3:
        return GetFrameList(node, texts);
    default:
        return false;
    }
}

bool CCrandle::GetAnchoredOutboundsList(const CGraphNode& node, AnchoredLinkTexts& links)
{
    CRuntimeScope scope(kListTrace, "CCrandle::GetAnchoredOutboundsList()");
    for (const auto& link : node.out_anchors)
        AddAnchoredLink(*link, links);
    return !node.out_anchors.empty();
}

// Null entries are skipped, so links can gain fewer rows than in_anchors has entries. The result
// looks at in_anchors itself and can be true although no row was added.
bool CCrandle::GetAnchoredInboundsList(const CGraphNode& node, AnchoredLinkTexts& links)
{
    CRuntimeScope scope(kListTrace, "CCrandle::GetAnchoredInboundsList()");
    for (const CAnchoredLink* link : node.in_anchors) {
        if (link)
            AddAnchoredLink(*link, links);
    }
    return !node.in_anchors.empty();
}

// Ids 0 and 1 mean outbound and inbound as in GetLinkList, but 2 and 3 have no anchored
// counterpart and return false.
bool CCrandle::GetAnchoredList(int listId, const CGraphNode& node, AnchoredLinkTexts& links)
{
    switch (listId) {
    case 0:
        return GetAnchoredOutboundsList(node, links);
    case 1:
        return GetAnchoredInboundsList(node, links);
    default:
        return false;
    }
}

// names and contents stay parallel: one entry goes into each per tag, so equal indexes belong
// together. The texts are copied into the caller's strings and do not depend on the node
// afterwards.
bool CCrandle::GetMetaDataList(const CGraphNode& node, std::vector<std::string>& names,
                               std::vector<std::string>& contents)
{
    CRuntimeScope scope(kListTrace, "CCrandle::GetMetaDataList()");
    for (const auto tag : node.element.m_MetaData) {
        names.emplace_back(tag.name);
        contents.emplace_back(tag.content);
    }
    return !node.element.m_MetaData.IsEmpty();
}

// The shared way to a row for the three FromNextNode methods: each passes a callback that copies
// texts out of the node. The callback must not keep the node reference, because the lock covers
// only the reading. The result of ReadNextNode goes back unchanged.
HRESULT CCrandle::withNextReportNode(const std::function<void(const CGraphNode&)>& read)
{
    if (!siteManager())
        return E_FAIL;
    // The node is read under the lock of the graph it belongs to, which is the report's:
    // a report may outlive a new scan or load until the next selection.
    return report_state().ReadNextNode(read);
}

// The FromNextNode methods share this one cursor. After a reset, a link list call followed by a
// meta data call reads row one and then row two, not both from row one; a reset is needed between
// passes that should cover the same rows.
HRESULT CCrandle::EnumResetList()
{
    CRuntimeScope scope(kListTrace, "CCrandle::EnumResetList()");
    if (!siteManager())
        return E_FAIL;
    report_state().ResetCursor();
    return S_OK;
}

HRESULT CCrandle::GetListFromNextNode(int listId, std::vector<std::string>& texts)
{
    CRuntimeScope scope(kListTrace, "CCrandle::GetListFromNextNode()");
    return withNextReportNode([&](const CGraphNode& node) {
        // Clearing happens inside the callback, so texts keeps its former content when no node is
        // read. The caller must check the result before using it.
        texts.clear();
        // The bool is dropped on purpose of the contract: an empty list or an unknown id shows as
        // empty texts, while the HRESULT speaks only for reading the row.
        GetLinkList(listId, node, texts);
    });
}

HRESULT CCrandle::GetAnchoredListFromNextNode(int listId, AnchoredLinkTexts& links)
{
    CRuntimeScope scope(kListTrace, "CCrandle::GetAnchoredListFromNextNode()");
    return withNextReportNode([&](const CGraphNode& node) {
        // Assigning an empty value resets all four vectors at once, so no column keeps entries of
        // the previous row.
        links = {};
        GetAnchoredList(listId, node, links);
    });
}

HRESULT CCrandle::GetMetaDataListFromNextNode(std::vector<std::string>& names, std::vector<std::string>& contents)
{
    CRuntimeScope scope(kListTrace, "CCrandle::GetMetaDataListFromNextNode()");
    return withNextReportNode([&](const CGraphNode& node) {
        names.clear();
        contents.clear();
        GetMetaDataList(node, names, contents);
    });
}
