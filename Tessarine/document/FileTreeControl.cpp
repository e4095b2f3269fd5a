#include "FileTreeControl.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <numeric>
#include <string_view>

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

ByteLowering::ByteLowering()
{
    for (int c = 0; c < 256; ++c)
        m_table[static_cast<std::size_t>(c)] = static_cast<unsigned char>(std::tolower(c));
}

namespace {

// The positions of the children in the order CompareFileViewItems gives, equal ones as
// listed. Each key is lower-cased once, rather than twice in each comparison of a sort.
std::vector<std::uint32_t> SortedChildOrder(const std::vector<FileTreeChild>& children)
{
    const ByteLowering lower;
    std::vector<std::size_t> starts;
    starts.reserve(children.size() + 1);
    std::string keys;
    std::size_t total = 0;
    for (const FileTreeChild& child : children)
        total += child.key.size();
    keys.reserve(total);
    for (const FileTreeChild& child : children) {
        starts.push_back(keys.size());
        for (const char c : child.key)
            keys.push_back(lower(c));
    }
    starts.push_back(keys.size());
    // The children of a folder share the folder's path: comparisons start after what all
    // keys share, and the next 8 bytes, read as one number, settle most of them.
    std::size_t shared = children.empty() ? 0 : starts[1];
    for (std::size_t i = 1; i < children.size() && shared > 0; ++i) {
        const std::string_view first = std::string_view(keys).substr(0, shared);
        const std::string_view key = std::string_view(keys).substr(starts[i], starts[i + 1] - starts[i]);
        shared = std::mismatch(first.begin(), first.end(), key.begin(), key.end()).first - first.begin();
    }
    const auto rest = [&](std::uint32_t i) {
        return std::string_view(keys).substr(starts[i] + shared, starts[i + 1] - starts[i] - shared);
    };
    struct Sortable {
        std::uint64_t head;  // the first 8 bytes after the shared part, high byte first, zeros after the end
        std::uint32_t index;
        bool folder;
    };
    std::vector<Sortable> order;
    order.reserve(children.size());
    for (std::uint32_t i = 0; i < children.size(); ++i) {
        const std::string_view tail = rest(i);
        std::uint64_t head = 0;
        for (std::size_t b = 0; b < 8; ++b)
            head = head << 8 | (b < tail.size() ? static_cast<unsigned char>(tail[b]) : 0U);
        order.push_back({head, i, children[i].folder});
    }
    // Folders before files, then the lower-cased keys byte for byte (as unsigned bytes); equal
    // heads fall back to the whole keys (a zero byte and the end look alike in a head).
    const auto before = [&](const Sortable& a, const Sortable& b) {
        if (a.folder != b.folder)
            return a.folder;
        if (a.head != b.head)
            return a.head < b.head;
        return rest(a.index) < rest(b.index);
    };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::stable_sort(order.begin(), order.end(), before);
    std::vector<std::uint32_t> positions;
    positions.reserve(order.size());
    for (const Sortable& entry : order)
        positions.push_back(entry.index);
    return positions;
}

}  // namespace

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
    // Into an empty folder the children go in their final order, so the control sorts
    // nothing (its sort compares through the item data, a million items take seconds).
    const bool empty = !tree.FirstChild(parent);
    if (RuntimeWouldReport(rlStamped, crG21))
        for (const FileTreeChild& child : children)
            RuntimeTrace(crG21, child.folder ? "Doc::UpdateFileView() - folder %s " : "Doc::UpdateFileView() - file %s ",
                         child.rawText.c_str());
    const bool many = children.size() > 200;
    if (many)
        tree.Freeze();
    for (const std::uint32_t i : SortedChildOrder(children)) {
        const FileTreeChild& child = children[i];
        auto data = std::make_unique<CFileViewItem>();
        data->m_bFolder = child.folder;
        data->m_strPath = child.key;
        int image = 0;
        int selected = 0;
        iconsOf(child, *data, image, selected);
        const TreeItem item = tree.AppendItem(parent, child.rawText, image, selected, std::move(data));
        if (child.folder) {
            // The first folder the engine lists at the top level is the site's own.
            if (!parent && i == 0)
                tree.SetBold(item);
            tree.AppendItem(item, "(empty)", kIconFile, kIconFile,
                            std::make_unique<CFileViewItem>(CFileViewItem {false, false, {}, true}));
        }
    }
    if (!empty)
        tree.SortChildren(parent);
    if (many)
        tree.Thaw();
}
