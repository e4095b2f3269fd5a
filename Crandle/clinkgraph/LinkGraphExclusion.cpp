// Whether an address is excluded from the scan: by the robots.txt rules of the site and its
// further servers, or by the scan's exclude paths. The lists are set before the scan starts
// and read without a lock.

#include "LinkGraph.h"

#include "LinkRewrite.h"
#include "SiteManagerServices.h"
#include "TextMatch.h"
#include "Uri.h"

#include <algorithm>

namespace {

// 1 when text starts with or matches a non-empty exclude path, else 0.
int excludedByPaths(const std::vector<std::string>& excludePaths, const std::string& text, bool caseSensitive)
{
    for (const std::string& pattern : excludePaths) {
        if (pattern.empty())
            continue;
        const bool prefix = caseSensitive ? UTL::StartsWith(text, pattern) : UTL::StartsWithNoCase(text, pattern);
        if (prefix || MatchWildcard(text, pattern, caseSensitive))
            return 1;
    }
    return 0;
}

}  // namespace

int CLinkGraph::is_excluded_uri(const CUri* uri)
{
    // Most scans exclude nothing: the address is not taken apart then.
    if (!uri || (m_RobotsTxt.robots_txt_paths().empty() && exclude_paths.empty()))
        return 0;
    const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
    const std::string siteString = m_pSiteManager ? m_pSiteManager->site_string_of() : std::string();
    if (m_RobotsTxt.excludes_uri(*uri, caseSensitive, siteString))
        return CRobotsTxt::kRobotsExclusion;
    return excludedByPaths(exclude_paths, uri->fullOriginal(), caseSensitive);
}

int CLinkGraph::exclude_this_link(std::string_view text)
{
    const bool caseSensitive = m_pSiteManager && m_pSiteManager->case_sensitive();
    if (m_RobotsTxt.excludes(text, caseSensitive))
        return CRobotsTxt::kRobotsExclusion;
    return excludedByPaths(exclude_paths, std::string(text), caseSensitive);
}

void CLinkGraph::parse_robots_txt(std::string_view text, std::optional<std::string_view> base)
{
    m_RobotsTxt.parse_robots_txt(text, base);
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
