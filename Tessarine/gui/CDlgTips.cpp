/*
 * Shows one tip and stores the start-up switch on OK. The tip is fetched while the dialog is being
 * built, so cancelling has no bearing on it.
 */
#include "CDlgTips.h"

#include "TipOfTheDay.h"

CDlgTips::CDlgTips(wxWindow* parent, const std::string& tipFile) : wxDialog(parent, wxID_ANY, "Tip of the Day")
{
    auto* heading = new wxStaticText(this, wxID_ANY, "Did you know...");
    heading->SetFont(wxFont(wxFontInfo(14).FaceName("Times New Roman").Bold()));
    m_tip = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(FetchNextTip(tipFile.empty() ? TipFilePath() : tipFile)), wxDefaultPosition,
                             wxSize(380, 90));
    // Wrap puts line breaks into the label itself, so it must follow the text, and TipText returns
    // the tip with those breaks.
    m_tip->Wrap(380);
    m_showAtStartup = new wxCheckBox(this, wxID_ANY, "&Show tips at start-up");
    m_showAtStartup->SetValue(ShowTipsAtStartup());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(heading, 0, wxALL, 10);
    sizer->Add(m_tip, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_showAtStartup, 1, wxALIGN_CENTER_VERTICAL);
    bottom->Add(CreateButtonSizer(wxOK | wxCANCEL));
    sizer->Add(bottom, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    // Cancel has no handler here: the dialog's default one closes it without reaching Accept.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Accept(); }, wxID_OK);
}

void CDlgTips::Accept()
{
    SetShowTipsAtStartup(m_showAtStartup->GetValue());
    EndModal(wxID_OK);
}
