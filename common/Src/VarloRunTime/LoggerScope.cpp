#include "LoggerScope.h"

#include "RuntimeModule.h"

CLoggerScope::CLoggerScope(const char* name) : m_pszName(name), m_bActive(true)
{
    if (IsLoggerOn())
        LoggerTrace("Entering: %s", m_pszName ? m_pszName : "");
}

CLoggerScope::CLoggerScope()
{
    if (!IsLoggerOn())
        m_bForce = true;
    varlo_runtime_detail::setLoggerSwitch(true);
}

CLoggerScope::~CLoggerScope()
{
    if (m_bForce)
        varlo_runtime_detail::setLoggerSwitch(false);
    if (m_bActive && IsLoggerOn()) {
        try {
            LoggerTrace("Exiting: %s", m_pszName ? m_pszName : "");
        } catch (const CVarloRunTime::CRuntimeException&) {
            // A destructor must not throw; without a runtime the exit line has nowhere to go.
        }
    }
}
