#pragma once

// Objects of the FTP component, made in process from the class registry for one operation.
// When the user's registry does not know the component yet, it is registered from the
// program's library folder (<program folder>/../lib) and made again.

#include "PathHelpers.h"
#include "VSFtpInfoLib.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"

#include <filesystem>

template <class Interface>
HRESULT CreateFtpObject(const char* progId, const char* iid, ComPtr<Interface>& object)
{
    void* made = nullptr;
    HRESULT status = platform::com::CoCreateInstance(progId, iid, &made);
    if (FAILED(status)) {
        const std::filesystem::path library =
            std::filesystem::path(GetAppFolder()).parent_path().parent_path() / "lib" / "libVSFtpInfo.so";
        if (FAILED(platform::com::RegisterInprocServer(library.string())))
            return status;
        status = platform::com::CoCreateInstance(progId, iid, &made);
    }
    if (SUCCEEDED(status) && !made)
        return E_POINTER;
    if (SUCCEEDED(status))
        object = ComPtr<Interface>::Adopt(static_cast<Interface*>(made));
    return status;
}
