#pragma once

// Where a client may have the engine write a report file. The engine runs as its clients'
// user, so a name from a client is taken only when it is an absolute path of a plain file
// that this user may write: the file, when it exists, is a regular file (a symbolic link is
// followed to the file it names; a device, fifo, socket or folder is refused) and its
// folder exists and is writable.

#include <string>

// True with the resolved path in target; false with the reason in words in refusal.
bool ResolveReportFile(const std::string& path, std::string& target, std::string& refusal);
