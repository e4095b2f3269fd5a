/*
 * Creates missing folder paths and asks the user about them, both on the basis of one stat-based
 * check that sorts a path into existing, missing or in error. The path is first reduced to its
 * folder part when the caller asks for that. Creation then walks down from the root, while the
 * question only reports the answer and leaves the creating to its caller.
 */
#include "FolderCreation.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "FilePath.h"
#include "framework/MessageBoxRouter.h"

namespace {

enum class FolderState { Exists, Missing, Error };

// Examines a folder; on Error, error tells why (ENOTDIR when something else stands there).
FolderState examineFolder(const std::string& folder, int& error)
{
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) {
        // stat also succeeds for a plain file, so ENOTDIR is supplied here to give the caller a
        // reason to show.
        error = S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
        return error == 0 ? FolderState::Exists : FolderState::Error;
    }
    error = errno;
    // Only ENOENT counts as missing; a refused search permission, for example, is an error, so
    // nobody is offered a folder that could not even be looked up.
    return error == ENOENT ? FolderState::Missing : FolderState::Error;
}

FolderState examineFolder(const std::string& folder)
{
    int error = 0;
    return examineFolder(folder, error);
}

std::string folderOf(const TextOrResource& path, bool dropLastPart)
{
    std::string folder = path.text();
    if (dropLastPart) {
        // Dropping the file name of "/file" leaves the root.
        const auto last = folder.rfind('/');
        // A name without "/" becomes the empty text, which stat reports as missing.
        folder.resize(last == std::string::npos ? 0 : std::max<std::size_t>(last, 1));
    }
    return folder;
}

bool createFolders(const TextOrResource& path, bool dropLastPart)
{
    const std::string folder = folderOf(path, dropLastPart);
    switch (examineFolder(folder)) {
    case FolderState::Exists:
        return true;
    case FolderState::Error:
        return false;
    case FolderState::Missing:
        break;
    }
    // The walk puts "/" before every part, so a relative "a/b" would be created as "/a/b" without
    // this test.
    if (!IsAbsoluteFilePath(folder))
        return false;

    // Walk the parts from the root down, creating each missing one.
    std::string current;
    // For "/a//b/" the rounds make "/a" and then "/a/b"; repeated and final separators are skipped
    // by the search for the next part.
    std::size_t pos = 0;
    while (pos < folder.size()) {
        const std::size_t start = folder.find_first_not_of('/', pos);
        if (start == std::string::npos)
            break;
        // The last part may have no "/" after it; the minimum then turns npos into the end of the
        // text.
        const std::size_t end = std::min(folder.find('/', start), folder.size());
        current += '/';
        current.append(folder, start, end - start);
        pos = end;
        if (mkdir(current.c_str(), 0777) == 0)
            continue;
        // Another process may have made it meanwhile; anything else in the way is a failure.
        if (errno != EEXIST || examineFolder(current) != FolderState::Exists)
            return false;
    }
    return true;
}

}  // namespace

namespace UTL {

bool CreateFolderPath(const TextOrResource& path, bool dropLastPart)
{
    return createFolders(path, dropLastPart);
}

}  // namespace UTL

bool CreateFolderPathEx(const TextOrResource& path, bool dropLastPart)
{
    return createFolders(path, dropLastPart);
}

int AskCreateMissingFolder(const TextOrResource& path, bool dropLastPart)
{
    using namespace platform::framework;
    const std::string folder = folderOf(path, dropLastPart);
    int error = 0;
    switch (examineFolder(folder, error)) {
    case FolderState::Exists:
        return 0;
    case FolderState::Missing: {
        const std::string question =
            "The Folder:\n\n" + folder + "\n\ndoes not exist.  Do you want the folder to be created?";
        return ShowMessageBox(question, "", MB_ICONINFORMATION | MB_YESNO) == IDYES ? 1 : -1;
    }
    case FolderState::Error:
        break;
    }
    const std::string message = std::string("The following error occured:") + std::strerror(error) + "\n";
    ShowMessageBox(message, "", MB_ICONWARNING | MB_OK);
    return -1;
}
