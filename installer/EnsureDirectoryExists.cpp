// Makes every missing folder of a path, from left to right: each part that a "/" ends is a
// folder (mode 0777 under the umask); the part after the last "/" is not made, so a folder
// path ends with "/". Folders that exist, or that another process makes meanwhile, are
// never an error; the first folder that cannot be made ends the walk with 0, keeping those
// made before it.

#include "InstallerExports.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// True when the path (cut to its first length characters) is a folder or was made one.
bool MakeFolder(char* path, size_t length)
{
    const char kept = path[length];
    path[length] = '\0';
    bool made = mkdir(path, 0777) == 0;
    if (!made && errno == EEXIST) {
        struct stat info {};
        made = stat(path, &info) == 0 && S_ISDIR(info.st_mode);
    }
    path[length] = kept;
    return made;
}

}  // namespace

int EnsureDirectoryExists(int, const char* path) noexcept
{
    if (!path)
        return 0;
    char* copy = strdup(path);
    if (!copy)
        return 0;
    bool result = true;
    for (const char* slash = strchr(copy, '/'); slash && result; slash = strchr(slash + 1, '/')) {
        const size_t length = static_cast<size_t>(slash - copy);
        // An empty part (the root, or a doubled "/") is no folder to make.
        if (length > 0 && copy[length - 1] != '/')
            result = MakeFolder(copy, length);
    }
    free(copy);
    return result ? 1 : 0;
}
