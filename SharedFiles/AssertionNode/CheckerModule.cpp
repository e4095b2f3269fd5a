/*
 * Keeps a dlopen handle together with the function found in it, so that the function stays
 * callable until the destructor closes the handle.
 */
#include "CheckerModule.h"

#include <dlfcn.h>

#include <utility>

CCheckerModule::CCheckerModule(void* handle, CheckerVerifyFunction verify, std::filesystem::path path)
    : m_handle(handle), m_verify(verify), m_path(std::move(path))
{
}

CCheckerModule::~CCheckerModule()
{
    if (m_handle)
        dlclose(m_handle);
}

int CCheckerModule::Verify(const char* url, const char* pageText, std::int32_t userAgent) const
{
    return m_verify(url ? url : "", pageText ? pageText : "", userAgent);
}
