/*
 * Checks how the scan record is kept in the registry: value names, defaults, password bytes, list
 * layout and section names. A section under "Sites" holds everything stored for one address, while
 * "Settings" holds just the part shared by all sites. Tests save through the record and inspect
 * the raw keys, or write raw keys and load through the record, so both directions are tied to the
 * stored format. LoadSiteSettings sits on top: it turns an address into a section name and falls
 * back to the general settings for an unknown site.
 */
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "PasswordScrambling.h"
#include "StartupParms.h"
#include "StartupParmsFixture.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

namespace {

// Ends with a backslash so that a section name can be appended directly.
const std::string kProfile = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\";
// Relative to the profile above. The final slash belongs to the site's key name, so subkeys are
// added with a backslash of their own.
const std::string kSite = "Sites\\http://www.example.com/";

// Also opens a key that already exists, which lets a test write to the same section repeatedly.
// Failures are recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::unique_ptr<Key> createKey(const std::string& section)
{
    std::unique_ptr<Key> key;
    EXPECT_EQ(Key::create(Root::CurrentUser, kProfile + section, Access::ReadWrite, key), Status::Ok);
    return key;
}

// Gives null for every status but Ok, so a test can use it both to read a key and to show that a
// section was not created.
std::unique_ptr<Key> openKey(const std::string& section)
{
    std::unique_ptr<Key> key;
    if (Key::open(Root::CurrentUser, kProfile + section, Access::Read, key) != Status::Ok)
        return nullptr;
    return key;
}

// A record whose site is the example site, saved to and loaded from the store.
CStartupParms siteRecord()
{
    // The fixture describes a local site; type, start address and root are replaced together so
    // that they agree with each other and with kSite.
    CStartupParms p;
    startparms_test::FillEveryField(p);
    p.m_nHomePageType = CStartupParms::kHttpSite;
    p.m_sStartURI = "http://www.example.com/";
    p.m_sSiteRoot = "http://www.example.com/";
    return p;
}

// The members the site and general blocks carry must equal; the rest keep the values of
// the record loaded into.
void expectStoredMembers(const CStartupParms& saved, const CStartupParms& loaded)
{
    // Takes the members outside the stored blocks from the loaded record itself, so they compare
    // equal and have no part in the result. To have a newly stored member checked, its line here
    // must go.
    CStartupParms expected = saved;
    expected.m_saHtmlExtensions = loaded.m_saHtmlExtensions;
    expected.m_saSpareList1 = loaded.m_saSpareList1;
    expected.m_saSpareList2 = loaded.m_saSpareList2;
    expected.m_bSpareSwitch = loaded.m_bSpareSwitch;
    expected.m_bSaveSiteMap = loaded.m_bSaveSiteMap;
    expected.m_sRules = loaded.m_sRules;
    expected.m_sSiteMapFile = loaded.m_sSiteMapFile;
    expected.m_quintorEntries = loaded.m_quintorEntries;
    startparms_test::ExpectSameParms(expected, loaded);
}

// The registry tests reuse the same section names, so each test needs a store of its own.
class StartupParmsRegistryTest : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment m_env;
};

}  // namespace

// Loads the example site as the monitor prepares a scan, and reports whether it matched.
VARLO_TEST_CHILD(load_site_settings)
{
    // Runs in a separate process, so the expected record is built again here and nothing is handed
    // over in memory. Failed expectations become exit code 1, which the parent compares with 0.
    CStartupParms loaded;
    loaded.LoadSiteSettings("http://www.example.com/", CStartupParms::kHttpSite);
    const CStartupParms saved = siteRecord();
    expectStoredMembers(saved, loaded);
    return ::testing::Test::HasFailure() ? 1 : 0;
}

TEST_F(StartupParmsRegistryTest, SiteSavedByOneProcessLoadsInAnother)
{
    const CStartupParms saved = siteRecord();
    // The section name is computed from the start address, as the child must do from the same
    // address. If the two disagreed, the child would find an unknown site and load defaults.
    ASSERT_TRUE(saved.SaveToRegistry(CStartupParms::SiteSectionOf(saved.m_sStartURI, CStartupParms::kHttpSite)));
    EXPECT_EQ(testsupport::runChild("load_site_settings"), 0);
}

