/*
 * Runs events as worker threads or child programs and carries the outcome into the shared
 * CScheduleInfo, whose result fields are written under m_csLock. A constructor starts the work;
 * the outcome is stored through Finish on a worker thread, or by Start and IsRunning for a child
 * program. The rest happens in the destructors, from derived to base: the work is stopped, failure
 * sound and notice follow, then the base writes the history, saves the events and requests the
 * successors. m_nState links these steps, because a run that started a notice leaves its
 * successors to that notice.
 */
#include "ActiveTask.h"

#include "DateMacros.h"
#include "EventLog.h"
#include "EventStore.h"
#include "MailNotice.h"
#include "MonitorSettings.h"
#include "ServerCheck.h"
#include "ShellCommands.h"
#include "VarloRunTime.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Lower-case hex without prefix or padding, so 255 gives "ff". A 64-bit value needs at most 16
// digits, so the buffer always has room for the end mark.
std::string hexText(std::uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// The grace time of a stopped child program between SIGTERM and SIGKILL.
constexpr std::chrono::milliseconds kChildGrace(5000);

}  // namespace

// ---- CActiveTask ----

CActiveTask::CActiveTask(CActiveTaskArray& set, CScheduleInfo* event, int kind, int releaseDialup)
    : m_set(set), m_pEvent(event), m_dwId(event->m_dwEventId), m_nKind(kind), m_bReleaseDialup(releaseDialup),
      m_started(std::chrono::steady_clock::now())
{
    // A notice or dial-up attempt is not a run of the event, so it leaves the history and the last
    // start time alone. One clock reading serves both, so they agree.
    if (kind == kTaskRun) {
        const std::int64_t now = std::time(nullptr);
        event->AddHistoryEntry(kStatusStarting, now);
        std::lock_guard lock(event->m_csLock);
        event->m_tLastStarted = now;
    }
    {
        std::lock_guard lock(event->m_csLock);
        event->m_bTimesShown = 0;
    }
    RuntimeTrace(crGeneral1, "URL = %s\n", event->m_strSite.c_str());
    // The set knows the task from here on, though its derived part is still to be built. If a
    // derived constructor throws, the base destructor takes the task out again.
    m_set.Register(this);
}

CActiveTask::~CActiveTask()
{
    RuntimeTrace(crGeneral1, "~CActiveTask()\n");
    // The threaded and process destructors have already made this call, so Unregister must accept
    // a task that is no longer registered.
    m_set.Unregister(this);
    // A task that was never entered has no end effects and does not give back its dial-up user
    // either; whoever added that user must release it, as SendNotificationIfNeeded does when Adopt
    // fails.
    if (!m_bStarted)
        return;
    if (m_nKind == kTaskRun) {
        const std::int64_t now = std::time(nullptr);
        m_pEvent->AddHistoryEntry(kStatusDone, now);
        std::lock_guard lock(m_pEvent->m_csLock);
        m_pEvent->m_tLastFinished = now;
    }
    {
        std::lock_guard lock(m_pEvent->m_csLock);
        m_pEvent->m_bTimesShown = 0;
    }
    SaveTasks();
    {
        // These flags are cleared after SaveTasks, so the save still meets their old values.
        std::lock_guard lock(m_pEvent->m_csLock);
        m_pEvent->m_bSubscriptionCanceled = 0;
        m_pEvent->m_bInProgressEvent = 0;
        m_pEvent->m_bInCompletionEvent = 0;
    }
    // Successors start once per run: from the run itself, or from its notice if one was started,
    // so they wait until the mail is done. A successor keeps its predecessor's event id in
    // m_tStart, so after event 7 those with kScheduleAfter and m_tStart 7 are requested. Nothing
    // new is requested while the set is closing.
    if (!m_set.IsClosing() && (m_nKind == kTaskNotice || (m_nKind == kTaskRun && m_nState != kTaskNoticeStarted))) {
        std::vector<CScheduleInfo*> successors;
        for (const auto& event : g_eventList) {
            if (event->m_nScheduleKind == kScheduleAfter && event->m_tStart == static_cast<std::int64_t>(m_dwId))
                successors.push_back(event.get());
        }
        // Requests are made from the gathered list, so g_eventList is not being walked while
        // Request runs.
        for (CScheduleInfo* successor : successors) {
            if (m_set.FindTask(successor->m_dwEventId))
                RuntimeTrace(crGeneral1, "Task %lx not started because previous instance is still running\n",
                             static_cast<unsigned long>(successor->m_dwEventId));
            else
                m_set.Request(successor);
        }
    }
    if (m_bReleaseDialup)
        m_set.ReleaseDialupUser();
}

