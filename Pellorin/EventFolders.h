#pragma once

// Where the monitor keeps its files: the events folder "$XDG_DATA_HOME/varlo/Events/" (the
// user's data folder stands for the program folder), private to the user, and the event log
// "tslog.txt" in its parent folder. Both are derived from the environment on every call.

#include <string>

// The events folder, with its final "/".
std::string GetEventsFolder();
// Creates the events folder with mode 0700 when it is missing (and its parents), and takes
// access by others away from an existing one; false, traced, when it cannot be made.
bool InitEventsFolder();
// The event log: the events folder's parent and "tslog.txt".
std::string GetEventLogPath();
