#include "LocalParseSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file-system condition of an errno value, as the virtual file reports it.
int codeOfErrno(int err)
{
    switch (err) {
    case ENOENT:
        return CError::FILE_NOT_FOUND;
    case ENOTDIR:
        return CError::PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return CError::TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
        return CError::ACCESS_DENIED;
    case EROFS:
        return CError::WRITE_PROTECT;
    case ENOSPC:
        return CError::DISK_FULL;
    default:
        return CError::GENERAL_FILE_ERROR;
    }
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

void CLocalParseSource::reset()
{
    m_sPath.clear();
    m_sBytes.clear();
    m_nReadPos = 0;
}

bool CLocalParseSource::open_file_for_parse(const std::string& path, CError& error)
{
    reset();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        error.set(codeOfErrno(errno), "CVFile", "open", path);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error.set(CError::GENERAL_FILE_ERROR, "CVFile", "open", path);
        return false;
    }
    std::string bytes;
    char piece[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), piece, sizeof piece);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error.set(codeOfErrno(errno), "CVFile", "open", path);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(piece, static_cast<std::size_t>(got));
    }
    // A NUL byte ends the document.
    const auto nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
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
    const std::size_t count = std::min(size, m_sBytes.size() - m_nReadPos);
    std::memcpy(buffer, m_sBytes.data() + m_nReadPos, count);
    m_nReadPos += count;
    return count;
}

void CLocalParseSource::close(CError&)
{
    m_sPath.clear();
}
