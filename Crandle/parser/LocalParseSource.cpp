/*
 * Serves a local file from memory: opening reads it whole, then read() copies it out in pieces and
 * advances the read position. Both open methods reset first, so a failed open leaves nothing to
 * read.
 */
#include "LocalParseSource.h"

#include "FileDescriptor.h"
#include "FileErrorCode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void CLocalParseSource::reset()
{
    m_sPath.clear();
    m_sBytes.clear();
    m_nReadPos = 0;
}

bool CLocalParseSource::open_file_for_parse(const std::string& path, CError& error)
{
    reset();
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        error.set(FileErrorCodeOfErrno(errno), "CVFile", "open", path);
        return false;
    }
    // Opening a directory read-only succeeds, so it is refused here.
    if (S_ISDIR(info.st_mode)) {
        error.set(CError::GENERAL_FILE_ERROR, "CVFile", "open", path);
        return false;
    }
    // Collected locally, so that a read error midway leaves the members empty.
    std::string bytes;
    char piece[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), piece, sizeof piece);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error.set(FileErrorCodeOfErrno(errno), "CVFile", "open", path);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(piece, static_cast<std::size_t>(got));
    }
    m_sPath = path;
    m_sBytes = std::move(bytes);
    return true;
}

std::string CLocalParseSource::open_web_element(const std::string& url, int, CError& error)
{
    reset();
    error.set(CError::UNRECOGNIZED_SCHEME_ERROR, "CLocalParseSource", "open_web_element", url);
    return url;
}

std::size_t CLocalParseSource::read(char* buffer, std::size_t size, CError&)
{
    // The position never passes the size, so the subtraction cannot wrap. With 70000 bytes and a
    // 65536-byte buffer, calls return 65536, 4464, then 0.
    const std::size_t count = std::min(size, m_sBytes.size() - m_nReadPos);
    std::memcpy(buffer, m_sBytes.data() + m_nReadPos, count);
    m_nReadPos += count;
    return count;
}

void CLocalParseSource::close(CError&)
{
    // The bytes and position stay until the next reset.
    m_sPath.clear();
}
