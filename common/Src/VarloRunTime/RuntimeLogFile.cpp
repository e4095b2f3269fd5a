/*
 * Appends lines to a log file that several processes share and keeps its size bounded. write()
 * does all the work under the module lock and, if there is one, the named mutex: it picks the file
 * at the first write, opens it, switches to a second name or trims when it has grown too large,
 * then appends and closes. Since the file is opened anew for each line, a file replaced by another
 * process is picked up at the next write.
 */
#include "RuntimeLogFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileDescriptor.h"
#include "RuntimeModule.h"

namespace varlo_runtime_detail {
namespace {

const char* const kMutexName = "VARLORuntimeFileLogMutex";

// Where the kept part of a trimmed file starts inside its first block: at the next record
// ("-cvr-" or "--" header line) when one begins there, else after the next line end, so the
// trimmed file starts with a whole line.
std::size_t keptStart(const char* block, std::size_t size)
{
    // The value size means "no marker found". Adding 1 to a hit skips the line end before the
    // marker: in "ab\n--\n" the hit is at 2 and the kept part starts at 3. With no line end at all
    // the result is 0 and the whole block is kept.
    std::size_t best = size;
    for (const char* marker : {"\n-cvr-\n", "\n--\n"}) {
        const void* hit = memmem(block, size, marker, std::strlen(marker));
        if (hit)
            best = std::min(best, static_cast<std::size_t>(static_cast<const char*>(hit) - block) + 1);
    }
    if (best < size)
        return best;
    const void* lineEnd = std::memchr(block, '\n', size);
    return lineEnd ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - block) + 1 : 0;
}

}  // namespace

RuntimeLogFile& RuntimeLogFile::instance()
{
    // Never destroyed, like the module state: lines may still come in while the program exits.
    static RuntimeLogFile* const file = new RuntimeLogFile();
    return *file;
}

void RuntimeLogFile::openMutex()
{
    std::lock_guard guard(m_lock);
    auto mutex = std::make_unique<platform::ipc::NamedMutex>(kMutexName);
    if (mutex->valid())
        m_mutex = std::move(mutex);
    else
        m_mutex.reset();
}

void RuntimeLogFile::reset()
{
    std::lock_guard guard(m_lock);
    m_mutex.reset();
    m_inUse.clear();
    m_temporary.clear();
    // Makes the next write take its configured path afresh, starting again with the name without
    // the digit.
    m_rotation = -1;
}

std::string RuntimeLogFile::fileInUse()
{
    std::lock_guard guard(m_lock);
    return m_inUse;
}

std::string RuntimeLogFile::withRotationDigit(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot that belongs to a folder is no extension: "/a.b/log" has its dot at 2 and its last
    // slash at 4, and becomes "/a.b/log1".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "1";
    return path.substr(0, dot) + "1" + path.substr(dot);
}

std::string RuntimeLogFile::temporaryFileFor(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // It has to be in the log's own folder, because rename() in trim() works only within one file
    // system.
    return slash == std::string::npos ? std::string("CVRTempLog.log") : path.substr(0, slash) + "/CVRTempLog.log";
}

int RuntimeLogFile::openForAppend(const std::string& defaultPath) const
{
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    int fd = open(m_inUse.c_str(), flags, 0600);
    if (fd < 0 && errno == ENOENT && m_inUse == defaultPath) {
        // The default folder is ours to make; a configured one is not.
        std::error_code ignored;
        const auto folder = std::filesystem::path(m_inUse).parent_path();
        std::filesystem::create_directories(folder, ignored);
        chmod(folder.c_str(), 0700);
        fd = open(m_inUse.c_str(), flags, 0600);
    }
    return fd;
}

bool RuntimeLogFile::trim()
{
    const int source = open(m_inUse.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    const int target = open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (target < 0) {
        close(source);
        return false;
    }
    std::vector<char> block(kCopyBlock);
    bool ok = lseek(source, kTrimOffset, SEEK_SET) == kTrimOffset;
    bool first = true;
    while (ok) {
        const ssize_t got = read(source, block.data(), block.size());
        // A read interrupted by a signal is repeated; any other error ends the loop with ok false,
        // so a partial copy never replaces the log.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // Only the first block can begin in the middle of a line; later blocks are copied whole.
        const std::size_t skip = first ? keptStart(block.data(), static_cast<std::size_t>(got)) : 0;
        first = false;
        ok = WriteAllBytes(target, block.data() + skip, static_cast<std::size_t>(got) - skip);
    }
    close(source);
    // close() stands first so that it runs even after a failed copy, and its own failure, which
    // can report a late write error, also stops the rename.
    ok = close(target) == 0 && ok;
    // Renaming over the file in use replaces it in one step.
    if (!ok || rename(m_temporary.c_str(), m_inUse.c_str()) != 0) {
        unlink(m_temporary.c_str());
        return false;
    }
    return true;
}

void RuntimeLogFile::write(const char* line, std::size_t length, const std::string& configuredPath)
{
    std::lock_guard guard(m_lock);
    std::unique_ptr<platform::ipc::NamedMutexLock> crossProcess;
    // Taken after m_lock, so the threads of this module queue there and only one at a time waits
    // for other processes. Destruction releases the two in reverse order.
    if (m_mutex)
        crossProcess = std::make_unique<platform::ipc::NamedMutexLock>(*m_mutex);

    if (m_rotation < 0) {
        m_inUse = configuredPath;
        m_temporary = temporaryFileFor(configuredPath);
        m_rotation = 0;
    }
    const std::string defaultPath = defaultLogFilePath();
    int fd = openForAppend(defaultPath);
    if (fd < 0)
        return;
    struct stat info {};
    // The size is tested before the line is written, so a file of exactly 2097152 bytes still
    // takes it and may end up above the limit until the next write.
    if (fstat(fd, &info) == 0 && info.st_size > kSizeLimit) {
        close(fd);
        if (m_rotation == 0) {
            m_inUse = withRotationDigit(m_inUse);
            m_rotation = 1;
        } else {
            // A failed trim is not fatal: the line is then appended to the file as it is.
            trim();
        }
        // A new descriptor is needed: the name may have changed, and after a trim the old file is
        // no longer the one behind the path.
        fd = openForAppend(defaultPath);
        if (fd < 0)
            return;
    }
    WriteAllBytes(fd, line, length);
    close(fd);
}

}  // namespace varlo_runtime_detail
