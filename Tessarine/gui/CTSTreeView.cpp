/*
 * Joins a multiple-selection wxTreeCtrl to a separate tree logic that decides what clicks, keys,
 * label edits and drops mean. Three adapters built in the constructor stand between them: one lets
 * the logic work on the control's items, one answers its questions about the document and the
 * frame, and one passes on its file operations. Input events are hit-tested or translated here,
 * handed to the logic, and come back through the first adapter as changes to items. Item texts
 * stay in the item data until their rows come on the screen. SetDocument has to supply a document
 * before OnDocumentUpdate can do more than clear the tree.
 */
#include "CTSTreeView.h"

#include "CMainFrame.h"
#include "CPropertiesSheet.h"
#include "CSourceView.h"
#include "FileTreePaths.h"
#include "PageCommandsMenu.h"
#include "PageViewImages.h"
#include "TSLDoc.h"
#include "Uri.h"

#include <wx/clipbrd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// The report type the File View's defects are entered with.
constexpr int kDefectReportType = 86;

// The context menu's commands.
enum TreeCommand : int {
    // The constructor binds one handler to the whole range from this id to ID_TREE_COLLAPSE_ALL,
    // so a new command has to stand between the two or its clicks never reach OnMenuCommand.
    ID_TREE_VIEW_SOURCE = wxID_HIGHEST + 400,
    ID_TREE_VIEW_BROWSER,
    ID_TREE_VIEW_ACTIVE,
    ID_TREE_OPEN_FIRST,  // the Open With submenu's entries
    // Leaves kOpenWithCount ids free for the submenu. With four entries they would take the
    // offsets 403 to 406 from wxID_HIGHEST, and this command would be 407.
    ID_TREE_REFRESH_STATE = ID_TREE_OPEN_FIRST + kOpenWithCount,
    ID_TREE_MARK,
    ID_TREE_UNMARK,
    ID_TREE_DEPLOY,
    ID_TREE_NEW_FOLDER,
    ID_TREE_NEW_FILE,
    ID_TREE_RENAME,
    ID_TREE_DELETE,
    ID_TREE_CUT,
    ID_TREE_COPY,
    ID_TREE_PASTE,
    ID_TREE_UNDO,
    ID_TREE_COPY_URLS,
    ID_TREE_ENTER_DEFECTS,
    ID_TREE_PROPERTIES,
    ID_TREE_EXPAND_ALL,
    ID_TREE_COLLAPSE_ALL,
};

}  // namespace

// The item data of the control: owns the item's CFileViewItem (none for the special items)
// and holds the item's text. The control gets the text only once the item's row is drawn:
// it measures the text of every item it is given, which takes seconds for a folder of a
// million pages.
class CTSTreeView::ItemData : public wxTreeItemData {
public:
    // Pass textShown as false when the control was given an empty label for the item, and as true
    // when it already holds the text. A wrong true would leave the row blank, because ShowText
    // would skip it.
    ItemData(std::unique_ptr<CFileViewItem> data, std::string text, bool textShown)
        : m_data(std::move(data)), m_text(std::move(text)), m_textShown(textShown)
    {
    }
    std::unique_ptr<CFileViewItem> m_data;
    std::string m_text;
    bool m_textShown;
};

// The control as the document and the logic see it. The control's own root stays hidden:
// its children are the tree's top level.
class CTSTreeView::ControlSide : public IFileTreeControl {
public:
    explicit ControlSide(CTSTreeView& tree) : t(tree) {}

