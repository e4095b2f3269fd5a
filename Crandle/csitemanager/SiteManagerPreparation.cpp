// Preparation services of a scan: the local walk, the extension table and the alias map.

#include "SiteManager.h"

#include "PathHelpers.h"
#include "LinkRewrite.h"

int CSiteManager::build_link_graph_based_on_files(const std::string& folder,
                                                  std::vector<std::pair<std::string, int>>& failedFolders,
                                                  CError& error)
{
    (void)folder;
    (void)failedFolders;
    (void)error;
    return 1;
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
