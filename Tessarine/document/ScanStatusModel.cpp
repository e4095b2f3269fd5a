/*
 * Runs the state machine behind the scan window. Progress messages pass through Apply() to one of
 * four update methods, which change the texts, rows or bar as far as the current state permits.
 * Pause() and Stop() only move to a waiting state and return a request for the document;
 * OnScanStopped() or StopDeclined() later settles it. Visible changes raise the revision, which
 * CRefreshThrottle compares with the last one drawn.
 */
#include "ScanStatusModel.h"

void CScanStatusModel::Open()
{
    m_bAnimating = false;
    m_nState = kScanning;
    UpdateButtons();
    if (!m_sOpeningText.empty())
        m_sStatusLine = m_sOpeningText;
    m_bShrunk = m_nMode == kModeStage;
    Changed();
}

void CScanStatusModel::Apply(const TScanProgress& progress)
{
    const CProgressDetails& d = progress.details;
    switch (progress.kind) {
    case 1: ShowCounts(d.m_sLevel, d.m_sDone, d.m_sRemaining); break;
    case 2: UpdateConnection(d.m_sThread, d.m_sUrl, ConnectionStageText(d.m_sState)); break;
    case 3: ShowStage(d.m_sMessage, d.m_nStartMark, d.m_nPercent); break;
    case 4: ShowMessage(d.m_sStatusText); break;
    default: break;
    }
}

void CScanStatusModel::ShowCounts(const std::string& level, const std::string& done, const std::string& toDo)
{
    // Counts may still arrive after a button press; they must not overwrite "Stopping Scan" or
    // "Pausing Scan" in the status line.
    if (m_nState == kStopping || m_nState == kPausing || m_nState == kClosed)
        return;
    m_sStatusLine = "Status: Scanning Done: " + done + " To Do: " + toDo + "  Level:" + level;
    Changed();
}

void CScanStatusModel::UpdateConnection(const std::string& id, const std::string& url, const std::string& stageText)
{
    // A connection message brings the window back from the stage layout to the full-size list.
    if (m_nMode != kModeConnections) {
        StartAnimation();
        m_nMode = kModeConnections;
        m_bShrunk = false;
    }
    const auto found = m_Connections.find(id);
    if (found == m_Connections.end()) {
        // After ResetConnections() the numbers restart while old rows remain, so new rows go in
        // above them: with three old rows, the first new id becomes row 0 and the next row 1. The
        // stored number thus equals the row's index in m_Rows, which the update branch below
        // relies on.
        const std::size_t row = m_nNextRow++;
        const std::size_t at = row < m_Rows.size() ? row : m_Rows.size();
        m_Rows.insert(m_Rows.begin() + static_cast<std::ptrdiff_t>(at), Row{std::to_string(row), url, stageText});
        m_Connections.emplace(id, row);
    } else if (m_nState != kClosed && found->second < m_Rows.size()) {
        m_Rows[found->second].file = url;
        m_Rows[found->second].state = stageText;
    }
    Changed();
}

void CScanStatusModel::ShowStage(const std::string& stage, int reset, int percent)
{
    StartAnimation();
    if (m_nMode != kModeStage) {
        // While a stop or pause is pending the layout is not switched, so the window keeps showing
        // that message.
        if (m_nState == kStopping || m_nState == kPausing) {
            Changed();
            return;
        }
        m_nMode = kModeStage;
        if (m_nState != kClosed)
            m_sStatusLine = stage;
        m_sStageText = "Stage: " + stage;
        m_bShrunk = true;
    } else if (m_nState != kClosed) {
        m_sStageText = "Stage: " + stage;
        // The reset comes before the percentage, so a message with both and 40 percent ends at 40.
        // A percentage of 0 means no new position and leaves the bar alone.
        if (reset != 0)
            m_nBarPosition = 0;
        if (percent != 0)
            m_nBarPosition = percent;
    }
    Changed();
}

void CScanStatusModel::ShowMessage(const std::string& text)
{
    if (m_nState == kClosed)
        return;
    StartAnimation();
    m_sStatusLine = text;
    Changed();
}

void CScanStatusModel::SetStatusText(const std::string& text)
{
    m_sStatusLine = text;
    Changed();
}

void CScanStatusModel::ResetConnections()
{
    m_Connections.clear();
    m_nNextRow = 0;
}

CScanStatusModel::Action CScanStatusModel::Pause()
{
    if (m_nState != kScanning)
        return Action::kNone;
    // The new state must be set before UpdateButtons(), which derives the buttons from it. Pausing
    // disables all three, so no second request can be made until the engine answers.
    m_nState = kPausing;
    ShowMessage("Pausing Scan");
    UpdateButtons();
    return Action::kStopScan;
}

CScanStatusModel::Action CScanStatusModel::Stop()
{
    if (m_nState == kScanning) {
        m_nState = kStopping;
        ShowMessage("Stopping Scan");
        UpdateButtons();
        return Action::kStopScan;
    }
    // A paused scan has already stopped and no further stop report is awaited, so the window can
    // end at once.
    if (m_nState == kPaused)
        return Action::kEndWindow;
    return Action::kNone;
}

CScanStatusModel::Action CScanStatusModel::Resume()
{
    if (m_nState != kPaused)
        return Action::kNone;
    m_nState = kScanning;
    StartAnimation();
    UpdateButtons();
    return Action::kContinueScan;
}

void CScanStatusModel::StopDeclined()
{
    // Only a pending request can be declined; a late call in another state must not restart a
    // paused or closed window.
    if (m_nState != kPausing && m_nState != kStopping)
        return;
    m_nState = kScanning;
    ShowMessage("");
    UpdateButtons();
}

bool CScanStatusModel::OnScanStopped()
{
    // The same report ends a finished scan, a stop and a pause, and the state tells them apart.
    // Scanning or stopping closes the window; pausing keeps it open for Resume().
    if (m_nState == kScanning || m_nState == kStopping) {
        m_nState = kClosed;
        Changed();
        return true;
    }
    if (m_nState == kPausing) {
        m_bAnimating = false;
        m_nState = kPaused;
        ShowMessage("Scan paused.");
        UpdateButtons();
    }
    return false;
}

void CScanStatusModel::Closed()
{
    m_nState = kClosed;
    m_bAnimating = false;
    Changed();
}

void CScanStatusModel::UpdateButtons()
{
    switch (m_nState) {
    case kScanning: m_bResume = false; m_bPause = true; m_bStop = true; break;
    case kStopping:
    case kPausing: m_bResume = false; m_bPause = false; m_bStop = false; break;
    case kPaused: m_bResume = true; m_bPause = false; m_bStop = true; break;
    default: return;  // closed: the buttons stay as they are
    }
    Changed();
}

void CScanStatusModel::StartAnimation()
{
    if (!m_bAnimating) {
        m_bAnimating = true;
        Changed();
    }
}

bool CRefreshThrottle::Due(std::uint64_t revision, Clock::time_point now)
{
    // The first call is due at once. After that, with the 250 ms default, a change 100 ms after a
    // draw returns false without being recorded, so it still differs from m_nDrawn at a later tick
    // and is drawn then.
    if (m_bEverDrawn && (revision == m_nDrawn || now - m_lastDraw < m_interval))
        return false;
    Drawn(revision, now);
    return true;
}

// Also restarts the interval, so a draw made outside Due() delays the next throttled one.
void CRefreshThrottle::Drawn(std::uint64_t revision, Clock::time_point now)
{
    m_bEverDrawn = true;
    m_nDrawn = revision;
    m_lastDraw = now;
}
