#pragma once

// The scan's servers and aliases as the crawl and the engine ask about them: whether a URL
// lies on one of the further servers of the scan, and which aliased path a physical path
// stands for. CSiteManager::is_known_server and CSiteManager::check_if_reverse_aliased
// forward here.

#include <string>
#include <string_view>

class CStartupParms;

class CScanServers {
public:
    // The parameters must outlive this object; their servers and aliases are read on every
    // call and are not changed while a scan runs.
    explicit CScanServers(const CStartupParms& parms);

    // True when the server part of an http or https URL text (its host, and its folder when
    // the last segment is a file name) matches one of the parameters' server names by
    // wildcard, the last name tried first. False for other schemes, for "mailto:" and
    // "news:" texts and when nothing matches. Without "://" the text is taken as a server
    // and path already. Letter case counts only when the scan's URLs are case-sensitive.
    bool is_known_server(std::string_view url) const;

    // When the path begins with the target of an alias, replaces that target by the alias
    // text and returns true; when it begins with an alias text, returns true and leaves it.
    // Aliases are tried in order, byte-wise. An empty target, and an empty alias text as a
    // prefix, would match every path and match none; an empty alias text still replaces a
    // target (the target then stands for the root).
    bool check_if_reverse_aliased(std::string& path) const;

private:
    const CStartupParms& m_parms;
};
