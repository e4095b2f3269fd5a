// The HTML report options: their defaults, their round trip through Reports.ini and what
// they take from a site's scan parameters.

#include "HTMLReportOptions.h"
#include "Reporter.h"

#include "PrivateProfile.h"
#include "SiteInfoFolders.h"
#include "StartupParms.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using platform::profile::GetPrivateProfileString;
using platform::profile::WritePrivateProfileString;

// Checks where the report options get their values: from construction, from the "Reporter Session"
// section of the ini file, and from a site's scan parameters. The fixture isolates the
// environment, then derives the ini path and its folder, so that expected default folders can be
// spelled from that folder. A test fills an options object, runs a load or save, and compares the
// fields; the ini file is also read or written directly where keys and lengths matter. The viruses
// switch stands apart: neither the saving nor the loading tested here carries it.
class HtmlReportOptions : public ::testing::Test {
protected:
    // Declared first because members are built in declaration order: the ini path below must be
    // asked for only once the isolated environment exists.
    testsupport::IsolatedEnvironment environment;
    const std::string ini = CReporter::GetIniFileName();
    // Keeps the closing slash, so names can be appended directly: "/x/Reports.ini" gives "/x/".
    // The member reads ini, so it must stay below it.
    const std::string library = ini.substr(0, ini.rfind('/') + 1);
};

TEST_F(HtmlReportOptions, ARunStartsWithEveryReportOnAndNoFolders)
{
    const HTMLReportOptions options;
    EXPECT_TRUE(options.reportFolder.empty() && options.imagesFolder.empty() && options.templatesFolder.empty());
    for (int value : {options.brokenLinks, options.pagesWithBrokenLinks, options.failedVettics, options.slowPages,
                      options.permanentlyMovedPages, options.orphanFiles, options.filesWithViruses})
        EXPECT_EQ(value, 1);
    EXPECT_EQ(options.problemsPerPage, 50);
}

TEST_F(HtmlReportOptions, ANewReportsIniGivesTheDefaults)
{
    HTMLReportOptions options;
    // Values unlike the defaults go in first; otherwise a load that skips absent keys would pass
    // as one that writes the defaults.
    options.brokenLinks = 0;
    options.problemsPerPage = 7;
    options.LoadFromIni();
    EXPECT_EQ(options.reportFolder, library + "HTML Reports");
    EXPECT_EQ(options.imagesFolder, library + "HTML Reports/images");
    EXPECT_EQ(options.templatesFolder, GetTemplateFolder());
    for (int value : {options.brokenLinks, options.pagesWithBrokenLinks, options.failedVettics, options.slowPages,
                      options.permanentlyMovedPages, options.orphanFiles})
        EXPECT_EQ(value, 1);
    EXPECT_EQ(options.problemsPerPage, 50);
}

TEST_F(HtmlReportOptions, StoredOptionsReadBackUnderTheirKeys)
{
    HTMLReportOptions stored;
    stored.reportFolder = "/srv/reports/site one";
    stored.imagesFolder = "/srv/reports/site one/images";
    stored.templatesFolder = "/opt/varlo/template";
    // Neighbouring switches differ, so two keys swapped between neighbours would show up below.
    stored.brokenLinks = 0;
    stored.pagesWithBrokenLinks = 1;
    stored.failedVettics = 0;
    stored.slowPages = 1;
    stored.permanentlyMovedPages = 0;
    stored.orphanFiles = 1;
    stored.filesWithViruses = 0;
    stored.problemsPerPage = 25;
    ASSERT_TRUE(stored.SaveToIni());

    // The spellings are the stored format, "FaileVettics" included: with a changed key, values
    // already in a user's file would no longer be found.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"PathToReport", "/srv/reports/site one"}, {"PathToImages", "/srv/reports/site one/images"},
        {"PathToTemplates", "/opt/varlo/template"}, {"BrokenLinks", "0"},
        {"PagesWithBrokenLinks", "1"},              {"FaileVettics", "0"},
        {"SlowPages", "1"},                         {"PermanentlyMovedPages", "0"},
        {"OrphanedFiles", "1"},                     {"NumProblemsPerPage", "25"},
    };
    // The fallback "-" equals none of the expected values, so a missing key fails here instead of
    // passing as a default.
    for (const auto& [key, value] : keys)
        EXPECT_EQ(GetPrivateProfileString("Reporter Session", key, "-", ini), value) << key;
    // The viruses switch is the caller's: it is never stored.
    EXPECT_EQ(testsupport::readFile(ini).find("irus"), std::string::npos);

    HTMLReportOptions read;
    read.LoadFromIni();
    EXPECT_EQ(read.reportFolder, stored.reportFolder);
    EXPECT_EQ(read.imagesFolder, stored.imagesFolder);
    EXPECT_EQ(read.templatesFolder, stored.templatesFolder);
    EXPECT_EQ(std::tie(read.brokenLinks, read.pagesWithBrokenLinks, read.failedVettics, read.slowPages,
                       read.permanentlyMovedPages, read.orphanFiles, read.problemsPerPage),
              std::make_tuple(0, 1, 0, 1, 0, 1, 25));
    // The saved object held 0, so the 1 is the new object's own default, left alone by the load.
    EXPECT_EQ(read.filesWithViruses, 1);
}