TEST_F(StartupParmsRegistryTest, SiteSectionRoundTripsWithScrambledPasswords)
{
    const CStartupParms saved = siteRecord();
    // Saves under the fixed section name, without going through address normalisation, so a
    // failure here points to the stored values themselves.
    ASSERT_TRUE(saved.SaveToRegistry(kSite));
    CStartupParms loaded;
    loaded.LoadFromRegistry(kSite);
    expectStoredMembers(saved, loaded);

    const std::string scrambleKey = PasswordScrambleKey();
    // Passwords are stored as binary values of the same length as the text, 10 bytes for
    // "ftp-secret". Each byte is combined by XOR with the scramble key, which starts over when the
    // password is longer than the key.
    for (const auto& [section, value, password] :
         {std::tuple{kSite + "\\FTP", "FtpPassword", saved.m_sFtpPassword},
          std::tuple{kSite + "\\Http", "Proxy Password", saved.m_sProxyPassword}}) {
        const auto key = openKey(section);
        ASSERT_TRUE(key) << section;
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(key->readBinary(value, bytes), Status::Ok);
        ASSERT_EQ(bytes.size(), password.size());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], static_cast<std::uint8_t>(password[i] ^ scrambleKey[i % scrambleKey.size()]));
    }
}

TEST_F(StartupParmsRegistryTest, ValuesCarryTheNamesOtherProgramsRead)
{
    // The names are part of the stored format: renaming one consistently in both save and load
    // would pass a round trip but fail here. An empty subkey stands for the site's own key.
    const CStartupParms p = siteRecord();
    ASSERT_TRUE(p.SaveToRegistry(kSite));
    const struct {
        const char* subkey;
        const char* name;
        int value;
    } numbers[] = {
        {"", "Full Scan", p.m_bFullScan},
        {"", "Case Sensitive", p.m_bCaseSensitive},
        {"", "Slash Sensitive", p.m_bSlashSensitive},
        {"", "Scan Level", p.m_nLevelLimit},
        {"", "Task ID", p.m_nTaskId},
        {"", "Url Mining", p.m_bUrlMining},
        {"", "Generate HTML Report", p.m_bGenerateHtmlReport},
        {"", "Standard Report", p.m_bStandardReport},
        {"", "Per Author Report", p.m_bPerAuthorReport},
        {"", "Send to Authors", p.m_bSendToAuthors},
        {"", "Page Type", p.m_nHomePageType},
        {"", "Smart Rescan", p.m_bSmartRescan},
        {"", "Number of Threads", p.m_nThreads},
        {"", "Check External Links", p.m_bCheckExternalLinks},
        {"", "Read Image Data", p.m_bReadImageData},
        {"", "Scan For Viruses", p.m_bScanForViruses},
        {"", "Parse Orphans", p.m_bParseOrphans},
        {"", "Parse Word Docs", p.m_bParseWordDocs},
        {"", "Ignore Action Tag", p.m_bIgnoreActionTag},
        {"\\Defects", "Display Broken Internal Links", p.m_bDisplayBrokenInternal},
        {"\\Defects", "Display Broken External Links", p.m_bDisplayBrokenExternal},
        {"\\Defects", "Display Pages With Broken", p.m_bDisplayPagesWithBroken},
        {"\\Defects", "Display Orphans", p.m_bDisplayOrphans},
        {"\\Defects", "Display Viruses", p.m_bDisplayViruses},
        {"\\Defects", "Display Moved Pages", p.m_bDisplayMovedPages},
        {"\\Defects", "Display Slow Pages", p.m_bDisplaySlowPages},
        {"\\Defects", "Display Failed Assertions", p.m_bDisplayAssertions},
        {"\\Defects", "Slow Download Threshold", p.m_nSlowThreshold},
        {"\\Defects", "Problems Per Page", p.m_nProblemsPerPage},
        {"\\Http", "Agent", p.m_nAgent},
        {"\\Http", "FtpEdit", p.m_bViewHtmlViaFtp},
        {"\\Http", "Robots", p.m_bHonorRobots},
        {"\\Lotus", "TreatLotusObjectsSame", p.m_nLotusFlags},
        {"\\Recovery", "Use Recovery", p.m_bUseRecovery},
        {"\\Recovery", "Frequency", p.m_nRecoveryFrequency},
        {"\\exclude_paths", "number", static_cast<int>(p.m_saExcludePaths.size())},
        {"\\servers", "number", static_cast<int>(p.m_saServerNames.size())},
    };
    for (const auto& n : numbers) {
        const auto key = openKey(kSite + n.subkey);
        ASSERT_TRUE(key) << n.subkey;
        // Several expected values are 0, the same as this starting value, so the status check is
        // what tells a stored 0 from a missing name.
        std::uint32_t value = 0;
        EXPECT_EQ(key->readDword(n.name, value), Status::Ok) << n.name;
        EXPECT_EQ(static_cast<int>(value), n.value) << n.name;
    }
    // Passwords are not in this table because they are stored as binary and not as strings; the
    // scrambling test reads them.
    const struct {
        const char* subkey;
        const char* name;
        std::string value;
    } texts[] = {
        {"", "Default page", p.m_sDefaultPage},
        {"", "Site Root", p.m_sSiteRoot},
        {"", "Site String", p.m_sStartURI},
        {"", "Internet Root", p.m_sInternetRoot},
        {"", "HTML Report Location", p.m_sHtmlReportLocation},
        {"\\FTP", "FtpServer", p.m_sFtpServer},
        {"\\FTP", "FtpUsername", p.m_sFtpUserName},
        {"\\Http", "Proxy Address", p.m_sProxyAddress},
        {"\\Http", "Proxy Exceptions", p.m_sProxyExceptions},
        {"\\Http", "Proxy User Name", p.m_sProxyUserName},
        {"\\Recovery", "RecoveryFile", p.m_sRecoveryFile},
        {"\\SessionId", "Session ID", p.m_sSessionIds},
    };
    for (const auto& t : texts) {
        const auto key = openKey(kSite + t.subkey);
        ASSERT_TRUE(key) << t.subkey;
        std::string value;
        EXPECT_EQ(key->readString(t.name, value), Status::Ok) << t.name;
        EXPECT_EQ(value, t.value) << t.name;
    }
}

