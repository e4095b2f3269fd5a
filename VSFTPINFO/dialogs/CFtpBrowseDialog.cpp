/*
 * Shows the server's folders in a tree and keeps the one picked as the result; the model holds the
 * items and the dialog mirrors them. ShowModal starts a one-shot timer whose handler builds the
 * model and refills the tree, and going up or home changes the model and starts the same timer.
 * Expanding an item leads to ReadFolder, which has the model open the folder and redraws children
 * that were unread. Tree items carry plain pointers into the model, so they must be replaced
 * whenever the model replaces its own items.
 */
#include "CFtpBrowseDialog.h"

#include "FtpDialogIds.h"
#include "FtpFolderImages.h"
#include "FtpInfoStrings.h"
#include "HelpPages.h"
#include "framework/MessageBoxRouter.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

// Gives the event loop time to paint the waiting text before build_tree holds it up.
constexpr int kBuildDelayMs = 100;

// Ties a tree item to the model's item it shows.
class CItemData : public wxTreeItemData {
public:
    explicit CItemData(CFtpBrowseItem* item) : m_item(item) {}
    CFtpBrowseItem* item() const { return m_item; }

private:
    // Not owned: the item belongs to the model, while wx deletes this wrapper together with its
    // tree item.
    CFtpBrowseItem* m_item;
};

}  // namespace

CFtpBrowseDialog::CFtpBrowseDialog(wxWindow* parent, CFtpBrowseSupport& support, const std::string& server,
                                   const std::string& userName, const std::string& password,
                                   const std::string& startFolder)
    : wxDialog(parent, IDD_FTP_BROWSE, "FTP Browse for Folder", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(support, server, userName, password, startFolder),
      m_buildTimer(this)
{
    MakeFtpFolderImages(m_images);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Select the root directory of your Web site."),
                wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP));
    m_tree = new wxTreeCtrl(this, IDC_FTP_FOLDER_TREE, wxDefaultPosition, wxSize(360, 300),
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
    // SetImageList leaves ownership with the dialog, so the list is a member rather than a local.
    m_tree->SetImageList(&m_images);
    column->Add(m_tree, wxSizerFlags(1).Expand().Border());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_home = new wxButton(this, IDC_FTP_HOME, "H&ome");
    // OnBuildTimer sets the real state from the model after a successful build.
    m_home->Disable();
    buttons->Add(m_home);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, wxSizerFlags().Border(wxRIGHT));
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), wxSizerFlags().Border(wxRIGHT));
    buttons->Add(new wxButton(this, IDC_FTP_HELP, "&Help"));
    column->Add(buttons, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM));
    SetSizerAndFit(column);
    ok->SetDefault();
    CentreOnScreen();

    Bind(wxEVT_TIMER, &CFtpBrowseDialog::OnBuildTimer, this, m_buildTimer.GetId());
    Bind(wxEVT_BUTTON, &CFtpBrowseDialog::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CFtpBrowseDialog::OnHome, this, IDC_FTP_HOME);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenHelpPages(kFtpBrowseHelpSection, GetTitle().utf8_string()); },
         IDC_FTP_HELP);
    m_tree->Bind(wxEVT_TREE_ITEM_EXPANDED, &CFtpBrowseDialog::OnItemExpanded, this);
    m_tree->Bind(wxEVT_TREE_ITEM_COLLAPSED, &CFtpBrowseDialog::OnItemCollapsed, this);
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CFtpBrowseDialog::OnItemActivated, this);
    m_tree->Bind(wxEVT_TREE_KEY_DOWN, &CFtpBrowseDialog::OnTreeKey, this);
}

int CFtpBrowseDialog::ShowModal()
{
    // A message here ends the call before the dialog shows; the caller gets the same answer as for
    // Cancel.
    if (const std::string message = m_model.start_message(); !message.empty()) {
        ShowError(message);
        return wxID_CANCEL;
    }
    // The tree says it is waiting; the connection is made once the dialog shows.
    m_tree->DeleteAllItems();
    m_tree->AddRoot(FtpInfoText(IDS_DETECTING_DEFAULT_DIRECTORY), CFtpBrowseItem::kClosedFolderImage);
    // Started before the modal loop, because wxDialog::ShowModal does not return until the dialog
    // ends; the timer fires inside that loop.
    StartBuild();
    return wxDialog::ShowModal();
}

void CFtpBrowseDialog::StartBuild()
{
    // The delay also lets a tree event that called GoUp finish before the tree's items are
    // deleted.
    m_buildTimer.StartOnce(kBuildDelayMs);
}

void CFtpBrowseDialog::OnBuildTimer(wxTimerEvent&)
{
    wxBusyCursor wait;
    std::string message;
    if (!m_model.build_tree(message)) {
        ShowError(message);
        EndModal(wxID_CANCEL);
        return;
    }
    m_home->Enable(m_model.home_enabled());
    // The old id would name an item that DeleteAllItems is about to remove; AddChildren sets it
    // again if the model has an up item.
    m_upItem = wxTreeItemId();
    m_tree->DeleteAllItems();
    CFtpBrowseItem* root = m_model.root();
    const wxTreeItemId rootId = m_tree->AddRoot(root->text, root->image, -1, new CItemData(root));
    AddChildren(rootId, *root);
    m_tree->SelectItem(rootId);
    // Needs the children in place, as an item without any does not expand. It raises the expanded
    // event, so ReadFolder runs for the root as well.
    m_tree->Expand(rootId);
    m_tree->SetFocus();
}

