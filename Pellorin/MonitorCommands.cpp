/*
 * Carries out commands on the shared g_eventList and on the tasks that the timers' task array
 * holds. A command takes an event's position in the list, refuses with a message before anything
 * is changed, and otherwise changes the record, its task or both. Commands that can move the next
 * start then call ScheduleNextEvent, from whose result the controller arms its timer.
 * LogToolProgress works the other way round: it carries the log tool's messages into the running
 * task and, at the last stage, into the event's result.
 */
#include "MonitorCommands.h"

#include "ActiveTask.h"
#include "ActiveTaskArray.h"
#include "EventLog.h"
#include "EventStore.h"
#include "MonitorTimers.h"
#include "StartupParms.h"
#include "VarloRunTime.h"
#include "ipc/LocalNames.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

constexpr const char* kTooManyEvents = "The number of events is limited to ten.";
constexpr const char* kBeyondTenth = "Only the first ten events can be edited or started.";

// The run history of an event starts over when what it runs changes.
bool RunsSomethingElse(const CScheduleInfo& stored, const CScheduleInfo& edited)
{
    // An edit of only the name or the schedule makes this false, so counts, results and log lines
    // are kept.
    return stored.m_strSite != edited.m_strSite || stored.m_strSite2 != edited.m_strSite2 ||
           stored.m_nEventType != edited.m_nEventType ||
           stored.m_launch.m_strProgramPath != edited.m_launch.m_strProgramPath ||
           stored.m_launch.m_strProgramParams != edited.m_launch.m_strProgramParams;
}

CommandResult NoEvent(std::size_t index)
{
    // Positions count from 0 in the code and from 1 for the user: index 0 is reported as event 1.
    return CommandResult::Refused("There is no event " + std::to_string(index + 1) + ".");
}

}  // namespace

CScheduleInfo* CMonitorCommands::EventAt(std::size_t index)
{
    if (index >= g_eventList.size())
        return nullptr;
    // The list owns the record, so the pointer holds until that event is erased; adding or erasing
    // other events leaves it valid.
    return std::next(g_eventList.begin(), static_cast<std::ptrdiff_t>(index))->get();
}

int CMonitorCommands::DoesLogEventExist()
{
    int index = 0;
    for (const auto& event : g_eventList) {
        if (event->m_nEventType == kEventAnalyzeLogs)
            return index;
        ++index;
    }
    return -1;
}

CommandResult CMonitorCommands::Startable(std::size_t index) const
{
    // Existence is tested before the limit: in a list of eleven, index 10 gets the message about
    // the first ten, and index 11 is reported as missing event 12.
    if (!EventAt(index))
        return NoEvent(index);
    if (index >= kMaxEvents)
        return CommandResult::Refused(kBeyondTenth);
    return {};
}

CommandResult CMonitorCommands::CanAddEvent() const
{
    if (g_eventList.size() >= kMaxEvents)
        return CommandResult::Refused(kTooManyEvents);
    return {};
}

CommandResult CMonitorCommands::AddEvent(std::unique_ptr<CScheduleInfo> event)
{
    RuntimeTrace(crGeneral1, "CMonitorCommands::AddEvent()\n");
    // The limit is tested again here, so a caller that skipped CanAddEvent cannot exceed it. On a
    // refusal the event passed in is destroyed with the parameter.
    if (const CommandResult room = CanAddEvent(); !room.done)
        return room;
    g_eventList.push_back(std::move(event));
    m_timers.ScheduleNextEvent();
    SaveTasks();
    return {};
}

CommandResult CMonitorCommands::EditEvent(std::size_t index, const CScheduleInfo& edited)
{
    RuntimeTrace(crGeneral1, "CMonitorCommands::EditEvent()\n");
    if (CommandResult check = Startable(index); !check.done)
        return check;
    CScheduleInfo& stored = *EventAt(index);
    // The id and the comparison must be taken before the assignment below, which overwrites the
    // stored values they are made from.
    const std::uint32_t id = stored.m_dwEventId;
    const bool startOver = RunsSomethingElse(stored, edited);
    {
        // The timers' status code reads the result and the unseen-failure flag under this same
        // lock, so it cannot see a half-replaced record.
        std::lock_guard lock(stored.m_csLock);
        stored = edited;
        // The record keeps its identity; its next start is worked out again.
        stored.m_dwEventId = id;
        stored.m_tNextRun = 0;
        if (startOver) {
            stored.m_nSuccesses = stored.m_nWarnings = stored.m_nFailures = 0;
            stored.m_bUnseenFailure = 0;
            stored.m_nResult = kResultNotCompleted;
            stored.m_nPreviousResult = kResultWarning;
            stored.m_tLastStarted = stored.m_tLastFinished = 0;
        }
    }
    if (startOver) {
        stored.DeleteWorkingFiles();
        HideEventHistory(id);
    }
    m_timers.ScheduleNextEvent();
    SaveTasks();
    return {};
}

