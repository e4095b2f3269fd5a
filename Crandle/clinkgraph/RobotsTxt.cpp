#include "RobotsTxt.h"

#include "PathHelpers.h"
#include "TextMatch.h"
#include "Uri.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <cstddef>
#include <utility>

namespace {

constexpr std::string_view kUserAgentField = "user-agent:";
constexpr std::string_view kDisallowField = "disallow:";

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The next line of text from pos, which moves past its line end: one CR or LF, and a
// second one right after it.
std::string_view nextLine(std::string_view text, std::size_t& pos)
{
    std::size_t end = pos;
    while (end < text.size() && !isLineEnd(text[end]))
        ++end;
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size()) {
        ++pos;
        if (pos < text.size() && isLineEnd(text[pos]))
            ++pos;
    }
    return line;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && UTL::StartsWithNoCase(a, b);
}

// A server named by text: the scheme when one is given, the host, the port when one is
// given, and the path after them.
struct ServerPath {
    std::string_view scheme;
    std::string_view host;
    std::string_view port;
    std::string_view path;
};

// Splits "scheme://user@host:port/path" (every part but the host optional) into its parts.
ServerPath splitServerPath(std::string_view text)
{
    ServerPath parts;
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd != std::string_view::npos) {
        parts.scheme = text.substr(0, schemeEnd);
        text.remove_prefix(schemeEnd + 3);
    }
    const std::size_t pathStart = text.find_first_of("/\\");
    std::string_view authority = text.substr(0, pathStart);
    parts.path = pathStart == std::string_view::npos ? std::string_view() : text.substr(pathStart);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // The port follows the last ":" unless that lies inside an IPv6 literal.
    const std::size_t colon = authority.rfind(':');
    const std::size_t bracket = authority.rfind(']');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        parts.port = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
    }
    parts.host = authority;
    return parts;
}

// The port a server is reached on, the empty text standing for the scheme's default.
std::string_view effectivePort(std::string_view port, std::string_view scheme)
{
    if ((port == "80" && equalsNoCase(scheme, "http")) || (port == "443" && equalsNoCase(scheme, "https")) ||
        (port == "21" && equalsNoCase(scheme, "ftp")))
        return {};
    return port;
}

bool sameServer(const ServerPath& server, const CUri& uri)
{
    if (server.host.empty() || uri.host.empty() || !equalsNoCase(server.host, uri.host))
        return false;
    if (!server.scheme.empty() && !equalsNoCase(server.scheme, uri.scheme))
        return false;
    const std::string_view scheme = server.scheme.empty() ? std::string_view(uri.scheme) : server.scheme;
    return effectivePort(server.port, scheme) == effectivePort(uri.port, uri.scheme);
}

bool pathStartsWith(std::string_view path, std::string_view prefix, bool caseSensitive)
{
    return caseSensitive ? UTL::StartsWith(path, prefix) : UTL::StartsWithNoCase(path, prefix);
}

}  // namespace

CRobotsTxt::CRobotsTxt(std::string agentName) : m_agentName(std::move(agentName)) {}

CRobotsTxt::CRobotsTxt() : m_agentName(GetAgentName()) {}

void CRobotsTxt::parse_robots_txt(std::string_view text, std::optional<std::string_view> base)
{
    m_robotsProcessed = 1;
    if (!base)
        m_robotsTxtPaths.clear();
    // The paths of this text start here; a record naming this scanner drops only those.
    const std::size_t firstOfText = m_robotsTxtPaths.size();

    bool applies = false;
    bool matched = false;
    text = text.substr(0, text.find('\0'));
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::string_view line = nextLine(text, pos);
        if (UTL::StartsWithNoCase(line, kUserAgentField)) {
            if (matched)
                break;
            const std::string_view value = trimmed(line.substr(kUserAgentField.size()));
            if (value == "*") {
                applies = true;
            } else if (!value.empty() && UTL::StartsWithNoCase(m_agentName, value)) {
                m_robotsTxtPaths.erase(m_robotsTxtPaths.begin() + static_cast<std::ptrdiff_t>(firstOfText),
                                       m_robotsTxtPaths.end());
                applies = true;
                matched = true;
            } else {
                applies = false;
            }
        } else if (applies && UTL::StartsWithNoCase(line, kDisallowField)) {
            line = line.substr(0, line.find('#'));
            const std::string_view value = trimmed(line.substr(kDisallowField.size()));
            if (value.empty())
                continue;
            std::string path;
            if (base)
                AppendPathPart(*base, value, path);
            else
                path.assign(value);
            RuntimeTrace(crHeavyLoop, "Robots.txt Excluding %s\n", path.c_str());
            m_robotsTxtPaths.push_back(std::move(path));
        }
    }
}

int CRobotsTxt::GetRobotsText(std::string& text) const
{
    text.clear();
    for (const std::string& path : m_robotsTxtPaths) {
        if (&path != &m_robotsTxtPaths.front())
            text += "\r\n";
        text += path;
    }
    if (text.empty()) {
        text = m_robotsProcessed != 0 ? kNoPathsText : kNotCheckedText;
        return 1;
    }
    return static_cast<int>(m_robotsTxtPaths.size());
}

bool CRobotsTxt::excludes(std::string_view text, bool caseSensitive) const
{
    for (const std::string& path : m_robotsTxtPaths) {
        if (caseSensitive ? UTL::StartsWith(text, path) : UTL::StartsWithNoCase(text, path))
            return true;
    }
    return false;
}

bool CRobotsTxt::excludes_uri(const CUri& uri, bool caseSensitive, std::string_view siteString) const
{
    const ServerPath site = splitServerPath(siteString);
    const bool onSiteServer = site.host.empty() || uri.host.empty() || sameServer(site, uri);
    for (const std::string& path : m_robotsTxtPaths) {
        if (path.empty())
            continue;
        if (path.front() == '/') {
            // A path of the site's own robots.txt.
            if (onSiteServer && pathStartsWith(uri.path, path, caseSensitive))
                return true;
            continue;
        }
        // A path of a further server, stored with the server in front.
        const ServerPath server = splitServerPath(path);
        if (sameServer(server, uri) && pathStartsWith(uri.path, server.path, caseSensitive))
            return true;
    }
    return false;
}