    TreeItem AppendItem(TreeItem parent, const std::string& text, int image, int selectedImage,
                        std::unique_ptr<CFileViewItem> data) override
    {
        // A null parent means the top level, which is the hidden root's children. The label goes
        // in empty and the text goes into the item data, which the control owns from here on and
        // deletes with the item.
        const wxTreeItemId id = t.AppendItem(parent ? Id(parent) : t.GetRootItem(), wxString(), image, selectedImage,
                                             new ItemData(std::move(data), text, false));
        return Item(id);
    }
    // Deleting an item also deletes its ItemData and the CFileViewItem in it, so pointers from
    // GetData and handles of the item or its descendants must not be used afterwards.
    void DeleteItem(TreeItem item) override { t.Delete(Id(item)); }
    // Removes the children but keeps the hidden root, which AppendItem needs for the next
    // top-level item.
    void DeleteAllItems() override { t.DeleteChildren(t.GetRootItem()); }
    CFileViewItem* GetData(TreeItem item) const override
    {
        // Null comes back for a null item, for an item without item data and for a special item,
        // whose item data holds no CFileViewItem. Callers have to allow for all three.
        auto* data = item ? static_cast<ItemData*>(t.GetItemData(Id(item))) : nullptr;
        return data ? data->m_data.get() : nullptr;
    }
    void SetData(TreeItem item, std::unique_ptr<CFileViewItem> data) override
    {
        // An item that has item data keeps its text and its shown state; just the file data is
        // exchanged. One without gets new item data built from the label the control already has,
        // hence marked as shown.
        if (auto* held = static_cast<ItemData*>(t.GetItemData(Id(item))))
            held->m_data = std::move(data);
        else
            t.SetItemData(Id(item), new ItemData(std::move(data), t.GetItemText(Id(item)).utf8_string(), true));
    }
    std::string GetText(TreeItem item) const override
    {
        if (const auto* held = static_cast<ItemData*>(t.GetItemData(Id(item))))
            return held->m_text;
        return t.GetItemText(Id(item)).utf8_string();
    }
    // Goes through the view's own SetItemText, which stores the text and leaves the control alone
    // while the row has not been drawn.
    void SetText(TreeItem item, const std::string& text) override { t.SetItemText(Id(item), wxString::FromUTF8(text)); }
    void SetImages(TreeItem item, int image, int selectedImage) override
    {
        t.SetItemImage(Id(item), image, wxTreeItemIcon_Normal);
        t.SetItemImage(Id(item), selectedImage, wxTreeItemIcon_Selected);
        // An open folder uses the selected image too, so opening a folder changes its icon even
        // when it is not selected.
        t.SetItemImage(Id(item), selectedImage, wxTreeItemIcon_Expanded);
    }
    int GetImage(TreeItem item) const override { return t.GetItemImage(Id(item)); }
    void SetBold(TreeItem item) override { t.SetItemBold(Id(item)); }
    void SetCut(TreeItem item, bool cut) override
    {
        t.SetItemTextColour(Id(item), cut ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT) : wxNullColour);
    }
    TreeItem FirstRoot() const override { return FirstChild(nullptr); }
    TreeItem GetParent(TreeItem item) const override
    {
        // The hidden root is reported as null, so a climb through parents ends at the top level
        // and the root's handle does not reach the logic.
        const wxTreeItemId parent = t.GetItemParent(Id(item));
        return !parent.IsOk() || parent == t.GetRootItem() ? nullptr : Item(parent);
    }
    TreeItem FirstChild(TreeItem item) const override
    {
        wxTreeItemIdValue cookie;
        const wxTreeItemId child = t.GetFirstChild(item ? Id(item) : t.GetRootItem(), cookie);
        return child.IsOk() ? Item(child) : nullptr;
    }
    TreeItem NextSibling(TreeItem item) const override
    {
        const wxTreeItemId next = t.GetNextSibling(Id(item));
        return next.IsOk() ? Item(next) : nullptr;
    }
    std::vector<TreeItem> Children(TreeItem item) const override
    {
        std::vector<TreeItem> children;
        const wxTreeItemId parent = item ? Id(item) : t.GetRootItem();
        // The count is not recursive, so it matches the direct children collected below.
        children.reserve(t.GetChildrenCount(parent, false));
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = t.GetFirstChild(parent, cookie); child.IsOk(); child = t.GetNextChild(parent, cookie))
            children.push_back(Item(child));
        return children;
    }
    // The visible order is the tree's order through open folders (the control's own walk
    // only counts items on the screen).
    TreeItem NextVisible(TreeItem item) const override
    {
        // An open folder is followed by its first child. Otherwise the walk climbs until an
        // ancestor has a next sibling. With folder A open over A1 and A2, and B after A, the order
        // is A, A1, A2, B; from A2 the climb to A finds B, and from a closed B it finds nothing
        // and returns null.
        if (IsExpanded(item))
            if (TreeItem child = FirstChild(item))
                return child;
        for (TreeItem at = item; at; at = GetParent(at))
            if (TreeItem next = NextSibling(at))
                return next;
        return nullptr;
    }
    TreeItem PrevVisible(TreeItem item) const override
    {
        // The reverse of NextVisible: without a previous sibling the parent comes next, null at
        // the top level. Otherwise it is the last row of the previous sibling's open subtree. With
        // A open over A1 and A2, the item before B is A2, not A.
        const wxTreeItemId previous = t.GetPrevSibling(Id(item));
        if (!previous.IsOk())
            return GetParent(item);
        TreeItem at = Item(previous);
        while (IsExpanded(at)) {
            const wxTreeItemId last = t.GetLastChild(Id(at));
            // An item can count as expanded and still have no children; it is then itself the last
            // row.
            if (!last.IsOk())
                break;
            at = Item(last);
        }
        return at;
    }
    bool HasChildren(TreeItem item) const override { return t.GetChildrenCount(Id(item), false) > 0; }
    bool IsExpanded(TreeItem item) const override { return t.IsExpanded(Id(item)); }
    void Expand(TreeItem item) override
    {
        // The control raises its expanding event from within Expand. The flag tells OnExpanding
        // that the program opened the folder and not the user, so that it does not ask the logic
        // to fill the item again.
        m_expanding = true;
        t.Expand(Id(item));
        m_expanding = false;
    }
    void Collapse(TreeItem item) override { t.Collapse(Id(item)); }
    // The order comes from the view's OnCompareItems, which the control calls for pairs of items.
    void SortChildren(TreeItem parent) override { t.SortChildren(parent ? Id(parent) : t.GetRootItem()); }
    void SetSelectedState(TreeItem item, bool selected) override
    {
        if (t.IsSelected(Id(item)) != selected)
            t.SelectItem(Id(item), selected);
    }
    bool IsSelectedState(TreeItem item) const override { return t.IsSelected(Id(item)); }
    TreeItem GetCaret() const override
    {
        // The hidden root can hold the control's focus; to the logic that counts as no caret.
        const wxTreeItemId focused = t.GetFocusedItem();
        return focused.IsOk() && focused != t.GetRootItem() ? Item(focused) : nullptr;
    }
    void SetCaret(TreeItem item) override
    {
        if (item)
            t.SetFocusedItem(Id(item));
        else
            t.ClearFocusedItem();
    }
    void Freeze() override { t.Freeze(); }
    void Thaw() override { t.Thaw(); }

    bool Expanding() const { return m_expanding; }

private:
    CTSTreeView& t;
    bool m_expanding = false;
};

// The document as the logic sees it.
class CTSTreeView::DocumentSide : public IFileTreeDocument {
public:
    // The document and the frame are read from the view at each call, so the same object goes on
    // serving after SetDocument changes them. Without a document or frame the queries give neutral
    // answers: 0, false, an empty string or list, or -1 for the view index.
    explicit DocumentSide(CTSTreeView& view) : v(view) {}

