#pragma once

// The registry key holder: remembers a root, a sub-key text and an access mask, and opens
// the key on demand in the settings store.

#include <cstdint>
#include <memory>
#include <string>

#include "registry/Registry.h"

class CRegistryKey {
public:
    // openNow opens the key at once as Create does, ignoring a failure.
    CRegistryKey(const std::string& subKey, platform::registry::Access access,
                 platform::registry::Root root, bool openNow = false);
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // True at once when a key is open; otherwise creates or opens the sub-key; when that is
    // refused for lack of access, falls back to read access and tries once more.
    bool Create();
    void Close();
    bool IsOpen() const { return m_key != nullptr; }

    // Open the key when needed (as Create does) and read a text value (String, ExpandString
    // or MultiString) into the caller's buffer of size bytes, NUL-terminated; false when the
    // value is missing, of another type, or does not fit.
    bool QueryString(const char* valueName, char* buffer, std::uint32_t size);
    // The same for a 4-byte Dword value.
    bool ReadDword(const char* valueName, std::uint32_t& value);

    platform::registry::Root root() const { return m_root; }
    const std::string& subKey() const { return m_subKey; }
    platform::registry::Access access() const { return m_access; }
    // The open key, or null.
    platform::registry::Key* key() const { return m_key.get(); }

private:
    platform::registry::Root m_root;
    std::string m_subKey;
    platform::registry::Access m_access;
    std::unique_ptr<platform::registry::Key> m_key;
};
