// CTSLDoc: the scan status window (its model, shown through the port), the engine's progress
// messages, continuing a paused scan and whether a finished scan found problems.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "EventCodes.h"
#include "ScanProgress.h"

#include "VarloRunTime.h"

#include <charconv>

namespace {

constexpr std::uint32_t kStatusWindowTrace = crG29;
constexpr int kStatusScanning = 2;
constexpr int kAllProblemsReport = 23;
constexpr int kTabBrowserView = 1;

int NumberOr(const std::string& text, int fallback)
{
    int value = fallback;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

void CTSLDoc::OnProgressDetails(const std::string& progressXml)
{
    TScanProgress progress;
    std::string why;
    if (!ParseScanProgress(progressXml, progress, why)) {
        RuntimeTrace(kStatusWindowTrace, "CTSLDoc::OnProgressDetails() - ignored (%s): %.200s", why.c_str(),
                     progressXml.c_str());
        return;
    }
    if (progress.kind == 1) {
        m_nFilesDone = NumberOr(progress.details.m_sDone, m_nFilesDone);
        m_nFilesLeft = NumberOr(progress.details.m_sRemaining, m_nFilesLeft);
    }
    if (!m_bScanStatusShown)
        return;
    m_ScanStatus.Apply(progress);
    m_ui.ScanStatusWindowChanged();
}

void CTSLDoc::ShowScanStatus(const std::string& text, bool show, bool reset, int mode)
{
    if (m_bMainWindowHidden)
        return;
    if (!show) {
        if (m_bScanStatusShown)
            m_ui.EndScanStatusWindow();
        return;
    }
    m_ScanStatus.SetOpeningText(text);
    m_ScanStatus.SetMode(mode);
    if (reset)
        m_ScanStatus.ResetConnections();
    // A nested call (the window is already up) only sets the mode of the next updates.
    if (m_bScanStatusShown)
        return;
    m_bScanStatusShown = true;
    m_ScanStatus.Open();
    m_ui.RunScanStatusWindow(m_ScanStatus, [this](CScanStatusModel::Action action) { OnScanStatusAction(action); });
    m_ScanStatus.Closed();
    m_bScanStatusShown = false;
}

void CTSLDoc::NotifyScanStopped()
{
    if (m_ScanStatus.OnScanStopped() && m_bScanStatusShown)
        m_ui.EndScanStatusWindow();
    else
        m_ui.ScanStatusWindowChanged();
}

void CTSLDoc::CloseScanStatus()
{
    // A scan that ended leaves no window waiting for an engine that will not report again,
    // whatever state the window was in (pausing, paused or stopping included).
    if (!m_bScanStatusShown)
        return;
    m_ScanStatus.Closed();
    m_ui.EndScanStatusWindow();
}

void CTSLDoc::ScanStatusOnEngineEvent(std::uint32_t message)
{
    if (!m_bScanStatusShown)
        return;
    if (message == MessageOfEvent(EVENT_SCAN_COMPLETE) || message == MessageOfEvent(EVENT_SCAN_STOPPED) ||
        message == MessageOfEvent(EVENT_RESCAN_ENDED) || message == MessageOfEvent(EVENT_ASYNC_OPERATION_DONE)) {
        NotifyScanStopped();
    } else if (message == MessageOfEvent(EVENT_START_CANCELLED) || message == MessageOfEvent(EVENT_START_FAILED) ||
               message == MessageOfEvent(EVENT_ASYNC_OPERATION_FAILED) ||
               message == MessageOfEvent(EVENT_ENGINE_ENDS) || message == kScannerExitingMessage) {
        CloseScanStatus();
    }
}

void CTSLDoc::OnScanStatusAction(CScanStatusModel::Action action)
{
    switch (action) {
    case CScanStatusModel::Action::kStopScan:
        if (m_pCrandle)
            NoteCallStatus(m_pCrandle->call([](CCrandleProxy& e) { return e.StopScan(); }));
        break;
    case CScanStatusModel::Action::kContinueScan: ContinueScan(); break;
    case CScanStatusModel::Action::kEndWindow: m_ui.EndScanStatusWindow(); break;
    case CScanStatusModel::Action::kNone: break;
    }
    m_ui.ScanStatusWindowChanged();
}

void CTSLDoc::ContinueScan()
{
    m_ui.BeginWaitCursor();
    m_ui.ShowTab(kTabBrowserView);
    m_ui.ShowFileView();
    HRESULT status = E_POINTER;
    if (m_pCrandle) {
        status = m_pCrandle->call([](CCrandleProxy& e) { return e.DoContinueScan(); });
        NoteCallStatus(status);
    }
    if (status == S_OK) {
        m_nScanStatus = kStatusScanning;
        m_ui.ScanStatusChanged();
    }
    m_ui.EndWaitCursor();
}

bool CTSLDoc::HasProblems()
{
    if (!m_pSiteManager)
        return true;
    HRESULT status = m_pSiteManager->call([](CCrandleProxy& e) { return e.SelectReport(kAllProblemsReport); });
    if (FAILED(status))
        return true;
    std::int32_t items = 0;
    status = m_pSiteManager->call([](CCrandleProxy& e) { return e.NumberOfItemsReported(); }, items);
    return FAILED(status) || items != 0;
}
