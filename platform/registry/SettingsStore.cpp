/*
 * Keeps the settings tree in two SQLite tables: a key row points to its parent, a value row to its
 * key. Callers get a store from forRoot, turn a path into a key id with reach, and pass that id to
 * the methods that read, write or list. These run their SQL in a transaction inside guarded, which
 * turns exceptions into statuses and leaves the reason in a per-thread text. A store without a
 * database object counts as empty, and only a read-only store can be in that state.
 */
#include "SettingsStore.h"

#include "StoreLocation.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {
namespace {

// One text per thread, so a failure elsewhere cannot overwrite it. Success does not clear it, so
// it means something only right after a Failed answer.
thread_local std::string t_lastFailure;

}  // namespace

std::string lastFailureText()
{
    return t_lastFailure;
}

namespace detail {
namespace {

// Keys form a tree below the root row; names compare without regard to ASCII case
// (NOCASE) and keep the case they were created with. A value's rowid gives the order in
// which values were first set: an update keeps the row, a new value gets a higher rowid.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER,
    name TEXT NOT NULL COLLATE NOCASE,
    UNIQUE(parent, name));
INSERT OR IGNORE INTO keys(id, parent, name) VALUES(1, NULL, '');
CREATE TABLE IF NOT EXISTS vals(
    key INTEGER NOT NULL,
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, name));
PRAGMA user_version = 1;
)sql";
// The user_version that kSchema sets.
constexpr std::int64_t kSchemaVersion = 1;

// Prefix for a statement that works on a whole subtree. The key bound to ?1 is the first row of
// tree, so it is included along with its descendants.
constexpr const char* kSubTree =
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
    "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ";

}  // namespace

void setLastFailure(std::string text)
{
    t_lastFailure = std::move(text);
}

namespace {

// The store of each root that the process keeps open.
struct StoreCache {
    // Guards the map below, not the work done inside the stores.
    std::mutex mutex;
    // Shared ownership lets a store that is replaced here live on until its last user lets go of
    // it.
    std::map<Root, std::shared_ptr<SettingsStore>> stores;
};

StoreCache& storeCache()
{
    static StoreCache cache;
    return cache;
}

}  // namespace

Status SettingsStore::forRoot(Root root, std::shared_ptr<SettingsStore>& out)
{
    auto& [mutex, stores] = storeCache();

    // Worked out afresh on each call, so a changed environment or file permission takes effect at
    // the next one.
    const StoreLocation location = storeLocation(root);
    const bool readOnly = storeIsReadOnly(location);
    // An empty store never counts as usable: its file may have appeared since, and opening again
    // is how that is noticed.
    const auto usable = [&](const std::shared_ptr<SettingsStore>& store) {
        return store && store->file() == location.file.string() && store->readOnly() == readOnly && !store->empty();
    };
    {
        std::lock_guard lock(mutex);
        if (const auto& cached = stores[root]; usable(cached)) {
            out = cached;
            return Status::Ok;
        }
    }
    // Opened outside the cache's lock: an open may wait for another process's write lock,
    // and a thread inside a write scope of one store may open another meanwhile.
    std::shared_ptr<SettingsStore> opened;
    try {
        opened = std::make_shared<SettingsStore>(location.file.string(), readOnly);
    } catch (const std::exception& error) {
        {
            // Drops a cached store that no longer fits the location, but keeps a fitting one that
            // another thread put there during the failed open.
            std::lock_guard lock(mutex);
            if (!usable(stores[root]))
                stores[root].reset();
        }
        setLastFailure(std::string("settings store ") + location.file.string() + ": " + error.what());
        return Status::Failed;
    }
    // Declared after opened, so it is released first: a surplus store that lost the race is closed
    // outside the lock.
    std::lock_guard lock(mutex);
    auto& cached = stores[root];
    // A store another thread opened meanwhile serves both.
    if (!usable(cached))
        cached = std::move(opened);
    out = cached;
    return Status::Ok;
}

bool SettingsStore::writeBackAll()
{
    // Copies of the pointers keep the stores alive while the checkpoints, which can take long, run
    // without the cache's lock.
    std::vector<std::shared_ptr<SettingsStore>> open;
    {
        auto& [mutex, stores] = storeCache();
        std::lock_guard lock(mutex);
        for (const auto& [root, store] : stores) {
            if (store && !store->readOnly() && !store->empty())
                open.push_back(store);
        }
    }
    bool written = true;
    // The checkpoint stands first in the condition, so one store's failure does not skip the
    // stores after it.
    for (const auto& store : open)
        written = store->m_db->checkpoint() && written;
    return written;
}

