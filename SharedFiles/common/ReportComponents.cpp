/*
 * Registers the report libraries one after the other and stops at the first failure, so a library
 * registered before it stays registered.
 */
#include "ReportComponents.h"

#include "PathHelpers.h"
#include "com/ClassRegistry.h"

#include <cstdio>

bool RegisterReportComponents(std::string& message)
{
    for (const char* name : {"libVaReporter.so", "libPomvira.so"}) {
        const std::string library = GetComponentLibraryPath(name);
        const HRESULT hr = platform::com::RegisterInprocServer(library);
        if (FAILED(hr)) {
            // "0x", eight hex digits and the NUL take 11 characters.
            char status[16];
            std::snprintf(status, sizeof status, "0x%08x", static_cast<unsigned>(hr));
            message = "the report component " + library + " could not be registered (" + status + ")";
            return false;
        }
    }
    return true;
}
