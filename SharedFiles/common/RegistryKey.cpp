/*
 * Reads values of one settings key that is opened on demand. Both read methods go through Create,
 * which does nothing while the key is open, so reading also works after Close or when the
 * constructor was told not to open. Access can drop to read-only along the way and then stays so
 * for this object.
 */
#include "RegistryKey.h"

#include <cstring>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Status;
using platform::registry::Value;
using platform::registry::ValueType;

CRegistryKey::CRegistryKey(const std::string& subKey, Access access, platform::registry::Root root, bool openNow)
    : m_root(root), m_subKey(subKey), m_access(access)
{
    if (openNow)
        Create();
}

CRegistryKey::~CRegistryKey()
{
    Close();
}

bool CRegistryKey::Create()
{
    if (m_key)
        return true;
    Status status = Key::create(m_root, m_subKey, m_access, m_key);
    // Only a refusal is tried again with less access; other errors are final for this call, though
    // the next read tries anew.
    if (status == Status::AccessDenied) {
        // Keep the read access for later opens too.
        m_access = Access::Read;
        status = Key::create(m_root, m_subKey, m_access, m_key);
    }
    if (status != Status::Ok)
        m_key.reset();
    return m_key != nullptr;
}

void CRegistryKey::Close()
{
    m_key.reset();
}

bool CRegistryKey::QueryString(const char* valueName, char* buffer, std::uint32_t size)
{
    if (buffer == nullptr || size == 0 || !Create())
        return false;
    Value value;
    if (m_key->queryValue(valueName ? valueName : "", value) != Status::Ok)
        return false;
    if (value.type != ValueType::String && value.type != ValueType::ExpandString &&
        value.type != ValueType::MultiString)
        return false;
    // The stored bytes normally end with NUL; one is added when they do not.
    const bool terminated = !value.data.empty() && value.data.back() == 0;
    // The whole value must fit, as nothing is cut short. Three bytes "abc" without a NUL need a
    // size of 4, and so do the four bytes of "abc" with one.
    if (value.data.size() + (terminated ? 0 : 1) > size)
        return false;
    if (!value.data.empty())
        std::memcpy(buffer, value.data.data(), value.data.size());
    if (!terminated)
        buffer[value.data.size()] = '\0';
    return true;
}

bool CRegistryKey::ReadDword(const char* valueName, std::uint32_t& value)
{
    if (!Create())
        return false;
    std::uint32_t read = 0;
    if (m_key->readDword(valueName ? valueName : "", read) != Status::Ok)
        return false;
    // Assigned only on success, so the caller's value keeps its default when the read fails.
    value = read;
    return true;
}
