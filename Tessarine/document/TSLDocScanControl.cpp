// CTSLDoc: starting, continuing and stopping the engine's scans, the scan status with its
// texts, and the command enabling of the scan commands.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "DocumentStrings.h"
#include "EventCodes.h"
#include "HResultText.h"

#include "ProfileSection.h"
#include "VarloRunTime.h"

#include <cstdio>
#include <stdexcept>

namespace {

constexpr std::uint32_t kScanTrace = crGeneral2;
constexpr const char* kProductName = "VARLO Tessarine";
// The engine's report of every problem of the site.
constexpr std::int32_t kAllProblemsReport = 23;

}  // namespace

// States not listed here count as idle, among them kScanInterrupted and kComparisonMap.
// OnScanCheckExternals and OnUpdateScanContinue give up while this is true, so a new status during
// which the engine works has to be added to the list.
bool CTSLDoc::IsBusy() const
{
    switch (m_nScanStatus) {
    case kScanStarting:
    case kScanning:
    case kScanStopping:
    case kLoadingSiteMap:
    case kEngineBusy:
    case kSmartRescanRunning:
        return true;
    default:
        return false;
    }
}

// An interrupted scan does not count as a site map. OnUpdateScanStart therefore stays off in
// kScanInterrupted, while OnUpdateScanContinue may still offer to go on if the engine has links
// left.
bool CTSLDoc::HasSiteMap() const
{
    return m_nScanStatus == kScanComplete || m_nScanStatus == kScanStopped || m_nScanStatus == kSiteMapLoaded ||
           m_nScanStatus == kComparisonMap;
}

void CTSLDoc::OnScanStart()
{
    m_nLevel = 0;
    if (m_ScanParameters.start_URI.empty()) {
        m_ui.MessageBox("Please specify a site root");
        return;
    }
    m_ui.PrepareViewsForScan(m_ScanParameters.start_URI);
    // The service names that EnumWebServices stored belong to the site scanned before, so they are
    // dropped before the new scan is requested.
    m_sWebServices.clear();
    m_sReportRoot.clear();
    ReleaseReporter();
    m_ui.SetStatusText("Scanning.");

    std::string plans;
    if (!m_ScanParameters.WriteXml(plans))
        RuntimeWarning(kScanTrace, "CTSLDoc::OnScanStart: a password of the scan parameters was left out\n");
    // Starting from E_POINTER sends a missing engine client down the same path as a refused call;
    // the other commands below use the same pattern.
    HRESULT status = E_POINTER;
    if (m_pCrandle)
        status = m_pCrandle->call([&](CCrandleProxy& e) { return e.StartScan(plans); });
    if (FAILED(status)) {
        OnScanStartRefused(status);
        return;
    }
    // An accepted start ends the retry, so a refusal of some later scan gets a recovery of its
    // own.
    m_bScanStartRetry = false;
    // Status, change flag and views are set before ShowScanStatus because that call may not return
    // until the status window has ended; anything placed after it could run too late for the scan.
    m_nScanStatus = kScanStarting;
    m_bMapChangedSinceSaved = true;
    m_ui.UpdateAllViews(kHintReloadFromDocument);
    ShowScanStatus("Scanning.", true, true, CScanStatusModel::kModeConnections);
}

