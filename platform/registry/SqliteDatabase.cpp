#include "SqliteDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace platform::registry::detail {
namespace {

// A writer waits this long for another connection's lock before SQLite answers busy...
constexpr int kBusyTimeoutMs = 5000;
// ...and a busy transaction is run again up to this many times in all.
constexpr int kAttempts = 6;
// The size a WAL restarted after a checkpoint is trimmed back to.
constexpr const char* kWalSizeLimitPragma = "PRAGMA journal_size_limit=131072";

void pause(int attempt)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(25 * attempt));
}

}  // namespace

SqlError::SqlError(int code, const std::string& what) : std::runtime_error(what), m_code(code) {}

bool SqlError::busy() const
{
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

Statement::~Statement()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

Statement& Statement::bind(int index, std::int64_t value)
{
    if (int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        throw SqlError(rc, std::string("binding a number: ") + sqlite3_errmsg(m_db));
    return *this;
}

Statement& Statement::bind(int index, const std::string& text)
{
    if (int rc = sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        rc != SQLITE_OK)
        throw SqlError(rc, std::string("binding a text: ") + sqlite3_errmsg(m_db));
    return *this;
}

Statement& Statement::bindBlob(int index, const void* data, std::size_t size)
{
    // A null pointer would bind SQL NULL; an empty value is a zero-length blob.
    const int rc = size == 0 ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                             : sqlite3_bind_blob64(m_stmt, index, data, size, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw SqlError(rc, std::string("binding a blob: ") + sqlite3_errmsg(m_db));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqlError(rc, std::string(sqlite3_errmsg(m_db)) + " in: " + sqlite3_sql(m_stmt));
}

std::int64_t Statement::columnInt(int index) const
{
    return sqlite3_column_int64(m_stmt, index);
}

std::string Statement::columnText(int index) const
{
    const auto* text = sqlite3_column_text(m_stmt, index);
    const int size = sqlite3_column_bytes(m_stmt, index);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::vector<std::uint8_t> Statement::columnBlob(int index) const
{
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt, index));
    const int size = sqlite3_column_bytes(m_stmt, index);
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

SqliteDatabase::SqliteDatabase(const std::string& file, bool readOnly)
{
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string why = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqlError(rc, "cannot open " + file + ": " + why);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    if (readOnly)
        return;
    try {
        // Readers never block the writer and the writer never blocks readers. Switching
        // the journal mode needs a moment alone with the file, so it is retried too.
        for (int attempt = 1;; ++attempt) {
            try {
                execute("PRAGMA journal_mode=WAL");
                break;
            } catch (const SqlError& error) {
                if (!error.busy() || attempt == kAttempts)
                    throw;
            }
            pause(attempt);
        }
        // Commits survive a crash of the process; only a power loss may take the last ones.
        execute("PRAGMA synchronous=NORMAL");
        // Keep the -wal and -shm files when the last writer closes, so that users who may
        // only read the file can still open it.
        int persist = 1;
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        // A kept WAL is otherwise never made smaller, and one that is never reset grows with
        // every process that writes, each next process reading all of it before its first
        // query. With a limit set, the last connection to close truncates the checkpointed
        // WAL to nothing, and the first commit after a checkpoint trims it to the limit.
        execute(kWalSizeLimitPragma);
    } catch (...) {
        sqlite3_close(m_db);
        throw;
    }
}

bool SqliteDatabase::checkpoint()
{
    std::lock_guard lock(m_mutex);
    return sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
}

SqliteDatabase::~SqliteDatabase()
{
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

Statement SqliteDatabase::statement(const std::string& sql)
{
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK)
            fail(rc, "preparing " + sql);
        found = m_statements.emplace(sql, stmt).first;
    }
    return Statement(m_db, found->second);
}

void SqliteDatabase::execute(const char* sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, sql);
}

void SqliteDatabase::runTransaction(bool write, const std::function<void()>& body)
{
    for (int attempt = 1;; ++attempt) {
        try {
            execute(write ? "BEGIN IMMEDIATE" : "BEGIN");
            body();
            execute("COMMIT");
            return;
        } catch (const SqlError& error) {
            rollback();
            if (!error.busy() || attempt == kAttempts)
                throw;
        } catch (...) {
            rollback();
            throw;
        }
        pause(attempt);
    }
}

void SqliteDatabase::beginScope()
{
    if (m_scopeOwner.load() == std::this_thread::get_id())
        throw SqlError(SQLITE_MISUSE, "a write scope is already open in this thread");
    m_mutex.lock();
    for (int attempt = 1;; ++attempt) {
        try {
            execute("BEGIN IMMEDIATE");
            break;
        } catch (const SqlError& error) {
            rollback();
            if (!error.busy() || attempt == kAttempts) {
                m_mutex.unlock();
                throw;
            }
        }
        pause(attempt);
    }
    m_scopeFailed = false;
    m_scopeOwner.store(std::this_thread::get_id());
}

bool SqliteDatabase::endScope(bool commit)
{
    if (m_scopeOwner.load() != std::this_thread::get_id())
        return false;
    m_scopeOwner.store(std::thread::id{});
    bool committed = false;
    if (commit && !m_scopeFailed)
        committed = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    rollback();
    m_mutex.unlock();
    return committed;
}

void SqliteDatabase::rollback() noexcept
{
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteDatabase::fail(int code, const std::string& doing) const
{
    throw SqlError(code, std::string(sqlite3_errmsg(m_db)) + " (" + doing + ")");
}

}  // namespace platform::registry::detail
