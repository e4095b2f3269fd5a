/*
 * Answers two questions from the scan parameters and keeps no state of its own: is_known_server
 * reduces a URL to its server and folder before matching it, and check_if_reverse_aliased rewrites
 * a path in place at the first alias that fits.
 */
#include "ScanServers.h"

#include "LinkRewrite.h"
#include "PathHelpers.h"
#include "StartupParms.h"
#include "TextMatch.h"

#include <algorithm>
#include <cctype>

CScanServers::CScanServers(const CStartupParms& parms) : m_parms(parms) {}

bool CScanServers::is_known_server(std::string_view url) const
{
    const bool caseSensitive = m_parms.m_bCaseSensitive != 0;
    std::string text(url);
    if (!caseSensitive)
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd != std::string::npos) {
        if (text.compare(0, 4, "http") != 0)
            return false;
        text.erase(0, schemeEnd + 3);
    } else if (text.starts_with("mailto:") || text.starts_with("news:")) {
        return false;
    }
    text.erase(0, text.find_first_not_of('/'));

    // The server and folder: a last segment with a "." is a file name and goes.
    const std::size_t separator = text.find_last_of("/\\");
    // With no separator there is no file name to cut, only a trailing "..." to drop.
    if (separator == std::string::npos) {
        if (text.ends_with("..."))
            text.resize(text.size() - 3);
    } else if (text.find('.', separator) != std::string::npos) {
        text.resize(separator);
    }

    const std::vector<std::string>& servers = m_parms.m_saServerNames;
    return std::any_of(servers.rbegin(), servers.rend(),
                       [&](const std::string& server) { return MatchWildcard(text, server, caseSensitive); });
}

bool CScanServers::check_if_reverse_aliased(std::string& path) const
{
    for (const CAlias& alias : m_parms.m_aliases) {
        if (!alias.m_sReference.empty() && path.starts_with(alias.m_sReference)) {
            // The prefix is stripped from a copy because path itself receives the joined result.
            std::string rest = path;
            StripRootPrefix(alias.m_sReference, rest);
            AppendPathPart(alias.m_sAlias, rest, path);
            return true;
        }
        if (!alias.m_sAlias.empty() && path.starts_with(alias.m_sAlias))
            return true;
    }
    return false;
}
