#pragma once

// Fetching the robots.txt files of a scan's servers and handing each text to the robots
// rules. The fetch goes through IRobotsTxtSource, which the site manager implements with
// its download thread over the virtual file layer.

#include <cstddef>
#include <string>
#include <vector>

class CError;
class CRobotsTxt;

// The robots.txt files are read up to this many bytes.
inline constexpr std::size_t kRobotsTxtMaxBytes = 8192;

class IRobotsTxtSource {
public:
    virtual ~IRobotsTxtSource() = default;
    // Reads the document at url, at most maxBytes of it, into text. Any failure (the server
    // refused the connection, answered with an error status, the download was stopped)
    // lands in error; text is valid only when error holds none.
    virtual void download(const std::string& url, std::size_t maxBytes, std::string& text, CError& error) = 0;
    // True once the scan has been cancelled; the loop over the servers then ends.
    virtual bool cancelled() const = 0;
};

// Reads siteString + "/robots.txt" and parses it without a base, then, for each of
// serverNames in order, server + "/robots.txt" parsed with the server as the base; ends at
// the next server once the source reports the scan cancelled. A download that fails is
// traced and gives the empty text: for the site this still empties the paths of an earlier
// fetch, and a further server adds nothing (the text of the server before it is never
// parsed again under its name).
// CSiteManager::get_robots_txt_paths forwards here for an internet site whose scan honours
// robots.txt, after firing event 3 and sending its "Requesting robots.txt file." progress.
void get_robots_txt_paths(CRobotsTxt& rules, const std::string& siteString, const std::vector<std::string>& serverNames,
                          IRobotsTxtSource& source);
