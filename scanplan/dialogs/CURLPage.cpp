/*
 * Lets the user choose what to scan and how deep. A click on a scheme or depth button goes to the
 * logic object in m_url at once, and the page then shows the values that object holds; the address
 * and the agent wait for TakeControls. The host's start command depends on whether the address box
 * has text. ApplyStartRule reports this, and code that sets the box with ChangeValue has to call
 * it itself, because ChangeValue sends no event.
 */
#include "CURLPage.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

// String 114 in the file dialog's form.
constexpr const char* kHtmlFilter =
    "HTML Documents (.htm;.html;.shtm;.shtml;.stm;.stml)|*.htm;*.html;*.shtm;*.shtml;*.stm;*.stml|"
    "Active Server Pages (*.asp)|*.asp|Java Server Pages(.jsp;.jspf;.jsf)|*.jsp;*.jspf;*.jsf|All Files (*.*)|*";

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

}  // namespace

CURLPage::CURLPage(wxWindow* parent, CUrlPageLogic& logic, IScanplanSheetHost& host)
    : CScanplanWxPage(parent, logic, host), m_url(logic)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* schemeBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Start address");
    // The position in m_scheme is the scheme number used in m_url: 0 for HTTP, 1 for HTTPS and 2
    // for Local. wxRB_GROUP on the first button opens the group, and the two that follow without
    // it join in.
    m_scheme[0] = new wxRadioButton(schemeBox->GetStaticBox(), IDC_HTTP, "H&TTP", wxDefaultPosition, wxDefaultSize,
                                    wxRB_GROUP);
    m_scheme[1] = new wxRadioButton(schemeBox->GetStaticBox(), IDC_HTTPS, "HTTP&S");
    m_scheme[2] = new wxRadioButton(schemeBox->GetStaticBox(), IDC_LOCAL, "Loc&al");
    auto* schemes = new wxBoxSizer(wxVERTICAL);
    for (wxRadioButton* button : m_scheme)
        schemes->Add(button, 0, wxBOTTOM, 2);
    schemeBox->Add(schemes, 0, wxALL, 4);
    auto* addressRow = new wxBoxSizer(wxHORIZONTAL);
    m_prefix = new wxStaticText(schemeBox->GetStaticBox(), IDC_PREFIX, "http://", wxDefaultPosition,
                                wxSize(FromDIP(60), -1));
    // Without the read-only style the box takes typed text as well as a pick from the list, which
    // is why both events are bound below.
    m_address = new wxComboBox(schemeBox->GetStaticBox(), IDC_ADDRESS, "", wxDefaultPosition, wxDefaultSize, 0,
                               nullptr, wxCB_DROPDOWN);
    m_browse = new wxButton(schemeBox->GetStaticBox(), IDC_BROWSE, "&Browse...");
    addressRow->Add(m_prefix, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    addressRow->Add(m_address, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    addressRow->Add(m_browse, 0, wxALIGN_CENTER_VERTICAL);
    schemeBox->Add(addressRow, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    top->Add(schemeBox, 0, wxEXPAND | wxALL, 6);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    auto* agentBox = new wxStaticBoxSizer(wxVERTICAL, this, "User agent");
    // The names are added in the order of AgentNames, so that a position in the control can serve
    // as agentIndex.
    wxArrayString agents;
    for (const std::string& name : CUrlPageLogic::AgentNames())
        agents.Add(FromUtf8(name));
    m_agent = new wxChoice(agentBox->GetStaticBox(), IDC_USER_AGENT, wxDefaultPosition, wxDefaultSize, agents);
    agentBox->Add(m_agent, 0, wxEXPAND | wxALL, 4);
    lower->Add(agentBox, 1, wxEXPAND | wxRIGHT, 6);

    auto* depthBox = new wxStaticBoxSizer(wxVERTICAL, this, "Depth");
    m_entireSite = new wxRadioButton(depthBox->GetStaticBox(), IDC_ENTIRE_SITE, "Scan &entire site",
                                     wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_toLevel = new wxRadioButton(depthBox->GetStaticBox(), IDC_TO_LEVEL, "S&can to level:");
    m_level = new wxTextCtrl(depthBox->GetStaticBox(), IDC_LEVEL, "", wxDefaultPosition, wxSize(FromDIP(50), -1), 0,
                             wxTextValidator(wxFILTER_DIGITS));
    depthBox->Add(m_entireSite, 0, wxALL, 4);
    auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
    levelRow->Add(m_toLevel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    levelRow->Add(m_level, 0, wxALIGN_CENTER_VERTICAL);
    depthBox->Add(levelRow, 0, wxALL, 4);
    lower->Add(depthBox, 1, wxEXPAND);
    top->Add(lower, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    top->AddStretchSpacer();
    top->Add(MakeHelpButton(), 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizer(top);

    // The number is captured by value, so each handler keeps its own 0, 1 or 2 after the loop has
    // ended.
    for (int scheme = 0; scheme < 3; ++scheme)
        m_scheme[scheme]->Bind(wxEVT_RADIOBUTTON, [this, scheme](wxCommandEvent&) { OnScheme(scheme); });
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    // The level text is read back after the choice because it belongs to the logic object, which
    // may hold another text for the new choice. The field is then switched directly, without a
    // full UpdateControls.
    m_entireSite->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_url.ChooseEntireSite();
        m_level->ChangeValue(FromUtf8(m_url.levelText));
        m_level->Enable(false);
    });
    m_toLevel->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_url.ChooseLevelLimit();
        m_level->ChangeValue(FromUtf8(m_url.levelText));
        m_level->Enable(true);
    });
    m_address->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ApplyStartRule(); });
    m_address->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ApplyStartRule(); });
    // Skip lets wx go on with its own handling of the focus change; without it the control would
    // miss that part.
    m_address->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        ApplyStartRule();
        event.Skip();
    });
}

