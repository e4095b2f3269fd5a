// The conversions between the engine's scan-parameter record and the XML record, member by
// member. Members without a counterpart on the other side keep their values.

#include "StartupParms.h"
#include "StartupParameters.h"

namespace {

// Folds any nonzero value to 1 before it goes into eight bits. A plain narrowing cast would keep
// just the low byte, so 256 would arrive as 0 and a set switch would read as off.
std::uint8_t toSwitch8(int value)
{
    return value != 0 ? 1 : 0;
}

// Folds the other way as well, so a source value of 2 becomes 1 and the record's member holds
// either 0 or 1 after an import.
int fromSwitch8(std::uint8_t value)
{
    return value != 0 ? 1 : 0;
}

}  // namespace

// Overwrites the mapped members of the target one by one. Record members such as m_sDefaultPage,
// m_bFullScan and m_bUrlMining have no line here or in the import, so a round trip through the
// other record does not carry them. A new member needs a line in both methods.
void CStartupParms::ExportToStartupParameters(TStartupParameters& target) const
{
    target.home_page_type = m_nHomePageType;
    target.start_URI = m_sStartURI;
    target.site_root = m_sSiteRoot;
    target.internet_site_root = m_sInternetRoot;
    target.agent = m_nAgent;
    target.case_sensitive = toSwitch8(m_bCaseSensitive);
    target.slash_sensitive = toSwitch8(m_bSlashSensitive);
    target.smart_rescan = toSwitch8(m_bSmartRescan);
    target.level_limit = m_nLevelLimit;
    target.proxy_address = m_sProxyAddress;
    target.proxy_exceptions = m_sProxyExceptions;
    target.proxy_username = m_sProxyUserName;
    target.proxy_password = m_sProxyPassword;
    target.task_id = m_nTaskId;
    target.num_scanning_threads = m_nThreads;
    target.exclude_paths = m_saExcludePaths;
    target.server_names = m_saServerNames;
    target.HTML_extensions = m_saHtmlExtensions;

    // Cleared first because the loop appends; a target used twice would otherwise hold the realms
    // of both exports. The braces fill the entry by position: realm, user name, password.
    target.realms.clear();
    for (const CRealm& realm : m_realms)
        target.realms.push_back({realm.m_sRealm, realm.m_sUserName, realm.m_sPassword});
    // Resizing to the source's count drops surplus entries of a reused target, and the loop then
    // overwrites both texts of each one that remains.
    target.aliases.resize(m_aliases.GetSize());
    for (std::size_t i = 0; i < m_aliases.GetSize(); ++i) {
        target.aliases[i].reference = m_aliases[i].m_sReference;
        target.aliases[i].alias = m_aliases[i].m_sAlias;
    }

    target.ftp_server = m_sFtpServer;
    target.ftp_username = m_sFtpUserName;
    target.ftp_password = m_sFtpPassword;
    target.slow_threshold = m_nSlowThreshold;
    target.check_external_links = toSwitch8(m_bCheckExternalLinks);
    target.read_image_data = toSwitch8(m_bReadImageData);
    target.scan_for_viruses = toSwitch8(m_bScanForViruses);
    target.parse_orphans = toSwitch8(m_bParseOrphans);
    target.parse_word_docs = toSwitch8(m_bParseWordDocs);
    target.ignore_action_tag = toSwitch8(m_bIgnoreActionTag);
    // From here on the switches are assigned directly, without the folding to 0 or 1 that the
    // members above get from toSwitch8.
    target.display_broken_internal = m_bDisplayBrokenInternal;
    target.display_broken_external = m_bDisplayBrokenExternal;
    target.display_pages_with_broken = m_bDisplayPagesWithBroken;
    target.display_orphans = m_bDisplayOrphans;
    target.display_viruses = m_bDisplayViruses;
    target.display_moved_pages = m_bDisplayMovedPages;
    target.display_slow_pages = m_bDisplaySlowPages;
    target.display_assertions = m_bDisplayAssertions;
    target.problems_per_page = m_nProblemsPerPage;
    target.view_html_via_ftp = m_bViewHtmlViaFtp;
    target.honor_robots = m_bHonorRobots;
    target.treat_lotus_same = m_nLotusFlags;
    target.generate_html_report = m_bGenerateHtmlReport;
    target.html_report_location = m_sHtmlReportLocation;
    // The names differ between the two sides: the recovery frequency travels as num_links_save_map
    // and the recovery file as crash_file. m_bUseRecovery is not part of the exchange.
    target.num_links_save_map = m_nRecoveryFrequency;
    target.crash_file = m_sRecoveryFile;
    // Session identifiers and page rules cross as whole packed texts; nothing is split into
    // entries here.
    target.session_id = m_sSessionIds;
    target.page_rules = m_sRules;
    target.save_site_map = m_bSaveSiteMap;
    target.site_map = m_sSiteMapFile;

    // emplace leaves an existing key alone, so without the clear an old entry of the target would
    // win over the record's entry of the same key.
    target.quintor.clear();
    for (const auto& [key, entry] : QuintorEntries())
        target.quintor.emplace(key, entry);
}

