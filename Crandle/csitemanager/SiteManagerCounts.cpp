// The site's totals and the node tests the reports ask for: the counts record, the orphan
// test, link states with fragments, slow pages and the internal and external link counts of
// a page. An empty or never-scanned site answers empty counts, never a failure.

#include "SiteManager.h"

#include "AnchoredLink.h"
#include "AssertionNode.h"
#include "AssertionNodeList.h"
#include "Element.h"
#include "Filter.h"
#include "GraphDoor.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "SiteStatistics.h"
#include "Uri.h"
#include "UrlText.h"
#include "VFile.h"
#include "VarloRunTime.h"
#include "WebServicePage.h"

#include <algorithm>
#include <cstring>

namespace {

// Kinds that are counted among the nodes but never as files of the site.
bool counted_as_file(std::int32_t kind)
{
    // These five kinds still add to m_internal and to their own slot in m_kinds, so m_all_files
    // can be smaller than the sum of the kinds.
    return kind != 9 && kind != 17 && kind != 20 && kind != 21 && kind != 22;
}

// Each bit feeds its own total, so one page can count in several: flags 0x28 add one to Java, one
// to script and one to active content.
void count_page_flags(std::int32_t flags, TSiteCounts& counts)
{
    counts.m_pages_with_forms += (flags & 0x01) ? 1 : 0;
    counts.m_pages_with_frames += (flags & 0x02) ? 1 : 0;
    counts.m_pages_with_java += (flags & 0x20) ? 1 : 0;
    counts.m_pages_with_java_script += (flags & 0x08) ? 1 : 0;
    counts.m_pages_with_vbscript += (flags & 0x04) ? 1 : 0;
    counts.m_pages_with_activex += (flags & 0x10) ? 1 : 0;
    // Bits 0x40 and 0x80 have no total of their own and only keep a page out of this one, as 0x02
    // does. Flags 0x01 count here, flags 0x03 do not.
    if (flags != 0 && (flags & (0x02 | 0x40 | 0x80)) == 0)
        counts.m_pages_with_activecontent += 1;
}

}  // namespace

