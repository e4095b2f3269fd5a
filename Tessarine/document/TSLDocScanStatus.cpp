// CTSLDoc: the scan status window (its model, shown through the port) and the engine's
// progress messages. The window's buttons act through the scan commands (TSLDocScanControl.cpp).

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "EventCodes.h"
#include "ScanProgress.h"

#include "VarloRunTime.h"

#include <charconv>

namespace {

constexpr std::uint32_t kStatusWindowTrace = crG29;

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

void CTSLDoc::OnScanStatusAction(CScanStatusModel::Action action)
{
    switch (action) {
    case CScanStatusModel::Action::kStopScan:
        // The user declined the stop warning: the window goes on showing the scan.
        if (!StopScan())
            m_ScanStatus.StopDeclined();
        break;
    case CScanStatusModel::Action::kContinueScan: ContinueScan(); break;
    case CScanStatusModel::Action::kEndWindow: m_ui.EndScanStatusWindow(); break;
    case CScanStatusModel::Action::kNone: break;
    }
    m_ui.ScanStatusWindowChanged();
}