    int ScanStatus() const override { return v.m_doc ? v.m_doc->GetScanStatus() : 0; }
    int HomePageType() const override { return v.m_doc ? v.m_doc->GetScanParameters().home_page_type : 0; }
    bool CaseSensitive() const override { return v.m_doc && v.m_doc->GetScanParameters().case_sensitive; }
    bool UpdateFileView(IFileTreeControl& tree, const std::string& path, TreeItem parent) override
    {
        return v.m_doc && v.m_doc->UpdateFileView(tree, path, parent);
    }
    std::string ItemUrl(const std::string& itemPath) const override
    {
        return v.m_doc ? v.m_doc->ItemUrl(itemPath) : std::string();
    }
    std::string CanonicalUrl(const std::string& url) const override
    {
        // An address from which the document makes no site URI gives an empty string, the same
        // answer as having no document.
        const std::unique_ptr<CUri> uri = v.m_doc ? v.m_doc->MakeSiteUri(url) : nullptr;
        return uri ? uri->fullOriginal() : std::string();
    }
    void SetSelectedPage(const std::string& url) override
    {
        if (const std::unique_ptr<CUri> uri = v.m_doc ? v.m_doc->MakeSiteUri(url) : nullptr)
            v.m_doc->SetCurrentNode(*uri, true);
    }
    std::string SelectedPageUrl() const override { return v.m_doc ? v.m_doc->GetCurrentNodeUrl() : std::string(); }
    std::vector<std::string> SelectedUrls() const override
    {
        return v.m_frame ? v.m_frame->GetSelectedUrls() : std::vector<std::string>();
    }
    void SetContextUrl(const std::string& url) override
    {
        if (v.m_doc)
            v.m_doc->SetContextUrl(url);
    }
    // A reference has to be returned even without a document. It then refers to this object's own
    // set, which lives as long as the view and belongs to no document.
    std::set<std::string>& DeploymentMarks() override { return v.m_doc ? v.m_doc->DeploymentMarks() : m_noMarks; }
    void UpdateAllViews(int hint) override
    {
        if (v.m_frame)
            v.m_frame->UpdateAllViews(hint);
    }
    void ShowMessage(const std::string& text) override
    {
        if (v.m_doc)
            v.m_doc->Ui().MessageBox(text);
    }
    bool CanEditSelectedPage() const override { return v.m_doc && v.m_doc->CanEditCurrentNode(); }
    bool IsSelectedPageImage() const override { return v.m_doc && v.m_doc->IsCurrentNodeImage(); }
    bool SelectedPageHasActiveContent() const override
    {
        return v.m_doc && v.m_doc->GetCurrentNode() && v.m_doc->GetCurrentNodeProperties().m_bHasActiveContent != 0;
    }
    int ActiveViewIndex() const override { return v.m_frame ? v.m_frame->GetCurrentViewIndex() : -1; }
    bool CanEnterDefects() const override { return v.m_doc && v.m_doc->OnUpdateEnterDefects(); }

private:
    CTSTreeView& v;
    std::set<std::string> m_noMarks;
};

// Site maintenance: the logic's file operations are the document's.
class CTSTreeView::FileSide : public IFileOperations {
public:
    // Without a document the operations report failure, as false or 0, and leave the message as it
    // was. Callers such as OnPaste show a default sentence when the message is empty.
    explicit FileSide(CTSTreeView& view) : v(view) {}

    bool Exists(const std::string& url) override
    {
        // The overload with an error code does not throw for a failed lookup: a path that cannot
        // be examined counts as not existing.
        std::error_code ec;
        return std::filesystem::exists(UrlToItemPath(url), ec);
    }
    bool CreateFolder(const std::string& url, std::string& message) override
    {
        return v.m_doc && v.m_doc->CreateFolder(url, message);
    }
    bool CreateFile(const std::string& url, std::string& message) override
    {
        return v.m_doc && v.m_doc->CreateNewHtmlFile(url, message);
    }
    int RenameFile(const std::string& oldUrl, const std::string& newUrl, const std::string& parentUrl,
                   std::string& message, bool& placeholderLeft) override
    {
        return v.m_doc ? v.m_doc->RenameFile(oldUrl, newUrl, parentUrl, message, placeholderLeft) : 0;
    }
    int MoveFiles(const std::vector<std::string>& sources, const std::string& folderUrl,
                  std::vector<std::string>& newUrls, std::string& message, bool copy, bool& placeholderLeft) override
    {
        return v.m_doc ? v.m_doc->MoveFiles(sources, folderUrl, newUrls, message, copy, placeholderLeft) : 0;
    }

private:
    CTSTreeView& v;
};

// The logic is built from references to the control and document adapters, so the class has to
// declare those two members before m_logic. Members are initialised in the order of their
// declaration, not in the order of this list.
CTSTreeView::CTSTreeView(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_HIDE_ROOT | wxTR_MULTIPLE),
      m_imageList(MakePageViewImages()),
      m_control(std::make_unique<ControlSide>(*this)),
      m_side(std::make_unique<DocumentSide>(*this)),
      m_logic(std::make_unique<CFileTreeLogic>(*m_control, *m_side)),
      m_files(std::make_unique<FileSide>(*this))
{
    // SetImageList does not pass ownership to the control. The list stays with m_imageList and has
    // to outlive the items that draw from it.
    SetImageList(m_imageList.get());
    // The root is never seen, but it has to exist before the first AppendItem with a null parent.
    AddRoot("");
    // The rows about to be drawn get their texts first; a folder just opened gives its rows
    // theirs at once, so that the draw it asked for shows them.
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        // Runs before the control's own paint handling, which Skip then lets go ahead with the
        // texts in place.
        ShowRowTexts();
        event.Skip();
    });
    Bind(wxEVT_TREE_ITEM_EXPANDED, [this](wxTreeEvent& event) {
        ShowRowTexts();
        event.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, &CTSTreeView::OnLeftDown, this);
    // The second press of a double click arrives as this event instead of a plain press. Without
    // this line it would bypass the logic and get the control's default handling.
    Bind(wxEVT_LEFT_DCLICK, &CTSTreeView::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CTSTreeView::OnRightDown, this);
    Bind(wxEVT_KEY_DOWN, &CTSTreeView::OnKeyDown, this);
    Bind(wxEVT_TREE_ITEM_EXPANDING, &CTSTreeView::OnExpanding, this);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CTSTreeView::OnBeginLabelEdit, this);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &CTSTreeView::OnEndLabelEdit, this);
    Bind(wxEVT_MENU, &CTSTreeView::OnMenuCommand, this, ID_TREE_VIEW_SOURCE, ID_TREE_COLLAPSE_ALL);
    // Drag and drop.
    Bind(wxEVT_MOTION, &CTSTreeView::OnDragMotion, this);
    Bind(wxEVT_LEFT_UP, &CTSTreeView::OnDragRelease, this);
    // wxWidgets requires a window that captures the mouse to handle the loss of the capture.
    // Another window taking the mouse ends the drag without a drop.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { EndDrag(); });
    // SetOwner gives the timer its id, so it has to come before GetId is used for the binding.
    m_hoverTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &CTSTreeView::OnHoverTimer, this, m_hoverTimer.GetId());
}