// Makes one pass over the whole symbol table and adds every node to the totals. False means the
// site is busy and the record was not touched; true with zeros is the answer for a site in kReady.
bool CSiteManager::site_counts(TSiteCounts& counts)
{
    RuntimeTraceDetail(crGeneral3, "CSiteManager::site_counts()");
    const int current = state();
    if (current == kInitializing || current == kScanning || current == kStopping || current == kMapLoading ||
        current == 9)
        return false;
    // Zeroed only after the busy test, so a refused call leaves the caller's earlier numbers
    // alone. The totals below are built by adding, so they need this clean start.
    counts = TSiteCounts {};
    if (current == kReady)
        return true;

    CLinkGraph& graph = *m_pLinkGraph;
    {
        // The symbol table door is held for the whole walk, and the global assertions door is
        // taken inside it and released before the nodes are visited. Code that needs both doors
        // should keep this order.
        CDoorLock lock(graph.symbol_table_door, __FILE_NAME__, __LINE__);
        {
            CDoorLock rulesLock(graph.global_assertions_door, __FILE_NAME__, __LINE__);
            for (const CExpressionElement* item : graph.m_GlobalRules) {
                // RuleOf can give null for an item of the expression list; such an item is not
                // counted as an assertion.
                const CAssertionNode* rule = CAssertionNodeList::RuleOf(item);
                if (!rule)
                    continue;
                counts.m_global_assertions += 1;
                if (rule->m_nFailures != 0)
                    counts.m_failed_global_assertions += 1;
            }
        }
        for (const auto& [key, owned] : graph.m_SymbolTable) {
            const CGraphNode& node = *owned;
            const CElement& element = node.element;
            bool pageWithFailure = false;
            const WebServiceAssertionList& services = graph.web_service_assertions();
            if (!services.empty()) {
                const std::vector<const CWebServiceAssertion*> rules =
                    WebServicePage(owned->element, m_sSiteRoot).RulesOf(services);
                if (!rules.empty())
                    pageWithFailure = true;
                // These assertions count per page: a service rule that applies to three pages adds
                // three to m_assertions.
                for (const CWebServiceAssertion* service : rules) {
                    counts.m_assertions += 1;
                    if (service->m_nOutcome == CWebServiceAssertion::kFailed)
                        counts.m_failed_assertions += 1;
                }
            }
            for (const CExpressionElement* item : node.page_rules()) {
                const CAssertionNode* rule = CAssertionNodeList::RuleOf(item);
                if (!rule)
                    continue;
                if (rule->m_nFailures == 0) {
                    counts.m_assertions += 1;
                    if (rule->m_nStatus == CAssertionNode::kFailed) {
                        counts.m_failed_assertions += 1;
                        pageWithFailure = true;
                    }
                } else {
                    pageWithFailure = true;
                }
            }
            // The flag is collected over all rules of the node, so a page adds at most one here
            // however many of them fail.
            if (pageWithFailure)
                counts.m_pages_with_failed_global_Vettics += 1;

            const bool valid = element.m_nLinkState == kLinkValid;
            if (element.m_bExternal == 0) {
                counts.m_internal += 1;
                if (valid && counted_as_file(element.m_nKind))
                    counts.m_all_files += 1;
                // The reports' own terms: a link with a fragment to a missing page is a broken
                // link, and a page with broken links is one holding a broken link or anchor.
                std::vector<std::string> broken;
                // The size is taken out at once because the same vector is handed to
                // broken_links_of below. It counts only when the graph answers true; otherwise the
                // page has zero broken anchors.
                const auto brokenAnchors = graph.broken_anchors_of(owned.get(), broken) ? broken.size() : 0;
                counts.m_broken_anchors += static_cast<std::uint32_t>(brokenAnchors);
                counts.m_pages_with_broken_anchors += brokenAnchors > 0 ? 1 : 0;
                // A page with both a broken link and a broken anchor is counted once.
                if (graph.broken_links_of(owned.get(), broken) || brokenAnchors > 0)
                    counts.m_pages_with_broken_links += 1;
                if (valid) {
                    // Guards the array index: kinds 0 to 46 have a slot. A valid node with a kind
                    // outside that range still counts as internal and still has its flags counted.
                    if (element.m_nKind >= 0 && element.m_nKind < 47)
                        counts.m_kinds[element.m_nKind] += 1;
                    count_page_flags(element.m_nFlags, counts);
                }
            } else {
                counts.m_external += 1;
            }
            // Applies to internal and external nodes alike. Both totals grow together, so
            // m_broken_links equals m_broken_internal plus m_broken_external.
            if (element.m_nLinkState == kLinkBroken) {
                counts.m_broken_links += 1;
                (element.m_bExternal == 0 ? counts.m_broken_internal : counts.m_broken_external) += 1;
            } else if (element.m_nLinkState == kLinkNotVerified && element.rare_texts().problem.empty()) {
                // A node that is not verified but carries a problem text is left out of this
                // total.
                counts.m_not_verified += 1;
            }
        }
    }
    // From here on the symbol table door is released, so the calls below do not run while the
    // graph is held.
    counts.m_scan_start_time = scan_start().days;
    counts.m_scan_end_time = scan_end().days;
    // The lambda limits the fetch context binding to the server_type call; it has ended before the
    // text is copied.
    const std::string server = [this] {
        CFetchContext::Binding fetch(m_fetchContext);
        return CVFile::server_type();
    }();
    // A longer text is cut so that one byte stays free for the terminator, which memcpy does not
    // add by itself.
    const std::size_t length = std::min(server.size(), sizeof counts.m_server_type - 1);
    std::memcpy(counts.m_server_type, server.data(), length);
    counts.m_server_type[length] = '\0';
    counts.m_scan_status = scan_status();
    counts.m_num_levels = current_level_of();
    counts.m_size_of_site = GetTotalSiteSize();
    return true;
}

