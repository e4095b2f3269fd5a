#pragma once

// The task set: the one registry of the monitor's running tasks. It creates the task of an
// event, removes finished or overdue tasks at each status tick, and, when the monitor
// reaches the Internet through a dial-up connection, holds events back in a waiting queue
// until the connection is up, counting the users of the connection.
//
// Threads: the controller (the monitor's user-interface thread) requests events, runs the
// status tick and deletes tasks; tasks are created and deleted on it only. The dial-up
// connection reports the end of dialling from any thread (DiallingEnded): the events that
// waited are handed to the controller, which activates them at its next tick, or, when
// dialling failed, are given up there and then. Locks, always taken in this order:
// m_sessionLock (starting and hanging up the connection), m_stateLock (queue, hand-over,
// use count, online flag), m_runningLock (the running set; nothing is called under it).
//
// Duration limits are measured on the monotonic clock from the task's start, so a step of
// the wall clock neither ends a run early nor lets one overrun.

#include "ScheduleInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CActiveTask;
class CActiveTaskArray;

// What brings the dial-up connection up and down.
class ConnectionStarter {
public:
    virtual ~ConnectionStarter() = default;
    // Starts dialling; the task returned works for dialupEvent and is entered in the running
    // set (null when none could be made). When dialling has ended, the connection calls
    // set.DiallingEnded, from any thread.
    virtual std::unique_ptr<CActiveTask> startDialling(CActiveTaskArray& set, CScheduleInfo& dialupEvent) = 0;
    // Closes the connection; nothing happens when none is open.
    virtual void hangUp() = 0;
};

class CActiveTaskArray {
public:
    using TaskFactory = std::function<std::unique_ptr<CActiveTask>(CActiveTaskArray&, CScheduleInfo&)>;

    CActiveTaskArray();
    // Deletes every task, the last first; their end effects run, successors are not started.
    ~CActiveTaskArray();
    CActiveTaskArray(const CActiveTaskArray&) = delete;
    CActiveTaskArray& operator=(const CActiveTaskArray&) = delete;

    // Not owned; without one, a dial-up session cannot start and queued events wait.
    void SetConnectionStarter(ConnectionStarter* starter);
    // Makes the tasks of the engine event types (analysis, comparison, crash recovery);
    // without one those events create no task.
    void SetEngineTaskFactory(TaskFactory factory);
    // The main window's id, given to the log tool.
    void SetMainWindowId(std::uint64_t id) { m_mainWindowId = id; }
    std::uint64_t MainWindowId() const { return m_mainWindowId; }
    // Once the monitor closes, ending tasks start no successors.
    void SetClosing() { m_bClosing = true; }
    bool IsClosing() const { return m_bClosing; }

    // Starts the event now: through the waiting queue when UseDialup is set, else at once.
    void Request(CScheduleInfo* event);
    // Creates the event's task; a failure to create it is traced and leaves no task.
    void activate(CScheduleInfo* event);
    // Takes one use of the connection for the event, then activates it when the connection
    // is up, else appends it to the waiting queue.
    void QueueActivation(CScheduleInfo* event);
    // Called by the connection when dialling has ended, from any thread.
    void DiallingEnded(bool connected);
    // Empties the waiting queue: with online 1 the events are handed to the controller;
    // otherwise each gets the history line "Task execution was not completed" and gives
    // back its use.
    void FlushQueue(int online);
    void AddDialupUser();
    void ReleaseDialupUser();
    void StartDialupSession();
    // The status tick: activates the events handed over by a successful dial-up, then
    // deletes every task that has ended or has run past its event's duration limit.
    void ReapFinishedTasks();
    // Deletes a task of the set now (stop or delete commands); it stops if it still works.
    void DeleteTask(CActiveTask* task);

    // The running task of the event id, or null.
    CActiveTask* FindTask(std::uint32_t eventId) const;
    bool IsWaiting(const CScheduleInfo* event) const;
    std::vector<CActiveTask*> RunningTasks() const;
    int DialupUsers() const;
    bool IsOnline() const;
    const CScheduleInfo* DialupEvent() const { return m_pDialupEvent.get(); }

    // Entered and removed by the tasks themselves.
    void Register(CActiveTask* task);
    void Unregister(CActiveTask* task);

private:
    bool UseDialup() const;
    void StartSessionLocked();
    // Enters a newly made task, or traces why there is none.
    void Adopt(std::unique_ptr<CActiveTask> task);
    friend class CActiveTask;

    mutable std::mutex m_runningLock;
    std::vector<CActiveTask*> m_running;

    // Recursive: a connection may report the end of dialling from inside startDialling.
    std::recursive_mutex m_sessionLock;
    mutable std::mutex m_stateLock;
    std::vector<CScheduleInfo*> m_waitingQueue;
    std::vector<CScheduleInfo*> m_handedOver;
    int m_nDialupUsers = 0;
    int m_bOnline = 0;
    std::unique_ptr<CScheduleInfo> m_pDialupEvent;

    ConnectionStarter* m_starter = nullptr;
    TaskFactory m_engineTasks;
    std::uint64_t m_mainWindowId = 0;
    bool m_bClosing = false;
};

extern CActiveTaskArray g_activeTasks;

// The status tick of g_activeTasks.
void ReapFinishedTasks();
