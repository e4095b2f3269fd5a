#pragma once

// Named mutexes shared by all processes of the user: an exclusive file lock on a lock file
// in the runtime folder. Each lock opens the file anew, so the lock excludes the threads of
// one process as well as other processes; a holder that dies releases it.

#include <string>

namespace platform::ipc {

class NamedMutex {
public:
    // Makes sure the lock file can be created; valid() tells whether it could.
    explicit NamedMutex(const std::string& name);

    bool valid() const { return !m_lockPath.empty(); }
    const std::string& lockPath() const { return m_lockPath; }

private:
    std::string m_lockPath;
};

// Holds the mutex from construction (waiting without time limit) to destruction. held() is
// false when the mutex is not valid or the lock could not be taken.
class NamedMutexLock {
public:
    explicit NamedMutexLock(const NamedMutex& mutex);
    ~NamedMutexLock();
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace platform::ipc
