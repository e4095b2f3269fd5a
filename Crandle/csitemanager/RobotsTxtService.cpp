/*
 * Announces the robots.txt step of an internet scan through the hooks, then has the free function
 * get_robots_txt_paths fetch through the download thread into the graph's rules.
 */
#include "RobotsTxtService.h"

#include "EventCodes.h"
#include "LinkGraph.h"
#include "RobotsTxtDownload.h"
#include "RobotsTxtThreadSource.h"
#include "SiteManagerServices.h"
#include "StartupParms.h"

namespace {

constexpr int kInternetSite = 1;

}  // namespace

CRobotsTxtService::CRobotsTxtService(CLinkGraph& graph, const CStartupParms& parms, const ISiteManagerServices& services,
                                     CFileDownloadThread& download, ScanPreparationHooks hooks)
    : m_graph(graph), m_parms(parms), m_services(services), m_download(download), m_hooks(std::move(hooks))
{
}

void CRobotsTxtService::get_robots_txt_paths(bool honour)
{
    if (!honour || m_services.site_kind() != kInternetSite)
        return;
    const std::string siteString = m_services.site_string_of();
    m_hooks.fire(EVENT_ROBOTS_CHECK, 0, 0, siteString);
    m_hooks.send_status_text("Requesting robots.txt file.");

    // The source lives only for this call and holds its own copy of the cancel hook. The leading
    // :: selects the free function, which the member of the same name would otherwise hide.
    CRobotsTxtThreadSource source(m_download, m_hooks.cancelled);
    ::get_robots_txt_paths(m_graph.robots_txt(), siteString, m_parms.m_saServerNames, source);
}
