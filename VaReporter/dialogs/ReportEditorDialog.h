#pragma once

// The Report Editor on wxWidgets: the controls of ReportEditorModel, which holds the state
// and does the work. RunReportEditorDialog is what the reporter's other dialogs call.

#include "ReportEditorModel.h"

#include <wx/dialog.h>

#include <memory>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxTextCtrl;

class CReportEditorDialog : public wxDialog {
public:
    // The request must outlive the dialog; on wxID_OK it holds the edit.
    CReportEditorDialog(wxWindow* parent, ReportEditorRequest& request);

    ReportEditorModel& model() { return *m_model; }

    // The handlers of the controls, also driven by the tests.
    void OnListFocus(ReportEditorModel::Focus focus);
    void OnListSelection(ReportEditorModel::Focus list);
    void OnMoveFields();
    void OnUp();
    void OnDown();
    void OnResetDefaults();
    void OnBaseReport();
    void OnAddMetaTag();
    void OnRemoveMetaTag();
    void OnOk();
    void OnCancel();

private:
    void TakeValues();
    void TakeSelections();
    // Shows the model: lists, their chosen entries, texts and the controls' states.
    void ShowModel();
    void ShowLists();

    std::unique_ptr<ReportEditorModel> m_model;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_description = nullptr;
    wxChoice* m_baseReport = nullptr;
    wxCheckBox* m_alsoHtml = nullptr;
    wxListBox* m_available = nullptr;
    wxListBox* m_selected = nullptr;
    wxButton* m_move = nullptr;
    wxButton* m_up = nullptr;
    wxButton* m_down = nullptr;
    wxTextCtrl* m_metaTag = nullptr;
};

// Runs the Report Editor modally over the parent (none: centred on the screen);
// ReportEditorModel::kOk when the request received the edit, else kCancel.
int RunReportEditorDialog(wxWindow* parent, ReportEditorRequest& request);
