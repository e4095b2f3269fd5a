#pragma once

// The HTML Reports dialog: the report folder, which problem reports to make, the problems
// per page, and "Customize Selected Reports" to edit the columns of the ticked reports in the
// Report Editor. The fields' logic is HtmlReportsDialogModel's; the options record changes
// only at OK.

#include "HtmlReportsDialogModel.h"

#include <wx/dialog.h>

#include <array>

class wxCheckBox;
class wxTextCtrl;

class CHtmlReportsDialog : public wxDialog {
public:
    // Without an editor, "Customize Selected Reports" shows the Report Editor over the dialog.
    CHtmlReportsDialog(wxWindow* parent, HTMLReportOptions& options, bool httpSite, ColumnInfoArray& columns,
                       HtmlReportsDialogModel::ReportEditor editor = {});

    // The help section of the dialog in the help pages.
    static constexpr const char* kHelpSection = "html-reports";

private:
    void TakeValues();
    void ShowValues();
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnCustomize(wxCommandEvent& event);

    HtmlReportsDialogModel m_model;
    HtmlReportsDialogModel::ReportEditor m_editor;
    wxTextCtrl* m_folder = nullptr;
    std::array<wxCheckBox*, HtmlReportsDialogModel::kReports> m_reports{};
    wxTextCtrl* m_problems = nullptr;
};
