#pragma once

// The monitor's preferences: the failure sound, high priority of mail notices and the start
// at login. Nothing changes until OK passes every check; Cancel changes nothing.

#include "Preferences.h"

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

class CPreferencesDialog : public wxDialog {
public:
    // programPath: the program the autostart entry starts.
    CPreferencesDialog(wxWindow* parent, std::string programPath);

    // What the controls hold now.
    MonitorPreferenceChoice Choice() const;
    // OK: stores the choice and ends the dialog, or shows why not and stays.
    bool Save();
    // Shows a refusal; a test replaces it.
    std::function<void(const std::string&)> m_show;

    wxCheckBox* PlaySound() const { return m_playSound; }
    wxRadioButton* UseDefault() const { return m_useDefault; }
    wxRadioButton* UseThis() const { return m_useThis; }
    wxTextCtrl* SoundPath() const { return m_path; }
    wxButton* Browse() const { return m_browse; }
    wxCheckBox* HighPriority() const { return m_highPriority; }
    wxCheckBox* StartAtLogin() const { return m_startAtLogin; }
    void UpdateEnabling();

private:
    std::string m_programPath;
    wxCheckBox* m_playSound = nullptr;
    wxRadioButton* m_useDefault = nullptr;
    wxRadioButton* m_useThis = nullptr;
    wxTextCtrl* m_path = nullptr;
    wxButton* m_browse = nullptr;
    wxCheckBox* m_highPriority = nullptr;
    wxCheckBox* m_startAtLogin = nullptr;
};
