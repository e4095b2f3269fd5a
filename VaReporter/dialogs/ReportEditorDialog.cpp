/*
 * Mirrors a ReportEditorModel in wx controls. Most handlers follow one pattern: copy the controls
 * into the model, call one model operation, then redraw with ShowModel; without the first step the
 * redraw would wipe out what the user had typed. The model also tracks which of the two lists has
 * the focus, and the single button between them selects or deselects fields accordingly. OK closes
 * the dialog only if the model accepts the edit, while Cancel and closing the window both go
 * through the model's Cancel.
 */
#include "ReportEditorDialog.h"

#include "ReportDialogIds.h"

#include "HelpPages.h"
#include "framework/MessageBoxRouter.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr const char* kMetaTagNote =
    "Enter the names of meta tags you want to include in the report. The names appear as new fields in the "
    "\"Available fields\" list above.  The report will display the values of the meta tags when you select these "
    "fields.";

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// The lists allow several chosen rows, so the single-row GetSelection does not fit here. No chosen
// row gives an empty vector.
std::vector<int> ChosenEntries(const wxListBox* list)
{
    wxArrayInt chosen;
    list->GetSelections(chosen);
    return std::vector<int>(chosen.begin(), chosen.end());
}

}  // namespace

// Builds the model first, because the base reports, caption and enabled states that follow are
// read from it. The handlers are bound last, once the controls show the model.
CReportEditorDialog::CReportEditorDialog(wxWindow* parent, ReportEditorRequest& request)
    : wxDialog(parent, IDD_REPORT_EDITOR, "Report Editor")
{
    m_model = std::make_unique<ReportEditorModel>(request, [this](const std::string& text, const std::string& caption) {
        platform::framework::ShowMessageBox(text, caption, platform::framework::MB_ICONINFORMATION);
    });

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* definition = new wxFlexGridSizer(2, wxSize(8, 6));
    definition->AddGrowableCol(1);
    definition->Add(new wxStaticText(this, wxID_ANY, "Report &name:"), wxSizerFlags().CentreVertical());
    m_name = new wxTextCtrl(this, IDC_REPORT_NAME, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    definition->Add(m_name, wxSizerFlags().Expand());
    definition->Add(new wxStaticText(this, wxID_ANY, "&Description:"), wxSizerFlags().CentreVertical());
    m_description = new wxTextCtrl(this, IDC_REPORT_DESCRIPTION);
    definition->Add(m_description, wxSizerFlags().Expand());
    definition->Add(new wxStaticText(this, wxID_ANY, "&Base report:"), wxSizerFlags().CentreVertical());
    // The entries keep the order of baseReports, so the position in the drop-down is the base
    // index that ShowModel sets and OnBaseReport passes on.
    wxArrayString bases;
    for (const std::string& text : m_model->baseReports())
        bases.Add(FromUtf8(text));
    m_baseReport = new wxChoice(this, IDC_BASE_REPORT, wxDefaultPosition, wxDefaultSize, bases);
    definition->Add(m_baseReport, wxSizerFlags().Expand());
    // Fills the label column of this row, so the check box lands in the second column under the
    // fields.
    definition->AddSpacer(0);
    m_alsoHtml = new wxCheckBox(this, IDC_ALSO_HTML, "Also apply to H&TML report");
    definition->Add(m_alsoHtml);
    column->Add(definition, wxSizerFlags().Expand().Border());

    auto* fields = new wxBoxSizer(wxHORIZONTAL);
    const wxSize listSize(200, 240);
    auto* availableColumn = new wxBoxSizer(wxVERTICAL);
    availableColumn->Add(new wxStaticText(this, wxID_ANY, "A&vailable fields"));
    m_available = new wxListBox(this, IDC_AVAILABLE_FIELDS, wxDefaultPosition, listSize, 0, nullptr, wxLB_EXTENDED);
    availableColumn->Add(m_available, wxSizerFlags(1).Expand());
    fields->Add(availableColumn, wxSizerFlags(1).Expand());
    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->AddStretchSpacer();
    // The label follows the focused list: "Se&lect >>" for the available fields, "<< Dese&lect"
    // for the selected ones. ShowModel and OnListFocus replace it later.
    m_move = new wxButton(this, IDC_MOVE_FIELDS, FromUtf8(report_editor_text::kSelect));
    middle->Add(m_move, wxSizerFlags().Expand().Border(wxBOTTOM));
    middle->Add(new wxButton(this, IDC_RESET_DEFAULTS, "&Reset Defaults"), wxSizerFlags().Expand());
    middle->AddStretchSpacer();
    fields->Add(middle, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT));
    auto* selectedColumn = new wxBoxSizer(wxVERTICAL);
    selectedColumn->Add(new wxStaticText(this, wxID_ANY, "&Selected fields"));
    m_selected = new wxListBox(this, IDC_SELECTED_FIELDS, wxDefaultPosition, listSize, 0, nullptr, wxLB_EXTENDED);
    selectedColumn->Add(m_selected, wxSizerFlags(1).Expand());
    fields->Add(selectedColumn, wxSizerFlags(1).Expand());
    auto* order = new wxBoxSizer(wxVERTICAL);
    order->AddStretchSpacer();
    m_up = new wxButton(this, IDC_FIELD_UP, "&Up");
    order->Add(m_up, wxSizerFlags().Border(wxBOTTOM));
    m_down = new wxButton(this, IDC_FIELD_DOWN, "D&own");
    order->Add(m_down);
    order->AddStretchSpacer();
    fields->Add(order, wxSizerFlags().Expand().Border(wxLEFT));
    column->Add(fields, wxSizerFlags(1).Expand().Border());

    auto* metaBox = new wxStaticBoxSizer(wxVERTICAL, this, "Report on meta ta&gs");
    auto* metaRow = new wxBoxSizer(wxHORIZONTAL);
    m_metaTag = new wxTextCtrl(metaBox->GetStaticBox(), IDC_META_TAG, wxEmptyString, wxDefaultPosition,
                               wxSize(220, -1));
    metaRow->Add(m_metaTag, wxSizerFlags(1).CentreVertical());
    metaRow->Add(new wxButton(metaBox->GetStaticBox(), IDC_ADD_META_TAG, "&Add"), wxSizerFlags().Border(wxLEFT));
    metaRow->Add(new wxButton(metaBox->GetStaticBox(), IDC_REMOVE_META_TAG, "Re&move"),
                 wxSizerFlags().Border(wxLEFT));
    metaBox->Add(metaRow, wxSizerFlags().Expand().Border());
    auto* note = new wxStaticText(metaBox->GetStaticBox(), wxID_ANY, kMetaTagNote);
    // Wrapping has to come before the sizer is fitted; as one long line the note would set the
    // width of the whole dialog.
    note->Wrap(560);
    metaBox->Add(note, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM));
    column->Add(metaBox, wxSizerFlags().Expand().Border());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, wxSizerFlags().Border(wxRIGHT));
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), wxSizerFlags().Border(wxRIGHT));
    buttons->Add(new wxButton(this, IDC_REPORT_HELP, "&Help"));
    column->Add(buttons, wxSizerFlags().Expand().Border());
    SetSizerAndFit(column);
    ok->SetDefault();

    SetTitle(FromUtf8(m_model->caption()));
    // These three states are set once. ShowModel does not refresh them, so a state that can change
    // while the dialog is open belongs there instead.
    m_name->Enable(m_model->nameEnabled());
    m_description->Enable(m_model->descriptionEnabled());
    m_baseReport->Enable(m_model->baseEnabled());
    ShowModel();
    // Any other answer leaves the focus where wxWidgets puts it.
    if (m_model->initialFocus() == ReportEditorModel::InitialFocus::AvailableList)
        m_available->SetFocus();
    else if (m_model->initialFocus() == ReportEditorModel::InitialFocus::Description)
        m_description->SetFocus();
    CentreOnScreen();

    using Focus = ReportEditorModel::Focus;
    // Focus events do not travel up to the parent window, so they are bound on the lists
    // themselves. Skip lets the native control go on with its own focus handling.
    m_available->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        OnListFocus(Focus::Available);
        event.Skip();
    });
    m_selected->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        OnListFocus(Focus::Selected);
        event.Skip();
    });
    // List box events are command events and do reach the dialog, so the control id is enough to
    // tell the lists apart.
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnListSelection(Focus::Available); }, IDC_AVAILABLE_FIELDS);
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnListSelection(Focus::Selected); }, IDC_SELECTED_FIELDS);
    // The move depends on the model's focus and choice, so both are set before it. A double click
    // on an available field therefore selects it, even if the model last heard of the other list.
    Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        OnListFocus(Focus::Available);
        OnListSelection(Focus::Available);
        OnMoveFields();
    }, IDC_AVAILABLE_FIELDS);
    Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        OnListFocus(Focus::Selected);
        OnListSelection(Focus::Selected);
        OnMoveFields();
    }, IDC_SELECTED_FIELDS);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnBaseReport(); }, IDC_BASE_REPORT);
    // The tick goes straight to the model; no other control is redrawn for it.
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { TakeValues(); }, IDC_ALSO_HTML);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveFields(); }, IDC_MOVE_FIELDS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUp(); }, IDC_FIELD_UP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDown(); }, IDC_FIELD_DOWN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetDefaults(); }, IDC_RESET_DEFAULTS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddMetaTag(); }, IDC_ADD_META_TAG);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveMetaTag(); }, IDC_REMOVE_META_TAG);
    // OnOk does not skip the event, so wxDialog cannot close the dialog after the model has
    // refused.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenHelpPages(kReportEditorHelpSection, GetTitle().utf8_string()); },
         IDC_REPORT_HELP);
}