// Leaves the statistics as they were while a scan runs and whenever site_counts refuses, so old
// figures are not overwritten with zeros.
void CSiteManager::fetch_site_properties(CSiteStatistics& statistics)
{
    if (state() == kScanning)
        return;
    TSiteCounts counts {};
    if (site_counts(counts))
        statistics.assignCounts(counts);
}

int CSiteManager::IsAnOrphan(const CGraphNode& node) const
{
    // The candidate test leaves out nodes the pass reached, folder kinds and external nodes.
    if (node.status == CGraphNode::kAlias || !node.is_orphan_candidate(m_pLinkGraph->m_nOrphanPass) ||
        node.element.m_nLinkState != kLinkValid)
        return 0;
    // The ignore list is compared with the full original address as exact text, so a different
    // spelling of the same address does not match. A node without an address cannot be ignored and
    // stays an orphan.
    std::vector<std::string> ignored;
    if (orphans_to_ignore(ignored) && node.element.m_pURI) {
        const std::string url = node.element.m_pURI->fullOriginal();
        if (std::find(ignored.begin(), ignored.end(), url) != ignored.end())
            return 0;
    }
    return 1;
}

// A key the graph does not know answers 0, the same as a page that is no orphan.
int CSiteManager::is_orphan_url(std::string_view key)
{
    int found = 0;
    const CGraphNode* node = m_pLinkGraph->node_of(key, found);
    return node ? IsAnOrphan(*node) : 0;
}

// An address with a fragment is answered from the page's incoming anchored links, one without from
// the node itself. For "page.html#top" the page looked up is "page.html" and the fragment compared
// is "top".
int CSiteManager::CheckLinkStatus(std::string_view url)
{
    const std::size_t hash = url.find('#');
    int found = 0;
    CDoorLock lock(m_pLinkGraph->symbol_table_door, __FILE_NAME__, __LINE__);
    if (hash != std::string_view::npos) {
        const std::string_view fragment = url.substr(hash + 1);
        const CGraphNode* page = m_pLinkGraph->node_of(url.substr(0, hash), found);
        if (page) {
            for (const CAnchoredLink* link : page->in_anchors) {
                // The answer is the state of the anchored link, which can differ from that of the
                // page. The first link with this fragment decides.
                if (link->anchor_of() == fragment)
                    return link->state_of();
            }
        }
        // An unknown page and a fragment no link uses both read as not verified, not as broken.
        return kLinkNotVerified;
    }
    const CGraphNode* node = m_pLinkGraph->node_of(url, found);
    return node ? std::int32_t {node->element.m_nLinkState} : std::int32_t {kLinkNotVerified};
}

bool CSiteManager::is_slow_page(std::string_view key, double threshold, double& seconds)
{
    // A total size of 69120 gives 69120 * 10 / 23040 = 30 seconds. The comparison is strict, so
    // that page is not slow at a threshold of 30, and seconds is filled in either way.
    seconds = total_size_of(key) * 10.0 / 23040.0;
    return seconds > threshold;
}

// Counts the frames, outbound links and contained items that child_nodes_of gathers. The error
// stays local, so a failed lookup shows only as a smaller or zero count.
int CSiteManager::internal_link_count_of(std::string_view key)
{
    CGraphNodePtrList children;
    CError error;
    child_nodes_of(children, key, error, CFilter(CFilter::kAnyState, CFilter::kInternalOnly));
    return static_cast<int>(children.GetCount());
}

int CSiteManager::external_link_count_of(std::string_view key)
{
    CGraphNodePtrList children;
    CError error;
    child_nodes_of(children, key, error, CFilter(CFilter::kAnyState, CFilter::kExternalOnly));
    return static_cast<int>(children.GetCount());
}

// Goes to the graph directly, because this class's own frame, outbound and contained methods empty
// the list first and would leave just the last group.
void CSiteManager::child_nodes_of(CGraphNodePtrList& list, std::string_view key, CError& error, const CFilter& filter)
{
    list.RemoveAll();
    m_pLinkGraph->frame_nodes_of(key, list, filter, error);
    m_pLinkGraph->outbound_nodes_of(key, list, filter, error);
    m_pLinkGraph->contained_nodes_of(key, list, filter, error);
}