void CTSLDoc::OnScanStartRefused(HRESULT status)
{
    // The first refusal ends the engine; its exit notice brings a new engine that starts the
    // scan once more (RecoverScanner). A refusal of that retry, or an engine that will not
    // end, ends the attempt here rather than ending engine after engine.
    const bool engineGone = status == RPC_E_DISCONNECTED;
    // On a first refusal with E_FAIL, the engine is told to end and the method returns.
    // RestartScanAfterRecovery then sets the retry flag, so a second refusal skips this block and
    // reports the failure to the user.
    if (!m_bScanStartRetry) {
        RuntimeWarning(0xFFFFFFFFu, "StartScan Failed, trying to recover\n");  // every category
        m_bSubscribed = false;
        // Set before HaraKiri is sent, so the request is already in place when the engine's exit
        // is handled.
        m_bRestartScanOnRecovery = true;
        // An engine that has already disconnected needs no HaraKiri; passing on the status is
        // enough here.
        if (engineGone) {
            NoteCallStatus(status);
            return;
        }
        // Without a client the result is E_POINTER, which falls through to the final failure
        // below, since no engine exists whose exit could bring a recovery.
        const HRESULT ended = m_pCrandle ? m_pCrandle->call([](CCrandleProxy& e) { return e.HaraKiri(0); }) : E_POINTER;
        if (SUCCEEDED(ended))
            return;
        RuntimeError("CTSLDoc::OnScanStart: the engine refused to end: %s\n", HResultText(ended).c_str());
    }
    // Withdraws the request made above. Left set, it would let a later, unrelated recovery start
    // this scan by itself.
    m_bRestartScanOnRecovery = false;
    m_bScanStartRetry = false;
    RuntimeError("CTSLDoc::OnScanStart: the scan could not start: %s\n", HResultText(status).c_str());
    m_ui.SetStatusText("Scan initialization failed!");
    m_ui.MessageBox(TextWithStatus("Failed to start the scan:\n%s", status));
    NoteCallStatus(status);
    UpdateScanStatus();
    CloseScanStatus();
    // The frame hears of it as of a start the engine reported failed: an unattended run goes
    // on without this scan rather than wait for its end.
    m_ui.PostTask([owner = std::weak_ptr<CTSLDoc*>(m_self), &ui = m_ui] {
        // The task holds just a weak reference, so if m_self has been released by the time it
        // runs, no message is sent.
        if (owner.lock())
            ui.EngineMessage(MessageOfEvent(EVENT_START_FAILED), 0, 0);
    });
}

void CTSLDoc::RestartScanAfterRecovery()
{
    // The request is used up and the retry marked in one step: whatever refuses the next
    // OnScanStart, the attempt ends there instead of asking for one more engine.
    m_bRestartScanOnRecovery = false;
    m_bScanStartRetry = true;
    // Started from the UI queue: the recovery that bound the engine has returned by then.
    std::weak_ptr<CTSLDoc*> owner = m_self;
    m_ui.PostTask([owner] {
        if (auto doc = owner.lock())
            (*doc)->OnScanStart();
    });
}

bool CTSLDoc::ContinueScan()
{
    m_ui.BeginWaitCursor();
    m_ui.PrepareViewsForScan(m_ScanParameters.start_URI);
    m_ui.MarkSitePropertiesStale();
    HRESULT status = E_POINTER;
    if (m_pCrandle)
        status = m_pCrandle->call([](CCrandleProxy& e) { return e.DoContinueScan(); });
    NoteCallStatus(status);
    // S_OK alone means the scan goes on. Another success code, such as S_FALSE, leaves
    // m_nScanStatus as it was and returns false, so OnScanContinue opens no window.
    const bool continued = status == S_OK;
    if (continued)
        m_nScanStatus = kScanning;
    m_ui.EndWaitCursor();
    return continued;
}

void CTSLDoc::OnScanContinue()
{
    // The window waits for the end of the scan: only a scan that goes on gets one.
    if (ContinueScan())
        ShowScanStatus("", true, false, CScanStatusModel::kModeConnections);
}