CTSTreeView::~CTSTreeView()
{
    // The items go before the image list and the sides they point into.
    wxTreeCtrl::DeleteAllItems();
}

IFileTreeControl& CTSTreeView::Control()
{
    return *m_control;
}

void CTSTreeView::SetDocument(CTSLDoc* doc, CMainFrame* frame)
{
    // The old items are cleared while m_doc still points to the old document; it is replaced only
    // below. Passing the same document again keeps the tree and just updates the frame.
    if (doc != m_doc) {
        Clear();
        // A new document's file operations are its own (set once: a port set later stays).
        m_logic->SetFileOperations(doc ? m_files.get() : nullptr);
    }
    m_doc = doc;
    m_frame = frame;
}

void CTSTreeView::DiscardLabelEdit()
{
    if (!GetEditControl())
        return;
    // Set before the edit is ended, because OnEndLabelEdit reads the flag to tell an abandoned
    // edit from one that ended with its text unchanged.
    m_editDiscarded = true;
    EndEditLabel(GetFocusedItem(), true);
}

void CTSTreeView::Clear()
{
    // The open editor belongs to one of the items about to be deleted, so it has to close first.
    DiscardLabelEdit();
    m_logic->DeleteAllItems();
}

void CTSTreeView::OnDocumentUpdate(int hint)
{
    if (!m_doc) {
        Clear();
        return;
    }
    m_logic->RefreshTree(hint);
    // Paints the changes at once, and that paint also gives the newly visible rows their texts.
    Update();
}

std::string CTSTreeView::ItemPath(const wxTreeItemId& item) const
{
    const CFileViewItem* data = item.IsOk() ? m_control->GetData(Item(item)) : nullptr;
    return data ? data->m_strPath : std::string();
}

wxString CTSTreeView::GetItemText(const wxTreeItemId& item) const
{
    // Answers from the item data, since the control's own label is still empty for a row that has
    // never been drawn.
    if (const auto* held = item.IsOk() ? static_cast<ItemData*>(GetItemData(item)) : nullptr)
        return wxString::FromUTF8(held->m_text);
    return wxTreeCtrl::GetItemText(item);
}

void CTSTreeView::SetItemText(const wxTreeItemId& item, const wxString& text)
{
    auto* held = item.IsOk() ? static_cast<ItemData*>(GetItemData(item)) : nullptr;
    if (held)
        held->m_text = text.utf8_string();
    // For a row not yet drawn the new text is only stored; ShowText passes the latest one to the
    // control later. Setting it here would bring back the cost of measuring hidden rows.
    if (!held || held->m_textShown)
        wxTreeCtrl::SetItemText(item, text);
}

wxTextCtrl* CTSTreeView::EditLabel(const wxTreeItemId& item, wxClassInfo* textCtrlClass)
{
    // The editor starts from the control's own text of the item.
    ShowText(item);
    return wxTreeCtrl::EditLabel(item, textCtrlClass);
}

void CTSTreeView::ShowText(const wxTreeItemId& item)
{
    auto* held = static_cast<ItemData*>(GetItemData(item));
    if (held && !held->m_textShown) {
        // From now on SetItemText writes changes straight to the control. The qualified call below
        // hands over just the label, as the stored text is already right.
        held->m_textShown = true;
        wxTreeCtrl::SetItemText(item, wxString::FromUTF8(held->m_text));
    }
}

void CTSTreeView::ShowRowTexts()
{
    const wxSize client = GetClientSize();
    if (GetRootItem().IsOk() && client.y > 0)
        ShowRowTexts(nullptr, 0, client.y);
}

// The rows of an open folder's children lie in their order (each child's row, then the rows
// of its open subtree): the first child on the screen is found by halving, and the walk
// stops at the first row below it.
void CTSTreeView::ShowRowTexts(TreeItem parent, int top, int bottom)
{
    // The halving below needs random access, which the control's child-by-child walk does not
    // offer.
    const std::vector<TreeItem> children = m_control->Children(parent);
    const auto rowTop = [this](TreeItem item) {
        wxRect row;
        // The position is relative to the client area, so rows scrolled off above have negative
        // values.
        return GetBoundingRect(Id(item), row) ? row.y : 0;
    };
    auto at = std::upper_bound(children.begin(), children.end(), top,
                               [&](int y, TreeItem item) { return y < rowTop(item); });
    // The search finds the first child whose row starts below the top, but the child before it may
    // be cut by the edge or have an open subtree that reaches onto the screen. With rows 20 high,
    // a folder at -20 holding four open rows and its next sibling at 80, the search gives the
    // sibling; the step back finds the folder, whose children fill 0 to 79.
    if (at != children.begin())
        --at;
    for (; at != children.end(); ++at) {
        wxRect row;
        if (!GetBoundingRect(Id(*at), row) || row.y >= bottom)
            break;
        if (row.GetBottom() >= top)
            ShowText(Id(*at));
        // Tested even when the folder's own row lies above the screen, because rows of its subtree
        // may still be visible.
        if (IsExpanded(Id(*at)))
            ShowRowTexts(*at, top, bottom);
    }
}

