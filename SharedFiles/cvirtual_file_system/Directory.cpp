/*
 * Walks a folder with opendir and readdir, filtering names through fnmatch. The constructor and
 * initialize both lead to start, which splits the pattern, opens the folder and takes the first
 * match through advance; next_file calls advance for each later one. m_search is non-null exactly
 * while a search is open, and close releases it.
 */
#include "Directory.h"

#include "FileErrorCode.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace {

constexpr const char* kClassName = "CDirectory";

// The condition that kept a folder from being opened for a search: a folder that is not
// there is a missing path; anything else maps as any file error does.
int codeOfOpenFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return CError::PATH_NOT_FOUND;
    default:
        return FileErrorCodeOfErrno(error);
    }
}

}  // namespace

CDirectory::CDirectory(const std::string& pattern, CError& error)
{
    start(pattern, "constructor", error);
}

CDirectory::~CDirectory()
{
    close();
}

void CDirectory::initialize(const std::string& pattern, CError& error)
{
    close();
    std::string local = pattern;
    // The constructor does not do this, so there a backslash in the name pattern keeps its fnmatch
    // meaning as an escape.
    std::replace(local.begin(), local.end(), '\\', '/');
    start(local, "initialize", error);
}

void CDirectory::start(const std::string& pattern, std::string_view operation, CError& error)
{
    const std::size_t slash = pattern.rfind('/');
    if (slash == std::string::npos) {
        m_folder = ".";
        m_namePattern = pattern;
    } else {
        m_folder = slash == 0 ? "/" : pattern.substr(0, slash);
        m_namePattern = pattern.substr(slash + 1);
    }
    // Taken literally, fnmatch would demand a dot and pass over names such as "README".
    if (m_namePattern == "*.*")
        m_namePattern = "*";

    m_search = opendir(m_folder.c_str());
    if (m_search == nullptr) {
        error.set(codeOfOpenFailure(errno), kClassName, operation, pattern);
        return;
    }
    if (!advance()) {
        close();
        error.set(CError::FILE_NOT_FOUND, kClassName, operation, pattern);
    }
}

void CDirectory::next_file(CError& error)
{
    if (m_search == nullptr || !advance())
        error.set(CError::ITERATOR_OUT_OF_BOUNDS, kClassName, "next_file", "UNKNOWN");
}

int CDirectory::close()
{
    if (m_search == nullptr)
        return -1;
    const int result = closedir(m_search);
    // Cleared so that a second close, or the destructor, does not close the same stream again.
    m_search = nullptr;
    return result;
}

bool CDirectory::advance()
{
    while (const dirent* entry = readdir(m_search)) {
        if (fnmatch(m_namePattern.c_str(), entry->d_name, 0) == 0) {
            readEntry(entry->d_name);
            return true;
        }
    }
    return false;
}

void CDirectory::readEntry(const std::string& name)
{
    m_name = name;
    // Reset first, since the early return below would otherwise leave the previous entry's values
    // under the new name.
    m_attributes = 0;
    m_danglingLink = false;
    m_size = 0;
    m_timeCreated = m_timeAccessed = m_timeWritten = 0;

    // A link is described by what it points to; a dangling link by the link itself.
    const int folder = dirfd(m_search);
    struct statx status {};
    const unsigned wanted = STATX_BASIC_STATS | STATX_BTIME;
    // The name is resolved against the open folder's descriptor, so a change of the current
    // directory does not matter.
    if (statx(folder, name.c_str(), 0, wanted, &status) != 0) {
        if (statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, wanted, &status) != 0)
            return;  // gone since the folder was listed: reported by name only
        m_danglingLink = S_ISLNK(status.stx_mode);
    }

    m_size = status.stx_size;
    m_timeAccessed = status.stx_atime.tv_sec;
    m_timeWritten = status.stx_mtime.tv_sec;
    // The returned mask tells whether a birth time was delivered. The fallback needs m_timeWritten
    // to be assigned already.
    m_timeCreated = (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime.tv_sec : m_timeWritten;
    if (S_ISDIR(status.stx_mode))
        m_attributes |= kFolder;
    if ((status.stx_mode & S_IWUSR) == 0)
        m_attributes |= kReadOnly;
    // The size test leaves out "." and the last test ".."; ".profile" counts as hidden.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        m_attributes |= kHidden;
}

// A read-only hidden file gives 3 + 8 = 11; the folder bit adds nothing.
int CDirectory::attributes_of() const
{
    int bits = (m_attributes & kReadOnly) != 0 ? 3 : 1;
    if ((m_attributes & kArchive) != 0)
        bits += 4;
    if ((m_attributes & kHidden) != 0)
        bits += 8;
    if ((m_attributes & kSystem) != 0)
        bits += 16;
    return bits;
}