// Copies the texts and the check box. The base report and the list choices are left out:
// OnBaseReport, OnListSelection and TakeSelections pass those on.
void CReportEditorDialog::TakeValues()
{
    m_model->SetName(m_name->GetValue().utf8_string());
    m_model->SetDescription(m_description->GetValue().utf8_string());
    m_model->SetMetaTag(m_metaTag->GetValue().utf8_string());
    m_model->SetAlsoApplyToHtml(m_alsoHtml->GetValue());
}

// Clearing a list also loses its chosen rows, so the model's choice is put back once the new
// entries are in. The indexes refer to the entries just appended.
void CReportEditorDialog::ShowLists()
{
    // Freeze and Thaw hold back painting while the list is refilled. SetSelection adds to the
    // choice in a multiple-selection list and sends no event, so a redraw does not call
    // OnListSelection.
    const auto fill = [](wxListBox* list, const std::vector<ReportEditorModel::ListEntry>& entries,
                         const std::vector<int>& chosen) {
        list->Freeze();
        list->Clear();
        for (const auto& entry : entries)
            list->Append(FromUtf8(entry.text));
        for (int index : chosen)
            list->SetSelection(index);
        list->Thaw();
    };
    fill(m_available, m_model->available(), m_model->availableSelection());
    fill(m_selected, m_model->selected(), m_model->selectedSelection());
}