int CTSTreeView::OnCompareItems(const wxTreeItemId& first, const wxTreeItemId& second)
{
    // Either pointer is null for a special item, so CompareFileViewItems has to give such items a
    // place in the order too.
    return CompareFileViewItems(m_control->GetData(Item(first)), m_control->GetData(Item(second)));
}

void CTSTreeView::OnExpandAll()
{
    m_logic->ExpandAll();
}

void CTSTreeView::OnCollapseAll()
{
    m_logic->CollapseAll();
}

void CTSTreeView::CopyUrls()
{
    const std::string text = m_logic->CopyUrlsText();
    if (text.empty() || !wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it is not deleted here. The clipboard
    // has to be closed again, or other programs cannot open it.
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
    wxTheClipboard->Close();
}

void CTSTreeView::OnLeftDown(wxMouseEvent& event)
{
    // The hit test goes by the label's width, so the visible rows need their texts before it; an
    // empty label would not be hit.
    ShowRowTexts();
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // Returns without Skip, so the control does not select a placeholder or a spot without an item
    // either.
    if (!item.IsOk() || m_logic->IsPlaceholder(Item(item)))
        return;
    if (!(flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL))) {
        // The expander and the space beside an item are the control's.
        event.Skip();
        return;
    }
    // The press is not passed on to the control, so the focus it would take by itself has to be
    // set here.
    SetFocus();
    // A press on an item may become a drag. While the Source View is in front a file's press
    // selects it only at the release (or a drop in the tree): a file dragged onto the text
    // leaves the edited page where it is.
    m_pressItem = Item(item);
    m_pressPoint = event.GetPosition();
    // Drops a click still waiting from an earlier press, so that the next release cannot carry it
    // out.
    m_deferredClick.reset();
    if (m_frame && m_frame->GetCurrentViewIndex() == kViewSource && !Control().GetData(m_pressItem)->m_bFolder) {
        // The Shift and Ctrl states are stored as they were at the press; they may have changed by
        // the release.
        m_deferredClick = DeferredClick {m_pressItem, event.ShiftDown(), event.ControlDown()};
        return;
    }
    m_logic->OnLeftClick(m_pressItem, event.ShiftDown(), event.ControlDown());
    Update();
}

void CTSTreeView::OnRightDown(wxMouseEvent& event)
{
    ShowRowTexts();
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (!item.IsOk() || !(flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL)))
        return;
    DiscardLabelEdit();
    SetFocus();
    // The logic handles the click before the menu is built, because the entries' texts and states
    // come from the logic.
    m_logic->OnRightClick(Item(item));
    ShowContextMenu(item, event.GetPosition());
}

void CTSTreeView::OnKeyDown(wxKeyEvent& event)
{
    // The menus' shortcuts come first, as they do in every other view: passed on, some of
    // them would reach the tree control's own key handling (Alt+Home moves its caret to the
    // first item) and never the menus.
    const int code = event.GetKeyCode();
    // Delete and the function keys count without a modifier: F5 is offered to the menus, a plain
    // letter is not.
    const bool menuKey =
        event.ControlDown() || event.AltDown() || code == WXK_DELETE || (code >= WXK_F1 && code <= WXK_F24);
    if (menuKey && m_frame && m_frame->RunMenuShortcut(event))
        return;
    CFileTreeLogic::Key key = CFileTreeLogic::kKeyOther;
    switch (event.GetKeyCode()) {
    case WXK_UP: key = CFileTreeLogic::kKeyUp; break;
    case WXK_DOWN: key = CFileTreeLogic::kKeyDown; break;
    case WXK_PAGEUP: key = CFileTreeLogic::kKeyPageUp; break;
    case WXK_PAGEDOWN: key = CFileTreeLogic::kKeyPageDown; break;
    default: break;
    }
    // Every other key is swallowed, except those the menu bar may use (with Ctrl or Alt: its
    // menus' letters).
    if (key == CFileTreeLogic::kKeyOther && menuKey) {
        event.Skip();
        return;
    }
    // Keys without a case above, such as Left or a letter, reach the logic as kKeyOther. When it
    // reports the key as handled, the caret may have left the visible rows and is scrolled back
    // into view.
    if (m_logic->OnKey(key, event.ShiftDown()))
        if (const TreeItem caret = m_control->GetCaret())
            EnsureVisible(Id(caret));
}

void CTSTreeView::OnExpanding(wxTreeEvent& event)
{
    // The user opened a folder: its children come from the engine the first time.
    if (!m_control->Expanding())
        m_logic->FillItem(Item(event.GetItem()));
}

void CTSTreeView::StartLabelEdit(TreeItem item)
{
    // The logic's Begin methods hand over a null item when there is nothing to edit.
    if (!item)
        return;
    m_editDiscarded = false;
    EditLabel(Id(item));
    // The control reports an edit ended with its text unchanged (Return on a new item's
    // offered name) as cancelled, as it does Escape: the view notes Escape itself (the
    // editor acts on the key as it first sees it).
    if (wxTextCtrl* edit = GetEditControl())
        edit->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE)
                m_editDiscarded = true;
            event.Skip();
        });
}

void CTSTreeView::OnBeginLabelEdit(wxTreeEvent& event)
{
    // The control can start an edit by itself, for instance after a click on a label. Only an edit
    // the logic has prepared may go on, so its Begin method has to run before StartLabelEdit.
    if (m_logic->PendingEditKind() == CFileTreeLogic::kEditNone)
        event.Veto();
}

