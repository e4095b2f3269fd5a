/*
 * Fetches robots.txt from the site first and then from the further servers in list order, and
 * hands the texts to one CRobotsTxt, which gathers the rules. The site has to come first, because
 * its parse without a base empties the list that the servers then add to. Cancellation is asked
 * again after each download, so a text that it cut short is not parsed.
 */
#include "RobotsTxtDownload.h"

#include "Error.h"
#include "LoggerScope.h"
#include "PathHelpers.h"
#include "RobotsTxt.h"

namespace {

// The robots.txt of one server, or the empty text when it could not be read.
std::string readRobotsTxt(const std::string& server, IRobotsTxtSource& source)
{
    std::string url;
    AppendPathPart(server, "/robots.txt", url);
    std::string text;
    CError error;
    source.download(url, kRobotsTxtMaxBytes, text, error);
    if (error.is_error()) {
        LoggerTrace("robots.txt not read from %s: %s\n", url.c_str(), error.name_of().c_str());
        text.clear();
    } else if (text.size() > kRobotsTxtMaxBytes) {
        text.resize(kRobotsTxtMaxBytes);
    }
    LoggerTrace("Buffer content: \r\n%s", text.c_str());
    return text;
}

}  // namespace

void get_robots_txt_paths(CRobotsTxt& rules, const std::string& siteString, const std::vector<std::string>& serverNames,
                          IRobotsTxtSource& source)
{
    CLoggerScope scope("CSiteManager::get_robots_txt_paths");
    LoggerTrace("Checking Robots text files on: %s", siteString.c_str());
    const std::string siteText = readRobotsTxt(siteString, source);
    if (!source.cancelled())
        rules.parse_robots_txt(siteText, std::nullopt);

    for (const std::string& server : serverNames) {
        if (source.cancelled())
            break;
        LoggerTrace("Checking Robots text files on: %s\n", server.c_str());
        // A server named without scheme ("host:port", as the server list matches URLs) is
        // asked with the site's scheme.
        std::string address = server;
        if (address.find("://") == std::string::npos) {
            const auto scheme = siteString.find("://");
            address = (scheme == std::string::npos ? std::string("http://") : siteString.substr(0, scheme + 3)) +
                      address;
        }
        const std::string serverText = readRobotsTxt(address, source);
        if (!source.cancelled())
            rules.parse_robots_txt(serverText, server);
    }
}
