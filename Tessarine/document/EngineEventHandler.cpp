#include "EngineEventHandler.h"

#include "EventCodes.h"
#include "IDocumentUi.h"
#include "TSLDoc.h"

#include <chrono>
#include <thread>

namespace {

constexpr int kStatusScanning = 2;
constexpr int kStatusComplete = 3;

}  // namespace

bool CEngineEventHandler::Handle(CTSLDoc& doc, std::uint32_t message, std::uint32_t, std::uint32_t)
{
    doc.ScanStatusOnEngineEvent(message);
    if (message == kScannerExitingMessage || message == MessageOfEvent(EVENT_ENGINE_ENDS)) {
        OnScannerExiting(doc);
    } else if (message == MessageOfEvent(EVENT_SCAN_STARTED) || message == MessageOfEvent(EVENT_RESCAN_REFETCH)) {
        doc.SetScanStatus(kStatusScanning);
    } else if (message == MessageOfEvent(EVENT_RESCAN_ENDED)) {
        doc.SetScanStatus(kStatusComplete);
        m_ui.UpdateAllViews(kHintReloadFromDocument);
    } else if (message == MessageOfEvent(EVENT_LEVEL_REACHED)) {
        doc.RaiseLevel();
    } else if (message == MessageOfEvent(EVENT_ASYNC_OPERATION_DONE)) {
        OnOperationComplete(doc, true);
    } else if (message == MessageOfEvent(EVENT_ASYNC_OPERATION_FAILED)) {
        OnOperationComplete(doc, false);
    } else {
        return false;
    }
    return true;
}

void CEngineEventHandler::OnScannerExiting(CTSLDoc& doc)
{
    m_ui.SetStatusText("Scan error encountered. Preparing to resume...");
    // The engine server may still be on its way out: give it a moment before the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // A failed recovery has already reported itself and asked the port to end the program.
    doc.RecoverScanner();
}

void CEngineEventHandler::OnOperationComplete(CTSLDoc& doc, bool success)
{
    if (m_nGUIState != kStateLoadingMap)
        return;
    m_nGUIState = kStateNone;
    if (success) {
        doc.OnSiteMapLoaded();
        return;
    }
    const char* text = "Corrupt site map. Failed to load it.";
    m_ui.MessageBox(text);
    m_ui.SetStatusText(text);
}
