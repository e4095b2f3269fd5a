/*
 * Lets the user edit the address that replaces a broken link's. The edit starts with the address
 * passed in, and Browse can overwrite it with a file's path. OK trims and checks the text and only
 * then stores it for Url().
 */
#include "CDlgFixLink.h"

CDlgFixLink::CDlgFixLink(wxWindow* parent, const std::string& url)
    : wxDialog(parent, kTemplateId, "Fix Link"), m_url(url)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Replace every link to the broken address with this &URL:"), 0,
               wxLEFT | wxRIGHT | wxTOP, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_edit = new wxTextCtrl(this, ID_URL, wxString::FromUTF8(url), wxDefaultPosition, wxSize(420, -1));
    row->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(new wxButton(this, ID_BROWSE, "&Browse..."), 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, 10);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    Bind(wxEVT_BUTTON, &CDlgFixLink::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CDlgFixLink::OnBrowse, this, ID_BROWSE);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

void CDlgFixLink::OnOK(wxCommandEvent& event)
{
    wxString text = m_edit->GetValue();
    // Blanks go from both ends, so "  a.htm " is kept as "a.htm" and a text of blanks alone counts
    // as empty. In that case the handler returns without Skip, which keeps the dialog open and
    // m_url unchanged.
    text.Trim(true).Trim(false);
    if (text.empty()) {
        wxMessageBox(kEmptyUrlText, "Fix Link", wxOK | wxICON_ERROR, this);
        m_edit->SetFocus();
        return;
    }
    m_url = text.utf8_string();
    event.Skip();
}

void CDlgFixLink::OnBrowse(wxCommandEvent&)
{
    wxFileDialog files(nullptr, "Replacement File", wxEmptyString, wxEmptyString,
                       "Web pages (*.htm;*.html)|*.htm;*.html|All files (*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (files.ShowModal() == wxID_OK)
        m_edit->ChangeValue(files.GetPath());
}
