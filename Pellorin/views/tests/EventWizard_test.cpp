/*
 * Runs the logic of the event sheet's pages without a window: records are filled, passed through
 * the pages' load, save and helper functions, and then compared field by field with the expected
 * result. Saves answer with a WizardRefusal, so a test looks both at the message and at what the
 * record holds afterwards. The tests share the global g_eventList, which the fixture empties
 * around each of them, and use a temporary directory where real files matter. Lambdas play the
 * parts of the settings editor, the folder question and the mail server test, which lets a test
 * count calls and choose the answers.
 */
#include "AnalyzePageLogic.h"
#include "ComparePageLogic.h"
#include "EventSitePageLogic.h"
#include "EventTypePageLogic.h"
#include "LaunchPageLogic.h"
#include "MailPageLogic.h"
#include "ProfileSection.h"
#include "SchedulePageLogic.h"
#include "ScheduleInfo.h"
#include "SiteInfoFolders.h"
#include "StartupParms.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::framework::MB_ICONERROR;
using platform::framework::MB_ICONQUESTION;
using platform::framework::MB_YESNO;

// Lets a table hold acceptance and refusal messages in one column. A silent refusal gives "",
// which stays distinct from "(accepted)"; the message-box flags are dropped, so tests that care
// about them compare the WizardMessage itself.
std::string Text(const WizardRefusal& refusal)
{
    return refusal ? refusal->text : "(accepted)";
}

// Gives each test an empty event list and a directory of its own.
class EventWizard : public ::testing::Test {
protected:
    // The list is global, so an event left by one test would count as a name in use, or as a
    // possible predecessor, in the next.
    void SetUp() override { g_eventList.clear(); }
    void TearDown() override { g_eventList.clear(); }

    // Appends a named event to the global list. The record lives on the heap, so the returned
    // reference survives later calls of Add, but not a clearing of g_eventList.
    CScheduleInfo& Add(const std::string& name)
    {
        g_eventList.push_back(std::make_unique<CScheduleInfo>());
        g_eventList.back()->m_strName = name;
        return *g_eventList.back();
    }

    // GoogleTest builds a new fixture object for each test, so files made here do not carry over
    // to another test.
    testsupport::TempDir m_dir;
};

// ---- type page ----

TEST_F(EventWizard, TypePageRefusesBadNamesInOrder)
{
    // This listed name makes the second and third rows duplicates; the third shows that
    // surrounding blanks are removed before the comparison.
    Add("Nightly check");
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"   ", "Please enter a name for this event"},
        {"Nightly check", "The event with the same name already exists. Please select another name."},
        {"  Nightly check ", "The event with the same name already exists. Please select another name."},
        {"Say \"hi\"", "Event names cannot contain quotes. Please enter another name."},
        {"two\nlines", "Event names cannot contain control characters. Please enter another name."},
        {"tab\there", "Event names cannot contain control characters. Please enter another name."},
        {"nightly check", "(accepted)"},  // case counts
        {"Weekly", "(accepted)"},
    };
    for (const Case& c : cases) {
        // Each row saves a new record that is not in the list, so an equal name belongs to another
        // event and is refused.
        CScheduleInfo event;
        EXPECT_EQ(Text(EventTypePageLogic::Save(event, kEventCheckServer, c.name, g_eventList)), c.message) << c.name;
    }
}

TEST_F(EventWizard, TypePageSavingTheEventItselfKeepsItsNameAndReportFolder)
{
    CScheduleInfo& listed = Add("Mine");
    listed.m_strReportFolder = "/srv/reports/";
    // The sheet edits a copy, and the copy must still count as the listed event: its own name,
    // even with blanks around it, is no duplicate.
    CScheduleInfo copy;
    copy = listed;
    // The FTP fields are filled first so that the save can be seen to empty them for a type other
    // than the log-file one.
    copy.m_ftp.m_strServer = "ftp.example.com";
    copy.m_ftp.m_strUserName = "u";
    copy.m_ftp.m_strPassword = "p";
    EXPECT_FALSE(EventTypePageLogic::Save(copy, kEventCompareSites, " Mine ", g_eventList));
    EXPECT_EQ(copy.m_strName, "Mine");
    EXPECT_EQ(copy.m_nEventType, kEventCompareSites);
    // A folder that is already set is kept; the default folder is not put in its place.
    EXPECT_EQ(copy.m_strReportFolder, "/srv/reports/");
    EXPECT_EQ(copy.m_ftp.m_strServer, "");
    EXPECT_EQ(copy.m_ftp.m_strUserName, "");
    EXPECT_EQ(copy.m_ftp.m_strPassword, "");

    // The log-file type (any type outside the four buttons) keeps its FTP location.
    copy.m_ftp.m_strServer = "ftp.example.com";
    // The type passed in is kEventNotSet, but the type stored is kEventAnalyzeLogs.
    EXPECT_FALSE(EventTypePageLogic::Save(copy, kEventNotSet, "Mine", g_eventList));
    EXPECT_EQ(copy.m_nEventType, kEventAnalyzeLogs);
    EXPECT_EQ(copy.m_ftp.m_strServer, "ftp.example.com");
}

