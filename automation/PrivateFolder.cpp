/*
 * Keeps working files in a folder private to the user and replaces files in one step.
 * PrivateFolder checks its folder on construction, and subfolders go through the same check.
 * Working files and the temporary files of ReplaceFileText share one exclusive-create routine,
 * which either returns a completely written file or removes it. RemoveOnExit ties the life of such
 * a file to a scope.
 */
#include "PrivateFolder.h"

#include "profile/LockedFileUpdate.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::runtime_error FolderError(const std::string& what, const std::filesystem::path& path, int error)
{
    return std::runtime_error(what + " " + path.string() + (error ? ": " + std::string(std::strerror(error)) : ""));
}

// Makes the folder when missing and checks that it is a private folder of this user.
void EnsurePrivateFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    // An error here can be ignored because a missing parent makes the mkdir below fail. Only the
    // last folder gets mode 0700; parents follow the umask.
    std::filesystem::create_directories(folder.parent_path(), ignored);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw FolderError("cannot create the folder", folder, errno);
    struct stat info {};
    // lstat does not follow links, so a symbolic link in the folder's place fails the S_ISDIR test
    // even when it points to a folder.
    if (::lstat(folder.c_str(), &info) != 0)
        throw FolderError("cannot read the folder", folder, errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw FolderError("not a folder of this user:", folder, 0);
    // Group or other permissions are removed rather than refused: 0750 & 077 is 050, so the folder
    // is set to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        throw FolderError("cannot make the folder private", folder, errno);
}

// Creates "<base>XXXXXX<suffix>" exclusively (mode 0600) and writes the text; the path, or
// empty after a failure (with nothing left behind).
std::filesystem::path WriteExclusive(const std::string& base, const std::string& suffix, const std::string& text)
{
    std::string name = base + "XXXXXX" + suffix;
    // mkstemps replaces the six X characters in place, so the name needs a writable buffer, and
    // the suffix length tells it where they end.
    int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        return {};
    bool written = platform::profile::WriteAll(fd, text) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even after a failed write; an error
    // from close also counts as a failed write.
    written = (::close(fd) == 0) && written;
    if (!written) {
        ::unlink(name.c_str());
        return {};
    }
    return name;
}

}  // namespace

PrivateFolder::PrivateFolder(std::filesystem::path folder) : m_folder(std::move(folder))
{
    EnsurePrivateFolder(m_folder);
}

std::filesystem::path PrivateFolder::writeUniqueFile(const std::string& stem, const std::string& extension,
                                                     const std::string& text) const
{
    std::filesystem::path file = WriteExclusive((m_folder / (stem + "-")).string(), extension, text);
    if (file.empty())
        throw FolderError("cannot write a working file in", m_folder, errno);
    return file;
}

std::filesystem::path PrivateFolder::subFolder(const std::string& name) const
{
    std::filesystem::path folder = m_folder / name;
    EnsurePrivateFolder(folder);
    return folder;
}

std::filesystem::path DefaultAutomationFolder()
{
    // A relative XDG_STATE_HOME is ignored, since it would make the folder depend on the current
    // directory.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::filesystem::path(state) / "varlo" / "automation";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / ".local" / "state" / "varlo" / "automation";
}

bool ReplaceFileText(const std::filesystem::path& target, const std::string& text)
{
    std::error_code error;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    if (error)
        return false;
    // Lying beside the target keeps the temporary file on the same file system, which rename needs
    // to replace the target atomically.
    std::filesystem::path temporary = WriteExclusive(target.string() + ".", ".tmp", text);
    if (temporary.empty())
        return false;
    // An existing file keeps its permissions; a new one gets the usual mode of new files.
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        ::chmod(temporary.c_str(), info.st_mode & 07777);
    } else {
        // The umask can only be read by setting it, so it is put back at once. With a mask of 022
        // the new file gets 0666 & ~022 = 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temporary.c_str(), 0666 & ~mask);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

RemoveOnExit::~RemoveOnExit()
{
    if (!m_file.empty())
        ::unlink(m_file.c_str());
}

// Deletes the file held so far before taking the new one, so passing the path already held deletes
// that file.
void RemoveOnExit::reset(std::filesystem::path file)
{
    if (!m_file.empty())
        ::unlink(m_file.c_str());
    m_file = std::move(file);
}
