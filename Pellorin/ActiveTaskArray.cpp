/*
 * Decides when a scheduled event becomes a running task and when that task is deleted. A request
 * goes straight to activate or, with dial-up in use, through QueueActivation, which takes a use of
 * the connection and may park the event until dialling ends. After a successful dial,
 * DiallingEnded only moves the parked events to m_handedOver, and the next ReapFinishedTasks turns
 * them into tasks. An adopted task has no owning pointer; the tick, DeleteTask or the destructor
 * deletes it.
 */
#include "ActiveTaskArray.h"

#include "ActiveTask.h"
#include "MonitorSettings.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <ctime>
#include <exception>

CActiveTaskArray g_activeTasks;

void ReapFinishedTasks()
{
    g_activeTasks.ReapFinishedTasks();
}

CActiveTaskArray::CActiveTaskArray() = default;

CActiveTaskArray::~CActiveTaskArray()
{
    m_bClosing = true;
    // Each round reads the list afresh, since a deletion may change it, and lets go of
    // m_runningLock before the delete: a task leaves the set through Unregister, which takes that
    // same non-recursive lock.
    while (true) {
        CActiveTask* last = nullptr;
        {
            std::lock_guard lock(m_runningLock);
            if (m_running.empty())
                break;
            last = m_running.back();
        }
        delete last;
    }
}

void CActiveTaskArray::SetConnectionStarter(ConnectionStarter* starter)
{
    std::lock_guard lock(m_sessionLock);
    m_starter = starter;
}

void CActiveTaskArray::SetEngineTaskFactory(TaskFactory factory)
{
    m_engineTasks = std::move(factory);
}

bool CActiveTaskArray::UseDialup() const
{
    return MonitorProfileInt(kMonitorSettingsSection, "UseDialup", 0) != 0;
}

void CActiveTaskArray::Request(CScheduleInfo* event)
{
    if (UseDialup())
        QueueActivation(event);
    else
        activate(event);
}