// The event name becomes one folder name, so path separators, wildcards and leading dots turn into
// '_': ".." gives "__" and cannot climb out of the reports folder. The next level is HTTP or File
// according to the site's scheme, whose case does not matter. Non-ASCII letters pass through
// unchanged.
TEST_F(EventWizard, DefaultReportFolderStaysInsideTheReportsFolder)
{
    const std::string reports = UserDataHome() + "/varlo/Reports/";
    struct Case {
        const char* name;
        const char* site;
        std::string folder;
    } cases[] = {
        {"Shop", "HTTPS://shop.example.com/", reports + "Shop/HTTP/"},
        {"Shop", "/home/me/site", reports + "Shop/File/"},
        {"a/b:c*d?e<f>g|h\\i", "http://x/", reports + "a_b_c_d_e_f_g_h_i/HTTP/"},
        {"..", "http://x/", reports + "__/HTTP/"},
        {".", "http://x/", reports + "_/HTTP/"},
        {".hidden", "http://x/", reports + "_hidden/HTTP/"},
        {"Café ünïcode", "http://x/", reports + "Café ünïcode/HTTP/"},
    };
    for (const Case& c : cases) {
        // The records never enter g_eventList, which is why "Shop" can be saved twice without
        // being a duplicate.
        CScheduleInfo event;
        event.m_strSite = c.site;
        ASSERT_FALSE(EventTypePageLogic::Save(event, kEventAnalyzeSite, c.name, g_eventList)) << c.name;
        EXPECT_EQ(event.m_strReportFolder, c.folder) << c.name;
        // Normalising resolves any ".." first, so finding the prefix at position 0 shows that the
        // folder really lies below the reports folder, independently of the expected text in the
        // table.
        EXPECT_EQ(fs::path(event.m_strReportFolder).lexically_normal().string().rfind(reports, 0), 0u) << c.name;
    }
}

TEST_F(EventWizard, TypePageShowsTheRecordsTypeAndItsArea)
{
    CScheduleInfo event;
    // A record without a type shows as kEventNotSet or as the log-file type, depending only on the
    // second argument.
    EXPECT_EQ(EventTypePageLogic::ShownType(event, false), kEventNotSet);
    EXPECT_EQ(EventTypePageLogic::ShownType(event, true), kEventAnalyzeLogs);
    // A record can hold a type the page does not show; it then appears as kEventNotSet.
    event.m_nEventType = kEventCrashRecovery;
    EXPECT_EQ(EventTypePageLogic::ShownType(event, false), kEventNotSet);
    event.m_nEventType = kEventLaunch;
    EXPECT_EQ(EventTypePageLogic::ShownType(event, false), kEventLaunch);
    EXPECT_FALSE(EventTypePageLogic::LogFileTypeEnabled(false, false));
    EXPECT_TRUE(EventTypePageLogic::LogFileTypeEnabled(true, false));

    // The areas are not one per type: checking a server and analysing logs both lead to kSiteArea.
    const std::pair<int, EventTypePageLogic::Area> areas[] = {
        {kEventNotSet, EventTypePageLogic::kNoArea},          {kEventCheckServer, EventTypePageLogic::kSiteArea},
        {kEventAnalyzeSite, EventTypePageLogic::kAnalyzeArea}, {kEventCompareSites, EventTypePageLogic::kCompareArea},
        {kEventAnalyzeLogs, EventTypePageLogic::kSiteArea},    {kEventLaunch, EventTypePageLogic::kLaunchArea}};
    for (const auto& [type, area] : areas)
        EXPECT_EQ(EventTypePageLogic::AreaOf(type), area) << type;
}

// ---- site page ----

TEST_F(EventWizard, SitePageNormalisesTheTypedAddress)
{
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"Host.Example.COM", "http://Host.Example.COM"},
        {"HTTP://HOST.EXAMPLE.COM/Dir", "http://host.example.com/Dir"},
        {"https://Example.com", "https://example.com/"},
        {"\\\\server\\share\\Page.htm", "http:////server/share/Page.htm"},
    };
    for (const Case& c : cases) {
        std::string site;
        ASSERT_FALSE(EventSitePageLogic::Save(c.typed, site)) << c.typed;
        EXPECT_EQ(site, c.stored) << c.typed;
    }
    std::string site = "kept?";
    EXPECT_EQ(Text(EventSitePageLogic::Save("", site)), "Please enter a value for Site URL.");
}

TEST_F(EventWizard, SitePageOffersTheHistorysWebAddresses)
{
    // Only web addresses are offered, in history order and spelled as stored; the scheme is
    // recognised in either case, while local paths and .vts maps are left out.
    const auto offered = EventSitePageLogic::OfferedAddresses({"/home/me/site", "HTTP://a.example/", "x.vts", "https://b.example/p"});
    EXPECT_EQ(offered, (std::vector<std::string>{"HTTP://a.example/", "https://b.example/p"}));
    // An address that an offered entry begins with is shown as that entry; one without a match is
    // shown as it is.
    EXPECT_EQ(EventSitePageLogic::ShownAddress("https://b.example", offered), "https://b.example/p");
    EXPECT_EQ(EventSitePageLogic::ShownAddress("http://c.example/", offered), "http://c.example/");
    EXPECT_TRUE(EventSitePageLogic::OfferedAddresses({"/a", "b.vts"}).empty());

    // The stored history ends at the first missing value; empty values are skipped.
    ProfileSection settings = ProfileSection::ForWriting("Settings");
    ASSERT_TRUE(settings.IsOpen());
    // History-3 is the gap, so reading yields History-0 and History-2 and never reaches History-4.
    // The StatsHistory values form a separate sequence, read when the argument is true.
    for (const auto& [name, value] : {std::pair{"History-0", "http://one/"}, {"History-1", ""}, {"History-2", "/local"},
                                      {"History-4", "http://after-gap/"}, {"StatsHistory-0", "http://stats/"}})
        ASSERT_TRUE(settings.WriteString(name, value));
    EXPECT_EQ(EventSitePageLogic::ReadHistory(), (std::vector<std::string>{"http://one/", "/local"}));
    EXPECT_EQ(EventSitePageLogic::ReadHistory(true), std::vector<std::string>{"http://stats/"});

    // Both the scheme and the .vts ending are matched without regard to case. The sentence about
    // not retrieving the log file is kept in the site text itself and has its own source, and a
    // plain path counts as a local site.
    const std::pair<const char*, EventSitePageLogic::Source> sources[] = {
        {"", EventSitePageLogic::kNoSource},          {"FTP://logs.example/", EventSitePageLogic::kWebAddress},
        {"https://x/", EventSitePageLogic::kWebAddress}, {"/maps/Site.VTS", EventSitePageLogic::kSavedSiteMap},
        {"Don't retrieve log file", EventSitePageLogic::kNoCopy}, {"/var/log/httpd", EventSitePageLogic::kLocalSite}};
    for (const auto& [site, source] : sources)
        EXPECT_EQ(EventSitePageLogic::SourceOf(site), source) << site;
}

