#include "EngineEventHandler.h"

#include "EventCodes.h"
#include "IDocumentUi.h"
#include "TSLDoc.h"

#include "VarloRunTime.h"

#include <chrono>
#include <thread>

bool CEngineEventHandler::Handle(CTSLDoc& doc, std::uint32_t message, std::uint32_t, std::uint32_t)
{
    const auto is = [message](SiteEvent event) { return message == MessageOfEvent(event); };
    if (message == kScannerExitingMessage || is(EVENT_ENGINE_ENDS)) {
        OnScannerExiting(doc);
    } else if (is(EVENT_SCAN_STARTED) || is(EVENT_RESCAN_REFETCH)) {
        // A stop chosen before the start's event arrived stands: that scan is ending.
        if (doc.GetScanStatus() != CTSLDoc::kScanStopping)
            doc.SetScanStatus(CTSLDoc::kScanning);
    } else if (is(EVENT_START_CANCELLED) || is(EVENT_START_FAILED) || is(EVENT_CONNECTION_LOST)) {
        m_ui.SetStatusText(is(EVENT_START_CANCELLED) ? "Scan initialization cancelled!"
                           : is(EVENT_START_FAILED)  ? "Scan initialization failed!"
                                                     : "Connection dropped!");
        if (!is(EVENT_CONNECTION_LOST))
            doc.ForgetMapChange();
        doc.UpdateScanStatus();
        // The scan did not start or cannot go on: nothing closes the status window later.
        if (!is(EVENT_CONNECTION_LOST) || !doc.IsBusy())
            doc.CloseScanStatus();
        if (!is(EVENT_CONNECTION_LOST))
            OnScanNotStarted(doc);
    } else if (is(EVENT_UNUSED_5)) {
        // The site's addresses changed.
        doc.GetURIs();
    } else if (is(EVENT_LEVEL_REACHED)) {
        doc.RaiseLevel();
    } else if (is(EVENT_SCAN_COMPLETE)) {
        OnScanEnded(doc, "CMainFrame::on_engine_site_expansion_complete");
    } else if (is(EVENT_SCAN_STOPPED)) {
        OnScanEnded(doc, "CMainFrame::on_scan_stopped");
    } else if (is(EVENT_RESCAN_ENDED)) {
        doc.SetScanStatus(CTSLDoc::kScanComplete);
        doc.NotifyScanStopped();
        m_ui.UpdateAllViews(kHintReloadFromDocument);
    } else if (is(EVENT_ASYNC_OPERATION_DONE)) {
        RuntimeTrace(crG29, "CMainFrame::on_serialization_succeeded()");
        doc.NotifyScanStopped();
        OnOperationComplete(doc, true);
    } else if (is(EVENT_ASYNC_OPERATION_FAILED)) {
        // A failed load or store ends the engine's work as much as a successful one.
        doc.CloseScanStatus();
        OnOperationComplete(doc, false);
    } else {
        return false;
    }
    return true;
}

void CEngineEventHandler::OnScanEnded(CTSLDoc& doc, const char* trace)
{
    RuntimeTrace(crG29, "%s", trace);
    doc.NotifyScanStopped();
    if (m_nGUIState != kStateRefreshingLinks && m_nGUIState != kStateComparing &&
        m_nGUIState != kStateRereadingPage)
        m_nGUIState = kStateScanEnded;
    OnOperationComplete(doc, true);
}

void CEngineEventHandler::OnScanNotStarted(CTSLDoc& doc)
{
    // A comparison whose scan did not start has nothing to compare.
    if (m_nGUIState == kStateComparing) {
        m_nGUISubStep = kStepNone;
        doc.EndComparison();
        return;
    }
    // No end of this scan will come: an unattended run goes on to its next scan or its end.
    if (!m_bQuitWhenDone && !m_runNextScriptEntry)
        return;
    RuntimeError("CMainFrame: the scan of %s did not start", doc.GetPathName().c_str());
    m_bRunFailed = true;
    m_nGUIState = kStateScanEnded;
    m_nGUISubStep = kStepNone;
    OnScanFinished(doc);
}

void CEngineEventHandler::OnScannerExiting(CTSLDoc& doc)
{
    // An unattended run whose engine went while it worked (a scan, its follow-up, a load)
    // would wait for an end that never comes; that part of the run fails instead. An engine
    // ended on purpose to retry a refused start is not a loss.
    const bool unattended = m_bQuitWhenDone || m_runNextScriptEntry;
    const bool workLost =
        unattended && !doc.RestartsScanOnRecovery() && (doc.IsBusy() || m_nGUIState != kStateNone);
    // Whatever the engine was doing has ended with it, a comparison too.
    if (m_nGUIState == kStateComparing) {
        m_nGUISubStep = kStepNone;
        doc.EndComparison();
    }
    doc.CloseScanStatus();
    m_ui.SetStatusText("Scan error encountered. Preparing to resume...");
    // The engine server may still be on its way out: give it a moment before the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // A failed recovery has already reported itself and asked the port to end the program.
    if (!doc.RecoverScanner() || !workLost)
        return;
    RuntimeError("CMainFrame: the engine server ended during the run of %s", doc.GetPathName().c_str());
    m_ui.SetStatusText("The engine server ended during the scan: the scan and its site map are lost");
    doc.SetScanStatus(CTSLDoc::kReadyToScan);
    m_bRunFailed = true;
    m_nGUIState = kStateScanEnded;
    m_nGUISubStep = kStepNone;
    OnScanFinished(doc);
}