bool CActiveTask::OverDurationLimit() const
{
    if (m_nKind != kTaskRun || !m_pEvent->m_bLimitDuration)
        return false;
    // Whole seconds are compared, with the fraction cut off: with a limit of 60, a run of 60.9
    // seconds is still within it and one of 61 is over.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_started);
    return elapsed.count() > static_cast<std::int64_t>(m_pEvent->m_dwDurationLimit);
}

// Takes no lock itself, because StopWorker and ~CProcessTask call it with m_csLock held.
int CActiveTask::StoppedResult() const
{
    return OverDurationLimit() ? kResultTimeout : kResultStopped;
}

void CActiveTask::SendNotificationIfNeeded()
{
    int result, previous, rule;
    std::uint32_t checksum, previousChecksum;
    {
        // The values are copied together, so the rule is judged on one consistent state and the
        // lock is free again before the notice task, which locks the event too, is made.
        std::lock_guard lock(m_pEvent->m_csLock);
        result = m_pEvent->m_nResult;
        previous = m_pEvent->m_nPreviousResult;
        rule = m_pEvent->m_nMailRule;
        checksum = m_pEvent->m_dwChecksum;
        previousChecksum = m_pEvent->m_dwPreviousChecksum;
    }
    bool send = false;
    // A run ended by its duration limit has kResultTimeout, not kResultStopped, so it can still be
    // mailed. With rule 2, two warnings in a row send mail only if their checksums differ. A rule
    // outside 1 to 3 sends nothing.
    if (result != kResultStopped) {
        if (rule == 3)
            send = true;
        else if (rule == 2)
            send = result != previous ||
                   (result == kResultWarning && previous == kResultWarning && checksum != previousChecksum);
        else if (rule == 1)
            send = result != kResultSuccess;
    }
    if (!send)
        return;
    // The notice's own destructor gives this dial-up user back, since CSendMailTask is made with
    // releaseDialup 1. If it cannot be made or adopted, the catch block must do so instead.
    m_set.AddDialupUser();
    try {
        m_set.Adopt(std::make_unique<CSendMailTask>(m_set, m_pEvent));
    } catch (const std::exception& error) {
        RuntimeTrace(crGeneral1, "The notice task could not be started: %s\n", error.what());
        m_set.ReleaseDialupUser();
        return;
    }
    // Tells the base destructor of this run to leave the successors to the notice.
    m_nState = kTaskNoticeStarted;
}

FailureSound CActiveTask::PlayFailureSound()
{
    int result;
    {
        std::lock_guard lock(m_pEvent->m_csLock);
        result = m_pEvent->m_nResult;
    }
    if (result == kResultSuccess || result == kResultStopped ||
        !MonitorProfileInt(kMonitorSettingsSection, "PlaySound", 0))
        return FailureSound::None;
    // With PlayDefault set, no sound file named, or a player that fails to start, control falls
    // through to the bell.
    if (!MonitorProfileInt(kMonitorSettingsSection, "PlayDefault", 0)) {
        const std::string sound = MonitorProfileString(kMonitorSettingsSection, "FailureSound", "");
        const std::string player = MonitorProfileString(kMonitorSettingsSection, "SoundPlayer", "aplay");
        if (!sound.empty()) {
            platform::process::ChildProgram playing;
            if (const int error = playing.start({player, sound}); error == 0) {
                playing.detach();  // plays on by itself
                return FailureSound::Player;
            } else {
                RuntimeTrace(crGeneral1, "The sound player %s could not be started: %s\n", player.c_str(),
                             std::strerror(error));
            }
        }
    }
    std::fputs("\a", stderr);
    std::fflush(stderr);
    return FailureSound::Bell;
}

// ---- CThreadedTask ----

CThreadedTask::CThreadedTask(CActiveTaskArray& set, CScheduleInfo* event, int kind, int releaseDialup)
    : CActiveTask(set, event, kind, releaseDialup)
{
}

