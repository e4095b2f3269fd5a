// The shared library VSFtpInfo: its four entry points, its class objects and the start and
// end of the module. Everything else of the library is hidden; each loaded copy keeps its
// own runtime state.

#include "CWxFtpDialogHost.h"
#include "FTPFileOps.h"
#include "FTPInfo.h"
#include "FtpInfoModule.h"
#include "VSFtpInfoLib.h"
#include "VarloRunTime.h"
#include "com/ClassRegistry.h"
#include "com/RefCounted.h"

#include <array>
#include <mutex>

#define VSFTPINFO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kRuntimeKey = "Software\\Varlo Software Inc.\\FTPInfo";

// Starts the runtime trace once, when the library is first used, and stops it when the
// library is unloaded. At the start the dialogs' wx host and the wx form of the library's own
// message-box router are installed: in a wx program the dialogs and messages show through
// the program's application; elsewhere they answer "no window" and stay silent.
class CFtpInfoApp {
public:
    void InitInstance()
    {
        std::call_once(m_started, [this] {
            m_bRuntime = StartRuntime(kRuntimeKey, "desktop", this);
            CWxFtpDialogHost::InstallInComponent();
        });
    }
    ~CFtpInfoApp()
    {
        if (m_bRuntime)
            StopRuntime();
    }

private:
    std::once_flag m_started;
    bool m_bRuntime = false;
};

CFtpInfoApp theApp;

const std::array<platform::com::InprocClassKeys, 2> kClasses = {{
    {vsftpinfo::CLSID_FTPInfo, "FTPInfo Class", vsftpinfo::kFTPInfoProgId, vsftpinfo::kFTPInfoVersionIndependentProgId,
     "Apartment", vsftpinfo::kLibraryId, false},
    {vsftpinfo::CLSID_FTPFileOps, "FTPFileOps Class", vsftpinfo::kFTPFileOpsProgId,
     vsftpinfo::kFTPFileOpsVersionIndependentProgId, "Apartment", vsftpinfo::kLibraryId, true},
}};

// The class object of one class: makes its objects and hands out the interfaces they have.
template <class Object, class Interface>
class CClassObject : public RefCounted<IClassFactory> {
public:
    explicit CClassObject(const char* iid) : m_iid(iid) {}

    HRESULT CreateInstance(const char* iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!iid || (!platform::com::SameIdentifier(iid, m_iid) &&
                     !platform::com::SameIdentifier(iid, vsftpinfo::IID_IUnknown)))
            return E_NOINTERFACE;
        try {
            Interface* created = new Object();
            *object = created;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    CFtpInfoModuleLock m_moduleLock;
    std::string m_iid;
};

}  // namespace

VSFTPINFO_EXPORT HRESULT DllGetClassObject(const char* clsid, IClassFactory** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    if (!clsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    theApp.InitInstance();
    if (platform::com::SameIdentifier(clsid, vsftpinfo::CLSID_FTPInfo))
        *factory = new CClassObject<CFTPInfo, IFTPInfo>(vsftpinfo::IID_IFTPInfo);
    else if (platform::com::SameIdentifier(clsid, vsftpinfo::CLSID_FTPFileOps))
        *factory = new CClassObject<CFTPFileOps, IFTPFileOps>(vsftpinfo::IID_IFTPFileOps);
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    return S_OK;
}

VSFTPINFO_EXPORT HRESULT DllCanUnloadNow()
{
    return CFtpInfoModule::LockCount() == 0 ? S_OK : S_FALSE;
}

VSFTPINFO_EXPORT HRESULT DllRegisterServer()
{
    theApp.InitInstance();
    const std::string library = platform::com::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    if (library.empty())
        return SELFREG_E_CLASS;
    for (const platform::com::InprocClassKeys& keys : kClasses)
        if (const HRESULT written = platform::com::WriteInprocClassKeys(keys, library); FAILED(written))
            return written;
    return S_OK;
}

VSFTPINFO_EXPORT HRESULT DllUnregisterServer()
{
    HRESULT result = S_OK;
    for (const platform::com::InprocClassKeys& keys : kClasses)
        if (const HRESULT removed = platform::com::RemoveInprocClassKeys(keys); FAILED(removed))
            result = removed;
    return result;
}