// ---- analyze and compare pages ----

TEST_F(EventWizard, AnalyzePageTakesTheEditorsSettings)
{
    CScheduleInfo event;
    EXPECT_EQ(Text(AnalyzePageLogic::Save(event, "")), "Please select a site to analyze.");

    CStartupParms edited = AnalyzePageLogic::SettingsOf(event);
    // An event without stored settings answers with kUnset, which lets a caller tell "no settings
    // yet" from a chosen site.
    EXPECT_EQ(edited.m_nHomePageType, CStartupParms::kUnset);
    edited.m_nHomePageType = CStartupParms::kHttpSite;
    // The non-ASCII text shows that storing and reading back the settings leaves the UTF-8 bytes
    // alone.
    edited.m_sStartURI = "http://ünï.example/ä/";
    edited.m_bGenerateHtmlReport = 1;
    edited.m_sHtmlReportLocation = "/srv/reports/ünï/";
    // The address and the report folder are held twice, in the settings and in the event's own
    // fields. Taking the settings must update both, because other pages read the event's fields.
    AnalyzePageLogic::TakeEditedSettings(event, edited);
    EXPECT_EQ(event.m_strSite, "http://ünï.example/ä/");
    EXPECT_EQ(event.m_bReportToFolder, 1);
    EXPECT_EQ(event.m_strReportFolder, "/srv/reports/ünï/");
    EXPECT_EQ(event.m_strConfirmedReportFolder, "/srv/reports/ünï/");
    EXPECT_EQ(AnalyzePageLogic::SettingsOf(event).m_sStartURI, "http://ünï.example/ä/");

    // Reports switched off: no report folder.
    edited.m_bGenerateHtmlReport = 0;
    // The edited settings still carry a report location, but the switch decides: the event's
    // folder is emptied and reporting to it is turned off.
    AnalyzePageLogic::TakeEditedSettings(event, edited);
    EXPECT_EQ(event.m_bReportToFolder, 0);
    EXPECT_EQ(event.m_strReportFolder, "");

    // Settings that exist are kept on save.
    ASSERT_FALSE(AnalyzePageLogic::Save(event, event.m_strSite));
    // The site passed in equals the start address of the stored settings, so those settings are
    // not built anew.
    EXPECT_EQ(event.m_strSite, "http://ünï.example/ä/");

    // A site typed in place of theirs gets the settings of that site.
    ASSERT_FALSE(AnalyzePageLogic::Save(event, "www.other.example"));
    // Comparing rfind at position 0 with 0 is a prefix test, which leaves open whether a final
    // slash was added. The next check then requires the settings to hold exactly the same address
    // as the event.
    EXPECT_EQ(event.m_strSite.rfind("http://www.other.example", 0), 0u) << event.m_strSite;
    EXPECT_EQ(AnalyzePageLogic::SettingsOf(event).m_sStartURI, event.m_strSite);
}

