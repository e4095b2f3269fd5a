#pragma once

// The monitor's tasks: every run of an event, every notice and every dial-up attempt is a
// task object. A task starts its work when it is made, records the outcome in its event,
// and when it is deleted finishes the event: history line, times, saving of the event list,
// failure sound, notice by mail, and the start of the events that run after it. Deleting a
// task that still works stops it.
//
// Here: the bases, the server check (a worker thread), the log-file analysis through the
// outside log tool and the program launch (child processes), and the notice (a worker
// thread, so that no mail session holds up the controller).

#include "ActiveTaskArray.h"
#include "process/ChildProgram.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

enum TaskKind : int { kTaskRun = 0, kTaskDialup = 1, kTaskNotice = 2 };
enum TaskState : int { kTaskCreated = 0, kTaskRunning = 1, kTaskStopRequested = 2, kTaskFinished = 3, kTaskNoticeStarted = 4 };

// What PlayFailureSound did.
enum class FailureSound { None, Player, Bell };

class CActiveTask {
public:
    virtual ~CActiveTask();
    CActiveTask(const CActiveTask&) = delete;
    CActiveTask& operator=(const CActiveTask&) = delete;

    // True while the task's work is not finished.
    virtual bool IsRunning() = 0;
    // The status tick, on the controller's thread, before finished tasks are removed.
    virtual void Tick() {}

    CScheduleInfo* Event() const { return m_pEvent; }
    std::uint32_t Id() const { return m_dwId; }
    int Kind() const { return m_nKind; }
    int State() const { return m_nState.load(); }
    // Over the event's duration limit, on the monotonic clock since the task was made; only
    // an event's own run has a limit.
    bool OverDurationLimit() const;

    // Starts a notice task when the event's mail rule asks for one: never for result 2
    // (stopped); rule 3 always; rule 2 when the result changed, or stays a warning whose
    // details changed; rule 1 for every result but 0.
    void SendNotificationIfNeeded();
    // Where rule 1 would mail and the monitor's PlaySound is set: the configured sound, or
    // the bell (PlayDefault, or no sound file, or no player).
    FailureSound PlayFailureSound();

    // The progress record, filled by the controller from the log tool's and the engines'
    // messages.
    int m_nStage = 0;  // 5: the log tool has finished
    int m_nFilesDone = 0;
    int m_nFilesLeft = 0;
    int m_nLogIndex = -1;
    int m_nBytesDone = 0;
    int m_nBytesTotal = 0;
    std::string m_strLogFile;
    int m_bChanged = 0;

protected:
    CActiveTask(CActiveTaskArray& set, CScheduleInfo* event, int kind, int releaseDialup);
    // The result of a run stopped before its end: 3 past the duration limit, else 2.
    int StoppedResult() const;
    // Whether the task was fully made and entered (end effects run only then).
    bool Started() const { return m_bStarted; }

    CActiveTaskArray& m_set;
    std::atomic<int> m_nState{kTaskCreated};
    CScheduleInfo* m_pEvent;
    std::uint32_t m_dwId;
    int m_nKind;
    int m_bReleaseDialup;

private:
    friend class CActiveTaskArray;
    bool m_bStarted = false;
    std::chrono::steady_clock::time_point m_started;
};

// A task whose work runs on a worker thread. Deleting it while the work runs asks the work
// to stop and waits for the thread; the work abandons what it does within moments.
class CThreadedTask : public CActiveTask {
public:
    ~CThreadedTask() override;
    bool IsRunning() override { return m_nState.load() != kTaskFinished; }

protected:
    CThreadedTask(CActiveTaskArray& set, CScheduleInfo* event, int kind, int releaseDialup);
    // Starts the worker; work runs unless the task was deleted before the thread ran, and
    // stores its outcome through Finish.
    void StartWorker(std::function<void(std::stop_token)> work);
    // Stores an outcome under the task's lock when no stop was asked for; the task counts
    // as finished afterwards. False when the outcome was dropped.
    bool Finish(const std::function<void()>& store);
    // Stops and joins the worker; the most derived destructor calls it first.
    void StopWorker();

private:
    std::mutex m_lock;
    std::jthread m_thread;
    bool m_bStopped = false;
};

// A task whose work is a child program.
class CProcessTask : public CActiveTask {
public:
    ~CProcessTask() override;
    bool IsRunning() override;

    // Starts the argument vector (no shell); the child gets its own process group and, with
    // secretInput, file descriptor 3 from which it reads those bytes to their end.
    bool Start(const std::vector<std::string>& argv, const std::string* secretInput = nullptr);
    pid_t ChildPid() const { return m_child.pid(); }

protected:
    CProcessTask(CActiveTaskArray& set, CScheduleInfo* event, int kind, int releaseDialup);
    platform::process::ChildProgram m_child;
};

// Event type 1: "GET /" to the event's site on a worker thread.
class CCheckAliveTask : public CThreadedTask {
public:
    CCheckAliveTask(CActiveTaskArray& set, CScheduleInfo* event);
    ~CCheckAliveTask() override;
};

// Event type 4: the outside log tool (the setting MonitorSettings\LogTool) runs as
//   tool GetLogs "<log list file>" <event id, hex> <main window id, hex> "<location>"
//        "<user>" -
// each part one argument; the last, "-", says that the password is read from file
// descriptor 3 up to its end (it is never on the command line or in the environment). The
// tool ends with an exit code of the monitor's table. Its progress reaches the monitor's
// message window (MonitorApp.h); the log locations it could not fetch it leaves in
// "failures.txt" of the user's private runtime folder, which the end of the run reads.
class CGetLogsTask : public CProcessTask {
public:
    CGetLogsTask(CActiveTaskArray& set, CScheduleInfo* event);
    ~CGetLogsTask() override = default;
};

// Event type 5: starts the event's program and leaves it running by itself. The parameters
// are split into arguments at blanks and tabs; a stretch in double quotes keeps its blanks
// and the quotes are removed (SplitCommandWords). Nothing else is interpreted: no shell,
// no variables, no wildcards.
class CLaunchAppTask : public CProcessTask {
public:
    CLaunchAppTask(CActiveTaskArray& set, CScheduleInfo* event);
    ~CLaunchAppTask() override = default;
};

// A notice of the event, composed and sent on a worker thread.
class CSendMailTask : public CThreadedTask {
public:
    CSendMailTask(CActiveTaskArray& set, CScheduleInfo* event);
    ~CSendMailTask() override;
};
