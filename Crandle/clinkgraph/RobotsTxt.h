#pragma once

// The robots.txt rules of a scan, read as the Robots Exclusion Protocol (RFC 9309) has them:
// the Allow and Disallow rules that apply to this scanner, taken from the robots.txt of the
// site and of each further server, and the test that refuses links under them. The link
// graph holds one and forwards to it:
//   CLinkGraph::parse_robots_txt -> parse_robots_txt
//   CLinkGraph::GetRobotsText    -> GetRobotsText
//   CLinkGraph::is_excluded_uri gives 2 when excludes_uri() is true for the URI, and
//   CLinkGraph::exclude_this_link when excludes() is true for the link text (both before any
//   exclude path is tried); the link-graph archive reads and writes robots_txt_paths().
// The rules are kept in the one list of texts the site map has always stored: a Disallow
// rule as its path (as before), an Allow rule as "Allow: " and its path. A list stored by an
// earlier version holds Disallow paths only and excludes what it excluded.
// Parsing runs before the crawl starts and takes no lock; the crawl only reads the paths.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CUri;

class CRobotsTxt {
public:
    // Exclusion code of the link graph for a link under a robots.txt path.
    static constexpr int kRobotsExclusion = 2;
    // Placeholders of GetRobotsText when there are no paths: after a robots.txt was parsed,
    // and before any was.
    static constexpr const char* kNoPathsText = "none";
    static constexpr const char* kNotCheckedText = "n/a";

    // agentName: the scanner's agent name, which a "user-agent:" value must begin (ignoring
    // case) to name this scanner specifically.
    explicit CRobotsTxt(std::string agentName);
    // With the agent name this scanner sends (GetAgentName).
    CRobotsTxt();

    // The marker in front of a stored Allow rule.
    static constexpr std::string_view kAllowMarker = "Allow: ";

    // Takes the rules of one robots.txt that apply to this scanner. Lines are records
    // "field: value" (field names in any case, blanks around them, "#" starts a comment).
    // A group is a run of user-agent lines and the allow and disallow lines after it; the
    // rules of every group naming this scanner are taken, or, when none names it, those of
    // every "*" group. Empty values add nothing. Without a base (the site's own robots.txt)
    // the list is emptied first and a value gets a leading "/" when it has none; with a base
    // (a further server) each path is the base joined to the value with one separator and
    // added to what the list holds. The text ends at its first NUL; CR, LF and the pairs
    // CR LF, LF CR, CR CR and LF LF each end a line.
    void parse_robots_txt(std::string_view text, std::optional<std::string_view> base);

    // text = the paths joined by CR LF; the number of paths. With no paths, text = "none"
    // once a robots.txt was parsed and "n/a" before, and the result is 1.
    int GetRobotsText(std::string& text) const;

    // True when the rules refuse the text (a path, or an address of a further server):
    // among the rules whose pattern matches the start of the text ("*" any run of bytes, a
    // final "$" the end of the text), the longest decides, an Allow winning a tie; no match
    // refuses nothing. Bytes compare exactly when caseSensitive, else ignoring ASCII case.
    bool excludes(std::string_view text, bool caseSensitive) const;

    // True when the rules refuse the URI's path and query, decided as in excludes(). A rule
    // of the site's own robots.txt ("/private") covers URIs on the site's server (siteString,
    // such as "http://127.0.0.1:8080"), or any URI when the site string or the URI names no
    // server. A rule taken from a further server ("http://127.0.0.1:8081/private", stored
    // with that server in front, which may lack a scheme) covers URIs on that server only.
    // Servers are equal when their hosts are equal ignoring case, their ports are equal (a
    // scheme's default port equals none) and, where the stored server names a scheme, the
    // schemes are equal. A stored server with nothing after it (from "Disallow: /") covers
    // its whole server.
    bool excludes_uri(const CUri& uri, bool caseSensitive, std::string_view siteString) const;

    // The rules in the order found (Allow rules with kAllowMarker in front); archived with
    // the site map by the link graph.
    std::vector<std::string>& robots_txt_paths() { return m_robotsTxtPaths; }
    const std::vector<std::string>& robots_txt_paths() const { return m_robotsTxtPaths; }
    // Set once any robots.txt text has been parsed; not archived.
    bool robots_processed() const { return m_robotsProcessed != 0; }
    std::int32_t& robots_processed_flag() { return m_robotsProcessed; }

private:
    std::string m_agentName;
    std::vector<std::string> m_robotsTxtPaths;
    std::int32_t m_robotsProcessed = 0;
};
