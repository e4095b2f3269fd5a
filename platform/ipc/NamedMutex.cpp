/*
 * Builds a mutex between processes from flock() on a file: the mutex object keeps just a path, and
 * each lock object owns the descriptor that carries the lock.
 */
#include "NamedMutex.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "LocalNames.h"

namespace platform::ipc {

NamedMutex::NamedMutex(const std::string& name)
{
    const std::string path = mutexLockPath(name);
    if (path.empty())
        return;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // This open only proved that the file can be created; no lock is taken yet.
    close(fd);
    m_lockPath = path;
}

NamedMutexLock::NamedMutexLock(const NamedMutex& mutex)
{
    if (!mutex.valid())
        return;
    const int fd = open(mutex.lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    int result = 0;
    // A signal handler can interrupt the wait, which is then simply resumed.
    while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        close(fd);
        return;
    }
    m_fd = fd;
}

NamedMutexLock::~NamedMutexLock()
{
    // Closing the descriptor releases the lock, as no other descriptor shares this open of the
    // file.
    if (m_fd >= 0)
        close(m_fd);
}

}  // namespace platform::ipc
