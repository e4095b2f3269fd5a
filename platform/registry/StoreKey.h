#pragma once

#include "Registry.h"
#include "SettingsStore.h"

namespace platform::registry::detail {

// A key of a settings store, known by its row id.
class StoreKey final : public Key {
public:
    StoreKey(std::shared_ptr<SettingsStore> store, Root root, std::string path, Access access, std::int64_t id);

    // Opens or creates the key at names below the key from. Creating needs a parent that may
    // be written; otherwise only an existing key opens.
    static Status openAt(const std::shared_ptr<SettingsStore>& store, Root root, std::int64_t from,
                         const std::string& fromPath, bool parentWritable, const std::string& path, Access access,
                         bool create, std::unique_ptr<Key>& out);

    Root root() const override { return m_root; }
    const std::string& path() const override { return m_path; }
    Access access() const override { return m_access; }

    Status openSubKey(const std::string& name, Access access, std::unique_ptr<Key>& out) const override;
    Status createSubKey(const std::string& name, Access access, std::unique_ptr<Key>& out) override;
    Status deleteSubKeyTree(const std::string& name) override;

    Status queryValue(const std::string& name, Value& out) const override;
    Status setValue(const std::string& name, ValueType type, const void* data, std::size_t size) override;
    Status deleteValue(const std::string& name) override;

    std::vector<std::string> valueNames() const override;
    std::vector<std::string> subKeyNames() const override;

private:
    bool writable() const { return m_access == Access::ReadWrite && !m_store->readOnly(); }

    std::shared_ptr<SettingsStore> m_store;
    Root m_root;
    std::string m_path;
    Access m_access;
    std::int64_t m_id;
};

}  // namespace platform::registry::detail
