// The shared library scanplan: its four entry points, its class object and the start and
// end of the module. Everything else of the library is hidden; each loaded copy keeps its
// own runtime state.

#include "CWxScanplanDialogHost.h"
#include "ScanplanLib.h"
#include "Spln.h"
#include "VarloRunTime.h"
#include "com/ClassRegistry.h"
#include "com/RefCounted.h"

#include <mutex>
#include <new>

#define SCANPLAN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kRuntimeKey = "software\\Varlo Software Inc.\\scanplan\\1.0";

// Starts the runtime trace once, when the library is first used, and stops it when the
// library is unloaded. At the start the sheet's wx host and the wx form of the library's own
// message-box router are installed: in a wx program the dialog and its messages show through
// the program's application; elsewhere the sheet answers "no window" and stays silent.
class CScanplanApp {
public:
    void InitInstance()
    {
        std::call_once(m_started, [this] {
            m_bRuntime = StartRuntime(kRuntimeKey, "desktop", this);
            CWxScanplanDialogHost::InstallInComponent();
        });
    }
    ~CScanplanApp()
    {
        if (m_bRuntime)
            StopRuntime();
    }

private:
    std::once_flag m_started;
    bool m_bRuntime = false;
};

CScanplanApp theApp;

const platform::com::InprocClassKeys kClass = {scanplan::CLSID_Spln, "Spln Class", scanplan::kSplnProgId,
                                               scanplan::kSplnVersionIndependentProgId, "Apartment",
                                               scanplan::kLibraryId, true};

class CSplnClassObject : public RefCounted<IClassFactory> {
public:
    HRESULT CreateInstance(const char* iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!iid || (!platform::com::SameIdentifier(iid, scanplan::IID_ISpln) &&
                     !platform::com::SameIdentifier(iid, scanplan::IID_IUnknown)))
            return E_NOINTERFACE;
        try {
            ISpln* created = new CSpln();
            *object = created;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    CScanplanModule::Lock m_moduleLock;
};

}  // namespace

SCANPLAN_EXPORT HRESULT DllGetClassObject(const char* clsid, IClassFactory** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    if (!clsid || !platform::com::SameIdentifier(clsid, scanplan::CLSID_Spln))
        return CLASS_E_CLASSNOTAVAILABLE;
    theApp.InitInstance();
    *factory = new CSplnClassObject();
    return S_OK;
}

SCANPLAN_EXPORT HRESULT DllCanUnloadNow()
{
    return CScanplanModule::Count() == 0 ? S_OK : S_FALSE;
}

SCANPLAN_EXPORT HRESULT DllRegisterServer()
{
    theApp.InitInstance();
    const std::string library = platform::com::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    if (library.empty())
        return SELFREG_E_CLASS;
    return platform::com::WriteInprocClassKeys(kClass, library);
}

SCANPLAN_EXPORT HRESULT DllUnregisterServer()
{
    return platform::com::RemoveInprocClassKeys(kClass);
}
