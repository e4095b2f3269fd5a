// The worker's handling of a redirection found by a fetch or by the parse of a page.

#include "Expander.h"

#include "ExpanderSupport.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "Parse.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower_cased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Scheme and authority without a final "/": "http://host:port".
std::string server_part_of(const CUri& uri)
{
    std::string server = uri.textOfParts(0x01 | 0x02);
    if (server.ends_with('/') && !server.ends_with("//"))
        server.pop_back();
    return server;
}

// Scheme, authority and the folder of the path, without a final "/".
std::string root_of(const CUri& uri)
{
    std::string root = uri.textOfParts(0x01 | 0x02 | 0x08);
    while (root.size() > 1 && root.back() == '/' && !root.ends_with("//"))
        root.pop_back();
    return root;
}

}  // namespace

CGraphNode* CExpander::deal_with_redirection(CGraphNode* node, CError& err, bool requeue)
{
    CRuntimeScope scope(crGeneral2, "CExpander::deal_with_redirection");
    if (node == nullptr || m_pSiteManager == nullptr)
        return nullptr;
    CSiteManager& site = *m_pSiteManager;
    CLinkGraph& graph = site.link_graph();
    CGraphNode* const original = node;
    m_bRedirectTargetHeld = false;
    const std::string old = expander::url_of(node);
    RuntimeTrace(crGeneral2, "Redirecting to: %s", node->alias_target().c_str());

    const bool caseSensitive = site.case_sensitive();
    const std::string target = caseSensitive ? node->alias_target().str() : lower_cased(node->alias_target());
    std::unique_ptr<CUri> uri = createURIObject(target, {}, !caseSensitive);
    if (!uri || uri->validity == 0) {
        RuntimeError("Deal with redirection failed to create new URI!\nLocation = %s", target.c_str());
        return nullptr;
    }
    RuntimeTrace(crGeneral2, "*** %s redirected to %s", old.c_str(), uri->fullOriginal().c_str());
    // The node at the old address keeps the redirect's answer: when the new address is
    // already another node, that node keeps its own answer and the alias left here is what
    // remembers the move.
    if (!requeue)
        node->request_data = m_pParser->document_request_httprequestdata();

    const CUri* siteRoot = site.site_root_uri();
    const bool inside = siteRoot != nullptr &&
                        siteRoot->compareParts(*uri, kUriCompareScheme | kUriCompareAuthority | kUriComparePathPrefix);
    const bool known = inside || site.is_known_server(server_part_of(*uri));

    if (old == site.m_sHomePage && !requeue) {
        // The start page moved: the site moves with it.
        const std::string siteString = server_part_of(*uri);
        const std::string newRoot = root_of(*uri);
        site.m_sSiteRoot = newRoot;
        site.m_sSiteString = siteString;
        site.m_sHomePage = uri->fullOriginal();
        site.replace_site_uri(site.m_pHomeUri, uri->clone());
        site.replace_site_uri(site.m_pRootUri, createURIObject(newRoot, {}, !caseSensitive));
        site.replace_site_uri(site.m_pSiteUri, createURIObject(siteString, {}, !caseSensitive));
        node->element.set_kind(kElementHtml);
        graph.set_node_status(node, CGraphNode::kParsePage);
        site.fire_event(EVENT_SITE_TOTAL_CHANGED, 16, 0);
        CGraphNode* moved = nullptr;
        {
            CDoorLock symbols(graph.symbol_table_door, __FILE__, __LINE__);
            moved = graph.MoveNodeToUri(node, *uri);
        }
        if (moved == nullptr)
            return nullptr;
        node = moved;
        set_current_link(node);
        {
            CDoorLock hierarchy(graph.m_vhdoor, __FILE__, __LINE__);
            graph.m_VirtualHierarchy.set_root(newRoot);
        }
        node->set_alias_target({});
        graph.parse_outbound_links(node, *m_pParser, err);
    } else if (known) {
        node->element.set_kind(kElementHtml);
        graph.set_node_status(node, CGraphNode::kParsePage);
        bool owned = false;
        node = graph.alter_node_Url(node, uri->fullOriginal(), &owned);
        if (!owned) {
            // Another worker has the target in hand or finished it: it is left to that worker.
            m_bRedirectTargetHeld = true;
        } else if (requeue) {
            graph.push_unknown_link(node, false);
        } else {
            // The worker now processes the target: a pause that cuts its parse short puts
            // the target, not the alias, back on the queue.
            set_current_link(node);
            if (node->status != CGraphNode::kDone && node->element.m_bExternal == 0)
                graph.set_node_status(node, CGraphNode::kParsePage);
            graph.parse_outbound_links(node, *m_pParser, err);
        }
    } else {
        node->element.set_link_state(kLinkValid);
        node->element.set_external(1);
        bool owned = false;
        node = graph.alter_node_Url(node, uri->fullOriginal(), &owned);
        if (!owned) {
            m_bRedirectTargetHeld = true;
            return node;
        }
        // The node that now carries the address is the external link to check.
        node->element.set_link_state(kLinkValid);
        node->element.set_external(1);
        if (!requeue)
            node->request_data = m_pParser->document_request_httprequestdata();
        graph.set_node_status(node, CGraphNode::kCheckOnly);
        graph.push_unknown_link(node, false);
    }
    // A redirect to the node's own address (another spelling of it) leaves nothing to follow.
    if (node == original)
        node->set_alias_target({});
    return node;
}
