#pragma once

// One SQLite connection shared by the threads of a process: a statement cache and
// transactions that retry while another process holds the database busy.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::registry::detail {

class SqlError : public std::runtime_error {
public:
    SqlError(int code, const std::string& what);
    int code() const { return m_code; }
    // True for the codes that another connection's lock causes; the work is worth retrying.
    bool busy() const;

private:
    int m_code;
};

// A cached prepared statement in use; it is reset and its bindings cleared when released.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, const std::string& text);
    Statement& bindBlob(int index, const void* data, std::size_t size);

    // Runs to the next row: true when a row is ready, false when done.
    bool step();
    void run() { while (step()) {} }

    std::int64_t columnInt(int index) const;
    std::string columnText(int index) const;
    std::vector<std::uint8_t> columnBlob(int index) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};

class SqliteDatabase {
public:
    // Opens the file, creating it unless readOnly; throws SqlError when it cannot.
    SqliteDatabase(const std::string& file, bool readOnly);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs body inside one transaction under the connection's lock and commits it. A write
    // transaction takes the database's write lock at its start, so two writers never
    // deadlock upgrading a read. When another connection keeps the database busy beyond
    // the busy timeout, the whole transaction is rolled back and run again a few times;
    // body must therefore set its results afresh each time it runs.
    // Inside this thread's open scope (beginScope), body runs directly in the scope's
    // transaction; an exception that leaves it dooms the scope to a rollback.
    template <typename Body>
    auto transaction(bool write, Body&& body) -> decltype(body())
    {
        if (m_scopeOwner.load() == std::this_thread::get_id()) {
            try {
                return body();
            } catch (...) {
                m_scopeFailed = true;
                throw;
            }
        }
        std::lock_guard lock(m_mutex);
        decltype(body()) result{};
        runTransaction(write, [&] { result = body(); });
        return result;
    }

    // Copies the write-ahead log into the database file and empties the log, as the last
    // connection's close does; waits as a writer does for readers of older snapshots. False
    // when the log could not be emptied.
    bool checkpoint();

    // A write transaction that spans every transaction this thread runs on the connection
    // until endScope; other threads wait for the connection meanwhile. Throws SqlError when
    // the write lock cannot be had; scopes do not nest.
    void beginScope();
    // Commits (unless commit is false or an operation inside failed) or rolls back; false
    // when the changes were not committed.
    bool endScope(bool commit);

    // Within a transaction only.
    Statement statement(const std::string& sql);
    void execute(const char* sql);

private:
    void runTransaction(bool write, const std::function<void()>& body);
    void rollback() noexcept;
    [[noreturn]] void fail(int code, const std::string& doing) const;

    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_scopeOwner{};
    bool m_scopeFailed = false;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};

}  // namespace platform::registry::detail