void CTSTreeView::OnEndLabelEdit(wxTreeEvent& event)
{
    // The logic sets the item's text; it runs once the control has closed its editor.
    event.Veto();
    const TreeItem item = Item(event.GetItem());
    // Only Escape, a rebuild or a right click abandons the edit; an edit that ends with the
    // text unchanged keeps the item's text (a new item's offered name is taken).
    const bool cancelled = event.IsEditCancelled() && m_editDiscarded;
    const std::string text =
        event.IsEditCancelled() ? GetItemText(event.GetItem()).utf8_string() : event.GetLabel().utf8_string();
    m_editDiscarded = false;
    // The item, the text and the outcome are captured by value, because the event no longer exists
    // when this runs. A true result from EndLabelEdit opens the editor on the same item again.
    CallAfter([this, item, text, cancelled] {
        if (m_logic->EndLabelEdit(item, text, cancelled))
            StartLabelEdit(item);
    });
}

void CTSTreeView::ShowContextMenu(const wxTreeItemId& item, const wxPoint& point)
{
    const TreeMenuState state = m_logic->MenuFor(Item(item));
    if (!state.shown)
        return;
    wxMenu menu;
    const auto add = [&](int id, const wxString& text, bool enabled) { menu.Append(id, text)->Enable(enabled); };
    const auto addCheck = [&](int id, const wxString& text, bool enabled, bool checked) {
        wxMenuItem* entry = menu.AppendCheckItem(id, text);
        entry->Enable(enabled);
        entry->Check(checked);
    };
    // The view of the tab in front is checked; View Source and View in Browser are then grey.
    addCheck(ID_TREE_VIEW_SOURCE, "View &Source", !state.viewGreyed && !state.sourceChecked, state.sourceChecked);
    addCheck(ID_TREE_VIEW_BROWSER, "View in &Browser", !state.viewGreyed && !state.browserChecked,
             state.browserChecked);
    addCheck(ID_TREE_VIEW_ACTIVE, "View &Active Content", state.activeContentEnabled, state.activeContentChecked);
    menu.AppendSeparator();
    // Two conditions act here: openWithGreyed greys the entries inside the submenu, editGreyed the
    // submenu itself.
    menu.AppendSubMenu(MakeOpenWithMenu(ID_TREE_OPEN_FIRST, !state.openWithGreyed), "&Open With")
        ->Enable(!state.editGreyed);
    menu.AppendSeparator();
    add(ID_TREE_REFRESH_STATE, state.copyUrlPlural ? "Refres&h States" : "Refres&h State", !state.refreshGreyed);
    if (state.deployBlock) {
        menu.AppendSeparator();
        // One flag both checks and greys the entry: a mark that is already set is shown but cannot
        // be chosen again. The next entry works the same way for unmarking.
        addCheck(ID_TREE_MARK, "&Mark for Deployment", !state.markGreyedChecked, state.markGreyedChecked);
        addCheck(ID_TREE_UNMARK, "&Unmark for Deployment", !state.unmarkGreyedChecked, state.unmarkGreyedChecked);
        add(ID_TREE_DEPLOY, "&Deploy", !state.deployGreyed);
    }
    if (state.newBlock) {
        menu.AppendSeparator();
        // For such an item the two New entries are left out rather than greyed, while Rename and
        // the edit commands stay.
        if (!state.newForFileRemoved) {
            add(ID_TREE_NEW_FOLDER, "New &Folder", !state.newGreyed && m_logic->CanCreateItems());
            add(ID_TREE_NEW_FILE, "New Fil&e", !state.newGreyed && m_logic->CanCreateItems());
        }
        add(ID_TREE_RENAME, "&Rename", !state.renameGreyed);
        // The entry's text and state come from the same methods that serve the edit commands
        // elsewhere in the view, so the menu and RunEditCommand agree on what is possible.
        const auto edit = [&](int id, EditCommand command) {
            add(id, EditCommandText(command), CanRunEditCommand(command));
        };
        edit(ID_TREE_DELETE, kEditDelete);
        edit(ID_TREE_CUT, kEditCut);
        edit(ID_TREE_COPY, kEditCopy);
        edit(ID_TREE_PASTE, kEditPaste);
        add(ID_TREE_UNDO, "U&ndo", m_doc && m_doc->CanUndo());
    }
    menu.AppendSeparator();
    add(ID_TREE_COPY_URLS, state.copyUrlPlural ? "Copy UR&Ls" : "Copy UR&L", true);
    add(ID_TREE_ENTER_DEFECTS, "Enter De&fects...", !state.defectsGreyed);
    add(ID_TREE_PROPERTIES, "Propert&ies", !state.propertiesGreyed);
    menu.AppendSeparator();
    add(ID_TREE_EXPAND_ALL, "E&xpand All", m_doc && m_doc->OnUpdateLoadedMapCommands());
    add(ID_TREE_COLLAPSE_ALL, "Co&llapse All", m_doc && m_doc->OnUpdateLoadedMapCommands());
    PopupMenu(&menu, point);
}