TEST_F(StartupParmsRegistryTest, EmptySectionsGiveTheRegistryDefaults)
{
    CStartupParms loaded;
    // Starting from a filled record shows that missing values are replaced and not skipped: the
    // thread count must go from 3 to 4 and the save interval from 250 to 500.
    startparms_test::FillEveryField(loaded);
    loaded.LoadFromRegistry("Sites\\nowhere");

    EXPECT_EQ(loaded.m_nThreads, 4);
    EXPECT_EQ(loaded.m_nLevelLimit, 500000);
    EXPECT_EQ(loaded.m_nSlowThreshold, 20);
    EXPECT_EQ(loaded.m_nRecoveryFrequency, 500);
    EXPECT_EQ(loaded.m_sRecoveryFile, "C:\\VTSRecoveryFile.vts");
    // The registry default differs from that of a fresh record, whose type is written to XML as
    // -1.
    EXPECT_EQ(loaded.m_nHomePageType, 1);
    EXPECT_EQ(loaded.m_nProblemsPerPage, 50);
    // Pointers to members let one loop check them all; the task number, agent and Lotus flags fit
    // in because they are plain int members as well.
    const struct {
        int CStartupParms::*member;
        int expected;
    } switches[] = {
        {&CStartupParms::m_bFullScan, 1},           {&CStartupParms::m_bCaseSensitive, 1},
        {&CStartupParms::m_bSlashSensitive, 1},     {&CStartupParms::m_nTaskId, 0},
        {&CStartupParms::m_bUrlMining, 0},          {&CStartupParms::m_bGenerateHtmlReport, 0},
        {&CStartupParms::m_bStandardReport, 1},     {&CStartupParms::m_bPerAuthorReport, 0},
        {&CStartupParms::m_bSendToAuthors, 0},      {&CStartupParms::m_bSmartRescan, 0},
        {&CStartupParms::m_bCheckExternalLinks, 1}, {&CStartupParms::m_bReadImageData, 0},
        {&CStartupParms::m_bScanForViruses, 0},     {&CStartupParms::m_bParseOrphans, 1},
        {&CStartupParms::m_bParseWordDocs, 0},      {&CStartupParms::m_bIgnoreActionTag, 0},
        {&CStartupParms::m_bDisplayBrokenInternal, 1}, {&CStartupParms::m_bDisplayBrokenExternal, 1},
        {&CStartupParms::m_bDisplayPagesWithBroken, 1}, {&CStartupParms::m_bDisplayOrphans, 1},
        {&CStartupParms::m_bDisplayViruses, 0},     {&CStartupParms::m_bDisplayMovedPages, 0},
        {&CStartupParms::m_bDisplaySlowPages, 1},   {&CStartupParms::m_bDisplayAssertions, 0},
        {&CStartupParms::m_nAgent, 0},              {&CStartupParms::m_bViewHtmlViaFtp, 1},
        {&CStartupParms::m_bHonorRobots, 1},        {&CStartupParms::m_nLotusFlags, 0},
        {&CStartupParms::m_bUseRecovery, 0},
    };
    for (const auto& s : switches)
        EXPECT_EQ(loaded.*s.member, s.expected);
    for (const std::string* text : {&loaded.m_sDefaultPage, &loaded.m_sSiteRoot, &loaded.m_sStartURI,
                                    &loaded.m_sInternetRoot, &loaded.m_sHtmlReportLocation, &loaded.m_sFtpPassword,
                                    &loaded.m_sFtpServer, &loaded.m_sFtpUserName, &loaded.m_sProxyAddress,
                                    &loaded.m_sProxyPassword, &loaded.m_sSessionIds})
        EXPECT_TRUE(text->empty()) << *text;
    // For a site section, a missing list means an empty one, so the fixture's entries must be
    // gone.
    EXPECT_TRUE(loaded.m_saExcludePaths.empty());
    EXPECT_TRUE(loaded.m_saServerNames.empty());
    EXPECT_TRUE(loaded.m_realms.IsEmpty());
    EXPECT_TRUE(loaded.m_aliases.IsEmpty());
}

