// The shared library VaReporter: its four entry points, its class object and the start and
// end of the module. Everything else of the library is hidden; each loaded copy keeps its
// own runtime state.

#include "CWxReporterDialogHost.h"
#include "Reporter.h"
#include "ReporterModule.h"
#include "VaReporterLib.h"

#include "VarloRunTime.h"
#include "com/ClassRegistry.h"
#include "com/RefCounted.h"

#include <mutex>
#include <new>

#define VAREPORTER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kRuntimeKey = "Software\\Varlo Software Inc.\\VaReporter";

// Starts the runtime trace once, when the library is first used, and stops it when the
// library is unloaded. At the start the dialogs' wx host and the wx forms of the library's
// own message-box router and folder browser are installed: in a wx program the dialogs show
// through the program's application; elsewhere they answer "no window" and stay silent.
class CReporterApp {
public:
    void InitInstance()
    {
        std::call_once(m_started, [this] {
            m_bRuntime = StartRuntime(kRuntimeKey, "desktop", this);
            CWxReporterDialogHost::InstallInComponent();
        });
    }
    ~CReporterApp()
    {
        if (m_bRuntime)
            StopRuntime();
    }

private:
    std::once_flag m_started;
    bool m_bRuntime = false;
};

CReporterApp theApp;

const platform::com::InprocClassKeys kReporterKeys = {
    vareporter::CLSID_Reporter, "Reporter Class", vareporter::kReporterProgId,
    vareporter::kReporterVersionIndependentProgId, "Apartment",
    // The class key names the class id as its type library, as the registration always has.
    vareporter::CLSID_Reporter, true};

// Makes reporter objects and hands out whichever of their interfaces is asked for.
class CReporterClassObject final : public RefCounted<IClassFactory> {
public:
    HRESULT CreateInstance(const char* iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        CReporter* reporter = nullptr;
        try {
            reporter = new CReporter();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        *object = reporter->InterfaceOf(iid);
        reporter->Release();
        return *object ? S_OK : E_NOINTERFACE;
    }

private:
    CReporterModuleLock m_moduleLock;
};

}  // namespace

VAREPORTER_EXPORT HRESULT DllGetClassObject(const char* clsid, IClassFactory** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    if (!clsid || !platform::com::SameIdentifier(clsid, vareporter::CLSID_Reporter))
        return CLASS_E_CLASSNOTAVAILABLE;
    theApp.InitInstance();
    *factory = new CReporterClassObject();
    return S_OK;
}

VAREPORTER_EXPORT HRESULT DllCanUnloadNow()
{
    return CReporterModule::LockCount() == 0 ? S_OK : S_FALSE;
}

VAREPORTER_EXPORT HRESULT DllRegisterServer()
{
    theApp.InitInstance();
    const std::string library = platform::com::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    if (library.empty())
        return SELFREG_E_CLASS;
    return platform::com::WriteInprocClassKeys(kReporterKeys, library);
}

VAREPORTER_EXPORT HRESULT DllUnregisterServer()
{
    const HRESULT removed = platform::com::RemoveInprocClassKeys(kReporterKeys);
    return FAILED(removed) ? removed : S_OK;
}
