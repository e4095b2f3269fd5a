/*
 * Moves the HTML report options between the record, the "Reporter Session" section of the ini file
 * and a site's scan parameters. Saving and loading go through the same key names and the same
 * switch table, so both directions stay in step. The default report and images folders are derived
 * from the ini file's own path. Loading from scan parameters fills the images folder from the
 * report folder, so there the report folder has to be settled first.
 */
#include "HTMLReportOptions.h"

#include "Reporter.h"

#include "PrivateProfile.h"
#include "SiteInfoFolders.h"
#include "StartupParms.h"

#include <string_view>

using platform::profile::GetPrivateProfileInt;
using platform::profile::GetPrivateProfileString;
using platform::profile::UpdatePrivateProfile;

namespace {

constexpr const char* kSession = "Reporter Session";
constexpr std::size_t kFolderLimit = 511;

constexpr const char* kReportFolderKey = "PathToReport";
constexpr const char* kImagesFolderKey = "PathToImages";
constexpr const char* kTemplatesFolderKey = "PathToTemplates";
constexpr const char* kProblemsPerPageKey = "NumProblemsPerPage";

// The six stored switches with their keys.
struct StoredSwitch {
    const char* key;
    int HTMLReportOptions::*field;
};
// The key texts are the stored format: after a change LoadFromIni would no longer find saved
// values and would fall back to 1. A switch added here is both saved and loaded.
constexpr StoredSwitch kSwitches[] = {
    {"BrokenLinks", &HTMLReportOptions::brokenLinks},
    {"PagesWithBrokenLinks", &HTMLReportOptions::pagesWithBrokenLinks},
    {"FaileVettics", &HTMLReportOptions::failedVettics},
    {"SlowPages", &HTMLReportOptions::slowPages},
    {"PermanentlyMovedPages", &HTMLReportOptions::permanentlyMovedPages},
    {"OrphanedFiles", &HTMLReportOptions::orphanFiles},
};

std::string Folder(std::string_view key, const std::string& defaultValue, const std::string& file)
{
    return GetPrivateProfileString(kSession, key, defaultValue, file, kFolderLimit);
}

}  // namespace

std::string HTMLReportOptions::LibraryFolder()
{
    const std::string ini = CReporter::GetIniFileName();
    const std::size_t slash = ini.rfind('/');
    // The slash is kept: "/data/Reports.ini" gives "/data/".
    return slash == std::string::npos ? std::string() : ini.substr(0, slash + 1);
}

std::string HTMLReportOptions::DefaultReportFolder()
{
    const std::string library = LibraryFolder();
    // An empty library folder stays empty, so that no path relative to the current folder is made
    // up.
    return library.empty() ? library : library + "HTML Reports";
}

std::string HTMLReportOptions::DefaultImagesFolder()
{
    const std::string library = LibraryFolder();
    return library.empty() ? library : library + "HTML Reports/images";
}

std::string HTMLReportOptions::DefaultTemplatesFolder()
{
    return GetTemplateFolder();
}

bool HTMLReportOptions::SaveToIni() const
{
    // One locked update, so a concurrent writer sees the whole set or none of it.
    return UpdatePrivateProfile(CReporter::GetIniFileName(), [this](platform::profile::ProfileText& text) {
        bool stored = text.set(kSession, kReportFolderKey, reportFolder);
        // The call stands before "&& stored", so each value is still set after an earlier one
        // failed, while the failure is kept in the result.
        stored = text.set(kSession, kImagesFolderKey, imagesFolder) && stored;
        stored = text.set(kSession, kTemplatesFolderKey, templatesFolder) && stored;
        for (const StoredSwitch& entry : kSwitches)
            stored = text.set(kSession, entry.key, std::to_string(this->*entry.field)) && stored;
        return text.set(kSession, kProblemsPerPageKey, std::to_string(problemsPerPage)) && stored;
    });
}

void HTMLReportOptions::LoadFromIni()
{
    const std::string file = CReporter::GetIniFileName();
    // The defaults are worked out on each load, so they follow the current place of the ini file.
    reportFolder = Folder(kReportFolderKey, DefaultReportFolder(), file);
    imagesFolder = Folder(kImagesFolderKey, DefaultImagesFolder(), file);
    templatesFolder = Folder(kTemplatesFolderKey, DefaultTemplatesFolder(), file);
    for (const StoredSwitch& entry : kSwitches)
        this->*entry.field = GetPrivateProfileInt(kSession, entry.key, 1, file);
    problemsPerPage = GetPrivateProfileInt(kSession, kProblemsPerPageKey, 50, file);
}

void HTMLReportOptions::LoadFromScanParameters(const CStartupParms& parameters)
{
    reportFolder = parameters.m_sHtmlReportLocation.empty() ? DefaultReportFolder() : parameters.m_sHtmlReportLocation;
    // Both "/r" and "/r/" give "/r/images". This default follows the chosen report folder, unlike
    // DefaultImagesFolder, which follows the ini file.
    if (imagesFolder.empty())
        imagesFolder = reportFolder + (!reportFolder.empty() && reportFolder.back() == '/' ? "images" : "/images");
    if (templatesFolder.empty())
        templatesFolder = DefaultTemplatesFolder();
    // The two scan parameters for broken links share one switch: either of them, internal or
    // external, turns the report on.
    brokenLinks = parameters.m_bDisplayBrokenInternal || parameters.m_bDisplayBrokenExternal ? 1 : 0;
    pagesWithBrokenLinks = parameters.m_bDisplayPagesWithBroken;
    orphanFiles = parameters.m_bDisplayOrphans;
    permanentlyMovedPages = parameters.m_bDisplayMovedPages;
    slowPages = parameters.m_bDisplaySlowPages;
    failedVettics = parameters.m_bDisplayAssertions;
    problemsPerPage = parameters.m_nProblemsPerPage;
}
