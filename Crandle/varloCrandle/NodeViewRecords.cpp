// The page-view records of the engine's node views.

#include "NodeViewRecords.h"

#include "AnchoredLink.h"
#include "Error.h"
#include "GraphDoor.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "NodeViewLists.h"
#include "SiteManager.h"
#include "Uri.h"
#include "VarloRunTime.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kViewTrace = 0x2;

// The text the page wrote: the absolute address, with its fragment when it has one.
std::string WrittenTextOf(const CUri& uri)
{
    return uri.fragment().empty() ? uri.fullOriginal() : uri.text_of(2);
}

}  // namespace

// The records of one call: numbers them and fills only those inside the caller's window.
class CNodeViewRecords::Window {
public:
    // A negative first counts as 0, and a maxRecords of 0 or less gives an empty window. With
    // first 10 and maxRecords 5, records 10 to 14 are kept. The sum is made in 64 bits so that a
    // large first cannot overflow. m_end is computed from m_first, so m_first must stay declared
    // before it.
    Window(int first, int maxRecords, std::vector<tagPageViewInfo>& records)
        : m_first(std::max(first, 0)),
          m_end(maxRecords <= 0 ? m_first : m_first + static_cast<std::int64_t>(maxRecords)),
          m_records(records)
    {
    }

    // Counts the next record and, inside the window, appends it and lets fill write it.
    template <class Fill>
    void add(Fill&& fill)
    {
        // Outside the window fill does not run at all, which saves its queries. Work that must
        // happen for every record therefore belongs outside fill.
        if (m_next >= m_first && m_next < m_end)
            fill(m_records.emplace_back());
        ++m_next;
    }

private:
    std::int64_t m_first;
    std::int64_t m_end;
    std::int64_t m_next = 0;
    std::vector<tagPageViewInfo>& m_records;
};

CNodeViewRecords::CNodeViewRecords(CSiteManager& manager, const CFilter& filter) : m_manager(manager), m_filter(filter)
{
}

// Splits at the first '#': "a.htm#x#y" gives key "a.htm" and fragment "x#y". A text ending in '#'
// has a fragment that is empty, which is not the same as having none.
CNodeViewRecords::Key CNodeViewRecords::SplitKey(const std::string& text)
{
    Key key;
    key.whole = text;
    const std::size_t hash = text.find('#');
    key.hasFragment = hash != std::string::npos;
    key.key = key.hasFragment ? text.substr(0, hash) : text;
    if (key.hasFragment)
        key.fragment = text.substr(hash + 1);
    return key;
}

// 0x01 gives 1; 0x41 gives 0 because 0x40 is among the excluding bits. CFileProperties::Read makes
// the same test itself, so a change here belongs there too.
std::int32_t CNodeViewRecords::ActiveContentOf(std::int32_t flags)
{
    return flags != 0 && (flags & (0x02 | 0x40 | 0x80)) == 0 ? 1 : 0;
}

void CNodeViewRecords::FillTexts(const CGraphNode& node, tagPageViewInfo& record)
{
    // Without a URI the two address fields stay as the caller left them; the title is written
    // either way.
    if (const CUri* uri = node.element.uri()) {
        record.m_URI.m_URLOriginal = uri->original();
        record.m_URI.m_URLFullOriginal = WrittenTextOf(*uri);
    }
    record.m_Title = node.element.m_sTitle;
}

// Leaves out the two link flags, because the callers work those out in different ways.
void CNodeViewRecords::FillElementFields(const CGraphNode& node, tagPageViewInfo& record)
{
    const CElement& element = node.element;
    record.m_kind = element.m_nKind;
    record.m_status = element.m_nLinkState;
    record.m_Location = element.m_bExternal;
    record.m_ContentTypes = element.m_nFlags;
    record.m_isrobotstxtexcluded = element.m_bRobotsExcluded;
    record.m_hasActiveContent = ActiveContentOf(element.m_nFlags);
}

bool CNodeViewRecords::hasOutboundLinks(const std::string& key)
{
    CError error;
    return m_manager.has_outbound_links(key, error, m_filter);
}

void CNodeViewRecords::fillPlain(CGraphNode& node, tagPageViewInfo& record)
{
    FillTexts(node, record);
    FillElementFields(node, record);
    const std::string key = node.key_text();
    CError error;
    // Both flags are asked for with the view's filter, whereas Individual looks at the node's
    // unfiltered link lists.
    record.m_bHasOutBoundLinks = m_manager.has_outbound_links(key, error, m_filter) ? 1 : 0;
    record.m_bHasInBoundLinks = m_manager.has_inbound_links(key, error, m_filter) ? 1 : 0;
    RuntimeTrace(kViewTrace, "GetNodesForURI:::Node found %s", key.c_str());
}

