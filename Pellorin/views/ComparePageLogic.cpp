/*
 * Fills the comparison page's fields from an event and saves them back. Save writes the typed
 * texts first, then checks the sites, then the folder, creating it if the user agrees. The
 * confirmed folder and the two settings blocks are stored only after every check has passed, so a
 * refused save leaves these as they were while the typed texts remain in the event.
 */
#include "ComparePageLogic.h"

#include "DataFolderNames.h"
#include "PathHelpers.h"
#include "ScheduleInfo.h"
#include "SiteInfoFolders.h"
#include "StartupParms.h"

#include <sys/stat.h>

namespace {

bool IsFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as one; a path that cannot be
    // examined counts as no folder.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

ComparePageLogic::Fields ComparePageLogic::Load(CScheduleInfo& event)
{
    // The default is written into the event itself, not just into the returned fields.
    if (event.m_strReportFolder.empty())
        event.m_strReportFolder = UserDataHome() + "/" + varlo_data::kProductFolder + "/" + varlo_data::kCompareFolder;
    return {event.m_strSite, event.m_strSite2, event.m_strReportFolder};
}

WizardRefusal ComparePageLogic::Save(CScheduleInfo& event, const Fields& fields, const Confirm& confirmCreate)
{
    using namespace platform::framework;
    event.m_strSite = fields.baseline;
    event.m_strSite2 = fields.comparison;
    event.m_strReportFolder = fields.reportFolder;
    if (event.m_strSite.empty() || event.m_strSite2.empty())
        return Refuse("Please select both Baseline and Comparison Sites.");
    if (event.m_strSite == event.m_strSite2)
        return Refuse("The baseline and comparison sites cannot be the same.", MB_ICONERROR);
    if (event.m_strReportFolder.empty())
        return Refuse("You must specify a folder where the Comparison HTML reports will be created.", MB_ICONERROR);

    // A reference into the event, so the added slash is stored too: "/data/out" becomes
    // "/data/out/". back() and front() need a non-empty string, which the check above ensures.
    std::string& folder = event.m_strReportFolder;
    if (folder.back() != '/')
        folder += '/';
    // Reports are written relative to no particular folder, so only an absolute path names
    // one place.
    if (folder.front() != '/' || HasControlCharacter(folder))
        return Refuse("The directory that you specified for creating the HTML reports is not valid.  Please enter a "
                      "valid path.");
    if (!IsFolder(folder)) {
        const WizardMessage question{
            FormatMessage("The Folder:\n\n%s\n\ndoes not exist.  Do you want the folder to be created?", folder),
            MB_ICONQUESTION | MB_YESNO};
        // A No still refuses the save, but with an empty message; nullopt would mean that the page
        // was saved.
        if (!confirmCreate(question))
            return WizardMessage{};
        // The folder is looked up again after creation, so the save goes on only when it really
        // exists.
        if (!CreatePathFolders(folder) || !IsFolder(folder))
            return Refuse(FormatMessage("VARLO Pellorin was unable to create folder %s. Please enter another path.", folder));
    }
    event.m_strConfirmedReportFolder = folder;

    // One object serves both blocks: each is stored as a site-map file, and only the start address
    // changes between the two calls.
    CStartupParms settings;
    settings.m_nHomePageType = CStartupParms::kSiteMapFile;
    settings.m_sStartURI = event.m_strSite;
    event.m_siteSettings.StoreSettings(settings);
    settings.m_sStartURI = event.m_strSite2;
    event.m_siteSettings2.StoreSettings(settings);
    return std::nullopt;
}
