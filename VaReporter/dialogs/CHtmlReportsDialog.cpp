/*
 * Connects the dialog's controls to an HtmlReportsDialogModel, which keeps the values and takes
 * the decisions. ShowValues copies the model into the controls once, at the end of building; from
 * then on TakeValues copies the other way at the start of OK, Browse and Customize, so the model
 * works on what is on the screen. Cancel and closing the window skip that copy and let the model
 * undo its changes. The dialog ends with wxID_OK only when the model's Ok names no refused field.
 */
#include "CHtmlReportsDialog.h"

#include "HelpPages.h"
#include "HtmlReportsDialogIds.h"
#include "ReportEditorDialog.h"
#include "Reporter.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

// The length is passed along, so the text need not end at the first null character.
wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// Ties a model report to its check box. The report value is also the index into m_reports, so each
// of the kReports values needs a row: TakeValues and ShowValues use every slot, and one without a
// row would stay a null pointer.
struct ReportBox {
    HtmlReportsDialogModel::Report report;
    int id;
    const char* label;
};
// The check boxes in the order the dialog shows them.
constexpr ReportBox kReportBoxes[] = {
    {HtmlReportsDialogModel::BrokenLinks, IDC_HTML_BROKEN_LINKS, "Broken &links"},
    {HtmlReportsDialogModel::PagesWithBrokenLinks, IDC_HTML_PAGES_WITH_BROKEN_LINKS, "Pages with b&roken links"},
    {HtmlReportsDialogModel::FailedVettics, IDC_HTML_FAILED_VETTICS, "&Failed Vettics"},
    {HtmlReportsDialogModel::SlowPages, IDC_HTML_SLOW_PAGES, "&Slow downloading pages"},
    {HtmlReportsDialogModel::MovedPages, IDC_HTML_MOVED_PAGES, "Permanently &moved pages"},
    {HtmlReportsDialogModel::Orphans, IDC_HTML_ORPHANS, "&Orphans"},
};

}  // namespace

// The model works on the caller's options and columns until OK or Cancel, so both must outlive the
// dialog.
CHtmlReportsDialog::CHtmlReportsDialog(wxWindow* parent, HTMLReportOptions& options, bool httpSite,
                                       ColumnInfoArray& columns, HtmlReportsDialogModel::ReportEditor editor)
    : wxDialog(parent, IDD_HTML_REPORTS, HtmlReportsDialogModel::kCaption),
      m_model(options, httpSite, columns),
      m_editor(std::move(editor))
{
    // The Report Editor over this dialog, on the table of one HTML report.
    if (!m_editor)
        m_editor = [this](ColumnInfoArray& table, int reportType) {
            // The table is edited in place through its pointer. The report type points at this
            // lambda's own parameter, so a type written by the editor ends with the call and does
            // not reach the model.
            ReportEditorRequest request;
            request.columns = &table;
            request.reportType = &reportType;
            request.mode = ReportEditorMode::Edit;
            request.iniFile = CReporter::GetIniFileName();
            return RunReportEditorDialog(this, request) == ReportEditorModel::kOk;
        };
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    folderRow->Add(new wxStaticText(this, wxID_ANY, "&Path:"), wxSizerFlags().CentreVertical().Border(wxRIGHT));
    m_folder = new wxTextCtrl(this, IDC_HTML_REPORTS_FOLDER, wxEmptyString, wxDefaultPosition, wxSize(420, -1));
    folderRow->Add(m_folder, wxSizerFlags(1).CentreVertical().Border(wxRIGHT));
    folderRow->Add(new wxButton(this, IDC_HTML_REPORTS_BROWSE, "&Browse..."), wxSizerFlags().CentreVertical());
    column->Add(folderRow, wxSizerFlags().Expand().Border());

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Reports to generate");
    auto* boxes = new wxGridSizer(2, wxSize(16, 6));
    for (const ReportBox& box : kReportBoxes) {
        // The slot comes from the report value and not from the loop position, so rows can be
        // reordered on screen without mixing up the reports.
        m_reports[box.report] = new wxCheckBox(group->GetStaticBox(), box.id, box.label);
        boxes->Add(m_reports[box.report]);
    }
    group->Add(boxes, wxSizerFlags().Expand().Border());
    group->Add(new wxButton(group->GetStaticBox(), IDC_HTML_CUSTOMIZE, "&Customize Selected Reports"),
               wxSizerFlags().Right().Border());
    column->Add(group, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT));

    auto* problemsRow = new wxBoxSizer(wxHORIZONTAL);
    problemsRow->Add(new wxStaticText(this, wxID_ANY, "Problems per page in &HTML reports:"),
                     wxSizerFlags().CentreVertical().Border(wxRIGHT));
    // The validator filters what is typed, but the field can still be empty, so the value goes to
    // the model as text and is judged there at OK.
    m_problems = new wxTextCtrl(this, IDC_HTML_PROBLEMS_PER_PAGE, wxEmptyString, wxDefaultPosition, wxSize(70, -1), 0,
                                wxTextValidator(wxFILTER_DIGITS));
    m_problems->SetMaxLength(HtmlReportsDialogModel::kMaxProblemsDigits);
    problemsRow->Add(m_problems, wxSizerFlags().CentreVertical());
    column->Add(problemsRow, wxSizerFlags().Border());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, wxSizerFlags().Border(wxRIGHT));
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), wxSizerFlags().Border(wxRIGHT));
    buttons->Add(new wxButton(this, IDC_HTML_REPORTS_HELP, "&Help"));
    column->Add(buttons, wxSizerFlags().Expand().Border());
    SetSizerAndFit(column);
    ok->SetDefault();
    CentreOnScreen();

    ShowValues();
    // The button handlers do not skip their events, so wxDialog's own handling of OK and Cancel
    // does not run; otherwise OK would close the dialog even with a refused field.
    Bind(wxEVT_BUTTON, &CHtmlReportsDialog::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CHtmlReportsDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &CHtmlReportsDialog::OnBrowse, this, IDC_HTML_REPORTS_BROWSE);
    Bind(wxEVT_BUTTON, &CHtmlReportsDialog::OnCustomize, this, IDC_HTML_CUSTOMIZE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenHelpPages(kHelpSection, GetTitle().utf8_string()); },
         IDC_HTML_REPORTS_HELP);
    // Closing the window is a Cancel as well: the column table goes back.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        m_model.Cancel();
        EndModal(wxID_CANCEL);
    });
}