CThreadedTask::~CThreadedTask()
{
    RuntimeTrace(crGeneral1, "~CThreadedTask()\n");
    // The derived destructor has normally stopped the worker already, and StopWorker then returns
    // at once. The call here covers a derived constructor that threw, whose destructor never runs.
    m_set.Unregister(this);
    StopWorker();
    // The worker is joined by now, so the result read for sound and mail is final. Notices are
    // left out, so a notice never sends a notice about itself.
    if (Started() && m_nKind == kTaskRun) {
        PlayFailureSound();
        SendNotificationIfNeeded();
    }
    RuntimeTrace(crGeneral1, "Task %lx terminated\n", static_cast<unsigned long>(m_dwId));
}

void CThreadedTask::StartWorker(std::function<void(std::stop_token)> work)
{
    m_thread = std::jthread([this, work = std::move(work)](std::stop_token stop) {
        {
            std::lock_guard lock(m_lock);
            // StopWorker may have run before this thread got its turn; the work is then skipped.
            if (m_nState != kTaskCreated) {
                m_nState = kTaskFinished;
                return;
            }
            m_nState = kTaskRunning;
        }
        // The work runs without m_lock, so StopWorker can ask for a stop meanwhile and Finish can
        // take the lock. It must not throw: an exception leaving a thread function ends the whole
        // process.
        work(stop);
        std::lock_guard lock(m_lock);
        m_nState = kTaskFinished;
    });
}

bool CThreadedTask::Finish(const std::function<void()>& store)
{
    // The state test and the store form one step, so a stop comes either before both or after
    // both. The stores take m_csLock inside m_lock; code that needs both must keep that order.
    std::lock_guard lock(m_lock);
    if (m_nState != kTaskRunning) {
        RuntimeTrace(crGeneral1, "Task stopped\n");
        return false;
    }
    store();
    return true;
}

void CThreadedTask::StopWorker()
{
    if (m_bStopped)
        return;
    m_bStopped = true;
    bool wasRunning = false;
    {
        // The lock is held just for the state change. Joining with it held would deadlock, because
        // the worker needs it to finish. For the same reason the caller must not hold the event's
        // m_csLock.
        std::lock_guard lock(m_lock);
        if (m_nState != kTaskFinished) {
            wasRunning = true;
            m_nState = kTaskStopRequested;
        }
    }
    if (wasRunning)
        RuntimeTrace(crGeneral1, "Task %lx still running. ", static_cast<unsigned long>(m_dwId));
    // The work sees the stop at once and abandons its request; no thread is killed.
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
    // Written after the join, when the worker can no longer change the result.
    if (wasRunning && m_nKind == kTaskRun && Started()) {
        std::lock_guard lock(m_pEvent->m_csLock);
        m_pEvent->m_nResult = StoppedResult();
        RuntimeTrace(crGeneral1, "Stopped task %lx\n", static_cast<unsigned long>(m_dwId));
    }
}

// ---- CProcessTask ----

CProcessTask::CProcessTask(CActiveTaskArray& set, CScheduleInfo* event, int kind, int releaseDialup)
    : CActiveTask(set, event, kind, releaseDialup)
{
}

