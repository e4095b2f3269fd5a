#pragma once

// The window of the dialog that records a site-comparison check (template 1201): two
// read-only fields with the baseline's and the comparison's start addresses, a Settings
// button beside each, Continue and Cancel. The buttons only forward to CCompareSitesDialog,
// which holds the rules.

#include "CompareSitesDialog.h"

#include <wx/dialog.h>

class wxTextCtrl;

class CWxCompareSitesDialog : public wxDialog {
public:
    enum ControlId : int {
        IDD_COMPARE_SITES = 1201,
        IDC_BASELINE_ADDRESS = 201,
        IDC_COMPARISON_ADDRESS = 202,
        IDC_BASELINE_SETTINGS = 204,
        IDC_COMPARISON_SETTINGS = 205,
    };

    CWxCompareSitesDialog(wxWindow* parent, CCompareSitesDialog& rules);

private:
    void OnSettings(CCompareSitesDialog::Side side);
    void OnContinue();

    CCompareSitesDialog& m_rules;
    wxTextCtrl* m_baselineAddress = nullptr;
    wxTextCtrl* m_comparisonAddress = nullptr;
};

// Shows the dialog modally (over the active window, if any) with the editor behind its
// Settings buttons; what the controller reads after it closed. Needs the wx application's
// main thread.
ComparedSitesChoice RunCompareSitesDialog(CCompareSitesDialog::Editor editor);
