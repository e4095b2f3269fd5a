// The queue of links to verify, with the index that keeps finding a node in it cheap, and
// the pages whose anchored links wait for validation.

#include "LinkGraph.h"

#include "SiteManagerServices.h"
#include "TextMatch.h"

void CLinkGraph::push_unknown_link(CGraphNode* node, bool reset)
{
    // With queueing off the node is left untouched: its retry count stays as it was and no waiting
    // rules are copied to it.
    if (!m_bQueueLinks)
        return;
    if (reset)
        node->retry_count = 0;
    {
        // The inner braces release this door before unknown_links_door is taken, so this method
        // does not hold the two together.
        CDoorLock lock(UnassignedAssertionsDoor, __FILE_NAME__, __LINE__);
        if (!m_UnassignedRules.empty()) {
            const std::string key = node->key_text();
            const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
            for (const auto& [page, rules] : m_UnassignedRules) {
                if (!rules || !MatchWildcard(key, page, caseSensitive))
                    continue;
                for (CExpressionElement* element : *rules) {
                    // The node gets its own copy, since the original stays in m_UnassignedRules,
                    // where its pattern can match further pages.
                    if (const CAssertionNode* rule = CAssertionNodeList::RuleOf(element))
                        node->page_rules_to_edit().AddTail(std::make_unique<CAssertionNode>(*rule));
                }
            }
        }
    }
    CDoorLock lock(unknown_links_door, __FILE_NAME__, __LINE__);
    m_QueueIndex.push_back(m_UnknownLinks, node);
}

CGraphNode* CLinkGraph::pop_unknown_link()
{
    CDoorLock lock(unknown_links_door, __FILE_NAME__, __LINE__);
    return m_QueueIndex.pop_front(m_UnknownLinks);
}

std::size_t CLinkGraph::unknown_link_count()
{
    CDoorLock lock(unknown_links_door, __FILE_NAME__, __LINE__);
    return m_UnknownLinks.GetCount();
}

// Takes no lock itself: the caller must hold unknown_links_door, as release_node does.
void CLinkGraph::queue_forget(const CGraphNode* node)
{
    m_QueueIndex.remove(m_UnknownLinks, node);
}

void CLinkGraph::queue_clear()
{
    m_QueueIndex.clear(m_UnknownLinks);
}

int CLinkGraph::add_unverified(CGraphNode* page)
{
    // The exchange returns the old flag, so a first call gives 1 and a repeat gives 0 while the
    // flag stays set. Adding up the results counts each page once, even when threads race on the
    // same page.
    return page->awaits_anchor_check.exchange(true, std::memory_order_relaxed) ? 0 : 1;
}

std::vector<CGraphNode*> CLinkGraph::pages_awaiting_anchor_check() const
{
    std::vector<CGraphNode*> pages;
    // The walk is unordered, so callers cannot rely on the order of the pages returned.
    m_SymbolTable.for_each_unordered([&pages](CGraphNode* node) {
        if (node->awaits_anchor_check.load(std::memory_order_relaxed))
            pages.push_back(node);
    });
    return pages;
}
