/*
 * Resets and copies a scan configuration, derives the settings that follow from others, and guards
 * the one map that scanning threads share. The default constructor runs SetDefaults and the copy
 * constructor runs the assignment, so a new member needs a line in both, unless it is to survive a
 * reset as the spare lists do. Only the Quintor map is locked; the other members must not be
 * changed while another thread uses them. Neither resetting nor assigning derives anything:
 * DeriveHomePageType is a step of its own, to be run once the start address, level limit and
 * recovery frequency are set.
 */
#include "StartupParms.h"

#include <algorithm>

FW_IMPLEMENT_SERIAL(CStartupParms, CObject, 1)

void CStartupParms::SetDefaults()
{
    // Stays unset until DeriveHomePageType or a caller gives the kind of start.
    m_nHomePageType = kUnset;
    m_sStartURI = "http://";
    m_sDefaultPage.clear();
    m_sSiteRoot.clear();
    m_sInternetRoot.clear();
    m_nAgent = 0;
    // Agrees with the level limit of -1 below, from which DeriveHomePageType would also compute 1.
    m_bFullScan = 1;
    m_bCaseSensitive = 0;
    m_bSlashSensitive = 0;
    m_bSpareSwitch = 1;
    m_bSmartRescan = 0;
    m_nLevelLimit = -1;
    m_sProxyAddress.clear();
    m_sProxyExceptions.clear();
    m_sProxyUserName.clear();
    m_sProxyPassword.clear();
    m_nTaskId = 0;
    m_nThreads = 8;
    m_saExcludePaths.clear();
    m_saServerNames.clear();
    m_saHtmlExtensions.clear();
    m_realms.RemoveAll();
    m_aliases.RemoveAll();
    m_sFtpServer.clear();
    m_sFtpUserName.clear();
    m_sFtpPassword.clear();
    m_nSlowThreshold = 30;
    m_bCheckExternalLinks = 1;
    m_bUrlMining = 1;
    m_bReadImageData = 0;
    m_bScanForViruses = 0;
    m_bParseOrphans = 0;
    m_bParseWordDocs = 0;
    m_bIgnoreActionTag = 0;
    m_bDisplayBrokenInternal = 1;
    m_bDisplayBrokenExternal = 1;
    m_bDisplayPagesWithBroken = 1;
    m_bDisplayOrphans = 1;
    m_bDisplayViruses = 1;
    m_bDisplayMovedPages = 1;
    m_bDisplaySlowPages = 1;
    m_bDisplayAssertions = 1;
    m_nProblemsPerPage = 50;
    m_bViewHtmlViaFtp = 0;
    m_bHonorRobots = 1;
    m_nLotusFlags = 0;
    m_bGenerateHtmlReport = 0;
    m_sHtmlReportLocation.clear();
    m_bStandardReport = 0;
    m_bPerAuthorReport = 0;
    m_bSendToAuthors = 0;
    m_bUseRecovery = 0;
    m_nRecoveryFrequency = 0;
    m_sRecoveryFile.clear();
    m_sSessionIds.clear();
    m_sRules.clear();
    m_bSaveSiteMap = 0;
    m_sSiteMapFile.clear();
    // Taken only for the map, at the very end, and held until the function returns.
    const std::lock_guard<std::mutex> lock(m_quintorMutex);
    m_quintorEntries.clear();
}

