#pragma once

// The file tree as the document and the tree's logic see it, without a window toolkit: items
// are opaque handles (nullptr: none; as a parent, the top level), each real item carries a
// CFileViewItem that the tree owns and frees with the item.

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using TreeItem = void*;

// Item data of the file tree.
struct CFileViewItem {
    bool m_bFolder = false;
    // The folder's children were fetched from the engine.
    bool m_bFilled = false;
    // The item's path in the site: the engine's key of the folder or file.
    std::string m_strPath;
    // The placeholder child of an unfilled folder; never selected.
    bool m_bPlaceholder = false;
};

// The order of a folder's children: a missing record compares equal, folders before files,
// then the paths lower-cased, byte for byte. Negative, 0 or positive.
int CompareFileViewItems(const CFileViewItem* a, const CFileViewItem* b);

// Bytes lower-cased as std::tolower does in the current locale, looked up in a table made
// once for a bulk job (a folder's children), not once for each byte.
class ByteLowering {
public:
    ByteLowering();
    char operator()(char c) const { return static_cast<char>(m_table[static_cast<unsigned char>(c)]); }

private:
    std::array<unsigned char, 256> m_table {};
};

// Icons of the tree's image strip.
enum FileTreeIcon : int {
    kIconFolder = 1,
    kIconOpenFolder = 2,
    kIconFile = 3,
    kIconFileFlag1 = 7,
    kIconActiveContent = 8,
    kIconMarkedFolder = 14,
    kIconMarkedOpenFolder = 15,
    kIconMarkedFile = 16,
};

class IFileTreeControl;

// One child of a folder as the engine lists it.
struct FileTreeChild {
    std::string rawText;  // the item's text
    std::string key;      // the engine's path of it
    bool folder = false;
    int fileFlags = 0;    // 0, 1 or 2
};

// The icons of an item: a folder 1/2, a file by its flags (0: 3, 1: 7, 2: 8, other: 0);
// marked for deployment 14/15 and 16; a file with active-content entries 8.
void FileItemIcons(bool folder, int fileFlags, bool marked, bool activeContent, int& image, int& selectedImage);

// Fills a folder with its children (parent null: the top level, whose first folder is
// bold): the parent's placeholder goes, each child is appended with its data (a folder with
// a placeholder child so that it can be opened), icons as iconsOf says, in the order of
// CompareFileViewItems (equal children as listed). Folders of many children draw once.
void FillTreeFolder(IFileTreeControl& tree, TreeItem parent, const std::vector<FileTreeChild>& children,
                    const std::function<void(const FileTreeChild&, const CFileViewItem&, int&, int&)>& iconsOf);

class IFileTreeControl {
public:
    virtual ~IFileTreeControl() = default;
    // Appends an item at the end of parent's children; data may be null (a special item).
    virtual TreeItem AppendItem(TreeItem parent, const std::string& text, int image, int selectedImage,
                                std::unique_ptr<CFileViewItem> data) = 0;
    // Deletes an item, its children and their data.
    virtual void DeleteItem(TreeItem item) = 0;
    virtual void DeleteAllItems() = 0;
    virtual CFileViewItem* GetData(TreeItem item) const = 0;
    virtual void SetData(TreeItem item, std::unique_ptr<CFileViewItem> data) = 0;
    virtual std::string GetText(TreeItem item) const = 0;
    virtual void SetText(TreeItem item, const std::string& text) = 0;
    virtual void SetImages(TreeItem item, int image, int selectedImage) = 0;
    virtual int GetImage(TreeItem item) const = 0;
    virtual void SetBold(TreeItem item) = 0;
    // A cut item is drawn ghosted until it is pasted or the clipboard changes.
    virtual void SetCut(TreeItem item, bool cut)
    {
        (void)item;
        (void)cut;
    }
    // Navigation: the first item of the top level, parents, children, siblings, and the
    // visible order (the items of expanded folders, top to bottom).
    virtual TreeItem FirstRoot() const = 0;
    virtual TreeItem GetParent(TreeItem item) const = 0;
    virtual TreeItem FirstChild(TreeItem item) const = 0;
    virtual TreeItem NextSibling(TreeItem item) const = 0;
    // The children of an item (nullptr: the top level), in order; a folder of many children
    // is read in one pass rather than sibling by sibling.
    virtual std::vector<TreeItem> Children(TreeItem item) const = 0;
    virtual TreeItem NextVisible(TreeItem item) const = 0;
    virtual TreeItem PrevVisible(TreeItem item) const = 0;
    virtual bool HasChildren(TreeItem item) const = 0;
    virtual bool IsExpanded(TreeItem item) const = 0;
    virtual void Expand(TreeItem item) = 0;
    virtual void Collapse(TreeItem item) = 0;
    // Sorts parent's children with CompareFileViewItems.
    virtual void SortChildren(TreeItem parent) = 0;
    // The "selected" state of an item, and the control's caret (nullptr: none).
    virtual void SetSelectedState(TreeItem item, bool selected) = 0;
    virtual bool IsSelectedState(TreeItem item) const = 0;
    virtual TreeItem GetCaret() const = 0;
    virtual void SetCaret(TreeItem item) = 0;
    // Large fills draw once at their end.
    virtual void Freeze() {}
    virtual void Thaw() {}
};

// The items the document's undo brings up to date, by the URLs of the files it put back: a
// removed folder's or file's item goes (its folder keeps an expander), a renamed item takes
// its name again, restored files get items (those named in folders as folder items).
class IFileTreeItems {
public:
    virtual ~IFileTreeItems() = default;
    virtual void RemoveFolderItem(const std::string& url) = 0;
    virtual void RemoveFileItem(const std::string& url) = 0;
    virtual void RemoveItems(const std::vector<std::string>& urls) = 0;
    virtual void RenameItem(const std::string& url, const std::string& newUrl) = 0;
    virtual void InsertItemsForFiles(const std::vector<std::string>& urls, const std::set<std::string>& folders) = 0;
};
