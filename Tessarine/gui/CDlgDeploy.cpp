/*
 * Asks for confirmation before a deployment, showing the file count and the destination taken from
 * the document's scan parameters. The constructor fills both texts, and changed FTP settings bring
 * the destination and the OK button up to date. The document may be null, in which case the
 * destination is built from empty strings and OK is disabled.
 */
#include "CDlgDeploy.h"

#include "FtpTransferRules.h"
#include "HelpPages.h"
#include "TSLDoc.h"

#include "VarloRunTime.h"

CDlgDeploy::CDlgDeploy(wxWindow* parent, CTSLDoc* doc, int fileCount)
    : wxDialog(parent, kTemplateId, "Deploy", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), m_pDoc(doc)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_count = new wxStaticText(this, ID_DEPLOY_COUNT, "");
    sizer->Add(m_count, 0, wxALL, 10);
    m_destination = new wxStaticText(this, ID_DEPLOY_DESTINATION, "", wxDefaultPosition, wxSize(440, -1),
                                     wxST_ELLIPSIZE_MIDDLE);
    sizer->Add(m_destination, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_DEPLOY_FTP_SETTINGS, "FTP &Settings..."), 0);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, ID_DEPLOY_HELP, "Help"), 0);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
    // Both texts are set before the window is fitted, so it is measured with them.
    // UpdateDestination also looks up the OK button, which must exist by then.
    SetFileCount(fileCount);
    UpdateDestination();
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CDlgDeploy::OnFtpSettings, this, ID_DEPLOY_FTP_SETTINGS);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { OpenHelpPages("deployment", ftpdoc::kProductName); }, ID_DEPLOY_HELP);
}

void CDlgDeploy::UpdateDestination()
{
    const std::string server = m_pDoc ? m_pDoc->GetScanParameters().ftp_server : std::string();
    const std::string starting = m_pDoc ? m_pDoc->GetScanParameters().ftp_strting_path : std::string();
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->Enable(!server.empty());
    m_destination->SetLabel(wxString::FromUTF8(ftpdoc::DeployDestinationText(server, starting)));
    // The label may be shortened in the middle when the text is too wide, so the tool tip carries
    // the destination as well.
    m_destination->SetToolTip(wxString::FromUTF8(ftpdoc::DeployDestination(server, starting)));
}

void CDlgDeploy::SetFileCount(int count)
{
    m_count->SetLabel(wxString::FromUTF8(ftpdoc::DeployFileCountText(count)));
}

void CDlgDeploy::OnFtpSettings(wxCommandEvent&)
{
    if (!m_pDoc) {
        RuntimeError("CTSLDoc::Deploy() - Startup Parameters not available");
        return;
    }
    // Only an answer of 1 counts as a change; after anything else the texts stay as they are.
    if (m_pDoc->EditFtpSettings() == 1) {
        UpdateDestination();
        Layout();
    }
}