void CSiteManager::orphan_nodes_of(CGraphNodePtrList& list, const CFilter& filter)
{
    list.RemoveAll();
    m_pLinkGraph->orphan_nodes_of(list, filter);
}

void CSiteManager::moved_nodes_of(CGraphNodePtrList& list, const CFilter& filter)
{
    list.RemoveAll();
    m_pLinkGraph->moved_nodes_of(list, filter);
}

void CSiteManager::possible_slow_nodes_of(CGraphNodePtrList& list, const CFilter& filter)
{
    list.RemoveAll();
    m_pLinkGraph->possible_slow_nodes_of(list, filter);
}

void CSiteManager::all_nodes_of(CGraphNodePtrList& list, const CFilter& filter, bool unparsedOnly)
{
    list.RemoveAll();
    m_pLinkGraph->all_nodes_of(list, filter, unparsedOnly);
}

void CSiteManager::inbound_nodes_of(CGraphNodePtrList& list, std::string_view key, const CFilter& filter)
{
    list.RemoveAll();
    m_pLinkGraph->inbound_nodes_of(key, list, filter);
}

void CSiteManager::marked_for_deploy_nodes_of(CGraphNodePtrList& list)
{
    m_pLinkGraph->marked_for_deploy_nodes_of(list);
}

void CSiteManager::orphan_nodes_not_ignored_of(CGraphNodePtrList& list, const CFilter& filter)
{
    list.RemoveAll();
    m_pLinkGraph->orphan_nodes_not_ignored_of(list, filter);
}

void CSiteManager::virus_nodes_of(CGraphNodePtrList& list, const CFilter& filter)
{
    list.RemoveAll();
    m_pLinkGraph->virus_nodes_of(list, filter);
}

void CSiteManager::outbound_nodes_of(CGraphNodePtrList& list, std::string_view key, CError& error,
                                     const CFilter& filter)
{
    list.RemoveAll();
    m_pLinkGraph->outbound_nodes_of(key, list, filter, error);
}

void CSiteManager::contained_nodes_of(CGraphNodePtrList& list, std::string_view key, CError& error,
                                      const CFilter& filter)
{
    list.RemoveAll();
    m_pLinkGraph->contained_nodes_of(key, list, filter, error);
}

void CSiteManager::frame_nodes_of(CGraphNodePtrList& list, std::string_view key, CError& error, const CFilter& filter)
{
    list.RemoveAll();
    m_pLinkGraph->frame_nodes_of(key, list, filter, error);
}

// The list is emptied once and both graph calls add to it, outbound nodes before contained ones.
void CSiteManager::outbound_and_contained_nodes_of(CGraphNodePtrList& list, std::string_view key, CError& error,
                                                   const CFilter& filter)
{
    list.RemoveAll();
    m_pLinkGraph->outbound_nodes_of(key, list, filter, error);
    m_pLinkGraph->contained_nodes_of(key, list, filter, error);
}

void CSiteManager::nodes_with_assertions_of(CGraphNodePtrList& list)
{
    list.RemoveAll();
    m_pLinkGraph->nodes_with_assertions_of(list);
}

// Tries the key with its path lowered first, then exactly as given, which finds nodes filed under
// their original spelling.
bool CSiteManager::element_of(std::string_view key, CElement& element, CError& error)
{
    std::string lowered(key);
    LowerUrlPathPart(lowered);
    int found = 0;
    CDoorLock lock(m_pLinkGraph->symbol_table_door, __FILE_NAME__, __LINE__);
    const CGraphNode* node = m_pLinkGraph->node_of(lowered, found);
    if (!node)
        node = m_pLinkGraph->node_of(key, found);
    if (!node) {
        error.set(CError::KEY_NOT_FOUND, "CSiteManager", "element_of", lowered);
        return false;
    }
    // Assigned while the door is held, so the caller works on its own element after the lock is
    // gone.
    element = node->element;
    return true;
}
