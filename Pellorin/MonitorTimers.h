#pragma once

// The monitor's time-driven work, run by the controller's thread: the due event (one timer
// at the absolute wall-clock time of the earliest next run) and the status tick (five times a
// second: finished tasks are removed, successors whose predecessor is gone lose their
// schedule, and the row and tray pictures are worked out for the window).
//
// A due event starts at its time or up to 60 seconds after it. A later wake-up (a
// suspension, a clock set forward, a loaded machine) starts nothing and schedules the event's
// next regular time, with a line in the event log; an event that runs once is started on
// such a late wake-up all the same, since it has no later time. A wake-up before the time (the
// clock set back) waits for the time. Events whose times pass while earlier due events are
// being started run in turn: their wait counts from the moment the controller comes to them.

#include "MonitorClock.h"
#include "ScheduleInfo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CActiveTaskArray;

// Tray pictures (icon resources): idle, idle with an unseen failure, and the ten frames of
// the running animation without and with an unseen failure.
inline constexpr int kTrayIdle = 5021;
inline constexpr int kTrayIdleFailure = 5066;
inline constexpr int kTrayRunning[10] = {5027, 5023, 5029, 5023, 5027, 5030, 5023, 5030, 5029, 5023};
inline constexpr int kTrayRunningFailure[10] = {5057, 5061, 5059, 5061, 5057, 5064, 5061, 5064, 5059, 5061};

// The row image of a result: 0 none or not completed, 1 failure, 2 success, 3 warning.
int ResultImage(int result);

// What the window shows after a status tick.
struct MonitorStatus {
    int trayPicture = kTrayIdle;
    // One image per event in list order: ResultImage, or 4 to 8 while the event runs.
    std::vector<int> rowImages;
};

class CMonitorTimers {
public:
    // How late after its time a due event may start.
    static constexpr std::int64_t kDueTolerance = 60;

    CMonitorTimers(const MonitorClock& clock, CActiveTaskArray& tasks);

    // How an event is started; the task set's Request unless replaced.
    void SetActivation(std::function<void(CScheduleInfo*)> activate) { m_activate = std::move(activate); }
    // Whether a window shows the list: only then are unseen failures taken as seen.
    void SetWindowVisible(bool visible) { m_windowVisible = visible; }
    // Work at the end of every status tick (the window's redraw, the headless program's
    // lines).
    void SetTickObserver(std::function<void()> observer) { m_tickObserver = std::move(observer); }

    // Finds the earliest next run over the events and arms the due time for it.
    void ScheduleNextEvent();
    // The armed due time (seconds since 1970) and its event; empty when nothing is due.
    std::optional<std::int64_t> DueTime() const { return m_due; }
    std::uint32_t DueEventId() const { return m_dueEventId; }

    // The due time has come (or the controller woke for it).
    void OnDueTimer();
    // The status tick.
    void OnStatusTick();
    const MonitorStatus& Status() const { return m_status; }

    const MonitorClock& Clock() const { return m_clock; }
    CActiveTaskArray& Tasks() { return m_tasks; }

private:
    // Skips a due time that has not come or passed too long ago; false when the event is to
    // start.
    bool SkipOffTime(CScheduleInfo& event, std::int64_t now);
    void UpdateStatus();

    const MonitorClock& m_clock;
    CActiveTaskArray& m_tasks;
    std::function<void(CScheduleInfo*)> m_activate;
    std::function<void()> m_tickObserver;
    std::optional<std::int64_t> m_due;
    std::uint32_t m_dueEventId = 0;
    // When the due time was armed for the due event.
    std::int64_t m_armedAt = 0;
    bool m_windowVisible = false;
    MonitorStatus m_status;
    int m_trayFrame = 0;
    bool m_rowAnimation = false;
};
