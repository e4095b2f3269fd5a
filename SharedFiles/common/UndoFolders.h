#pragma once

// The temporary Undo and Local folders of the work folder: undoable deletions move files
// and folder trees into "Undo/" under their paths relative to the site root, and both
// folders are cleared when the site manager goes away.

#include <string>
#include <string_view>
#include <vector>

// One path moved into the Undo folder, and whether it names a folder.
struct CUndoItem {
    std::string path;
    bool isFolder = false;

    bool operator==(const CUndoItem&) const = default;
};

// The Undo folder of the temporary work folder, with its final "/".
std::string GetUndoFolder();

// Copies a file to the Undo folder under its path relative to the site root, creating the
// folders and replacing an older copy. False when it cannot; a relative path that climbs
// out with ".." is refused.
bool BackupFileToUndo(std::string_view siteRoot, std::string_view filePath);

// Moves a file or (isFolder) a folder tree into the Undo folder and appends every moved
// path to moved: a folder before its content, whose entries are those whose names do not
// begin with ".". The emptied folder is removed. False at the first path that cannot be
// moved (the paths moved before it stay moved and recorded); a relative path that climbs
// out with ".." is refused.
bool MoveToUndo(std::string_view siteRoot, const CUndoItem& item, std::vector<CUndoItem>& moved);

// Removes the Undo and Local folders of the work folder with everything in them.
void ClearTempWorkFolders();

// Deletes everything in the folder that pattern names ("folder/*.*" or the folder itself),
// skipping names that begin with "."; subfolders are removed recursively, symbolic links
// are removed, not followed. A file that cannot be deleted is tried again after its folder
// was made writable. Unless keepFolder, the folder itself is removed too. 0 as soon as a
// file or folder cannot be removed, else 1; a missing folder counts as removed.
int RemoveFolderTree(std::string_view pattern, bool keepFolder);
