/*
 * Lets the user edit the dial-up settings. The controls hold what is typed, while m_logic supplies
 * the first values, decides whether the box may be ticked and finds the credentials that belong to
 * a connection. The handlers pass the contents of the controls to it and write its answers back.
 * Nothing is stored until Save runs.
 */
#include "CDialupDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kUseDialupBox = 5527;
constexpr int kConnectionList = 5459;
constexpr int kUserEdit = 48;
constexpr int kPasswordEdit = 5662;
constexpr int kDomainEdit = 5602;

} // namespace

CDialupDialog::CDialupDialog(wxWindow* parent, const DialupSettings& settings, std::vector<std::string> connections,
                             const std::string& listProblem)
    : wxDialog(parent, wxID_ANY, "Dial-Up Connection"), m_logic(settings, std::move(connections))
{
    m_use = new wxCheckBox(this, kUseDialupBox, "&Start dial-up connection before accessing Internet");
    wxArrayString names;
    // The names are read from m_logic because the constructor's parameter has been moved into it
    // and no longer holds them.
    for (const std::string& name : m_logic.Connections())
        names.Add(wxString::FromUTF8(name));
    // A drop-down of this style also takes a typed name. It sorts its entries, so positions in it
    // need not match those in m_logic; a choice is therefore looked up by its text.
    m_connection = new wxComboBox(this, kConnectionList, wxString::FromUTF8(m_logic.InitialConnection()),
                                  wxDefaultPosition, wxSize(260, -1), names, wxCB_DROPDOWN | wxCB_SORT);
    m_user = new wxTextCtrl(this, kUserEdit, wxString::FromUTF8(settings.userName));
    m_password = new wxTextCtrl(this, kPasswordEdit, wxString::FromUTF8(settings.password), wxDefaultPosition,
                                wxDefaultSize, wxTE_PASSWORD);
    m_domain = new wxTextCtrl(this, kDomainEdit, wxString::FromUTF8(settings.domain));

    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    const std::pair<const char*, wxWindow*> rows[] = {
        {"&Connection:", m_connection}, {"&User name:", m_user}, {"&Password:", m_password}, {"&Domain:", m_domain}};
    for (const auto& [label, control] : rows) {
        auto* text = new wxStaticText(this, wxID_ANY, label);
        grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
        // Label and field are both kept, so that they are greyed together; the four rows give
        // eight entries.
        m_details.push_back(text);
        m_details.push_back(control);
    }
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(m_use, 0, wxALL, 10);
    all->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 24);
    if (!listProblem.empty()) {
        auto* note = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(listProblem + "; type the connection's name."));
        all->Add(note, 0, wxLEFT | wxRIGHT | wxTOP, 24);
    }
    all->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(all);

    m_use->SetValue(m_logic.InitialChecked());
    m_use->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ApplyCheckRule(); });
    m_connection->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnConnectionChosen(); });
    m_connection->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ApplyCheckRule(); });
    // The event is not skipped, so the default OK handling of wxDialog does not close the dialog;
    // a failed Save leaves it open with the entries intact.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Save(); }, wxID_OK);
    // Sets the first enabled state of the fields, since setting the box from code sends no event.
    ApplyCheckRule();
}

DialupDialogLogic::Credentials CDialupDialog::Typed() const
{
    return {m_user->GetValue().utf8_string(), m_password->GetValue().utf8_string(), m_domain->GetValue().utf8_string()};
}

void CDialupDialog::ApplyCheckRule()
{
    // Unticks the box first, so that the loop below follows the corrected state and not the one
    // clicked.
    if (m_use->GetValue() && !m_logic.CanCheck(m_connection->GetValue().utf8_string()))
        m_use->SetValue(false);
    for (wxWindow* control : m_details)
        control->Enable(m_use->GetValue());
}

void CDialupDialog::OnConnectionChosen()
{
    // Typed() hands over the present contents of the fields along with the chosen name, and the
    // answer replaces all three.
    const DialupDialogLogic::Credentials shown =
        m_logic.CredentialsFor(m_connection->GetStringSelection().utf8_string(), Typed());
    // ChangeValue, unlike SetValue, sends no text event.
    m_user->ChangeValue(wxString::FromUTF8(shown.user));
    m_password->ChangeValue(wxString::FromUTF8(shown.password));
    m_domain->ChangeValue(wxString::FromUTF8(shown.domain));
    ApplyCheckRule();
}

bool CDialupDialog::Save()
{
    const DialupSettings result = m_logic.Result(m_use->GetValue(), m_connection->GetValue().utf8_string(), Typed());
    if (!result.Write()) {
        const std::string message = "The dial-up settings could not be stored.";
        if (m_show)
            m_show(message);
        else
            wxMessageBox(message, "Dial-Up Connection", wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    // EndModal is valid only while the dialog runs modally; when Save is called on one that does
    // not, the settings are stored and true is returned.
    if (IsModal())
        EndModal(wxID_OK);
    return true;
}
