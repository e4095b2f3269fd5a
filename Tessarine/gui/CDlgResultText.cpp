#include "CDlgResultText.h"

CDlgResultText::CDlgResultText(wxWindow* parent, const std::string& text, const std::string& caption, bool yesNo,
                               bool showHeading)
    : wxDialog(parent, kTemplateId, caption.empty() ? wxString("Result") : wxString::FromUTF8(caption),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, ID_HEADING, "Result:");
    sizer->Add(heading, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    heading->Show(showHeading);
    // The operations write "\r\n" line ends; the box shows them as plain line breaks.
    wxString shown = wxString::FromUTF8(text);
    shown.Replace("\r\n", "\n");
    sizer->Add(new wxTextCtrl(this, ID_TEXT, shown, wxDefaultPosition, wxSize(520, 200),
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP),
               1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateButtonSizer(yesNo ? wxYES_NO : wxOK), 0, wxEXPAND | wxALL, 10);
    if (yesNo) {
        // Yes and No end the dialog with their own answers.
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_YES); }, wxID_YES);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_NO); }, wxID_NO);
    }
    SetSizerAndFit(sizer);
    CentreOnParent();
}