// Ends with an open database or, in read-only mode alone, with a null m_db. The writing methods
// rely on this: once they have ruled out read-only, they use m_db without a further check.
SettingsStore::SettingsStore(std::string file, bool readOnly) : m_file(std::move(file)), m_readOnly(readOnly)
{
    // A folder, a FIFO or a device in the store's place is no store: reading a FIFO would
    // wait for a writer for ever.
    if (struct stat info {}; ::stat(m_file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw std::runtime_error("cannot open " + m_file + ": not a regular file");
    // A read-only open cannot create the file and would throw; returning here makes lookups answer
    // NotFound instead of Failed.
    if (readOnly && ::access(m_file.c_str(), F_OK) != 0)
        return;
    m_db = std::make_unique<SqliteDatabase>(m_file, readOnly);
    if (!readOnly) {
        // Most opens find the schema in place: look without taking the write lock, so that
        // opening writes nothing. A new or older file gets the schema under the write lock,
        // looked at again there as another process may have created it meanwhile.
        const auto schemaVersion = [&] {
            // A new file reports version 0, which is below kSchemaVersion and so leads to the
            // schema being created.
            auto version = m_db->statement("PRAGMA user_version");
            return version.step() ? version.columnInt(0) : 0;
        };
        if (m_db->transaction(false, [&] { return schemaVersion() >= kSchemaVersion; }))
            return;
        // The version number is set in the same transaction as the tables, so another process
        // never sees version 1 without them.
        m_db->transaction(true, [&] {
            if (schemaVersion() < kSchemaVersion)
                m_db->execute(kSchema);
            return 0;
        });
        return;
    }
    // A read-only store cannot add the tables, so both must be there already: a count of 0 or 1
    // makes the store empty.
    const bool hasSchema = m_db->transaction(false, [&] {
        auto count = m_db->statement(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals')");
        return count.step() && count.columnInt(0) == 2;
    });
    if (!hasSchema)
        m_db.reset();
}

// Runs body and passes its status through. SqlError has to be caught before its base class, or the
// result code would be lost.
template <typename Body>
Status SettingsStore::guarded(const char* doing, Body&& body)
{
    try {
        return body();
    } catch (const SqlError& error) {
        // Extended result codes are on, and the low byte holds the primary one: 1032 & 0xff is 8,
        // SQLITE_READONLY. This answer leaves the last failure text as it was.
        if ((error.code() & 0xff) == SQLITE_READONLY)
            return Status::AccessDenied;
        setLastFailure(std::string(doing) + " in " + m_file + ": " + error.what());
    } catch (const std::exception& error) {
        setLastFailure(std::string(doing) + " in " + m_file + ": " + error.what());
    }
    return Status::Failed;
}

// An id can outlive its key when another thread or process deletes the key, so ids from callers
// are checked inside the transaction that uses them.
bool SettingsStore::keyExists(std::int64_t key)
{
    auto find = m_db->statement("SELECT 1 FROM keys WHERE id = ?1");
    return find.bind(1, key).step();
}

// One lookup per name, each below the key found before. For A, B, C with only A present, it
// returns false and ids holds just A's id, which is where reach starts creating.
bool SettingsStore::walk(std::int64_t from, const std::vector<std::string>& names, std::vector<std::int64_t>& ids)
{
    ids.clear();
    std::int64_t parent = from;
    for (const auto& name : names) {
        auto find = m_db->statement("SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
        if (!find.bind(1, parent).bind(2, name).step())
            return false;
        parent = find.columnInt(0);
        ids.push_back(parent);
    }
    return true;
}

Status SettingsStore::reach(std::int64_t from, const std::vector<std::string>& names, Missing missing,
                            std::int64_t& id)
{
    if (names.empty())
        return Status::InvalidArgument;
    // An empty store is also read-only, so a request to write or create is refused rather than
    // reported as not found.
    if (empty())
        return missing == Missing::NotFound ? Status::NotFound : Status::AccessDenied;
    return guarded("opening a key", [&] {
        // Most opens find every key, so look first without taking the write lock.
        bool nameMissing = false;
        const Status found = m_db->transaction(false, [&] {
            // A busy transaction runs its body again, so what an earlier attempt left must be
            // cleared.
            nameMissing = false;
            std::vector<std::int64_t> ids;
            if (!keyExists(from))
                return Status::NotFound;
            if (walk(from, names, ids)) {
                id = ids.back();
                return Status::Ok;
            }
            nameMissing = true;
            return missing == Missing::NotFound ? Status::NotFound : Status::AccessDenied;
        });
        // nameMissing separates a missing name, which may be created, from a start key that is
        // gone, which may not.
        if (!nameMissing || missing != Missing::Create || m_readOnly)
            return found;
        // Create the whole missing chain in one transaction.
        return m_db->transaction(true, [&] {
            if (!keyExists(from))
                return Status::NotFound;
            std::vector<std::int64_t> ids;
            // Walked again because another process may have added names since the first look. If
            // Software exists and Software\X\Y is wanted, ids has one entry and the loop starts at
            // index 1, adding X and then Y below it. If all exist by now, nothing is inserted.
            walk(from, names, ids);
            std::int64_t parent = ids.empty() ? from : ids.back();
            for (std::size_t i = ids.size(); i < names.size(); ++i) {
                auto insert = m_db->statement("INSERT INTO keys(parent, name) VALUES(?1, ?2) RETURNING id");
                insert.bind(1, parent).bind(2, names[i]).step();
                parent = insert.columnInt(0);
            }
            id = parent;
            return Status::Ok;
        });
    });
}

Status SettingsStore::removeTree(std::int64_t from, const std::vector<std::string>& names)
{
    // Without this check ids would stay empty and ids.back() below would be undefined.
    if (names.empty())
        return Status::InvalidArgument;
    if (empty())
        return Status::NotFound;
    if (m_readOnly)
        return Status::AccessDenied;
    return guarded("deleting a key", [&] {
        return m_db->transaction(true, [&] {
            std::vector<std::int64_t> ids;
            if (!keyExists(from) || !walk(from, names, ids))
                return Status::NotFound;
            const std::int64_t top = ids.back();
            // Values go first: the subtree is found through the parent links in keys, which the
            // next statement deletes.
            m_db->statement(std::string(kSubTree) + "DELETE FROM vals WHERE key IN tree").bind(1, top).run();
            m_db->statement(std::string(kSubTree) + "DELETE FROM keys WHERE id IN tree").bind(1, top).run();
            return Status::Ok;
        });
    });
}

// A deleted key gives NotFound just as a missing value does, since removeTree takes the values
// along. out is then left untouched.
Status SettingsStore::query(std::int64_t key, const std::string& name, Value& out)
{
    if (empty())
        return Status::NotFound;
    return guarded("reading a value", [&] {
        return m_db->transaction(false, [&] {
            auto read = m_db->statement("SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
            if (!read.bind(1, key).bind(2, name).step())
                return Status::NotFound;
            out.type = static_cast<ValueType>(read.columnInt(0));
            out.data = read.columnBlob(1);
            return Status::Ok;
        });
    });
}

Status SettingsStore::set(std::int64_t key, const std::string& name, ValueType type, const void* data,
                          std::size_t size)
{
    // Covers the empty store too, so m_db is not null below.
    if (m_readOnly)
        return Status::AccessDenied;
    return guarded("writing a value", [&] {
        return m_db->transaction(true, [&] {
            // Nothing in the schema ties vals to keys, so without this check a value could be
            // stored under a deleted key. AUTOINCREMENT keeps such an id from passing to a new
            // key.
            if (!keyExists(key))
                return Status::NotFound;
            // Updating in place keeps the rowid and the name's first spelling: after setting A, B
            // and then a, the list is still A, B.
            m_db->statement("INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                            "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data")
                .bind(1, key)
                .bind(2, name)
                .bind(3, static_cast<std::int64_t>(type))
                .bindBlob(4, data, size)
                .run();
            return Status::Ok;
        });
    });
}

Status SettingsStore::remove(std::int64_t key, const std::string& name)
{
    if (m_readOnly)
        return Status::AccessDenied;
    return guarded("deleting a value", [&] {
        return m_db->transaction(true, [&] {
            // A returned row tells a deleted value from one that was never there, without a
            // separate lookup.
            auto erase = m_db->statement("DELETE FROM vals WHERE key = ?1 AND name = ?2 RETURNING 1");
            const bool found = erase.bind(1, key).bind(2, name).step();
            erase.run();
            return found ? Status::Ok : Status::NotFound;
        });
    });
}

// Success leaves the database's mutex locked, so the same thread must call endScope; until then
// other threads wait for this store. A second scope in one thread answers Failed.
Status SettingsStore::beginScope()
{
    if (m_readOnly || empty())
        return Status::AccessDenied;
    return guarded("starting a write scope", [&] {
        m_db->beginScope();
        return Status::Ok;
    });
}

Status SettingsStore::endScope(bool commit)
{
    if (empty())
        return Status::Failed;
    if (m_db->endScope(commit))
        return Status::Ok;
    // A rollback the caller asked for also answers Failed, but records no text.
    if (commit)
        setLastFailure("the changes of a write scope in " + m_file + " were rolled back");
    return Status::Failed;
}

std::vector<std::string> SettingsStore::valueNames(std::int64_t key)
{
    std::vector<std::string> names;
    if (empty())
        return names;
    guarded("listing values", [&] {
        return m_db->transaction(false, [&] {
            // Cleared for the same reason as in reach: a repeated attempt would otherwise list
            // names twice.
            names.clear();
            auto list = m_db->statement("SELECT name FROM vals WHERE key = ?1 ORDER BY rowid");
            list.bind(1, key);
            while (list.step())
                names.push_back(list.columnText(0));
            return Status::Ok;
        });
    });
    return names;
}

std::vector<std::string> SettingsStore::subKeyNames(std::int64_t key)
{
    std::vector<std::string> names;
    if (empty())
        return names;
    guarded("listing subkeys", [&] {
        return m_db->transaction(false, [&] {
            names.clear();
            // The column's NOCASE collation also governs the sort. The root row has a NULL parent
            // and so never appears as a subkey.
            auto list = m_db->statement("SELECT name FROM keys WHERE parent = ?1 ORDER BY name");
            list.bind(1, key);
            while (list.step())
                names.push_back(list.columnText(0));
            return Status::Ok;
        });
    });
    return names;
}

}  // namespace detail
}  // namespace platform::registry

namespace platform::registry {

// Read-only and empty stores are passed over, so the answer is true when none is open for writing.
bool writeBackStores()
{
    return detail::SettingsStore::writeBackAll();
}

}  // namespace platform::registry
