// Re-fetching chosen pages of a finished scan, and the active-content entries.

#include "SiteManager.h"

#include "AnchoredLink.h"
#include "Element.h"
#include "EventCodes.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "LinkRewrite.h"
#include "MasterExpander.h"
#include "NodeHierarchyUri.h"
#include "SiteEngine.h"
#include "SiteInfoFolders.h"
#include "StartupParameters.h"
#include "Uri.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kRefreshTrace = crGeneral2;
constexpr int kErrorSiteStillParsing = 69;

// Statistics codes of event 8 sent while pages are re-made.
constexpr std::uint32_t kTallyPageToParse = 2;
constexpr std::uint32_t kTallyMail = 5;
constexpr std::uint32_t kTallyOther = 8;
constexpr std::uint32_t kTallyBrokenWithdrawn = 10;

}  // namespace

void CSiteManager::refresh(const std::vector<std::string>& urls, CError& error)
{
    RuntimeTrace(kRefreshTrace, "CSiteManager::refresh()");
    if (m_nState.load() == kScanning) {
        RuntimeWarning(kRefreshTrace, "Attempting to refresh while still parsing");
        error.set(kErrorSiteStillParsing, "CSiteManager", "refresh", "UNKNOWN");
        return;
    }
    m_nState = kScanning;

    // The pages to re-fetch, in order and once each.
    std::vector<std::string> pages;
    const auto add = [&pages](const std::string& page) {
        if (std::find(pages.begin(), pages.end(), page) == pages.end())
            pages.push_back(page);
    };
    {
        CDoorLock lock(m_pLinkGraph->symbol_table_door, __FILE__, __LINE__);
        for (const std::string& url : urls) {
            const auto hash = url.find('#');
            int found = 0;
            if (hash == std::string::npos) {
                if (CGraphNode* node = m_pLinkGraph->node_of(url, found)) {
                    node->forced = 1;
                    add(url);
                }
                continue;
            }
            std::string page = url.substr(0, hash);
            const std::string fragment = url.substr(hash + 1);
            // Pages are keyed by their full address on an internet site and may be given
            // relative to the site root elsewhere.
            CGraphNode* node = m_pLinkGraph->node_of(page, found);
            if (!node) {
                StripRootPrefix(m_sSiteRoot, page);
                node = m_pLinkGraph->node_of(page, found);
            }
            if (!node)
                continue;
            node->forced = 1;
            CGraphNode* source = nullptr;
            for (const CAnchoredLink* link : node->in_anchors) {
                if (link && link->anchor_of() == fragment) {
                    RuntimeTrace(kRefreshTrace, "found anchor");
                    source = link->m_pSourcePage;
                    break;
                }
            }
            add(page);
            if (source) {
                source->forced = 1;
                add(source->key_text());
            }
        }
    }

    for (const std::string& page : pages)
        refresh_page(page, error);

    if (!pages.empty()) {
        m_nFilesDone = 0;
        m_nFilesDoneEarlierPasses = 0;
        m_pLinkGraph->clear_unknown_links();
        m_pLinkGraph->m_bQueueLinks = 1;
    }
    for (const std::string& page : pages) {
        int found = 0;
        CGraphNode* node = m_pLinkGraph->node_of(page, found);
        if (node && node->status != CGraphNode::kDone) {
            node->forced = 1;
            m_pLinkGraph->push_unknown_link(node, true);
        }
    }
    start_crawl();
}

