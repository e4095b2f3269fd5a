/*
 * Carries an analyze event's scan settings between the event, the settings editor and the site
 * address shown on the page. Select edits a copy and stores it back if the editor accepts; Save
 * takes the shown address and loads other settings when the stored ones do not belong to it.
 */
#include "AnalyzePageLogic.h"

#include "ScheduleInfo.h"
#include "StartupParms.h"

CStartupParms AnalyzePageLogic::SettingsOf(const CScheduleInfo& event)
{
    CStartupParms settings;
    event.m_siteSettings.LoadSettings(settings);
    return settings;
}

void AnalyzePageLogic::TakeEditedSettings(CScheduleInfo& event, CStartupParms& edited)
{
    event.m_bReportToFolder = edited.m_bGenerateHtmlReport ? 1 : 0;
    // Without an HTML report the folder is emptied, and the confirmed folder with it.
    event.m_strReportFolder = edited.m_bGenerateHtmlReport ? edited.m_sHtmlReportLocation : std::string();
    event.m_strConfirmedReportFolder = event.m_strReportFolder;
    event.m_strSite = edited.m_sStartURI;
    event.m_siteSettings.StoreSettings(edited);
}

bool AnalyzePageLogic::Select(CScheduleInfo& event, const ScanSettingsEditorCall& editor)
{
    CStartupParms settings = SettingsOf(event);
    // Only the local copy has been changed so far, so a cancelled edit leaves the event as it was.
    if (!EditStartupParms(settings, editor))
        return false;
    TakeEditedSettings(event, settings);
    return true;
}

WizardRefusal AnalyzePageLogic::Save(CScheduleInfo& event, const std::string& shownSite)
{
    // Compared before the next line overwrites the old address.
    const bool retyped = shownSite != event.m_strSite;
    event.m_strSite = shownSite;
    if (event.m_strSite.empty())
        return Refuse("Please select a site to analyze.");
    CStartupParms settings = SettingsOf(event);
    // A site typed in place of the one the settings start at gets the settings of that site.
    if (settings.m_nHomePageType == CStartupParms::kUnset || (retyped && settings.m_sStartURI != event.m_strSite)) {
        settings.LoadSiteSettings(event.m_strSite, CStartupParms::kHttpSite);
        event.m_siteSettings.StoreSettings(settings);
        // Loading may have changed the start address, so the event takes it back and both agree.
        event.m_strSite = settings.m_sStartURI;
    }
    return std::nullopt;
}
