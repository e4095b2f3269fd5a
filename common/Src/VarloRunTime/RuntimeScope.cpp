/*
 * Traces entry to and exit from a scope with the time between. A constructor stores name and start
 * tick only while scopesTrace() holds, and the destructor takes an empty name as the sign that
 * there is no entry to close.
 */
#include "RuntimeScope.h"

#include "RuntimeModule.h"
#include "VarloRunTime.h"

namespace {

bool scopesTrace()
{
    const auto filter = varlo_runtime_detail::RuntimeModule::instance().filter();
    return filter.output != roNone && filter.reportType == rlDetail;
}

}  // namespace

CRuntimeScope::CRuntimeScope(std::uint32_t category, const char* name) : m_nCategory(category)
{
    if (!scopesTrace())
        return;
    m_sName = name ? name : "";
    RuntimeTrace(m_nCategory, "Entering: %s", m_sName.c_str());
    // Taken after the entry trace, so the cost of writing it is not counted.
    m_nStart = varlo_runtime_detail::tickCount();
}

CRuntimeScope::CRuntimeScope(std::uint32_t category, const char* name, const char* sourceFile, int line)
    : m_nCategory(category)
{
    if (!scopesTrace())
        return;
    m_sName = name ? name : "";
    RuntimeTrace(m_nCategory, "Entering: %s\n\tFile: %s\n\tLine: %d", m_sName.c_str(),
                 varlo_runtime_detail::fileNamePart(sourceFile), line);
    m_nStart = varlo_runtime_detail::tickCount();
}

CRuntimeScope::~CRuntimeScope()
{
    if (m_sName.empty() || !scopesTrace())
        return;
    // The difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives 32.
    RuntimeTrace(m_nCategory, "Exiting: %s\n\tRuntime: %d milliseconds", m_sName.c_str(),
                 static_cast<int>(varlo_runtime_detail::tickCount() - m_nStart));
}
