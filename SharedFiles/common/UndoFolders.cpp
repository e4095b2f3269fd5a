/*
 * Moves or copies site files into an Undo folder inside the temporary work folder, keeping their
 * path below the site root, and deletes whole work folders. Backup and move both let UndoPlaceOf
 * work out the destination first, and a file is copied before it is deleted, so a failed copy
 * leaves the original in place. Folders are handled recursively, contents before the folder itself
 * is removed, and the first failure within a tree ends the work on it without rolling back what
 * was done.
 */
#include "UndoFolders.h"

#include "LinkRewrite.h"
#include "VarloRunTime.h"
#include "WorkFiles.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool StartsWithDot(const fs::path& path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

// Where path goes in the Undo folder; false when its part below the site root climbs out
// with "..".
bool UndoPlaceOf(std::string_view siteRoot, std::string_view path, fs::path& place)
{
    std::string relative(path);
    StripRootPrefix(siteRoot, relative);
    const fs::path parts(relative);
    for (const fs::path& part : parts) {
        if (part == "..") {
            RuntimeWarning(kGROUP_ALL, "Refusing to move %s outside the Undo folder", std::string(path).c_str());
            return false;
        }
    }
    // relative_path drops a leading slash; joined with an absolute path, the operator would
    // discard the Undo folder and yield the path itself.
    place = fs::path(GetUndoFolder()) / parts.relative_path();
    return true;
}

bool CopyReplacing(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    // create_directories returns false for a folder that already exists, so error decides, not the
    // result.
    fs::create_directories(to.parent_path(), error);
    if (!error)
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) {
        RuntimeWarning(kGROUP_ALL, "Can't copy %s to %s: %s", from.c_str(), to.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

bool RemoveEntry(const fs::path& path)
{
    std::error_code error;
    // remove also returns false for a path that is already gone, which counts as success;
    // symlink_status keeps a dangling link from passing as gone.
    if (fs::remove(path, error) || !fs::exists(fs::symlink_status(path)))
        return true;
    // What keeps a file from being deleted here is its folder's write permission.
    fs::permissions(path.parent_path(), fs::perms::owner_write, fs::perm_options::add, error);
    return fs::remove(path, error);
}

fs::path FolderOfPattern(std::string_view pattern)
{
    std::string folder(pattern);
    if (folder.ends_with("*.*"))
        folder.resize(folder.size() - 3);
    // With the slash left on, parent_path of "Undo/" would be "Undo" itself, and RemoveEntry would
    // change the permissions of the wrong folder; a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace

std::string GetUndoFolder()
{
    return GetTempWorkFolder() + "Undo/";
}

bool BackupFileToUndo(std::string_view siteRoot, std::string_view filePath)
{
    fs::path place;
    return UndoPlaceOf(siteRoot, filePath, place) && CopyReplacing(fs::path(filePath), place);
}

bool MoveToUndo(std::string_view siteRoot, const CUndoItem& item, std::vector<CUndoItem>& moved)
{
    fs::path place;
    if (!UndoPlaceOf(siteRoot, item.path, place))
        return false;
    if (!item.isFolder) {
        if (!CopyReplacing(fs::path(item.path), place))
            return false;
        std::error_code error;
        if (!fs::remove(fs::path(item.path), error)) {
            RuntimeWarning(kGROUP_ALL, "Can't delete %s: %s", item.path.c_str(), error.message().c_str());
            return false;
        }
        moved.push_back(item);
        return true;
    }

    std::error_code error;
    fs::create_directories(place, error);
    if (error) {
        RuntimeWarning(kGROUP_ALL, "Can't create %s: %s", place.c_str(), error.message().c_str());
        return false;
    }
    // Gathered in full before any move, because it is unspecified whether a running directory
    // iterator notices deleted entries.
    std::vector<CUndoItem> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(item.path), error)) {
        if (!StartsWithDot(entry.path()))
            entries.push_back({entry.path().string(), entry.is_directory() && !entry.is_symlink()});
    }
    if (error) {
        RuntimeWarning(kGROUP_ALL, "Can't read the folder %s: %s", item.path.c_str(), error.message().c_str());
        return false;
    }
    // Listed before its contents, so parents precede children in moved, even when a later entry
    // fails and the folder stays.
    moved.push_back(item);
    for (const CUndoItem& entry : entries) {
        if (!MoveToUndo(siteRoot, entry, moved))
            return false;
    }
    if (!fs::remove(fs::path(item.path), error)) {
        RuntimeWarning(kGROUP_ALL, "Can't remove the folder %s: %s", item.path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

void ClearTempWorkFolders()
{
    const std::string work = GetTempWorkFolder();
    for (const char* folder : {"Undo/*.*", "Local/*.*"}) {
        if (!RemoveFolderTree(work + folder, false))
            RuntimeWarning(kGROUP_ALL, "Can't clear %s%s", work.c_str(), folder);
    }
}

int RemoveFolderTree(std::string_view pattern, bool keepFolder)
{
    const fs::path folder = FolderOfPattern(pattern);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error)))
        return 1;
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!StartsWithDot(entry.path()))
            entries.push_back(entry);
    }
    // A folder that can't be opened yields no entries, so without this test it would pass as
    // empty.
    if (error)
        return 0;
    for (const fs::directory_entry& entry : entries) {
        // is_directory follows links, so the second test keeps the recursion from leaving the tree
        // through a link to a folder; the link itself is removed.
        const bool subfolder = entry.is_directory() && !entry.is_symlink();
        if (subfolder ? !RemoveFolderTree(entry.path().string(), false) : !RemoveEntry(entry.path()))
            return 0;
    }
    // The recursive calls pass false, so keepFolder spares only the topmost folder.
    if (!keepFolder && !RemoveEntry(folder))
        return 0;
    return 1;
}