// Copies the link texts and states under the symbol table door, so that callers can go through
// them after it is released. Source and target are still pointers to the graph's own nodes. A null
// page gives an empty list.
std::vector<CNodeViewRecords::AnchoredLink> CNodeViewRecords::anchoredLinksOf(CGraphNode* page, Direction direction)
{
    std::vector<AnchoredLink> links;
    if (!page)
        return links;
    CLinkGraph& graph = m_manager.link_graph();
    CDoorLock lock(graph.symbol_table_door, __FILE_NAME__, __LINE__);
    auto copy = [&](const CAnchoredLink& link) {
        AnchoredLink& view = links.emplace_back();
        view.source = link.m_pSourcePage;
        view.target = link.m_pTargetPage;
        // True only with a non-null target, which is what lets List use the target without testing
        // it again.
        view.targetHasUri = link.m_pTargetPage && link.m_pTargetPage->element.uri();
        // Address and label joined, such as "/b.htm#top". The '#' is there even when the label is
        // empty.
        view.anchorText = link.target_address() + "#" + link.label_of();
        view.secondText = link.target_url();
        view.label = link.label_of();
        view.state = link.state_of();
    };
    if (direction == Direction::Inbound) {
        for (CAnchoredLink* link : page->in_anchors) {
            if (link)
                copy(*link);
        }
    } else {
        for (const auto& link : page->out_anchors)
            copy(*link);
    }
    return links;
}

// The label must match the fragment exactly, and the first match wins. Without a match found is
// left unchanged.
bool CNodeViewRecords::inboundLinkAt(CGraphNode* page, const std::string& fragment, AnchoredLink& found)
{
    // Every inbound anchored link of the page leads into it; the one wanted names the place.
    for (AnchoredLink& link : anchoredLinksOf(page, Direction::Inbound)) {
        if (link.label == fragment) {
            found = std::move(link);
            return true;
        }
    }
    return false;
}

