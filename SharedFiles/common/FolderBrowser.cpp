#include "FolderBrowser.h"

#include <mutex>

namespace {

std::mutex g_handlerLock;
FolderBrowserHandler g_handler;

}  // namespace

FolderBrowserHandler SetFolderBrowserHandler(FolderBrowserHandler handler)
{
    std::lock_guard guard(g_handlerLock);
    FolderBrowserHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

bool UtlBrowseForFolder(std::string& result, const std::string& title, std::uintptr_t ownerWindow)
{
    result.clear();
    FolderBrowserHandler handler;
    {
        std::lock_guard guard(g_handlerLock);
        handler = g_handler;
    }
    // The browser waits for the user: call it outside the lock.
    std::string chosen;
    if (!handler || !handler(title, ownerWindow, chosen) || chosen.empty())
        return false;
    result = std::move(chosen);
    return true;
}
