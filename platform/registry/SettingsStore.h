#pragma once

// The keys and values of one store file. Each operation is one short transaction; failures
// of the database become statuses here.

#include "Registry.h"
#include "SqliteDatabase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::registry::detail {

class SettingsStore {
public:
    // The id of the root key, the parent of every top-level key.
    static constexpr std::int64_t kRootKey = 1;

    // The store of the root under the current environment. The process keeps one per root
    // and opens another only when the environment points elsewhere.
    static Status forRoot(Root root, std::shared_ptr<SettingsStore>& out);
    // Checkpoints every store the process keeps open for writing (see writeBackStores).
    static bool writeBackAll();

    // Opens the file (throws SqlError, or std::runtime_error when something other than a
    // regular file is in its place). A read-only store whose file does not exist, or
    // holds no keys yet, is empty.
    SettingsStore(std::string file, bool readOnly);

    const std::string& file() const { return m_file; }
    bool readOnly() const { return m_readOnly; }
    bool empty() const { return m_db == nullptr; }

    // What reaching a key does when a name on the way is missing.
    enum class Missing { NotFound, Denied, Create };

    // Follows names down from the key from; NotFound when from itself is gone.
    Status reach(std::int64_t from, const std::vector<std::string>& names, Missing missing, std::int64_t& id);
    Status removeTree(std::int64_t from, const std::vector<std::string>& names);

    Status query(std::int64_t key, const std::string& name, Value& out);
    Status set(std::int64_t key, const std::string& name, ValueType type, const void* data, std::size_t size);
    Status remove(std::int64_t key, const std::string& name);
    // One write transaction for every operation of this thread until endScope (see
    // SqliteDatabase::beginScope); AccessDenied on a read-only store, Failed when the write
    // lock cannot be had.
    Status beginScope();
    // Ok when the scope's changes were committed; Failed when they were rolled back.
    Status endScope(bool commit);

    std::vector<std::string> valueNames(std::int64_t key);
    std::vector<std::string> subKeyNames(std::int64_t key);

private:
    template <typename Body>
    Status guarded(const char* doing, Body&& body);
    bool keyExists(std::int64_t key);
    // False when a name is missing; ids receives the keys found so far, from first.
    bool walk(std::int64_t from, const std::vector<std::string>& names, std::vector<std::int64_t>& ids);

    std::string m_file;
    bool m_readOnly;
    std::unique_ptr<SqliteDatabase> m_db;
};

// The text of the last Failed status in this thread, for reports.
void setLastFailure(std::string text);

}  // namespace platform::registry::detail
