// The uninstall hook: removes the run-time data the programs made in the product's data
// folder (the table of DataFolderNames.h) before the install step's own files go. It works
// only inside that folder, which must be a real folder of the user's own, never "/" or the
// home folder; it follows no symbolic link (a link goes as a link), works from open folder
// descriptors (no path is ever built, so no length limit and no race on a path) and never
// leaves the data folder's file system. What cannot go stays, and the rest goes on.

#include "DataFolderNames.h"
#include "InstallerExports.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

const char* HomeFolder()
{
    if (const char* home = getenv("HOME"); home && *home)
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir && *entry->pw_dir ? entry->pw_dir : nullptr;
}

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share
// (the rule the programs follow); -1 when it cannot be opened.
int OpenUserDataHome()
{
    if (const char* data = getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return open(data, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const char* home = HomeFolder();
    if (!home)
        return -1;
    const int homeFd = open(home, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (homeFd < 0)
        return -1;
    const int fd = openat(homeFd, ".local/share", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(homeFd);
    return fd;
}

// True when the folder is "/" or the home folder itself.
bool IsRootOrHome(const struct stat& folder)
{
    struct stat other {};
    if (stat("/", &other) == 0 && SameFile(folder, other))
        return true;
    const char* home = HomeFolder();
    return home && stat(home, &other) == 0 && SameFile(folder, other);
}

bool RemoveEntry(int parent, const char* name, dev_t device);

// Opens the folder name of parent, found as info, for its listing; a folder of the user's
// that the user made unreadable or read-only gets the owner's rights back first, so that its
// entries can go. -1 when it cannot be opened or is no longer the folder found.
int OpenFolderToEmpty(int parent, const char* name, const struct stat& info)
{
    const bool own = info.st_uid == getuid();
    int fd = openat(parent, name, kFolderFlags);
    if (fd < 0 && errno == EACCES && own &&
        fchmodat(parent, name, (info.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
        fd = openat(parent, name, kFolderFlags);
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !SameFile(opened, info)) {
        close(fd);
        return -1;
    }
    if (own && (opened.st_mode & S_IRWXU) != S_IRWXU)
        fchmod(fd, (opened.st_mode & 07777) | S_IRWXU);
    return fd;
}

// Removes every entry of the folder, in one pass over its listing; false when one stayed.
bool EmptyFolder(int parent, const char* name, const struct stat& info, dev_t device)
{
    const int fd = OpenFolderToEmpty(parent, name, info);
    if (fd < 0)
        return false;
    DIR* listing = fdopendir(fd);
    if (!listing) {
        close(fd);
        return false;
    }
    bool all = true;
    while (const dirent* entry = readdir(listing)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        if (!RemoveEntry(dirfd(listing), entry->d_name, device))
            all = false;
    }
    closedir(listing);
    return all;
}

// Removes the entry name of the open folder parent: a folder with everything in it when it
// lies on the file system device, anything else (a symbolic link included) as itself. True
// when it is gone.
bool RemoveEntry(int parent, const char* name, dev_t device)
{
    struct stat info {};
    if (fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    if (info.st_dev != device || !EmptyFolder(parent, name, info, device))
        return false;
    return unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

}  // namespace

int UninstInitialize(void) noexcept
{
    const int dataHome = OpenUserDataHome();
    if (dataHome < 0)
        return 0;
    const int product = openat(dataHome, varlo_data::kProductFolder, kFolderFlags);
    close(dataHome);
    if (product < 0)
        return 0;
    struct stat info {};
    if (fstat(product, &info) != 0 || info.st_uid != getuid() || IsRootOrHome(info)) {
        close(product);
        return 0;
    }
    for (const char* folder : varlo_data::kRunTimeFolders)
        RemoveEntry(product, folder, info.st_dev);
    for (const char* file : varlo_data::kRunTimeFiles)
        RemoveEntry(product, file, info.st_dev);
    close(product);
    return 1;
}

int UninstUnInitialize(void) noexcept
{
    return 1;
}