CommandResult CMonitorCommands::DeleteEvent(std::size_t index)
{
    RuntimeTrace(crGeneral1, "CMonitorCommands::DeleteEvent()\n");
    CScheduleInfo* event = EventAt(index);
    if (!event)
        return NoEvent(index);
    CActiveTaskArray& tasks = m_timers.Tasks();
    // Tested first, so that a refused deletion leaves the task, files and history untouched.
    if (tasks.IsWaiting(event))
        return CommandResult::Refused("The event waits for the dial-up connection and cannot be deleted now.");
    // A task of any kind is ended here, not just a run, while the record it belongs to still
    // exists.
    if (CActiveTask* task = tasks.FindTask(event->m_dwEventId))
        tasks.DeleteTask(task);
    event->DeleteWorkingFiles();
    // Its lines would otherwise become the history of a later event with the same id.
    HideEventHistory(event->m_dwEventId);
    // This destroys the record, so event must not be used below. If the due time still names the
    // deleted id, OnDueTimer finds no such event and schedules the next one.
    g_eventList.erase(std::next(g_eventList.begin(), static_cast<std::ptrdiff_t>(index)));
    SaveTasks();
    return {};
}

CommandResult CMonitorCommands::ToggleEnabled(std::size_t index)
{
    CScheduleInfo* event = EventAt(index);
    if (!event)
        return NoEvent(index);
    // The sign holds the enabled state and the magnitude the kind of schedule: 2 becomes -2 when
    // disabled and 2 again when enabled.
    event->m_nScheduleKind = -event->m_nScheduleKind;
    // OnDueTimer starts nothing for an event whose next start is 0, so a timer already armed for
    // it does no harm.
    if (event->m_nScheduleKind < 0)
        event->m_tNextRun = 0;
    m_timers.ScheduleNextEvent();
    return {};
}

CommandResult CMonitorCommands::StartNow(std::size_t index)
{
    RuntimeTrace(crGeneral1, "CMonitorCommands::StartNow()\n");
    if (CommandResult check = Startable(index); !check.done)
        return check;
    CScheduleInfo* event = EventAt(index);
    CActiveTaskArray& tasks = m_timers.Tasks();
    if (tasks.IsWaiting(event))
        return CommandResult::Refused("The event waits for the dial-up connection.");
    // Only a task of kind kTaskRun blocks the start; a task of another kind with this id does not.
    if (CActiveTask* task = tasks.FindTask(event->m_dwEventId); task && task->Kind() == kTaskRun)
        return CommandResult::Refused("The event is running.");
    // As in OnDueTimer, the next start is worked out from the present time before the run is
    // requested, and the timer is scheduled last.
    event->ComputeNextRun(m_timers.Clock().Now());
    tasks.Request(event);
    m_timers.ScheduleNextEvent();
    return {};
}

CommandResult CMonitorCommands::StopNow(std::size_t index)
{
    RuntimeTrace(crGeneral1, "CMonitorCommands::StopNow()\n");
    CScheduleInfo* event = EventAt(index);
    if (!event)
        return NoEvent(index);
    CActiveTaskArray& tasks = m_timers.Tasks();
    CActiveTask* task = tasks.FindTask(event->m_dwEventId);
    // A task of another kind with this event's id is left alone and reported as not running.
    if (!task || task->Kind() != kTaskRun)
        return CommandResult::Refused("The event is not running.");
    // Deleting an engine task shuts its engines down first.
    tasks.DeleteTask(task);
    return {};
}

bool CMonitorCommands::CanResumeScan(std::size_t index) const
{
    const CScheduleInfo* event = EventAt(index);
    if (!event || event->m_nEventType != kEventAnalyzeSite)
        return false;
    const int result = event->m_nResult;
    // Only these four results count as an unfinished scan; any other result rules out resuming,
    // even if a recovery file exists.
    if (result != kResultStopped && result != kResultTimeout && result != kResultNotCompleted &&
        result != kResultConnectionLost)
        return false;
    CStartupParms settings;
    if (event->m_siteSettings.LoadSettings(settings) != BlockLoad::Loaded || !settings.m_bUseRecovery ||
        settings.m_sRecoveryFile.empty())
        return false;
    // With the error code, a file that cannot be examined gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(settings.m_sRecoveryFile, error);
}

CommandResult CMonitorCommands::ResumeScan(std::size_t index)
{
    RuntimeTrace(crGeneral1, "CMonitorCommands::ResumeScan()\n");
    if (CommandResult check = Startable(index); !check.done)
        return check;
    if (!CanResumeScan(index))
        return CommandResult::Refused("The scan of this event cannot be resumed.");
    CScheduleInfo* event = EventAt(index);
    // Stricter than StartNow: a task of any kind refuses the command. The test must come before
    // the type changes, or a refusal would leave the event as a recovery. While the type is
    // kEventCrashRecovery, CanResumeScan is false, so a second resume is refused too.
    if (m_timers.Tasks().FindTask(event->m_dwEventId))
        return CommandResult::Refused("The event is running.");
    // The recovery task loads the recovery file, continues the scan and makes the event an
    // analysis again.
    event->m_nEventType = kEventCrashRecovery;
    event->ComputeNextRun(m_timers.Clock().Now());
    m_timers.Tasks().Request(event);
    m_timers.ScheduleNextEvent();
    return {};
}

