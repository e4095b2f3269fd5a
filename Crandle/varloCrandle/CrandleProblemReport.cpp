// ISite1Manager::GenerateReports of the engine object: the plain-text problem report of the
// finished scan (CProblemReport), written to the file a client names.

#include "Crandle.h"

#include "DateText.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "ProblemReport.h"
#include "ReportFileTarget.h"
#include "RuntimeScope.h"
#include "SiteComparison.h"
#include "SiteMapFile.h"
#include "SiteManager.h"
#include "VarloRunTime.h"

#include <ctime>
#include <fstream>

namespace {

constexpr std::uint32_t kReportTrace = 0x2;

// Whether the home page, the node of the site at level 1, was fetched.
bool homePageFetched(CSiteManager& manager)
{
    CGraphNodePtrList valid;
    manager.all_nodes_of(valid, CFilter(CFilter::kValidOnly, CFilter::kInternalOnly), false);
    for (const CGraphNode* node : valid) {
        if (manager.link_graph().level_of(node) == 1)
            return true;
    }
    return false;
}

}  // namespace

HRESULT CCrandle::GenerateReports(const std::string& fileName, int& code)
{
    CRuntimeScope scope(kReportTrace, "STDMETHODIMP CCrandle::GenerateReports()");
    // A report that was not written has no result: never "Pass".
    code = 0;
    std::string target;
    std::string refusal;
    if (!ResolveReportFile(fileName, target, refusal)) {
        RuntimeError("GenerateReports(): the report file \"%s\" is refused: %s", fileName.c_str(), refusal.c_str());
        return E_FAIL;
    }
    const std::shared_ptr<CSiteManager> manager = siteManager();
    // A manager that never started a scan has nothing to report, unless its start failed.
    if (!manager || SiteManagerBusy(*manager) || parametersBusy("CCrandle::GenerateReports") ||
        (manager->state() == CSiteManager::kReady && m_connectFailed.load() == 0)) {
        RuntimeError("GenerateReports(): no finished scan to report on");
        return E_FAIL;
    }
    std::string siteRoot;
    GetSiteRoot(siteRoot);
    CProblemReport report(CProblemReport::Settings::Of(m_params));
    int homeBroken = 0;
    IsHomePageBroken(homeBroken);
    // A home page that was never fetched (its server refused every connection) leaves the
    // scan without any problem listed: that is no pass either.
    if (homeBroken == 1 || !homePageFetched(*manager))
        m_connectFailed = 1;
    else
        report.Collect(*manager);
    int written = 0;
    const std::string text =
        report.Text(siteRoot, m_connectFailed.load() != 0, FormatDateTimeText(std::time(nullptr), 1, 2, false),
                    written);

    std::string error;
    const HRESULT result = StoreNamedFileSafely(
        target,
        [&](const std::string& temporary) {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            out.close();
            return !out.fail();
        },
        error, NewFileAccess::kUserChosen);
    if (FAILED(result)) {
        RuntimeError("GenerateReports(): the report \"%s\" could not be written: %s", target.c_str(), error.c_str());
        return E_FAIL;
    }
    code = written;
    return S_OK;
}
