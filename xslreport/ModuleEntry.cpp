// The shared library Pomvira: its four entry points, its class object and the start and
// end of the module. Everything else of the library is hidden; each loaded copy keeps its
// own runtime state.

#include "Pomvira.h"
#include "PomviraLib.h"
#include "VarloRunTime.h"
#include "com/ClassRegistry.h"
#include "com/RefCounted.h"

#include <mutex>
#include <new>

#define POMVIRA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kRuntimeKey = "Software\\Varlo Software Inc.\\Pomvira";

// Starts the runtime once, when the library is first used, as a server component named
// after the host program, and stops it when the library is unloaded.
class CPomviraApp {
public:
    void InitInstance()
    {
        std::call_once(m_started, [this] { m_bRuntime = StartRuntime(kRuntimeKey, "server", nullptr); });
    }
    ~CPomviraApp()
    {
        if (m_bRuntime)
            StopRuntime();
    }

private:
    std::once_flag m_started;
    bool m_bRuntime = false;
};

CPomviraApp theApp;

const platform::com::InprocClassKeys kClass = {pomvira::CLSID_Pomvira, "Pomvira Class", pomvira::kProgId,
                                               pomvira::kVersionIndependentProgId, "Both", pomvira::kLibraryId, true};

class CPomviraClassObject : public RefCounted<IClassFactory> {
public:
    HRESULT CreateInstance(const char* iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!iid || (!platform::com::SameIdentifier(iid, pomvira::IID_IPomvira) &&
                     !platform::com::SameIdentifier(iid, pomvira::IID_IUnknown)))
            return E_NOINTERFACE;
        try {
            IPomvira* created = new CPomvira();
            *object = created;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    CPomviraModule::Lock m_moduleLock;
};

}  // namespace

POMVIRA_EXPORT HRESULT DllGetClassObject(const char* clsid, IClassFactory** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    if (!clsid || !platform::com::SameIdentifier(clsid, pomvira::CLSID_Pomvira))
        return CLASS_E_CLASSNOTAVAILABLE;
    theApp.InitInstance();
    *factory = new CPomviraClassObject();
    return S_OK;
}

POMVIRA_EXPORT HRESULT DllCanUnloadNow()
{
    return CPomviraModule::Count() == 0 ? S_OK : S_FALSE;
}

POMVIRA_EXPORT HRESULT DllRegisterServer()
{
    theApp.InitInstance();
    const std::string library = platform::com::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    if (library.empty())
        return SELFREG_E_CLASS;
    return platform::com::WriteInprocClassKeys(kClass, library);
}

POMVIRA_EXPORT HRESULT DllUnregisterServer()
{
    return platform::com::RemoveInprocClassKeys(kClass);
}
