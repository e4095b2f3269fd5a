// The File View's clipboard (Cut, Copy, Paste), its drops, and the items of files that were
// moved, copied, renamed or removed. The files themselves are the document's: the tree asks
// through its file operations and then brings its items up to date.

#include "FileTreeLogic.h"

#include "FileTreePaths.h"

#include <algorithm>

namespace {

constexpr int kLocalSite = 2;

// The folder part and the name of a URL (split at its last "/").
std::pair<std::string, std::string> splitAtLastSlash(const std::string& url)
{
    // "a/b/c.html" gives "a/b" and "c.html". Without a slash the whole text is the name; with one
    // at the end the name is empty.
    const std::size_t slash = url.rfind('/');
    if (slash == std::string::npos)
        return {{}, url};
    return {url.substr(0, slash), url.substr(slash + 1)};
}

}  // namespace

void CFileTreeLogic::FillClipboard(bool cut)
{
    // The old items lose their cut look before the new ones get theirs, so an item in both lists
    // ends up with the look of this call.
    for (TreeItem item : m_clipboard)
        m_tree.SetCut(item, false);
    m_clipboard.clear();
    for (TreeItem item : m_selection) {
        m_clipboard.push_back(item);
        m_tree.SetCut(item, cut);
    }
    // Cutting with nothing selected leaves an empty clipboard that does not count as a cut.
    m_clipboardCut = cut && !m_clipboard.empty();
}

void CFileTreeLogic::Cut()
{
    FillClipboard(true);
}

void CFileTreeLogic::Copy()
{
    FillClipboard(false);
}

bool CFileTreeLogic::CanCutCopyDelete() const
{
    return m_files && m_doc.HomePageType() == kLocalSite && IsMapState(m_doc.ScanStatus()) && !m_selection.empty();
}

bool CFileTreeLogic::CanPaste() const
{
    // Unlike CanCutCopyDelete this needs no selection, but a filled clipboard and a current item
    // that says where to paste.
    return m_files && m_doc.HomePageType() == kLocalSite && IsMapState(m_doc.ScanStatus()) && !m_clipboard.empty() &&
           m_current;
}

// Returns 2 when nothing could be tried, otherwise what MoveFiles returned; 1 is the result on
// which the tree is updated.
int CFileTreeLogic::Paste(std::string& message)
{
    message.clear();
    if (!CanPaste())
        return 2;
    // A file stands for the folder it lies in. An empty folder still counts as a folder here
    // because its "(empty)" row is a child.
    const TreeItem target = m_tree.HasChildren(m_current) ? m_current : m_tree.GetParent(m_current);
    if (!target)
        return 2;
    // The URLs are taken before the move, because moving deletes items and Forget then takes them
    // off m_clipboard.
    std::vector<std::string> sources;
    for (TreeItem item : m_clipboard)
        if (std::string url = GetUrlFromTreeItem(item); !url.empty())
            sources.push_back(std::move(url));
    const bool cut = m_clipboardCut;
    bool placeholderLeft = false;
    const int result = MoveInto(sources, target, !cut, message, placeholderLeft);
    // A cut is pasted once: what stays on the clipboard afterwards (placeholder pages) is no
    // longer the files that moved.
    if (result == 1 && cut) {
        for (TreeItem item : m_clipboard)
            m_tree.SetCut(item, false);
        m_clipboard.clear();
        m_clipboardCut = false;
    }
    return result;
}

bool CFileTreeLogic::CanModifyItem(TreeItem item) const
{
    if (!item || IsPlaceholder(item) || m_doc.HomePageType() != kLocalSite || item == m_tree.FirstRoot())
        return false;
    const TreeItem parent = m_tree.GetParent(item);
    return !parent || !IsUnfilled(parent);
}

bool CFileTreeLogic::IsValidDropTarget(TreeItem item, bool copy) const
{
    if (!item || IsPlaceholder(item) || !m_tree.HasChildren(item) || m_doc.HomePageType() != kLocalSite)
        return false;
    if (copy)
        return true;
    // A folder cannot move into itself or below itself: with "a" selected and "a/b/c" as target,
    // the walk upwards meets "a" at its third step. Selected files do not block the move.
    for (TreeItem at = item; at; at = m_tree.GetParent(at))
        for (TreeItem selected : m_selection)
            if (selected == at && m_tree.HasChildren(selected))
                return false;
    return true;
}

int CFileTreeLogic::Drop(TreeItem target, bool copy, std::string& message)
{
    message.clear();
    if (!m_files || !IsValidDropTarget(target, copy))
        return 2;
    std::vector<std::string> sources;
    for (TreeItem item : m_selection)
        if (std::string url = GetUrlFromTreeItem(item); !url.empty()) {
            // MoveItems looks these URLs up in the index without replacing backslashes itself.
            std::replace(url.begin(), url.end(), '\\', '/');
            sources.push_back(std::move(url));
        }
    bool placeholderLeft = false;
    return MoveInto(sources, target, copy, message, placeholderLeft);
}