// Numbers the anchored links first and the plain nodes of the list after them, in one sequence
// that the window cuts. Records are appended, so whatever the vector already holds stays. S_FALSE
// comes only from the search for an inbound link by fragment.
HRESULT CNodeViewRecords::List(int type, const std::string& keyText, int first, int maxRecords,
                               std::vector<tagPageViewInfo>& records)
{
    const Key key = SplitKey(keyText);
    RuntimeTrace(kViewTrace, "GetNodesForURI %s", key.whole.c_str());
    Window window(first, maxRecords, records);
    CLinkGraph& graph = m_manager.link_graph();
    int found = 0;
    // The page may be null without ending the call: lists such as the orphans do not depend on it.
    CGraphNode* page = graph.node_of(key.key, found);

    if (type == 200 && key.hasFragment) {
        // The one page whose link leads to that place of the key's page.
        AnchoredLink link;
        if (!page || !inboundLinkAt(page, key.fragment, link) || !link.source)
            return S_FALSE;
        // The one record is number 0, so a window that starts later gives S_OK without a record.
        // The active content flag is that of the key's page, while the other fields describe the
        // source.
        window.add([&](tagPageViewInfo& record) {
            const CGraphNode& source = *link.source;
            FillTexts(source, record);
            record.m_kind = source.element.m_nKind;
            record.m_status = source.element.m_nLinkState;
            record.m_Location = source.element.m_bExternal;
            record.m_hasActiveContent = ActiveContentOf(page->element.m_nFlags);
        });
        return S_OK;
    }

    CGraphNodePtrList list;
    // The result is not needed: an unknown type leaves the list empty, and the call ends with S_OK
    // and no records.
    CNodeViewLists::Fill(m_manager, type, key.key, m_filter, list);
    const CNodeViewLists::ListType* listType = CNodeViewLists::Find(type);
    RuntimeTrace(kViewTrace, "Count of %s nodes %s found %d\n", listType ? listType->traceName : "", key.key.c_str(),
                 static_cast<int>(list.GetCount()));

    // These types list outbound nodes, so each anchored link of the page gets a record of its own
    // before the plain nodes.
    const bool outboundAnchors = type == 303 || type == 304 || type == 305 || type == 306;
    if (page && (type == 200 || outboundAnchors)) {
        const std::string pageKey = page->key_text();
        const std::int32_t pageActive = ActiveContentOf(page->element.m_nFlags);
        const Direction direction = type == 200 ? Direction::Inbound : Direction::Outbound;
        for (const AnchoredLink& link : anchoredLinksOf(page, direction)) {
            // A link whose target has no URI is skipped without taking a number, so it leaves no
            // hole in the window's sequence.
            if (!link.targetHasUri) {
                if (type == 200 || type == 306)
                    RuntimeError("CCrandle::GetNodesForURI :- NULL URI encountered.");
                continue;
            }
            if (type == 200) {
                // A source shown through its anchored link must not come again as a plain node.
                // The removal stands outside add because it has to happen for links outside the
                // window too; otherwise the numbering would differ from one window to the next.
                if (link.source)
                    list.Remove(link.source);
                window.add([&](tagPageViewInfo& record) {
                    record.m_URI.m_URLOriginal = link.anchorText;
                    record.m_URI.m_URLFullOriginal = link.target->key_text();
                    record.m_URI.m_Fragment = link.label;
                    if (link.source) {
                        record.m_Title = link.source->element.m_sTitle;
                        record.m_kind = link.source->element.m_nKind;
                        record.m_status = link.source->element.m_nLinkState;
                        record.m_Location = link.source->element.m_bExternal;
                    }
                    // Set without a query, since the source was found through a link it holds.
                    record.m_bHasOutBoundLinks = 1;
                    record.m_bHasInBoundLinks = 0;
                    record.m_hasActiveContent = pageActive;
                });
                continue;
            }
            // As for the inbound links, the removal does not depend on the window, so that the
            // plain records keep their numbers.
            list.Remove(link.target);
            window.add([&](tagPageViewInfo& record) {
                // The rest of the record describes the key's page.
                record.m_Title = page->element.m_sTitle;
                record.m_kind = page->element.m_nKind;
                record.m_Location = page->element.m_bExternal;
                record.m_hasActiveContent = pageActive;
                // The status is that of the link, not of the page the other fields describe.
                record.m_status = link.state;
                if (type == 306) {
                    // The full address is the target's key with the label put back: key "/b.htm"
                    // and anchor text "/b.htm#top" give "/b.htm#top".
                    const std::size_t hash = link.anchorText.find('#');
                    record.m_URI.m_URLOriginal = link.anchorText;
                    record.m_URI.m_URLFullOriginal =
                        link.target->key_text() + (hash == std::string::npos ? "" : link.anchorText.substr(hash));
                    record.m_bHasOutBoundLinks = hasOutboundLinks(pageKey) ? 1 : 0;
                } else {
                    record.m_URI.m_URLOriginal = link.secondText;
                    record.m_URI.m_URLFullOriginal = link.anchorText;
                    record.m_URI.m_Fragment = link.label;
                    // A broken link shows no outbound links whatever the page has; otherwise the
                    // page itself is asked, through the filter.
                    record.m_bHasOutBoundLinks = link.state == CAnchoredLink::kBroken ? 0 : (hasOutboundLinks(pageKey) ? 1 : 0);
                    record.m_bHasInBoundLinks = 0;
                }
            });
        }
    }

    // What remains are the nodes not already shown through an anchored link. A null entry takes no
    // number.
    for (CGraphNode* node : list) {
        if (node)
            window.add([&](tagPageViewInfo& record) { fillPlain(*node, record); });
    }
    return S_OK;
}

// Without a fragment the record describes the page itself. With one it describes the page whose
// link leads to that place, or the key's page when there is no such link.
void CNodeViewRecords::Individual(const std::string& keyText, tagPageViewInfo& record)
{
    const Key key = SplitKey(keyText);
    int found = 0;
    CGraphNode* page = m_manager.link_graph().node_of(key.key, found);
    if (!page) {
        // For an unknown page only the texts and the status are reset; the other fields keep what
        // the caller passed in.
        record.m_URI.m_URLOriginal.clear();
        record.m_URI.m_URLFullOriginal.clear();
        record.m_Title.clear();
        record.m_status = 0;
        return;
    }
    if (!key.hasFragment) {
        FillTexts(*page, record);
        FillElementFields(*page, record);
        CLinkGraph& graph = m_manager.link_graph();
        // The door is held while the node's link lists are read. They are not filtered, so here
        // any link at all sets a flag.
        CDoorLock lock(graph.symbol_table_door, __FILE_NAME__, __LINE__);
        record.m_bHasOutBoundLinks = page->outbound_links.empty() ? 0 : 1;
        record.m_bHasInBoundLinks = page->inbound_links.empty() ? 0 : 1;
        return;
    }
    AnchoredLink link;
    const bool linked = inboundLinkAt(page, key.fragment, link) && link.source;
    FillTexts(linked ? *link.source : *page, record);
    // Gives the state of the link and not of the page, with 0 when no link names the fragment.
    // Kind, location and link flags are not written in this case.
    record.m_status = linked ? link.state : 0;
}
