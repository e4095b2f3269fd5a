#pragma once

// What the window shows of one event: a copy taken on the controller's thread, so the window
// never reads an event or a task itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CScheduleInfo;

struct MonitorRow {
    std::size_t index = 0;
    std::uint32_t eventId = 0;
    // Name, URL/Application path, Action, Scheduled at, Last Started, Last Finished.
    std::array<std::string, 6> cells;
    int image = 0;
    int eventType = 0;
    int result = 0;
    // The event has counted a run, or its result has something to show.
    bool hasDetails = false;
    bool hasSchedule = false;
    bool enabled = false;
    bool waitingForDialup = false;
    // A task that runs the event itself (not a notice or the dial-up connection).
    bool running = false;
    bool canResume = false;
    // The dial-up connection's state while the event waits for it.
    std::string dialupState;

    // The cells, type, result and schedule facts of the event.
    static MonitorRow Of(std::size_t index, const CScheduleInfo& event);
};

// The time of a row's Last Started and Last Finished cells: "Never" for 0.
std::string RowTimeText(std::int64_t time);

// The status bar text of the selected row: the progress of its run, the dial-up state while
// it waits for the connection, else nothing.
std::string RowStatusText(const MonitorRow& row);

struct MonitorSnapshot {
    std::vector<MonitorRow> rows;
    int trayPicture = 0;
};