// Select hands the first-site settings to the editor with flags 7 in their envelope and takes
// back only what OK or Start confirmed; the text stays UTF-8 both ways.
TEST_F(EventWizard, AnalyzePageSelectTakesOnlyConfirmedSettings)
{
    // Settings are taken only if the call succeeded and the operation is a confirming one. The
    // last row pairs a confirming operation with a failed status, so neither condition can be
    // dropped unnoticed.
    const struct {
        HRESULT status;
        int operation;
        bool taken;
    } rows[] = {{S_OK, 1, true}, {S_OK, 10, true}, {S_OK, 2, false}, {S_OK, 3, false}, {E_UNEXPECTED, 1, false}};
    for (const auto& row : rows) {
        CScheduleInfo event;
        CStartupParms stored;
        stored.LoadSiteSettings("http://ünï.example/ä/", CStartupParms::kHttpSite);
        stored.m_bGenerateHtmlReport = 0;
        event.m_siteSettings.StoreSettings(stored);
        event.m_strSite = stored.m_sStartURI;
        event.m_strReportFolder = event.m_strConfirmedReportFolder = "/srv/kept/";
        // A second record keeps the state before the call, against which the rows that take
        // nothing are compared.
        CScheduleInfo before;
        before = event;

        std::string handed;
        int flags = 0;
        // Plays the editor. It rewrites the text in every row, including those that are not
        // confirmed, so a Select that used the returned text without looking at status and
        // operation would fail.
        const bool taken = AnalyzePageLogic::Select(event, [&](int f, std::string& text, int& operation) {
            flags = f;
            handed = text;
            CStartupParms edited;
            EXPECT_TRUE(TakeScanSettingsEditorText(text, edited));
            EXPECT_EQ(edited.m_sStartURI, "http://ünï.example/ä/");
            edited.m_sStartURI = "https://ßite.example/ö/";
            edited.m_bGenerateHtmlReport = 1;
            edited.m_sHtmlReportLocation = "/srv/reports/ö/";
            text = ScanSettingsEditorText(edited);
            operation = row.operation;
            return row.status;
        });
        EXPECT_EQ(flags, 7);
        EXPECT_EQ(handed.rfind("<scan_parameters_dialog>", 0), 0u) << handed;
        // The address must appear as plain UTF-8 in the markup, not as character references or in
        // another encoding.
        EXPECT_NE(handed.find("<start_URI>http://ünï.example/ä/</start_URI>"), std::string::npos) << handed;
        EXPECT_EQ(taken, row.taken) << row.operation;
        if (row.taken) {
            EXPECT_EQ(event.m_strSite, "https://ßite.example/ö/");
            EXPECT_EQ(event.m_bReportToFolder, 1);
            EXPECT_EQ(event.m_strConfirmedReportFolder, "/srv/reports/ö/");
            EXPECT_EQ(AnalyzePageLogic::SettingsOf(event).m_sStartURI, "https://ßite.example/ö/");
        } else {
            // Site, folders and settings are checked one by one because a partial update would
            // leave the event's fields and its settings in disagreement.
            EXPECT_EQ(event.m_strSite, before.m_strSite);
            EXPECT_EQ(event.m_bReportToFolder, before.m_bReportToFolder);
            EXPECT_EQ(event.m_strReportFolder, before.m_strReportFolder);
            EXPECT_EQ(event.m_strConfirmedReportFolder, before.m_strConfirmedReportFolder);
            EXPECT_EQ(AnalyzePageLogic::SettingsOf(event).m_sStartURI, "http://ünï.example/ä/");
        }
    }
}

TEST_F(EventWizard, AnalyzePageGivesABareSiteItsSettings)
{
    CScheduleInfo event;
    ASSERT_FALSE(AnalyzePageLogic::Save(event, "www.example.com/"));
    EXPECT_EQ(event.m_strSite, "http://www.example.com/");
    const CStartupParms stored = AnalyzePageLogic::SettingsOf(event);
    EXPECT_EQ(stored.m_nHomePageType, CStartupParms::kHttpSite);
    EXPECT_EQ(stored.m_sStartURI, "http://www.example.com/");
}

TEST_F(EventWizard, ComparePageRefusals)
{
    const std::string folder = (m_dir / "reports").string();
    // A plain file where a parent folder is needed makes creating the folder fail reliably,
    // without depending on permissions.
    const fs::path file = m_dir / "plain-file";
    testsupport::writeFile(file, "x");
    // The flags are part of what is expected: some refusals carry the error icon and others none.
    // A relative path and a drive-letter path are both refused as invalid before any folder is
    // created.
    struct Case {
        const char* baseline;
        const char* comparison;
        std::string folder;
        std::string message;
        unsigned flags;
    } cases[] = {
        {"", "/b.vts", folder, "Please select both Baseline and Comparison Sites.", 0},
        {"/a.vts", "", folder, "Please select both Baseline and Comparison Sites.", 0},
        {"/a.vts", "/a.vts", folder, "The baseline and comparison sites cannot be the same.", MB_ICONERROR},
        {"/a.vts", "/b.vts", "", "You must specify a folder where the Comparison HTML reports will be created.", MB_ICONERROR},
        {"/a.vts", "/b.vts", "reports/rel",
         "The directory that you specified for creating the HTML reports is not valid.  Please enter a valid path.", 0},
        {"/a.vts", "/b.vts", "C:\\Reports",
         "The directory that you specified for creating the HTML reports is not valid.  Please enter a valid path.", 0},
        {"/a.vts", "/b.vts", file.string() + "/sub",
         "VARLO Pellorin was unable to create folder " + file.string() + "/sub/. Please enter another path.", 0},
    };
    for (const Case& c : cases) {
        CScheduleInfo event;
        // The question is answered with yes, so the last row gets past it and reaches the failing
        // folder creation. Its message shows the path with the slash that the save appends.
        const auto refusal = ComparePageLogic::Save(event, {c.baseline, c.comparison, c.folder}, [](const WizardMessage&) { return true; });
        ASSERT_TRUE(refusal) << c.message;
        // Compares text and flags together through WizardMessage's defaulted equality.
        EXPECT_EQ(*refusal, (WizardMessage{c.message, c.flags}));
        EXPECT_EQ(event.m_strSite, c.baseline);  // the texts are written before the checks
        // Unlike the texts, the site settings are stored only when every check has passed.
        EXPECT_TRUE(event.m_siteSettings.IsEmpty());
    }
}

