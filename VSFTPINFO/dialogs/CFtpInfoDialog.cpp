/*
 * Shows a modal form over its own copy of four texts and moves them between that copy, m_fields,
 * and the text controls. TakeValues reads the controls into m_fields before OK is checked or a
 * browser is opened; ShowValues writes m_fields back after building, clearing or browsing. The
 * caller's texts are not touched here: it picks up the result through fields() once the dialog has
 * ended with wxID_OK.
 */
#include "CFtpInfoDialog.h"

#include "CFtpBrowseDialog.h"
#include "FtpDialogIds.h"
#include "FtpInfoDialogLogic.h"
#include "HelpPages.h"
#include "framework/MessageBoxRouter.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr const char* kMirrorNote =
    "In order for FTP updates to work on your site, the FTP server must exactly mirror your HTTP server.\n\n"
    "For example, a reference to /dira/mypage.htm must lead to the same file on both your FTP server and your "
    "HTTP server.";

wxString FromUtf8(const std::string& text)
{
    // The size is passed along so that the conversion does not depend on a terminating zero; bytes
    // that are not valid UTF-8 give an empty wxString.
    return wxString::FromUTF8(text.data(), text.size());
}

}  // namespace

CFtpInfoDialog::CFtpInfoDialog(wxWindow* parent, CFtpBrowseSupport& support, const FtpInfoFields& fields)
    : wxDialog(parent, IDD_FTP_INFORMATION, "FTP Information"), m_support(support), m_fields(fields)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    // Adds one row, label then field, and hands back the field so that the constructor can keep it
    // in a member. The dialog, as parent window, owns both controls.
    const auto addField = [&](const char* label, int id, long style) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), wxSizerFlags().CentreVertical());
        auto* field = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(300, -1), style);
        grid->Add(field, wxSizerFlags().Expand());
        return field;
    };
    m_server = addField("FTP &server:", IDC_FTP_SERVER, 0);
    m_userName = addField("&User name:", IDC_FTP_USER_NAME, 0);
    m_password = addField("&Password:", IDC_FTP_PASSWORD, wxTE_PASSWORD);
    m_startingPath = addField("Starting p&ath:", IDC_FTP_STARTING_PATH, 0);
    // An empty cell under the labels, so that the button lands in the second column below the
    // fields.
    grid->AddSpacer(0);
    grid->Add(new wxButton(this, IDC_FTP_BROWSE, "&Browse..."), wxSizerFlags().Right());
    column->Add(grid, wxSizerFlags().Expand().Border());

    auto* note = new wxBoxSizer(wxHORIZONTAL);
    note->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)),
              wxSizerFlags().Border(wxRIGHT));
    auto* noteText = new wxStaticText(this, IDC_FTP_MIRROR_NOTE, kMirrorNote);
    noteText->Wrap(360);
    note->Add(noteText, wxSizerFlags(1));
    column->Add(note, wxSizerFlags().Expand().Border());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_FTP_CLEAR, "&Clear"));
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, wxSizerFlags().Border(wxRIGHT));
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), wxSizerFlags().Border(wxRIGHT));
    buttons->Add(new wxButton(this, IDC_FTP_HELP, "&Help"));
    column->Add(buttons, wxSizerFlags().Expand().Border());
    SetSizerAndFit(column);
    ok->SetDefault();
    CentreOnScreen();

    // Needs the four controls made above, since it writes straight into them.
    ShowValues();
    Bind(wxEVT_BUTTON, &CFtpInfoDialog::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CFtpInfoDialog::OnClear, this, IDC_FTP_CLEAR);
    Bind(wxEVT_BUTTON, &CFtpInfoDialog::OnBrowse, this, IDC_FTP_BROWSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenHelpPages(kFtpInformationHelpSection, GetTitle().utf8_string()); },
         IDC_FTP_HELP);
}

void CFtpInfoDialog::TakeValues()
{
    m_fields.server = m_server->GetValue().utf8_string();
    m_fields.userName = m_userName->GetValue().utf8_string();
    m_fields.password = m_password->GetValue().utf8_string();
    m_fields.startingPath = m_startingPath->GetValue().utf8_string();
}

void CFtpInfoDialog::ShowValues()
{
    // ChangeValue, unlike SetValue, sends no text event, so filling the form does not look like
    // typing.
    m_server->ChangeValue(FromUtf8(m_fields.server));
    m_userName->ChangeValue(FromUtf8(m_fields.userName));
    m_password->ChangeValue(FromUtf8(m_fields.password));
    m_startingPath->ChangeValue(FromUtf8(m_fields.startingPath));
}

void CFtpInfoDialog::OnOk(wxCommandEvent&)
{
    TakeValues();
    // An empty message means the fields are acceptable. Otherwise the return skips EndModal, so
    // the dialog stays open with what was typed.
    if (const std::string message = FtpInfoOkMessage(m_fields); !message.empty()) {
        platform::framework::ShowMessageBox(message, GetTitle().utf8_string(), platform::framework::MB_ICONERROR);
        return;
    }
    EndModal(wxID_OK);
}

void CFtpInfoDialog::OnClear(wxCommandEvent&)
{
    ClearFtpInfoFields(m_fields);
    ShowValues();
    // Ends as OK, not Cancel, so the caller takes the emptied texts. OnOk's check is bypassed on
    // purpose here, because it refuses an empty server.
    EndModal(wxID_OK);
}

void CFtpInfoDialog::OnBrowse(wxCommandEvent&)
{
    // The browser must connect with what is in the controls now, not with what the dialog was
    // opened with.
    TakeValues();
    const FtpBrowseStart start = BrowseStartOf(m_fields.startingPath);
    CFtpBrowseDialog browser(this, m_support, m_fields.server, m_fields.userName, m_fields.password,
                             start.startFolder);
    if (browser.ShowModal() != wxID_OK)
        return;
    // start carries over what belongs to the old path: browsing from "/site/index.htm" and
    // choosing "/site/sub/" gives "/site/sub/index.htm".
    m_fields.startingPath = StartingPathAfterBrowse(browser.result(), start);
    ShowValues();
}