CGraphNode* CSiteManager::refresh_page(const std::string& url, CError& error)
{
    (void)error;
    int found = 0;
    CGraphNode* old = m_pLinkGraph->node_of(url, found);
    if (!old || old->element.m_bRobotsExcluded)
        return nullptr;

    CElement element(old->element);
    if (element.m_nKind == kElementBookmark)
        element.set_kind(kElementHtml);
    const CompactVector<std::string> aliasKeys = old->alias_keys();
    const std::int32_t level = old->level;
    const std::int32_t postRequest = old->post_request;
    // The old fetch of a web page leaves the site totals; the new one counts itself again.
    // A local file stays counted from the folder walk.
    if (m_nSiteKind == kInternetSite)
        withdraw_from_totals(element);
    // A page no other page links to leaves the graph here, its folder item with it; the file
    // is still there, so the node made again gets the item back (a local page is not filed
    // again when it is read).
    bool filed = false;
    if (const CUri* uri = old->element.uri()) {
        const HierarchyUri parts = hierarchy_uri_of(*uri);
        CDoorLock hierarchy(m_pLinkGraph->m_vhdoor, __FILE_NAME__, __LINE__);
        filed = m_pLinkGraph->m_VirtualHierarchy.hasItem({}, &parts);
    }

    m_pLinkGraph->remove_node(url, false);

    CGraphNode* node = m_pLinkGraph->node_of(url, found);
    std::unique_ptr<CGraphNode> fresh;
    if (node) {
        if (node->element.m_nLinkState == kLinkBroken)
            fire_event(EVENT_SITE_TOTAL_CHANGED, kTallyBrokenWithdrawn, 0);
    } else {
        fresh = std::make_unique<CGraphNode>(this);
        node = fresh.get();
    }
    node->level = level;
    // A page that others still link to stays filed: the graph files it again with its
    // new element.
    m_pLinkGraph->set_node_element(node, element);
    node->element.reset_scan_state();
    // The size of a web page is the new fetch's: a page that is gone now has none. A local
    // file's size comes from the folder walk.
    if (m_nSiteKind == kInternetSite)
        node->element.m_lLength = 0;
    node->post_request = postRequest;
    node->append_alias_keys(aliasKeys);

    const std::int32_t kind = node->element.m_nKind;
    if (node->element.is_parseable(m_nSiteKind == kInternetSite)) {
        node->status = CGraphNode::kParsePage;
        // The list made for the page only when rules name it; the node's list owns them.
        CAssertionNodeList found;
        load_page_rules(node->key_text(), found);
        for (CExpressionElement* rule : found)
            node->page_rules_to_edit().AddTail(rule);
        if (m_nSiteKind == kLocalSite && url.find('?') == std::string::npos)
            fire_event(EVENT_SITE_TOTAL_CHANGED, kTallyPageToParse, 0);
    } else if (node->element.is_not_fetched_kind()) {
        node->status = CGraphNode::kDone;
        if (kind == kElementMailto)
            fire_event(EVENT_SITE_TOTAL_CHANGED, kTallyMail, 0);
    } else if (kind == kElementImageMap) {
        node->status = CGraphNode::kImageMap;
        fire_event(EVENT_SITE_TOTAL_CHANGED, kTallyOther, 0);
    } else if (kind == kElementWord) {
        node->status = CGraphNode::kWordDocument;
        fire_event(EVENT_SITE_TOTAL_CHANGED, kTallyOther, 0);
    } else {
        node->status = CGraphNode::kCheckOnly;
    }
    node->retry_count = 0;
    if (fresh && !m_pLinkGraph->reinsert_node(fresh))
        return nullptr;
    if (filed)
        insertVHElement(nullptr, node->element.uri());
    return node;
}

void CSiteManager::withdraw_from_totals(const CElement& element)
{
    if (element.m_nLinkState != kLinkValid)
        return;
    if (m_nSiteKind == kInternetSite)
        m_pLinkGraph->add_totals(-static_cast<double>(element.m_lLength), -1, -element.m_nReadTime,
                                 -element.m_nRequestTime, -1);
    else
        m_pLinkGraph->add_totals(-static_cast<double>(element.m_lLength), -1, 0, 0, 0);
}

void CSiteManager::ProcessActiveEntries()
{
    CFetchContext::Binding fetch(m_fetchContext);
    CVFile::shut_down();
    CVFile::reset_server_type();
    CError error;
    if (m_pEngine)
        CVFile::set_proxy(m_pEngine->proxy_settings(), error);
    const ScanValues values = scan_values();
    CVFile::set_user_agent(values.agent);
    CVFile::set_realms(&values.realms, error);
    m_pLinkGraph->ProcessActiveEntries();
    m_nState = kScanning;
    start_crawl();
}

void CSiteManager::set_active_content_file(const std::string& path, int flag)
{
    m_pLinkGraph->set_active_content_file(GetQuintorFolder(m_sSiteRoot) + path, flag);
}
