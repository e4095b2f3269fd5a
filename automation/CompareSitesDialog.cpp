/*
 * Keeps the settings and start address chosen for each side and hands them out as one
 * ComparedSitesChoice, whether or not both sides are filled.
 */
#include "CompareSitesDialog.h"

#include "StartupParameters.h"

CCompareSitesDialog::CCompareSitesDialog(Editor editor) : m_editor(std::move(editor)) {}

void CCompareSitesDialog::OnSettings(Side side)
{
    if (!m_editor)
        return;
    EditedSettings edited = m_editor(kEditorNoStart, std::string());
    if (!edited.confirmed || edited.text.empty())
        return;
    SiteChoice& choice = Of(side);
    choice.settings = edited.text;
    TStartupParameters parameters;
    // Settings that cannot be parsed are still kept, with an empty address, which is why
    // OnContinue tests the settings and not the address.
    choice.address = parameters.ParseXml(edited.text) ? parameters.start_URI : std::string();
}

bool CCompareSitesDialog::OnContinue(std::string* warning) const
{
    if (!m_baseline.settings.empty() && !m_comparison.settings.empty())
        return true;
    if (warning)
        *warning = kMissingSiteText;
    return false;
}

const std::string& CCompareSitesDialog::SettingsOf(Side side) const
{
    return Of(side).settings;
}

const std::string& CCompareSitesDialog::AddressOf(Side side) const
{
    return Of(side).address;
}

ComparedSitesChoice CCompareSitesDialog::Choice(bool confirmed) const
{
    ComparedSitesChoice choice;
    choice.confirmed = confirmed;
    choice.baselineSettings = m_baseline.settings;
    choice.comparisonSettings = m_comparison.settings;
    choice.baselineAddress = m_baseline.address;
    choice.comparisonAddress = m_comparison.address;
    // shown is not set here and stays at its default, true, even for a cancelled choice.
    return choice;
}
