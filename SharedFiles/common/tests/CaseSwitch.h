#pragma once

// Sets the process-wide URL case switch for one test and puts it back.

#include "HelperSwitches.h"

class CaseSwitch {
public:
    explicit CaseSwitch(int value) : m_saved(IsUrlCaseSensitive()) { SetUrlCaseSensitive(value); }
    ~CaseSwitch() { SetUrlCaseSensitive(m_saved); }
    CaseSwitch(const CaseSwitch&) = delete;
    CaseSwitch& operator=(const CaseSwitch&) = delete;

private:
    int m_saved;
};
