/*
 * Keeps a tree control, its selection and a path index in step with a document, and answers mouse,
 * keyboard and menu events. Folders are filled lazily: a placeholder child stands in until
 * FillItem asks the document for the real ones, and IndexChildren then enters them in m_index, so
 * that a URL finds its item without a walk. Single items are deleted through DeleteItem, because
 * Forget must first drop each reference to them. Label edits take two steps: a Begin method notes
 * the pending item, and EndLabelEdit carries the change out.
 */
#include "FileTreeLogic.h"

#include "FileTreePaths.h"

#include <algorithm>
#include <cctype>

const char* const kInvalidNameMessage =
    "The filename or directory name that you have entered contains an invalid character. File or directory names "
    "cannot contain the characters '#\\ /? : * ? \" < > |'. ";

namespace {

constexpr int kPageStep = 10;       // items a Page Up or Page Down moves over
constexpr int kMaxFreeNames = 100000;
// The tabs whose view entry of the context menu is checked while they are in front.
constexpr int kTabBrowser = 1;
constexpr int kTabSource = 3;
constexpr int kTabActiveContent = 6;

bool IsComponent(const std::string& name)
{
    // The name must stay one path component: a slash would lead into another folder, and a NUL
    // would end the path early in C calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

bool IsValidNewItemName(const std::string& name)
{
    return IsComponent(name);
}

bool IsValidRenameName(const std::string& name)
{
    // Stricter than for a new item: "a#b" passes IsValidNewItemName but is refused here.
    return IsComponent(name) && name.find_first_of("#|<>?*:/\\\"") == std::string::npos;
}

bool IsMapState(int scanStatus)
{
    return scanStatus == 3 || scanStatus == 7 || scanStatus == 11;
}

CFileTreeLogic::CFileTreeLogic(IFileTreeControl& tree, IFileTreeDocument& doc) : m_tree(tree), m_doc(doc) {}

std::string CFileTreeLogic::Fold(std::string path) const
{
    // Without the marker find gives npos and the minimum keeps the whole path; "dir/<default>"
    // becomes "dir/".
    path.resize(std::min(path.find("<default>"), path.size()));
    if (!m_doc.CaseSensitive())
        std::transform(path.begin(), path.end(), path.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return path;
}

bool CFileTreeLogic::IsPlaceholder(TreeItem item) const
{
    const CFileViewItem* data = item ? m_tree.GetData(item) : nullptr;
    // An item without data counts as a placeholder too. A new item is in that state while its name
    // is being typed.
    return !data || data->m_bPlaceholder;
}

bool CFileTreeLogic::IsUnfilled(TreeItem item) const
{
    const TreeItem first = m_tree.FirstChild(item);
    // Only the first child is looked at, so a placeholder must never stand in front of real
    // children.
    return !first || IsPlaceholder(first);
}

TreeItem CFileTreeLogic::InsertDummyChild(TreeItem parent)
{
    return m_tree.AppendItem(parent, "(empty)", kIconFile, kIconFile,
                             std::make_unique<CFileViewItem>(CFileViewItem {false, false, {}, true}));
}

// Must give the same key as Fold, here appended to a shared buffer; if the two differed, indexed
// items would not be found again.
void CFileTreeLogic::FoldInto(std::string& folded, std::string_view path, const ByteLowering& lower) const
{
    const std::size_t start = folded.size();
    folded.append(path.substr(0, std::min(path.find("<default>"), path.size())));
    if (!m_doc.CaseSensitive())
        for (std::size_t i = start; i < folded.size(); ++i)
            folded[i] = lower(folded[i]);
}

void CFileTreeLogic::IndexChildren(TreeItem parent)
{
    // The folded paths side by side in one buffer, then all of them into the index at once.
    const ByteLowering lower;
    std::string keys;
    std::vector<std::size_t> ends;
    std::vector<TreeItem> items;
    for (TreeItem child : m_tree.Children(parent))
        if (const CFileViewItem* data = m_tree.GetData(child); data && !data->m_bPlaceholder) {
            FoldInto(keys, data->m_strPath, lower);
            ends.push_back(keys.size());
            items.push_back(child);
        }
    // The views are made only now, because the buffer could have moved while it grew. With ends 5
    // and 9 the keys are bytes 0 to 4 and 5 to 8.
    std::vector<FileTreeIndex::Entry> entries;
    entries.reserve(items.size());
    for (std::size_t i = 0, start = 0; i < items.size(); start = ends[i++])
        entries.push_back({std::string_view(keys).substr(start, ends[i] - start), items[i]});
    m_index.AssignAll(entries);
}

void CFileTreeLogic::ExpandItem(TreeItem item)
{
    FillItem(item);
    if (item)
        m_tree.Expand(item);
}

void CFileTreeLogic::FillItem(TreeItem item)
{
    CFileViewItem* data = item ? m_tree.GetData(item) : nullptr;
    if (data && data->m_bFolder && !data->m_bFilled) {
        // A copy, because the update works on this very item of the tree; for the same reason its
        // data is fetched anew afterwards.
        const std::string path = data->m_strPath;
        if (m_doc.UpdateFileView(m_tree, path, item)) {
            // Set only after a successful update, so a folder that could not be listed is asked
            // for again next time.
            if (CFileViewItem* now = m_tree.GetData(item))
                now->m_bFilled = true;
            IndexChildren(item);
        }
    }
}

void CFileTreeLogic::FillRoot()
{
    m_doc.UpdateFileView(m_tree, "", nullptr);
    IndexChildren(nullptr);
    // The first item and the folders that were open before open again (only folders of
    // open folders can be visible).
    const TreeItem first = m_tree.FirstRoot();
    std::vector<TreeItem> open;
    for (TreeItem item : m_tree.Children(nullptr))
        open.push_back(item);
    while (!open.empty()) {
        const TreeItem item = open.back();
        open.pop_back();
        const CFileViewItem* data = m_tree.GetData(item);
        // The first root opens in any case, other folders only if DeleteAllItems noted their path.
        if (item != first && !(data && data->m_bFolder && m_expandedFolders.contains(data->m_strPath)))
            continue;
        // Comes before the children are read, since a folder's real children exist only once it is
        // filled.
        ExpandItem(item);
        for (TreeItem child : m_tree.Children(item))
            if (const CFileViewItem* childData = m_tree.GetData(child); childData && childData->m_bFolder)
                open.push_back(child);
    }
}

void CFileTreeLogic::DeleteAllItems()
{
    m_pendingEdit = kEditNone;
    m_pendingItem = nullptr;
    // The noted paths outlive the tree and are what FillRoot reads. In other scan states the
    // earlier notes stay as they are.
    if (IsMapState(m_doc.ScanStatus())) {
        // Depth first over every item: the open folders are remembered.
        std::vector<TreeItem> stack = m_tree.Children(nullptr);
        while (!stack.empty()) {
            const TreeItem item = stack.back();
            stack.pop_back();
            const CFileViewItem* data = m_tree.GetData(item);
            // A closed folder is not entered, so open folders beneath it are not noted.
            if (!data || !data->m_bFolder || !m_tree.IsExpanded(item))
                continue;
            m_expandedFolders.insert(data->m_strPath);
            for (TreeItem child : m_tree.Children(item))
                stack.push_back(child);
        }
    }
    m_tree.DeleteAllItems();
    // These handles would point to deleted items otherwise; the lists and the index are emptied
    // for the same reason.
    m_current = m_anchor = nullptr;
    m_selection.clear();
    m_clipboard.clear();
    m_index.Clear();
}

void CFileTreeLogic::Forget(TreeItem item)
{
    // Children go first, so that deleting a folder leaves no reference to anything below it.
    for (TreeItem child : m_tree.Children(item))
        Forget(child);
    const auto drop = [item](std::vector<TreeItem>& list) { std::erase(list, item); };
    drop(m_selection);
    drop(m_clipboard);
    if (m_current == item)
        m_current = nullptr;
    if (m_anchor == item)
        m_anchor = nullptr;
    if (m_pendingItem == item) {
        m_pendingItem = nullptr;
        m_pendingEdit = kEditNone;
    }
    // Naming the item keeps the entry when the key already belongs to another one.
    if (const CFileViewItem* data = m_tree.GetData(item); data && !data->m_bPlaceholder)
        m_index.Erase(Fold(data->m_strPath), item);
}

void CFileTreeLogic::DeleteItem(TreeItem item)
{
    if (!item)
        return;
    // Must run before the control deletes the item, because the index key is made from the item's
    // data.
    Forget(item);
    m_tree.DeleteItem(item);
}

std::string CFileTreeLogic::UrlKey(const std::string& url) const
{
    std::string text = url;
    std::replace(text.begin(), text.end(), '\\', '/');
    return Fold(UrlToItemPath(text));
}

TreeItem CFileTreeLogic::SelectItemForNode(const std::string& url)
{
    return SelectItemForKey(UrlKey(url));
}

// Finds the item for a folded key, filling folders on the way if need be. A folder that is found
// is also expanded, so this is more than a lookup.
TreeItem CFileTreeLogic::SelectItemForKey(const std::string& target)
{
    if (target.empty())
        return nullptr;
    // The usual case: each filled folder's children are in the index, so the walk below is needed
    // only for folders not yet filled.
    if (const TreeItem found = m_index.Find(target)) {
        if (m_tree.HasChildren(found))
            ExpandItem(found);
        return found;
    }
    // Down the folders whose paths lead to the target, filling them on the way.
    std::vector<TreeItem> level = m_tree.Children(nullptr);
    for (std::size_t i = 0; i < level.size(); ++i) {
        const TreeItem item = level[i];
        const CFileViewItem* data = m_tree.GetData(item);
        if (!data || data->m_bPlaceholder)
            continue;
        const std::string path = Fold(data->m_strPath);
        if (path == target) {
            if (m_tree.HasChildren(item))
                ExpandItem(item);
            return item;
        }
        // The slash keeps "site/ab" from being entered for the target "site/abc/x".
        if (m_tree.HasChildren(item) && target.starts_with(path + "/")) {
            ExpandItem(item);
            // Expanding has indexed the children, so a target directly in this folder is found
            // without going through them.
            if (const TreeItem found = m_index.Find(target))
                return found;
            level = m_tree.Children(item);
            // The loop's increment wraps this to 0, and the search starts afresh on the children.
            i = static_cast<std::size_t>(-1);
        }
    }
    return nullptr;
}

void CFileTreeLogic::RefreshTree(int hint)
{
    // This class passes 8 to UpdateAllViews after its own changes; the tree already shows them.
    if (hint == 8)
        return;
    const std::string selected = m_doc.SelectedPageUrl();
    const TreeItem root = m_tree.FirstRoot();
    const bool rootHasChildren = root && m_tree.HasChildren(root);
    // The state of the root is read before the selection is cleared or anything is rebuilt, as it
    // decides whether a rebuild is needed.
    const bool rootUnfilled = !root || IsUnfilled(root);
    std::vector<std::string> urls;
    if (hint == 2)
        urls = m_doc.SelectedUrls();
    // With hint 2 the count comes from the list of URLs, otherwise from the one selected page.
    const std::size_t n = hint == 2 ? urls.size() : (selected.empty() ? 0 : 1);
    ClearSelection(false);
    const bool rebuild = hint == 6 || !rootHasChildren || rootUnfilled;
    if (rebuild) {
        DeleteAllItems();
        FillRoot();
    }
    // Without a selected page the root level is filled again: a document that was replaced
    // (File > New, a scan plan opened) leaves none of its tree behind.
    if (selected.empty()) {
        if (!rebuild) {
            DeleteAllItems();
            FillRoot();
        }
        return;
    }
    TreeItem item = SelectItemForNode(selected);
    // Falls back to the root only for a single page; with several, the other URLs may still find
    // their items.
    if (n < 2 && !item)
        item = m_tree.FirstRoot();
    if (item) {
        m_tree.SetCaret(item);
        m_current = m_anchor = item;
        Append(item);
    }
    // The selected page may be among these URLs too; Append keeps it in the list once.
    if (n >= 2)
        for (const std::string& url : urls)
            if (const TreeItem other = SelectItemForNode(url))
                Append(other);
}

void CFileTreeLogic::ExpandAll()
{
    ClearSelection(false);
    const TreeItem first = m_tree.FirstRoot();
    if (!first)
        return;
    // Every folder, top down, through the children of each (every folder is opened, so
    // every one becomes visible).
    m_tree.Freeze();
    std::vector<TreeItem> folders = m_tree.Children(nullptr);
    while (!folders.empty()) {
        const TreeItem item = folders.back();
        folders.pop_back();
        if (IsPlaceholder(item) || !m_tree.HasChildren(item))
            continue;
        ExpandItem(item);
        for (TreeItem child : m_tree.Children(item))
            if (m_tree.HasChildren(child))
                folders.push_back(child);
    }
    // Nothing returns between Freeze and here, so the control is not left frozen.
    m_tree.Thaw();
}

void CFileTreeLogic::CollapseAll()
{
    ClearSelection(false);
    const TreeItem first = m_tree.FirstRoot();
    if (!first)
        return;
    // Every open folder below the first item closes; the first stays open.
    std::vector<TreeItem> open = m_tree.Children(first);
    // Further roots close as well, not just what lies below the first.
    for (TreeItem item : m_tree.Children(nullptr))
        if (item != first)
            open.push_back(item);
    while (!open.empty()) {
        const TreeItem item = open.back();
        open.pop_back();
        if (!m_tree.IsExpanded(item))
            continue;
        // The children are collected before their folder closes, so nested open folders close too
        // instead of reappearing open later.
        for (TreeItem child : m_tree.Children(item))
            open.push_back(child);
        m_tree.Collapse(item);
    }
}

std::string CFileTreeLogic::GetUrlFromTreeItem(TreeItem item) const
{
    const CFileViewItem* data = item ? m_tree.GetData(item) : nullptr;
    // Callers take an empty URL as "no real item" and skip it.
    if (!data || data->m_bPlaceholder)
        return {};
    return m_doc.ItemUrl(data->m_strPath);
}

std::vector<std::string> CFileTreeLogic::GetURLsOfSelectedItems() const
{
    std::vector<std::string> urls;
    for (TreeItem item : m_selection)
        if (std::string url = GetUrlFromTreeItem(item); !url.empty())
            urls.push_back(std::move(url));
    // Sorted by text, so the order of selection is lost here; CopyUrlsText keeps it.
    if (urls.size() > 1)
        std::sort(urls.begin(), urls.end());
    return urls;
}

std::string CFileTreeLogic::CopyUrlsText() const
{
    std::string text;
    for (TreeItem item : m_selection)
        if (const std::string url = GetUrlFromTreeItem(item); !url.empty())
            text += url + "\r\n";
    return text;
}

std::string CFileTreeLogic::PropertiesUrl() const
{
    const TreeItem caret = m_tree.GetCaret();
    std::string url = GetUrlFromTreeItem(caret);
    if (url.empty())
        return {};
    if (const std::string canonical = m_doc.CanonicalUrl(url); !canonical.empty())
        url = canonical;
    if (m_tree.HasChildren(caret) && !url.ends_with("/"))
        url += "/";
    return url;
}

void CFileTreeLogic::RemoveFromSelection(TreeItem item)
{
    // Changes the list alone; the caller has to set the control's selected state.
    std::erase(m_selection, item);
}

void CFileTreeLogic::Append(TreeItem item)
{
    // Taking the item out first keeps the list free of duplicates and puts the item last.
    RemoveFromSelection(item);
    m_selection.push_back(item);
    m_tree.SetSelectedState(item, true);
}

void CFileTreeLogic::ClearSelection(bool keepCaret)
{
    if (!keepCaret)
        m_tree.SetCaret(nullptr);
    // The list is what tells which items are marked in the control, so it is emptied only after
    // they are unmarked.
    for (TreeItem item : m_selection)
        m_tree.SetSelectedState(item, false);
    m_selection.clear();
}

void CFileTreeLogic::SelectAlone(TreeItem item)
{
    SelectRange(item, item, true);
    m_current = m_anchor = item;
}

void CFileTreeLogic::SelectRange(TreeItem from, TreeItem to, bool clear)
{
    if (clear)
        ClearSelection(false);
    // Finds whichever end comes first on screen, so the range may be given in either direction. If
    // neither end is visible nothing is selected, though a requested clearing has already
    // happened.
    TreeItem start = m_tree.FirstRoot();
    while (start && start != from && start != to)
        start = m_tree.NextVisible(start);
    if (!start)
        return;
    // For visible rows a, b, c, d and a range from d to b, start is b and end is d, and the
    // selection becomes b, c, d.
    const TreeItem end = start == from ? to : from;
    m_tree.SetCaret(to);
    // Added without the placeholder test of the loop, which is how a new item without data gets
    // selected while its name is typed.
    Append(to);
    for (TreeItem item = start; item; item = m_tree.NextVisible(item)) {
        if (!IsPlaceholder(item) && !m_tree.IsSelectedState(item))
            Append(item);
        if (item == end)
            break;
    }
}

void CFileTreeLogic::SetCurrentSelectedPage(TreeItem item)
{
    if (IsPlaceholder(item))
        return;
    const std::string url = GetUrlFromTreeItem(item);
    if (url.empty())
        return;
    m_doc.SetSelectedPage(url);
    // Read back because the document may settle on another URL than the one given; that page's
    // item is then selected.
    const std::string selected = m_doc.SelectedPageUrl();
    TreeItem found = SelectItemForNode(selected.empty() ? url : selected);
    if (!found)
        found = item;
    // Adds to the selection without clearing it, so a caller that wants this item alone must see
    // to that.
    Append(found);
    m_anchor = found;
}

void CFileTreeLogic::OnLeftClick(TreeItem item, bool shift, bool ctrl)
{
    if (!item || IsPlaceholder(item))
        return;
    // Read before any branch moves the caret: it serves as the anchor when there is none, and the
    // Ctrl branch needs it.
    const TreeItem previousCaret = m_tree.GetCaret();
    m_current = item;
    const bool wasSelected = m_tree.IsSelectedState(item);
    // A plain click on an item already selected leaves a selection of several items intact.
    if (!shift && !ctrl && !wasSelected)
        ClearSelection(false);
    if (!wasSelected || shift || ctrl) {
        if (shift) {
            if (!m_anchor)
                m_anchor = previousCaret ? previousCaret : item;
            // The anchor stays where it is, so the next Shift click measures from the same item.
            SelectRange(m_anchor, item, true);
        } else if (ctrl) {
            // Ctrl toggles: the item leaves the list either way and comes back only if it was not
            // selected.
            RemoveFromSelection(item);
            if (!wasSelected) {
                m_tree.SetCaret(item);
                Append(item);
            } else {
                m_tree.SetSelectedState(item, false);
            }
            // If the former caret item is still marked, this makes sure it is in the list, and
            // moves it to the end.
            if (previousCaret && previousCaret != item && m_tree.IsSelectedState(previousCaret))
                Append(previousCaret);
            if (!m_anchor)
                m_anchor = item;
        } else {
            ClearSelection(false);
            Append(item);
            m_tree.SetCaret(item);
            m_anchor = item;
        }
    }
    // The release: a file's page is selected, a folder fetched.
    CFileViewItem* data = m_tree.GetData(item);
    if (!data->m_bFolder) {
        // A file that Ctrl has just deselected does not become the selected page.
        if (m_tree.IsSelectedState(item))
            SetCurrentSelectedPage(item);
        m_doc.UpdateAllViews(8);
    } else {
        // Only fetches the children; the folder is not opened.
        FillItem(item);
    }
}

void CFileTreeLogic::OnRightClick(TreeItem item)
{
    // On a selected item nothing changes, so the menu applies to the whole selection.
    if (!item || IsPlaceholder(item) || m_tree.IsSelectedState(item))
        return;
    ClearSelection(false);
    m_tree.SetCaret(item);
    if (m_tree.GetData(item)->m_bFolder) {
        Append(item);
        m_current = item;
        std::string url = GetUrlFromTreeItem(item);
        const std::size_t separator = url.find_last_of("/\\");
        if (separator != std::string::npos) {
            // The folder's URL ends with the kind of separator it already uses: "a\b" becomes
            // "a\b\".
            if (separator + 1 != url.size())
                url += url[separator];
            const std::string canonical = m_doc.CanonicalUrl(url);
            m_doc.SetContextUrl(canonical.empty() ? url : canonical);
        }
    } else {
        m_current = item;
        SetCurrentSelectedPage(item);
        m_doc.UpdateAllViews(8);
    }
}

// False only for a key this class does not handle; the others count as handled even when there is
// no item to move from.
bool CFileTreeLogic::OnKey(Key key, bool shift)
{
    if (key == kKeyOther)
        return false;
    const TreeItem old = m_tree.GetCaret() ? m_tree.GetCaret() : m_current;
    if (!old)
        return true;
    const bool up = key == kKeyUp || key == kKeyPageUp;
    const auto step = [&](TreeItem item) { return up ? m_tree.PrevVisible(item) : m_tree.NextVisible(item); };
    TreeItem landed = old;
    if (key == kKeyPageUp || key == kKeyPageDown) {
        // Up to ten steps that stop at the edge: Page Up from the third row ends on the first.
        for (int i = 0; i < kPageStep; ++i)
            if (const TreeItem next = step(landed))
                landed = next;
        if (shift) {
            m_tree.SetCaret(landed);
            // Not cleared first, so the range is added to what is already selected.
            SelectRange(m_anchor ? m_anchor : old, landed, false);
        } else {
            ClearSelection(true);
            // Rather than rest on a placeholder the caret goes back. Without an anchor it does
            // land there, but nothing is selected.
            if (IsPlaceholder(landed) && m_anchor)
                landed = old;
            m_tree.SetCaret(landed);
            if (!IsPlaceholder(landed)) {
                m_anchor = landed;
                Append(landed);
            }
        }
    } else if (shift) {
        TreeItem next = step(old);
        while (next && IsPlaceholder(next))
            next = step(next);
        if (next) {
            // Must be read before Append marks the next item, or only the old one would count.
            const bool bothSelected = m_tree.IsSelectedState(next) && m_tree.IsSelectedState(old);
            m_tree.SetCaret(next);
            Append(next);
            if (!bothSelected)
                SelectRange(m_anchor ? m_anchor : old, next, false);
            landed = next;
        }
    } else {
        // One step, repeated while it rests on a placeholder; at the end of the tree the
        // caret stays where it was.
        ClearSelection(true);
        TreeItem next = step(old);
        while (next && IsPlaceholder(next))
            next = step(next);
        landed = next ? next : old;
        m_tree.SetCaret(landed);
        m_anchor = landed;
        Append(landed);
    }
    // The release: a file reached becomes the selected page.
    if (landed != m_current) {
        // Reached only when the key led to another item than the current one, so a press at the
        // edge of the tree does not select the same page again.
        m_current = landed;
        const CFileViewItem* data = m_tree.GetData(landed);
        if (data && !data->m_bPlaceholder && !data->m_bFolder) {
            SetCurrentSelectedPage(landed);
            m_doc.UpdateAllViews(8);
        }
    }
    return true;
}

bool CFileTreeLogic::CanCreateItems() const
{
    const TreeItem caret = m_tree.GetCaret() ? m_tree.GetCaret() : m_current;
    // Having children stands for being a folder; an empty one has its placeholder child.
    return m_files && IsMapState(m_doc.ScanStatus()) && m_doc.HomePageType() == 2 && caret &&
           m_tree.HasChildren(caret);
}

TreeItem CFileTreeLogic::Target() const
{
    const TreeItem caret = m_tree.GetCaret() ? m_tree.GetCaret() : m_current;
    if (!caret)
        return nullptr;
    // For a file the new item goes into the folder that holds it.
    return m_tree.HasChildren(caret) ? caret : m_tree.GetParent(caret);
}

std::string CFileTreeLogic::FreeName(const std::string& folderUrl, bool folder) const
{
    std::string name = folder ? "New Folder" : "newfile.html";
    // Folders go "New Folder", "New Folder (1)", "New Folder (2)"; files go "newfile.html",
    // "newfile0.html", "newfile1.html". m_files must be set, which CanCreateItems has checked.
    for (int n = folder ? 1 : 0; n < kMaxFreeNames && m_files->Exists(folderUrl + "/" + name); ++n)
        name = folder ? "New Folder (" + std::to_string(n) + ")" : "newfile" + std::to_string(n) + ".html";
    return name;
}

TreeItem CFileTreeLogic::BeginNewFolder()
{
    return BeginNewItem(true);
}

TreeItem CFileTreeLogic::BeginNewFile()
{
    return BeginNewItem(false);
}

TreeItem CFileTreeLogic::BeginNewItem(bool folder)
{
    if (!CanCreateItems())
        return nullptr;
    const TreeItem target = Target();
    if (!target)
        return nullptr;
    // Fills the folder first, so that the new row joins its real siblings.
    ExpandItem(target);
    // Still unfilled after expanding means the folder is empty; its "(empty)" row makes way for
    // the new item.
    if (IsUnfilled(target))
        if (const TreeItem first = m_tree.FirstChild(target))
            DeleteItem(first);
    const std::string name = FreeName(GetUrlFromTreeItem(target), folder);
    m_pendingEdit = folder ? kEditNewFolder : kEditNewFile;
    // The row has no data yet, and nothing is created on disk until EndLabelEdit receives the
    // name.
    const TreeItem item = m_tree.AppendItem(target, name, folder ? kIconFolder : kIconFile,
                                            folder ? kIconOpenFolder : kIconFile, nullptr);
    SelectRange(item, item, true);
    if (folder)
        InsertDummyChild(item);
    m_pendingItem = item;
    return item;
}

TreeItem CFileTreeLogic::BeginRename()
{
    const TreeItem caret = m_tree.GetCaret() ? m_tree.GetCaret() : m_current;
    // IsPlaceholder also covers the case of no item at all.
    if (!m_files || IsPlaceholder(caret) || caret == m_tree.FirstRoot())
        return nullptr;
    m_pendingEdit = kEditRename;
    m_pendingItem = caret;
    return caret;
}

// Finishes what a Begin method started. True means that the edit must go on, which happens only
// for an invalid new name in a rename.
bool CFileTreeLogic::EndLabelEdit(TreeItem item, const std::string& text, bool cancelled)
{
    const int kind = m_pendingEdit;
    const TreeItem pending = m_pendingItem;
    // Cleared up front so that the exits below leave no pending edit; the invalid-name case sets
    // it again.
    m_pendingEdit = kEditNone;
    m_pendingItem = nullptr;
    if (!item || item != pending || !m_files)
        return false;
    const TreeItem parent = m_tree.GetParent(item);
    const bool creating = kind == kEditNewFolder || kind == kEditNewFile;
    // An abandoned edit changes nothing: a new item is taken away again.
    if (cancelled || (creating && !IsValidNewItemName(text))) {
        // A new item has nothing on disk yet, so removing its row undoes it. The message is only
        // for a bad name, not for a cancelled edit.
        if (creating) {
            DeleteItem(item);
            if (parent)
                SelectAlone(parent);
            if (!cancelled)
                m_doc.ShowMessage("\"" + text + "\" is no name for a file or folder.");
        }
        return false;
    }
    std::string message;
    if (creating) {
        const std::string url = GetUrlFromTreeItem(parent) + "/" + text;
        const bool folder = kind == kEditNewFolder;
        const bool made = folder ? m_files->CreateFolder(url, message) : m_files->CreateFile(url, message);
        if (!made) {
            DeleteItem(item);
            if (parent)
                SelectAlone(parent);
            m_doc.ShowMessage(message);
            return false;
        }
        // The row becomes a real item here. This must come before IndexChildren, which passes over
        // items without data.
        m_tree.SetData(item, std::make_unique<CFileViewItem>(CFileViewItem {folder, false, UrlToItemPath(url), false}));
        m_tree.SetText(item, text);
        SelectAlone(item);
        m_tree.SortChildren(parent);
        IndexChildren(parent);
        return false;
    }
    // An unchanged name ends the edit without touching any file.
    if (kind != kEditRename || text == m_tree.GetText(item))
        return false;
    if (!IsValidRenameName(text)) {
        m_doc.ShowMessage(kInvalidNameMessage);
        // Noted again because the same edit continues; without this the next call would be refused
        // as not pending.
        m_pendingEdit = kEditRename;
        m_pendingItem = item;
        return true;
    }
    const std::string parentUrl = GetUrlFromTreeItem(parent);
    const std::string newUrl = parentUrl + "/" + text;
    const std::string oldUrl = GetUrlFromTreeItem(item);
    if (newUrl == oldUrl)
        return false;
    bool placeholderLeft = false;
    const int result = m_files->RenameFile(oldUrl, newUrl, parentUrl, message, placeholderLeft);
    // 0 is a failure with a message and 1 a success; other results end the edit silently with the
    // tree unchanged.
    if (result == 0) {
        m_doc.ShowMessage(message);
        return false;
    }
    if (result != 1)
        return false;
    TreeItem renamed = item;
    // The old file still exists as a placeholder page, so its row stays and the new name gets a
    // row of its own.
    if (placeholderLeft) {
        renamed = m_tree.AppendItem(parent, text, kIconFile, kIconFile,
                                    std::make_unique<CFileViewItem>(CFileViewItem {false, false, UrlToItemPath(newUrl), false}));
    } else {
        // Must run while the data still holds the old path: afterwards the old key could not be
        // made, and it would stay in the index.
        Forget(item);
        m_tree.SetText(item, text);
        m_tree.GetData(item)->m_strPath = UrlToItemPath(newUrl);
        Refill(item);
    }
    // Enters the new path before SetCurrentSelectedPage looks it up.
    IndexChildren(parent);
    SetCurrentSelectedPage(renamed);
    // Comes second because SetCurrentSelectedPage only adds to the selection.
    SelectAlone(renamed);
    m_tree.SortChildren(parent);
    // The views show the page under its new name (the Source View its new path).
    m_doc.UpdateAllViews(8);
    return false;
}

void CFileTreeLogic::SetMarkImages(TreeItem item, bool mark)
{
    if (m_tree.GetData(item)->m_bFolder)
        m_tree.SetImages(item, mark ? kIconMarkedFolder : kIconFolder, mark ? kIconMarkedOpenFolder : kIconOpenFolder);
    else
        m_tree.SetImages(item, mark ? kIconMarkedFile : kIconFile, mark ? kIconMarkedFile : kIconFile);
}

void CFileTreeLogic::SetDeploymentMark(const std::string& url, bool mark)
{
    if (url.empty())
        return;
    // end() is a valid hint for a first mark; a poor hint costs an ordinary search, not a wrong
    // order.
    auto hint = m_doc.DeploymentMarks().end();
    SetDeploymentMark(url, UrlKey(url), mark, hint);
}

void CFileTreeLogic::SetDeploymentMark(const std::string& url, const std::string& key, bool mark,
                                       std::set<std::string>::iterator& hint)
{
    const TreeItem item = SelectItemForKey(key);
    if (!item || IsPlaceholder(item))
        return;
    // A folder's children come in order: each mark goes in right after the one before
    // rather than down the whole set again.
    std::set<std::string>& marks = m_doc.DeploymentMarks();
    if (mark) {
        // The iterator points to the mark whether it was new or already there, and the next hint
        // lies just behind it. When unmarking, the hint is not used.
        const auto added = marks.insert(hint, url);
        hint = added == std::prev(marks.end()) ? marks.end() : std::next(added);
    } else {
        marks.erase(url);
    }
    if (m_tree.GetData(item)->m_bFolder) {
        // Expanding fills the folder, so marking one loads and opens everything beneath it.
        ExpandItem(item);
        // Plain strings are kept rather than item handles, because the recursion below expands and
        // fills folders.
        std::vector<std::string> urls;
        for (TreeItem child : m_tree.Children(item))
            urls.push_back(GetUrlFromTreeItem(child));
        std::vector<std::string> keys;
        keys.reserve(urls.size());
        // A child without a URL gets an empty key, so both lists keep the same positions.
        for (const std::string& child : urls)
            keys.push_back(child.empty() ? std::string() : UrlKey(child));
        // Each child's item is looked up in turn; the index's slots are fetched ahead.
        constexpr std::size_t kFetchAhead = 16;
        for (std::size_t i = 0; i < urls.size(); ++i) {
            if (i + kFetchAhead < keys.size())
                m_index.Prefetch(keys[i + kFetchAhead]);
            if (!urls[i].empty())
                SetDeploymentMark(urls[i], keys[i], mark, hint);
        }
    }
    SetMarkImages(item, mark);
}

void CFileTreeLogic::MarkSelection(bool mark)
{
    // A copy, so the loop does not depend on m_selection staying unchanged while marking expands
    // folders.
    const std::vector<TreeItem> items = m_selection;
    for (TreeItem item : items)
        if (const std::string url = GetUrlFromTreeItem(item); !url.empty())
            SetDeploymentMark(url, mark);
    m_doc.UpdateAllViews(8);
}

TreeMenuState CFileTreeLogic::MenuFor(TreeItem item) const
{
    TreeMenuState menu;
    if (!item)
        return menu;
    // The first root has no parent, so it is tested itself: no menu appears until it has real
    // children.
    const TreeItem parent = item == m_tree.FirstRoot() ? item : m_tree.GetParent(item);
    if ((parent && IsUnfilled(parent)) || !IsMapState(m_doc.ScanStatus()))
        return menu;
    menu.shown = true;
    const std::size_t n = m_selection.size();
    const bool folder = m_tree.HasChildren(item);
    const std::string url = GetUrlFromTreeItem(item);
    const bool local = m_doc.HomePageType() == 2;
    if (!url.empty()) {
        // A folder, several items or a page that cannot be edited grey the edit entries; for a
        // single image only "open with" is greyed.
        if (folder || !m_doc.CanEditSelectedPage() || n > 1)
            menu.editGreyed = true;
        else if (m_doc.IsSelectedPageImage())
            menu.openWithGreyed = true;
    }
    menu.deployBlock = local;
    if (local) {
        menu.deployGreyed = m_doc.DeploymentMarks().empty();
        // The marks hold URLs exactly as GetUrlFromTreeItem gives them, so the comparison is of
        // the plain text.
        if (!url.empty() && m_doc.DeploymentMarks().contains(url))
            menu.markGreyedChecked = true;
        else
            menu.unmarkGreyedChecked = true;
    }
    menu.pasteGreyed = m_clipboard.empty();
    menu.newBlock = local && m_files;
    if (menu.newBlock) {
        if (folder && n >= 2)
            menu.newGreyed = true;
        if (!folder)
            menu.newForFileRemoved = true;
    }
    // n counts the selected items, not the one clicked; properties and rename work on a single
    // item.
    if (n > 1) {
        menu.propertiesGreyed = menu.renameGreyed = true;
        menu.copyUrlPlural = true;
    } else if (item == m_tree.FirstRoot()) {
        menu.renameGreyed = true;
    }
    if (!m_files)
        menu.renameGreyed = true;
    if (folder || n > 1) {
        menu.viewGreyed = true;
        // Several selected files grey the view entries but keep the refresh entry.
        menu.refreshGreyed = folder;
    } else {
        menu.activeContentEnabled = m_doc.SelectedPageHasActiveContent();
        switch (m_doc.ActiveViewIndex()) {
        case kTabSource: menu.sourceChecked = true; break;
        case kTabBrowser: menu.browserChecked = true; break;
        case kTabActiveContent: menu.activeContentChecked = true; break;
        default: break;
        }
    }
    menu.defectsGreyed = !m_doc.CanEnterDefects();
    return menu;
}