bool CProcessTask::Start(const std::vector<std::string>& argv, const std::string* secretInput)
{
    platform::process::ChildOptions options;
    options.ownProcessGroup = true;
    int secretPipe[2] = {-1, -1};
    int error = 0;
    if (secretInput) {
        // The whole secret is in the pipe before the child starts, so the child reads it at
        // its own pace and nothing here waits for it.
        if (::pipe2(secretPipe, O_CLOEXEC) != 0) {
            error = errno;
        } else {
            // The write below happens before any reader exists, so the pipe must hold the whole
            // secret or the write would block. A 10-byte secret asks for 11 bytes. An empty one
            // writes nothing and the child meets the end at once.
            const int needed = static_cast<int>(secretInput->size()) + 1;
            if (fcntl(secretPipe[1], F_GETPIPE_SZ) < needed)
                fcntl(secretPipe[1], F_SETPIPE_SZ, needed);
            const ssize_t written = ::write(secretPipe[1], secretInput->data(), secretInput->size());
            if (written != static_cast<ssize_t>(secretInput->size()))
                error = written < 0 ? errno : EMSGSIZE;
            ::close(secretPipe[1]);
            options.inheritedFds.push_back({secretPipe[0], 3});
        }
    }
    if (error == 0)
        error = m_child.start(argv, options);
    // The child has its own copy as descriptor 3. The write end is closed before the start, so the
    // child's reading comes to an end.
    if (secretPipe[0] >= 0)
        ::close(secretPipe[0]);
    m_nState = error == 0 ? kTaskRunning : kTaskFinished;

    std::lock_guard lock(m_pEvent->m_csLock);
    // For a launch, starting the program is the whole outcome, so the task is finished here. The
    // previous result is not moved because CLaunchAppTask did that before calling Start.
    if (m_pEvent->m_nEventType == kEventLaunch) {
        if (error != 0) {
            m_pEvent->m_nResult = kResultLaunchFailed;
            ++m_pEvent->m_nFailures;
            m_pEvent->m_bUnseenFailure = 1;
        } else {
            m_pEvent->m_nResult = kResultSuccess;
            ++m_pEvent->m_nSuccesses;
            m_nState = kTaskFinished;
            m_child.detach();  // the launched program runs on by itself
        }
    } else if (error != 0) {
        // The error number is logged in hex, so 13 appears as "d".
        AppendEventLog(m_dwId, FormatEventTime(std::time(nullptr)) + ",Unable to spawn process. Error code is " +
                                   hexText(static_cast<unsigned>(error)) + ", ");
        m_pEvent->m_nPreviousResult = m_pEvent->m_nResult;
        m_pEvent->m_nResult = kResultNotCompleted;
    }
    return error == 0;
}

// Also collects the child's end: the call that first sees it stores the result and sets
// kTaskFinished, so later calls do not store it twice.
bool CProcessTask::IsRunning()
{
    const int state = m_nState;
    if (state == kTaskCreated)
        return true;
    if (state != kTaskRunning)
        return false;
    const std::optional<int> status = m_child.poll();
    if (!status)
        return true;
    if (m_nKind == kTaskRun && !m_child.lost()) {
        std::lock_guard lock(m_pEvent->m_csLock);
        if (WIFSIGNALED(*status)) {
            AppendEventLog(m_dwId, FormatEventTime(std::time(nullptr)) + ",The program was ended by signal " +
                                       std::to_string(WTERMSIG(*status)) + ", ");
            m_pEvent->m_nPreviousResult = m_pEvent->m_nResult;
            m_pEvent->m_nResult = kResultNotCompleted;
        } else {
            m_pEvent->SetResultFromCode(WEXITSTATUS(*status));
        }
    }
    m_nState = kTaskFinished;
    return false;
}

CProcessTask::~CProcessTask()
{
    RuntimeTrace(crGeneral1, "~CProcessTask()\n");
    m_set.Unregister(this);
    // Asking IsRunning first lets a child that has just ended record its own result instead of
    // counting as stopped. Stage 5 enters as well, for the clean-up below, but keeps its result.
    if (IsRunning() || m_nStage == 5) {
        if (m_nStage != 5 && Started()) {
            std::lock_guard lock(m_pEvent->m_csLock);
            const int result = m_pEvent->m_nResult;
            // These results already name a specific cause, which a plain stopped or timeout result
            // would hide.
            if (result != kResultNoSiteMap && result != kResultNoReportFolder && result != kResultLogAlreadyRunning &&
                result != kResultLaunchFailed)
                m_pEvent->m_nResult = StoppedResult();
        }
        // A stopped run takes its child and everything the child started with it.
        if (m_child.started())
            m_child.terminate(kChildGrace);
        m_pEvent->DeleteListedFiles();
    }
    if (Started() && m_nKind == kTaskRun) {
        PlayFailureSound();
        SendNotificationIfNeeded();
    }
    RuntimeTrace(crGeneral1, "Task %lx terminated\n", static_cast<unsigned long>(m_dwId));
}

// ---- the task types ----

