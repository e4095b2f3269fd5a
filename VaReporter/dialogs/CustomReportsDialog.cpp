/*
 * Shows the custom reports of a CustomReportsModel and hands each button to it. The model reaches
 * the user through three callbacks given by the constructor: the Report Editor, a notice and a
 * question. When New, Edit or Remove answers true, FillList rebuilds the rows and drops the
 * choice, and ShowButtons greys the buttons that need a chosen report. View is the one action that
 * closes the dialog with wxID_OK.
 */
#include "CustomReportsDialog.h"

#include "ReportDialogIds.h"
#include "ReportEditorDialog.h"

#include "HelpPages.h"
#include "framework/MessageBoxRouter.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

}  // namespace

CCustomReportsDialog::CCustomReportsDialog(wxWindow* parent, CustomReportsRequest& request)
    : wxDialog(parent, IDD_CUSTOM_REPORTS, custom_reports_text::kCaption)
{
    using namespace platform::framework;
    // The customs, columns and report type pointers are dereferenced here, so none may be null.
    // The editor callback keeps this dialog as the parent, which holds because the dialog owns the
    // model.
    m_model = std::make_unique<CustomReportsModel>(
        *request.customs, *request.columns, *request.reportType, request.iniFile,
        [this](ReportEditorRequest& editor) { return RunReportEditorDialog(this, editor); },
        [](const std::string& text, const std::string& caption) { ShowMessageBox(text, caption, MB_ICONINFORMATION); },
        [](const std::string& text, const std::string& caption) {
            // Anything but IDOK counts as no, including the 0 a message-box handler gives when it
            // cannot show a window.
            return ShowMessageBox(text, caption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
        });

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* listColumn = new wxBoxSizer(wxVERTICAL);
    listColumn->Add(new wxStaticText(this, wxID_ANY, "Available reports"), wxSizerFlags().Border(wxBOTTOM, 4));
    m_list = new wxListCtrl(this, IDC_CUSTOM_REPORT_LIST, wxDefaultPosition, wxSize(320, 220),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    m_list->AppendColumn("Name", wxLIST_FORMAT_LEFT, 100);
    m_list->AppendColumn("Description", wxLIST_FORMAT_LEFT, 200);
    listColumn->Add(m_list, wxSizerFlags(1).Expand());
    row->Add(listColumn, wxSizerFlags(1).Expand().Border());

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->AddSpacer(18);
    buttons->Add(new wxButton(this, IDC_NEW_REPORT, "&New"), wxSizerFlags().Expand().Border(wxBOTTOM, 4));
    m_edit = new wxButton(this, IDC_EDIT_REPORT, "&Edit");
    buttons->Add(m_edit, wxSizerFlags().Expand().Border(wxBOTTOM, 4));
    m_remove = new wxButton(this, IDC_REMOVE_REPORT, "&Remove");
    buttons->Add(m_remove, wxSizerFlags().Expand().Border(wxBOTTOM, 12));
    // View carries wxID_OK, so it can serve as the default button and its result is the one
    // RunCustomReportsDialog turns into kOk.
    m_view = new wxButton(this, wxID_OK, "&View");
    buttons->Add(m_view, wxSizerFlags().Expand().Border(wxBOTTOM, 4));
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Close"), wxSizerFlags().Expand().Border(wxBOTTOM, 4));
    buttons->Add(new wxButton(this, IDC_REPORT_HELP, "&Help"), wxSizerFlags().Expand());
    row->Add(buttons, wxSizerFlags().Expand().Border(wxTOP | wxBOTTOM | wxRIGHT));
    SetSizerAndFit(row);
    m_view->SetDefault();
    // Has to follow the creation of the buttons, because FillList ends in ShowButtons, which uses
    // their pointers.
    FillList();
    CentreOnScreen();

    // Going from one row to another can send both a deselection and a selection. Each one rereads
    // the list, so their order does not matter.
    Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { OnSelectionChanged(); }, IDC_CUSTOM_REPORT_LIST);
    Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { OnSelectionChanged(); }, IDC_CUSTOM_REPORT_LIST);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNew(); }, IDC_NEW_REPORT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, IDC_EDIT_REPORT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, IDC_REMOVE_REPORT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnView(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenHelpPages(kCustomReportsHelpSection, GetTitle().utf8_string()); },
         IDC_REPORT_HELP);
}

// Rows are inserted in the model's order, so a row's position is the index that Select expects.
void CCustomReportsDialog::FillList()
{
    m_list->DeleteAllItems();
    long index = 0;
    for (const CustomReportsModel::Row& row : m_model->Rows()) {
        m_list->InsertItem(index, FromUtf8(row.name));
        m_list->SetItem(index, 1, FromUtf8(row.description));
        ++index;
    }
    // The rebuilt list has no chosen row; -1 tells the model so, and without it the buttons could
    // act on an index from before the change.
    m_model->Select(-1);
    ShowButtons();
}

void CCustomReportsDialog::ShowButtons()
{
    const bool chosen = m_model->actionsEnabled();
    m_edit->Enable(chosen);
    m_remove->Enable(chosen);
    m_view->Enable(chosen);
}

void CCustomReportsDialog::OnSelectionChanged()
{
    // The search starts before the first row and gives -1 when no row is selected, the same value
    // FillList uses for no choice.
    m_model->Select(static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)));
    ShowButtons();
}

void CCustomReportsDialog::OnNew()
{
    if (m_model->New())
        FillList();
}

void CCustomReportsDialog::OnEdit()
{
    if (m_model->Edit())
        FillList();
}

// When the model answers false, the rows and the current choice stay as they are.
void CCustomReportsDialog::OnRemove()
{
    if (m_model->Remove())
        FillList();
}

// The dialog stays open when the model declines to view.
void CCustomReportsDialog::OnView()
{
    if (m_model->View())
        EndModal(wxID_OK);
}

int RunCustomReportsDialog(wxWindow* parent, CustomReportsRequest& request)
{
    CCustomReportsDialog dialog(parent, request);
    return dialog.ShowModal() == wxID_OK ? ReportEditorModel::kOk : ReportEditorModel::kCancel;
}
