#pragma once

// The File View's behaviour without a window toolkit: filling folders through the document,
// finding the item of a page, the multiple selection (click, Shift, Ctrl, the four
// navigation keys), the answers to the document's update hints, new folders and files and
// renames through a file-operation port, deployment marks and the context menu's rules.
// The window (CTSTreeView) turns its events into these calls and shows the tree control.

#include "FileTreeControl.h"
#include "FileTreeIndex.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// What the tree needs of the site document.
class IFileTreeDocument {
public:
    virtual ~IFileTreeDocument() = default;
    virtual int ScanStatus() const = 0;
    virtual int HomePageType() const = 0;
    virtual bool CaseSensitive() const = 0;
    virtual bool UpdateFileView(IFileTreeControl& tree, const std::string& folderPath, TreeItem parent) = 0;
    // The URL of an item path; "" for none.
    virtual std::string ItemUrl(const std::string& itemPath) const = 0;
    // The URL's key form ("" when it is no address).
    virtual std::string CanonicalUrl(const std::string& url) const = 0;
    // The selected page by URL; its absolute text ("" without one).
    virtual void SetSelectedPage(const std::string& url) = 0;
    virtual std::string SelectedPageUrl() const = 0;
    // URLs the document reports as selected (hint 2).
    virtual std::vector<std::string> SelectedUrls() const = 0;
    virtual void SetContextUrl(const std::string& url) = 0;
    virtual std::set<std::string>& DeploymentMarks() = 0;
    virtual void UpdateAllViews(int hint) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // The selected page may be edited; it is an image; it has active content.
    virtual bool CanEditSelectedPage() const { return false; }
    virtual bool IsSelectedPageImage() const { return false; }
    virtual bool SelectedPageHasActiveContent() const { return false; }
    // The tab in front (-1: none); the defect-entry tool was found and a site map is present.
    virtual int ActiveViewIndex() const { return -1; }
    virtual bool CanEnterDefects() const { return false; }
};

// Creating and renaming the files of a local site. Each answers as the document's file
// operations do: CreateFolder/CreateFile true when made (message says why not); RenameFile
// 0 failed (message), 1 renamed (placeholderLeft when a placeholder page stands under the
// old name), 2 nothing done.
class IFileOperations {
public:
    virtual ~IFileOperations() = default;
    virtual bool Exists(const std::string& url) = 0;
    virtual bool CreateFolder(const std::string& url, std::string& message) = 0;
    virtual bool CreateFile(const std::string& url, std::string& message) = 0;
    virtual int RenameFile(const std::string& oldUrl, const std::string& newUrl, const std::string& parentUrl,
                           std::string& message, bool& placeholderLeft) = 0;
    // Moves (or copies) files and folders into a folder: 0 failed (message), 1 done (newUrls
    // the new places, in the sources' order), 2 nothing done (nothing to move, cancelled).
    virtual int MoveFiles(const std::vector<std::string>& sources, const std::string& folderUrl,
                          std::vector<std::string>& newUrls, std::string& message, bool copy,
                          bool& placeholderLeft) = 0;
};

// The names the user may give: one path component (not empty, ".", "..", without "/" or
// NUL); a rename also refuses the characters # | < > ? * : \ and the double quote.
bool IsValidNewItemName(const std::string& name);
bool IsValidRenameName(const std::string& name);
// The message for a rename with a refused character.
extern const char* const kInvalidNameMessage;

// Scan states in which a site map can be worked on.
bool IsMapState(int scanStatus);

// The context menu's entries as the rules leave them.
struct TreeMenuState {
    bool shown = false;
    bool openWithGreyed = false;        // 40159, 40160
    bool editGreyed = false;            // the entry two after 49174
    bool deployBlock = false;           // 49178..49181 present
    bool deployGreyed = false;          // 49184
    bool markGreyedChecked = false;     // 49178
    bool unmarkGreyedChecked = false;   // 49179
    bool newBlock = false;              // 49186.. present
    bool newGreyed = false;             // New Folder, New File
    bool newForFileRemoved = false;     // the three entries from 49186 for a file
    bool propertiesGreyed = false;      // 40103
    bool renameGreyed = false;          // 49190
    bool copyUrlPlural = false;         // 40177's text ends in "s"
    bool viewGreyed = false;            // 49172, 49173
    bool refreshGreyed = false;         // 49170
    bool pasteGreyed = false;           // 57637
    bool activeContentEnabled = false;  // 49174
    // The view of the tab in front: its entry checked (View Source and View in Browser also
    // greyed).
    bool sourceChecked = false;         // 49172
    bool browserChecked = false;        // 49173
    bool activeContentChecked = false;  // 49174
    bool defectsGreyed = false;         // 40143
};

