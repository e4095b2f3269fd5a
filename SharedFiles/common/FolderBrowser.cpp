#include "FolderBrowser.h"

#include "framework/HandlerSlot.h"

namespace {

platform::framework::HandlerSlot<FolderBrowserHandler> g_handler;

}  // namespace

FolderBrowserHandler SetFolderBrowserHandler(FolderBrowserHandler handler)
{
    return g_handler.exchange(std::move(handler));
}

bool UtlBrowseForFolder(std::string& result, const std::string& title, std::uintptr_t ownerWindow)
{
    result.clear();
    // The browser waits for the user: it is called outside the slot's lock.
    const FolderBrowserHandler handler = g_handler.get();
    std::string chosen;
    if (!handler || !handler(title, ownerWindow, chosen) || chosen.empty())
        return false;
    result = std::move(chosen);
    return true;
}