TEST_F(StartupParmsRegistryTest, GeneralSectionHoldsOnlyTheGeneralBlock)
{
    // The section name decides what is saved. The record has FTP data, excluded paths and realms,
    // yet under "Settings" none of these subkeys may appear.
    const CStartupParms saved = siteRecord();
    ASSERT_TRUE(saved.SaveToRegistry("Settings"));
    EXPECT_FALSE(openKey("Settings\\FTP"));
    EXPECT_FALSE(openKey("Settings\\exclude_paths"));
    EXPECT_FALSE(openKey("Settings\\realms"));

    CStartupParms loaded;
    // These members belong to a site, so loading the general section must leave them as set here.
    // Loading a site section would replace them.
    loaded.m_sDefaultPage = "keep.html";
    loaded.m_saExcludePaths = {"/kept/"};
    loaded.m_aliases.Add(CAlias("a", "b"));
    loaded.LoadFromRegistry("Settings");
    EXPECT_EQ(loaded.m_sDefaultPage, "keep.html");
    EXPECT_EQ(loaded.m_saExcludePaths, std::vector<std::string>{"/kept/"});
    EXPECT_EQ(loaded.m_aliases.GetSize(), 1u);
    // The saved record has full scan off, but the general block does not carry that switch, so the
    // loaded record keeps its initial value.
    EXPECT_EQ(loaded.m_bFullScan, CStartupParms().m_bFullScan);
    EXPECT_EQ(loaded.m_nThreads, saved.m_nThreads);
    EXPECT_EQ(loaded.m_sProxyPassword, saved.m_sProxyPassword);
    EXPECT_EQ(loaded.m_sSessionIds, saved.m_sSessionIds);
}

