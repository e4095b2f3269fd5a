#pragma once

// Which commands of the menus and the tool bar are enabled for the selected row, and the
// texts of the items that rename themselves. The window asks for each item as its menu
// opens and for each tool-bar button at every status tick.

#include "MonitorRow.h"

#include <string>

namespace monitorcmd {
inline constexpr int kOpenWindow = 34001;
inline constexpr int kEnable = 34002;
inline constexpr int kStartNow = 34016;
inline constexpr int kStopNow = 34017;
inline constexpr int kEventHistory = 34018;
inline constexpr int kExit = 34019;
inline constexpr int kAbout = 34020;
inline constexpr int kDelete = 34021;
inline constexpr int kAdd = 34022;
inline constexpr int kEdit = 34023;
inline constexpr int kReport = 34024;
inline constexpr int kPreferences = 34025;
inline constexpr int kShutdown = 34026;
inline constexpr int kExitNoWarning = 34027;
inline constexpr int kLaunchDesktop = 34028;
inline constexpr int kDialup = 34029;
inline constexpr int kResumeScan = 34031;
inline constexpr int kHelpTopics = 57670;
} // namespace monitorcmd

// Facts of the window, not of a row.
struct WindowFacts {
    bool windowVisible = true;
    bool desktopProgramExists = false;
    // A connect command of the dial-up connection can run (IsRasAvailable).
    bool dialupAvailable = false;
};

struct CommandState {
    // The id the item carries now: Start Now and Stop Now share one menu slot.
    int id = 0;
    bool enabled = false;
    // Empty for the tool bar's buttons, whose labels stay.
    std::string text;
};

// Whether the id is one of the commands above; the window's other ids (the frame, its bars,
// the list) have no command state.
bool IsMonitorCommand(int id);
// A menu item's state; selected is null when no row is selected.
CommandState MenuCommandState(int id, const MonitorRow* selected, const WindowFacts& facts);
// A tool-bar button's state: like its menu item, except that Stop is enabled only while the
// selected event runs.
bool ToolBarCommandEnabled(int id, const MonitorRow* selected, const WindowFacts& facts);