// Overwrites the fields with the model's values, so handlers bring the typed text over first.
// ChangeValue sends no text event.
void CReportEditorDialog::ShowModel()
{
    ShowLists();
    m_name->ChangeValue(FromUtf8(m_model->name()));
    m_description->ChangeValue(FromUtf8(m_model->description()));
    m_metaTag->ChangeValue(FromUtf8(m_model->metaTag()));
    // A negative index means no base report, which the drop-down shows as an empty choice.
    m_baseReport->SetSelection(m_model->baseIndex() >= 0 ? m_model->baseIndex() : wxNOT_FOUND);
    m_alsoHtml->SetValue(m_model->alsoApplyToHtml());
    m_alsoHtml->Enable(m_model->alsoApplyToHtmlEnabled());
    m_up->Enable(m_model->upEnabled());
    m_down->Enable(m_model->downEnabled());
    m_move->SetLabel(FromUtf8(m_model->moveButtonText()));
}

// Only the button label is refreshed, so a change of focus leaves the rows and their chosen
// entries alone.
void CReportEditorDialog::OnListFocus(ReportEditorModel::Focus focus)
{
    m_model->SetFocus(focus);
    m_move->SetLabel(FromUtf8(m_model->moveButtonText()));
}

// The typed values go in first, then the choice, since choosing can change the model's meta tag.
// The tag is then copied back to its field: choosing "<keywords>" leaves "keywords" there. The
// lists are not refilled, which keeps the user's selection untouched.
void CReportEditorDialog::OnListSelection(ReportEditorModel::Focus list)
{
    TakeValues();
    if (list == ReportEditorModel::Focus::Available)
        m_model->SetAvailableSelection(ChosenEntries(m_available));
    else
        m_model->SetSelectedSelection(ChosenEntries(m_selected));
    m_metaTag->ChangeValue(FromUtf8(m_model->metaTag()));
    m_up->Enable(m_model->upEnabled());
    m_down->Enable(m_model->downEnabled());
}

