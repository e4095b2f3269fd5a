/*
 * Builds the window's copy of the event list by joining each event's own data with the timers'
 * task state and the commands' resume state. Rows follow the order of g_eventList, and the
 * position serves as the key into the status images and the resume test.
 */
#include "MonitorSnapshot.h"

#include "ActiveTask.h"
#include "ActiveTaskArray.h"
#include "Dialup.h"
#include "MonitorCommands.h"
#include "MonitorTimers.h"
#include "ScheduleInfo.h"

MonitorSnapshot TakeMonitorSnapshot(CMonitorTimers& timers, const CMonitorCommands& commands)
{
    MonitorSnapshot snapshot;
    const MonitorStatus& status = timers.Status();
    snapshot.trayPicture = status.trayPicture;
    std::size_t index = 0;
    for (const auto& event : g_eventList) {
        // Held for the whole pass of the loop, so the cells, result and flags of a row come from
        // one state of the event.
        std::lock_guard lock(event->m_csLock);
        MonitorRow row = MonitorRow::Of(index, *event);
        // The image list can be shorter than the event list; such a row takes the image of its
        // last result.
        row.image = index < status.rowImages.size() ? status.rowImages[index] : ResultImage(event->m_nResult);
        for (const CActiveTask* task : timers.Tasks().RunningTasks()) {
            if (task->Id() == event->m_dwEventId && task->Kind() == 0)
                row.running = true;
        }
        row.waitingForDialup = timers.Tasks().IsWaiting(event.get());
        if (row.waitingForDialup)
            row.dialupState = LastDialupStateText();
        row.canResume = commands.CanResumeScan(index);
        snapshot.rows.push_back(std::move(row));
        ++index;
    }
    return snapshot;
}
