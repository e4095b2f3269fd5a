#pragma once

// A local object that writes "Entering: <name>" and "Exiting: <name>" through the logger
// when the logger is on, or, built without a name, switches the logger on for its lifetime.

#include "Logger.h"

class CLoggerScope {
public:
    // The name is not copied: it must outlive the scope.
    explicit CLoggerScope(const char* name);
    // Forces the logger on (in memory) and switches it off again at the end when it was off.
    CLoggerScope();
    ~CLoggerScope();
    CLoggerScope(const CLoggerScope&) = delete;
    CLoggerScope& operator=(const CLoggerScope&) = delete;

private:
    const char* m_pszName = nullptr;
    bool m_bForce = false;
    bool m_bActive = false;
};
