/*
 * Builds the compare-sites window from dialog-unit coordinates and passes its button presses to a
 * CCompareSitesDialog, which decides what they lead to. Settings runs the rules for one side and
 * then refreshes that side's address; Continue closes the window only when the rules agree.
 * RunCompareSitesDialog ties the two together for one modal run and reads the choice from the
 * rules, not from the controls.
 */
#include "WxCompareSitesDialog.h"

#include "gui/WxMessageBox.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The template's places and sizes are in dialog units.
struct Place {
    int x, y, width, height;
};

}  // namespace

CWxCompareSitesDialog::CWxCompareSitesDialog(wxWindow* parent, CCompareSitesDialog& rules)
    : wxDialog(parent, IDD_COMPARE_SITES, CCompareSitesDialog::kCaption), m_rules(rules)
{
    // Dialog units follow the dialog's font: horizontally a quarter of the average character
    // width, vertically an eighth of its height. With 8 by 16 pixel characters, a 50 by 14 button
    // becomes 100 by 28 pixels.
    auto at = [this](const Place& place, wxPoint& position, wxSize& size) {
        position = ConvertDialogToPixels(wxPoint(place.x, place.y));
        size = ConvertDialogToPixels(wxSize(place.width, place.height));
    };
    wxPoint position;
    wxSize size;
    auto label = [&](const char* text, const Place& place) {
        at(place, position, size);
        // The parent window owns its child controls and deletes them, here and in the helpers
        // below.
        new wxStaticText(this, wxID_ANY, text, position, size);
    };
    auto field = [&](int id, const Place& place) {
        at(place, position, size);
        auto* edit = new wxTextCtrl(this, id, "", position, size, wxTE_READONLY);
        edit->Disable();
        return edit;
    };
    auto button = [&](int id, const char* text, const Place& place) {
        at(place, position, size);
        return new wxButton(this, id, text, position, size);
    };

    label("Configure the Baseline  WebSite", {10, 13, 110, 9});
    m_baselineAddress = field(IDC_BASELINE_ADDRESS, {10, 29, 250, 14});
    button(IDC_BASELINE_SETTINGS, "Settings", {267, 29, 50, 14});
    label("Configure the Comparison WebSite", {10, 49, 117, 9});
    m_comparisonAddress = field(IDC_COMPARISON_ADDRESS, {10, 64, 250, 14});
    button(IDC_COMPARISON_SETTINGS, "Settings", {268, 62, 50, 14});
    label("Configure the settings for both the Baseline and Comparison WebSite. Then press continue to finish "
          "recording the Verification Point.",
          {10, 81, 299, 16});
    button(wxID_OK, "Continue", {107, 106, 50, 14})->SetDefault();
    // Has no handler here: wxDialog itself ends the modal loop with wxID_CANCEL.
    button(wxID_CANCEL, "Cancel", {173, 106, 50, 14});
    SetClientSize(ConvertDialogToPixels(wxSize(331, 127)));
    CentreOnParent();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSettings(CCompareSitesDialog::Side::Baseline); },
         IDC_BASELINE_SETTINGS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSettings(CCompareSitesDialog::Side::Comparison); },
         IDC_COMPARISON_SETTINGS);
    // Takes the place of wxDialog's own OK handling, which would close the window without asking
    // the rules.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnContinue(); }, wxID_OK);
}

void CWxCompareSitesDialog::OnSettings(CCompareSitesDialog::Side side)
{
    m_rules.OnSettings(side);
    // The field keeps its text when the side kept its settings.
    wxTextCtrl* field = side == CCompareSitesDialog::Side::Baseline ? m_baselineAddress : m_comparisonAddress;
    // ChangeValue, unlike SetValue, sends no text event, and it works on a disabled field.
    field->ChangeValue(wxString::FromUTF8(m_rules.AddressOf(side)));
}

void CWxCompareSitesDialog::OnContinue()
{
    std::string warning;
    if (m_rules.OnContinue(&warning))
        EndModal(wxID_OK);
    else
        platform::gui::ShowWxMessageBox(warning, CCompareSitesDialog::kMissingSiteCaption, 0, this);
}

ComparedSitesChoice RunCompareSitesDialog(CCompareSitesDialog::Editor editor)
{
    // Declared before the dialog, which keeps a reference to it, and so destroyed after it.
    CCompareSitesDialog rules(std::move(editor));
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    CWxCompareSitesDialog dialog(parent, rules);
    // Any result other than wxID_OK, such as closing the window by its frame, counts as not
    // confirmed.
    const bool confirmed = dialog.ShowModal() == wxID_OK;
    return rules.Choice(confirmed);
}