void CTSTreeView::OnMenuCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    // Tested before the switch because the submenu's ids have no names of their own. The entry's
    // number is its distance from the first id: ID_TREE_OPEN_FIRST + 2 runs entry 2.
    if (id >= ID_TREE_OPEN_FIRST && id < ID_TREE_OPEN_FIRST + kOpenWithCount) {
        if (m_doc)
            RunOpenWithEntry(*m_doc, id - ID_TREE_OPEN_FIRST);
        return;
    }
    switch (id) {
    case ID_TREE_VIEW_SOURCE: ShowSelectedPageInTab(m_frame, kViewSource); break;
    case ID_TREE_VIEW_BROWSER: ShowSelectedPageInTab(m_frame, kViewBrowser); break;
    case ID_TREE_VIEW_ACTIVE: ShowSelectedPageInTab(m_frame, kViewQuintor); break;
    case ID_TREE_REFRESH_STATE: OnRefreshState(); break;
    case ID_TREE_MARK: m_logic->MarkSelection(true); break;
    case ID_TREE_UNMARK: m_logic->MarkSelection(false); break;
    case ID_TREE_DEPLOY:
        if (m_doc)
            m_doc->OnDeploy();
        break;
    // The logic returns the item whose name is to be edited; the outcome goes back to it through
    // OnEndLabelEdit.
    case ID_TREE_NEW_FOLDER: StartLabelEdit(m_logic->BeginNewFolder()); break;
    case ID_TREE_NEW_FILE: StartLabelEdit(m_logic->BeginNewFile()); break;
    case ID_TREE_RENAME: StartLabelEdit(m_logic->BeginRename()); break;
    case ID_TREE_COPY_URLS: CopyUrls(); break;
    case ID_TREE_ENTER_DEFECTS:
        if (m_doc)
            m_doc->EnterDefects(m_logic->GetURLsOfSelectedItems(), kDefectReportType);
        break;
    case ID_TREE_PROPERTIES: OnProperties(); break;
    case ID_TREE_DELETE: RunEditCommand(kEditDelete); break;
    case ID_TREE_CUT: RunEditCommand(kEditCut); break;
    case ID_TREE_COPY: RunEditCommand(kEditCopy); break;
    case ID_TREE_PASTE: RunEditCommand(kEditPaste); break;
    case ID_TREE_UNDO: OnUndo(); break;
    case ID_TREE_EXPAND_ALL: OnExpandAll(); break;
    case ID_TREE_COLLAPSE_ALL: OnCollapseAll(); break;
    default: break;
    }
}

void CTSTreeView::OnProperties()
{
    const std::string url = m_logic->PropertiesUrl();
    if (m_frame && !url.empty())
        ShowItemProperties(*m_frame, url);
}

void CTSTreeView::OnRefreshState()
{
    if (m_doc)
        m_doc->RefreshState(m_logic->GetURLsOfSelectedItems());
}

bool CTSTreeView::CanRunEditCommand(EditCommand command) const
{
    // While a name is being edited, the edit commands do not act on the tree's items.
    if (GetEditControl())
        return false;
    return command == kEditPaste ? m_logic->CanPaste() : m_logic->CanCutCopyDelete();
}

wxString CTSTreeView::EditCommandText(EditCommand command) const
{
    static constexpr const char* kVerbs[] = {"Cu&t", "&Copy", "&Paste", "&Delete"};
    // The command's value is the index, so the enumeration has to keep the order cut, copy, paste,
    // delete, starting at 0.
    const std::string verb = kVerbs[command];
    // One item's entry names it, several say how many (Paste: the clipboard's items).
    std::size_t count = 0;
    TreeItem one = nullptr;
    if (command == kEditPaste) {
        count = m_logic->Clipboard().size();
        one = count ? m_logic->Clipboard().front() : nullptr;
    } else {
        count = m_logic->Selection().size();
        one = m_logic->Current();
    }
    if (count == 0)
        return wxString::FromUTF8(verb);
    // With index.html alone selected the Copy entry reads &Copy "index.html"; with three items it
    // reads &Copy 3 items, and with none just &Copy.
    if (count == 1 && one)
        return wxString::FromUTF8(verb + " \"" + m_control->GetText(one) + "\"");
    return wxString::FromUTF8(verb + " " + std::to_string(count) + " items");
}

void CTSTreeView::RunEditCommand(EditCommand command)
{
    // Checked again here, so that a caller need not ask first and a command that is not possible
    // does nothing.
    if (!CanRunEditCommand(command))
        return;
    switch (command) {
    case kEditCut: m_logic->Cut(); break;
    case kEditCopy: m_logic->Copy(); break;
    case kEditPaste: OnPaste(); break;
    case kEditDelete: OnDeleteFiles(); break;
    }
}

void CTSTreeView::OnDeleteFiles()
{
    std::vector<std::string> urls = m_logic->GetURLsOfSelectedItems();
    if (!m_doc || urls.empty())
        return;
    // In sorted order an address comes before the longer ones that begin with it, so a folder a/
    // stands ahead of a/b.htm.
    std::sort(urls.begin(), urls.end());
    std::string message;
    bool placeholders = false;
    const int result = m_doc->DeleteFiles(urls, message, placeholders);
    // Result 0 is a failure and is reported. Result 1 without placeholder pages takes the items
    // out of the tree. In the remaining cases the items are left in place.
    if (result == 0) {
        m_doc->Ui().MessageBox(message.empty() ? "The files were not deleted." : message);
    } else if (result == 1 && !placeholders) {
        // The placeholder pages stand where the files were; otherwise their items go.
        m_logic->RemoveItems(urls);
        // The selected items have just gone, so the selection moves to the first top-level item,
        // given as a range of one.
        if (const TreeItem first = m_control->FirstRoot())
            m_logic->SelectRange(first, first, true);
    }
}

void CTSTreeView::OnPaste()
{
    std::string message;
    // Only a result of 0 is reported, with the logic's message or, if that is empty, a general
    // one.
    if (m_logic->Paste(message) == 0 && m_doc)
        m_doc->Ui().MessageBox(message.empty() ? "The files were not moved." : message);
}

