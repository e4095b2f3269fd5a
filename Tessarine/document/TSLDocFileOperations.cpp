// Renames, moves, copies and deletions of a local site's files, new folders and pages, and
// their undo. The engine owns the site's files: it prepares a change (the links and pages it
// touches), and after the user confirmed it, its commit moves, deletes and rewrites the files
// journalled, so that a failure part-way leaves every file as it was. The document takes the
// backups an undo needs before the commit, writes the pages it makes itself (new pages and
// placeholders, never over an existing file) and keeps one undo record per operation.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "MoveRenameDeleteModel.h"
#include "SiteEditFiles.h"
#include "StringListXml.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kFileOpsTrace = crGeneral1;
constexpr const char* kEngineRefusedUpdate = "The scanner was unable to update itself.";
constexpr int kGUIStateRereadingPages = 6;
// The views show the selected page again; the File View keeps its items.
constexpr int kHintPageShownAgain = 8;

bool entryExists(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isRegularFile(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name the user may give to a file or folder: one path component.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A path in the form of the text it stands for: an address when the text was one.
std::string inFormOf(const std::string& text, const std::string& path)
{
    return text.rfind("file://", 0) == 0 ? "file://" + path : path;
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string joined(const std::vector<std::string>& texts, const char* separator)
{
    std::string out;
    for (const std::string& text : texts)
        out += text + separator;
    return out;
}

// Backs up one file once, noting where the operation leaves it.
bool backUpPage(const std::string& file, const std::string& after, CUndoOperation& record, std::string& why)
{
    for (const CUndoOperation::Backup& backup : record.backups)
        if (backup.file == file)
            return true;
    CUndoOperation::Backup backup;
    if (!CFileManager::BackupFile(file, backup, why))
        return false;
    backup.after = after;
    record.backups.push_back(backup);
    return true;
}

// The pages a move or rename rewrites, backed up before the commit: every regular file of
// the moved entries (below a moved folder too) with the place the move takes it and, with
// fixed links, every page that links to them (into their anchors too).
bool backUpMovedPages(const std::vector<fs::path>& from, const std::vector<fs::path>& to,
                      const std::vector<std::string>& referrers, CUndoOperation& record, std::string& why)
{
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (isRegularFile(from[i])) {
            if (!backUpPage(from[i].string(), to[i].string(), record, why))
                return false;
            continue;
        }
        struct stat st {};
        if (::lstat(from[i].c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(from[i], ec); !ec && it != fs::end(it); it.increment(ec)) {
            if (it->symlink_status().type() == fs::file_type::regular &&
                !backUpPage(it->path().string(), (to[i] / it->path().lexically_relative(from[i])).string(), record,
                            why))
                return false;
        }
        if (ec) {
            why = "Unable to back up the folder " + from[i].string() + " for the undo: " + ec.message() +
                  "; nothing was changed.";
            return false;
        }
    }
    for (const std::string& page : referrers)
        if (isRegularFile(page) && !backUpPage(page, page, record, why))
            return false;
    return true;
}

// After the commit: what the operation left where each backed-up file went, so that an undo
// can tell a later change from its own.
void noteWhatWasWritten(CUndoOperation& record)
{
    for (CUndoOperation::Backup& backup : record.backups)
        if (!backup.after.empty())
            backup.digest = CFileManager::EntryDigest(backup.after);
}

// The files the operation left that were changed since (edited, replaced or removed).
std::vector<std::string> changedSince(const CUndoOperation& operation)
{
    std::vector<std::string> changed;
    for (const CUndoOperation::Backup& backup : operation.backups)
        if (!backup.after.empty() && CFileManager::EntryDigest(backup.after) != backup.digest)
            changed.push_back(backup.after);
    for (const auto& [path, digest] : operation.written)
        if (CFileManager::EntryDigest(path) != digest)
            changed.push_back(path);
    return changed;
}

}  // namespace

// The files of one change: each named file resolved below the site's root.
class CTSLDoc::SiteEdit {
public:
    explicit SiteEdit(const std::string& siteRoot) : m_files(siteRoot) {}

    // The site's root must be usable (an existing folder other than "/" or home).
    bool usable(std::string& why) const { return m_files.usable(why); }
    // The engine's path (as named, decoded) and the disk's (symbolic links resolved, below
    // the root); false with the reason otherwise.
    bool resolve(const std::string& text, std::string& enginePath, fs::path& diskPath, std::string& why) const
    {
        enginePath = withoutTrailingSlash(CFileManager::LocalPathOf(text));
        if (!m_files.resolve(enginePath, diskPath, why)) {
            why = "Refused: " + why;
            return false;
        }
        return true;
    }
    // A folder of the site, its root included.
    bool resolveFolder(const std::string& text, std::string& enginePath, fs::path& diskPath, std::string& why) const
    {
        enginePath = withoutTrailingSlash(CFileManager::LocalPathOf(text));
        std::error_code ec;
        if (!enginePath.empty() && fs::weakly_canonical(enginePath, ec) == m_files.root()) {
            diskPath = m_files.root();
            return true;
        }
        if (!resolve(text, enginePath, diskPath, why))
            return false;
        const fs::path real = fs::canonical(diskPath, ec);
        const fs::path below = real.lexically_relative(m_files.root());
        if (ec || !fs::is_directory(real, ec) || below.empty() || *below.begin() == "..") {
            why = "Refused: " + diskPath.string() + " is not a folder inside the site's root.";
            return false;
        }
        diskPath = real;
        return true;
    }
    const fs::path& root() const { return m_files.root(); }

private:
    CSiteEditFiles m_files;
};

bool CTSLDoc::SendEdit(const std::vector<std::string>& from, const std::vector<std::string>& to, int& links,
                       std::vector<std::string>& pages, std::string& details)
{
    std::string fromXml, toXml, pagesXml;
    BuildStringListXml(from, fromXml);
    BuildStringListXml(to, toXml);
    std::int32_t count = 0;
    const HRESULT status = m_pSiteModified->call(
        [&](CCrandleProxy& e) { return e.setMoveRenameDelete(fromXml, toXml); }, count, pagesXml, details);
    NoteCallStatus(status);
    if (FAILED(status)) {
        RuntimeTrace(kFileOpsTrace, "CTSLDoc::SendEdit() the engine refused the change of %s", joined(from, " ").c_str());
        // Pairs before a refused one stay pending in the engine: none may survive.
        AbortEdit();
        return false;
    }
    links = count;
    pages = ReadStringListXml(pagesXml);
    return true;
}

bool CTSLDoc::CommitEdit(int operation, bool leavePlaceholder, bool deleteSource)
{
    const HRESULT status = m_pSiteModified->call([&](CCrandleProxy& e) {
        return e.commitAbortMoveRenameDelete(operation, leavePlaceholder ? 1 : 0, deleteSource ? 1 : 0);
    });
    NoteCallStatus(status);
    return SUCCEEDED(status);
}

void CTSLDoc::AbortEdit()
{
    if (m_pSiteModified)
        CommitEdit(2, false, false);
}

bool CTSLDoc::EngineDelete(const std::vector<std::string>& paths, std::string& why)
{
    if (paths.empty())
        return true;
    int links = 0;
    std::vector<std::string> pages;
    std::string details;
    if (!m_pSiteModified || !SendEdit(paths, std::vector<std::string>(paths.size()), links, pages, details) ||
        !CommitEdit(0, false, true)) {
        why = "The scanner could not delete " + joined(paths, " ");
        return false;
    }
    return true;
}

bool CTSLDoc::RemoveOwnPages(const std::vector<std::string>& paths, std::string& why)
{
    SiteEdit site(GetSiteRootUriText(1));
    for (const std::string& path : paths) {
        std::string engine;
        fs::path disk;
        if (!site.resolve(path, engine, disk, why))
            return false;
        if (::unlink(disk.c_str()) != 0 && errno != ENOENT) {
            why = "Unable to delete " + engine + ": " + std::strerror(errno);
            return false;
        }
        const HRESULT status = m_pSiteModified ? m_pSiteModified->call([&](CCrandleProxy& e) { return e.DeleteFile1(engine); })
                                               : E_POINTER;
        NoteCallStatus(status);
        if (FAILED(status)) {
            why = "The scanner was unable to update itself. Please Rescan.";
            return false;
        }
    }
    return true;
}

bool CTSLDoc::ReReadInEngine(const std::vector<std::string>& paths)
{
    std::string xml;
    BuildStringListXml(paths, xml);
    const HRESULT status =
        m_pCrandle ? m_pCrandle->call([&](CCrandleProxy& e) { return e.refresh2(sdbus::Variant(xml)); }) : E_POINTER;
    NoteCallStatus(status);
    // The engine reads them as a scan does; its events end that state. The frame takes the
    // end for the re-reading of changed pages (the views refresh), not for the end of a scan
    // with its follow-up (saving the map, the report, the start page).
    if (SUCCEEDED(status)) {
        m_nScanStatus = kScanning;
        m_ui.ScanStatusChanged();
        m_ui.SetGUIState(kGUIStateRereadingPages);
    }
    return SUCCEEDED(status);
}

bool CTSLDoc::EngineAddFile(const std::string& path)
{
    const HRESULT status = m_pSiteModified ? m_pSiteModified->call([&](CCrandleProxy& e) { return e.AddFile1(path); })
                                           : E_POINTER;
    NoteCallStatus(status);
    return SUCCEEDED(status);
}

bool CTSLDoc::EngineNewFolder(const std::string& path)
{
    const HRESULT status = m_pSiteModified ? m_pSiteModified->call([&](CCrandleProxy& e) { return e.NewFolder1(path); })
                                           : S_OK;
    NoteCallStatus(status);
    return SUCCEEDED(status);
}

std::string CTSLDoc::TemplatePath(const char* name) const
{
    return (fs::path(m_sTemplateFolder) / name).string();
}

std::string CTSLDoc::TemplateText(const char* name, std::string& why) const
{
    const std::string path = TemplatePath(name);
    std::string text;
    if (!CFileManager::ReadFile(path, text))
        why = "Unable to find the template file: " + path;
    return text;
}

int CTSLDoc::RenameFile(const std::string& oldPath, const std::string& newPath, const std::string& parentFolder,
                        std::string& message, bool& placeholderLeft)
{
    placeholderLeft = false;
    message.clear();
    SiteEdit site(GetSiteRootUriText(1));
    std::string oldEngine, newEngine;
    fs::path oldDisk, newDisk;
    if (!site.usable(message) || !site.resolve(oldPath, oldEngine, oldDisk, message))
        return 0;
    if (!entryExists(oldDisk)) {
        message = oldEngine + " does not exist.";
        return 0;
    }
    const std::string parent = withoutTrailingSlash(CFileManager::LocalPathOf(parentFolder));
    const std::string newFull = withoutTrailingSlash(CFileManager::LocalPathOf(newPath));
    const std::string newName = newFull.size() > parent.size() + 1 ? newFull.substr(parent.size() + 1) : std::string();
    if (!isPlainName(newName) || newFull.rfind(parent + "/", 0) != 0) {
        message = "\"" + newName + "\" is no name for a file or folder.";
        return 0;
    }
    if (!site.resolve(newPath, newEngine, newDisk, message))
        return 0;
    if (entryExists(newDisk)) {
        message = newEngine + " exists already.";
        return 0;
    }
    if (!m_pSiteModified)
        return 0;

    CMoveRenameDeleteModel model;
    model.mode = CMoveRenameDeleteModel::kRenameOrMove;
    model.files = {oldEngine};
    if (!SendEdit({oldEngine}, {newEngine}, model.links, model.pages, model.details))
        return 0;
    const int choice = m_ui.RunMoveRenameDeleteDialog(model);
    if (choice == 0) {
        AbortEdit();
        return 2;
    }
    const bool fix = (choice & CMoveRenameDeleteModel::kFixLinks) != 0;
    const bool placeholder = (choice & CMoveRenameDeleteModel::kLeavePlaceholder) != 0;

    auto record = std::make_unique<CUndoOperation>();
    record->kind = CUndoOperation::kRename;
    record->paths = {{oldEngine, newEngine}};
    // Whatever the commit rewrites is backed up first: the page itself (the pages of a
    // folder) and, with fixed links, every page that links to it.
    if (!backUpMovedPages({oldDisk}, {newDisk}, fix ? model.pages : std::vector<std::string>(), *record, message)) {
        AbortEdit();
        return 0;
    }
    // The placeholder is the document's own page from the template, written after the commit.
    if (!CommitEdit(fix ? 1 : 0, false, true)) {
        message = "Unable to rename " + oldEngine + " to " + newEngine + "; nothing was changed.";
        return 0;
    }
    noteWhatWasWritten(*record);
    if (placeholder) {
        if (!entryExists(oldDisk)) {
            std::string why;
            if (CreateBookmarkPage(TemplatePath("varlomoved.htm"), oldDisk.string(), newName, why))
                EngineAddFile(oldEngine);
            else
                RuntimeWarning(kFileOpsTrace, "CTSLDoc::RenameFile() no placeholder page: %s", why.c_str());
        }
        placeholderLeft = entryExists(oldDisk);
        if (placeholderLeft) {
            record->placeholders.push_back(oldEngine);
            record->written.emplace_back(oldDisk.string(), CFileManager::EntryDigest(oldDisk.string()));
        }
    }
    // Pages whose links the engine did not rewrite are named to the user.
    if (fix) {
        std::vector<std::string> unchanged;
        for (const CUndoOperation::Backup& backup : record->backups) {
            std::string before, after;
            if (backup.file == backup.after && CFileManager::ReadFile(backup.backup, before) &&
                CFileManager::ReadFile(backup.file, after) && before == after)
                unchanged.push_back(backup.file);
        }
        if (!unchanged.empty())
            m_ui.MessageBox("The links of these pages were not rewritten:\n" + joined(unchanged, "\n"));
    }
    m_FileManager.AddOperation(std::move(record));
    return 1;
}

int CTSLDoc::DeleteFiles(std::vector<std::string> files, std::string& message, bool& placeholderLeft)
{
    placeholderLeft = false;
    message.clear();
    if (files.empty())
        return 0;
    SiteEdit site(GetSiteRootUriText(1));
    if (!site.usable(message))
        return 0;
    std::vector<std::string> enginePaths;
    std::vector<fs::path> diskPaths;
    for (const std::string& file : files) {
        std::string engine;
        fs::path disk;
        if (!site.resolve(file, engine, disk, message))
            return 0;
        if (!entryExists(disk)) {
            message = engine + " does not exist.";
            return 0;
        }
        enginePaths.push_back(engine);
        diskPaths.push_back(disk);
    }
    if (!m_pSiteModified)
        return 0;

    CMoveRenameDeleteModel model;
    model.mode = CMoveRenameDeleteModel::kDelete;
    model.files = enginePaths;
    if (!SendEdit(enginePaths, std::vector<std::string>(enginePaths.size()), model.links, model.pages, model.details))
        return 0;
    const int choice = m_ui.RunMoveRenameDeleteDialog(model);
    if (choice == 0) {
        AbortEdit();
        return 2;
    }
    auto record = std::make_unique<CUndoOperation>();
    record->kind = CUndoOperation::kDeleteFiles;
    // Every entry is backed up as it is (a link as a link, a folder with all it holds, a
    // file with its mode); one that could not come back stops the deletion of all.
    std::vector<bool> folders;
    for (std::size_t i = 0; i < diskPaths.size(); ++i) {
        record->paths.emplace_back(enginePaths[i], std::string());
        struct stat st {};
        folders.push_back(::lstat(diskPaths[i].c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        if (!CFileManager::BackupEntry(diskPaths[i].string(), record->backups, message)) {
            AbortEdit();
            return 0;
        }
    }
    record->referrers = model.pages;
    if (!CommitEdit(0, false, true)) {
        message = "Unable to delete " + joined(enginePaths, " ") + "; nothing was deleted.";
        return 0;
    }
    if ((choice & CMoveRenameDeleteModel::kLeavePlaceholder) != 0) {
        // The placeholders belong to the deletion's record: its undo takes them away again.
        // A folder gets none: a page named like it is no stand-in for it.
        std::string why;
        const std::string text = TemplateText("varlodel.htm", why);
        for (std::size_t i = 0; why.empty() && i < diskPaths.size(); ++i) {
            if (folders[i])
                continue;
            if (!CFileManager::CreateExclusive(diskPaths[i].string(), CFileManager::PlaceholderText(text, {}), why))
                break;
            placeholderLeft = true;
            record->placeholders.push_back(enginePaths[i]);
            record->written.emplace_back(diskPaths[i].string(), CFileManager::EntryDigest(diskPaths[i].string()));
            EngineAddFile(enginePaths[i]);
        }
        // A deleted page that others link to stays in the engine as a broken node: the
        // placeholder standing there now is read like any page.
        if (!record->placeholders.empty())
            ReReadInEngine(record->placeholders);
        if (!why.empty())
            m_ui.MessageBox("Not every placeholder page was written: " + why);
    }
    m_FileManager.AddOperation(std::move(record));
    return 1;
}

int CTSLDoc::MoveFiles(std::vector<std::string> sources, const std::string& folder, std::vector<std::string>& newPaths,
                       std::string& message, bool copy, bool& placeholderLeft)
{
    placeholderLeft = false;
    message.clear();
    newPaths.clear();
    if (sources.empty())
        return 2;
    SiteEdit site(GetSiteRootUriText(1));
    std::string folderEngine;
    fs::path folderDisk;
    if (!site.usable(message) || !site.resolveFolder(folder, folderEngine, folderDisk, message))
        return 0;
    std::vector<std::string> from, to;
    std::vector<fs::path> fromDisk, toDisk;
    for (const std::string& source : sources) {
        std::string engine;
        fs::path disk;
        if (!site.resolve(source, engine, disk, message))
            return 0;
        if (!entryExists(disk)) {
            message = engine + " does not exist.";
            return 0;
        }
        const std::string name = disk.filename().string();
        const std::string target = folderEngine + "/" + name;
        newPaths.push_back(inFormOf(source, target));
        // A file already in the folder stays out of the change.
        if (disk.parent_path() == folderDisk)
            continue;
        const fs::path inside = folderDisk.lexically_relative(disk);
        if (!inside.empty() && *inside.begin() != "..") {
            message = "A folder cannot be moved or copied into itself: " + engine;
            return 0;
        }
        // An existing destination is refused before anything moves.
        if (entryExists(folderDisk / name)) {
            message = target + " exists already.";
            return 0;
        }
        from.push_back(engine);
        to.push_back(target);
        fromDisk.push_back(disk);
        toDisk.push_back(folderDisk / name);
    }
    if (from.empty())
        return 2;
    if (!m_pSiteModified)
        return 0;

    CMoveRenameDeleteModel model;
    model.mode = copy ? CMoveRenameDeleteModel::kCopy : CMoveRenameDeleteModel::kRenameOrMove;
    model.files = from;
    if (!SendEdit(from, to, model.links, model.pages, model.details))
        return 0;
    const int choice = m_ui.RunMoveRenameDeleteDialog(model);
    if (choice == 0) {
        AbortEdit();
        return 2;
    }
    const bool fix = !copy && (choice & CMoveRenameDeleteModel::kFixLinks) != 0;
    const bool placeholder = !copy && (choice & CMoveRenameDeleteModel::kLeavePlaceholder) != 0;
    // The folders written must take the change; the first that will not is named.
    for (std::size_t i = 0; i < from.size(); ++i) {
        for (const fs::path& writable : {copy ? fs::path() : fromDisk[i].parent_path(), folderDisk}) {
            if (!writable.empty() && ::faccessat(AT_FDCWD, writable.c_str(), W_OK, AT_EACCESS) != 0) {
                AbortEdit();
                message = "Unable to " + std::string(copy ? "copy " : "move ") + from[i] + ": the folder " +
                          writable.string() + " cannot be written. Nothing was changed.";
                return 0;
            }
        }
    }
    auto record = std::make_unique<CUndoOperation>();
    record->kind = CUndoOperation::kMove;
    record->copy = copy;
    for (std::size_t i = 0; i < from.size(); ++i)
        record->paths.emplace_back(from[i], to[i]);
    // The moved pages (their own links are rewritten) and, with fixed links, the pages that
    // link to them.
    if (!copy && !backUpMovedPages(fromDisk, toDisk, fix ? model.pages : std::vector<std::string>(), *record, message)) {
        AbortEdit();
        return 0;
    }
    const bool committed = copy ? CommitEdit(0, false, false) : CommitEdit(fix ? 1 : 0, false, true);
    if (!committed) {
        message = "Unable to " + std::string(copy ? "copy " : "move ") + joined(from, " ") + "to " + folderEngine +
                  "; nothing was changed.";
        return 0;
    }
    noteWhatWasWritten(*record);
    // The copies are the operation's own: their undo takes them away.
    if (copy)
        for (const fs::path& made : toDisk)
            record->written.emplace_back(made.string(), CFileManager::EntryDigest(made.string()));
    if (placeholder) {
        std::string why;
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (why.empty() && !entryExists(fromDisk[i])) {
                const std::string link = toDisk[i].lexically_relative(fromDisk[i].parent_path()).string();
                if (CreateBookmarkPage(TemplatePath("varlomoved.htm"), fromDisk[i].string(), link, why))
                    EngineAddFile(from[i]);
            }
            if (entryExists(fromDisk[i])) {
                placeholderLeft = true;
                record->placeholders.push_back(from[i]);
                record->written.emplace_back(fromDisk[i].string(), CFileManager::EntryDigest(fromDisk[i].string()));
            }
        }
        if (!why.empty())
            m_ui.MessageBox("Not every placeholder page was written: " + why);
    }
    m_FileManager.AddOperation(std::move(record));
    return 1;
}

bool CTSLDoc::ResolveNewItem(const std::string& path, std::string& engine, std::string& disk, std::string& message)
{
    message.clear();
    SiteEdit site(GetSiteRootUriText(1));
    fs::path resolved;
    if (!site.usable(message) || !site.resolve(path, engine, resolved, message))
        return false;
    disk = resolved.string();
    if (!isPlainName(resolved.filename().string())) {
        message = "\"" + resolved.filename().string() + "\" is no name for a file or folder.";
        return false;
    }
    return true;
}

bool CTSLDoc::CreateFolder(const std::string& path, std::string& message)
{
    std::string engine, disk;
    if (!ResolveNewItem(path, engine, disk, message))
        return false;
    if (::mkdir(disk.c_str(), 0755) != 0) {
        message = "Unable to create the folder " + engine + ": " + std::strerror(errno);
        return false;
    }
    if (!EngineNewFolder(engine)) {
        ::rmdir(disk.c_str());
        message = kEngineRefusedUpdate;
        return false;
    }
    message = "Folder created succesfully.";
    auto record = std::make_unique<CUndoOperation>();
    record->kind = CUndoOperation::kNewFolder;
    record->paths = {{engine, std::string()}};
    record->written.emplace_back(disk, CFileManager::EntryDigest(disk));
    m_FileManager.AddOperation(std::move(record));
    return true;
}

bool CTSLDoc::CreateNewHtmlFile(const std::string& path, std::string& message)
{
    std::string engine, disk;
    if (!ResolveNewItem(path, engine, disk, message))
        return false;
    const std::string text = TemplateText("varlonew.htm", message);
    if (!message.empty() || !CFileManager::CreateExclusive(disk, text, message))
        return false;
    if (m_pSiteModified && !EngineAddFile(engine)) {
        ::unlink(disk.c_str());
        message = kEngineRefusedUpdate;
        return false;
    }
    auto record = std::make_unique<CUndoOperation>();
    record->kind = CUndoOperation::kNewFile;
    record->paths = {{engine, std::string()}};
    record->written.emplace_back(disk, CFileManager::EntryDigest(disk));
    m_FileManager.AddOperation(std::move(record));
    return true;
}

namespace {

std::string undoDescription(const CUndoOperation& operation)
{
    std::string text;
    switch (operation.kind) {
    case CUndoOperation::kNewFolder:
        return "Create Folder:\r\n" + operation.paths.front().first;
    case CUndoOperation::kNewFile:
        return "Create new HTML File:\r\n" + operation.paths.front().first;
    case CUndoOperation::kRename:
        return "Rename from " + operation.paths.front().first + " to " + operation.paths.front().second;
    case CUndoOperation::kDeleteFiles:
        text = "Undelete files:\r\n";
        for (const auto& [file, unused] : operation.paths)
            text += file + "\r\n";
        return text;
    case CUndoOperation::kMove:
        text = operation.copy ? "Copy Files:\r\n" : "Move Files:\r\n";
        for (const auto& [from, to] : operation.paths)
            text += "From: " + from + " To: " + to + "\r\n";
        return text;
    default:
        return {};
    }
}

// The File View follows an undone operation item by item: what the undo removed loses its
// item, what it put back gets one (a folder as a folder item), a renamed file its old name.
void followUndoInTree(IFileTreeItems& tree, const CUndoOperation& operation)
{
    const auto urlsOf = [](const std::vector<std::string>& paths) {
        std::vector<std::string> urls;
        for (const std::string& path : paths)
            urls.push_back("file://" + path);
        return urls;
    };
    std::vector<std::string> olds, news;
    for (const auto& [from, to] : operation.paths) {
        olds.push_back(from);
        news.push_back(to);
    }
    // The files back in their places: those that stand on the disk now.
    const auto restored = [&] {
        std::vector<std::string> paths;
        std::set<std::string> folders;
        for (const std::string& path : olds) {
            std::error_code ec;
            if (!fs::exists(path, ec))
                continue;
            paths.push_back("file://" + path);
            if (fs::is_directory(path, ec))
                folders.insert(paths.back());
        }
        tree.InsertItemsForFiles(paths, folders);
    };
    switch (operation.kind) {
    case CUndoOperation::kNewFolder:
        tree.RemoveFolderItem("file://" + olds.front());
        break;
    case CUndoOperation::kNewFile:
        tree.RemoveFileItem("file://" + olds.front());
        break;
    case CUndoOperation::kRename:
        tree.RemoveItems(urlsOf(operation.placeholders));
        tree.RenameItem("file://" + news.front(), "file://" + olds.front());
        break;
    case CUndoOperation::kMove:
        tree.RemoveItems(urlsOf(news));
        if (!operation.copy) {
            tree.RemoveItems(urlsOf(operation.placeholders));
            restored();
        }
        break;
    case CUndoOperation::kDeleteFiles:
        restored();
        break;
    default:
        break;
    }
}

}  // namespace

bool CTSLDoc::OnEditUndo(std::string& message)
{
    message.clear();
    const CUndoOperation* last = m_FileManager.LastOperation();
    if (!last)
        return true;
    // Files changed after the operation are named; they stay as they are unless the user
    // has them undone too.
    CUndoQuestion question;
    question.text = "Are you sure you want to undo the operation:\r\n\r\n" + undoDescription(*last);
    question.changed = changedSince(*last);
    if (!m_ui.ConfirmUndo(question))
        return true;
    std::set<std::string> kept;
    if (!question.undoChanged)
        kept.insert(question.changed.begin(), question.changed.end());
    // A kept file where the undo has to take away what the operation made (a placeholder, a
    // new page or folder, a copy) leaves the operation as it is.
    std::vector<std::string> blocking;
    for (const auto& [path, digest] : last->written)
        if (kept.count(path) != 0)
            blocking.push_back(path);
    // Files moved back must still be where the operation put them.
    if (last->kind == CUndoOperation::kRename || (last->kind == CUndoOperation::kMove && !last->copy))
        for (const auto& [from, to] : last->paths)
            if (!entryExists(to))
                blocking.push_back(to);
    if (!blocking.empty()) {
        message = "These files were changed after the operation, so it was not undone:\n" + joined(blocking, "\n");
        RuntimeWarning(kFileOpsTrace, "CTSLDoc::OnEditUndo() %s", message.c_str());
        return false;
    }
    const std::unique_ptr<CUndoOperation> operation = m_FileManager.TakeLastOperation();
    RuntimeTrace(kFileOpsTrace, "CTSLDoc::OnEditUndo() undoing a type %d operation", operation->kind);
    std::vector<std::string> olds, news;
    for (const auto& [from, to] : operation->paths) {
        olds.push_back(from);
        news.push_back(to);
    }
    bool done = true;
    std::string why;
    switch (operation->kind) {
    case CUndoOperation::kNewFolder:
        done = EngineDelete(olds, why);
        break;
    case CUndoOperation::kNewFile:
        done = RemoveOwnPages(olds, why);
        break;
    case CUndoOperation::kRename:
    case CUndoOperation::kMove:
        if (operation->copy) {
            done = EngineDelete(news, why);
            break;
        }
        {
            // Placeholders at the old paths go first, then the files move back and every
            // file the operation rewrote gets its bytes back, unless it was changed since
            // and the user keeps it (the move back has fixed its links).
            int links = 0;
            std::vector<std::string> pages;
            std::string details;
            done = RemoveOwnPages(operation->placeholders, why);
            // Moved back as a rename in place, so that the engine's links follow the files.
            if (done && !(SendEdit(news, olds, links, pages, details) && CommitEdit(1, false, true))) {
                why = "The scanner could not move " + joined(news, " ") + "back";
                done = false;
            }
            for (std::size_t i = 0; done && i < operation->backups.size(); ++i)
                if (kept.count(operation->backups[i].after) == 0)
                    done = CFileManager::RestoreOver(operation->backups[i], why);
        }
        break;
    case CUndoOperation::kDeleteFiles: {
        // Anything standing where a deleted entry was, other than the placeholders, is not
        // replaced: nothing is restored then.
        std::set<std::string> placeholders;
        for (const auto& [path, digest] : operation->written)
            placeholders.insert(path);
        for (const CUndoOperation::Backup& backup : operation->backups) {
            if (entryExists(backup.file) && placeholders.count(backup.file) == 0) {
                why = backup.file + " stands where a deleted file was; nothing was restored.";
                done = false;
                break;
            }
        }
        if (done)
            done = RemoveOwnPages(operation->placeholders, why);
        // Folders come back before what they hold, links as links, files with their modes.
        for (std::size_t i = 0; done && i < operation->backups.size(); ++i)
            done = CFileManager::RestoreEntry(operation->backups[i], why);
        if (done) {
            // A file that other pages still link to stayed in the engine as a broken node:
            // it is read again, and so are the pages that linked to the deleted files. A file
            // the engine forgot (no page links to it, or only pages deleted with it) comes
            // back unread, as a scan leaves it; a page read again that links to it has it
            // read. Reading a page that no page links to would add links a scan never finds.
            std::vector<std::string> reread;
            for (const CUndoOperation::Backup& backup : operation->backups) {
                if (backup.kind == CUndoOperation::Backup::kFolder) {
                    EngineNewFolder(backup.file);
                    continue;
                }
                std::int32_t kept = 0;
                std::vector<std::uint8_t> node;
                const HRESULT status =
                    m_pSiteModified ? m_pSiteModified->call([&](CCrandleProxy& e) { return e.node_of(backup.file); },
                                                            kept, node)
                                    : E_POINTER;
                NoteCallStatus(status);
                EngineAddFile(backup.file);
                if (FAILED(status) || kept != 0)
                    reread.push_back(backup.file);
            }
            reread.insert(reread.end(), operation->referrers.begin(), operation->referrers.end());
            if (!ReReadInEngine(reread)) {
                why = "The scanner was unable to update itself. Please Rescan.";
                done = false;
            }
        }
        break;
    }
    default:
        break;
    }
    if (!done) {
        message = "Unable to undo the operation: " + (why.empty() ? std::string("the scanner refused it") : why);
        RuntimeError("CTSLDoc::OnEditUndo() %s", message.c_str());
        // Part of it may have been undone: the file tree shows the site as the engine has it.
        m_ui.UpdateAllViews(6);
    } else if (IFileTreeItems* tree = m_ui.FileTreeItems()) {
        followUndoInTree(*tree, *operation);
    }
    // The open views show the files as the undo left them (the Source View reads its page
    // again).
    m_ui.UpdateAllViews(kHintPageShownAgain);
    return done;
}