// Reads both lists again instead of relying on earlier selection events, so the model acts on what
// is chosen on the screen. The order matters: with TakeValues first, a typed tag could be lost.
void CReportEditorDialog::TakeSelections()
{
    m_model->SetAvailableSelection(ChosenEntries(m_available));
    m_model->SetSelectedSelection(ChosenEntries(m_selected));
    // Choosing entries may clear the tag field; what the user typed there stays.
    TakeValues();
}

// The model moves the chosen rows out of whichever list it holds as focused; ShowModel then
// redraws both lists, the arrows and the button label.
void CReportEditorDialog::OnMoveFields()
{
    TakeSelections();
    m_model->MoveChosenFields();
    ShowModel();
}

// The redraw restores the model's choice and updates both arrow buttons, so a field at the end of
// the list can no longer go further that way.
void CReportEditorDialog::OnUp()
{
    TakeSelections();
    m_model->MoveUp();
    ShowModel();
}

void CReportEditorDialog::OnDown()
{
    TakeSelections();
    m_model->MoveDown();
    ShowModel();
}

// Takes the texts so the redraw keeps them. The list choices stay as OnListSelection last reported
// them.
void CReportEditorDialog::OnResetDefaults()
{
    TakeValues();
    m_model->ResetDefaults();
    ShowModel();
}

// Passes the zero-based position in the drop-down, or -1 when nothing is chosen. Position 23, for
// instance, ends up as base report 24 in the stored custom report.
void CReportEditorDialog::OnBaseReport()
{
    TakeValues();
    m_model->ChangeBaseReport(m_baseReport->GetSelection());
    ShowModel();
}

// AddMetaTag takes no argument, so the typed name must be in the model before the call. A new tag
// "keywords" shows up as "<keywords>" among the available fields; a name that already exists
// brings a message through the model's callback.
void CReportEditorDialog::OnAddMetaTag()
{
    TakeValues();
    m_model->AddMetaTag();
    ShowModel();
}

// As with adding, the model works on the name in the tag field, so that text is copied first.
void CReportEditorDialog::OnRemoveMetaTag()
{
    TakeValues();
    m_model->RemoveMetaTag();
    ShowModel();
}

// When the model refuses, the dialog stays open and nothing is redrawn, so the user's input
// remains.
void CReportEditorDialog::OnOk()
{
    TakeValues();
    if (m_model->Ok())
        EndModal(wxID_OK);
}

// Skips TakeValues, so text typed since the last action does not reach the model.
void CReportEditorDialog::OnCancel()
{
    m_model->Cancel();
    EndModal(wxID_CANCEL);
}

// Anything but wxID_OK becomes kCancel. The dialog and its model are gone on return, so the result
// lives in the request.
int RunReportEditorDialog(wxWindow* parent, ReportEditorRequest& request)
{
    CReportEditorDialog dialog(parent, request);
    return dialog.ShowModal() == wxID_OK ? ReportEditorModel::kOk : ReportEditorModel::kCancel;
}