TEST_F(EventWizard, ComparePageOffersAndCreatesAMissingFolder)
{
    // Two levels are missing, so creating the folder must create its parent as well.
    const std::string folder = (m_dir / "new" / "deeper").string();
    CScheduleInfo event;
    std::vector<WizardMessage> asked;
    // The date pattern in the baseline has to reach the settings as typed; saving does not expand
    // it.
    const ComparePageLogic::Fields fields{"/maps/$(yyyy-mm-dd).vts", "/maps/Site.vts", folder};

    // No: the page stays, silently, and nothing is made.
    auto answer = [&](bool yes) { return [&asked, yes](const WizardMessage& q) { asked.push_back(q); return yes; }; };
    const auto refused = ComparePageLogic::Save(event, fields, answer(false));
    ASSERT_TRUE(refused);
    // The refusal exists but has an empty text, which keeps the page without showing a second
    // message after the question.
    EXPECT_EQ(refused->text, "");
    EXPECT_FALSE(fs::exists(folder));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (WizardMessage{"The Folder:\n\n" + folder + "/\n\ndoes not exist.  Do you want the folder to be created?",
                                       MB_ICONQUESTION | MB_YESNO}));

    ASSERT_FALSE(ComparePageLogic::Save(event, fields, answer(true)));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(event.m_strReportFolder, folder + "/");
    EXPECT_EQ(event.m_strConfirmedReportFolder, folder + "/");
    CStartupParms baseline;
    CStartupParms comparison;
    // Loaded shows that a settings block was really written; the baseline goes into m_siteSettings
    // and the comparison into m_siteSettings2.
    ASSERT_EQ(event.m_siteSettings.LoadSettings(baseline), BlockLoad::Loaded);
    ASSERT_EQ(event.m_siteSettings2.LoadSettings(comparison), BlockLoad::Loaded);
    EXPECT_EQ(baseline.m_nHomePageType, CStartupParms::kSiteMapFile);
    EXPECT_EQ(baseline.m_sStartURI, "/maps/$(yyyy-mm-dd).vts");
    EXPECT_EQ(comparison.m_nHomePageType, CStartupParms::kSiteMapFile);
    EXPECT_EQ(comparison.m_sStartURI, "/maps/Site.vts");

    // An existing folder is not asked about; maps differing in case are different maps.
    asked.clear();
    // With an answer of no, a question would have led to a refusal, so acceptance and the empty
    // list both show that none was asked.
    ASSERT_FALSE(ComparePageLogic::Save(event, {"/maps/a.vts", "/maps/A.vts", folder}, answer(false)));
    EXPECT_TRUE(asked.empty());
}

// The default folder is only a suggestion from Load for an event without a report folder; an
// existing folder is shown as it is. Neither gets the final slash here, as that is added on
// saving.
TEST_F(EventWizard, ComparePageDefaultFolder)
{
    CScheduleInfo event;
    event.m_strSite = "/a.vts";
    const auto fields = ComparePageLogic::Load(event);
    EXPECT_EQ(fields.reportFolder, UserDataHome() + "/varlo/Compare");
    EXPECT_EQ(fields.baseline, "/a.vts");
    event.m_strReportFolder = "/kept";
    EXPECT_EQ(ComparePageLogic::Load(event).reportFolder, "/kept");
}

// ---- launch page ----

TEST_F(EventWizard, LaunchPageWantsAnExistingProgramFile)
{
    const fs::path program = m_dir / "tool.sh";
    testsupport::writeFile(program, "#!/bin/sh\n");
    // The execute permission is what sets this file apart from notes.txt, which gets read and
    // write only.
    fs::permissions(program, fs::perms::owner_all);
    const fs::path notRunnable = m_dir / "notes.txt";
    testsupport::writeFile(notRunnable, "x");
    fs::permissions(notRunnable, fs::perms::owner_read | fs::perms::owner_write);

    // "*.sh" would match tool.sh if the path were expanded as a pattern, so its refusal shows that
    // the path is taken literally. A folder is refused although it exists.
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {"", "Please enter a value for Application Path."},
        {(m_dir / "missing").string(), "Invalid Application Path"},
        {(m_dir / "*.sh").string(), "Invalid Application Path"},  // no pattern matching
        {m_dir.path().string(), "Invalid Application Path"},      // a folder
        {notRunnable.string(), "Invalid Application Path"},
        {program.string(), "(accepted)"},
    };
    for (const Case& c : cases) {
        CLaunchInfo launch;
        EXPECT_EQ(Text(LaunchPageLogic::Save(launch, c.path, "  -x  'a b' ")), c.message) << c.path;
        // Path and parameters are in the record in the refused rows too, so a refusal does not
        // mean that the record is unchanged.
        EXPECT_EQ(launch.m_strProgramPath, c.path);
        EXPECT_EQ(launch.m_strProgramParams, "  -x  'a b' ");  // as typed
    }
}

// ---- mail page ----

TEST_F(EventWizard, RecipientsAreJoinedBySemicolonsAndNeverCut)
{
    // Commas and semicolons both separate addresses. Blanks around an address and empty entries
    // are dropped, and the rest is joined with "; ".
    EXPECT_EQ(MailPageLogic::NormalizeRecipients(" a@x.org,b@y.org;; c@z.org ,"), "a@x.org; b@y.org; c@z.org");
    EXPECT_EQ(MailPageLogic::NormalizeRecipients(" a@x.org,,b@y.org "), "a@x.org; b@y.org");
    EXPECT_EQ(MailPageLogic::NormalizeRecipients(" , ;"), "");
    std::string many;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        const std::string address = "person" + std::to_string(i) + "@example.org";
        many += address + ",";
        expected += (i ? "; " : "") + address;
    }
    // Guards the test itself: ten addresses of 19 characters, ninety of 20 and 99 separators of
    // two make 2188 characters, well above 512.
    ASSERT_GT(expected.size(), 512u);
    EXPECT_EQ(MailPageLogic::NormalizeRecipients(many), expected);
}

