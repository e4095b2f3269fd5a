#include "MonitorTimers.h"

#include "ActiveTask.h"
#include "ActiveTaskArray.h"
#include "EventLog.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <mutex>

int ResultImage(int result)
{
    switch (result) {
    case kResultSuccess:
    case kResultLogsMissing: return 2;
    case kResultWarning:
    case kResultTimeout:
    case kResultConnectionLost: return 3;
    case kResultUnreachable:
    case kResultNoBaseline:
    case kResultNoComparison:
    case kResultNoReportFolder:
    case kResultLogToolFailed:
    case kResultLogToolNotStarted:
    case kResultLogAlreadyRunning:
    case kResultLaunchFailed:
    case kResultNoCrashFile:
    case kResultResumeFailed:
    case kResultRecoveryNotLoaded: return 1;
    default: return 0;
    }
}

CMonitorTimers::CMonitorTimers(const MonitorClock& clock, CActiveTaskArray& tasks)
    : m_clock(clock), m_tasks(tasks), m_activate([this](CScheduleInfo* event) { m_tasks.Request(event); })
{
}

void CMonitorTimers::ScheduleNextEvent()
{
    RuntimeTrace(crGeneral1, "ScheduleNextEvent()\n");
    const std::optional<std::int64_t> previous = m_due;
    const std::uint32_t previousId = m_dueEventId;
    m_due.reset();
    std::uint32_t id = 0;
    const std::int64_t now = m_clock.Now();
    const std::int64_t next = FindNextDueEvent(now, &id);
    if (next == 0)
        return;
    // The same due event armed again (after a task ended, say) keeps the moment it was first
    // armed, so that a late wake-up for it still counts as late.
    if (previous != next || previousId != id)
        m_armedAt = now;
    m_due = next;
    m_dueEventId = id;
}

bool CMonitorTimers::SkipOffTime(CScheduleInfo& event, std::int64_t now)
{
    const std::int64_t due = event.m_tNextRun;
    const std::int64_t late = now - due;
    // A wake-up is late by the time since the event's time, or, when the controller came to
    // the event only after its time (earlier due events kept it busy), since it came to it:
    // events that queue behind others run in turn.
    const std::int64_t waited = now - std::max(due, m_armedAt);
    if (late < 0) {
        // Not yet due (the clock was set back since the timer was armed): the timer waits for
        // the time again, so the event never starts before it and never twice for it.
        RuntimeTrace(crGeneral1, "Task %lx: woken %lld seconds before its time\n",
                     static_cast<unsigned long>(event.m_dwEventId), static_cast<long long>(-late));
        ScheduleNextEvent();
        return true;
    }
    if (waited <= kDueTolerance)
        return false;
    if (event.m_nScheduleKind == kScheduleOnce) {
        // Its only time has passed: it runs now rather than never.
        AppendEventLog(event.m_dwEventId,
                       JoinEventLogFields({FormatEventTime(now),
                                           "Started " + std::to_string(late) + " seconds late (due at " +
                                               FormatEventTime(due) + ")",
                                           event.GetTypeName(), event.m_strName}));
        return false;
    }
    RuntimeTrace(crGeneral1, "Task %lx: due at %lld, woken at %lld: not started\n",
                 static_cast<unsigned long>(event.m_dwEventId), static_cast<long long>(due),
                 static_cast<long long>(now));
    AppendEventLog(event.m_dwEventId,
                   JoinEventLogFields({FormatEventTime(now),
                                       "Skipped: the monitor woke " + std::to_string(late) + " seconds late (due at " +
                                           FormatEventTime(due) + ")",
                                       event.GetTypeName(), event.m_strName}));
    event.m_tNextRun = 0;
    ScheduleNextEvent();
    return true;
}

void CMonitorTimers::OnDueTimer()
{
    RuntimeTrace(crGeneral1, "OnDueTimer()\n");
    if (!m_due)
        return;
    m_due.reset();
    const std::int64_t now = m_clock.Now();
    CScheduleInfo* event = FindEvent(m_dueEventId);
    if (!event || event->m_tNextRun == 0) {
        // Deleted or disabled since the timer was armed.
        RuntimeTrace(crGeneral1, "Task %lx not found\n", static_cast<unsigned long>(m_dueEventId));
        ScheduleNextEvent();
        return;
    }
    if (SkipOffTime(*event, now))
        return;
    // This occurrence is consumed whatever follows.
    event->ComputeNextRun(now);
    if (CActiveTask* task = m_tasks.FindTask(event->m_dwEventId); task && task->Kind() == kTaskRun) {
        RuntimeTrace(crGeneral1, "Task %lx not started because previous instance is still running\n",
                     static_cast<unsigned long>(event->m_dwEventId));
        ScheduleNextEvent();
        return;
    }
    m_activate(event);
    ScheduleNextEvent();
}

void CMonitorTimers::OnStatusTick()
{
    for (CActiveTask* task : m_tasks.RunningTasks())
        task->Tick();
    m_tasks.ReapFinishedTasks();
    for (const auto& event : g_eventList) {
        // A successor whose predecessor is gone is due never.
        if (event->m_nScheduleKind == kScheduleAfter && !FindEvent(static_cast<std::uint32_t>(event->m_tStart))) {
            event->m_nScheduleKind = kScheduleNone;
            event->m_tNextRun = 0;
        }
        if (m_windowVisible) {
            // The user now sees the list.
            std::lock_guard lock(event->m_csLock);
            event->m_bUnseenFailure = 0;
            event->m_bTimesShown = 1;
        }
    }
    UpdateStatus();
    if (m_tickObserver)
        m_tickObserver();
}

void CMonitorTimers::UpdateStatus()
{
    const std::vector<CActiveTask*> running = m_tasks.RunningTasks();
    const auto runsItself = [&](std::uint32_t id) {
        return std::any_of(running.begin(), running.end(),
                           [&](CActiveTask* task) { return task->Kind() == kTaskRun && task->Id() == id; });
    };
    const bool unseenFailure = std::any_of(g_eventList.begin(), g_eventList.end(), [](const auto& event) {
        std::lock_guard lock(event->m_csLock);
        return event->m_bUnseenFailure != 0;
    });
    const bool anyRun =
        std::any_of(running.begin(), running.end(), [](CActiveTask* task) { return task->Kind() == kTaskRun; });
    if (anyRun) {
        m_status.trayPicture = (unseenFailure ? kTrayRunningFailure : kTrayRunning)[m_trayFrame];
        m_trayFrame = (m_trayFrame + 1) % 10;
    } else {
        m_status.trayPicture = unseenFailure ? kTrayIdleFailure : kTrayIdle;
    }

    m_status.rowImages.resize(g_eventList.size(), 0);
    std::size_t row = 0;
    for (const auto& event : g_eventList) {
        int& image = m_status.rowImages[row++];
        if (runsItself(event->m_dwEventId)) {
            if (image <= 4) {
                image = 5;
                m_rowAnimation = true;
            } else if (image == 8) {
                image = 4;
                m_rowAnimation = false;
            } else {
                image = m_rowAnimation ? image + 1 : 4;
            }
        } else {
            std::lock_guard lock(event->m_csLock);
            image = ResultImage(event->m_nResult);
        }
    }
}
