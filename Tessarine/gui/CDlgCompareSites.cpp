/*
 * Shows and edits the settings for comparing two sites, each taken from a site map file or
 * scanned, plus a report folder. The model holds the settings: ReadControls copies the controls
 * into it and FillControls copies it back. The handlers read first, change or check the model,
 * then fill, so that typing is not lost. OK ends the dialog only when the model's check finds no
 * faulty field.
 */
#include "CDlgCompareSites.h"

#include <wx/dirdlg.h>

namespace {

using Side = CCompareSitesModel::Side;

}  // namespace

CDlgCompareSites::CDlgCompareSites(wxWindow* parent, CCompareSitesModel& model)
    : wxDialog(parent, kTemplateId, "Compare Sites"), m_model(model)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // One row per side keeps the two groups alike. The side value also indexes the control arrays,
    // so the two enumerators have to be 0 and 1.
    const struct {
        Side side;
        const char* title;
        int check, path, button;
    } sides[] = {{CCompareSitesModel::kBaseline, "Baseline", ID_BASELINE_FROM_FILE, ID_BASELINE_PATH, ID_BASELINE_BUTTON},
                 {CCompareSitesModel::kComparison, "Comparison", ID_COMPARISON_FROM_FILE, ID_COMPARISON_PATH,
                  ID_COMPARISON_BUTTON}};
    for (const auto& s : sides) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, s.title);
        m_fromFile[s.side] = new wxCheckBox(box->GetStaticBox(), s.check, "Use an existing site map (.vts)");
        box->Add(m_fromFile[s.side], 0, wxALL, 4);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_path[s.side] = new wxTextCtrl(box->GetStaticBox(), s.path, "", wxDefaultPosition, wxSize(380, -1));
        // This caption counts only for the size measured by SetSizerAndFit; FillControls then sets
        // the one that suits the model.
        m_button[s.side] = new wxButton(box->GetStaticBox(), s.button, CCompareSitesModel::ButtonCaption(true));
        row->Add(m_path[s.side], 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(m_button[s.side], 0);
        box->Add(row, 0, wxEXPAND | wxALL, 4);
        sizer->Add(box, 0, wxEXPAND | wxALL, 8);
        m_fromFile[s.side]->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnFromFile(); });
        m_button[s.side]->Bind(wxEVT_BUTTON, [this, side = s.side](wxCommandEvent&) { OnSideButton(side); });
    }
    auto* folderBox = new wxStaticBoxSizer(wxVERTICAL, this, "Folder for the comparison's HTML reports");
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    m_folder = new wxTextCtrl(folderBox->GetStaticBox(), ID_REPORT_FOLDER, "", wxDefaultPosition, wxSize(380, -1));
    auto* browse = new wxButton(folderBox->GetStaticBox(), ID_FOLDER_BUTTON, "Browse...");
    folderRow->Add(m_folder, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    folderRow->Add(browse, 0);
    folderBox->Add(folderRow, 0, wxEXPAND | wxALL, 4);
    sizer->Add(folderBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_problem = new wxStaticText(this, ID_PROBLEM_TEXT, "");
    m_problem->SetForegroundColour(*wxRED);
    sizer->Add(m_problem, 0, wxEXPAND | wxALL, 8);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    browse->Bind(wxEVT_BUTTON, &CDlgCompareSites::OnFolderButton, this);
    // Takes the place of the dialog's standard OK handling, which would close the window. OnOK
    // decides itself whether to call EndModal.
    Bind(wxEVT_BUTTON, &CDlgCompareSites::OnOK, this, wxID_OK);
    SetSizerAndFit(sizer);
    FillControls();
    CentreOnParent();
}

void CDlgCompareSites::FillControls()
{
    for (Side side : {CCompareSitesModel::kBaseline, CCompareSitesModel::kComparison}) {
        const bool fromFile = m_model.FromFile(side);
        m_fromFile[side]->SetValue(fromFile);
        m_button[side]->SetLabel(CCompareSitesModel::ButtonCaption(fromFile));
        // A side that will be scanned shows its path greyed, so it cannot be typed over.
        m_path[side]->Enable(fromFile);
        m_path[side]->ChangeValue(wxString::FromUTF8(m_model.Path(side)));
    }
    m_folder->ChangeValue(wxString::FromUTF8(m_model.reportFolder));
}

// Copies the controls into the model. The from-file flag is stored first because it decides
// whether the path box counts as input. If a side was just unticked, the text left in its box is
// not stored, and the next FillControls shows the model's own value.
void CDlgCompareSites::ReadControls()
{
    for (Side side : {CCompareSitesModel::kBaseline, CCompareSitesModel::kComparison}) {
        m_model.FromFile(side) = m_fromFile[side]->GetValue();
        if (m_model.FromFile(side))
            m_model.Path(side) = m_path[side]->GetValue().utf8_string();
    }
    // The folder is stored in normalised form, so the box shows that form after the next
    // FillControls.
    m_model.reportFolder = CCompareSitesModel::NormalisedFolder(m_folder->GetValue().utf8_string());
}

void CDlgCompareSites::OnFromFile()
{
    // Ticking a box changes the button caption and whether the path can be edited, so the new
    // state makes a round trip through the model.
    ReadControls();
    FillControls();
    // An earlier complaint may no longer fit the new choice.
    m_problem->SetLabel("");
}

void CDlgCompareSites::OnSideButton(Side side)
{
    // Saves what has been typed in the other boxes before FillControls below overwrites them.
    ReadControls();
    // The button has two jobs: it browses for a site map or opens the scan parameters. Cancelling
    // the file dialog leaves the path as it was.
    if (m_model.FromFile(side)) {
        wxFileDialog dialog(this, "Open Site Map", "", "", "Site maps (*.vts)|*.vts", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK)
            m_model.Path(side) = dialog.GetPath().utf8_string();
    } else {
        wxBusyCursor wait;
        m_model.EditParameters(side);
    }
    FillControls();
}

void CDlgCompareSites::OnFolderButton(wxCommandEvent&)
{
    ReadControls();
    wxDirDialog dialog(this, "Please choose the folder where your comparison HTML reports will be placed.",
                       wxString::FromUTF8(m_model.reportFolder));
    if (dialog.ShowModal() == wxID_OK)
        m_model.reportFolder = dialog.GetPath().utf8_string();
    FillControls();
}

// Stores the input, has the model check it, and either closes or points at the faulty field.
// FillControls runs in both cases, so the boxes show what the model now holds.
void CDlgCompareSites::OnOK(wxCommandEvent&)
{
    ReadControls();
    std::string message;
    const CCompareSitesModel::Field field = m_model.Check(message);
    FillControls();
    if (field == CCompareSitesModel::kNoField) {
        EndModal(wxID_OK);
        return;
    }
    m_problem->SetLabel(wxString::FromUTF8(message));
    // Any field other than the two paths is taken to be the report folder.
    wxWindow* faulty = field == CCompareSitesModel::kBaselinePath     ? m_path[CCompareSitesModel::kBaseline]
                       : field == CCompareSitesModel::kComparisonPath ? m_path[CCompareSitesModel::kComparison]
                                                                      : m_folder;
    // A side to be scanned has no enabled path box: its button takes the focus.
    if (!faulty->IsEnabled())
        faulty = m_button[field == CCompareSitesModel::kBaselinePath ? CCompareSitesModel::kBaseline
                                                                     : CCompareSitesModel::kComparison];
    faulty->SetFocus();
    // The message may need more room than before, so the controls are laid out again and the
    // window is resized around them.
    Layout();
    Fit();
}