int CFileTreeLogic::MoveInto(const std::vector<std::string>& sources, TreeItem folder, bool copy, std::string& message,
                             bool& placeholderLeft)
{
    const std::string folderUrl = GetUrlFromTreeItem(folder);
    if (sources.empty() || folderUrl.empty())
        return 2;
    std::vector<std::string> newUrls;
    const int result = m_files->MoveFiles(sources, folderUrl, newUrls, message, copy, placeholderLeft);
    // A page that stays behind as a placeholder keeps its item even when the files were moved, not
    // copied.
    if (result == 1)
        MoveItems(sources, newUrls, copy || placeholderLeft);
    return result;
}

void CFileTreeLogic::RemoveFileItem(const std::string& url)
{
    std::string text = url;
    std::replace(text.begin(), text.end(), '\\', '/');
    const TreeItem item = m_index.Find(Fold(UrlToItemPath(text)));
    // Cleared before the lookup is tested, so there is no current item afterwards even when the
    // tree does not hold the URL.
    m_current = nullptr;
    if (!item)
        return;
    // The parent must be read while the item still exists.
    const TreeItem parent = m_tree.GetParent(item);
    DeleteItem(item);
    // A folder left without children keeps its expander.
    if (parent && !m_tree.FirstChild(parent))
        InsertDummyChild(parent);
}

void CFileTreeLogic::RemoveItems(const std::vector<std::string>& urls)
{
    for (const std::string& url : urls)
        RemoveFileItem(url);
}

void CFileTreeLogic::RenameItem(const std::string& url, const std::string& newUrl)
{
    const std::string key = Fold(UrlToItemPath(url));
    const TreeItem item = m_index.Find(key);
    if (!item)
        return;
    // The old key goes before the new one is assigned. Where case is ignored, renaming "A.html" to
    // "a.html" gives the same key twice, and erasing last would drop the new entry.
    m_index.Erase(key);
    m_tree.SetText(item, splitAtLastSlash(newUrl).second);
    m_tree.GetData(item)->m_strPath = UrlToItemPath(newUrl);
    m_index.Assign(Fold(UrlToItemPath(newUrl)), item);
    // The children still carry paths below the old name. This comes after m_strPath is set,
    // because filling reads the folder's path from there.
    Refill(item);
    SelectAlone(item);
    SetCurrentSelectedPage(item);
    if (const TreeItem parent = m_tree.GetParent(item))
        m_tree.SortChildren(parent);
    // The views show the page at its new place (the Source View its new path).
    m_doc.UpdateAllViews(8);
}

void CFileTreeLogic::Refill(TreeItem folder)
{
    CFileViewItem* data = m_tree.GetData(folder);
    // A folder that was never filled has no stale children; it will be listed under its current
    // path when it is opened.
    if (!data || !data->m_bFolder || IsUnfilled(folder))
        return;
    // Read before the children go, so that an open folder can be opened again at the end.
    const bool open = m_tree.IsExpanded(folder);
    for (TreeItem child : m_tree.Children(folder))
        DeleteItem(child);
    // Without this reset FillItem would take the folder as done and leave it with the "(empty)"
    // row alone.
    data->m_bFilled = false;
    InsertDummyChild(folder);
    if (open)
        ExpandItem(folder);
}

void CFileTreeLogic::InsertItemsForFiles(const std::vector<std::string>& urls, const std::set<std::string>& folders)
{
    for (std::string url : urls) {
        std::replace(url.begin(), url.end(), '\\', '/');
        // A path that already has an item is left alone, so a repeated URL adds no second row.
        if (m_index.Contains(Fold(UrlToItemPath(url))))
            continue;
        const auto [folderUrl, name] = splitAtLastSlash(url);
        const TreeItem parent = m_index.Find(Fold(UrlToItemPath(folderUrl)));
        if (!parent || name.empty())
            continue;
        // A folder that was never filled is filled when opened: the engine lists the file.
        if (IsUnfilled(parent))
            continue;
        const bool isFolder = folders.contains(url);
        const TreeItem item =
            m_tree.AppendItem(parent, name, isFolder ? kIconFolder : kIconFile, isFolder ? kIconFolder : kIconFile,
                              std::make_unique<CFileViewItem>(CFileViewItem {isFolder, false, UrlToItemPath(url), false}));
        // The placeholder child makes HasChildren true, which is how other methods tell a folder
        // from a file.
        if (isFolder)
            InsertDummyChild(item);
        m_tree.SortChildren(parent);
        // Enters the new item; its siblings are merely assigned their own items again.
        IndexChildren(parent);
    }
}

void CFileTreeLogic::MoveItems(const std::vector<std::string>& oldUrls, const std::vector<std::string>& newUrls,
                               bool keepOld)
{
    // Which items are folders must be found out before RemoveItems deletes their data. The new
    // URLs are kept, since the new items are made from them.
    std::set<std::string> folders;
    for (std::size_t i = 0; i < oldUrls.size() && i < newUrls.size(); ++i) {
        const TreeItem found = m_index.Find(Fold(UrlToItemPath(oldUrls[i])));
        if (found && m_tree.GetData(found) && m_tree.GetData(found)->m_bFolder)
            folders.insert(newUrls[i]);
    }
    // Removal comes first: a new URL equal to an old one would otherwise be skipped as present and
    // then removed.
    if (!keepOld)
        RemoveItems(oldUrls);
    InsertItemsForFiles(newUrls, folders);
}
