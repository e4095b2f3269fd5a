/*
 * Builds an exception's text from the message, the bare source file name and the line, cut to fit
 * m_szText.
 */
#include <cstdio>

#include "RuntimeModule.h"
#include "VarloRunTime.h"

CVarloRunTime::CRuntimeException::CRuntimeException(const char* message, const char* sourceFile, int line, int code)
    : m_nCode(code)
{
    std::snprintf(m_szText, sizeof m_szText, "Exception: %s\nFile: %s\nLine: %d", message ? message : "",
                  varlo_runtime_detail::fileNamePart(sourceFile), line);
}
