#pragma once

// Site maps for the desktop's view tests: a site crawled by an engine of a private bus and
// stored as a map file, and the desktop program opened on such a map.

#include <filesystem>
#include <string>

class TStartupParameters;

namespace desktoptest {

class DesktopSession;

// Crawls the site the parameters name through an engine of a bus of its own and stores the
// map at path; false when the crawl or the store failed or did not end within two minutes.
bool CrawlIntoMap(const TStartupParameters& params, const std::filesystem::path& path);

// A local folder crawled from its index.html into a map in the session's folder, and the
// program started on it.
bool OpenLocalSite(DesktopSession& session, const std::filesystem::path& site);

// Starts the program on the map and waits until its File View shows the map's tree; without
// registerEngine the engine's registration stays as the caller left it.
bool OpenMap(DesktopSession& session, const std::filesystem::path& map, bool registerEngine = true);

// The web site of the start address crawled into the map at path (two workers), then the
// program started on it; false when either failed.
bool CrawlAndOpenSite(DesktopSession& session, const std::string& startUri, const std::filesystem::path& map);

}  // namespace desktoptest
