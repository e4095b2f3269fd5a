// The statistics events of the link graph: event 8 of the site manager with a counter code
// and a second parameter, sent as nodes enter and leave the counts.

#include "LinkGraph.h"

#include "SiteManagerServices.h"
#include "Uri.h"

void CLinkGraph::fire_statistics(int code, std::uint32_t second)
{
    if (m_pSiteManager)
        m_pSiteManager->fire_event(kStatisticsEvent, static_cast<std::uint32_t>(code), second);
}

void CLinkGraph::update_statistics(CGraphNode* node, bool adding)
{
    const CElement& element = node->element;
    const auto flags = static_cast<std::uint32_t>(element.m_nFlags);
    const bool broken = element.m_nLinkState == kLinkBroken;
    const bool external = element.m_bExternal != 0;
    if (broken)
        fire_statistics(adding ? 6 : 10);
    if (external)
        fire_statistics(adding ? 7 : 14);
    if (broken || external || element.m_nLinkState != kLinkValid)
        return;

    switch (element.m_nKind) {
    case kElementJpeg:
        fire_statistics(adding ? 3 : 12);
        break;
    case kElementGif:
        fire_statistics(adding ? 4 : 13);
        break;
    case kElementMailto:
        fire_statistics(adding ? 5 : 15);
        break;
    case kElementGopher:
    case 20:
    case kElementNews:
    case kElementTelnet:
        break;
    case kElementHtml:
    case kElementBookmark:
        if (!adding) {
            fire_statistics(11, flags);
        } else {
            if (!element.m_pURI || element.m_pURI->query.empty())
                fire_statistics(2);
            fire_statistics(0, flags);
        }
        break;
    default:
        fire_statistics(adding ? 8 : 16);
        break;
    }
}
