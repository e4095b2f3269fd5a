// Preparation services of a scan: the local walk, the extension table and the alias map.

#include "SiteManager.h"

#include "LocalSiteBuilder.h"
#include "ScanPreparationHooks.h"
#include "SiteEngine.h"
#include "StartupParms.h"
#include "TextMatch.h"

#include "PathHelpers.h"
#include "LinkRewrite.h"

int CSiteManager::build_link_graph_based_on_files(const std::string& folder,
                                                  std::vector<std::pair<std::string, int>>& failedFolders,
                                                  CError& error)
{
    // The walk reads the folder as a path; the site root may be given as a "file://" address.
    std::string path = folder;
    if (UTL::StartsWithNoCase(path, "file://"))
        path.erase(0, 7);
    const CStartupParms defaults;
    const CStartupParms& parms = m_pParams ? *m_pParams : defaults;
    ScanPreparationHooks hooks;
    hooks.cancelled = [this] { return m_bCancelled.load() != 0; };
    hooks.send_progress_details = [this](const CProgressMessage& progress) { send_progress_details(progress); };
    hooks.fire_event = [this](int code, std::uint32_t first, std::uint32_t second, std::string_view text) {
        fire_event_text(code, first, second, text);
    };
    std::vector<std::string> webServiceFiles;
    CLocalSiteBuilder builder(*m_pLinkGraph, parms, *this, hooks, &webServiceFiles);
    CLocalSiteBuilder::FailedFolders failed;
    const int done = builder.build_link_graph_based_on_files(path, failed, error);
    for (const CLocalSiteBuilder::FailedFolder& entry : failed)
        failedFolders.emplace_back(entry.path, entry.code);
    if (m_pEngine) {
        for (const std::string& url : webServiceFiles)
            m_pEngine->add_web_service_file(url);
    }
    return done;
}

void CSiteManager::build_extension_table(const std::vector<std::string>* htmlExtensions)
{
    if (htmlExtensions)
        m_extensionTable.add_html_extensions(*htmlExtensions);
}

bool CSiteManager::check_if_reverse_aliased(std::string& path) const
{
    for (std::size_t i = 0; i < m_aliases.GetSize(); ++i) {
        const CAlias& alias = m_aliases[i];
        if (!alias.m_sReference.empty() && path.rfind(alias.m_sReference, 0) == 0) {
            std::string rest = path;
            StripRootPrefix(alias.m_sReference, rest);
            AppendPathPart(alias.m_sAlias, rest, path);
            return true;
        }
        if (!alias.m_sAlias.empty() && path.rfind(alias.m_sAlias, 0) == 0)
            return true;
    }
    return false;
}
