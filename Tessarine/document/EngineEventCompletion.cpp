// CEngineEventHandler: the completion of the operation the frame waits for, and the
// follow-up after a scan (save the site map, generate the report, end an unattended run or
// show the result).

#include "EngineEventHandler.h"

#include "DocumentStrings.h"
#include "IDocumentUi.h"
#include "TSLDoc.h"

#include "ProfileSection.h"
#include "VarloRunTime.h"

namespace {

// Post-scan actions of the document.
constexpr int kDoReport = 1;
constexpr int kDoSaveMap = 2;
// The wait between a comparison scan's end and the store of its map.
constexpr int kComparisonSaveDelayMs = 1000;
// Views the follow-up acts on.
constexpr int kTabSourceView = 3;
constexpr int kTabSiteProperties = 5;
// The hint of an update that leaves the source view's text alone.
constexpr int kHintKeepSourceText = 3;

// The question after a scan whose start page could not be reached.
std::string StartPageQuestion(const std::string& startPage)
{
    std::string text = DocumentText(IDS_START_PAGE_UNREACHABLE);
    for (const std::string& value : {std::string("VARLO Tessarine"), startPage})
        if (const std::size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, value);
    return text;
}

}  // namespace

void CEngineEventHandler::OnOperationComplete(CTSLDoc& doc, bool success)
{
    switch (m_nGUIState) {
    case kStateScanEnded:
        if (m_nGUISubStep == kStepSavingMap) {
            if (success)
                m_ui.SetStatusText("Site map saved in " + doc.GetSiteMapPath());
            else
                OnSiteMapNotSaved(doc);
        }
        ContinueAfterScan(doc);
        break;
    case kStateLoadingMap:
        m_ui.EmptyFileTree();
        m_nGUIState = kStateNone;
        if (success) {
            doc.OnSiteMapLoaded();
        } else {
            const char* text = "Corrupt site map. Failed to load it.";
            doc.CloseScanStatus();
            m_ui.MessageBox(text);
            m_ui.SetStatusText(text);
        }
        break;
    case kStateRefreshingLinks:
        RefreshAfterChange(doc, m_ui.CurrentTab() == kTabSourceView ? kHintKeepSourceText : kHintReloadFromDocument);
        break;
    case kStateRereadingPage:
        RefreshAfterChange(doc, kHintReloadFromDocument);
        break;
    case kStateComparing:
        ContinueComparison(doc, success);
        break;
    default:
        break;
    }
}

void CEngineEventHandler::ContinueComparison(CTSLDoc& doc, bool success)
{
    if (m_nGUISubStep == kStepNone) {
        // A scan of the comparison ended: its map is stored once the engine has settled.
        std::weak_ptr<CTSLDoc*> owner = doc.WeakSelf();
        m_ui.PostTaskAfter(kComparisonSaveDelayMs, [this, owner] {
            auto alive = owner.lock();
            if (!alive || m_nGUIState != kStateComparing)
                return;
            CTSLDoc& self = **alive;
            m_nGUISubStep = kStepSavingMap;
            m_ui.SetStatusText("Saving site map...");
            // A store the engine never started sends no event 16 or 17.
            if (!self.OnFileSave())
                ContinueComparison(self, false);
        });
        return;
    }
    if (m_nGUISubStep != kStepSavingMap)
        return;
    m_nGUISubStep = kStepNone;
    if (!success) {
        RuntimeError("CMainFrame::OnOperationComplete: the comparison's site map could not be saved in %s",
                     doc.GetSiteMapPath().c_str());
        doc.EndComparison();
        m_ui.MessageBox("Failed to save site map.");
        m_ui.SetStatusText("Failed to save site map.");
        return;
    }
    if (doc.GetComparisonPhase() == CTSLDoc::kComparisonPhaseScanBaseline)
        doc.DoComparisonPhase2();
    else if (doc.GetComparisonPhase() == CTSLDoc::kComparisonPhaseScanComparison)
        doc.DoComparisonPhase3();
}

