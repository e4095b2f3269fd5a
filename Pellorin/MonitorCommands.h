#pragma once

// The user's commands on the event list, without a window: add, edit, delete, enable or
// disable, start and stop now, resume a stopped scan, run the log-analysis event, and the
// count that the stop command asks about. They run on the controller's thread; the window
// (or the headless program) shows the message of a refused command.
//
// Only the first ten events of the list can be edited, started or resumed, and an eleventh
// cannot be added.

#include "ScheduleInfo.h"

#include <cstddef>
#include <memory>
#include <string>

class CMonitorTimers;

struct CommandResult {
    bool done = true;
    // Why a command was refused, for the user.
    std::string message;

    static CommandResult Refused(std::string text) { return {false, std::move(text)}; }
};

class CMonitorCommands {
public:
    static constexpr std::size_t kMaxEvents = 10;

    explicit CMonitorCommands(CMonitorTimers& timers) : m_timers(timers) {}

    // Refused when the list holds ten events already: asked before the user fills in a new
    // one.
    CommandResult CanAddEvent() const;
    // Appends the event, schedules and saves the list.
    CommandResult AddEvent(std::unique_ptr<CScheduleInfo> event);
    // Replaces the event at index by edited. A changed site, second site, type or program
    // starts its history over: counts and results reset, working files deleted, its lines in
    // the event log hidden.
    CommandResult EditEvent(std::size_t index, const CScheduleInfo& edited);
    // Ends the event's run, deletes its working files, hides its history and removes it;
    // refused while it waits for the dial-up connection.
    CommandResult DeleteEvent(std::size_t index);
    // Disables an enabled event or enables a disabled one, keeping its schedule.
    CommandResult ToggleEnabled(std::size_t index);
    CommandResult StartNow(std::size_t index);
    // Ends the event's own run (the engines of a scan are shut down with it).
    CommandResult StopNow(std::size_t index);
    // Whether a stopped, timed-out, unfinished or disconnected analysis can resume from its
    // recovery file.
    bool CanResumeScan(std::size_t index) const;
    CommandResult ResumeScan(std::size_t index);
    // Starts the log-analysis event now; false when there is none.
    bool RunLogEvent();
    // The events with a next start, which the stop command warns about.
    std::size_t ScheduledEventCount() const;
    // A progress message of the log tool (message, event id, value): false, changing
    // nothing, for a message out of range or an event without a running log-analysis run.
    // Stage 5 ends the run with the exit code in the value's high half; the log locations
    // the tool could not fetch are read from "failures.txt" in the private runtime folder.
    bool LogToolProgress(std::uint32_t message, std::uint32_t eventId, std::uint32_t value);
    // Ends every task and saves the list; ended runs start no successors.
    void StopAll();

    // The event at index, or null.
    static CScheduleInfo* EventAt(std::size_t index);
    // Index of the first log-analysis event, -1 when there is none.
    static int DoesLogEventExist();

private:
    CommandResult Startable(std::size_t index) const;

    CMonitorTimers& m_timers;
};
