/*
 * Holds the texts in one locked map that RegisterStrings fills and LoadStringResource copies from.
 */
#include "StringTable.h"

#include <map>
#include <mutex>

namespace platform::framework {
namespace {

struct Table {
    std::mutex lock;
    std::map<unsigned, std::string> rows;
};

Table& table()
{
    // Built on first use, so rows can be registered from static initialisers in whatever order
    // they run.
    static Table instance;
    return instance;
}

}  // namespace

bool RegisterStrings(const StringRow* rows, std::size_t count)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    for (std::size_t i = 0; i < count; ++i)
        t.rows[rows[i].id] = rows[i].text ? rows[i].text : "";
    return true;
}

bool LoadStringResource(unsigned id, std::string& out)
{
    Table& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.rows.find(id);
    if (it == t.rows.end())
        return false;
    // Copied while the lock is held, as a later registration may replace the text. A missing
    // number leaves out untouched.
    out = it->second;
    return true;
}

}  // namespace platform::framework
