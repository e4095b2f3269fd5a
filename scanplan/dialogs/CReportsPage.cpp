/*
 * Binds the problem checks, the two number fields and the report folder to the reports logic.
 * FillControls and TakeControls copy values in the two directions, while UpdateControls enables
 * controls by asking the logic, not the other controls. For that reason the two checks that govern
 * other controls write their value to the logic before they call UpdateControls. The rest of the
 * values reach the logic only through TakeControls.
 */
#include "CReportsPage.h"

#include "FolderBrowser.h"
#include "ReportsRecoveryTexts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

// The length is passed along, so the conversion does not depend on a terminating null.
wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

}  // namespace

// The same logic object goes to the base class as the general page logic and is kept here by its
// own type, which gives access to the report settings.
CReportsPage::CReportsPage(wxWindow* parent, CReportsPageLogic& logic, IScanplanSheetHost& host)
    : CScanplanWxPage(parent, logic, host), m_logic(logic)
{
    using L = CReportsPageLogic;
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* problems = new wxStaticBoxSizer(wxVERTICAL, this, "Report these problems");
    wxWindow* box = problems->GetStaticBox();
    auto* checks = new wxGridSizer(2, wxSize(16, 4));
    // The helper captures by reference, so a check gets whatever window box points to at the time
    // of the call. All calls must come before box is set to the automation group further down; a
    // later one would create the check in that group while its place stayed in this grid.
    const auto addCheck = [&](int id, const char* label) {
        auto* check = new wxCheckBox(box, id, label);
        checks->Add(check);
        return check;
    };
    m_brokenInternal = addCheck(L::kBrokenInternal, "Broken &internal links");
    m_orphans = addCheck(L::kOrphans, "&Orphans");
    m_brokenExternal = addCheck(L::kBrokenExternal, "Broken e&xternal links");
    m_movedPages = addCheck(L::kMovedPages, "Permanently &moved pages");
    m_pagesWithBroken = addCheck(L::kPagesWithBroken, "Pages &with broken links");
    m_slowPages = addCheck(L::kSlowPages, "&Slow downloading pages");
    m_failedVettics = addCheck(L::kFailedVettics, "Failed V&ettics");
    problems->Add(checks, wxSizerFlags().Expand().Border());

    // Each text control clones the validator it is given, so this local object may go when the
    // constructor ends. It keeps out characters other than digits but allows an empty field, and
    // the logic receives the content as text, not as a number.
    const wxTextValidator digits(wxFILTER_DIGITS);
    auto* numbers = new wxFlexGridSizer(3, wxSize(8, 6));
    const auto addNumber = [&](const char* label, int id, const char* unit) {
        numbers->Add(new wxStaticText(box, wxID_ANY, label), wxSizerFlags().CentreVertical());
        auto* field = new wxTextCtrl(box, id, wxEmptyString, wxDefaultPosition, wxSize(70, -1), 0, digits);
        numbers->Add(field);
        numbers->Add(new wxStaticText(box, wxID_ANY, unit), wxSizerFlags().CentreVertical());
        return field;
    };
    m_threshold = addNumber("Slow downloading &threshold", L::kThreshold, "seconds");
    m_problemsPerPage = addNumber("&Problems per page", L::kProblemsPerPage, "problems");
    problems->Add(numbers, wxSizerFlags().Border());
    column->Add(problems, wxSizerFlags().Expand().Border());

    auto* automation = new wxStaticBoxSizer(wxVERTICAL, this, "A&utomation");
    box = automation->GetStaticBox();
    m_generateReport = new wxCheckBox(box, L::kGenerateReport, "&Generate HTML report");
    automation->Add(m_generateReport, wxSizerFlags().Border());
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    m_folderLabel = new wxStaticText(box, L::kFolderLabel, "Pat&h:");
    folderRow->Add(m_folderLabel, wxSizerFlags().CentreVertical().Border(wxRIGHT));
    m_folder = new wxTextCtrl(box, L::kFolder, wxEmptyString);
    folderRow->Add(m_folder, wxSizerFlags(1).CentreVertical().Border(wxRIGHT));
    m_browse = new wxButton(box, L::kBrowse, "&Browse...");
    folderRow->Add(m_browse, wxSizerFlags().CentreVertical());
    automation->Add(folderRow, wxSizerFlags().Expand().Border());
    column->Add(automation, wxSizerFlags().Expand().Border());

    column->Add(MakeHelpButton(), wxSizerFlags().Right().Border());
    // Besides fitting the page to its content, this makes the fitted size its minimum.
    SetSizerAndFit(column);

    // The two checks that enable other controls act at once.
    m_slowPages->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_logic.slowPages = m_slowPages->GetValue();
        UpdateControls();
    });
    m_generateReport->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_logic.SetGenerateReport(m_generateReport->GetValue());
        UpdateControls();
    });
    m_browse->Bind(wxEVT_BUTTON, &CReportsPage::OnBrowse, this);
}

