// The engine object's link fixing: every page that links to an old address gets that link
// rewritten in its file (CLinkFixer: local sites only, files below the site's root, written
// by temporary file and rename) and in the site map; and the two changes of a link in the
// site map alone.

#include "Crandle.h"
#include "SiteQuerySupport.h"

#include "AnchoredLink.h"
#include "Element.h"
#include "ElementKinds.h"
#include "Error.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkFixer.h"
#include "LinkGraph.h"
#include "RuntimeScope.h"
#include "SiteComparison.h"
#include "SiteManager.h"
#include "StringListXml.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VarloRunTime.h"

#include <set>

namespace {

constexpr std::uint32_t kLinkFixTrace = 0x2;

// The graph's node of a key or of the URL text a client gave; null when neither is known.
CGraphNode* PageNodeOf(CSiteManager& manager, const std::string& text)
{
    int found = 0;
    if (CGraphNode* node = manager.link_graph().node_of(text, found))
        return node;
    if (const std::unique_ptr<CUri> uri = createURIObject(text, {}, !manager.case_sensitive()))
        return manager.link_graph().node_of(uri->normalized(), found);
    return nullptr;
}

}  // namespace

HRESULT CCrandle::FixLinksToURL(const std::string& selectedUrl, const std::string& fixedLink, std::string& changedXml,
                                std::string& failedXml)
{
    CRuntimeScope scope(kLinkFixTrace, "CCrandle::FixLinksToURL");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    // Files and graph change together: not while the crawl's threads change the graph.
    if (SiteManagerBusy(*manager))
        return E_FAIL;
    CLinkFixer fixer(*manager, selectedUrl, fixedLink);
    CLinkGraph& graph = manager->link_graph();

    CGraphNodePtrList pages;
    if (!fixer.selects_anchor()) {
        RuntimeTrace(kLinkFixTrace, "FixLinksToURL %s\n", selectedUrl.c_str());
        manager->inbound_nodes_of(pages, fixer.selected_key(), g_AllNodesFilter);
    } else {
        // The pages whose anchored links into the page ask for that fragment.
        CDoorLock lock(graph.symbol_table_door, __FILE_NAME__, __LINE__);
        CGraphNode* target = nullptr;
        if (graph.find_node(fixer.selected_key(), target) && target != nullptr) {
            for (const CAnchoredLink* link : target->in_anchors)
                if (link->label_of() == fixer.selected_fragment() && link->m_pSourcePage != nullptr)
                    pages.AddHead(link->m_pSourcePage);
        }
    }
    const std::string oldLink =
        fixer.selects_anchor() ? fixer.selected_key() + "#" + fixer.selected_fragment() : fixer.selected_key();
    const std::size_t hash = fixedLink.find('#');

    std::vector<std::string> changed;
    std::vector<std::string> failed;
    std::set<const CGraphNode*> handled;
    for (CGraphNode* page : pages) {
        // A page reached twice (a plain and an anchored link) is handled once.
        if (!handled.insert(page).second)
            continue;
        CError status;
        const std::string key = page->key_text();
        if (page->element.m_nKind == kElementWord) {
            status.set(CError::MODIFY_WORD_DOCUMENT, "CTransaction", "replace", key);
            failed.push_back(key);
            continue;
        }
        fixer.fix_page(*page, status);
        if (status.is_error()) {
            RuntimeTrace(kLinkFixTrace, "FixLinksToURL %s not changed: %s", key.c_str(), status.name_of().c_str());
            failed.push_back(key);
            continue;
        }
        changed.push_back(key);
        // A relative new link names a place relative to each page.
        const std::string fixedKey = fixer.fixed_key_for(page->element.uri()->fullOriginal());
        const std::string newLink = hash == std::string::npos ? fixedKey : fixedKey + fixedLink.substr(hash);
        int found = 0;
        if (graph.node_of(fixedKey, found) != nullptr) {
            CError graphStatus;
            graph.change_link(page, oldLink, newLink, graphStatus);
            if (graphStatus.is_error())
                RuntimeTrace(kLinkFixTrace, "FixLinksToURL site map of %s not changed: %s", key.c_str(),
                             graphStatus.name_of().c_str());
        }
    }
    BuildStringListXml(changed, changedXml);
    BuildStringListXml(failed, failedXml);
    return S_OK;
}

HRESULT CCrandle::ChangeLink(const std::string& onPage, const std::string& oldLink, const std::string& newLink)
{
    CRuntimeScope scope(kLinkFixTrace, "CCrandle::ChangeLink");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        if (SiteManagerBusy(manager))
            return E_FAIL;
        CGraphNode* page = PageNodeOf(manager, onPage);
        if (page == nullptr)
            return E_FAIL;
        CError status;
        manager.link_graph().change_link(page, oldLink, newLink, status);
        return status.is_error() ? E_FAIL : S_OK;
    });
}

HRESULT CCrandle::change_link(const std::string& elementName, const std::string& selectedUrl,
                              const std::string& fixedLink, ComPtr<IStream>& statusStream)
{
    CRuntimeScope scope(kLinkFixTrace, "CCrandle::change_link");
    return AskSiteManager(siteManager(), [&](CSiteManager& manager) {
        if (SiteManagerBusy(manager))
            return E_FAIL;
        CError status;
        if (CGraphNode* page = PageNodeOf(manager, elementName))
            manager.link_graph().change_link(page, selectedUrl, fixedLink, status);
        else  // nothing changes for a page the map does not hold
            status.set(CError::KEY_NOT_FOUND, "CLinkGraph", "change_link", elementName);
        return querystreams::Write(status, statusStream);
    });
}
