#pragma once

// The log file shared by all modules of all processes. Every line is appended by opening
// the file, testing its size, writing and closing it, under the named mutex
// "VARLORuntimeFileLogMutex" (and a lock of the module for its own threads). Past 2 MiB a
// module switches once to the same name with "1" before the extension, and from then on
// trims that file to its part after the first MiB whenever it grows past 2 MiB.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "ipc/NamedMutex.h"

namespace varlo_runtime_detail {

class RuntimeLogFile {
public:
    static constexpr long long kSizeLimit = 2 * 1024 * 1024;
    static constexpr long long kTrimOffset = 1024 * 1024;
    static constexpr std::size_t kCopyBlock = 512 * 1024;

    static RuntimeLogFile& instance();

    // Creates the named mutex (at the first start); without it lines are written unguarded.
    void openMutex();
    // Forgets the mutex and the file in use (at the last stop).
    void reset();

    // Appends one line; configuredPath is taken as the file in use at the module's first write.
    void write(const char* line, std::size_t length, const std::string& configuredPath);

    // The file written to now (empty before the first write).
    std::string fileInUse();

    // "name.log" -> "name1.log"; a name without an extension gets "1" at its end.
    static std::string withRotationDigit(const std::string& path);
    // The temporary file beside the log: "CVRTempLog.log" in the same folder.
    static std::string temporaryFileFor(const std::string& path);

private:
    RuntimeLogFile() = default;
    int openForAppend(const std::string& defaultPath) const;
    bool trim();

    std::mutex m_lock;
    std::unique_ptr<platform::ipc::NamedMutex> m_mutex;
    std::string m_inUse;
    std::string m_temporary;
    int m_rotation = -1;  // -1 before the first write, then 0, then 1 after the switch
};

}  // namespace varlo_runtime_detail
