// The statistics events of the link graph: event 8 of the site manager with a counter code
// and a second parameter, sent as nodes enter and leave the counts.

#include "LinkGraph.h"

#include "SiteManagerServices.h"

void CLinkGraph::fire_statistics(int code, std::uint32_t second)
{
    if (m_pSiteManager)
        m_pSiteManager->fire_event(kStatisticsEvent, static_cast<std::uint32_t>(code), second);
}

void CLinkGraph::update_statistics(CGraphNode* node, bool adding)
{
    announce_node_tally(node, adding);
}