CStartupParms& CStartupParms::operator=(const CStartupParms& other)
{
    if (this == &other)
        return *this;
    m_nHomePageType = other.m_nHomePageType;
    m_sStartURI = other.m_sStartURI;
    m_sDefaultPage = other.m_sDefaultPage;
    m_sSiteRoot = other.m_sSiteRoot;
    m_sInternetRoot = other.m_sInternetRoot;
    m_nAgent = other.m_nAgent;
    m_bFullScan = other.m_bFullScan;
    m_bCaseSensitive = other.m_bCaseSensitive;
    m_bSlashSensitive = other.m_bSlashSensitive;
    m_bSpareSwitch = other.m_bSpareSwitch;
    m_bSmartRescan = other.m_bSmartRescan;
    m_nLevelLimit = other.m_nLevelLimit;
    m_sProxyAddress = other.m_sProxyAddress;
    m_sProxyExceptions = other.m_sProxyExceptions;
    m_sProxyUserName = other.m_sProxyUserName;
    m_sProxyPassword = other.m_sProxyPassword;
    m_nTaskId = other.m_nTaskId;
    m_nThreads = other.m_nThreads;
    m_saExcludePaths = other.m_saExcludePaths;
    m_saServerNames = other.m_saServerNames;
    m_saHtmlExtensions = other.m_saHtmlExtensions;
    m_realms = other.m_realms;
    m_aliases = other.m_aliases;
    m_sFtpServer = other.m_sFtpServer;
    m_sFtpUserName = other.m_sFtpUserName;
    m_sFtpPassword = other.m_sFtpPassword;
    m_nSlowThreshold = other.m_nSlowThreshold;
    m_bCheckExternalLinks = other.m_bCheckExternalLinks;
    m_bUrlMining = other.m_bUrlMining;
    m_bReadImageData = other.m_bReadImageData;
    m_bScanForViruses = other.m_bScanForViruses;
    m_bParseOrphans = other.m_bParseOrphans;
    m_bParseWordDocs = other.m_bParseWordDocs;
    m_bIgnoreActionTag = other.m_bIgnoreActionTag;
    // Assignment carries the spare lists over, although SetDefaults leaves them alone.
    m_saSpareList1 = other.m_saSpareList1;
    m_saSpareList2 = other.m_saSpareList2;
    m_bDisplayBrokenInternal = other.m_bDisplayBrokenInternal;
    m_bDisplayBrokenExternal = other.m_bDisplayBrokenExternal;
    m_bDisplayPagesWithBroken = other.m_bDisplayPagesWithBroken;
    m_bDisplayOrphans = other.m_bDisplayOrphans;
    m_bDisplayViruses = other.m_bDisplayViruses;
    m_bDisplayMovedPages = other.m_bDisplayMovedPages;
    m_bDisplaySlowPages = other.m_bDisplaySlowPages;
    m_bDisplayAssertions = other.m_bDisplayAssertions;
    m_nProblemsPerPage = other.m_nProblemsPerPage;
    m_bViewHtmlViaFtp = other.m_bViewHtmlViaFtp;
    m_bHonorRobots = other.m_bHonorRobots;
    m_nLotusFlags = other.m_nLotusFlags;
    m_bGenerateHtmlReport = other.m_bGenerateHtmlReport;
    m_sHtmlReportLocation = other.m_sHtmlReportLocation;
    m_bStandardReport = other.m_bStandardReport;
    m_bPerAuthorReport = other.m_bPerAuthorReport;
    m_bSendToAuthors = other.m_bSendToAuthors;
    m_bUseRecovery = other.m_bUseRecovery;
    m_nRecoveryFrequency = other.m_nRecoveryFrequency;
    m_sRecoveryFile = other.m_sRecoveryFile;
    m_sSessionIds = other.m_sSessionIds;
    m_sRules = other.m_sRules;
    m_bSaveSiteMap = other.m_bSaveSiteMap;
    m_sSiteMapFile = other.m_sSiteMapFile;
    // The source's map is copied under the source's lock, which is released before this record's
    // lock is taken. The two are never held together, so two threads assigning a pair of records
    // to each other cannot deadlock.
    std::map<std::string, TQuintorEntry> entries = other.QuintorEntries();
    const std::lock_guard<std::mutex> lock(m_quintorMutex);
    m_quintorEntries = std::move(entries);
    return *this;
}

// The returned copy is made before the guard unlocks. It is a snapshot: later removals do not show
// in it, and each call costs a copy of the whole map.
std::map<std::string, TQuintorEntry> CStartupParms::QuintorEntries() const
{
    const std::lock_guard<std::mutex> lock(m_quintorMutex);
    return m_quintorEntries;
}

bool CStartupParms::RemoveQuintorPath(const std::string& pageKey,
                                      const std::function<bool(const std::string& path)>& matches)
{
    const std::lock_guard<std::mutex> lock(m_quintorMutex);
    const auto found = m_quintorEntries.find(pageKey);
    if (found == m_quintorEntries.end())
        return false;
    // Works on a copy of the paths and hands it back through setPaths, so the entry is untouched
    // when nothing matches or when matches throws.
    std::vector<TQuintorPath> paths = found->second.paths();
    const auto match = std::find_if(paths.begin(), paths.end(),
                                    [&matches](const TQuintorPath& pair) { return matches(pair.path); });
    if (match == paths.end())
        return false;
    // Only the first match goes: from a, b, a, removing a leaves b, a. The entry stays in the map
    // even when its last path is gone.
    paths.erase(match);
    found->second.setPaths(std::move(paths));
    return true;
}

void CStartupParms::DeriveHomePageType()
{
    if (m_sStartURI.find("http") != std::string::npos)
        m_nHomePageType = kHttpSite;
    else if (m_sStartURI.find(".vts") != std::string::npos)
        m_nHomePageType = kSiteMapFile;
    else
        m_nHomePageType = kLocalSite;

    if (m_nHomePageType == kHttpSite) {
        m_sSiteRoot = m_sStartURI;
        const std::size_t slashes = m_sSiteRoot.find("//");
        if (slashes != std::string::npos) {
            const std::size_t hostEnd = m_sSiteRoot.find('/', slashes + 2);
            if (hostEnd == std::string::npos) {
                m_sSiteRoot += '/';
                m_sStartURI += '/';
            } else {
                m_sSiteRoot.resize(hostEnd + 1);
            }
        }
    } else if (m_nHomePageType == kLocalSite) {
        // The root is the folder with its separator: "C:/site/index.htm" has its last one at 7 and
        // gives "C:/site/". A site-map file reaches neither branch and keeps the root it had.
        const std::size_t lastSeparator = m_sStartURI.find_last_of("\\/");
        m_sSiteRoot = lastSeparator == std::string::npos ? m_sStartURI : m_sStartURI.substr(0, lastSeparator + 1);
    }

    // Both switches are overwritten whatever they held, so a change to one of them lasts only if
    // the number behind it changes too. A level limit of 0 is a limit and turns the full scan off.
    m_bUseRecovery = m_nRecoveryFrequency != 0 ? 1 : 0;
    m_bFullScan = m_nLevelLimit == -1 ? 1 : 0;
}
