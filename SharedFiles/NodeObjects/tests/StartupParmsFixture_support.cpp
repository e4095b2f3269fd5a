/*
 * Supplies the sample data and the member-by-member comparison that the record tests build on. One
 * overload fills the engine's record with literals, the other fills the XML record with the
 * matching literals, so a conversion in either direction can be checked against a hand-written
 * result. The two are kept in step by hand, apart from the rule text, the session text and the
 * path entries, which come from shared constants or one shared helper. The comparison takes two
 * engine records and reports each differing member by name.
 */
#include "StartupParmsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace startparms_test {

namespace {

// Adds the path and method pairs in the order given, which matters because removal works on the
// first match. The key goes into the entry itself, and callers repeat it as the map key, so both
// must be spelled alike.
TQuintorEntry quintorEntry(const std::string& key, std::vector<std::pair<std::string, std::string>> paths)
{
    TQuintorEntry entry(key);
    for (const auto& [path, method] : paths)
        entry.AddPath(path, method);
    return entry;
}

// A carriage return opens the rule and a form feed ends each field, here "No title", "Title", an
// empty field and "*.html". The empty third field checks that two form feeds in a row are not
// merged.
const std::string kRules = "\r\x0CNo title\x0CTitle\x0C\x0C*.html\x0C";
// Two entries, each made of name, delimiter and scope split by single bars and closed by a double
// bar. The first is name "sid", delimiter "=", scope "all".
const std::string kSessionIds = "sid|=|all||jsessionid|;|page||";

}  // namespace

// Some values depend on each other when a record is read back from XML: a level limit of 7 goes
// with full scan off, and a save interval of 250 goes with recovery on. Changing one of such a
// pair alone breaks the round-trip tests. A new member needs a line here, in ExpectSameParms and,
// if it has a counterpart, in the other overload.
void FillEveryField(CStartupParms& p)
{
    p.m_nHomePageType = 2;
    p.m_sStartURI = "/srv/www/site/index.html";
    p.m_sDefaultPage = "default.htm";
    p.m_sSiteRoot = "/srv/www/site/";
    p.m_sInternetRoot = "http://www.example.com/";
    p.m_nAgent = 3;
    p.m_bFullScan = 0;
    p.m_bCaseSensitive = 1;
    p.m_bSlashSensitive = 1;
    p.m_bSpareSwitch = 0;
    p.m_bSmartRescan = 1;
    p.m_nLevelLimit = 7;
    p.m_sProxyAddress = "proxy.example.com:8080";
    p.m_sProxyExceptions = "*.local;<local>";
    p.m_sProxyUserName = "proxy-user";
    p.m_sProxyPassword = "proxy-secret";
    p.m_nTaskId = 4711;
    p.m_nThreads = 3;
    // The repeated "/private/" makes a copy or conversion that sorts the list or drops duplicates
    // fail the comparison.
    p.m_saExcludePaths = {"/private/", "/tmp/", "/private/"};
    p.m_saServerNames = {"www.example.com", "example.com"};
    p.m_saHtmlExtensions = {"htm", "html", "shtml", "php"};
    // The lists are filled by adding, so they are emptied first; otherwise a second call on the
    // same record would double the entries.
    p.m_realms.RemoveAll();
    p.m_realms.Add(CRealm("Members", "alice", "wonderland"));
    // The empty password checks that a realm without one keeps its place and its other fields.
    p.m_realms.Add(CRealm("Staff", "bob", ""));
    p.m_aliases.RemoveAll();
    p.m_aliases.Add(CAlias("http://mirror.example.com/", "http://www.example.com/"));
    p.m_aliases.Add(CAlias("http://old.example.com/", "http://www.example.com/new/"));
    p.m_sFtpServer = "ftp.example.com";
    p.m_sFtpUserName = "ftp-user";
    p.m_sFtpPassword = "ftp-secret";
    p.m_nSlowThreshold = 12;
    p.m_bCheckExternalLinks = 0;
    p.m_bUrlMining = 0;
    p.m_bReadImageData = 1;
    p.m_bScanForViruses = 1;
    p.m_bParseOrphans = 1;
    p.m_bParseWordDocs = 1;
    p.m_bIgnoreActionTag = 1;
    p.m_saSpareList1 = {"spare one"};
    p.m_saSpareList2 = {"spare two", "spare three"};
    p.m_bDisplayBrokenInternal = 0;
    p.m_bDisplayBrokenExternal = 0;
    p.m_bDisplayPagesWithBroken = 0;
    p.m_bDisplayOrphans = 0;
    p.m_bDisplayViruses = 0;
    p.m_bDisplayMovedPages = 0;
    p.m_bDisplaySlowPages = 0;
    p.m_bDisplayAssertions = 0;
    p.m_nProblemsPerPage = 99;
    p.m_bViewHtmlViaFtp = 1;
    p.m_bHonorRobots = 0;
    // 0x155 needs nine bits, so treating it as a switch or squeezing it into a byte, which would
    // leave 0x55, shows up as a difference.
    p.m_nLotusFlags = 0x155;
    p.m_bGenerateHtmlReport = 1;
    p.m_sHtmlReportLocation = "/srv/reports";
    p.m_bStandardReport = 1;
    p.m_bPerAuthorReport = 1;
    p.m_bSendToAuthors = 1;
    p.m_bUseRecovery = 1;
    p.m_nRecoveryFrequency = 250;
    p.m_sRecoveryFile = "/var/tmp/crash.vts";
    p.m_sSessionIds = kSessionIds;
    p.m_sRules = kRules;
    p.m_bSaveSiteMap = 1;
    p.m_sSiteMapFile = "/srv/maps/site.vts";
    p.m_quintorEntries.clear();
    p.m_quintorEntries.emplace("/srv/www/site/form.asp",
                               quintorEntry("/srv/www/site/form.asp", {{"/cgi/a?x=1", "get"}, {"/cgi/b", "post"}}));
    p.m_quintorEntries.emplace("/srv/www/site/menu.js", quintorEntry("/srv/www/site/menu.js", {{"/menu/1", "get"}}));
}

