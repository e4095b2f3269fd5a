/*
 * Finds, loads and registers shared-library class servers through string keys below
 * Software\Classes. Creation runs down a chain: a ProgID becomes a class id, the id a library
 * path, the path a dlopen handle, and the library's DllGetClassObject supplies the factory that
 * makes the object. Handles are shared through one locked map, which creation fills and
 * CoFreeUnusedLibraries empties. Registration calls a server's own entry point, while
 * WriteInprocClassKeys and RemoveInprocClassKeys maintain the keys that the lookups read.
 */
#include "ClassRegistry.h"

#include "ComPtr.h"
#include "registry/Registry.h"
#include "registry/WriteScope.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::com {

namespace {

using registry::Access;
using registry::Key;
using registry::Root;
using registry::Status;
using registry::ValueType;
using registry::WriteScope;

constexpr const char* kClasses = "Software\\Classes\\";

// The libraries this process loaded for their classes, by path; each stays loaded until
// CoFreeUnusedLibraries finds it unused.
struct LoadedLibraries {
    std::mutex lock;
    std::map<std::string, void*> handles;
};

LoadedLibraries& Libraries()
{
    static LoadedLibraries libraries;
    return libraries;
}

// Reads a key's default value. A missing key, a failed read and an empty string all count as not
// found, so an empty user entry does not hide a filled machine entry.
bool ReadDefault(const std::string& path, std::string& value)
{
    for (const Root root : {Root::CurrentUser, Root::LocalMachine}) {
        std::unique_ptr<Key> key;
        if (Key::open(root, kClasses + path, Access::Read, key) == Status::Ok && key->readString("", value) == Status::Ok &&
            !value.empty())
            return true;
    }
    return false;
}

// Tests the shape only: 36 characters between two braces make 38. The characters inside are not
// checked.
bool IsClassId(const std::string& text)
{
    return text.size() == 38 && text.front() == '{' && text.back() == '}';
}

// Loads the library once per process; nullptr when it cannot be loaded.
void* LoadLibrary(const std::string& path)
{
    LoadedLibraries& libraries = Libraries();
    std::lock_guard guard(libraries.lock);
    // The path text is the map key, so two spellings of one file get two entries. dlopen counts
    // references per library, so each entry still owns one for its dlclose to give back.
    if (auto found = libraries.handles.find(path); found != libraries.handles.end())
        return found->second;
    // RTLD_LOCAL keeps the library's symbols to itself, so each module keeps its own state.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle)
        libraries.handles.emplace(path, handle);
    return handle;
}

// Opens a reference of its own instead of using the shared map, so the closing dlclose does not
// unload a library that the map still holds.
template <class Function>
HRESULT CallRegistration(const std::string& libraryPath, const char* entryPoint)
{
    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return CO_E_DLLNOTFOUND;
    const auto function = reinterpret_cast<Function>(dlsym(handle, entryPoint));
    const HRESULT result = function ? function() : CO_E_ERRORINDLL;
    dlclose(handle);
    return result;
}

}  // namespace

