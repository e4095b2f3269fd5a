/*
 * Lists the mail templates read from a folder and sends the chosen one through the document. The
 * list box holds names only, so the hint and the sending both look the record up again by the
 * selected text; templates that share a name therefore lead to the same record.
 */
#include "CDlgSendMail.h"

#include "CMainFrame.h"
#include "TSLDoc.h"

CDlgSendMail::CDlgSendMail(wxWindow* parent, const std::string& templateFolder, CTSLDoc* doc)
    : wxDialog(parent, kTemplateId, "Send Mail"), m_templates(ReadMailTemplates(templateFolder)), m_doc(doc)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Mail templates:"), 0, wxLEFT | wxTOP | wxRIGHT, 8);
    m_list = new wxListBox(this, ID_TEMPLATES, wxDefaultPosition, wxSize(360, 160));
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 8);
    m_tips = new wxStaticText(this, ID_TIPS, "", wxDefaultPosition, wxSize(360, 48));
    sizer->Add(m_tips, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    for (const MailTemplate& record : m_templates)
        m_list->Append(wxString::FromUTF8(record.name));
    // An empty folder leaves nothing selected, and ShowTips and OnOK both allow for that.
    if (!m_templates.empty())
        m_list->SetSelection(0);
    ShowTips();
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { ShowTips(); });
    // A double click calls OnOK directly, so it sends and closes just as the button does.
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& event) { OnOK(event); });
    Bind(wxEVT_BUTTON, &CDlgSendMail::OnOK, this, wxID_OK);
    SetSizerAndFit(sizer);
    CentreOnParent();
}

void CDlgSendMail::ShowTips()
{
    const int row = m_list->GetSelection();
    if (row == wxNOT_FOUND)
        return;
    if (const MailTemplate* record = FindMailTemplate(m_templates, m_list->GetString(row).utf8_string()))
        m_tips->SetLabel(wxString::FromUTF8(record->tips));
}

void CDlgSendMail::OnOK(wxCommandEvent&)
{
    const int row = m_list->GetSelection();
    if (m_doc && row != wxNOT_FOUND) {
        // The first %word% of the template gets the rows or files selected in the main window.
        std::vector<std::string> selected;
        // Under a parent that is not the main frame the list stays empty, and the template is
        // still sent.
        if (const auto* frame = dynamic_cast<const CMainFrame*>(GetParent()))
            selected = frame->GetSelectedUrls();
        if (const MailTemplate* record = FindMailTemplate(m_templates, m_list->GetString(row).utf8_string()))
            m_doc->SendTemplateMail(*record, selected);
    }
    // Reached without a document or a selection too: nothing is sent then, yet the dialog ends
    // with OK.
    EndModal(wxID_OK);
}
