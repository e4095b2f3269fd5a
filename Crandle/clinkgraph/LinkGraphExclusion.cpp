// Whether an address is excluded from the scan: by the site's robots.txt or by the scan's
// exclude paths.

#include "LinkGraph.h"

#include "SiteManagerServices.h"
#include "TextMatch.h"
#include "Uri.h"

int CLinkGraph::is_excluded_uri(const CUri* uri)
{
    if (!uri)
        return 0;
    const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
    const auto startsWith = [caseSensitive](const std::string& text, const std::string& prefix) {
        return caseSensitive ? UTL::StartsWith(text, prefix) : UTL::StartsWithNoCase(text, prefix);
    };
    // An empty robots.txt rule excludes nothing.
    for (const std::string& path : robots_txt_paths) {
        if (!path.empty() && startsWith(uri->path, path))
            return 2;
    }
    for (const std::string& pattern : exclude_paths) {
        if (!pattern.empty() &&
            (startsWith(uri->fullOriginal, pattern) || MatchWildcard(uri->fullOriginal, pattern, caseSensitive)))
            return 1;
    }
    return 0;
}
