/*
 * Implements the file interface directly on a POSIX descriptor, with no buffer of its own, so each
 * transfer starts at the position the kernel keeps for that descriptor. Open sets the descriptor
 * and the path. The other operations check first that the file is open, then turn a failed system
 * call into a CFileException naming that path. Close and Abort return the object to the closed
 * state, from which it can be opened again.
 */
#include "File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFile::CFile(const std::string& path, unsigned flags)
{
    CFileException error;
    if (!Open(path, flags, &error))
        throw error;
}

CFile::~CFile()
{
    // A destructor must not throw, so a failing close goes unreported here; call Close to learn of
    // it.
    if (m_hFile >= 0)
        ::close(m_hFile);
}

bool CFile::Open(const std::string& path, unsigned flags, CFileException* error)
{
    if (IsOpen())
        Abort();
    // The path is stored before the attempt, so it stays set even when opening fails.
    m_strFileName = path;
    int access = O_RDONLY;
    if ((flags & 0x3) == modeWrite)
        access = O_WRONLY;
    else if ((flags & 0x3) == modeReadWrite)
        access = O_RDWR;
    int osFlags = access | O_CLOEXEC;
    if (flags & modeCreate)
        osFlags |= O_CREAT | ((flags & modeNoTruncate) ? 0 : O_TRUNC);
    int fd = ::open(path.c_str(), osFlags, 0666);
    // errno is saved at once, because the later calls may overwrite it.
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // A folder opens for reading on Linux but is no file.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            ::close(fd);
            fd = -1;
            failure = EISDIR;
        }
    }
    if (fd < 0) {
        if (error)
            *error = CFileException(CFileException::OsErrorToException(failure), failure, path);
        return false;
    }
    m_hFile = fd;
    return true;
}

void CFile::ThrowLastError() const
{
    // Call this straight after the failing system call, while errno still belongs to it.
    CFileException::ThrowOsError(errno, m_strFileName);
}

void CFile::RequireOpen() const
{
    if (!IsOpen())
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
}

std::size_t CFile::Read(void* buffer, std::size_t count)
{
    RequireOpen();
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    // The system may deliver fewer bytes than asked, so the loop continues until count is reached
    // or a read returns 0, the end of the file.
    while (done < count) {
        ssize_t got = ::read(m_hFile, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError();
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void CFile::Write(const void* buffer, std::size_t count)
{
    RequireOpen();
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = ::write(m_hFile, in + done, count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError();
        }
        done += static_cast<std::size_t>(put);
    }
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from)
{
    RequireOpen();
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    off_t at = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
    if (at < 0) {
        int failure = errno;
        // EINVAL, as from a seek before the beginning, is singled out because the general mapping
        // would make it generic.
        throw CFileException(failure == EINVAL ? CFileException::badSeek : CFileException::OsErrorToException(failure),
                             failure, m_strFileName);
    }
    return static_cast<std::uint64_t>(at);
}

std::uint64_t CFile::GetPosition() const
{
    RequireOpen();
    off_t at = ::lseek(m_hFile, 0, SEEK_CUR);
    if (at < 0)
        ThrowLastError();
    return static_cast<std::uint64_t>(at);
}

std::uint64_t CFile::GetLength() const
{
    RequireOpen();
    struct stat info {};
    if (::fstat(m_hFile, &info) != 0)
        ThrowLastError();
    return static_cast<std::uint64_t>(info.st_size);
}

void CFile::SetLength(std::uint64_t length)
{
    RequireOpen();
    if (::ftruncate(m_hFile, static_cast<off_t>(length)) != 0)
        ThrowLastError();
}

void CFile::Flush()
{
    RequireOpen();
    // EINVAL means the descriptor does not support syncing, as with a pipe, and is tolerated.
    if (::fsync(m_hFile) != 0 && errno != EINVAL)
        ThrowLastError();
}

void CFile::Close()
{
    if (m_hFile < 0)
        return;
    int fd = m_hFile;
    // Cleared before closing, so that a throw below leaves the object closed and the destructor
    // cannot close the descriptor twice. On Linux the descriptor is gone even after EINTR, hence
    // no retry.
    m_hFile = -1;
    if (::close(fd) != 0 && errno != EINTR)
        ThrowLastError();
}

void CFile::Abort()
{
    if (m_hFile >= 0)
        ::close(m_hFile);
    m_hFile = -1;
}

std::string CFile::GetFileName() const
{
    auto slash = m_strFileName.find_last_of('/');
    return slash == std::string::npos ? m_strFileName : m_strFileName.substr(slash + 1);
}
