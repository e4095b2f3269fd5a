/*
 * Carries out key operations on a settings store by row id: names, data and access are checked
 * here, and the store does the rest. Opening and creating below a key both pass through openAt,
 * which splits the path, lets the store reach the row and wraps its id in a new key sharing the
 * same store. A change needs a key held for ReadWrite as well as a writable store, while reads go
 * straight through.
 */
#include "StoreKey.h"

#include "KeyPath.h"

namespace platform::registry::detail {

StoreKey::StoreKey(std::shared_ptr<SettingsStore> store, Root root, std::string path, Access access,
                   std::int64_t id)
    : m_store(std::move(store)), m_root(root), m_path(std::move(path)), m_access(access), m_id(id)
{
}

Status StoreKey::openAt(const std::shared_ptr<SettingsStore>& store, Root root, std::int64_t from,
                        const std::string& fromPath, bool parentWritable, const std::string& path, Access access,
                        bool create, std::unique_ptr<Key>& out)
{
    out.reset();
    std::vector<std::string> names;
    if (!splitKeyPath(path, names))
        return Status::InvalidArgument;
    // Creating for writing is refused at once in a read-only store, whether or not the key exists.
    // A plain open passes this point, so a missing key reports NotFound before the second
    // read-only check can deny it.
    if (create && access == Access::ReadWrite && store->readOnly())
        return Status::AccessDenied;
    using Missing = SettingsStore::Missing;
    const Missing missing = !create ? Missing::NotFound : parentWritable ? Missing::Create : Missing::Denied;
    std::int64_t id = 0;
    if (Status status = store->reach(from, names, missing, id); status != Status::Ok)
        return status;
    if (access == Access::ReadWrite && store->readOnly())
        return Status::AccessDenied;
    // With fromPath "Software" and the names A and B the new key's path is "Software\A\B"; an
    // empty fromPath adds no leading backslash.
    const std::string relative = joinKeyPath(names);
    out = std::make_unique<StoreKey>(store, root, fromPath.empty() ? relative : fromPath + '\\' + relative,
                                     access, id);
    return Status::Ok;
}

Status StoreKey::openSubKey(const std::string& name, Access access, std::unique_ptr<Key>& out) const
{
    return openAt(m_store, m_root, m_id, m_path, writable(), name, access, false, out);
}

Status StoreKey::createSubKey(const std::string& name, Access access, std::unique_ptr<Key>& out)
{
    return openAt(m_store, m_root, m_id, m_path, writable(), name, access, true, out);
}

Status StoreKey::deleteSubKeyTree(const std::string& name)
{
    std::vector<std::string> names;
    if (!splitKeyPath(name, names))
        return Status::InvalidArgument;
    // Checked after the name, so a malformed name gives InvalidArgument even on a key held for
    // reading.
    if (!writable())
        return Status::AccessDenied;
    return m_store->removeTree(m_id, names);
}

Status StoreKey::queryValue(const std::string& name, Value& out) const
{
    return m_store->query(m_id, name, out);
}

Status StoreKey::setValue(const std::string& name, ValueType type, const void* data, std::size_t size)
{
    // Null data with size 0 is accepted as an empty value.
    if (data == nullptr && size != 0)
        return Status::InvalidArgument;
    if (!writable())
        return Status::AccessDenied;
    return m_store->set(m_id, name, type, data, size);
}

Status StoreKey::deleteValue(const std::string& name)
{
    if (!writable())
        return Status::AccessDenied;
    return m_store->remove(m_id, name);
}

std::vector<std::string> StoreKey::valueNames() const
{
    return m_store->valueNames(m_id);
}

std::vector<std::string> StoreKey::subKeyNames() const
{
    return m_store->subKeyNames(m_id);
}

}  // namespace platform::registry::detail
