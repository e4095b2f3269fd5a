#pragma once

// The monitor's window run on the program's main thread: starts the toolkit, shows the main
// window (or only the tray icon when hidden) and runs until the user stops the monitor or a
// stop is requested. Requests of a second start reach the window through ShowRequest from
// any thread.

#include <cstdint>
#include <functional>
#include <string>

class CMonitorController;

class MonitorWindow {
public:
    // False, with the reason, when the toolkit cannot start (no display).
    static bool StartToolkit(std::string& why);
    // Runs the window's loop; returns when the window has ended.
    // setupLogEvent: the command line asked to set up the log-analysis event.
    static void Run(CMonitorController& controller, bool startHidden, std::function<bool()> stopRequested,
                    bool setupLogEvent = false);
    // The window that second starts' requests reach (Run sets it; null when it has ended).
    static void SetWindow(class CPellorinDialog* window);
    // Hands a second start's request to the window (any thread); nothing when no window runs.
    static void ShowRequest(std::uint32_t request);
    static void StopToolkit();
};