// Each value with a partner must equal the literal in the engine overload, although the names
// often differ, as with treat_lotus_same and m_nLotusFlags.
void FillEveryField(TStartupParameters& t)
{
    t.start_URI = "/srv/www/site/index.html";
    t.site_root = "/srv/www/site/";
    t.internet_site_root = "http://www.example.com/";
    t.smart_rescan = 1;
    t.home_page_type = 2;
    t.agent = 3;
    t.case_sensitive = 1;
    t.slash_sensitive = 1;
    t.level_limit = 7;
    t.num_scanning_threads = 3;
    t.slow_threshold = 12;
    t.problems_per_page = 99;
    t.honor_robots = 0;
    t.check_external_links = 0;
    t.read_image_data = 1;
    t.scan_for_viruses = 1;
    t.parse_orphans = 1;
    t.parse_word_docs = 1;
    t.ignore_action_tag = 1;
    // From here to orphans_to_ignore the values have no partner in the engine overload, so a
    // conversion into an already filled record can be checked for leaving them alone.
    t.parse_javaserverpages = 1;
    t.manage_cookies = 1;
    t.parse_option_value = 1;
    t.select_name = "category";
    t.select_onchange = "go()";
    t.orphans_to_ignore = {"/old/"};
    t.exclude_paths = {"/private/", "/tmp/", "/private/"};
    t.server_names = {"www.example.com", "example.com"};
    t.HTML_extensions = {"htm", "html", "shtml", "php"};
    t.realms = {{"Members", "alice", "wonderland"}, {"Staff", "bob", ""}};
    // The order inside a pair is the reverse of the CAlias constructor calls above: the mirror
    // address comes first there and second here.
    t.aliases = {{"http://www.example.com/", "http://mirror.example.com/"},
                 {"http://www.example.com/new/", "http://old.example.com/"}};
    t.session_id = kSessionIds;
    t.page_rules = kRules;
    // The literal is split because a hex escape takes in every hex digit that follows. Without the
    // break, the B of "Both" and the A of "AND" would become part of the character code.
    t.compound_page_rules = "\r\x0C" "Both\x0Cr1\x0CTitle\x0C\x0C*\x0C" "AND\x0Cr2\x0CSize\x0C9\x0C*\x0C";
    t.DotNetWebServices = "\r\x0Csvc\x0Chttp://ws/\x0CGet\x0Cq\x0Ct\x0C";
    t.proxy_address = "proxy.example.com:8080";
    t.proxy_exceptions = "*.local;<local>";
    t.proxy_username = "proxy-user";
    t.proxy_password = "proxy-secret";
    t.view_html_via_ftp = 1;
    t.ftp_server = "ftp.example.com";
    t.ftp_username = "ftp-user";
    t.ftp_password = "ftp-secret";
    t.ftp_strting_path = "/pub";
    t.task_id = 4711;
    t.quintor.clear();
    t.quintor.emplace("/srv/www/site/form.asp",
                      quintorEntry("/srv/www/site/form.asp", {{"/cgi/a?x=1", "get"}, {"/cgi/b", "post"}}));
    t.quintor.emplace("/srv/www/site/menu.js", quintorEntry("/srv/www/site/menu.js", {{"/menu/1", "get"}}));
    t.treat_lotus_same = 0x155;
    t.display_broken_internal = 0;
    t.display_broken_external = 0;
    t.display_pages_with_broken = 0;
    t.display_orphans = 0;
    t.display_viruses = 0;
    t.display_moved_pages = 0;
    t.display_slow_pages = 0;
    t.display_assertions = 0;
    // This pairs with m_nRecoveryFrequency, and crash_file below pairs with m_sRecoveryFile.
    t.num_links_save_map = 250;
    t.crash_file = "/var/tmp/crash.vts";
    t.generate_html_report = 1;
    t.html_report_location = "/srv/reports";
    t.save_site_map = 1;
    t.site_map = "/srv/maps/site.vts";
}