// Takes the home page type as the source gives it and does not call DeriveHomePageType, unlike the
// load from the older XML key set. Nothing is reset to defaults first, so unmapped members keep
// what they held.
void CStartupParms::ImportFromStartupParameters(const TStartupParameters& source)
{
    m_nHomePageType = source.home_page_type;
    m_sStartURI = source.start_URI;
    m_sSiteRoot = source.site_root;
    m_sInternetRoot = source.internet_site_root;
    m_nAgent = source.agent;
    m_bCaseSensitive = fromSwitch8(source.case_sensitive);
    m_bSlashSensitive = fromSwitch8(source.slash_sensitive);
    m_bSmartRescan = fromSwitch8(source.smart_rescan);
    m_nLevelLimit = source.level_limit;
    m_sProxyAddress = source.proxy_address;
    m_sProxyExceptions = source.proxy_exceptions;
    m_sProxyUserName = source.proxy_username;
    m_sProxyPassword = source.proxy_password;
    m_nTaskId = source.task_id;
    m_nThreads = source.num_scanning_threads;
    m_saExcludePaths = source.exclude_paths;
    m_saServerNames = source.server_names;
    m_saHtmlExtensions = source.HTML_extensions;

    // SetSize makes the list match the source before elements are assigned by index; an empty
    // source list leaves no realms.
    m_realms.SetSize(source.realms.size());
    for (std::size_t i = 0; i < source.realms.size(); ++i)
        m_realms[i] = CRealm(source.realms[i].realm_name, source.realms[i].user_name, source.realms[i].password);
    m_aliases.SetSize(source.aliases.size());
    // The constructor takes the alias first and the reference second. Both are texts, so swapped
    // arguments would still compile.
    for (std::size_t i = 0; i < source.aliases.size(); ++i)
        m_aliases[i] = CAlias(source.aliases[i].alias, source.aliases[i].reference);

    m_sFtpServer = source.ftp_server;
    m_sFtpUserName = source.ftp_username;
    m_sFtpPassword = source.ftp_password;
    m_nSlowThreshold = source.slow_threshold;
    m_bCheckExternalLinks = fromSwitch8(source.check_external_links);
    m_bReadImageData = fromSwitch8(source.read_image_data);
    m_bScanForViruses = fromSwitch8(source.scan_for_viruses);
    m_bParseOrphans = fromSwitch8(source.parse_orphans);
    m_bParseWordDocs = fromSwitch8(source.parse_word_docs);
    m_bIgnoreActionTag = fromSwitch8(source.ignore_action_tag);
    m_bDisplayBrokenInternal = source.display_broken_internal;
    m_bDisplayBrokenExternal = source.display_broken_external;
    m_bDisplayPagesWithBroken = source.display_pages_with_broken;
    m_bDisplayOrphans = source.display_orphans;
    m_bDisplayViruses = source.display_viruses;
    m_bDisplayMovedPages = source.display_moved_pages;
    m_bDisplaySlowPages = source.display_slow_pages;
    m_bDisplayAssertions = source.display_assertions;
    m_nProblemsPerPage = source.problems_per_page;
    m_bViewHtmlViaFtp = source.view_html_via_ftp;
    m_bHonorRobots = source.honor_robots;
    m_nLotusFlags = source.treat_lotus_same;
    m_bGenerateHtmlReport = source.generate_html_report;
    m_sHtmlReportLocation = source.html_report_location;
    m_nRecoveryFrequency = source.num_links_save_map;
    m_sRecoveryFile = source.crash_file;
    m_sSessionIds = source.session_id;
    m_sRules = source.page_rules;
    m_bSaveSiteMap = source.save_site_map;
    m_sSiteMapFile = source.site_map;

    // Held to the end of the method, so a thread that takes the same mutex sees the old map or the
    // full new one, not the cleared one in between. The mutex is not recursive: a caller must not
    // already hold it.
    const std::lock_guard<std::mutex> lock(m_quintorMutex);
    m_quintorEntries.clear();
    for (const auto& [key, entry] : source.quintor)
        m_quintorEntries.emplace(key, entry);
}
