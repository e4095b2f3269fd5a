/*
 * Compares two site maps by loading each into its own engine object over one session bus
 * connection and letting the baseline's engine do the comparison. Every step must succeed before
 * the next one starts; the first failure is traced and ends the work with an empty result, which
 * keeps "could not compare" apart from "differences found".
 */
#include "EngineSiteComparison.h"

#include "ComparisonInOut.h"
#include "CrandleClient.h"
#include "SiteMapComparison.h"
#include "com/HResultText.h"

#include <sdbus-c++/sdbus-c++.h>

namespace {

bool Succeeded(HRESULT status, const std::string& what, const std::function<void(const std::string&)>& trace)
{
    // SUCCEEDED accepts every non-negative HRESULT, so S_FALSE counts as success too.
    if (SUCCEEDED(status))
        return true;
    if (trace)
        trace("CompareSiteMapsInEngine() " + what + " failed: " + HResultText(status));
    return false;
}

bool LoadMap(CCrandleClient& engine, const std::filesystem::path& map,
             const std::function<void(const std::string&)>& trace)
{
    const HRESULT status = engine.call([&](CCrandleProxy& e) { return e.LoadSiteMap(BusFilePath(map.string())); });
    return Succeeded(status, "LoadSiteMap(" + map.string() + ")", trace);
}

}  // namespace

std::optional<int> CompareSiteMapsInEngine(const SiteComparisonRequest& request,
                                           const std::function<void(const std::string&)>& trace)
{
    std::unique_ptr<sdbus::IConnection> connection;
    try {
        connection = sdbus::createSessionBusConnection();
    } catch (const sdbus::Error& error) {
        if (trace)
            trace(std::string("CompareSiteMapsInEngine() no session bus: ") + error.what());
        return std::nullopt;
    }
    // Starts the connection's message loop on a thread of its own. The clients are declared after
    // the connection, so they are destroyed before it.
    connection->enterEventLoopAsync();
    CCrandleClient baseline(*connection);
    CCrandleClient result(*connection);
    if (!Succeeded(baseline.status(), "creating the baseline's engine", trace) ||
        !Succeeded(result.status(), "creating the result's engine", trace))
        return std::nullopt;
    if (!LoadMap(baseline, request.baselineMap, trace) || !LoadMap(result, request.resultMap, trace))
        return std::nullopt;

    CComparisonInOut comparison;
    comparison.m_sTemplateFolder = BusFilePath(request.templateFolder.string());
    comparison.m_sComparisonFolder = BusFilePath(request.outputFolder.string());
    comparison.m_sReportFile = BusFilePath(request.reportFile.string());
    if (!Succeeded(CompareEngineSiteMaps(baseline, result, comparison), "DoSiteComparison", trace))
        return std::nullopt;
    // Only -1 means differences; any other value the engine reports becomes 0.
    return comparison.m_nResult == -1 ? -1 : 0;
}