// False means that the user declined the stop warning, and OnScanStatusAction then puts the window
// back to showing the scan. An engine that fails to stop is logged but still gives true.
bool CTSLDoc::StopScan()
{
    // Without a StopWarning entry in the settings the default 0 applies and the scan stops without
    // a question.
    if (ProfileSection::ForReading("Settings").GetInt("StopWarning", 0) != 0) {
        char question[1024];
        // The text serves as the format and may hold up to two %s, both filled with the product
        // name; the result is cut at 1023 characters.
        std::snprintf(question, sizeof question, DocumentText(IDS_STOP_WARNING).c_str(), kProductName, kProductName);
        if (!m_ui.AskYesNo(question))
            return false;
    }
    // The Scan menu's stop shows in the status window; a Pause or Stop of the window itself
    // has already put its own message there.
    if (m_bScanStatusShown && m_ScanStatus.GetState() == CScanStatusModel::kScanning) {
        m_ScanStatus.SetStatusText("Stopping scan.");
        m_ui.ScanStatusWindowChanged();
    }
    // Set ahead of the call so that IsBusy holds while the request is under way. If the call
    // fails, UpdateScanStatus asks the engine for its own status to take the place of this one.
    m_nScanStatus = kScanStopping;
    HRESULT status = E_POINTER;
    if (m_pCrandle)
        status = m_pCrandle->call([](CCrandleProxy& e) { return e.StopScan(); });
    if (FAILED(status)) {
        RuntimeError("Failed to stop scan:\n%s", HResultText(status).c_str());
        NoteCallStatus(status);
        UpdateScanStatus();
    }
    return true;
}

void CTSLDoc::OnScanCheckExternals()
{
    if (IsBusy())
        return;
    HRESULT status = E_POINTER;
    if (m_pCrandle)
        status = m_pCrandle->call([](CCrandleProxy& e) { return e.VerifyExternals(); });
    if (FAILED(status)) {
        RuntimeError("OnScanCheckExternals() failed with return code %xH", static_cast<unsigned>(status));
        NoteCallStatus(status);
    } else if (status == S_OK) {
        m_nScanStatus = kScanning;
    }
}

bool CTSLDoc::OnUpdateScanStart() const
{
    return !m_ScanParameters.start_URI.empty() && (m_nScanStatus == kReadyToScan || HasSiteMap());
}

// kScanStarting is left out, so stopping is not offered until the status has moved on to
// kScanning.
bool CTSLDoc::OnUpdateScanStop() const
{
    return m_nScanStatus == kScanning || m_nScanStatus == kSmartRescanRunning;
}

// The local tests come first so that the engine is asked only in states where continuing is
// possible. In kScanStopped with 12 links left the command is enabled; with 0 left, or after a
// failed call, it is not.
bool CTSLDoc::OnUpdateScanContinue()
{
    if (IsBusy() || m_nScanStatus == kReadyToScan || m_nScanStatus == kScanComplete || !m_pCrandle)
        return false;
    std::int32_t linksLeft = 0;
    const HRESULT status = m_pCrandle->call([](CCrandleProxy& e) { return e.CanContinueScan(); }, linksLeft);
    NoteCallStatus(status);
    return SUCCEEDED(status) && linksLeft != 0;
}

// Used for the trace in UpdateScanStatus. The states without a case, such as kScanStopping, are
// traced as an empty name.
const char* CTSLDoc::ScanStatusTraceName(int status)
{
    switch (status) {
    case kReadyToScan: return "kReadyToScan";
    case kScanning: return "kScanning";
    case kScanComplete: return "kScanComplete";
    case kScanStopped: return "kScanStopped";
    case kSiteMapLoaded: return "kSiteMapLoaded";
    case kScanInterrupted: return "kScanInterrupted";
    default: return "";
    }
}

