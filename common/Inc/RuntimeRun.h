#pragma once

// The runtime of a program's run: started with the object, stopped at its end when it was
// started.

#include "VarloRunTime.h"

class CRuntimeRun {
public:
    CRuntimeRun(const char* componentKey, const char* environment)
        : m_started(StartRuntime(componentKey, environment, nullptr))
    {
    }
    ~CRuntimeRun()
    {
        if (m_started)
            StopRuntime();
    }
    CRuntimeRun(const CRuntimeRun&) = delete;
    CRuntimeRun& operator=(const CRuntimeRun&) = delete;

private:
    bool m_started;
};
