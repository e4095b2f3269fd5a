#pragma once

// The deployment dialog: where the marked files go (the FTP server and starting folder) and
// how many there are; OK stays disabled while no server is set, "FTP settings" edits them in
// the FTP component's dialog.

#include "TessarinePch.h"

class CTSLDoc;

class CDlgDeploy : public wxDialog {
public:
    enum : int {
        kTemplateId = 322,
        ID_DEPLOY_DESTINATION = 5,
        ID_DEPLOY_COUNT = 6,
        ID_DEPLOY_FTP_SETTINGS = 3,
        ID_DEPLOY_HELP = wxID_HELP,  // the help command 49175 lies outside the toolkit's window ids
    };

    CDlgDeploy(wxWindow* parent, CTSLDoc* doc, int fileCount);

    // The destination text and OK's state from the document's FTP settings.
    void UpdateDestination();
    void SetFileCount(int count);

private:
    void OnFtpSettings(wxCommandEvent& event);

    CTSLDoc* m_pDoc;
    wxStaticText* m_destination = nullptr;
    wxStaticText* m_count = nullptr;
};