bool SameIdentifier(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

bool WriteClassesString(const std::string& path, const std::string& name, const std::string& value)
{
    std::unique_ptr<Key> key;
    if (Key::create(Root::LocalMachine, kClasses + path, Access::ReadWrite, key) != Status::Ok)
        return false;
    // The size counts the terminating NUL: "Apartment" is stored as 10 bytes.
    return key->setValue(name, ValueType::String, value.c_str(), value.size() + 1) == Status::Ok;
}

HRESULT RegisterInprocServer(const std::string& libraryPath)
{
    return CallRegistration<DllRegisterServerFunction>(libraryPath, "DllRegisterServer");
}

HRESULT UnregisterInprocServer(const std::string& libraryPath)
{
    return CallRegistration<DllUnregisterServerFunction>(libraryPath, "DllUnregisterServer");
}

HRESULT CLSIDFromProgID(const std::string& progId, std::string& clsid)
{
    // A backslash would turn the ProgID into a path to a deeper key, so it is refused before the
    // lookup. On failure clsid keeps its old value.
    if (progId.empty() || progId.find('\\') != std::string::npos)
        return CO_E_CLASSSTRING;
    std::string value;
    if (!ReadDefault(progId + "\\CLSID", value) || !IsClassId(value))
        return CO_E_CLASSSTRING;
    clsid = value;
    return S_OK;
}

HRESULT InprocServerOf(const std::string& clsid, std::string& libraryPath)
{
    if (!IsClassId(clsid))
        return CO_E_CLASSSTRING;
    // Key names compare without regard to case, so any spelling of the id finds the key.
    return ReadDefault("CLSID\\" + clsid + "\\InprocServer32", libraryPath) ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT CoGetClassObject(const std::string& classIdOrProgId, IClassFactory** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    std::string clsid = classIdOrProgId;
    if (!IsClassId(clsid)) {
        if (const HRESULT found = CLSIDFromProgID(classIdOrProgId, clsid); FAILED(found))
            return found;
    }
    std::string libraryPath;
    if (const HRESULT found = InprocServerOf(clsid, libraryPath); FAILED(found))
        return found;
    void* handle = LoadLibrary(libraryPath);
    if (!handle)
        return CO_E_DLLNOTFOUND;
    const auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    // An id given by the caller goes on in the caller's spelling, which may differ in case from
    // the registered one.
    return getClassObject(clsid.c_str(), factory);
}

HRESULT CoCreateInstance(const std::string& classIdOrProgId, const char* iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Takes the factory's reference and releases it on return, whether or not the object was made.
    ComPtr<IClassFactory> factory;
    if (const HRESULT got = CoGetClassObject(classIdOrProgId, factory.ReleaseAndGetAddressOf()); FAILED(got))
        return got;
    return factory->CreateInstance(iid, object);
}

void CoFreeUnusedLibraries()
{
    LoadedLibraries& libraries = Libraries();
    std::lock_guard guard(libraries.lock);
    for (auto it = libraries.handles.begin(); it != libraries.handles.end();) {
        const auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(it->second, "DllCanUnloadNow"));
        // A library without DllCanUnloadNow stays loaded. The entry goes together with the handle,
        // so LoadLibrary cannot hand out a closed one; erase returns the next entry, hence only
        // the other branch advances.
        if (canUnload && canUnload() == S_OK) {
            dlclose(it->second);
            it = libraries.handles.erase(it);
        } else {
            ++it;
        }
    }
}

HRESULT WriteInprocClassKeys(const InprocClassKeys& keys, const std::string& libraryPath)
{
    const std::string clsidKey = "CLSID\\" + keys.clsid;
    // Each row is path, value name and data; an empty name means the key's default value. The list
    // serves twice: it is written out, and kept consults it to find what is stale. A value stored
    // below the class key but not listed here is therefore deleted at the next registration.
    std::vector<std::array<std::string, 3>> values = {
        {keys.progId, "", keys.description},
        {keys.progId + "\\CLSID", "", keys.clsid},
        {keys.versionIndependentProgId, "", keys.description},
        {keys.versionIndependentProgId + "\\CLSID", "", keys.clsid},
        {keys.versionIndependentProgId + "\\CurVer", "", keys.progId},
        {clsidKey, "", keys.description},
        {clsidKey + "\\ProgID", "", keys.progId},
        {clsidKey + "\\VersionIndependentProgID", "", keys.versionIndependentProgId},
        {clsidKey + "\\InprocServer32", "", libraryPath},
        {clsidKey + "\\InprocServer32", "ThreadingModel", keys.threadingModel},
    };
    if (keys.programmable)
        values.push_back({clsidKey + "\\Programmable", "", ""});
    if (!keys.typeLibrary.empty())
        values.push_back({clsidKey + "\\TypeLib", "", keys.typeLibrary});

    // Every program registers the components it loads, while others look them up: the class
    // key is overwritten in place and then rid of what the new keys do not hold, all in one
    // transaction, so a reader finds the old keys or the new, and a key it holds open stays.
    WriteScope scope(Root::LocalMachine);
    if (scope.status() != Status::Ok)
        return SELFREG_E_CLASS;
    for (const auto& [path, name, value] : values)
        if (!WriteClassesString(path, name, value))
            return SELFREG_E_CLASS;
    std::unique_ptr<Key> classKey;
    // Only the class key is pruned; the ProgID keys are just overwritten.
    if (Key::open(Root::LocalMachine, kClasses + clsidKey, Access::ReadWrite, classKey) != Status::Ok)
        return SELFREG_E_CLASS;
    // Whether values holds (subkey below the class key, value name); "" names the class key.
    const auto kept = [&](const std::string& subKey, const std::string& name) {
        // For the path clsidKey + "\InprocServer32" rest has 15 characters, the 14 of
        // "InprocServer32" plus a backslash, which substr(1) drops. ProgID paths drop out at the
        // prefix test. An empty name asks about the key alone.
        return std::any_of(values.begin(), values.end(), [&](const auto& entry) {
            const std::string& path = entry[0];
            if (path.size() < clsidKey.size() || !SameIdentifier(std::string_view(path).substr(0, clsidKey.size()), clsidKey))
                return false;
            const std::string_view rest = std::string_view(path).substr(clsidKey.size());
            const bool sameKey = subKey.empty() ? rest.empty()
                                                : rest.size() == subKey.size() + 1 && SameIdentifier(rest.substr(1), subKey);
            return sameKey && (name.empty() ? true : SameIdentifier(entry[1], name));
        });
    };
    // Default values are skipped because each kept key has just had its own written. The list
    // holds no named value for the class key itself, so every named one found here goes.
    for (const std::string& name : classKey->valueNames())
        if (!name.empty() && !kept("", name) && classKey->deleteValue(name) != Status::Ok)
            return SELFREG_E_CLASS;
    for (const std::string& subName : classKey->subKeyNames()) {
        if (!kept(subName, "")) {
            if (classKey->deleteSubKeyTree(subName) != Status::Ok)
                return SELFREG_E_CLASS;
            continue;
        }
        std::unique_ptr<Key> subKey;
        if (classKey->openSubKey(subName, Access::ReadWrite, subKey) != Status::Ok)
            return SELFREG_E_CLASS;
        // The list reaches one level below the class key, so anything deeper is stale.
        for (const std::string& deeper : subKey->subKeyNames())
            if (subKey->deleteSubKeyTree(deeper) != Status::Ok)
                return SELFREG_E_CLASS;
        for (const std::string& name : subKey->valueNames())
            if (!name.empty() && !kept(subName, name) && subKey->deleteValue(name) != Status::Ok)
                return SELFREG_E_CLASS;
    }
    return scope.commit() == Status::Ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT RemoveInprocClassKeys(const InprocClassKeys& keys)
{
    // A failure does not stop the loop: the remaining keys are still tried and the failure is
    // reported at the end. A key already gone counts as removed, so the call can be repeated.
    HRESULT result = S_OK;
    for (const std::string& path : {"CLSID\\" + keys.clsid, keys.progId, keys.versionIndependentProgId}) {
        const Status status = Key::deleteTree(Root::LocalMachine, kClasses + path);
        if (status != Status::Ok && status != Status::NotFound)
            result = SELFREG_E_CLASS;
    }
    return result;
}

std::string ModulePathOf(const void* addressInModule)
{
    Dl_info info{};
    if (dladdr(addressInModule, &info) == 0 || !info.dli_fname)
        return {};
    // The loader may name the module by a relative path or through a symbolic link, which
    // canonical resolves. With the error_code form a failure does not throw, and the loader's own
    // name is returned instead.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::string(info.dli_fname) : full.string();
}

}  // namespace platform::com
