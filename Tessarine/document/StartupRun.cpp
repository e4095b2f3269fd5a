#include "StartupRun.h"

#include "EngineEventHandler.h"
#include "TSLCommandLineInfo.h"
#include "TSLDoc.h"

#include "VarloRunTime.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Post-scan actions of the document.
constexpr int kDoReport = 1;
constexpr int kDoSaveMap = 2;
// The report kind "type:4" gives: the HTML report set into the report path's folder.
constexpr int kTypeSwitchHtmlReports = 5;
// The root page of an HTML report set.
constexpr const char* kHtmlReportRoot = "summary.html";

}  // namespace

CStartupRun::CStartupRun(const CTSLCommandLineInfo& info, CEngineEventHandler& handler, OpenDocument open,
                         Flags flags)
    : m_info(info), m_handler(handler), m_open(std::move(open)), m_flags(flags)
{
}

CStartupRun::Outcome CStartupRun::Start()
{
    if (m_info.m_bScan) {
        m_flags.quitWhenDone = true;
        m_flags.showReports = false;
        m_handler.SetQuitWhenDone(true, m_info.m_bExitCodes);
        CTSLDoc* doc = OpenPlan(m_info.m_sScanPlanPath);
        if (!doc) {
            m_sFailure = "the scan plan " + m_info.m_sScanPlanPath + " could not be opened";
            RuntimeError("CTSLApp::InitInstance: %s", m_sFailure.c_str());
            return Outcome::kFailed;
        }
        if (!StartScan(*doc, m_info.m_sScanPlanPath, m_info.m_sSiteMapPath, m_info.m_sReportPath,
                       m_info.m_nReportKind)) {
            m_sFailure = "the scan plan " + m_info.m_sScanPlanPath + " names no start address";
            return Outcome::kFailed;
        }
        return Outcome::kStarted;
    }
    if (m_info.m_bScript) {
        if (!m_script.Read(m_info.m_sScriptPath)) {
            m_sFailure = "Invalid Script: " + m_info.m_sScriptPath + "\n\nAborting.";
            RuntimeError("Invalid Script: %s\n\nAborting.", m_info.m_sScriptPath.c_str());
            return Outcome::kFailed;
        }
        m_flags.scriptRunning = true;
        m_flags.showReports = m_script.m_bShowReport;
        m_flags.quitWhenDone = m_script.m_bShutDown || m_info.m_bNoGui;
        m_handler.SetQuitWhenDone(m_flags.quitWhenDone, m_info.m_bExitCodes);
        m_handler.SetScriptRunner([this] { return RunNextScriptEntry(); });
        if (!RunNextScriptEntry()) {
            m_handler.SetScriptRunner({});
            m_sFailure = "no entry of the script " + m_info.m_sScriptPath + " could be started";
            return Outcome::kFailed;
        }
        return Outcome::kStarted;
    }
    return Outcome::kNothingToRun;
}

bool CStartupRun::RunNextScriptEntry()
{
    for (CStartupScript::ScriptEntry& entry : m_script.m_Entries) {
        if (entry.done)
            continue;
        entry.done = true;
        CTSLDoc* doc = OpenPlan(entry.scanPlanPath);
        if (!doc) {
            RuntimeError("Script failed to open %s\n\nSkipping.", entry.scanPlanPath.c_str());
            m_handler.NoteRunFailure();
            continue;
        }
        if (StartScan(*doc, entry.scanPlanPath, entry.siteMapPath, entry.reportPath, entry.reportKind))
            return true;
        m_handler.NoteRunFailure();
    }
    m_flags.scriptRunning = false;
    m_flags.showReports = true;
    return false;
}

CTSLDoc* CStartupRun::OpenPlan(const std::string& path)
{
    // Opening a plan that is not there would write a new, empty one: a run names plans that
    // exist.
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        RuntimeError("CTSLApp: there is no scan plan %s", path.c_str());
        return nullptr;
    }
    return m_open(path);
}

bool CStartupRun::StartScan(CTSLDoc& doc, const std::string& planPath, const std::string& siteMapPath,
                            const std::string& reportPath, int reportKind)
{
    TStartupParameters& params = doc.GetScanParameters();
    if (params.start_URI.empty()) {
        // The document would ask the user for one, and no scan would end this run.
        RuntimeError("CTSLApp: the scan plan %s names no start address", planPath.c_str());
        return false;
    }
    // The document read a relative local start beside its plan; a plan it was given
    // another way is read beside planPath.
    params.PlaceLocalAddressesBeside(planPath);
    // The engine server has a working folder of its own: it is given full paths.
    const auto absolute = [](const std::string& path) {
        std::error_code ignored;
        return path.empty() ? path : fs::absolute(fs::path(path), ignored).lexically_normal().string();
    };
    doc.SetSiteMapPath(absolute(siteMapPath));
    // Kind 5 is the document's HTML reports with the report path naming their folder (or,
    // ending in ".html", their root page); the document takes the folder of its root page.
    std::string reportPathAndName = absolute(reportPath);
    if (reportKind == kTypeSwitchHtmlReports && !reportPath.empty()) {
        const std::string extension = fs::path(reportPath).extension().string();
        if (extension != ".html" && extension != ".htm")
            reportPathAndName = (fs::path(reportPathAndName) / kHtmlReportRoot).string();
    }
    doc.SetReportPathAndName(reportPathAndName);
    doc.SetReportKind(reportKind == kTypeSwitchHtmlReports ? CTSLDoc::kReportHtml : reportKind);
    doc.SetPostScanActions((reportPath.empty() ? 0 : kDoReport) | (siteMapPath.empty() ? 0 : kDoSaveMap));
    doc.OnScanStart();
    return true;
}