// Uses EXPECT rather than ASSERT, so one run lists all differing members instead of stopping at
// the first. A member left out of this list can differ without any test that relies on it
// noticing.
void ExpectSameParms(const CStartupParms& e, const CStartupParms& a)
{
// Depends on the parameter names e and a, and turns the member's name into the failure text. It is
// undefined again at the end of the function.
#define EXPECT_SAME_MEMBER(member) EXPECT_EQ(e.member, a.member) << #member
    EXPECT_SAME_MEMBER(m_nHomePageType);
    EXPECT_SAME_MEMBER(m_sStartURI);
    EXPECT_SAME_MEMBER(m_sDefaultPage);
    EXPECT_SAME_MEMBER(m_sSiteRoot);
    EXPECT_SAME_MEMBER(m_sInternetRoot);
    EXPECT_SAME_MEMBER(m_nAgent);
    EXPECT_SAME_MEMBER(m_bFullScan);
    EXPECT_SAME_MEMBER(m_bCaseSensitive);
    EXPECT_SAME_MEMBER(m_bSlashSensitive);
    EXPECT_SAME_MEMBER(m_bSpareSwitch);
    EXPECT_SAME_MEMBER(m_bSmartRescan);
    EXPECT_SAME_MEMBER(m_nLevelLimit);
    EXPECT_SAME_MEMBER(m_sProxyAddress);
    EXPECT_SAME_MEMBER(m_sProxyExceptions);
    EXPECT_SAME_MEMBER(m_sProxyUserName);
    EXPECT_SAME_MEMBER(m_sProxyPassword);
    EXPECT_SAME_MEMBER(m_nTaskId);
    EXPECT_SAME_MEMBER(m_nThreads);
    EXPECT_SAME_MEMBER(m_saExcludePaths);
    EXPECT_SAME_MEMBER(m_saServerNames);
    EXPECT_SAME_MEMBER(m_saHtmlExtensions);
    // Compared through operator== inside EXPECT_TRUE, so a failure gives just the list's name and
    // not its contents.
    EXPECT_TRUE(e.m_realms == a.m_realms) << "m_realms";
    EXPECT_TRUE(e.m_aliases == a.m_aliases) << "m_aliases";
    EXPECT_SAME_MEMBER(m_sFtpServer);
    EXPECT_SAME_MEMBER(m_sFtpUserName);
    EXPECT_SAME_MEMBER(m_sFtpPassword);
    EXPECT_SAME_MEMBER(m_nSlowThreshold);
    EXPECT_SAME_MEMBER(m_bCheckExternalLinks);
    EXPECT_SAME_MEMBER(m_bUrlMining);
    EXPECT_SAME_MEMBER(m_bReadImageData);
    EXPECT_SAME_MEMBER(m_bScanForViruses);
    EXPECT_SAME_MEMBER(m_bParseOrphans);
    EXPECT_SAME_MEMBER(m_bParseWordDocs);
    EXPECT_SAME_MEMBER(m_bIgnoreActionTag);
    EXPECT_SAME_MEMBER(m_saSpareList1);
    EXPECT_SAME_MEMBER(m_saSpareList2);
    EXPECT_SAME_MEMBER(m_bDisplayBrokenInternal);
    EXPECT_SAME_MEMBER(m_bDisplayBrokenExternal);
    EXPECT_SAME_MEMBER(m_bDisplayPagesWithBroken);
    EXPECT_SAME_MEMBER(m_bDisplayOrphans);
    EXPECT_SAME_MEMBER(m_bDisplayViruses);
    EXPECT_SAME_MEMBER(m_bDisplayMovedPages);
    EXPECT_SAME_MEMBER(m_bDisplaySlowPages);
    EXPECT_SAME_MEMBER(m_bDisplayAssertions);
    EXPECT_SAME_MEMBER(m_nProblemsPerPage);
    EXPECT_SAME_MEMBER(m_bViewHtmlViaFtp);
    EXPECT_SAME_MEMBER(m_bHonorRobots);
    EXPECT_SAME_MEMBER(m_nLotusFlags);
    EXPECT_SAME_MEMBER(m_bGenerateHtmlReport);
    EXPECT_SAME_MEMBER(m_sHtmlReportLocation);
    EXPECT_SAME_MEMBER(m_bStandardReport);
    EXPECT_SAME_MEMBER(m_bPerAuthorReport);
    EXPECT_SAME_MEMBER(m_bSendToAuthors);
    EXPECT_SAME_MEMBER(m_bUseRecovery);
    EXPECT_SAME_MEMBER(m_nRecoveryFrequency);
    EXPECT_SAME_MEMBER(m_sRecoveryFile);
    EXPECT_SAME_MEMBER(m_sSessionIds);
    EXPECT_SAME_MEMBER(m_sRules);
    EXPECT_SAME_MEMBER(m_bSaveSiteMap);
    EXPECT_SAME_MEMBER(m_sSiteMapFile);
    EXPECT_SAME_MEMBER(m_quintorEntries);
#undef EXPECT_SAME_MEMBER
}

}  // namespace startparms_test
