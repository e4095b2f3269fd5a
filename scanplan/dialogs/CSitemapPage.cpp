/*
 * Shows two boxed groups of controls over the logic object in m_logic, which decides what is
 * enabled. The link count and the save check box are written to it at each change and
 * UpdateControls follows at once, so the file fields can react while the user is still on the
 * page. The two file names wait for TakeControls. Both browse buttons share BrowseInto, which
 * changes the text field and leaves the logic object alone.
 */
#include "CSitemapPage.h"

#include "ReportsRecoveryTexts.h"
#include "SiteMapFileChooser.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

}  // namespace

CSitemapPage::CSitemapPage(wxWindow* parent, CSitemapPageLogic& logic, IScanplanSheetHost& host)
    : CScanplanWxPage(parent, logic, host), m_logic(logic)
{
    using L = CSitemapPageLogic;
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* recovery = new wxStaticBoxSizer(wxVERTICAL, this, "Crash recovery");
    // The controls of a group are children of its static box. The variable is pointed at the
    // second box further down, so a control has to be created while it still holds the box of its
    // own group.
    wxWindow* box = recovery->GetStaticBox();
    auto* interval = new wxBoxSizer(wxHORIZONTAL);
    interval->Add(new wxStaticText(box, wxID_ANY, "Save recovery site map ever&y"),
                  wxSizerFlags().CentreVertical().Border(wxRIGHT));
    m_links = new wxTextCtrl(box, L::kLinksBetweenSaves, wxEmptyString, wxDefaultPosition, wxSize(70, -1), 0,
                             wxTextValidator(wxFILTER_DIGITS));
    interval->Add(m_links, wxSizerFlags().CentreVertical().Border(wxRIGHT));
    interval->Add(new wxStaticText(box, wxID_ANY, "links."), wxSizerFlags().CentreVertical());
    recovery->Add(interval, wxSizerFlags().Border());
    auto* recoveryRow = new wxBoxSizer(wxHORIZONTAL);
    // Kept in a member, unlike the other labels, because it is enabled and disabled together with
    // the field beside it.
    m_recoveryLabel = new wxStaticText(box, L::kRecoveryLabel, "Reco&very site map:");
    recoveryRow->Add(m_recoveryLabel, wxSizerFlags().CentreVertical().Border(wxRIGHT));
    m_recoveryFile = new wxTextCtrl(box, L::kRecoveryFile, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
    recoveryRow->Add(m_recoveryFile, wxSizerFlags(1).CentreVertical().Border(wxRIGHT));
    m_recoveryBrowse = new wxButton(box, L::kRecoveryBrowse, "&Browse...");
    recoveryRow->Add(m_recoveryBrowse, wxSizerFlags().CentreVertical());
    recovery->Add(recoveryRow, wxSizerFlags().Expand().Border());
    column->Add(recovery, wxSizerFlags().Expand().Border());

    auto* siteMap = new wxStaticBoxSizer(wxVERTICAL, this, "Site &map");
    box = siteMap->GetStaticBox();
    m_saveSiteMap = new wxCheckBox(box, L::kSaveSiteMap, "&Save site map to:");
    siteMap->Add(m_saveSiteMap, wxSizerFlags().Border());
    auto* siteMapRow = new wxBoxSizer(wxHORIZONTAL);
    m_siteMapFile = new wxTextCtrl(box, L::kSiteMapFile, wxEmptyString);
    siteMapRow->Add(m_siteMapFile, wxSizerFlags(1).CentreVertical().Border(wxRIGHT));
    m_siteMapBrowse = new wxButton(box, L::kSiteMapBrowse, "Brows&e...");
    siteMapRow->Add(m_siteMapBrowse, wxSizerFlags().CentreVertical());
    siteMap->Add(siteMapRow, wxSizerFlags().Expand().Border());
    column->Add(siteMap, wxSizerFlags().Expand().Border());

    column->Add(MakeHelpButton(), wxSizerFlags().Right().Border());
    // This also fits the page to its contents and makes that its minimum size, so it has to come
    // after the last item is added to the column.
    SetSizerAndFit(column);

    // Only this one field is taken over, not the whole page. The event comes with each change of
    // the text: typing 250 digit by digit runs the handler with 2, 25 and 250, and the recovery
    // controls are set anew each time.
    m_links->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_logic.linksBetweenSaves = m_links->GetValue().utf8_string();
        UpdateControls();
    });
    // The new state must be in the logic object before UpdateControls asks it whether the file
    // field is enabled.
    m_saveSiteMap->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_logic.SetSaveSiteMap(m_saveSiteMap->GetValue());
        UpdateControls();
    });
    m_recoveryBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseInto(m_recoveryFile); });
    m_siteMapBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseInto(m_siteMapFile); });
}

// ChangeValue, unlike SetValue on a text field, sends no wxEVT_TEXT, so filling the count doesn't
// run its handler and write the value back while the page is only half filled.
void CSitemapPage::FillControls()
{
    m_links->ChangeValue(FromUtf8(m_logic.linksBetweenSaves));
    m_recoveryFile->ChangeValue(FromUtf8(m_logic.recoveryFile));
    m_saveSiteMap->SetValue(m_logic.SaveSiteMap());
    m_siteMapFile->ChangeValue(FromUtf8(m_logic.SiteMapFile()));
}

// The count and the check box are normally in the logic object already through their handlers. The
// two file names get there only here, so a typed or browsed name doesn't count before this has
// run.
void CSitemapPage::TakeControls()
{
    m_logic.linksBetweenSaves = m_links->GetValue().utf8_string();
    m_logic.recoveryFile = m_recoveryFile->GetValue().utf8_string();
    m_logic.SetSaveSiteMap(m_saveSiteMap->GetValue());
    m_logic.SetSiteMapFile(m_siteMapFile->GetValue().utf8_string());
}

// The label, field and button of the recovery file share one answer, so it is asked for once and
// the three can't get out of step.
void CSitemapPage::UpdateControls()
{
    const bool recovery = m_logic.RecoveryFileEnabled();
    m_recoveryLabel->Enable(recovery);
    m_recoveryFile->Enable(recovery);
    m_recoveryBrowse->Enable(recovery);
    m_siteMapFile->Enable(m_logic.SiteMapFileEnabled());
    m_siteMapBrowse->Enable(m_logic.SiteMapFileEnabled());
}

// The path goes in as the field's present text and comes out as the chosen file. If the chooser
// returns false the field keeps what it had. The logic object learns of the new name at the next
// TakeControls.
void CSitemapPage::BrowseInto(wxTextCtrl* field)
{
    std::string path = field->GetValue().utf8_string();
    if (ChooseSiteMapFile(this, reports_recovery::SiteMapFilter(m_logic.State().applicationName), path))
        field->ChangeValue(FromUtf8(path));
}
