#pragma once

// Read-modify-write of a whole text file that concurrent writers, threads or processes,
// cannot lose: the writer holds an exclusive lock on the file, reads it again under the
// lock, and replaces it by a temporary file (written and synced) renamed over it. Readers
// need no lock: they see the old file or the new one, never a mixture.

#include <functional>
#include <string>

namespace platform::profile {

// Writes all of the bytes to the descriptor, going on after interruptions; false on an error.
bool WriteAll(int fd, const std::string& text);

// The whole file; false when it is missing or cannot be read.
bool ReadWholeFile(const std::string& file, std::string& text);

// Runs edit on the file's current bytes under its lock (a missing file reads as empty and
// is created, its folder must exist) and writes them back when edit answers true and
// changed them; the replaced file keeps its mode. False when edit answers false or the file
// could not be locked, read or replaced; the file is then unchanged and error, when given,
// says why.
bool UpdateFileUnderLock(const std::string& file, const std::function<bool(std::string&)>& edit,
                         std::string* error = nullptr);

}  // namespace platform::profile
