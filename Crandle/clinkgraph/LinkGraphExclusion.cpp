// Whether an address is excluded from the scan: by the site's robots.txt or by the scan's
// exclude paths. The lists are set before the scan starts and read without a lock.

#include "LinkGraph.h"

#include "LinkRewrite.h"
#include "SiteManagerServices.h"
#include "TextMatch.h"
#include "Uri.h"

#include <algorithm>

int CLinkGraph::exclusion_of(const std::string& pathText, const std::string& requestText) const
{
    const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
    const auto startsWith = [caseSensitive](const std::string& text, const std::string& prefix) {
        return caseSensitive ? UTL::StartsWith(text, prefix) : UTL::StartsWithNoCase(text, prefix);
    };
    // An empty robots.txt rule excludes nothing.
    for (const std::string& path : robots_txt_paths) {
        if (!path.empty() && startsWith(pathText, path))
            return 2;
    }
    for (const std::string& pattern : exclude_paths) {
        if (!pattern.empty() &&
            (startsWith(requestText, pattern) || MatchWildcard(requestText, pattern, caseSensitive)))
            return 1;
    }
    return 0;
}

int CLinkGraph::is_excluded_uri(const CUri* uri)
{
    if (!uri)
        return 0;
    return exclusion_of(uri->path, uri->fullOriginal);
}

int CLinkGraph::exclude_this_link(std::string_view text)
{
    const std::string link(text);
    return exclusion_of(link, link);
}

void CLinkGraph::set_exclude_paths(const std::vector<std::string>* paths)
{
    exclude_paths.clear();
    if (!paths)
        return;
    const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
    for (std::string path : *paths) {
        if (!caseSensitive) {
            std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) {
                return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            });
        }
        exclude_paths.push_back(std::move(path));
    }
}

bool CLinkGraph::is_excluded_folder(std::string_view path)
{
    std::string relative(path);
    if (m_pSiteManager)
        StripRootPrefix(m_pSiteManager->site_string_of(), relative);
    if (relative == "/")
        return false;
    return std::any_of(exclude_paths.begin(), exclude_paths.end(),
                       [&relative](const std::string& excluded) { return excluded.starts_with(relative); });
}
