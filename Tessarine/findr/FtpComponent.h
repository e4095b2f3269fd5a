#pragma once

// Objects of the FTP component, made in process from the class registry for one operation.
// When the user's registry does not know the component yet, it is registered from the
// program's library folder (<program folder>/../lib, lib/varlo once installed) and made again.

#include "PathHelpers.h"
#include "VSFtpInfoLib.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"


template <class Interface>
HRESULT CreateFtpObject(const char* progId, const char* iid, ComPtr<Interface>& object)
{
    void* made = nullptr;
    HRESULT status = platform::com::CoCreateInstance(progId, iid, &made);
    if (FAILED(status)) {
        if (FAILED(platform::com::RegisterInprocServer(GetComponentLibraryPath("libVSFtpInfo.so"))))
            return status;
        status = platform::com::CoCreateInstance(progId, iid, &made);
    }
    if (SUCCEEDED(status) && !made)
        return E_POINTER;
    if (SUCCEEDED(status))
        object = ComPtr<Interface>::Adopt(static_cast<Interface*>(made));
    return status;
}
