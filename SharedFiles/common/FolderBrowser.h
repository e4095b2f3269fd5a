#pragma once

// The folder browser. Non-GUI code has none: a GUI program installs a handler that shows
// one, tests install a recorder, and without a handler no folder is chosen.

#include <cstdint>
#include <functional>
#include <string>

// Shows the browser with the title; true with the chosen folder in chosen, false when the
// user cancels.
using FolderBrowserHandler =
    std::function<bool(const std::string& title, std::uintptr_t ownerWindow, std::string& chosen)>;

// Installs a handler (an empty one restores the default); returns the previous one.
FolderBrowserHandler SetFolderBrowserHandler(FolderBrowserHandler handler);

// Lets the user choose a folder: true with its path in result; false, with result empty,
// when nothing (or an empty path) was chosen.
bool UtlBrowseForFolder(std::string& result, const std::string& title, std::uintptr_t ownerWindow = 0);
