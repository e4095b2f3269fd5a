#pragma once

// Copies the rows and the tray picture for the window. Runs on the controller's thread (the
// window takes it through the controller's Call), so it reads the events and the tasks while
// nothing else changes them.

#include "MonitorRow.h"

class CMonitorCommands;
class CMonitorTimers;

MonitorSnapshot TakeMonitorSnapshot(CMonitorTimers& timers, const CMonitorCommands& commands);
