#include "CTSTreeView.h"

#include "DesktopStrings.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>

class CTSTreeView::ItemData : public wxTreeItemData {
public:
    ItemData(bool folder, std::string fullText, bool placeholder = false)
        : m_bFolder(folder), m_bPlaceholder(placeholder), m_fullText(std::move(fullText))
    {
    }
    bool m_bFolder;
    bool m_bPlaceholder;
    std::string m_fullText;
};

CTSTreeView::CTSTreeView(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_HIDE_ROOT | wxTR_SINGLE)
{
    AddRoot("");
    Bind(wxEVT_TREE_ITEM_EXPANDING, &CTSTreeView::OnExpanding, this);
}

void CTSTreeView::Clear()
{
    m_reader = nullptr;
    DeleteAllItems();
    AddRoot("");
}

void CTSTreeView::Fill(int scanStatus, BranchReader reader, const std::string& rootText)
{
    Clear();
    m_reader = std::move(reader);
    const wxTreeItemId root = GetRootItem();
    if (scanStatus == 0 || scanStatus == 1 || scanStatus == 2 || !m_reader) {
        const wxTreeItemId item = AppendItem(root, wxString::FromUTF8(DesktopText(IDS_NO_SITE_MAP)));
        SetItemBold(item);
        return;
    }
    AddChildren(root, "", true);
    if (!ItemHasChildren(root) || GetChildrenCount(root, false) == 0) {
        const wxTreeItemId item = AppendItem(root, wxString::FromUTF8(rootText), -1, -1, new ItemData(true, rootText));
        SetItemBold(item);
    }
    // The top folder opens at once, as the site's root.
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = GetFirstChild(root, cookie);
    if (first.IsOk() && ItemHasChildren(first))
        Expand(first);
}

void CTSTreeView::AddChildren(const wxTreeItemId& parent, const std::string& path, bool topLevel)
{
    std::vector<TreeBranchChild> children;
    const HRESULT hr = m_reader(path, children);
    if (FAILED(hr)) {
        RuntimeTrace(crG21, "CTSTreeView::AddChildren() - the engine did not list %s: 0x%08X", path.c_str(),
                     static_cast<unsigned>(hr));
        return;
    }
    bool first = true;
    for (const TreeBranchChild& child : children) {
        const wxTreeItemId item =
            AppendItem(parent, wxString::FromUTF8(child.rawText), -1, -1, new ItemData(child.folder, child.fullText));
        if (child.folder) {
            RuntimeTrace(crG21, "Doc::UpdateFileView() - folder %s ", child.rawText.c_str());
            if (topLevel && first)
                SetItemBold(item);
            AppendItem(item, "", -1, -1, new ItemData(false, {}, true));
        } else {
            RuntimeTrace(crG21, "Doc::UpdateFileView() - file %s ", child.rawText.c_str());
        }
        first = false;
    }
    SortChildren(parent);
}

void CTSTreeView::OnExpanding(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    wxTreeItemIdValue cookie;
    const wxTreeItemId child = GetFirstChild(item, cookie);
    auto* data = child.IsOk() ? static_cast<ItemData*>(GetItemData(child)) : nullptr;
    if (!data || !data->m_bPlaceholder || !m_reader)
        return;
    Delete(child);
    AddChildren(item, ItemPath(item), false);
}

std::string CTSTreeView::ItemPath(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() ? static_cast<ItemData*>(GetItemData(item)) : nullptr;
    return data ? data->m_fullText : std::string();
}

// Folders before files, then the full URI texts lower-cased.
int CTSTreeView::OnCompareItems(const wxTreeItemId& first, const wxTreeItemId& second)
{
    auto* a = static_cast<ItemData*>(GetItemData(first));
    auto* b = static_cast<ItemData*>(GetItemData(second));
    if (!a || !b)
        return 0;
    if (a->m_bFolder != b->m_bFolder)
        return a->m_bFolder ? -1 : 1;
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    const std::string x = lower(a->m_fullText);
    const std::string y = lower(b->m_fullText);
    return x < y ? -1 : (x == y ? 0 : 1);
}