void CActiveTaskArray::activate(CScheduleInfo* event)
{
    std::unique_ptr<CActiveTask> task;
    try {
        switch (event->m_nEventType) {
        case kEventCheckServer:
            task = std::make_unique<CCheckAliveTask>(*this, event);
            break;
        case kEventAnalyzeLogs:
            task = std::make_unique<CGetLogsTask>(*this, event);
            break;
        case kEventLaunch:
            task = std::make_unique<CLaunchAppTask>(*this, event);
            break;
        case kEventAnalyzeSite:
        case kEventCompareSites:
        case kEventCrashRecovery:
            if (m_engineTasks)
                task = m_engineTasks(*this, *event);
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        // A task that threw while being made has already left the running set.
        RuntimeTrace(crGeneral1, "File: %s, Line: %d\n", __FILE__, __LINE__);
        RuntimeTrace(crGeneral1, "CActiveTaskArray::activate--Exception Thrown: %s\n", error.what());
        return;
    }
    if (task)
        Adopt(std::move(task));
}

void CActiveTaskArray::Adopt(std::unique_ptr<CActiveTask> task)
{
    task->m_bStarted = true;
    task.release();  // the set's rules delete it from now on
}

void CActiveTaskArray::QueueActivation(CScheduleInfo* event)
{
    // The use is taken before m_stateLock because AddDialupUser takes m_sessionLock, which comes
    // first in the lock order, and because the first use is what starts dialling.
    AddDialupUser();
    bool online = false;
    {
        // The test of the online flag and the append are one step, so a flush by the
        // connection either finds the event in the queue or the event is activated here.
        std::lock_guard lock(m_stateLock);
        online = m_bOnline == 1;
        if (!online)
            m_waitingQueue.push_back(event);
    }
    if (online)
        activate(event);
}

void CActiveTaskArray::DiallingEnded(bool connected)
{
    // The flag goes up before the flush. In the reverse order, an event appended between the two
    // steps would have missed the flush and stay in the queue.
    if (connected) {
        std::lock_guard lock(m_stateLock);
        m_bOnline = 1;
    }
    FlushQueue(connected ? 1 : 0);
}

void CActiveTaskArray::FlushQueue(int online)
{
    std::vector<CScheduleInfo*> waiting;
    {
        std::lock_guard lock(m_stateLock);
        waiting.swap(m_waitingQueue);
        if (online == 1) {
            m_handedOver.insert(m_handedOver.end(), waiting.begin(), waiting.end());
            return;
        }
    }
    // Runs without m_stateLock, since ReleaseDialupUser takes m_sessionLock and then m_stateLock
    // itself. Each queued event holds one use: with three waiting and no other users the count
    // falls 3, 2, 1, 0 and the last release hangs up.
    for (CScheduleInfo* event : waiting) {
        event->AddHistoryEntry(kStatusNotCompleted, std::time(nullptr));
        ReleaseDialupUser();
    }
}

void CActiveTaskArray::AddDialupUser()
{
    std::lock_guard session(m_sessionLock);
    bool first = false;
    {
        std::lock_guard lock(m_stateLock);
        // Only the step from 0 to 1 starts a session; later users share it. m_stateLock is
        // released before the start because a connection may call DiallingEnded from inside
        // startDialling, and that takes m_stateLock.
        first = ++m_nDialupUsers == 1;
    }
    if (first && UseDialup())
        StartSessionLocked();
}

void CActiveTaskArray::ReleaseDialupUser()
{
    std::lock_guard session(m_sessionLock);
    bool last = false;
    {
        std::lock_guard lock(m_stateLock);
        if (m_nDialupUsers > 0)
            --m_nDialupUsers;
        // A release at count 0 leaves it at 0 and still counts as the last. The online flag falls
        // under the same lock, so a later QueueActivation queues its event instead of starting it
        // on a closing line.
        last = m_nDialupUsers == 0;
        if (last)
            m_bOnline = 0;
    }
    if (last && m_starter)
        m_starter->hangUp();
}

void CActiveTaskArray::StartDialupSession()
{
    std::lock_guard session(m_sessionLock);
    StartSessionLocked();
}

void CActiveTaskArray::StartSessionLocked()
{
    RuntimeTrace(crGeneral1, "File: %s, Line: %d\nStarting dialup session\n", __FILE__, __LINE__);
    if (!m_pDialupEvent)
        m_pDialupEvent = std::make_unique<CScheduleInfo>();
    // A dial-up task that has ended but waits for the next tick to be deleted does not count:
    // the events queued now would wait for a flush that never comes.
    if (CActiveTask* dialling = FindTask(m_pDialupEvent->m_dwEventId); dialling && dialling->IsRunning())
        return;
    if (!m_starter) {
        RuntimeTrace(crGeneral1, "No dial-up connection is set up\n");
        return;
    }
    if (std::unique_ptr<CActiveTask> task = m_starter->startDialling(*this, *m_pDialupEvent))
        Adopt(std::move(task));
}

void CActiveTaskArray::ReapFinishedTasks()
{
    std::vector<CScheduleInfo*> handedOver;
    {
        std::lock_guard lock(m_stateLock);
        handedOver.swap(m_handedOver);
    }
    for (CScheduleInfo* event : handedOver)
        activate(event);

    // A deletion may add or remove tasks (a notice, successors): the walk starts again at
    // the first task after each.
    for (bool deleted = true; deleted;) {
        deleted = false;
        // The walk goes over a copy whose pointers may be stale after a deletion, hence the break.
        // With two finished tasks and one working, three passes run: two delete one task each, the
        // third finds nothing and ends the loop.
        for (CActiveTask* task : RunningTasks()) {
            if (!task->IsRunning() || task->OverDurationLimit()) {
                delete task;
                deleted = true;
                break;
            }
        }
    }
}

void CActiveTaskArray::DeleteTask(CActiveTask* task)
{
    // The pointer is only compared, not followed, until it is found, so one whose task has left
    // the set is ignored.
    const std::vector<CActiveTask*> running = RunningTasks();
    if (std::find(running.begin(), running.end(), task) != running.end())
        delete task;
}

CActiveTask* CActiveTaskArray::FindTask(std::uint32_t eventId) const
{
    std::lock_guard lock(m_runningLock);
    for (CActiveTask* task : m_running) {
        if (task->Id() == eventId)
            return task;
    }
    return nullptr;
}

bool CActiveTaskArray::IsWaiting(const CScheduleInfo* event) const
{
    // FlushQueue moves events between the two lists under this lock, so an event on its way to the
    // controller is found in one of them.
    std::lock_guard lock(m_stateLock);
    return std::find(m_waitingQueue.begin(), m_waitingQueue.end(), event) != m_waitingQueue.end() ||
           std::find(m_handedOver.begin(), m_handedOver.end(), event) != m_handedOver.end();
}

std::vector<CActiveTask*> CActiveTaskArray::RunningTasks() const
{
    std::lock_guard lock(m_runningLock);
    return m_running;
}

int CActiveTaskArray::DialupUsers() const
{
    std::lock_guard lock(m_stateLock);
    return m_nDialupUsers;
}

bool CActiveTaskArray::IsOnline() const
{
    std::lock_guard lock(m_stateLock);
    return m_bOnline == 1;
}

void CActiveTaskArray::Register(CActiveTask* task)
{
    std::lock_guard lock(m_runningLock);
    m_running.push_back(task);
}

void CActiveTaskArray::Unregister(CActiveTask* task)
{
    std::lock_guard lock(m_runningLock);
    m_running.erase(std::remove(m_running.begin(), m_running.end(), task), m_running.end());
}
