#pragma once

// The Custom Reports dialog on wxWidgets: the list of custom reports with New, Edit,
// Remove and View over CustomReportsModel; New and Edit open the Report Editor over it.

#include "CustomReportsModel.h"

#include <wx/dialog.h>

#include <memory>

class wxButton;
class wxListCtrl;

class CCustomReportsDialog : public wxDialog {
public:
    // The request must outlive the dialog.
    CCustomReportsDialog(wxWindow* parent, CustomReportsRequest& request);

    CustomReportsModel& model() { return *m_model; }

    // The handlers of the controls, also driven by the tests.
    void OnSelectionChanged();
    void OnNew();
    void OnEdit();
    void OnRemove();
    void OnView();

private:
    void FillList();
    void ShowButtons();

    std::unique_ptr<CustomReportsModel> m_model;
    wxListCtrl* m_list = nullptr;
    wxButton* m_edit = nullptr;
    wxButton* m_remove = nullptr;
    wxButton* m_view = nullptr;
};

// Runs the Custom Reports dialog modally; kOk after View, kCancel after Close.
int RunCustomReportsDialog(wxWindow* parent, CustomReportsRequest& request);
