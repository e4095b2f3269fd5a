#include "FileTreeControl.h"

#include <algorithm>
#include <cctype>

#include "VarloRunTime.h"

int CompareFileViewItems(const CFileViewItem* a, const CFileViewItem* b)
{
    if (!a || !b)
        return 0;
    if (a->m_bFolder != b->m_bFolder)
        return a->m_bFolder ? -1 : 1;
    const std::string& x = a->m_strPath;
    const std::string& y = b->m_strPath;
    const auto lower = [](char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); };
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char p = lower(x[i]);
        const unsigned char q = lower(y[i]);
        if (p != q)
            return p < q ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : (x.size() == y.size() ? 0 : 1);
}

void FileItemIcons(bool folder, int fileFlags, bool marked, bool activeContent, int& image, int& selectedImage)
{
    if (folder) {
        image = marked ? kIconMarkedFolder : kIconFolder;
        selectedImage = marked ? kIconMarkedOpenFolder : kIconOpenFolder;
        return;
    }
    image = fileFlags == 0 ? kIconFile : fileFlags == 1 ? kIconFileFlag1 : fileFlags == 2 ? kIconActiveContent : 0;
    if (marked)
        image = kIconMarkedFile;
    else if (activeContent)
        image = kIconActiveContent;
    selectedImage = image;
}

void FillTreeFolder(IFileTreeControl& tree, TreeItem parent, const std::vector<FileTreeChild>& children,
                    const std::function<void(const FileTreeChild&, const CFileViewItem&, int&, int&)>& iconsOf)
{
    if (parent) {
        const TreeItem first = tree.FirstChild(parent);
        const CFileViewItem* data = first ? tree.GetData(first) : nullptr;
        if (first && (!data || data->m_bPlaceholder))
            tree.DeleteItem(first);
    }
    const bool many = children.size() > 200;
    if (many)
        tree.Freeze();
    bool first = true;
    for (const FileTreeChild& child : children) {
        auto data = std::make_unique<CFileViewItem>();
        data->m_bFolder = child.folder;
        data->m_strPath = child.key;
        RuntimeTrace(crG21, child.folder ? "Doc::UpdateFileView() - folder %s " : "Doc::UpdateFileView() - file %s ",
                     child.rawText.c_str());
        int image = 0;
        int selected = 0;
        iconsOf(child, *data, image, selected);
        const TreeItem item = tree.AppendItem(parent, child.rawText, image, selected, std::move(data));
        if (child.folder) {
            if (!parent && first)
                tree.SetBold(item);
            tree.AppendItem(item, "(empty)", kIconFile, kIconFile,
                            std::make_unique<CFileViewItem>(CFileViewItem {false, false, {}, true}));
        }
        first = false;
    }
    tree.SortChildren(parent);
    if (many)
        tree.Thaw();
}