TEST_F(EventWizard, MailPageSaveChecksAndNormalises)
{
    // Hooks for saves that must neither contact a server nor ask about one. ADD_FAILURE records
    // the failure and carries on, so each hook still has to return a value.
    auto noCall = MailPageLogic::SmtpHooks{[](const std::string&) -> bool { ADD_FAILURE(); return true; },
                                          [](const std::string&) { ADD_FAILURE(); return MailPageLogic::kIgnore; }};
    // The fields are, in order, the mail rule, recipients, whether SMTP is used, server, sender
    // and report address. Line breaks are refused even with SMTP off, and the explicit length 6
    // keeps the NUL inside the server text.
    struct Case {
        MailPageLogic::Fields fields;
        const char* message;
    } cases[] = {
        {{1, " , ", true, "smtp.example.org", "me", ""},
         "Please enter a value for a recipient's e-mail address.\nE-mail addresses usually have a form \"username@hostname\"."},
        {{1, "a@x.org", true, "  ", "me", ""}, "Please enter SMTP server address. "},
        {{1, "a@x.org\r\nBcc: evil@x.org", false, "", "me", ""}, "E-mail addresses cannot contain line breaks."},
        {{1, "a@x.org", true, "smtp.example.org", "me\nX: y", ""}, "E-mail addresses cannot contain line breaks."},
        {{1, "a@x.org", true, std::string("smtp\0x", 6), "me", ""}, "The SMTP server address cannot contain line breaks."},
        {{1, "a@x.org", false, "", "me", "http://x/\r\n"}, "The report address cannot contain line breaks."},
        {{1, "a@x.org", true, " smtp.example.org ", "me", ""}, "(accepted)"},
    };
    for (const Case& c : cases) {
        CScheduleInfo event;
        // Matches the last row's server once its blanks are trimmed, so that row counts as
        // unchanged and does not call the hooks.
        event.m_strSmtpServer = "smtp.example.org";
        EXPECT_EQ(Text(MailPageLogic::Save(event, c.fields, noCall)), c.message) << c.fields.recipients;
    }

    // Rule 0 keeps recipients as typed and an empty server box keeps the stored server.
    CScheduleInfo event;
    event.m_strSmtpServer = "smtp.example.org";
    ASSERT_FALSE(MailPageLogic::Save(event, {0, " a@x.org,, ", true, "", "from@x.org", ""}, noCall));
    EXPECT_EQ(event.m_strRecipients, " a@x.org,, ");
    EXPECT_EQ(event.m_strSmtpServer, "smtp.example.org");
    EXPECT_EQ(event.m_strFromAddress, "from@x.org");

    const std::pair<const char*, const char*> urls[] = {{"", ""},
                                                        {"reports.example.com\\site", "http://reports.example.com/site/"},
                                                        {"FILE:///srv/r", "FILE:///srv/r/"},
                                                        {"https://x/r/", "https://x/r/"}};
    for (const auto& [typed, stored] : urls)
        EXPECT_EQ(MailPageLogic::NormalizeReportUrl(typed), stored) << typed;
}

TEST_F(EventWizard, MailPageTestsOnlyAChangedServer)
{
    std::vector<std::string> tested;
    MailPageLogic::ServerAnswer answer = MailPageLogic::kChooseAnother;
    int asked = 0;
    // The server test always reports no answer. The reply to the question is read through a
    // reference, so changing the variable between saves changes what the same hook returns.
    const MailPageLogic::SmtpHooks silent{[&](const std::string& s) { tested.push_back(s); return false; },
                                          [&](const std::string&) { ++asked; return answer; }};
    CScheduleInfo event;
    event.m_strSmtpServer = "old.example.org";
    const MailPageLogic::Fields changed{3, "a@x.org", true, " new.example.org ", "me", ""};

    ASSERT_TRUE(MailPageLogic::Save(event, changed, silent));  // OK: choose another
    // The server is tested under its trimmed name, the same form that is stored later.
    EXPECT_EQ(tested, std::vector<std::string>{"new.example.org"});
    EXPECT_EQ(asked, 1);
    // Choosing another server leaves the stored one as it was.
    EXPECT_EQ(event.m_strSmtpServer, "old.example.org");

    answer = MailPageLogic::kIgnore;
    // Ignoring the failed test accepts the page and stores the server nevertheless.
    ASSERT_FALSE(MailPageLogic::Save(event, changed, silent));
    EXPECT_EQ(event.m_strSmtpServer, "new.example.org");

    tested.clear();
    // The previous save stored the trimmed name, so the same input, blanks included, now counts as
    // unchanged.
    ASSERT_FALSE(MailPageLogic::Save(event, changed, silent));  // unchanged: no test
    EXPECT_TRUE(tested.empty());

    // With rule 0 a server that does not answer is cleared without asking.
    asked = 0;
    ASSERT_FALSE(MailPageLogic::Save(event, {0, "", true, "dead.example.org", "me", ""}, silent));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(event.m_strSmtpServer, "");
}