class CFileTreeLogic : public IFileTreeItems {
public:
    enum Key { kKeyUp, kKeyDown, kKeyPageUp, kKeyPageDown, kKeyOther };

    CFileTreeLogic(IFileTreeControl& tree, IFileTreeDocument& doc);
    void SetFileOperations(IFileOperations* operations) { m_files = operations; }
    IFileOperations* FileOperations() const { return m_files; }

    // Filling: FillItem fetches an unfilled folder's children, ExpandItem also opens it.
    void FillItem(TreeItem item);
    void ExpandItem(TreeItem item);
    TreeItem InsertDummyChild(TreeItem parent);
    bool IsUnfilled(TreeItem item) const;
    bool IsPlaceholder(TreeItem item) const;
    void FillRoot();
    // Empties the tree, remembering the open folders of a site map.
    void DeleteAllItems();
    // Deletes an item and forgets it wherever it is held.
    void DeleteItem(TreeItem item);
    // The item of a page URL, filling and opening the folders on its path; nullptr when the
    // tree has none.
    TreeItem SelectItemForNode(const std::string& url);
    // The answer to a document update (hint 8 changes nothing).
    void RefreshTree(int hint);
    void ExpandAll();
    void CollapseAll();

    // URLs.
    std::string GetUrlFromTreeItem(TreeItem item) const;
    std::vector<std::string> GetURLsOfSelectedItems() const;
    // Every selected URL followed by "\r\n".
    std::string CopyUrlsText() const;
    // The URL the Properties command shows ("" for none).
    std::string PropertiesUrl() const;

    // Selection.
    void ClearSelection(bool keepCaret);
    void SelectRange(TreeItem from, TreeItem to, bool clear);
    // A left click on an item's icon or label (the press and its release).
    void OnLeftClick(TreeItem item, bool shift, bool ctrl);
    // A right press on an item: it becomes the one selected (a file its page).
    void OnRightClick(TreeItem item);
    // A navigation key: false when the key is not one of the four (it is swallowed).
    bool OnKey(Key key, bool shift);
    void SetCurrentSelectedPage(TreeItem item);
    const std::vector<TreeItem>& Selection() const { return m_selection; }
    TreeItem Current() const { return m_current; }
    TreeItem Anchor() const { return m_anchor; }
    int GetSelectedCount() const { return static_cast<int>(m_selection.size()); }

    // New folder, new file and rename. Begin* make the item to name and say which item's
    // label to edit (nullptr: nothing to edit); EndLabelEdit with the edit's text, or with
    // cancelled set when the edit was abandoned (Escape, a rebuild, a right click).
    enum PendingEdit { kEditNone = 0, kEditNewFolder = 1, kEditNewFile = 2, kEditRename = 3 };
    TreeItem BeginNewFolder();
    TreeItem BeginNewFile();
    TreeItem BeginRename();
    // True when the edit goes on (a refused rename re-opens it).
    bool EndLabelEdit(TreeItem item, const std::string& text, bool cancelled);
    int PendingEditKind() const { return m_pendingEdit; }
    bool CanCreateItems() const;

    // Deployment marks of a URL (a folder's: everything below it, filled on the way).
    void SetDeploymentMark(const std::string& url, bool mark);
    void MarkSelection(bool mark);

    // The context menu for a right release on the item; shown false: no menu.
    TreeMenuState MenuFor(TreeItem item) const;

    // The paths of folders that were open at a rebuild.
    const std::set<std::string>& ExpandedFolders() const { return m_expandedFolders; }