TEST_F(StartupParmsRegistryTest, JoinedListsAreStoredLastFirstWithTabs)
{
    CStartupParms saved;
    // Three different entries make the stored order visible: the last comes first, and each entry,
    // including the final one, is followed by a TAB.
    saved.m_saExcludePaths = {"/a/", "/b/", "/c/"};
    // A list with a single empty entry is stored as a lone TAB, which keeps it apart from a list
    // with no entries.
    saved.m_saServerNames = {""};
    ASSERT_TRUE(saved.SaveToRegistry(kSite));
    std::string text;
    std::uint32_t number = 0;
    const auto excludes = openKey(kSite + "\\exclude_paths");
    ASSERT_TRUE(excludes);
    EXPECT_EQ(excludes->readDword("number", number), Status::Ok);
    EXPECT_EQ(number, 3u);
    EXPECT_EQ(excludes->readString("Excludes", text), Status::Ok);
    EXPECT_EQ(text, "/c/\t/b/\t/a/\t");
    const auto servers = openKey(kSite + "\\servers");
    ASSERT_TRUE(servers);
    EXPECT_EQ(servers->readString("Servers", text), Status::Ok);
    EXPECT_EQ(text, "\t");

    CStartupParms loaded;
    loaded.LoadFromRegistry(kSite);
    EXPECT_EQ(loaded.m_saExcludePaths, saved.m_saExcludePaths);
    EXPECT_EQ(loaded.m_saServerNames, saved.m_saServerNames);
}

TEST_F(StartupParmsRegistryTest, JoinedListsAreReadFromTheirEnd)
{
    // The text is taken apart from its end, which undoes the reversed storing: "b\ta\t" gives "a"
    // and then "b". A count of 0 gives no entries even if text is present, while a count of 1 with
    // empty text gives one empty entry.
    const struct {
        std::uint32_t number;
        std::string joined;
        std::vector<std::string> expected;
    } cases[] = {
        {1, "\t", {""}},
        {1, "", {""}},
        {0, "x\ty\t", {}},
        {2, "b\ta\t", {"a", "b"}},
        {1, "has\ttab\t", {"tab", "has"}},  // an entry holding a TAB comes back as two
        {5, "only", {"only"}},              // the count only tells whether there is a list
    };
    for (const auto& c : cases) {
        const auto key = createKey(kSite + "\\exclude_paths");
        ASSERT_EQ(key->writeDword("number", c.number), Status::Ok);
        ASSERT_EQ(key->writeString("Excludes", c.joined), Status::Ok);
        CStartupParms loaded;
        // The old entry must disappear in every case, including the one where the stored list is
        // empty.
        loaded.m_saExcludePaths = {"old"};
        loaded.LoadFromRegistry(kSite);
        EXPECT_EQ(loaded.m_saExcludePaths, c.expected) << c.number << " [" << c.joined << "]";
    }
}