void CEngineEventHandler::ContinueAfterScan(CTSLDoc& doc)
{
    const int actions = doc.GetPostScanActions();
    if (m_nGUISubStep == kStepNone && (actions & kDoSaveMap)) {
        m_nGUISubStep = kStepSavingMap;
        m_ui.SetStatusText("Saving site map...");
        // A store the engine never started sends no event 16 or 17: go on as after a failed
        // one rather than wait for it.
        if (!doc.OnFileSave()) {
            OnSiteMapNotSaved(doc);
            ContinueAfterScan(doc);
        }
        return;
    }
    if ((m_nGUISubStep == kStepNone || m_nGUISubStep == kStepSavingMap) && (actions & kDoReport))
        GenerateReportAfterScan(doc);
    m_nGUISubStep = kStepNone;
    OnScanFinished(doc);
}

void CEngineEventHandler::GenerateReportAfterScan(CTSLDoc& doc)
{
    m_nGUISubStep = kStepReport;
    doc.UpdateScanStatus();
    if (doc.GetScanStatus() == CTSLDoc::kScanStopped &&
        ProfileSection::ForReading("Settings").GetInt("StopGenerateReportAfterStopWarning", 0) != 0 &&
        !m_ui.AskYesNo(DocumentText(IDS_REPORT_AFTER_STOP)))
        return;
    m_ui.SetStatusText("Generating report...");
    if (doc.GenerateReports(2)) {
        m_ui.SetStatusText("Report written: " + doc.GetReportPath());
    } else {
        m_ui.SetStatusText("Failed to generate the report.");
        if (m_bQuitWhenDone)
            m_bRunFailed = true;
    }
}

void CEngineEventHandler::OnSiteMapNotSaved(CTSLDoc& doc)
{
    RuntimeError("CMainFrame::OnOperationComplete: the site map could not be saved in %s",
                 doc.GetSiteMapPath().c_str());
    m_ui.SetStatusText("Failed to save site map.");
    if (m_bQuitWhenDone)
        m_bRunFailed = true;
}

void CEngineEventHandler::OnScanFinished(CTSLDoc& doc)
{
    if (m_runNextScriptEntry) {
        doc.UpdateScanStatus();
        // The next entry's scan keeps the state: its end comes back here.
        if (m_runNextScriptEntry())
            return;
        m_runNextScriptEntry = nullptr;
    }
    if (m_bQuitWhenDone) {
        const int result = m_bExitCodes ? (doc.HasProblems() ? 0 : 1) : 0;
        const int exitCode = m_bRunFailed ? kUnattendedFailureExitCode : result;
        m_nGUIState = kStateNone;
        m_ui.EndProgram(exitCode);
        return;
    }
    doc.GetURIs();
    doc.UpdateScanParametersFromScanner();
    doc.UpdateScanStatus();
    m_ui.SetStatusText(doc.Status());
    doc.SelectStartPage();
    const bool startUnreachable = doc.GetCurrentNode() && doc.GetCurrentNodeProperties().m_lReasonUnableToConnect != 0;
    if (startUnreachable && m_ui.AskYesNo(StartPageQuestion(doc.GetStartPageText()))) {
        m_ui.EditStartupParms(0);
    } else if (!(doc.GetPostScanActions() & kDoReport)) {
        m_ui.ShowTab(kTabSiteProperties);
    }
    m_ui.UpdateAllViews(m_ui.CurrentTab());
    m_nGUIState = kStateNone;
}

void CEngineEventHandler::RefreshAfterChange(CTSLDoc& doc, int hint)
{
    doc.UpdateScanStatus();
    m_ui.EmptyFileTree();
    m_ui.UpdateAllViews(hint);
    m_nGUIState = kStateNone;
    m_ui.SetStatusText(DocumentText(IDS_DOC_IDLE_STATUS));
}
