/*
 * Keeps one shared cookie store in an atomic pointer; a caller's copy stays alive after another
 * thread installs a replacement.
 */
#include "CookieStore.h"

#include <atomic>

namespace {

std::atomic<std::shared_ptr<CookieStore>>& installedStore()
{
    static std::atomic<std::shared_ptr<CookieStore>> store;
    return store;
}

}  // namespace

std::shared_ptr<CookieStore> SetCookieStore(std::shared_ptr<CookieStore> store)
{
    return installedStore().exchange(std::move(store));
}

std::shared_ptr<CookieStore> GetCookieStore()
{
    return installedStore().load();
}
