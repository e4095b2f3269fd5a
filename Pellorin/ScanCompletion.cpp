// The end of an engine run: what the monitor does when a scan of an analysis or of a side of
// a comparison has ended.

#include "EngineTask.h"

#include "ComparisonInOut.h"
#include "CrandleClient.h"
#include "ReportComponents.h"
#include "SiteMapComparison.h"
#include "SiteInfoFolders.h"
#include "VaReporterLib.h"
#include "VarloRunTime.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"
#include "com/HResultText.h"

namespace {

constexpr const char* kSummaryPage = "summary.htm";

void TraceFailure(const char* call, HRESULT status)
{
    RuntimeTrace(crGeneral1, "%s failed:\n%s\n", call, HResultText(status).c_str());
}

// The report generator in this process; null (traced) when it cannot be made.
ComPtr<IReporter> CreateReporter()
{
    std::string reason;
    // A failed registration is only traced. Creation is still tried, and its outcome alone decides
    // whether the caller gets a reporter.
    if (!RegisterReportComponents(reason))
        RuntimeTrace(crGeneral1, "The report components cannot be registered: %s\n", reason.c_str());
    void* object = nullptr;
    const HRESULT status = platform::com::CoCreateInstance(vareporter::kReporterVersionIndependentProgId,
                                                           vareporter::IID_IReporter, &object);
    if (FAILED(status) || !object) {
        TraceFailure("CoCreateInstance(IID_IReporter)", status);
        return {};
    }
    return ComPtr<IReporter>::Adopt(static_cast<IReporter*>(object));
}

}  // namespace

// Finishes the run once every side it needs has ended. A comparison takes two calls: if the
// baseline ends first, only its flag is set, and the comparison side's call then starts
// CompleteComparison. For other event types the side is not looked at and the first call completes
// the run.
void CEngineTask::OnSiteExpansionComplete(int side)
{
    RuntimeTrace(crGeneral1, "OnSiteExpansionComplete(%d)\n", side);
    // The completion makes engine calls and ends the run, so a notification arriving meanwhile
    // must not start a second completion.
    if (!IsRunning() || m_bInCompletion)
        return;
    m_bInCompletion = true;
    if (m_pEvent->m_nEventType == kEventCompareSites) {
        (side == kComparison ? m_bComparisonDone : m_bBaselineDone) = true;
        if (m_bBaselineDone && m_bComparisonDone)
            CompleteComparison();
    } else {
        CompleteAnalysis();
    }
    // This writes a member after the run was ended, so the task object must outlive EndRun and
    // EndRunWithCode.
    m_bInCompletion = false;
}

void CEngineTask::CompleteAnalysis()
{
    CCrandleClient* engine = m_sides[kBaseline].engine.get();
    // Starting at -1 sends a missing engine, a failed GenerateReports call and a negative code
    // from the engine down the same "not completed" path.
    int exitCode = -1;
    if (engine) {
        const std::string map = BusFilePath(m_pEvent->SiteMapPath());
        // A map that could not be saved is traced and does not stop the reports; only
        // GenerateReports decides the result.
        if (const HRESULT status = engine->call([&](CCrandleProxy& e) { return e.SaveSiteMap(map); }); FAILED(status))
            TraceFailure("SaveSiteMap", status);
        if (m_pEvent->m_bReportToFolder)
            GenerateHTMLReport();
        const std::string report = BusFilePath(m_pEvent->ResultTextPath());
        std::int32_t code = 0;
        const HRESULT status = engine->call([&](CCrandleProxy& e) { return e.GenerateReports(report); }, code);
        if (FAILED(status))
            TraceFailure("GenerateReports", status);
        else
            exitCode = code;
    } else {
        RuntimeTrace(crGeneral1, "CompleteAnalysis: no site manager\n");
    }
    if (exitCode < 0) {
        // Without the problem report the run has no result: not completed, never a success.
        LogLine("Not completed: the engine wrote no problem report");
        EndRun(kResultNotCompleted);
    } else {
        EndRunWithCode(exitCode);
    }
}

void CEngineTask::CompleteComparison()
{
    int exitCode = 0;
    // The baseline is asked first and the loop stops at the first broken home page. If both are
    // broken the code is 101 and the comparison side is not asked; 102 means that the baseline was
    // not reported broken.
    for (int side : {kBaseline, kComparison}) {
        CCrandleClient* engine = m_sides[side].engine.get();
        // A side without an engine is passed over here; GeneratComparisonReport then returns -1
        // for it and the run ends as not completed.
        if (!engine)
            continue;
        std::int32_t broken = 0;
        const HRESULT status = engine->call([](CCrandleProxy& e) { return e.IsHomePageBroken(); }, broken);
        // A query that fails says nothing about the page, so the comparison still goes ahead.
        if (FAILED(status)) {
            TraceFailure("IsHomePageBroken", status);
        } else if (broken) {
            exitCode = side == kBaseline ? 101 : 102;
            break;
        }
    }
    if (exitCode != 0) {
        EndRunWithCode(exitCode);
        return;
    }
    RuntimeTrace(crGeneral1, "Generating Comparison Report\n");
    std::string mainPage;
    exitCode = GeneratComparisonReport(mainPage);
    if (exitCode < 0) {
        LogLine("Not completed: the two sites were not compared");
        EndRun(kResultNotCompleted);
        return;
    }
    EndRunWithCode(exitCode);
}

std::string CEngineTask::GenerateHTMLReport()
{
    RuntimeTrace(crGeneral1, "GenerateHTMLReport()\n");
    const ComPtr<IReporter> reporter = CreateReporter();
    CCrandleClient* engine = m_sides[kBaseline].engine.get();
    if (!reporter || !engine)
        return {};
    CScanningObjectRef site(engine->serverName(), engine->objectPath());
    // The root page under the name that the event's notice and details link to.
    std::string root = kSummaryPage;
    // The reporter gets the address of a local that is destroyed before the reporter itself, so
    // ReleaseScanningObject below must run on the failure path too.
    HRESULT status = reporter->SetScanningObject(&site);
    if (SUCCEEDED(status))
        status = reporter->GenerateHTMLReports(2, GetTemplateFolder(), root);
    if (FAILED(status)) {
        TraceFailure("GenerateHTMLReports", status);
        // Without this the caller would get the preset page name for a report that was not made.
        root.clear();
    }
    reporter->ReleaseScanningObject();
    return root;
}

// Returns -1 only when no comparison took place, which the caller tells from the codes below by
// its sign. mainPage is set only after a successful comparison.
int CEngineTask::GeneratComparisonReport(std::string& mainPage)
{
    CCrandleClient* baseline = m_sides[kBaseline].engine.get();
    CCrandleClient* comparison = m_sides[kComparison].engine.get();
    if (!baseline || !comparison) {
        RuntimeTrace(crGeneral1, "GeneratComparisonReport: a side has no site manager\n");
        return -1;
    }
    CComparisonInOut request;
    request.m_sTemplateFolder = GetTemplateFolder();
    request.m_sComparisonFolder = BusFilePath(m_pEvent->m_strReportFolder);
    if (const HRESULT status = CompareEngineSiteMaps(*baseline, *comparison, request); FAILED(status)) {
        TraceFailure("DoSiteComparison", status);
        return -1;
    }
    mainPage = request.m_sReportFile;
    // The -1 here is an outcome of a comparison that did take place, unlike this method's own -1:
    // it becomes 104, 0 becomes 103, and every other value becomes 1.
    switch (request.m_nResult) {
    case -1: return 104;
    case 0: return 103;
    default: return 1;
    }
}
