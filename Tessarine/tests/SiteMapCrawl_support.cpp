/*
 * Turns a site into a stored map and shows that map in the desktop program. The two crawling
 * openers fill in start-up parameters, have the engine crawl and save, and start the program only
 * once the map is stored. The engine is polled over D-Bus, while the program is watched through
 * the session's pump.
 */
#include "SiteMapCrawl.h"

#include "CMainFrame.h"
#include "CTSTreeView.h"
#include "CrandleClient.h"
#include "DesktopSession.h"
#include "PrivateBus.h"
#include "StartupParameters.h"
#include "TSLDoc.h"

#include <sdbus-c++/sdbus-c++.h>

#include <thread>

using namespace std::chrono_literals;

namespace desktoptest {

bool CrawlIntoMap(const TStartupParameters& params, const std::filesystem::path& path)
{
    // Declared first, so it is destroyed last, after the client and the connection.
    testsupport::PrivateBus bus;
    auto connection = sdbus::createSessionBusConnection();
    connection->enterEventLoopAsync();
    CCrandleClient engine(*connection);
    std::string plans;
    TStartupParameters(params).WriteXml(plans);
    // Only S_OK counts as started; another success code such as S_FALSE ends the crawl here.
    if (engine.call([&](CCrandleProxy& e) { return e.StartScan(plans); }) != S_OK)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    HRESULT stored = E_FAIL;
    while (FAILED(stored) && std::chrono::steady_clock::now() < deadline) {
        // Reset on each pass, so a status read earlier can't pass for a new one. A failed save
        // leaves the loop running, and both calls are tried again after 20 ms.
        std::int32_t status = 0;
        engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status);
        if (status == CTSLDoc::kScanComplete)
            stored = engine.call([&](CCrandleProxy& e) { return e.SaveSiteMap(path.string()); });
        if (FAILED(stored))
            std::this_thread::sleep_for(20ms);
    }
    return SUCCEEDED(stored);
}

bool OpenLocalSite(DesktopSession& session, const std::filesystem::path& site)
{
    TStartupParameters params;
    params.start_URI = "file://" + (site / "index.html").string();
    params.site_root = "file://" + site.string();
    params.home_page_type = TStartupParameters::kLocalSite;
    params.num_scanning_threads = 2;
    const std::filesystem::path map = session.Folder() / "local.vts";
    return CrawlIntoMap(params, map) && OpenMap(session, map);
}

bool OpenMap(DesktopSession& session, const std::filesystem::path& map, bool registerEngine)
{
    SessionOptions options;
    options.file = map.string();
    options.registerEngine = registerEngine;
    if (!session.Start(options))
        return false;
    // Frame, document and tree may still be null while the program starts, so each is tested
    // before use, and the root item before its data.
    return session.Pump([&] {
        CTSTreeView* tree = session.Frame() ? session.Frame()->GetFileTree() : nullptr;
        return session.Doc() && session.Doc()->GetScanStatus() == CTSLDoc::kSiteMapLoaded && tree &&
               session.Frame()->GetGUIState() == 0 && tree->Control().FirstRoot() &&
               tree->Control().GetData(tree->Control().FirstRoot());
    });
}

bool CrawlAndOpenSite(DesktopSession& session, const std::string& startUri, const std::filesystem::path& map)
{
    TStartupParameters params;
    params.start_URI = startUri;
    params.home_page_type = TStartupParameters::kHttpSite;
    params.num_scanning_threads = 2;
    return CrawlIntoMap(params, map) && OpenMap(session, map);
}

}  // namespace desktoptest
