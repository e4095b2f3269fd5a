#include "ReportComponents.h"

#include "PathHelpers.h"
#include "com/ClassRegistry.h"

#include <cstdio>
#include <filesystem>

bool RegisterReportComponents(std::string& message)
{
    const std::filesystem::path lib = std::filesystem::path(GetAppFolder()).parent_path().parent_path() / "lib";
    for (const char* name : {"libVaReporter.so", "libPomvira.so"}) {
        const HRESULT hr = platform::com::RegisterInprocServer((lib / name).string());
        if (FAILED(hr)) {
            char status[16];
            std::snprintf(status, sizeof status, "0x%08x", static_cast<unsigned>(hr));
            message = "the report component " + (lib / name).string() + " could not be registered (" + status + ")";
            return false;
        }
    }
    return true;
}