TEST_F(EventWizard, MailPageLoadAndEnabling)
{
    CScheduleInfo event;
    // Emptied explicitly so that the check does not depend on what a new record starts with.
    event.m_strFromAddress.clear();
    EXPECT_EQ(MailPageLogic::Load(event).fromAddress, "VARLO Pellorin");

    // In these rows rule 0 disables everything, and the SMTP fields also need SMTP switched on.
    // The report address depends on the type: analysing a site needs a report folder, comparing
    // sites does not, and checking a server has it disabled even with one.
    struct Case {
        int rule;
        bool smtp;
        int type;
        bool toFolder;
        bool recipients, reportUrl, smtpFields;
    } cases[] = {
        {0, true, kEventCompareSites, true, false, false, false},
        {1, false, kEventCheckServer, true, true, false, false},
        {1, true, kEventAnalyzeSite, false, true, false, true},
        {2, true, kEventAnalyzeSite, true, true, true, true},
        {3, false, kEventCompareSites, false, true, true, false},
    };
    for (const Case& c : cases) {
        const auto enabling = MailPageLogic::EnablingOf({c.rule, "", c.smtp, "", "", ""}, c.type, c.toFolder);
        EXPECT_EQ(enabling.recipients, c.recipients) << c.rule << c.type;
        EXPECT_EQ(enabling.reportUrl, c.reportUrl) << c.rule << c.type;
        EXPECT_EQ(enabling.smtpFields, c.smtpFields) << c.rule << c.type;
    }
}

// ---- scheduling page ----

constexpr std::int64_t kNow = 1765800000;  // 2025-12-15 12:00 UTC

TEST_F(EventWizard, ScheduleLoadShowsKindsAndDurations)
{
    CScheduleInfo event;
    event.m_nScheduleKind = kScheduleNone;
    event.m_tStart = 0;
    auto fields = SchedulePageLogic::Load(event, kNow);
    EXPECT_EQ(fields.kind, kScheduleOnce);
    // An event without a schedule is offered as a one-time run at the next UTC midnight: kNow /
    // 86400 is 20437, so the result is 20438 * 86400 = 1765843200.
    EXPECT_EQ(fields.runOnce, (kNow / 86400 + 1) * 86400);
    EXPECT_EQ(fields.start, fields.runOnce);

    // A negative kind marks a disabled event, and the page shows the kind without its sign. The
    // time of day, 27000 seconds here, is stored in encoded form in m_tStart.
    event.m_nScheduleKind = -kScheduleWeekly;
    event.m_tStart = EncodeWeeklyTimeOfDay(7 * 3600 + 30 * 60);
    fields = SchedulePageLogic::Load(event, kNow);
    EXPECT_EQ(fields.kind, kScheduleWeekly);
    EXPECT_EQ(fields.weeklyTime, 7 * 3600 + 30 * 60);
    ASSERT_FALSE(SchedulePageLogic::Save(event, fields));
    EXPECT_EQ(event.m_nScheduleKind, kScheduleWeekly);  // confirming enables it

    // The largest unit that divides the limit evenly is chosen: 5400 seconds is not a whole number
    // of hours and becomes 90 minutes, and 90 seconds is not a whole number of minutes. A limit of
    // 100 hours is shown as 48, the maximum for that unit.
    struct Case {
        std::uint32_t limit;
        int value;
        int unit;
    } durations[] = {{5400, 90, SchedulePageLogic::kMinutes}, {7200, 2, SchedulePageLogic::kHours},
                     {90, 90, SchedulePageLogic::kSeconds},   {3600 * 100, 48, SchedulePageLogic::kHours}};
    for (const Case& c : durations) {
        event.m_dwDurationLimit = c.limit;
        fields = SchedulePageLogic::Load(event, kNow);
        EXPECT_EQ(fields.durationValue, c.value) << c.limit;
        EXPECT_EQ(fields.durationUnit, c.unit) << c.limit;
    }
    EXPECT_EQ(SchedulePageLogic::ClampDuration(100, SchedulePageLogic::kHours), 48);
    EXPECT_EQ(SchedulePageLogic::ClampDuration(100, SchedulePageLogic::kMinutes), 100);
}