// Boxes that are greyed out are read too, so their ticks survive in the model.
void CHtmlReportsDialog::TakeValues()
{
    m_model.folder = m_folder->GetValue().utf8_string();
    for (int report = 0; report < HtmlReportsDialogModel::kReports; ++report)
        m_model.checked[report] = m_reports[report]->GetValue();
    m_model.problemsPerPage = m_problems->GetValue().utf8_string();
}

// Must run after the controls exist. ChangeValue, unlike SetValue, sends no text event.
void CHtmlReportsDialog::ShowValues()
{
    m_folder->ChangeValue(FromUtf8(m_model.folder));
    for (int report = 0; report < HtmlReportsDialogModel::kReports; ++report) {
        m_reports[report]->SetValue(m_model.checked[report]);
        m_reports[report]->Enable(m_model.enabled[report]);
    }
    m_problems->ChangeValue(FromUtf8(m_model.problemsPerPage));
}

void CHtmlReportsDialog::OnOk(wxCommandEvent&)
{
    TakeValues();
    const HtmlReportsDialogModel::Field refused = m_model.Ok();
    // The tidied folder shows whatever the checks said.
    m_folder->ChangeValue(FromUtf8(m_model.folder));
    // A refused field gets the focus and the dialog stays open. The number is also selected whole,
    // so typing replaces it.
    switch (refused) {
    case HtmlReportsDialogModel::Field::None:
        EndModal(wxID_OK);
        return;
    case HtmlReportsDialogModel::Field::Folder:
        m_folder->SetFocus();
        return;
    case HtmlReportsDialogModel::Field::ProblemsPerPage:
        m_problems->SetFocus();
        m_problems->SelectAll();
        return;
    }
}

// Without TakeValues, what was typed since the last Browse or Customize never reaches the model.
void CHtmlReportsDialog::OnCancel(wxCommandEvent&)
{
    m_model.Cancel();
    EndModal(wxID_CANCEL);
}

// The typed folder goes to the model before browsing; when Browse answers false the field keeps
// its text.
void CHtmlReportsDialog::OnBrowse(wxCommandEvent&)
{
    TakeValues();
    if (m_model.Browse())
        m_folder->ChangeValue(FromUtf8(m_model.folder));
}

// The ticks must be read first, since the model edits the reports that are ticked in its own copy.
// Nothing is shown again afterwards, because the columns have no control in this dialog.
void CHtmlReportsDialog::OnCustomize(wxCommandEvent&)
{
    TakeValues();
    m_model.CustomizeSelectedReports(m_editor);
}
