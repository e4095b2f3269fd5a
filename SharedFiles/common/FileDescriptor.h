#pragma once

// A POSIX file descriptor owned for one scope, and whole writes to a descriptor.

#include <cstddef>

// Closes the descriptor it holds, when there is one, as it goes out of scope.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor();
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    // The descriptor; negative when none was opened.
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Writes all size bytes, going on after interruptions; false, with errno telling why, when
// the file refuses them.
bool WriteAllBytes(int fd, const char* data, std::size_t size);
