#pragma once

// Names of the machine-local objects that stand in for mailslots, named mutexes and
// message windows: files in the user's private runtime folder.

#include <string>

namespace platform::ipc {

// $XDG_RUNTIME_DIR/varlo, else /tmp/varlo-<uid>; created with mode 0700 when missing.
// Empty when the folder cannot be made or is not a private folder of this user.
std::string runtimeFolder();

// "\\.\mailslot\runtime\crandle" -> <runtime folder>/mailslot.runtime.crandle. The server
// part ("." , "*" or a computer name) is dropped, since every mailslot is local here;
// mailslot names compare without regard to case. Empty when there is no runtime folder.
std::string mailslotSocketPath(const std::string& mailslotName);

// The socket on which the window of that title receives its data blocks (titles compare
// without regard to case).
std::string windowSocketPath(const std::string& title);

// The lock file of a named mutex (names are case-sensitive).
std::string mutexLockPath(const std::string& mutexName);

// The file-name form of a name: backslashes become '.', letters, digits, '_' and '-' stay
// (upper case folded when asked), any other byte is written as %XX. A name longer than
// maxLength is cut and completed by a hash of the whole name.
std::string localFileName(const std::string& name, bool foldCase, std::size_t maxLength);

}  // namespace platform::ipc