TEST_F(HtmlReportOptions, StoredFoldersAreReadUpTo511Characters)
{
    const std::string longFolder = "/" + std::string(600, 'f');
    ASSERT_TRUE(WritePrivateProfileString("Reporter Session", "PathToReport", longFolder, ini));
    HTMLReportOptions options;
    options.LoadFromIni();
    // The folder has 601 characters, the slash and 600 letters; the slash and the first 510
    // letters come back.
    EXPECT_EQ(options.reportFolder, longFolder.substr(0, 511));
}

TEST_F(HtmlReportOptions, ScanParametersGiveTheReportsAndTheImagesBesideTheReportFolder)
{
    struct Case {
        std::string location;
        std::string reportFolder;
        std::string imagesFolder;
    };
    // The report folder keeps the location exactly as given, while the images folder gets one
    // slash only: "/srv/rep/" gives "/srv/rep/images". An empty location falls back to the default
    // folders.
    const std::vector<Case> cases = {
        {"/srv/rep", "/srv/rep", "/srv/rep/images"},
        {"/srv/rep/", "/srv/rep/", "/srv/rep/images"},
        {"", library + "HTML Reports", library + "HTML Reports/images"},
    };
    for (const Case& c : cases) {
        CStartupParms parameters;
        parameters.m_sHtmlReportLocation = c.location;
        // Each case needs new options: an images folder left from the case before would be kept
        // and hide the new one.
        HTMLReportOptions options;
        options.LoadFromScanParameters(parameters);
        EXPECT_EQ(options.reportFolder, c.reportFolder) << c.location;
        EXPECT_EQ(options.imagesFolder, c.imagesFolder) << c.location;
        EXPECT_EQ(options.templatesFolder, GetTemplateFolder());
    }

    // Folders already set are kept; only the report folder always follows the parameters.
    CStartupParms parameters;
    parameters.m_sHtmlReportLocation = "/srv/rep";
    HTMLReportOptions options;
    options.imagesFolder = "/srv/pictures";
    options.templatesFolder = "/srv/tpl";
    options.LoadFromScanParameters(parameters);
    EXPECT_EQ(options.imagesFolder, "/srv/pictures");
    EXPECT_EQ(options.templatesFolder, "/srv/tpl");
}

TEST_F(HtmlReportOptions, ScanParametersSwitchTheReports)
{
    CStartupParms parameters;
    // Two parameters feed the one broken links switch, which is on when either is: internal 0 with
    // external 1 gives 1 here, and the calls below try 0 with 0 and 1 with 0.
    parameters.m_bDisplayBrokenInternal = 0;
    parameters.m_bDisplayBrokenExternal = 1;
    parameters.m_bDisplayPagesWithBroken = 0;
    parameters.m_bDisplayOrphans = 1;
    parameters.m_bDisplayMovedPages = 0;
    parameters.m_bDisplaySlowPages = 1;
    parameters.m_bDisplayAssertions = 0;
    parameters.m_bDisplayViruses = 0;
    parameters.m_nProblemsPerPage = 12;
    HTMLReportOptions options;
    options.LoadFromScanParameters(parameters);
    EXPECT_EQ(std::tie(options.brokenLinks, options.pagesWithBrokenLinks, options.orphanFiles,
                       options.permanentlyMovedPages, options.slowPages, options.failedVettics, options.problemsPerPage),
              std::make_tuple(1, 0, 1, 0, 1, 0, 12));
    // The viruses switch is not taken from the parameters.
    EXPECT_EQ(options.filesWithViruses, 1);

    parameters.m_bDisplayBrokenExternal = 0;
    // Loading again into the same object must overwrite the switches, unlike the images and
    // templates folders, which are kept once set.
    options.LoadFromScanParameters(parameters);
    EXPECT_EQ(options.brokenLinks, 0);
    parameters.m_bDisplayBrokenInternal = 1;
    options.LoadFromScanParameters(parameters);
    EXPECT_EQ(options.brokenLinks, 1);
}

}  // namespace