// SetValue on a check box and ChangeValue on a text field send no events, so the handlers bound in
// the constructor do not run here and the enabled states wait for UpdateControls.
void CReportsPage::FillControls()
{
    m_brokenInternal->SetValue(m_logic.brokenInternal);
    m_brokenExternal->SetValue(m_logic.brokenExternal);
    m_pagesWithBroken->SetValue(m_logic.pagesWithBroken);
    m_orphans->SetValue(m_logic.orphans);
    m_movedPages->SetValue(m_logic.movedPages);
    m_slowPages->SetValue(m_logic.slowPages);
    m_failedVettics->SetValue(m_logic.failedVettics);
    m_threshold->ChangeValue(FromUtf8(m_logic.threshold));
    m_problemsPerPage->ChangeValue(FromUtf8(m_logic.problemsPerPage));
    m_generateReport->SetValue(m_logic.GenerateReport());
    m_folder->ChangeValue(FromUtf8(m_logic.Folder()));
}

// Disabled controls are read too, so a threshold or folder that is greyed out still hands its text
// to the logic.
void CReportsPage::TakeControls()
{
    m_logic.brokenInternal = m_brokenInternal->GetValue();
    m_logic.brokenExternal = m_brokenExternal->GetValue();
    m_logic.pagesWithBroken = m_pagesWithBroken->GetValue();
    m_logic.orphans = m_orphans->GetValue();
    m_logic.movedPages = m_movedPages->GetValue();
    m_logic.slowPages = m_slowPages->GetValue();
    m_logic.failedVettics = m_failedVettics->GetValue();
    m_logic.threshold = m_threshold->GetValue().utf8_string();
    m_logic.problemsPerPage = m_problemsPerPage->GetValue().utf8_string();
    // These two go through setters because the logic does not expose them as plain fields like the
    // values above.
    m_logic.SetGenerateReport(m_generateReport->GetValue());
    m_logic.SetFolder(m_folder->GetValue().utf8_string());
}

void CReportsPage::UpdateControls()
{
    // A check that is disabled shows what the logic holds for it (off).
    if (!m_logic.BrokenExternalEnabled())
        m_brokenExternal->SetValue(false);
    m_brokenExternal->Enable(m_logic.BrokenExternalEnabled());
    m_orphans->Enable(m_logic.OrphansEnabled());
    m_movedPages->Enable(m_logic.MovedPagesEnabled());
    m_threshold->Enable(m_logic.ThresholdEnabled());
    // One answer serves the label, the field and the button, so the folder row turns on or off as
    // a whole.
    const bool folder = m_logic.FolderEnabled();
    m_folderLabel->Enable(folder);
    m_folder->Enable(folder);
    m_browse->Enable(folder);
}

void CReportsPage::OnBrowse(wxCommandEvent&)
{
    std::string folder;
    // Only the field changes here; the logic gets the folder at the next TakeControls. If the
    // browser returns false, the field keeps its text.
    if (UtlBrowseForFolder(folder, reports_recovery::kChooseReportFolder, reinterpret_cast<std::uintptr_t>(this)))
        m_folder->ChangeValue(FromUtf8(folder));
}
