#pragma once

// The FTP Information dialog: server, user name, password (never shown in the clear) and
// starting path of a site, with "Browse..." to pick the starting folder on the server and
// "Clear" to hand back four empty texts.

#include "FtpDialogHost.h"

#include <wx/dialog.h>

class CFtpBrowseSupport;
class wxTextCtrl;

class CFtpInfoDialog : public wxDialog {
public:
    CFtpInfoDialog(wxWindow* parent, CFtpBrowseSupport& support, const FtpInfoFields& fields);

    // The four texts; after wxID_OK they are the dialog's result.
    const FtpInfoFields& fields() const { return m_fields; }

private:
    void TakeValues();
    void ShowValues();
    void OnOk(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);

    CFtpBrowseSupport& m_support;
    FtpInfoFields m_fields;
    wxTextCtrl* m_server = nullptr;
    wxTextCtrl* m_userName = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_startingPath = nullptr;
};
