/*
 * Closes a held descriptor at scope end, and repeats short or interrupted writes until the whole
 * buffer is out or a write fails.
 */
#include "FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

CFileDescriptor::~CFileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WriteAllBytes(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
