/*
 * Builds the page out of wx controls and moves values between them and the logic object that
 * m_settings refers to. The constructor enters each check box in m_checks with the bool it edits,
 * and FillControls and TakeControls walk that table in opposite directions. The logic object
 * decides what is enabled: UpdateControls and OnFirstShow ask it and pass the answers on. They
 * look at its values and not at the controls, so an edit counts only after TakeControls has run.
 */
#include "CSettingsPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

// wxString::FromUTF8 gives an empty string for bytes that are not valid UTF-8, so such a value
// shows as an empty field.
wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

}  // namespace

// The controls are created with new and never deleted here: wx destroys child windows with their
// parent, and SetSizer hands the sizers to the page.
CSettingsPage::CSettingsPage(wxWindow* parent, CSettingsPageLogic& logic, IScanplanSheetHost& host)
    : CScanplanWxPage(parent, logic, host), m_settings(logic)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* checks = new wxGridSizer(2, wxSize(FromDIP(12), FromDIP(3)));
    // A new switch needs one call here and no change in FillControls or TakeControls, since both
    // go through m_checks. The grid has two columns and fills row by row, so the order of the
    // calls is the order on screen: the first two calls make the top row, the third starts the
    // next one.
    const auto addCheck = [&](int id, const char* label, bool CSettingsPageLogic::*value) {
        auto* box = new wxCheckBox(this, id, label);
        checks->Add(box);
        m_checks.push_back({box, value});
        return box;
    };
    addCheck(IDC_CHECK_EXTERNAL, "Check e&xternal links", &CSettingsPageLogic::checkExternalLinks);
    addCheck(IDC_CASE_SENSITIVE, "&Case sensitive", &CSettingsPageLogic::caseSensitive);
    addCheck(IDC_HONOR_ROBOTS, "Honor robo&ts.txt file", &CSettingsPageLogic::honorRobots);
    addCheck(IDC_READ_IMAGE_DATA, "Re&ad image data", &CSettingsPageLogic::readImageData);
    addCheck(IDC_PARSE_ORPHANS, "Parse &orphans", &CSettingsPageLogic::parseOrphans);
    addCheck(IDC_PARSE_WORD, "Parse &Word documents", &CSettingsPageLogic::parseWordDocs);
    addCheck(IDC_PARSE_JSP, "Parse &JavaServer Pages", &CSettingsPageLogic::parseJsp);
    addCheck(IDC_CHECK_ACTION, "Check form Action attrib&ute", &CSettingsPageLogic::checkFormAction);
    addCheck(IDC_MANAGE_COOKIES, "Mana&ge cookies", &CSettingsPageLogic::manageCookies);
    // This box is kept apart from the others because it gets a click handler at the end of the
    // constructor.
    wxCheckBox* optionValue =
        addCheck(IDC_PARSE_OPTION_VALUE, "Parse Option &Value attribute", &CSettingsPageLogic::parseOptionValue);
    top->Add(checks, 0, wxEXPAND | wxALL, 6);

    auto* selection = new wxBoxSizer(wxVERTICAL);
    auto* explanation = new wxStaticText(
        this, 296,
        "Identify the selection list to parse by specifying the value of either or both of the \"name\" and "
        "\"onchange\" attributes.  All selection lists will be parsed if neither is specified.");
    // Wrap breaks the text into lines at the given width in pixels; FromDIP scales the 520 to the
    // resolution of the display.
    explanation->Wrap(FromDIP(520));
    selection->Add(explanation, 0, wxBOTTOM, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* nameLabel = new wxStaticText(this, 297, "<select &name=\"");
    m_selectName = new wxTextCtrl(this, IDC_SELECT_NAME, "", wxDefaultPosition, wxSize(FromDIP(120), -1));
    auto* nameEnd = new wxStaticText(this, 298, "\"");
    auto* onchangeLabel = new wxStaticText(this, 299, "onc&hange=\"");
    m_selectOnchange = new wxTextCtrl(this, IDC_SELECT_ONCHANGE, "", wxDefaultPosition, wxSize(FromDIP(160), -1));
    auto* onchangeEnd = new wxStaticText(this, 300, "\">");
    // The element type is spelled out because the list mixes label and text field pointers, from
    // which the compiler can't deduce a common type. The order is the reading order of the tag
    // that the row imitates.
    for (wxWindow* control : std::initializer_list<wxWindow*>{nameLabel, m_selectName, nameEnd, onchangeLabel,
                                                               m_selectOnchange, onchangeEnd})
        row->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    selection->Add(row);
    top->Add(selection, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    // The labels and the explanation are listed with the two fields so that all seven grey out and
    // come back together.
    m_selectionControls = {m_selectName, m_selectOnchange, explanation, nameLabel, nameEnd, onchangeLabel, onchangeEnd};

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(new wxStaticText(this, wxID_ANY, "Number of connections (1 - &9):"), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    // The number travels as text in both directions, so an empty field reaches the logic object as
    // an empty string and not as zero.
    m_connections = new wxTextCtrl(this, IDC_CONNECTIONS, "", wxDefaultPosition, wxSize(FromDIP(40), -1), 0,
                                   wxTextValidator(wxFILTER_DIGITS));
    lower->Add(m_connections, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    auto* rootBox = new wxStaticBoxSizer(wxVERTICAL, this, "&Internet site root");
    // The field is a child of the static box and not of the page, as wx wants for controls laid
    // out inside a wxStaticBoxSizer.
    m_siteRoot = new wxTextCtrl(rootBox->GetStaticBox(), IDC_SITE_ROOT, "");
    rootBox->Add(m_siteRoot, 0, wxEXPAND | wxALL, 4);
    lower->Add(rootBox, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(lower, 0, wxEXPAND | wxALL, 6);

    top->AddStretchSpacer();
    top->Add(MakeHelpButton(), 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizer(top);

    // Clicking the check runs the exchange with its checks, which enables the list fields.
    optionValue->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Leave(); });
}

// Neither SetValue on a check box nor ChangeValue on a text field sends an event, so filling the
// page doesn't set off the click handler bound in the constructor.
void CSettingsPage::FillControls()
{
    // The dot binds tighter than the pointer-to-member operator, so check.value is read first and
    // then picks the bool inside m_settings.
    for (const CheckBinding& check : m_checks)
        check.box->SetValue(m_settings.*check.value);
    m_selectName->ChangeValue(FromUtf8(m_settings.selectName));
    m_selectOnchange->ChangeValue(FromUtf8(m_settings.selectOnchange));
    m_connections->ChangeValue(FromUtf8(m_settings.connections));
    m_siteRoot->ChangeValue(FromUtf8(m_settings.siteRoot));
}

// The reverse of FillControls. Disabled controls are read as well, so what they show is written
// back along with the rest.
void CSettingsPage::TakeControls()
{
    for (const CheckBinding& check : m_checks)
        m_settings.*check.value = check.box->GetValue();
    m_settings.selectName = m_selectName->GetValue().utf8_string();
    m_settings.selectOnchange = m_selectOnchange->GetValue().utf8_string();
    m_settings.connections = m_connections->GetValue().utf8_string();
    m_settings.siteRoot = m_siteRoot->GetValue().utf8_string();
}

// FindWindow searches this page's children by id and gives null when no window has it. A check box
// dropped from the constructor must therefore lose its line here or in OnFirstShow too.
void CSettingsPage::UpdateControls()
{
    m_siteRoot->Enable(m_settings.SiteRootEnabled());
    FindWindow(IDC_HONOR_ROBOTS)->Enable(m_settings.HonorRobotsEnabled());
    FindWindow(IDC_PARSE_ORPHANS)->Enable(m_settings.ParseOrphansEnabled());
    FindWindow(IDC_PARSE_WORD)->Enable(m_settings.WordProcessorInstalled());
    for (wxWindow* control : m_selectionControls)
        control->Enable(m_settings.SelectionFieldsEnabled());
}

// UpdateControls doesn't touch these two boxes, so the state they get here stays whatever is
// changed on the page afterwards.
void CSettingsPage::OnFirstShow()
{
    FindWindow(IDC_MANAGE_COOKIES)->Enable(m_settings.ManageCookiesEnabled());
    FindWindow(IDC_PARSE_JSP)->Enable(m_settings.ParseJspEnabled());
}