// Returns a reference to m_sStatusText, which the next call may overwrite, so callers that keep
// the text must copy it. While scanning, each call also asks the engine for its counts.
const std::string& CTSLDoc::Status()
{
    try {
        unsigned id = 0;
        switch (m_nScanStatus) {
        case kReadyToScan: id = IDS_STATUS_READY; break;
        case kScanStarting: id = IDS_STATUS_STARTING; break;
        case kScanning: {
            std::int32_t stage = 0;
            std::uint32_t done = 0;
            std::uint32_t left = 0;
            if (m_pSiteManager) {
                const HRESULT status =
                    m_pSiteManager->call([](CCrandleProxy& e) { return e.GetScanInfo(); }, stage, done, left);
                NoteCallStatus(status);
                // After a failed call the counts from the last answer or progress message stay in
                // use.
                if (SUCCEEDED(status)) {
                    m_nFilesDone = static_cast<int>(done);
                    m_nFilesLeft = static_cast<int>(left);
                }
            }
            // With 3 files left the text shows done, left and level; with 0 left the scan is at
            // its last links and the text without counts is chosen.
            id = m_nFilesLeft != 0 ? IDS_STATUS_SCANNING : IDS_STATUS_LAST_LINKS;
            break;
        }
        case kScanComplete: id = IDS_STATUS_COMPLETE; break;
        case kScanStopping: id = IDS_STATUS_STOPPING; break;
        case kScanStopped: id = IDS_STATUS_STOPPED; break;
        case kLoadingSiteMap: id = IDS_STATUS_LOADING_MAP; break;
        case kSiteMapLoaded: id = IDS_STATUS_MAP_LOADED; break;
        case kScanInterrupted: id = IDS_STATUS_INTERRUPTED; break;
        case kEngineBusy: id = IDS_STATUS_BUSY; break;
        case kComparisonMap: id = IDS_COMPARISON_MAP; break;
        default: return m_sStatusText;  // a smart rescan keeps the text it had
        }
        const std::string format = DocumentText(id);
        if (format.empty()) {
            RuntimeTrace(kScanTrace, "CTSLDoc::Status(): no text %u\n", id);
            return m_sStatusText;
        }
        char text[1024];
        // Two texts are used as formats with arguments of their own. The rest are printed through
        // "%s", so a percent sign in them appears as it is.
        if (id == IDS_STATUS_SCANNING)
            std::snprintf(text, sizeof text, format.c_str(), m_nFilesDone, m_nFilesLeft, m_nLevel);
        else if (id == IDS_STATUS_MAP_LOADED)
            std::snprintf(text, sizeof text, format.c_str(), m_sSiteMapPath.c_str());
        else
            std::snprintf(text, sizeof text, "%s", format.c_str());
        m_sStatusText = text;
    } catch (const std::exception&) {
        RuntimeError("Unknown exception thrown in CTSLDoc::Status()");
        m_sStatusText.clear();
    }
    return m_sStatusText;
}

bool CTSLDoc::OnFileSave()
{
    if (IsUntitledSiteMap()) {
        // Naming the map is the Save As dialog's: without a name nothing is stored.
        RuntimeTrace(kScanTrace, "CTSLDoc::OnFileSave: the site map has no name yet\n");
        return false;
    }
    HRESULT status = E_POINTER;
    if (m_pCrandle)
        status = m_pCrandle->call([&](CCrandleProxy& e) { return e.StoreSiteMap(BusFilePath(m_sSiteMapPath)); });
    if (FAILED(status)) {
        // A failed save leaves m_bMapChangedSinceSaved alone, so a changed map still counts as
        // unsaved.
        Fatal(TextWithStatus("Failed to save site map:\n%s", status));
        NoteCallStatus(status);
        return false;
    }
    m_bMapChangedSinceSaved = false;
    ShowScanStatus("Saving site map", true, false, CScanStatusModel::kModeStage);
    return true;
}

// Doubt counts as a problem: no site manager or a failed call gives true. False needs an answer
// from the engine that the report has 0 items.
bool CTSLDoc::HasProblems()
{
    if (!m_pSiteManager)
        return true;
    // The report has to be selected first, because NumberOfItemsReported takes no report number
    // and counts the selected one.
    HRESULT status = m_pSiteManager->call([](CCrandleProxy& e) { return e.SelectReport(kAllProblemsReport); });
    std::int32_t items = 0;
    if (SUCCEEDED(status))
        status = m_pSiteManager->call([](CCrandleProxy& e) { return e.NumberOfItemsReported(); }, items);
    NoteCallStatus(status);
    return FAILED(status) || items != 0;
}