void CFtpBrowseDialog::AddChildren(const wxTreeItemId& id, const CFtpBrowseItem& item)
{
    for (const auto& child : item.children) {
        const wxTreeItemId childId = m_tree->AppendItem(id, child->text, child->image, -1, new CItemData(child.get()));
        if (m_model.is_up_item(child.get()))
            m_upItem = childId;
        AddChildren(childId, *child);
    }
}

CFtpBrowseItem* CFtpBrowseDialog::ItemOf(const wxTreeItemId& id) const
{
    if (!id.IsOk())
        return nullptr;
    // The waiting and reading placeholders are added without data, so they answer null.
    const auto* data = static_cast<const CItemData*>(m_tree->GetItemData(id));
    return data ? data->item() : nullptr;
}

void CFtpBrowseDialog::OnItemExpanded(wxTreeEvent& event)
{
    ReadFolder(event.GetItem());
}

void CFtpBrowseDialog::OnItemCollapsed(wxTreeEvent& event)
{
    CFtpBrowseItem* item = ItemOf(event.GetItem());
    if (!item || item->kind != CFtpBrowseItem::kFolder)
        return;
    m_model.close_folder(item);
    // The image is read back after close_folder, so the tree shows what the model now holds.
    m_tree->SetItemImage(event.GetItem(), item->image);
}

void CFtpBrowseDialog::ReadFolder(const wxTreeItemId& id)
{
    CFtpBrowseItem* item = ItemOf(id);
    if (!item || item->kind != CFtpBrowseItem::kFolder)
        return;
    // A first child with the IDS_NO_FILES text marks a folder as unread. If a read leaves that
    // text in place, the next expansion reads again.
    const bool unread = !item->children.empty() && item->children.front()->text == FtpInfoText(IDS_NO_FILES);
    CFtpBrowseItem* follow = nullptr;
    std::string message;
    {
        wxBusyCursor wait;
        if (unread) {
            // The children go before the model drops the items they point to.
            m_tree->DeleteChildren(id);
            m_tree->AppendItem(id, FtpInfoText(IDS_READING_DIRECTORY), CFtpBrowseItem::kFileImage);
            // Paints the reading text at once, since the event loop does not run during
            // open_folder.
            m_tree->Update();
        }
        follow = m_model.open_folder(item, message);
        m_tree->SetItemImage(id, item->image);
        if (unread) {
            m_tree->Freeze();
            m_tree->DeleteChildren(id);
            AddChildren(id, *item);
            m_tree->Thaw();
        }
    }
    // Shown after the inner block, so this method's busy cursor is gone while the message waits.
    if (!message.empty())
        ShowError(message);
    if (follow) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(id, cookie); child.IsOk();
             child = m_tree->GetNextChild(id, cookie)) {
            if (ItemOf(child) == follow) {
                m_tree->SelectItem(child);
                // Raises the expanded event for the child, so ReadFolder runs again one level down
                // and goes deeper for as long as the model names a child to follow.
                m_tree->Expand(child);
                break;
            }
        }
    }
}

void CFtpBrowseDialog::OnItemActivated(wxTreeEvent& event)
{
    // A double-click on ".." goes up; elsewhere it opens or closes the folder as usual.
    if (m_upItem.IsOk() && event.GetItem() == m_upItem)
        GoUp();
    else
        event.Skip();
}

void CFtpBrowseDialog::OnTreeKey(wxTreeEvent& event)
{
    const int key = event.GetKeyCode();
    // Enter accepts the selection like the OK button; without Skip the tree does not handle the
    // key as well.
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        OnOk(ok);
    } else if (key == WXK_RIGHT && m_upItem.IsOk() && m_tree->GetSelection() == m_upItem) {
        GoUp();
    } else {
        event.Skip();
    }
}

void CFtpBrowseDialog::GoUp()
{
    std::string message;
    // On failure the tree stays as it is and the message shows.
    if (m_model.go_up(message))
        StartBuild();
    else
        platform::framework::ShowMessageBox(message, GetTitle().utf8_string(), platform::framework::MB_OK);
}

void CFtpBrowseDialog::OnHome(wxCommandEvent&)
{
    m_model.go_home();
    StartBuild();
}

void CFtpBrowseDialog::OnOk(wxCommandEvent&)
{
    // False keeps the dialog open, so the user can select something else.
    if (!m_model.result_for(ItemOf(m_tree->GetSelection()), m_sResult))
        return;
    EndModal(wxID_OK);
}

void CFtpBrowseDialog::ShowError(const std::string& message)
{
    platform::framework::ShowMessageBox(message, GetTitle().utf8_string(), platform::framework::MB_ICONERROR);
}