    // Clipboard, drag and drop, and the items of moved, copied and removed files
    // (FileTreeClipboard.cpp). Cut and Copy put the selection on the clipboard (Cut marks its
    // items); Paste and Drop move or copy through the file operations and answer as they do.
    void Cut();
    void Copy();
    bool ClipboardIsCut() const { return m_clipboardCut; }
    const std::vector<TreeItem>& Clipboard() const { return m_clipboard; }
    // The site is local and in a map state, with a selection (Cut, Copy, Delete), with a
    // clipboard and a caret item (Paste).
    bool CanCutCopyDelete() const;
    bool CanPaste() const;
    int Paste(std::string& message);
    // An item the user may drag: the site is local, it is not the first top item and its
    // folder is filled.
    bool CanModifyItem(TreeItem item) const;
    // A folder that may take the selection: without copy, none of the selected folders nor
    // one below them.
    bool IsValidDropTarget(TreeItem item, bool copy) const;
    int Drop(TreeItem target, bool copy, std::string& message);
    // The item of the URL goes (its folder keeps an expander); the caret item is forgotten.
    void RemoveFileItem(const std::string& url) override;
    void RemoveFolderItem(const std::string& url) override { RemoveFileItem(url); }
    void RemoveItems(const std::vector<std::string>& urls) override;
    // The item takes the new URL's name and path, alone selected as the page; a folder's
    // children are fetched again under the new path.
    void RenameItem(const std::string& url, const std::string& newUrl) override;
    // An item for each URL whose folder item is in the tree (folders given in folders).
    void InsertItemsForFiles(const std::vector<std::string>& urls, const std::set<std::string>& folders) override;
    void InsertItemsForFiles(const std::vector<std::string>& urls) { InsertItemsForFiles(urls, {}); }
    // Folder items stay folder items.
    void MoveItems(const std::vector<std::string>& oldUrls, const std::vector<std::string>& newUrls, bool keepOld);

private:
    std::string Fold(std::string path) const;
    // Appends the folded path, its bytes lowered through a table made for a bulk job.
    void FoldInto(std::string& folded, std::string_view path, const ByteLowering& lower) const;
    void IndexChildren(TreeItem parent);
    void Forget(TreeItem item);
    void Append(TreeItem item);
    void RemoveFromSelection(TreeItem item);
    TreeItem Target() const;
    // A new folder or file item under the target, named freely, its label to be edited.
    TreeItem BeginNewItem(bool folder);
    std::string FreeName(const std::string& folderUrl, bool folder) const;
    void SelectAlone(TreeItem item);
    // A folder item that took another path: its children are fetched again (theirs were
    // below the old one); an open folder stays open.
    void Refill(TreeItem folder);
    void SetMarkImages(TreeItem item, bool mark);
    // SetDeploymentMark of a URL whose index key is known, with the place in the marks where
    // the last one went in (marks are only added or only removed on the way, so the place
    // stays valid).
    void SetDeploymentMark(const std::string& url, const std::string& key, bool mark,
                           std::set<std::string>::iterator& hint);
    // The index key of a page URL, and SelectItemForNode by that key.
    std::string UrlKey(const std::string& url) const;
    TreeItem SelectItemForKey(const std::string& key);

    IFileTreeControl& m_tree;
    IFileTreeDocument& m_doc;
    IFileOperations* m_files = nullptr;
    TreeItem m_current = nullptr;
    TreeItem m_anchor = nullptr;
    std::vector<TreeItem> m_selection;
    std::vector<TreeItem> m_clipboard;
    bool m_clipboardCut = false;
    // The clipboard's cut marks go; the clipboard takes the selection.
    void FillClipboard(bool cut);
    // Moves or copies the URLs into the folder item and brings the items up to date.
    int MoveInto(const std::vector<std::string>& sources, TreeItem folder, bool copy, std::string& message,
                 bool& placeholderLeft);
    std::set<std::string> m_expandedFolders;
    int m_pendingEdit = kEditNone;
    TreeItem m_pendingItem = nullptr;
    // Folded item paths of the filled items: finding an item does not walk the tree.
    FileTreeIndex m_index;
};
