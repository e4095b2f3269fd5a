#pragma once

// What the main frame does with the engine's events, as far as it needs no window: the scan
// status the events set, the follow-up of a scan's end (saving the site map, the report,
// the end of an unattended run), the engine-exit notice (the engine shut down or was lost:
// the document binds a new engine), the end of a site-map load and of the other operations
// the engine completes asynchronously. The console form runs it as its frame; the desktop's
// frame hands it the same messages.

#include <cstdint>
#include <functional>

class CTSLDoc;
class IDocumentUi;

// Exit code of an unattended run that failed: its scan plan or script could not be opened, a
// site map could not be saved, or it ended on a fatal error. 0 and 1 are the results of an
// unattended run ("ratcodes"), so a failure gets a code of its own.
inline constexpr int kUnattendedFailureExitCode = 3;

class CEngineEventHandler {
public:
    // What the frame waits for.
    enum GUIState : int {
        kStateNone = 0,
        kStateScanEnded = 1,
        kStateLoadingMap = 2,
        kStateRefreshingLinks = 4,
        kStateComparing = 5,
        kStateRereadingPage = 6,
    };
    // The steps of the follow-up after a scan (in state 5: before the store, storing).
    enum ScanEndStep : int { kStepNone = 0, kStepSavingMap = 1, kStepReport = 2 };

    explicit CEngineEventHandler(IDocumentUi& ui) : m_ui(ui) {}

    int GetGUIState() const { return m_nGUIState; }
    void SetGUIState(int state) { m_nGUIState = state; }
    int GetGUISubStep() const { return m_nGUISubStep; }
    // An unattended run ends after its scan's follow-up; with exit codes its code tells
    // whether the site has problems (0) or none (1).
    void SetQuitWhenDone(bool quit, bool exitCodes)
    {
        m_bQuitWhenDone = quit;
        m_bExitCodes = exitCodes;
    }
    // The start-up script's next entry, started after each scan's follow-up; it answers false
    // when none is left.
    void SetScriptRunner(std::function<bool()> runNext) { m_runNextScriptEntry = std::move(runNext); }
    // A part of an unattended run failed (traced by the caller): the run goes on and ends
    // with kUnattendedFailureExitCode.
    void NoteRunFailure() { m_bRunFailed = true; }
    bool RunFailed() const { return m_bRunFailed; }

    // Acts on one engine message for the document; false for a message it leaves alone.
    bool Handle(CTSLDoc& doc, std::uint32_t message, std::uint32_t param1, std::uint32_t param2);
    // The engine ended: tells the user, waits a second and binds a new engine.
    void OnScannerExiting(CTSLDoc& doc);
    // The engine finished the operation the frame waits for.
    void OnOperationComplete(CTSLDoc& doc, bool success);
    // The report step after a scan, and the last step.
    void GenerateReportAfterScan(CTSLDoc& doc);
    void OnScanFinished(CTSLDoc& doc);

private:
    // The crawl completed or stopped (events 9 and 10).
    void OnScanEnded(CTSLDoc& doc, const char* trace);
    // State 1: the follow-up after a scan.
    void ContinueAfterScan(CTSLDoc& doc);
    // State 5: a comparison scan's map is stored, then the next phase; a failed store ends
    // the comparison.
    void ContinueComparison(CTSLDoc& doc, bool success);
    // States 4 and 6: the views follow the engine's changed map.
    void RefreshAfterChange(CTSLDoc& doc, int hint);

    IDocumentUi& m_ui;
    int m_nGUIState = kStateNone;
    int m_nGUISubStep = kStepNone;
    // The scan's start failed or was cancelled (events 1 and 2).
    void OnScanNotStarted(CTSLDoc& doc);
    // A failed store of the site map after a scan: traced as an error; the follow-up goes on.
    void OnSiteMapNotSaved(CTSLDoc& doc);

    bool m_bQuitWhenDone = false;
    bool m_bExitCodes = false;
    bool m_bRunFailed = false;
    std::function<bool()> m_runNextScriptEntry;
};
