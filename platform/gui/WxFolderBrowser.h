#pragma once

// The GUI form of the folder browser: a wx folder dialog. Programs and components with
// windows install it as their folder-browser handler.

#include <cstdint>
#include <string>

namespace platform::gui {

// Shows the folder dialog with the title over the window whose wxWindow pointer is
// ownerWindow (0: the active window), starting in chosen when that names a folder; true
// with the folder in chosen, false when the user cancels. Needs a running wx application
// on its main thread.
bool ShowWxFolderBrowser(const std::string& title, std::uintptr_t ownerWindow, std::string& chosen);

}  // namespace platform::gui
