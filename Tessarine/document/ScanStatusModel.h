#pragma once

// What the scan status window shows and the state it is in, without a window: the status
// line, the connection list (one row per engine connection, numbered by arrival), the stage
// text and progress bar of the stage layout, the animation, the window state that decides
// the buttons, and a revision that grows with every visible change. The desktop's window
// draws it, at most a few times a second however fast the engine reports (see
// CRefreshThrottle); the document feeds it the engine's progress messages.

#include "ScanProgress.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CScanStatusModel {
public:
    enum Mode : int { kModeConnections = 0, kModeStage = 1 };
    enum State : int { kScanning = 0, kStopping = 1, kPausing = 2, kPaused = 3, kClosed = 4 };
    // What a button press asks of the document.
    enum class Action { kNone, kStopScan, kContinueScan, kEndWindow };

    struct Row {
        std::string connection;  // the row's number in decimal
        std::string file;
        std::string state;
    };

    // The window opens (its initialisation): state scanning, the opening text in the status
    // line when it is not empty, the layout of the display mode.
    void Open();
    void SetOpeningText(const std::string& text) { m_sOpeningText = text; }
    const std::string& GetOpeningText() const { return m_sOpeningText; }
    void SetMode(int mode) { m_nMode = mode; }

    // The four progress updates.
    void Apply(const TScanProgress& progress);
    void ShowCounts(const std::string& level, const std::string& done, const std::string& toDo);
    void UpdateConnection(const std::string& id, const std::string& url, const std::string& stageText);
    void ShowStage(const std::string& stage, int reset, int percent);
    void ShowMessage(const std::string& text);
    // The status line, whatever the state.
    void SetStatusText(const std::string& text);
    // Row numbering restarts at 0; the rows already listed stay.
    void ResetConnections();

    // The buttons: what each asks of the document.
    Action Pause();
    Action Stop();  // also Escape and the close box
    Action Resume();
    // The stop a button asked for was declined: scanning again.
    void StopDeclined();
    // The engine's work stopped or ended: true when the window is to close.
    bool OnScanStopped();
    // The window ended, however (the modal loop returned).
    void Closed();

    int GetMode() const { return m_nMode; }
    int GetState() const { return m_nState; }
    bool IsShrunk() const { return m_bShrunk; }
    bool IsAnimating() const { return m_bAnimating; }
    const std::string& GetStatusLine() const { return m_sStatusLine; }
    const std::string& GetStageText() const { return m_sStageText; }
    int GetBarPosition() const { return m_nBarPosition; }
    const std::vector<Row>& GetRows() const { return m_Rows; }
    bool ResumeEnabled() const { return m_bResume; }
    bool PauseEnabled() const { return m_bPause; }
    bool StopEnabled() const { return m_bStop; }
    // Grows with every change the window shows.
    std::uint64_t Revision() const { return m_nRevision; }

private:
    void UpdateButtons();
    void StartAnimation();
    void Changed() { ++m_nRevision; }

    std::string m_sOpeningText;
    int m_nMode = kModeConnections;
    int m_nState = kScanning;
    bool m_bShrunk = false;
    bool m_bAnimating = false;
    std::string m_sStatusLine;
    std::string m_sStageText;
    int m_nBarPosition = 0;
    std::vector<Row> m_Rows;
    std::map<std::string, std::size_t> m_Connections;  // "I" -> row number
    std::size_t m_nNextRow = 0;
    bool m_bResume = false;
    bool m_bPause = true;
    bool m_bStop = true;
    std::uint64_t m_nRevision = 0;
};

// Lets a window redraw a changing model at most once per interval: a change that comes
// sooner waits for the next tick, and the last change is never lost.
class CRefreshThrottle {
public:
    using Clock = std::chrono::steady_clock;
    explicit CRefreshThrottle(std::chrono::milliseconds interval = std::chrono::milliseconds(250))
        : m_interval(interval)
    {
    }

    // True when the window should draw the revision now (it then counts as drawn).
    bool Due(std::uint64_t revision, Clock::time_point now);
    // The window drew the revision outside the throttle (opening, a button).
    void Drawn(std::uint64_t revision, Clock::time_point now);

private:
    std::chrono::milliseconds m_interval;
    std::uint64_t m_nDrawn = 0;
    bool m_bEverDrawn = false;
    Clock::time_point m_lastDraw{};
};