void CTSTreeView::OnDragMotion(wxMouseEvent& event)
{
    // Each movement stops the countdown and a valid target starts it again below, so a folder
    // opens only when the mouse rests on it.
    m_hoverTimer.Stop();
    if (!m_dragging) {
        // A press on an item that may be changed, dragged a few pixels, starts the drag.
        event.Skip();
        if (!event.LeftIsDown() || !m_pressItem || m_editing || !m_logic->CanModifyItem(m_pressItem))
            return;
        const wxPoint moved = event.GetPosition() - m_pressPoint;
        // Both distances must stay below the limit for the press to remain a click. With a system
        // value of 4 the limit is 4 / 2 + 2 = 4 pixels; where the system gives none, reported as
        // -1, it is 2.
        if (std::abs(moved.x) < wxSystemSettings::GetMetric(wxSYS_DRAG_X) / 2 + 2 &&
            std::abs(moved.y) < wxSystemSettings::GetMetric(wxSYS_DRAG_Y) / 2 + 2)
            return;
        // Takes back the Skip above: from here on the movement belongs to the drag and not to the
        // control.
        event.Skip(false);
        m_dragging = true;
        // With the mouse captured, movement and release still arrive here when the pointer is
        // outside the tree, which dropping onto the Source View depends on.
        CaptureMouse();
    }
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    const TreeItem target = item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL))
                                ? Item(item)
                                : nullptr;
    // Read at each movement, so pressing or releasing Ctrl during the drag switches between
    // copying and moving at the next one.
    const bool copy = event.ControlDown();
    const TreeItem drop = target && m_logic->IsValidDropTarget(target, copy) ? target : nullptr;
    // The highlight changes only when the target does, which spares repainting the rows at each
    // movement.
    if (drop != m_dropTarget) {
        if (m_dropTarget)
            SetItemDropHighlight(Id(m_dropTarget), false);
        if (drop)
            SetItemDropHighlight(Id(drop), true);
        m_dropTarget = drop;
    }
    if (m_dropTarget)
        m_hoverTimer.StartOnce(kHoverOpenMs);
    // Over the Source View's text a drop inserts or re-points a link.
    const bool onEditor = !m_dropTarget && SourceEditorAt(ClientToScreen(event.GetPosition()));
    // The editor is tested first, since there is no drop target in the tree while the pointer is
    // over it. Elsewhere the cursor shows no entry, a cross for a copy or a hand for a move.
    SetCursor(wxCursor(onEditor        ? wxCURSOR_HAND
                       : !m_dropTarget ? wxCURSOR_NO_ENTRY
                       : copy          ? wxCURSOR_CROSS
                                       : wxCURSOR_HAND));
}

void CTSTreeView::OnHoverTimer(wxTimerEvent&)
{
    // Half a second over a closed folder during a drag opens it.
    if (m_dragging && m_dropTarget) {
        m_logic->ExpandItem(m_dropTarget);
        Update();
    }
}

void CTSTreeView::OnDragRelease(wxMouseEvent& event)
{
    m_pressItem = nullptr;
    // Taken out of the member at once, so a postponed click can be carried out by this release and
    // by no later one.
    const std::optional<DeferredClick> deferred = std::exchange(m_deferredClick, std::nullopt);
    const auto click = [&] {
        if (deferred) {
            m_logic->OnLeftClick(deferred->item, deferred->shift, deferred->control);
            Update();
        }
    };
    if (!m_dragging) {
        // The press never became a drag, so the postponed selection happens now, with the modifier
        // keys of the press.
        click();
        event.Skip();
        return;
    }
    const bool copy = event.ControlDown();
    // Copied first, because EndDrag clears the member.
    const TreeItem target = m_dropTarget;
    EndDrag();
    if (!target) {
        // A pressed file whose click was postponed is not selected yet, so its own address is
        // passed. Otherwise the addresses of the selected items go to the editor.
        DropOnSourceEditor(ClientToScreen(event.GetPosition()),
                           deferred ? std::vector<std::string> {m_logic->GetUrlFromTreeItem(deferred->item)}
                                    : m_logic->GetURLsOfSelectedItems());
        return;
    }
    // Drop is told the target but not the items, so the pressed file has to be selected before it
    // is called.
    click();
    std::string message;
    if (m_logic->Drop(target, copy, message) == 0 && m_doc)
        m_doc->Ui().MessageBox(message.empty() ? "The files were not moved." : message);
    Refresh();
}

// Items released over the Source View's text go to its editor, which inserts or re-points
// links to the last of them.
CHTMLEditCtl* CTSTreeView::SourceEditorAt(const wxPoint& screen) const
{
    // Gives null without a frame, when the view at that index is not a CSourceView, when it is
    // hidden behind another tab, or when the point lies outside the editor.
    auto* source = m_frame ? dynamic_cast<CSourceView*>(m_frame->GetView(kViewSource)) : nullptr;
    if (!source || !source->IsShownOnScreen() || !source->Editor()->GetScreenRect().Contains(screen))
        return nullptr;
    return source->Editor();
}

void CTSTreeView::DropOnSourceEditor(const wxPoint& screen, const std::vector<std::string>& urls)
{
    // The point arrives in screen coordinates, which the tree and the editor share, and is
    // converted to the editor's own. Away from the editor the drop does nothing.
    if (CHTMLEditCtl* editor = SourceEditorAt(screen))
        editor->OnDropFiles(editor->ScreenToClient(screen), urls);
}

void CTSTreeView::EndDrag()
{
    m_hoverTimer.Stop();
    // The highlight has to be taken off before the target is forgotten.
    if (m_dropTarget)
        SetItemDropHighlight(Id(m_dropTarget), false);
    m_dropTarget = nullptr;
    m_pressItem = nullptr;
    // When the capture was lost to another window there is nothing left to release, and wxWidgets
    // objects to a release without a capture.
    if (m_dragging && HasCapture())
        ReleaseMouse();
    m_dragging = false;
    SetCursor(wxNullCursor);
}

void CTSTreeView::OnUndo()
{
    std::string message;
    // Only a failed undo is reported; without a document the command does nothing.
    if (m_doc && !m_doc->OnEditUndo(message))
        m_doc->Ui().MessageBox(message.empty() ? "The last change could not be undone." : message);
}
