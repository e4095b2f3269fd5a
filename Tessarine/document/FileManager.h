#pragma once

// The desktop's side of the changes to a local site's files: the undo list, the backups that
// let an undo put every touched file back byte for byte, and the pages the desktop itself
// writes (new pages and placeholders from templates). Moves, renames and deletions are
// carried out by the engine's commit; this class never moves or deletes a site file.
//
// Backups live in a private folder (mode 0700) under the user's data folder, each under a
// name taken with O_EXCL, so that no other user can read them or slip a file in their place.

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One recorded change, undone as a whole.
struct CUndoOperation {
    enum Kind : int { kRename = 1, kNewFolder = 3, kNewFile = 4, kMove = 5, kDeleteFiles = 7 };
    int kind = 0;
    // kRename and kMove: (old path, new path) per file; kNewFolder, kNewFile: the path alone
    // (as the first of one pair); kDeleteFiles: (path, "") per file.
    std::vector<std::pair<std::string, std::string>> paths;
    bool copy = false;  // kMove: the sources stayed
    // Placeholder pages the operation left at old paths (taken away first by the undo).
    std::vector<std::string> placeholders;
    // kDeleteFiles: the pages that linked to the files (read again after the undo).
    std::vector<std::string> referrers;
    // Every existing entry the operation changed or deleted: a file with its copy and mode,
    // a symbolic link with its target, a folder with its mode (a deleted folder's entries
    // follow it, each folder before what it holds).
    struct Backup {
        enum Kind : int { kFile, kLink, kFolder };
        std::string file;
        std::string backup;      // kFile: the copy in the backup folder
        unsigned mode = 0644;
        Kind kind = kFile;
        std::string linkTarget;  // kLink
        // Where the operation left the entry and the digest (CFileManager::EntryDigest) of
        // what stood there after it; empty when the operation left nothing to check.
        std::string after;
        std::string digest;
    };
    std::vector<Backup> backups;
    // What the operation made that its undo takes away (placeholders, new pages and
    // folders, copies): each disk path with the digest of what it wrote there.
    std::vector<std::pair<std::string, std::string>> written;
};

// The undo list: records are appended at the back; undo takes the back one.
class CUOManager {
public:
    void AddOperation(std::unique_ptr<CUndoOperation> operation);
    bool CanUndo() const { return !m_operations.empty(); }
    const CUndoOperation* LastOperation() const { return m_operations.empty() ? nullptr : m_operations.back().get(); }
    std::unique_ptr<CUndoOperation> TakeLastOperation();
    std::size_t Size() const { return m_operations.size(); }
    // The list belongs to one site: it empties when the document takes another.
    void Clear() { m_operations.clear(); }

private:
    std::deque<std::unique_ptr<CUndoOperation>> m_operations;
};

class CFileManager : public CUOManager {
public:
    // The backup folder, made (0700) on first use: <data folder>/varlo/undo.
    static std::string BackupFolder();

    // Copies a regular file into the backup folder under a new name; its path in backup.
    // False with the reason (naming the file) when the file cannot be read or the copy not
    // written in full.
    static bool BackupFile(const std::string& path, CUndoOperation::Backup& backup, std::string& why);
    // Backs up an entry as it is, never following a link: a file (BackupFile), a symbolic
    // link (its target) or a folder with everything below it, appended in the order they
    // are put back. Anything else (a device, a pipe, a socket) and an unreadable folder are
    // refused with the reason, so that nothing is deleted that could not come back.
    static bool BackupEntry(const std::string& path, std::vector<CUndoOperation::Backup>& backups, std::string& why);
    // Puts an entry of BackupEntry back where nothing stands: a file with its bytes and mode,
    // a link with its target, a folder with its mode.
    static bool RestoreEntry(const CUndoOperation::Backup& backup, std::string& why);
    // What stands at a path, as text to compare: "" for nothing; a file's mode, size and
    // digest; a link's target; a folder's mode and the digests of its entries by name.
    static std::string EntryDigest(const std::string& path);
    // Writes a new file with bytes, refused when anything stands at the path (O_EXCL).
    static bool CreateExclusive(const std::string& path, const std::string& bytes, std::string& why);
    // Puts the backup's bytes at path (made anew, never over an existing file), across file
    // systems, with the file's old mode.
    static bool RestoreFile(const CUndoOperation::Backup& backup, std::string& why);
    // Puts the backup's bytes over an existing file of the site.
    static bool RestoreOver(const CUndoOperation::Backup& backup, std::string& why);
    static bool ReadFile(const std::string& path, std::string& bytes);
    // The path of a file address or path text (an address's percent escapes decoded),
    // lexically normal.
    static std::string LocalPathOf(const std::string& text);

    // A placeholder's text: the template with every "%new_URL%" replaced once by the link,
    // percent-encoded where it is no URL character and HTML-escaped; the template's trailing
    // blank lines dropped.
    static std::string PlaceholderText(const std::string& templateText, const std::string& link);
};
