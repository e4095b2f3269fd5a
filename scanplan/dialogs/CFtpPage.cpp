/*
 * Shows the FTP settings of the scan parameters in four text fields and moves them between those
 * fields and the page logic's record. FillControls copies record to fields and TakeControls copies
 * back; the two buttons call the FTP logic and then refill the fields, so the record stays the one
 * source of what is shown.
 */
#include "CFtpPage.h"

#include "ListAndRulePageIds.h"
#include "PageMessageBoxes.h"
#include "PageWxText.h"

#include <wx/button.h>
#include <wx/utils.h>

CFtpPage::CFtpPage(wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host, CFtpPageLogic& ftp)
    : CScanplanWxPage(parent, logic, host), m_ftp(ftp)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    m_server = AddLabelledField(this, *grid, "FTP &server:", IDC_FTP_PAGE_SERVER);
    m_userName = AddLabelledField(this, *grid, "&User name:", IDC_FTP_PAGE_USER);
    m_password = AddLabelledField(this, *grid, "&Password:", IDC_FTP_PAGE_PASSWORD, wxTE_PASSWORD);
    m_startingPath = AddLabelledField(this, *grid, "Starting p&ath:", IDC_FTP_PAGE_PATH);
    column->Add(grid, wxSizerFlags().Expand().Border());
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_FTP_PAGE_BROWSE, "Br&owse..."), wxSizerFlags().Border(wxRIGHT));
    buttons->Add(new wxButton(this, IDC_FTP_PAGE_CLEAR, "&Clear"));
    column->Add(buttons, wxSizerFlags().Right().Border());
    column->AddStretchSpacer();
    column->Add(MakeHelpButton(), wxSizerFlags().Right().Border());
    SetSizer(column);
    // Button clicks are command events that travel up to the parent, so binding on the page by id
    // is enough.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_FTP_PAGE_BROWSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); }, IDC_FTP_PAGE_CLEAR);
}

// ChangeValue, unlike SetValue, sends no text event, so filling a field does not look like typing.
void CFtpPage::FillControls()
{
    const TStartupParameters& record = Logic().Record();
    m_server->ChangeValue(FromUtf8Text(record.ftp_server));
    m_userName->ChangeValue(FromUtf8Text(record.ftp_username));
    m_password->ChangeValue(FromUtf8Text(record.ftp_password));
    m_startingPath->ChangeValue(FromUtf8Text(record.ftp_strting_path));
}

void CFtpPage::TakeControls()
{
    TStartupParameters& record = Logic().Record();
    record.ftp_server = m_server->GetValue().utf8_string();
    record.ftp_username = m_userName->GetValue().utf8_string();
    record.ftp_password = m_password->GetValue().utf8_string();
    record.ftp_strting_path = m_startingPath->GetValue().utf8_string();
}

void CFtpPage::OnBrowse()
{
    // Browse takes no arguments, so what the user has typed must be in the record before it runs.
    TakeControls();
    std::vector<SPageMessage> messages;
    {
        wxBusyCursor busy;
        messages = m_ftp.Browse();
    }
    // The fields are refilled before any message box opens, and the busy cursor has already ended
    // with its block.
    FillControls();
    ShowPageMessages(*this, messages, Logic().State().applicationName);
}

void CFtpPage::OnClear()
{
    m_ftp.Clear();
    FillControls();
}
