/*
 * Fills the form from the stored preferences, keeps the dependent controls in step while the user
 * clicks, and stores the result on OK. The controls themselves hold the edited values: Choice
 * reads them back, and Save hands that reading to SavePreferences. An empty answer from there ends
 * a modal run, while a text is shown as the refusal and leaves the dialog open.
 */
#include "CPreferencesDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

CPreferencesDialog::CPreferencesDialog(wxWindow* parent, std::string programPath)
    : wxDialog(parent, wxID_ANY, "Preferences"), m_programPath(std::move(programPath))
{
    const MonitorPreferenceChoice stored = MonitorPreferenceChoice::Load();
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "When an event fails");
    wxWindow* box = group->GetStaticBox();
    m_playSound = new wxCheckBox(box, wxID_ANY, "Play &sound");
    // wxRB_GROUP starts a new radio group and the next button joins it, so choosing one of the two
    // clears the other.
    m_useDefault = new wxRadioButton(box, wxID_ANY, "Use the &default sound", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_useThis = new wxRadioButton(box, wxID_ANY, "Use &this sound");
    m_path = new wxTextCtrl(box, wxID_ANY, wxString::FromUTF8(stored.soundPath), wxDefaultPosition, wxSize(260, -1));
    m_browse = new wxButton(box, wxID_ANY, "B&rowse...");
    m_highPriority = new wxCheckBox(box, wxID_ANY,
                                    "Send an &e-mail message with high priority\n(the option is only available if you "
                                    "use SMTP)");
    m_startAtLogin = new wxCheckBox(this, wxID_ANY, "Launch VARLO &Pellorin at system startup");

    m_playSound->SetValue(stored.playSound);
    (stored.playDefault ? m_useDefault : m_useThis)->SetValue(true);
    m_highPriority->SetValue(stored.highPriority);
    m_startAtLogin->SetValue(stored.startAtLogin);
    // Without a path for the autostart entry the box cannot be used. Its tick may still show the
    // stored value, so Choice looks at the enabling as well.
    m_startAtLogin->Enable(!AutostartEntryPath().empty());
    // These three controls decide what UpdateEnabling computes. A check box and a radio button
    // send different event types, hence the choice per control.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_playSound, m_useDefault, m_useThis})
        control->Bind(control == m_playSound ? wxEVT_CHECKBOX : wxEVT_RADIOBUTTON,
                      [this](wxCommandEvent&) { UpdateEnabling(); });
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxFileDialog choose(this, "Choose a sound", {}, {}, "Sounds (*.wav)|*.wav",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (choose.ShowModal() == wxID_OK)
            m_path->SetValue(choose.GetPath());
    });

    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    pathRow->Add(m_path, 1, wxRIGHT, 6);
    pathRow->Add(m_browse);
    group->Add(m_playSound, 0, wxALL, 4);
    group->Add(m_useDefault, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    group->Add(m_useThis, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    group->Add(pathRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    group->Add(m_highPriority, 0, wxALL, 4);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(group, 0, wxEXPAND | wxALL, 8);
    all->Add(m_startAtLogin, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    all->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(all);
    // The event is not skipped, so the toolkit's own OK handling does not close the dialog after a
    // refusal. Cancel keeps its default handling and passes by Save.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Save(); }, wxID_OK);
    // SetValue sends no event, so the first state has to be computed here.
    UpdateEnabling();
}

void CPreferencesDialog::UpdateEnabling()
{
    const bool play = m_playSound->GetValue();
    m_useDefault->Enable(play);
    m_useThis->Enable(play);
    // The path needs both conditions: with the sound off, a ticked "Use this sound" still leaves
    // the path and the browse button disabled.
    const bool file = play && m_useThis->GetValue();
    m_path->Enable(file);
    m_browse->Enable(file);
}

MonitorPreferenceChoice CPreferencesDialog::Choice() const
{
    MonitorPreferenceChoice choice;
    choice.playSound = m_playSound->GetValue();
    choice.playDefault = m_useDefault->GetValue();
    choice.soundPath = m_path->GetValue().utf8_string();
    choice.highPriority = m_highPriority->GetValue();
    choice.startAtLogin = m_startAtLogin->IsEnabled() && m_startAtLogin->GetValue();
    return choice;
}

bool CPreferencesDialog::Save()
{
    const std::string refusal = SavePreferences(Choice(), m_programPath);
    if (!refusal.empty()) {
        if (m_show)
            m_show(refusal);
        else
            wxMessageBox(wxString::FromUTF8(refusal), "Preferences", wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    // EndModal is valid only during a modal run; otherwise the return value alone reports success.
    if (IsModal())
        EndModal(wxID_OK);
    return true;
}
