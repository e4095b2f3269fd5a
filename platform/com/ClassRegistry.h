#pragma once

// The class registry of in-process servers. An in-process server is a shared library that
// exports the four entry points below (with C linkage). Registering it (as an installer
// does) loads it and calls its DllRegisterServer, which writes its class keys into the
// machine's settings store under "Software\Classes": "CLSID\{id}\InprocServer32" names the
// library, "<ProgID>\CLSID" names the class. Creating an object looks the class up by class
// id or ProgID (the user's store first, then the machine's), loads the library once for
// the process and asks its class object for an instance with the wanted interface.
//
// Interfaces here have no interface query of their own: a client names the interface it
// wants when it creates the object, and gets exactly that pointer (one reference).

#include "Unknown.h"

#include <string>
#include <string_view>

// Creates instances of one class.
struct IClassFactory : IUnknown {
    // The new object as the interface named by iid (a brace-enclosed interface id);
    // E_NOINTERFACE when the class does not implement it.
    virtual HRESULT CreateInstance(const char* iid, void** object) = 0;
};

// The entry points every in-process server exports.
extern "C" {
using DllGetClassObjectFunction = HRESULT (*)(const char* clsid, IClassFactory** factory);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();
}

// Answered when the class, its library or the library's entry points cannot be found.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

namespace platform::com {

// Identifiers compare without regard to case ("{8B637BE0-4617-4a51-...}" names the same
// class as "{8B637BE0-4617-4A51-...}").
bool SameIdentifier(std::string_view a, std::string_view b);

// Sets a string value of a key below the machine's Software\Classes, creating the key.
bool WriteClassesString(const std::string& path, const std::string& name, const std::string& value);

// Loads the library and calls DllRegisterServer (or DllUnregisterServer).
HRESULT RegisterInprocServer(const std::string& libraryPath);
HRESULT UnregisterInprocServer(const std::string& libraryPath);

// The class id registered for a ProgID (following "CurVer" is not needed: every ProgID
// carries its own "CLSID" subkey).
HRESULT CLSIDFromProgID(const std::string& progId, std::string& clsid);
// The library registered for a class id.
HRESULT InprocServerOf(const std::string& clsid, std::string& libraryPath);

// The class object of a class given by class id or ProgID.
HRESULT CoGetClassObject(const std::string& classIdOrProgId, IClassFactory** factory);
// A new object of the class as the interface iid.
HRESULT CoCreateInstance(const std::string& classIdOrProgId, const char* iid, void** object);
// Unloads the libraries whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// What DllRegisterServer writes for one class of the library.
struct InprocClassKeys {
    std::string clsid;                     // "{...}"
    std::string description;               // "FTPInfo Class"
    std::string progId;                    // "VSFtpInfo.FTPInfo.1"
    std::string versionIndependentProgId;  // "VSFtpInfo.FTPInfo"
    std::string threadingModel;            // "Apartment"
    std::string typeLibrary;               // "{...}", or empty
    bool programmable = false;             // an empty "Programmable" subkey
};

// Writes the keys of the class (its CLSID key replaced whole, in one transaction) with
// InprocServer32 naming the library; RemoveInprocClassKeys deletes the CLSID key and both
// ProgID keys.
HRESULT WriteInprocClassKeys(const InprocClassKeys& keys, const std::string& libraryPath);
HRESULT RemoveInprocClassKeys(const InprocClassKeys& keys);

// The full path of the loaded library (or program) that holds the address.
std::string ModulePathOf(const void* addressInModule);

}  // namespace platform::com
