#pragma once

// The FTP Browse for Folder dialog: the folders of an FTP server as a tree read folder by
// folder as the user opens it (CFtpBrowseModel does the reading and keeps the items; the
// tree control mirrors them), with ".." under the root to go up and "Home" back to the
// account's home folder. The chosen folder (ending in "/") is the result after OK.

#include "FtpBrowseModel.h"

#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <memory>
#include <string>

class wxButton;

class CFtpBrowseDialog : public wxDialog {
public:
    CFtpBrowseDialog(wxWindow* parent, CFtpBrowseSupport& support, const std::string& server,
                     const std::string& userName, const std::string& password, const std::string& startFolder = {});

    // Runs the dialog modally: wxID_OK with result() set, or wxID_CANCEL (also when it gave
    // up before showing: no server or no user name, after its message).
    int ShowModal() override;
    const std::string& result() const { return m_sResult; }

private:
    void StartBuild();
    void OnBuildTimer(wxTimerEvent& event);
    void OnItemExpanded(wxTreeEvent& event);
    void OnItemCollapsed(wxTreeEvent& event);
    void OnItemActivated(wxTreeEvent& event);
    void OnTreeKey(wxTreeEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnHome(wxCommandEvent& event);

    void ReadFolder(const wxTreeItemId& id);
    void AddChildren(const wxTreeItemId& id, const CFtpBrowseItem& item);
    void GoUp();
    CFtpBrowseItem* ItemOf(const wxTreeItemId& id) const;
    void ShowError(const std::string& message);

    CFtpBrowseModel m_model;
    std::string m_sResult;
    wxTreeCtrl* m_tree = nullptr;
    wxButton* m_home = nullptr;
    wxImageList m_images;
    wxTimer m_buildTimer;
    wxTreeItemId m_upItem;
};
