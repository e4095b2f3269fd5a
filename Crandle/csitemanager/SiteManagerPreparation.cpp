// Preparation services of a scan: the local walk, the robots.txt files, the extension
// table, the known servers and the alias map. Each forwards to the service of its concern.

#include "SiteManager.h"

#include "EventCodes.h"
#include "LinkGraph.h"
#include "LocalSiteBuilder.h"
#include "RobotsTxtService.h"
#include "ScanServers.h"
#include "SiteEngine.h"
#include "StartupParms.h"
#include "TextMatch.h"
#include "WebServicePage.h"

int CSiteManager::build_link_graph_based_on_files(const std::string& folder,
                                                  std::vector<std::pair<std::string, int>>& failedFolders,
                                                  CError& error)
{
    // The walk reads the folder as a path; a site root on Linux is a "file://" address.
    std::string path = folder;
    if (UTL::StartsWithNoCase(path, "file://"))
        path.erase(0, 7);
    std::vector<std::string> webServiceFiles;
    CLocalSiteBuilder builder(*m_pLinkGraph, parameter_record(), *this, preparation_hooks(), &webServiceFiles);
    const int result = builder.build_link_graph_based_on_files(path, failedFolders, error);
    // The engine calls a service at its Internet root followed by the name: the names are
    // the files' paths below the site's folder.
    if (m_pEngine) {
        for (const std::string& url : webServiceFiles)
            m_pEngine->add_web_service_file(NameBelowSiteRoot(url, path));
    }
    return result;
}

void CSiteManager::record_local_file_stats(const CDirectory& entry, CGraphNode& node)
{
    CLocalSiteBuilder::record_local_file_stats(*m_pLinkGraph, entry, node);
}

void CSiteManager::get_robots_txt_paths(bool honour)
{
    CRobotsTxtService service(*m_pLinkGraph, parameter_record(), *this, m_robotsDownload, preparation_hooks());
    service.get_robots_txt_paths(honour);
}

void CSiteManager::build_extension_table(const std::vector<std::string>* htmlExtensions)
{
    m_extensionTable.build_extension_table(htmlExtensions);
}

int CSiteManager::ExtensionTable_Lookup(std::string_view extension, int& kind) const
{
    return m_extensionTable.ExtensionTable_Lookup(extension, kind);
}

bool CSiteManager::is_known_server(std::string_view url) const
{
    return CScanServers(parameter_record()).is_known_server(url);
}

bool CSiteManager::check_if_reverse_aliased(std::string& path) const
{
    return CScanServers(parameter_record()).check_if_reverse_aliased(path);
}

ScanPreparationHooks CSiteManager::preparation_hooks()
{
    ScanPreparationHooks hooks;
    hooks.cancelled = [this] { return m_bCancelled.load() != 0; };
    hooks.send_progress_details = [this](const CProgressMessage& progress) { send_progress_details(progress); };
    hooks.fire_event = [this](int code, std::uint32_t first, std::uint32_t second, std::string_view text) {
        fire_event_text(code, first, second, text);
    };
    return hooks;
}

const CStartupParms& CSiteManager::parameter_record() const { return m_pParams ? *m_pParams : *m_pOwnParams; }
