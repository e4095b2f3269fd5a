// The queue of links to verify and the list of pages whose anchored links wait for
// validation, each with the index that keeps finding a node in it cheap.

#include "LinkGraph.h"

#include "SiteManagerServices.h"
#include "TextMatch.h"

namespace {

// Holds a list's own critical section for one scope.
class SectionLock {
public:
    explicit SectionLock(CDebugCriticalSection& section) : m_section(section)
    {
        m_section.LockAt(__FILE_NAME__, __LINE__);
    }
    ~SectionLock() { m_section.UnlockAt(__FILE_NAME__, __LINE__); }
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

private:
    CDebugCriticalSection& m_section;
};

}  // namespace

void CLinkGraph::push_unknown_link(CGraphNode* node, bool reset)
{
    if (!m_bQueueLinks)
        return;
    if (reset)
        node->retry_count = 0;
    {
        CDoorLock lock(UnassignedAssertionsDoor, __FILE_NAME__, __LINE__);
        if (!m_UnassignedRules.empty()) {
            const std::string key = node->key_text();
            const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
            for (const auto& [page, rules] : m_UnassignedRules) {
                if (!rules || !MatchWildcard(key, page, caseSensitive))
                    continue;
                for (CExpressionElement* element : *rules) {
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
    SectionLock lock(m_pUnverifiedAnchoredGraphNodes->section());
    if (m_AnchoredPageIndex.contains(*m_pUnverifiedAnchoredGraphNodes, page))
        return 0;
    m_AnchoredPageIndex.push_back(*m_pUnverifiedAnchoredGraphNodes, page);
    return 1;
}

void CLinkGraph::forget_unverified(const CGraphNode* node)
{
    SectionLock lock(m_pUnverifiedAnchoredGraphNodes->section());
    m_AnchoredPageIndex.remove(*m_pUnverifiedAnchoredGraphNodes, node);
}

void CLinkGraph::forget_all_anchored_pages()
{
    SectionLock lock(m_pUnverifiedAnchoredGraphNodes->section());
    m_AnchoredPageIndex.clear(*m_pUnverifiedAnchoredGraphNodes);
}
