#include "RobotsTxt.h"

#include "TextMatch.h"
#include "Uri.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <cstddef>
#include <utility>

namespace {

constexpr std::string_view kAllowMarker = CRobotsTxt::kAllowMarker;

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
    if (server.host.empty() || uri.host().empty() || !equalsNoCase(server.host, uri.host()))
        return false;
    if (!server.scheme.empty() && !equalsNoCase(server.scheme, uri.scheme()))
        return false;
    const std::string_view scheme = server.scheme.empty() ? std::string_view(uri.scheme()) : server.scheme;
    return effectivePort(server.port, scheme) == effectivePort(uri.port(), uri.scheme());
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the pattern matches the start of the text: "*" stands for any run of bytes and a
// final "$" for the end of the text; every other byte stands for itself.
bool patternMatches(std::string_view pattern, std::string_view text, bool caseSensitive)
{
    const bool anchored = !pattern.empty() && pattern.back() == '$';
    if (anchored)
        pattern.remove_suffix(1);
    const auto same = [caseSensitive](char a, char b) { return caseSensitive ? a == b : lowerAscii(a) == lowerAscii(b); };
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t star = std::string_view::npos;  // the last "*" met, and where its run started
    std::size_t starText = 0;
    for (;;) {
        if (j == pattern.size()) {
            if (!anchored || i == text.size())
                return true;
        } else if (pattern[j] == '*') {
            star = j++;
            starText = i;
            continue;
        } else if (i < text.size() && same(pattern[j], text[i])) {
            ++i;
            ++j;
            continue;
        }
        // Let the last "*" take one more byte.
        if (star == std::string_view::npos || starText >= text.size())
            return false;
        j = star + 1;
        i = ++starText;
    }
}

// One stored entry: an Allow entry carries the marker in front, any other is a Disallow.
struct Entry {
    bool allow;
    std::string_view pattern;
};

Entry entryOf(std::string_view stored)
{
    if (stored.starts_with(kAllowMarker))
        return {true, stored.substr(kAllowMarker.size())};
    return {false, stored};
}

// The decision among the entries that match: the longest pattern wins, an Allow on a tie.
class Verdict {
public:
    void match(const Entry& entry, std::size_t length)
    {
        if (!m_any || length > m_length || (length == m_length && entry.allow)) {
            m_any = true;
            m_length = length;
            m_allow = entry.allow;
        }
    }
    bool excluded() const { return m_any && !m_allow; }

private:
    bool m_any = false;
    bool m_allow = false;
    std::size_t m_length = 0;
};

// A line without its comment, split at its first ":" into a lower-case field name and a
// value, both trimmed; false when the line holds no ":".
bool splitRecord(std::string_view line, std::string& field, std::string_view& value)
{
    line = line.substr(0, line.find('#'));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    field.assign(trimmed(line.substr(0, colon)));
    for (char& c : field)
        c = lowerAscii(c);
    value = trimmed(line.substr(colon + 1));
    return true;
}

}  // namespace

CRobotsTxt::CRobotsTxt(std::string agentName) : m_agentName(std::move(agentName)) {}

CRobotsTxt::CRobotsTxt() : m_agentName(GetAgentName()) {}

void CRobotsTxt::parse_robots_txt(std::string_view text, std::optional<std::string_view> base)
{
    m_robotsProcessed = 1;
    if (!base)
        m_robotsTxtPaths.clear();

    struct Rule {
        bool allow;
        std::string_view path;
    };
    // Groups start at a run of user-agent lines; the rules of every group naming this
    // scanner are taken together, else those of every "*" group.
    std::vector<Rule> ours;
    std::vector<Rule> everyone;
    bool namesUs = false;
    bool oursFound = false;
    bool namesEveryone = false;
    bool readingAgents = false;
    text = text.substr(0, text.find('\0'));
    std::size_t pos = 0;
    std::string field;
    while (pos < text.size()) {
        std::string_view value;
        if (!splitRecord(nextLine(text, pos), field, value))
            continue;
        if (field == "user-agent") {
            if (!readingAgents) {
                namesUs = false;
                namesEveryone = false;
                readingAgents = true;
            }
            if (value == "*") {
                namesEveryone = true;
            } else if (!value.empty() && UTL::StartsWithNoCase(m_agentName, value)) {
                namesUs = true;
                oursFound = true;
            }
        } else if (field == "allow" || field == "disallow") {
            readingAgents = false;
            if (value.empty())
                continue;
            const Rule rule {field == "allow", value};
            if (namesUs)
                ours.push_back(rule);
            if (namesEveryone)
                everyone.push_back(rule);
        }
        // Other records (sitemap, crawl-delay) neither end a group nor belong to one.
    }

    for (const Rule& rule : oursFound ? ours : everyone) {
        // The rule's path is kept whole: "/private/" must not cover "/privateer.htm".
        std::string path(rule.allow ? kAllowMarker : std::string_view());
        if (base) {
            std::string_view server = *base;
            while (!server.empty() && (server.back() == '/' || server.back() == '\\'))
                server.remove_suffix(1);
            path.append(server);
        }
        if (!rule.path.starts_with('/'))
            path.append("/");
        path.append(rule.path);
        RuntimeTrace(crHeavyLoop, rule.allow ? "Robots.txt Allowing %s\n" : "Robots.txt Excluding %s\n", path.c_str());
        m_robotsTxtPaths.push_back(std::move(path));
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
    Verdict verdict;
    for (const std::string& stored : m_robotsTxtPaths) {
        const Entry entry = entryOf(stored);
        if (!entry.pattern.empty() && patternMatches(entry.pattern, text, caseSensitive))
            verdict.match(entry, entry.pattern.size());
    }
    return verdict.excluded();
}

bool CRobotsTxt::excludes_uri(const CUri& uri, bool caseSensitive, std::string_view siteString) const
{
    // Most sites exclude nothing: the address is not taken apart for an empty list.
    if (m_robotsTxtPaths.empty())
        return false;
    const ServerPath site = splitServerPath(siteString);
    const bool onSiteServer = site.host.empty() || uri.host().empty() || sameServer(site, uri);
    std::string target(uri.path());
    if (!uri.query().empty())
        target.append("?").append(uri.query());
    Verdict verdict;
    for (const std::string& stored : m_robotsTxtPaths) {
        const Entry entry = entryOf(stored);
        if (entry.pattern.empty())
            continue;
        std::string_view pattern = entry.pattern;
        if (pattern.front() != '/') {
            // An entry of a further server, stored with the server in front.
            const ServerPath server = splitServerPath(pattern);
            if (!sameServer(server, uri))
                continue;
            pattern = server.path;
        } else if (!onSiteServer) {
            continue;
        }
        if (patternMatches(pattern, target, caseSensitive))
            verdict.match(entry, pattern.size());
    }
    return verdict.excluded();
}