CCheckAliveTask::CCheckAliveTask(CActiveTaskArray& set, CScheduleInfo* event)
    : CThreadedTask(set, event, kTaskRun, 1)
{
    RuntimeTrace(crGeneral1, "*** Check alive state ***\n");
    // The site is copied into the worker's function on the constructing thread, so the check does
    // not read the event's string.
    StartWorker([this, site = event->m_strSite](std::stop_token stop) {
        const bool alive = CheckServerResponse(site, stop);
        // An answer cut short by a stop says nothing about the server, so neither counters nor
        // results change. Finish tests again for a stop that arrives after this line.
        if (stop.stop_requested())
            return;
        Finish([this, alive] {
            std::lock_guard lock(m_pEvent->m_csLock);
            if (alive) {
                ++m_pEvent->m_nSuccesses;
            } else {
                // A silent server counts as a warning, not a failure, yet it still raises the
                // unseen-failure mark.
                ++m_pEvent->m_nWarnings;
                m_pEvent->m_bUnseenFailure = 1;
            }
            m_pEvent->m_nPreviousResult = m_pEvent->m_nResult;
            m_pEvent->m_nResult = alive ? kResultSuccess : kResultWarning;
        });
    });
}

CCheckAliveTask::~CCheckAliveTask()
{
    // Joins while the object is still whole, since the worker's function holds its this pointer.
    StopWorker();
}

CGetLogsTask::CGetLogsTask(CActiveTaskArray& set, CScheduleInfo* event) : CProcessTask(set, event, kTaskRun, 1)
{
    RuntimeTrace(crGeneral1, "*** Get and Analyze a log file ***\n");
    const CFtpInfo ftp = event->m_ftp;
    const std::vector<std::string> argv{MonitorProfileString(kMonitorSettingsSection, "LogTool", "pimbrel"),
                                        "GetLogs",
                                        event->FileListPath(),
                                        hexText(m_dwId),
                                        hexText(set.MainWindowId()),
                                        ExpandDateMacros(ftp.m_strServer, std::time(nullptr)),
                                        ftp.m_strUserName,
                                        "-"};
    // The password is not among the words, so the trace cannot show it.
    std::string traced;
    for (const std::string& word : argv)
        traced += (traced.empty() ? "\"" : " \"") + word + "\"";
    RuntimeTrace(crGeneral1, "%s (the password on descriptor 3)\n", traced.c_str());
    // A pointer to the local copy is enough, because Start writes the secret into the pipe before
    // it returns. A failed start is already recorded in the event by Start.
    Start(argv, &ftp.m_strPassword);
}

CLaunchAppTask::CLaunchAppTask(CActiveTaskArray& set, CScheduleInfo* event) : CProcessTask(set, event, kTaskRun, 1)
{
    RuntimeTrace(crGeneral1, "*** Launching Application ***\n");
    {
        // Done before Start, which overwrites m_nResult, and in its own block, because Start takes
        // the same lock.
        std::lock_guard lock(event->m_csLock);
        event->m_nPreviousResult = event->m_nResult;
    }
    // The program path stays one argument even with blanks in it; only the parameters are split.
    // Parameters -a "b c" give the path, -a and b c.
    std::vector<std::string> argv{event->m_launch.m_strProgramPath};
    for (std::string& word : SplitCommandWords(event->m_launch.m_strProgramParams))
        argv.push_back(std::move(word));
    Start(argv);
}

CSendMailTask::CSendMailTask(CActiveTaskArray& set, CScheduleInfo* event) : CThreadedTask(set, event, kTaskNotice, 1)
{
    RuntimeTrace(crGeneral1, "*** Send Mail ***\n");
    // The worker sends from a copy taken here, so the controller may change the event
    // meanwhile.
    auto copy = std::make_shared<CScheduleInfo>();
    {
        std::lock_guard lock(event->m_csLock);
        *copy = *event;
    }
    // The copy is shared because std::function needs a callable that can be copied. It lives as
    // long as the worker's function.
    StartWorker([this, copy](std::stop_token stop) {
        ComposeAndSendNotice(*copy, stop);
        // Clears the flag in the real event, not in the copy, and only if no stop was asked for.
        Finish([this] {
            std::lock_guard lock(m_pEvent->m_csLock);
            m_pEvent->m_bSubscriptionCanceled = 0;
        });
    });
}

CSendMailTask::~CSendMailTask()
{
    StopWorker();
}