bool CMonitorCommands::RunLogEvent()
{
    const int index = DoesLogEventExist();
    if (index < 0)
        return false;
    CScheduleInfo* event = EventAt(static_cast<std::size_t>(index));
    event->ComputeNextRun(m_timers.Clock().Now());
    m_timers.Tasks().Request(event);
    m_timers.ScheduleNextEvent();
    return true;
}

std::size_t CMonitorCommands::ScheduledEventCount() const
{
    return CountScheduledEvents(m_timers.Clock().Now());
}

bool CMonitorCommands::LogToolProgress(std::uint32_t message, std::uint32_t eventId, std::uint32_t value)
{
    constexpr std::uint32_t kStage = 0x400 + 37, kFilesDone = 0x400 + 38, kFilesLeft = 0x400 + 39,
                            kMailProfile = 0x400 + 40, kLogIndex = 0x400 + 41, kBytesDone = 0x400 + 42,
                            kBytesTotal = 0x400 + 43, kLoginFailed = 0x400 + 44;
    // The eight messages are consecutive, from 1061 (0x400 + 37) to 1068, so the two ends are
    // enough to test the range.
    if (message < kStage || message > kLoginFailed)
        return false;
    // Accepted before the event is looked up, so the answer is true whatever the event id.
    if (message == kMailProfile)
        return true;  // no mail system here waits for a profile to be chosen
    CScheduleInfo* event = FindEvent(eventId);
    CActiveTask* task = event ? m_timers.Tasks().FindTask(eventId) : nullptr;
    if (!task || task->Kind() != kTaskRun || event->m_nEventType != kEventAnalyzeLogs) {
        RuntimeTrace(crGeneral1, "A log tool message %u for %x, which runs no log analysis: ignored\n", message, eventId);
        return false;
    }
    // Marks the task as changed only when the value differs, so repeated messages with the same
    // number cause no change.
    const auto store = [task](int& field, int newValue) {
        if (field != newValue) {
            field = newValue;
            task->m_bChanged = 1;
        }
    };
    const int number = static_cast<int>(value);
    switch (message) {
    case kStage: {
        // The low half is the stage and the high half the exit code: 0x00030005 means stage 5 with
        // code 3. The value is unsigned, so the code lies between 0 and 65535 and is never
        // negative.
        store(task->m_nStage, static_cast<int>(value & 0xFFFF));
        if (task->m_nStage != 5)
            break;
        const std::string failures = platform::ipc::runtimeFolder() + "/failures.txt";
        // A missing file yields an empty string, which clears the event's missing logs. The file
        // is removed after reading, so that a later run does not take over these entries.
        std::ifstream in(failures, std::ios::binary);
        std::string missing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        ::unlink(failures.c_str());
        {
            std::lock_guard lock(event->m_csLock);
            event->SetResultFromCode(static_cast<int>(value >> 16));
            event->m_strMissingLogs = missing;
        }
        // The task pointer is no longer valid after this, so nothing below the switch may use it.
        m_timers.Tasks().DeleteTask(task);
        break;
    }
    case kFilesDone: store(task->m_nFilesDone, number); break;
    case kFilesLeft: store(task->m_nFilesLeft, number); break;
    case kBytesDone: store(task->m_nBytesDone, number); break;
    case kLogIndex:
        // Byte counts and file name belong to the previous log and are cleared when the index
        // moves on; a repeated index keeps them. The store call has already marked the change.
        if (task->m_nLogIndex != number) {
            store(task->m_nLogIndex, number);
            task->m_nBytesDone = task->m_nBytesTotal = 0;
            task->m_strLogFile.clear();
        }
        break;
    case kBytesTotal:
        // A new total restarts the count of bytes done, which was measured against the old one; a
        // repeated total leaves the progress alone.
        if (task->m_nBytesTotal != number) {
            task->m_nBytesDone = 0;
            task->m_nBytesTotal = number;
        }
        break;
    case kLoginFailed:
        AppendEventLog(eventId, FormatEventTime(m_timers.Clock().Now()) + ",Failed to login to DOCS.");
        break;
    default: break;
    }
    return true;
}

void CMonitorCommands::StopAll()
{
    RuntimeTrace(crGeneral1, "CMonitorCommands::StopAll()\n");
    SaveTasks();
    CActiveTaskArray& tasks = m_timers.Tasks();
    // Set before the first task ends, since ending a run could otherwise start its successors.
    tasks.SetClosing();
    // The list is fetched anew after each deletion, because the deleted pointer, and perhaps
    // others, are no longer valid. The second save then records what ending the tasks changed.
    for (std::vector<CActiveTask*> running = tasks.RunningTasks(); !running.empty(); running = tasks.RunningTasks())
        tasks.DeleteTask(running.back());
    SaveTasks();
}
