/*
 * Declares the settings page as a thin window over a logic object that it refers to but doesn't
 * own.
 */
#pragma once

// The "Settings" page's window: the scan's switches, the selection lists to parse, the
// number of connections and the Internet site root, bound to CSettingsPageLogic.

#include "ScanplanWxPage.h"
#include "SettingsPageLogic.h"

#include <vector>

class wxCheckBox;
class wxTextCtrl;

class CSettingsPage : public CScanplanWxPage {
public:
    // The enumerators convert to int without a cast, so they go straight into the control
    // constructors and FindWindow. Each value must stay unique on the page, or a search by id
    // could find the wrong control.
    enum ControlId : int {
        IDC_CHECK_EXTERNAL = 211,
        IDC_CASE_SENSITIVE = 210,
        IDC_HONOR_ROBOTS = 216,
        IDC_READ_IMAGE_DATA = 213,
        IDC_PARSE_ORPHANS = 219,
        IDC_PARSE_WORD = 220,
        IDC_PARSE_JSP = 284,
        IDC_CHECK_ACTION = 283,
        IDC_MANAGE_COOKIES = 285,
        IDC_PARSE_OPTION_VALUE = 294,
        IDC_SELECT_NAME = 42,
        IDC_SELECT_ONCHANGE = 43,
        IDC_CONNECTIONS = 212,
        IDC_SITE_ROOT = 214,
    };

    CSettingsPage(wxWindow* parent, CSettingsPageLogic& logic, IScanplanSheetHost& host);

protected:
    void FillControls() override;
    void TakeControls() override;
    void UpdateControls() override;
    void OnFirstShow() override;

private:
    // The second member names a bool of the class and holds no address, so it needs an object,
    // here m_settings, to reach a value.
    struct CheckBinding {
        wxCheckBox* box;
        bool CSettingsPageLogic::*value;
    };

    // Held by reference, so the logic object has to outlive the page.
    CSettingsPageLogic& m_settings;
    std::vector<CheckBinding> m_checks;
    std::vector<wxWindow*> m_selectionControls;
    wxTextCtrl* m_selectName = nullptr;
    wxTextCtrl* m_selectOnchange = nullptr;
    wxTextCtrl* m_connections = nullptr;
    wxTextCtrl* m_siteRoot = nullptr;
};
