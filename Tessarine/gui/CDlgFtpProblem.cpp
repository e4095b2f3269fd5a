/*
 * Reports a failed FTP transfer and lets the user answer with OK or Cancel. The problem record is
 * turned into text once, before the controls are made, so the edit and Message() show the same
 * words. OK and Cancel have no handler here: their stock ids let wxDialog close itself.
 */
#include "CDlgFtpProblem.h"

#include "HelpPages.h"

CDlgFtpProblem::CDlgFtpProblem(wxWindow* parent, const ftpdoc::FtpProblem& problem)
    : wxDialog(parent, kTemplateId, "FTP Problem", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_sMessage(ftpdoc::FtpProblemMessage(problem))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, ID_PROBLEM_HEADING, "The FTP transfer did not complete");
    heading->SetFont(wxFont(wxFontInfo(13).FaceName("Times New Roman").Bold()));
    sizer->Add(heading, 0, wxALL, 10);
    // A read-only edit rather than a label, so a long message wraps and scrolls; its proportion of
    // 1 gives it the extra height when the window is enlarged.
    auto* message = new wxTextCtrl(this, ID_PROBLEM_MESSAGE, wxString::FromUTF8(m_sMessage), wxDefaultPosition,
                                   wxSize(460, 150), wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    sizer->Add(message, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, ID_PROBLEM_HELP, "Help"), 0);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { OpenHelpPages("ftp-problem", ftpdoc::kProductName); }, ID_PROBLEM_HELP);
}
