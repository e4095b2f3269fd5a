#pragma once

// The Dial-Up Connection dialog: whether events wait for a connection brought up first, and
// which one (a connection nmcli lists, or a typed name) with its user, password and domain.
// OK stores the settings (the password in its scrambled form); Cancel changes nothing.

#include "DialupDialogLogic.h"

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

class wxCheckBox;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

class CDialupDialog : public wxDialog {
public:
    // listProblem: why no connections are listed (shown under the list), or empty.
    CDialupDialog(wxWindow* parent, const DialupSettings& settings, std::vector<std::string> connections,
                  const std::string& listProblem);

    // OK: stores the settings and ends the dialog; false, showing why, when they cannot be
    // stored.
    bool Save();
    // The check-box rule, also run on every click of the box and change of the connection.
    void ApplyCheckRule();
    // A connection was chosen in the list.
    void OnConnectionChosen();
    // Shows a failure; a test replaces it.
    std::function<void(const std::string&)> m_show;

    wxCheckBox* UseBox() const { return m_use; }
    wxComboBox* ConnectionBox() const { return m_connection; }
    wxTextCtrl* UserField() const { return m_user; }
    wxTextCtrl* PasswordField() const { return m_password; }
    wxTextCtrl* DomainField() const { return m_domain; }

private:
    DialupDialogLogic::Credentials Typed() const;

    DialupDialogLogic m_logic;
    wxCheckBox* m_use = nullptr;
    wxComboBox* m_connection = nullptr;
    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_domain = nullptr;
    std::vector<wxWindow*> m_details;
};