TEST_F(StartupParmsRegistryTest, SiteSectionsAreKeyedByTheNormalisedStartAddress)
{
    const struct {
        std::string start;
        int type;
        std::string section;
    } cases[] = {
        {"www.Example.com", CStartupParms::kHttpSite, "Sites\\http://www.example.com"},
        {"  HTTPS://Www.Example.com/A/B.html ", CStartupParms::kHttpSite, "Sites\\https://www.example.com/a/b.html"},
        {"C:\\Web\\Site\\Index.HTM", CStartupParms::kLocalSite, "Sites\\c:/web/site/index.htm"},
        {"HTTP://Host.COM/Maps/Site.vts", CStartupParms::kSiteMapFile, "Sites\\http://host.com/Maps/Site.vts"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStartupParms::SiteSectionOf(c.start, c.type), c.section) << c.start;
}

TEST_F(StartupParmsRegistryTest, NewSitesStartFromTheGeneralDefaultsAndTheAddress)
{
    // Two values that tell the sources apart: the thread count belongs to the general block and
    // must reach a new site, while full scan does not and must not.
    CStartupParms general;
    general.m_nThreads = 6;
    general.m_bFullScan = 0;
    ASSERT_TRUE(general.SaveToRegistry("Settings"));

    CStartupParms web;
    // The record is filled first to show that nothing of an earlier site survives when a new one
    // is prepared.
    startparms_test::FillEveryField(web);
    web.LoadSiteSettings("www.example.com", CStartupParms::kHttpSite);
    EXPECT_EQ(web.m_sStartURI, "http://www.example.com");
    EXPECT_EQ(web.m_nHomePageType, CStartupParms::kHttpSite);
    // The address has no path, so the root is the host with a slash added, and the default page
    // falls back to "index.html".
    EXPECT_EQ(web.m_sSiteRoot, "http://www.example.com/");
    EXPECT_EQ(web.m_sDefaultPage, "index.html");
    EXPECT_EQ(web.m_bCaseSensitive, 1);
    EXPECT_EQ(web.m_bFullScan, 1);
    EXPECT_EQ(web.m_nThreads, 6);
    EXPECT_TRUE(web.m_sInternetRoot.empty());
    EXPECT_TRUE(web.m_realms.IsEmpty());
    EXPECT_TRUE(web.m_aliases.IsEmpty());
    EXPECT_TRUE(web.m_saExcludePaths.empty());
    EXPECT_TRUE(web.m_saServerNames.empty());
    // Loading an unknown site must not create its section; otherwise the next load would treat the
    // site as known.
    EXPECT_FALSE(openKey("Sites\\http://www.example.com"));

    CStartupParms local;
    // The address keeps its case here although section names are lowered. Its last part becomes
    // the default page, and a local site starts without case sensitivity, unlike the web site
    // above.
    local.LoadSiteSettings("/Srv/Web/Index.HTM", CStartupParms::kLocalSite);
    EXPECT_EQ(local.m_sStartURI, "/Srv/Web/Index.HTM");
    EXPECT_EQ(local.m_sDefaultPage, "Index.HTM");
    EXPECT_EQ(local.m_bCaseSensitive, 0);
}

TEST_F(StartupParmsRegistryTest, KnownSitesLoadTheirSectionAndFillTheGaps)
{
    // Site root and default page are left unset on purpose, so the load has to fill them in.
    CStartupParms saved;
    saved.m_nHomePageType = CStartupParms::kHttpSite;
    saved.m_sStartURI = "http://www.example.com/start.html";
    saved.m_nThreads = 2;
    ASSERT_TRUE(saved.SaveToRegistry("Sites\\http://www.example.com/start.html"));

    CStartupParms loaded;
    // The host is written in another case; normalisation must still lead to the section saved
    // above.
    loaded.LoadSiteSettings("http://WWW.Example.com/start.html", CStartupParms::kHttpSite);
    EXPECT_EQ(loaded.m_sStartURI, "http://www.example.com/start.html");
    EXPECT_EQ(loaded.m_nThreads, 2);
    // The filled-in values differ from those for a new site: the root has no final slash, and the
    // default page is "index.html" although the address ends in "start.html".
    EXPECT_EQ(loaded.m_sSiteRoot, "http://www.example.com");
    EXPECT_EQ(loaded.m_sDefaultPage, "index.html");

    // A site key with an over-long default value counts as unknown.
    const auto key = createKey("Sites\\http://www.example.com/start.html");
    // The empty name addresses the key's default value. The saved thread count of 2 is still in
    // the section, so getting 4 shows that the section was passed over. The default page now comes
    // from the address, as for a new site.
    ASSERT_EQ(key->writeString("", std::string(80, 'x')), Status::Ok);
    CStartupParms unknown;
    unknown.LoadSiteSettings("http://www.example.com/start.html", CStartupParms::kHttpSite);
    EXPECT_EQ(unknown.m_nThreads, 4);
    EXPECT_EQ(unknown.m_sDefaultPage, "start.html");
}