// Clear empties the edit field along with the list, so the address has to be put in after the
// entries.
void CURLPage::FillList()
{
    m_address->Clear();
    for (const std::string& entry : m_url.recent)
        m_address->Append(FromUtf8(entry));
    m_address->ChangeValue(FromUtf8(m_url.address));
}

void CURLPage::FillControls()
{
    // The scheme is used as an array index and must be 0, 1 or 2. Checking one button unchecks the
    // others of its group.
    m_scheme[m_url.scheme]->SetValue(true);
    FillList();
    m_agent->SetSelection(m_url.agentIndex);
    (m_url.levelChoice ? m_toLevel : m_entireSite)->SetValue(true);
    m_level->ChangeValue(FromUtf8(m_url.levelText));
}

// The scheme is not read here, since OnScheme has already passed it on at the click.
void CURLPage::TakeControls()
{
    m_url.address = m_address->GetValue().utf8_string();
    // GetSelection gives -1 when nothing is selected, which becomes 0, the first agent; a
    // selection of 3 stays 3.
    m_url.agentIndex = std::max(0, m_agent->GetSelection());
    m_url.levelChoice = m_toLevel->GetValue() ? 1 : 0;
    m_url.levelText = m_level->GetValue().utf8_string();
}

// Reads the logic object and not the buttons, so scheme and level choice must be there before the
// call.
void CURLPage::UpdateControls()
{
    m_level->Enable(m_url.levelChoice != 0);
    m_prefix->SetLabel(CUrlPageLogic::PrefixOf(m_url.scheme));
    const bool writable = !m_url.ReadOnly();
    for (wxRadioButton* button : m_scheme)
        button->Enable(writable);
    m_address->Enable(writable);
    // Browsing picks a file on disk, so the button needs the local scheme as well as a page that
    // may be changed.
    m_browse->Enable(writable && m_url.scheme == CUrlPageLogic::kLocal);
}

// An address already there is selected whole, so that typing replaces it. The start rule is
// applied in either case because filling the box by ChangeValue didn't report its text.
void CURLPage::OnFirstShow()
{
    if (!m_url.address.empty()) {
        m_address->SetFocus();
        m_address->SelectAll();
    }
    ApplyStartRule();
}

// The order matters. The logic object takes the scheme first, as the list, the address and the
// prefix are all read from it. The start rule comes after the refill so that it judges the new
// address, and the host is told last, when the page is up to date.
void CURLPage::OnScheme(int scheme)
{
    m_url.ChooseScheme(scheme);
    FillList();
    UpdateControls();
    ApplyStartRule();
    Host().SchemeSwitched();
}

// Cancelling leaves the address as it was. A chosen path is set without an event, hence the
// explicit call of the start rule.
void CURLPage::OnBrowse()
{
    wxFileDialog dialog(this, "Open", "", "", kHtmlFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_address->ChangeValue(dialog.GetPath());
    ApplyStartRule();
}

// Looks at the text in the box and not at m_url.address, which lags behind until TakeControls
// runs.
void CURLPage::ApplyStartRule()
{
    Host().EnableStart(!m_address->GetValue().IsEmpty());
}
