#pragma once

// Connects the controller to the engine server: the task set makes its analyses,
// comparisons and crash recoveries as engine tasks over the monitor's engine bus, and the
// engines' events and the loss of their server reach those tasks on the controller's thread.

#include "EngineBus.h"

#include <string>

class CMonitorController;

class CEngineRuns {
public:
    explicit CEngineRuns(CMonitorController& controller);
    // Takes the engine task factory back from the task set.
    ~CEngineRuns();
    CEngineRuns(const CEngineRuns&) = delete;
    CEngineRuns& operator=(const CEngineRuns&) = delete;

    // Opens the bus connections and gives the task set its engine task factory; false with
    // the reason. Call it before the controller starts.
    bool Open(std::string& message);

private:
    CMonitorController& m_controller;
    CEngineBus m_bus;
};