TEST_F(EventWizard, ScheduleSaveRefusalsKeepTheEvent)
{
    using R = SchedulePageLogic::ResetPicker;
    // The dates reach past what 32-bit times can hold: 2040 exceeds the signed maximum of
    // 2147483647, 2105 still fits below the unsigned one of 4294967295, and 2107 lies above both.
    const std::int64_t in2040 = 2208988800;   // 2040-01-01
    const std::int64_t in2105 = 4260211200;   // 2105-01-01
    const std::int64_t in2107 = 4323283200;   // 2107-01-01
    const std::int64_t in1990 = 631152000;
    // Each range is tried just outside its ends, and the accepted rows show that the maxima 48 and
    // 120 are themselves allowed. The out-of-range dates are refused silently, with reset naming
    // the picker that belongs to the kind.
    struct Case {
        int kind;
        int interval;
        int durationValue;
        int durationUnit;
        std::int64_t start;
        const char* message;
        R reset;
    } cases[] = {
        {1, 0, 1, 0, kNow, "Please enter an integer between 1 and 100.", R::kNoReset},
        {1, 101, 1, 0, kNow, "Please enter an integer between 1 and 100.", R::kNoReset},
        {1, 1, 49, 0, kNow, "Please enter an integer between 1 and 48.", R::kNoReset},
        {1, 1, 121, 1, kNow, "Please enter an integer between 1 and 120.", R::kNoReset},
        {1, 1, 0, 2, kNow, "Please enter an integer between 1 and 120.", R::kNoReset},
        {1, 1, 1, 0, in1990, "", R::kResetStart},
        {3, 1, 1, 0, in2107, "", R::kResetRunOnce},
        {1, 1, 48, 0, in2040, "(accepted)", R::kNoReset},
        {3, 1, 120, 2, in2105, "(accepted)", R::kNoReset},
    };
    for (const Case& c : cases) {
        CScheduleInfo event;
        // A marker value that no row uses as its date, so any write to m_tStart by a refused save
        // shows up.
        event.m_tStart = 42;
        SchedulePageLogic::Fields fields;
        fields.kind = c.kind;
        fields.interval = c.interval;
        // The limit has to be on for the rows with a bad duration to be refused for it.
        fields.limitDuration = true;
        fields.durationValue = c.durationValue;
        fields.durationUnit = c.durationUnit;
        // Both dates get the row's value; the kind decides which one is checked and stored.
        fields.start = fields.runOnce = c.start;
        R reset = R::kNoReset;
        EXPECT_EQ(Text(SchedulePageLogic::Save(event, fields, &reset)), c.message) << c.start;
        EXPECT_EQ(reset, c.reset) << c.start;
        // Only an accepted row may have replaced the marker. Silent refusals have to be excluded
        // as well, which the reset value and the message do together.
        EXPECT_EQ(event.m_tStart, c.reset == R::kNoReset && std::string(c.message) == "(accepted)" ? c.start : 42) << c.start;
    }
}

TEST_F(EventWizard, ScheduleSaveStoresEachKind)
{
    CScheduleInfo event;
    SchedulePageLogic::Fields fields;
    fields.kind = kScheduleInterval;
    fields.interval = 5;
    fields.intervalUnit = 2;
    fields.start = kNow;
    fields.limitDuration = true;
    fields.durationValue = 90;
    fields.durationUnit = SchedulePageLogic::kMinutes;
    ASSERT_FALSE(SchedulePageLogic::Save(event, fields));
    EXPECT_EQ(event.m_nInterval, 5);
    EXPECT_EQ(event.m_nIntervalUnit, 2);
    EXPECT_EQ(event.m_tStart, kNow);
    // 90 minutes are stored as 90 * 60 seconds.
    EXPECT_EQ(event.m_dwDurationLimit, 5400u);
    EXPECT_EQ(event.m_bLimitDuration, 1);

    fields.kind = kScheduleWeekly;
    fields.weeklyTime = 3600;
    // Weekdays count from Monday, so these are Monday and Sunday.
    fields.weekdays[0] = fields.weekdays[6] = true;
    ASSERT_FALSE(SchedulePageLogic::Save(event, fields));
    EXPECT_EQ(DecodeWeeklyTimeOfDay(event.m_tStart), 3600);
    EXPECT_EQ(event.m_bWeekday[0], 1);
    EXPECT_EQ(event.m_bWeekday[1], 0);
    EXPECT_EQ(event.m_bWeekday[6], 1);

    fields.kind = kScheduleAfter;
    fields.predecessor = 77;
    fields.limitDuration = false;
    ASSERT_FALSE(SchedulePageLogic::Save(event, fields));
    EXPECT_EQ(event.m_nScheduleKind, kScheduleAfter);
    // m_tStart has a different meaning for each kind: a date for interval and one-time events, an
    // encoded time of day for weekly ones, and here the id of the event to wait for. It must be
    // read together with the kind.
    EXPECT_EQ(event.m_tStart, 77);
    EXPECT_EQ(event.m_bLimitDuration, 0);
    EXPECT_EQ(event.m_dwDurationLimit, 5400u);  // kept while the limit is off
}

// Offering an event that waits, directly or through others, for this one would close a circle in
// which none could start. With grandchild after child and child after self, only free remains for
// self.
TEST_F(EventWizard, PredecessorsNeverLeadBackToTheEvent)
{
    CScheduleInfo& self = Add("self");
    CScheduleInfo& free = Add("free");
    CScheduleInfo& child = Add("child");  // runs after self
    CScheduleInfo& grandchild = Add("grandchild");  // runs after child
    free.m_nScheduleKind = kScheduleOnce;
    free.m_tStart = kNow + 3600;
    child.m_nScheduleKind = kScheduleAfter;
    // The link to a predecessor is its event id, not its name or its place in the list.
    child.m_tStart = self.m_dwEventId;
    grandchild.m_nScheduleKind = kScheduleAfter;
    grandchild.m_tStart = child.m_dwEventId;

    // The sheet works on a copy of the listed event.
    CScheduleInfo copy;
    copy = self;
    // The copy is a different object from the listed self, yet self is not offered, so the event
    // cannot be recognised by its address.
    EXPECT_EQ(SchedulePageLogic::Predecessors(copy, kNow), (std::vector<SchedulePageLogic::Predecessor>{{free.m_dwEventId, "free"}}));

    // A new event may follow any listed one; with no other event nothing is offered.
    CScheduleInfo fresh;
    // No listed event waits for the new one, so self, free, child and grandchild are all offered.
    EXPECT_EQ(SchedulePageLogic::Predecessors(fresh, kNow).size(), 4u);
    // Destroys the listed records: the references returned by Add must not be used after this,
    // while copy and fresh are objects of their own.
    g_eventList.clear();
    EXPECT_TRUE(SchedulePageLogic::Predecessors(fresh, kNow).empty());
}

}  // namespace
