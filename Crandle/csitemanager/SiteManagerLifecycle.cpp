// The scan lifecycle: preparation and start, stop, cancel, pause, resume and the end of the
// process.

#include "SiteManager.h"

#include "CookieManager.h"
#include "CookieStore.h"
#include "Element.h"
#include "EventCodes.h"
#include "FileDownloadThread.h"
#include "GraphNode.h"
#include "HelperSwitches.h"
#include "LinkGraph.h"
#include "MasterExpander.h"
#include "ProgressMessage.h"
#include "RobotsTxt.h"
#include "RobotsTxtDownload.h"
#include "Realm.h"
#include "UrlText.h"
#include "Alias.h"
#include "RuntimeScope.h"
#include "SessionIdRules.h"
#include "SiteEngine.h"
#include "SiteInfoFolders.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>

namespace {

// Takes a scan from its start parameters to its end. initialize copies the parameters through
// scan_values, sets up the fetch and URI services, checks the start page, reads robots.txt, files
// the start node in the link graph and then starts the master expander. Stopping, cancelling and
// ending may be asked for while that runs, so they share m_nState, m_bCancelled and m_nEndRequests
// with it. Pausing, resuming and changing the thread count go straight to the master expander.
constexpr std::uint32_t kLifecycleTrace = crGeneral2;
constexpr int kErrorGeneral = 80;
constexpr int kErrorInitializationCancelled = 72;
constexpr int kErrorUnauthorized = 55;
constexpr int kErrorProxyUnauthorized = 56;
constexpr int kErrorForbidden = 57;

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because tolower is undefined for negative values, which
    // bytes above 127 would give where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// ":" within the first seven characters: a scheme or a drive letter.
bool HasSchemeOrDrive(const std::string& text)
{
    const auto colon = text.find(':');
    // "C:" has its colon at index 1 and "https:" at 5, so both pass; "localhost:8080" has it at 9
    // and is refused.
    return colon != std::string::npos && colon <= 6;
}

}  // namespace

// Brings the two possible parameter sources into one form, so that the rest of the preparation
// need not know which was given. m_pParamsXml wins when both are set; with neither, the defaults
// of ScanValues stand. The result is a snapshot: later changes to the parameters show only after
// another call.
CSiteManager::ScanValues CSiteManager::scan_values() const
{
    ScanValues values;
    if (m_pParamsXml) {
        const TStartupParameters& p = *m_pParamsXml;
        values.startUri = p.start_URI;
        values.siteRoot = p.site_root;
        values.internetRoot = p.internet_site_root;
        values.caseSensitive = p.case_sensitive != 0;
        values.slashSensitive = p.slash_sensitive != 0;
        values.levelLimit = p.level_limit;
        values.agent = p.agent;
        values.honorRobots = p.honor_robots != 0;
        values.manageCookies = p.manage_cookies != 0;
        values.sessionIds = p.session_id;
        values.excludePaths = p.exclude_paths;
        values.serverNames = p.server_names;
        values.threads = p.num_scanning_threads;
        for (const TAliasEntry& alias : p.aliases)
            values.aliases.emplace_back(alias.alias, alias.reference);
        for (const TRealmEntry& realm : p.realms)
            values.realms.Add(CRealm(realm.realm_name, realm.user_name, realm.password));
    } else if (m_pParams) {
        const CStartupParms& p = *m_pParams;
        values.startUri = p.m_sStartURI;
        values.siteRoot = p.m_sSiteRoot;
        values.internetRoot = p.m_sInternetRoot;
        values.caseSensitive = p.m_bCaseSensitive != 0;
        values.slashSensitive = p.m_bSlashSensitive != 0;
        values.levelLimit = p.m_nLevelLimit;
        values.agent = p.m_nAgent;
        values.honorRobots = p.m_bHonorRobots != 0;
        values.sessionIds = p.m_sSessionIds;
        values.excludePaths = p.m_saExcludePaths;
        values.serverNames = p.m_saServerNames;
        values.threads = p.m_nThreads;
        for (std::size_t i = 0; i < p.m_aliases.GetSize(); ++i)
            values.aliases.emplace_back(p.m_aliases[i].m_sAlias, p.m_aliases[i].m_sReference);
        values.realms = p.m_realms;
    }
    // Bit 0 of the engine's options overrides the cookie setting taken from m_pParamsXml. The
    // m_pParams branch sets none, so there the engine is the sole source and without it the
    // default stays.
    if (m_pEngine)
        values.manageCookies = (m_pEngine->uri_options() & 1) != 0;
    // Credentials written into the start address are no part of any address the scan keeps,
    // shows or traces: they join the realm list, which gives them to the site's own hosts.
    std::string userName;
    std::string password;
    if (TakeUrlUserInfo(values.startUri, userName, password))
        values.realms.Add(CRealm(CVFile::kRootRealm, userName, password));
    // Credentials in the site root are taken out as well but join no realm; the two strings merely
    // serve as a place to put them.
    TakeUrlUserInfo(values.siteRoot, userName, password);
    return values;
}

// The fetch layer, the URI rules and the parse settings of a scan, a refresh or a rescan.
void CSiteManager::configure_scan_services(const ScanValues& values, const FetchProxySettings& proxy, int siteKind,
                                           CError& error)
{
    setSessionIdRules(values.sessionIds);
    setUriOptions(values.manageCookies);
    SetCookieStore(TCookieManager::sharedInstance());
    // The static CVFile calls below work on the bound fetch context, so the binding has to stay
    // alive until the function ends.
    CFetchContext::Binding fetch(m_fetchContext);
    // The fetch layer is shut down and its server type forgotten before the new proxy, agent and
    // realms go in, so that nothing from an earlier scan carries over into this one.
    CVFile::shut_down();
    CVFile::reset_server_type();
    CVFile::set_proxy(proxy, error);
    CVFile::set_user_agent(values.agent);
    CVFile::set_realms(&values.realms, error);
    FetchTrust trust;
    trust.m_ownHosts = values.serverNames;
    trust.m_ownHosts.push_back(values.siteRoot);
    trust.m_ownHosts.push_back(values.startUri);
    // The Internet address of a site of local files is the site's own too: its web-service
    // rules call it.
    if (!values.internetRoot.empty())
        trust.m_ownHosts.push_back(values.internetRoot);
    CVFile::set_trust(trust);
    SetUrlCaseSensitive(values.caseSensitive ? 1 : 0);
    // On an internet site a trailing slash always matters, whatever the parameter says; for other
    // kinds the parameter decides.
    SetUrlSlashSensitive(siteKind == kInternetSite ? 1 : (values.slashSensitive ? 1 : 0));
    InitSiteInfoBaseFolder();
    SelectSiteFolderKey(values.startUri);
    load_page_rule_index();
    m_pLinkGraph->set_exclude_paths(&values.excludePaths);
    take_parse_settings();
    // The aliases are built afresh, since a refresh or rescan comes through here again and would
    // otherwise add them a second time.
    m_aliases.RemoveAll();
    for (const auto& [alias, reference] : values.aliases) {
        // This relies on SetUrlCaseSensitive having been called above. Without case sensitivity
        // both sides are stored in lower case, so "/Docs" is kept as "/docs".
        if (IsUrlCaseSensitive())
            m_aliases.Add(CAlias(alias, reference));
        else
            m_aliases.Add(CAlias(Lower(alias), Lower(reference)));
    }
}

// Prepares the scan and starts the crawl. Each early return leaves the error set, and a return
// without an error means that event 0 was fired and the master expander started. The fetch
// services must be configured before robots.txt is read, and the site and home URIs must exist
// before the start element is built from them.
void CSiteManager::initialize(ISiteEngine* engine, int siteKind, const FetchProxySettings& proxy, CError& error)
{
    CRuntimeScope scope(kLifecycleTrace, "CSiteManager::initialize");
    m_pEngine = engine;
    {
        // The time is taken before the lock, which then covers just the assignment.
        const DateTimeValue now = Now();
        std::lock_guard lock(m_datesLock);
        m_scanStart = now;
    }
    m_nState = kInitializing;
    m_bStopping = 0;
    const ScanValues values = scan_values();

    configure_scan_services(values, proxy, siteKind, error);

    m_nSiteKind = siteKind;
    // A limit of -1 stands for no limit and becomes kUnlimitedLevel; another value, such as 3, is
    // kept as it is.
    m_nLevelLimit = values.levelLimit == -1 ? kUnlimitedLevel : values.levelLimit;

    if (!validate_start(values.startUri, values.siteRoot, values.caseSensitive)) {
        // The engine learns of the failure from the error as well as from event 2, so that
        // it does not go on to announce a started scan.
        error.set(kErrorGeneral, "CSiteManager", "Initialize", "Invalid start");
        fire_event(EVENT_START_FAILED, 0, 0);
        return;
    }

    LoadGlobalVetticsCaption();
    m_nLevelReached = 1;
    {
        // The crawl's workers come up while robots.txt is read; the crawl itself starts only
        // after it, so that its rules apply from the first link.
        std::jthread workers;
        if (values.honorRobots && siteKind == kInternetSite) {
            workers = std::jthread([this] {
                // The binding made in configure_scan_services ended with that call, so this thread
                // needs one of its own.
                CFetchContext::Binding fetch(m_fetchContext);
                m_pMasterExpander->make_workers_ahead();
            });
        }
        get_robots_txt_paths(values.honorRobots);
    }

    CGraphNode* start = nullptr;
    // A continued scan skips this block: it keeps its counts and failures and gets no new start
    // node, because it goes on with the links already in the graph.
    if (!m_bContinueScan.load()) {
        m_nFilesDone = 0;
        m_nFilesDoneEarlierPasses = 0;
        m_fetchFailures.clear();
        m_nSpare[0] = 0;
        if (siteKind == kLocalSite) {
            m_sInternetRoot = values.internetRoot;
            std::vector<std::pair<std::string, int>> failedFolders;
            // A false result counts as a cancel. It therefore ends with code 72 below, ahead of
            // the check that turns other errors into code 80.
            if (!build_link_graph_based_on_files(m_sSiteRoot, failedFolders, error))
                m_bCancelled = 1;
            if (m_bCancelled.load()) {
                error.set(kErrorInitializationCancelled, "CSiteManager", "Initialize", "UNKNOWN");
                return;
            }
            if (error.is_error()) {
                error.set(kErrorGeneral, "CSiteManager", "Initialize", "UNKNOWN");
                return;
            }
            CElement element(*m_pHomeUri, this);
            int found = 0;
            // The walk may have filed the start page already; using that node avoids inserting the
            // page a second time.
            start = m_pLinkGraph->node_of(element.key(), found);
            // A start page that the walk did not find is checked as a link of its own.
            if (!start)
                start = m_pLinkGraph->insert(element, error, false);
        } else {
            if (m_bCancelled.load()) {
                error.set(kErrorInitializationCancelled, "CSiteManager", "Initialize", "UNKNOWN");
                return;
            }
            CElement element(*m_pHomeUri, this);
            start = m_pLinkGraph->insert(element, error, false);
            const int code = error.code_of();
            // A start page that answers with a refusal (codes 55, 56 and 57) does not end the
            // preparation: the error is cleared and the scan goes on. Other errors stay set and
            // end it at the check below.
            if (code == kErrorUnauthorized || code == kErrorProxyUnauthorized || code == kErrorForbidden)
                error.clear();
        }
    }

    if (error.is_error())
        return;
    if (m_bContinueScan.load()) {
        // The flag holds for one preparation, so it is cleared before the cancel check can return;
        // the next initialize then begins a fresh scan unless it is set again.
        m_bContinueScan = 0;
        // A continued scan cancelled while it prepared goes back to the scan it continued.
        if (m_bCancelled.load()) {
            error.set(kErrorInitializationCancelled, "CSiteManager", "Initialize", "UNKNOWN");
            m_nState = kStopped;
            return;
        }
    } else if (start) {
        // Levels count from 1, in step with m_nLevelReached above, so the start page itself is
        // level 1.
        start->level = 1;
        m_pLinkGraph->push_unknown_link(start, true);
    }
    // The state and event 0 come before the crawl starts, so that a crawl that ends at
    // once is not announced as running afterwards.
    m_nState = kScanning;
    fire_event(EVENT_SCAN_STARTED, 0, 0);
    start_crawl();
}

// Checks that the start page lies within the site and fills the site, home and root URIs and the
// site string on the way. These members change even when it returns false, so they are not to be
// relied on after a failure. Each refusal is reported through RuntimeError, and the caller turns
// it into an error and event 2.
bool CSiteManager::validate_start(const std::string& startPage, const std::string& siteRoot, bool caseSensitive)
{
    m_sSiteRoot = siteRoot;
    if (!HasSchemeOrDrive(m_sSiteRoot)) {
        RuntimeError("Invalid site root: %s\n\nSite root must have scheme\nor be a local path.", m_sSiteRoot.c_str());
        return false;
    }
    replace_site_uri(m_pSiteUri, createURIObject(m_sSiteRoot, {}, !caseSensitive));
    m_sHomePage = startPage;
    if (!HasSchemeOrDrive(m_sHomePage)) {
        RuntimeError("Invalid starting page: %s\n\nStarting page must have scheme\nor be a local path.",
                     m_sHomePage.c_str());
        return false;
    }
    replace_site_uri(m_pHomeUri, createURIObject(m_sHomePage, {}, !caseSensitive));
    // createURIObject can yield null for an address it cannot use, so both objects are tested
    // before they are dereferenced.
    if (!m_pSiteUri || !m_pHomeUri) {
        RuntimeError("Starting page is not part of site!\nSite: %s\nPage: %s", m_sSiteRoot.c_str(),
                     m_sHomePage.c_str());
        return false;
    }
    if (m_pHomeUri->kind == m_pSiteUri->kind) {
        m_sSiteString = m_sHomePage;
        // The root gets its own clone, so that replacing the home URI later leaves it untouched.
        replace_site_uri(m_pRootUri, m_pHomeUri->clone());
        // The site string of an internet site is its server: robots.txt is read from there
        // and further servers are told from it.
        if (m_pHomeUri->kind == kUriKindHttp || m_pHomeUri->kind == kUriKindFtp) {
            m_sSiteString = m_pHomeUri->textOfParts(0x01 | 0x02);
            if (m_sSiteString.ends_with('/') && !m_sSiteString.ends_with("//"))
                m_sSiteString.pop_back();
        }
    } else {
        // The kinds differ, as with a local site root and a web address for the page, so the root
        // is made from the page's file name. The zeroed buffer reads as an empty string if nothing
        // is written to it.
        char fileName[261] = {};
        std::uint32_t size = sizeof(fileName);
        m_pHomeUri->getFileName(fileName, &size);
        replace_site_uri(m_pRootUri, createURIObject(std::string(fileName), {}, !caseSensitive));
        m_sSiteString = m_pRootUri ? m_pRootUri->fullOriginal() : std::string(fileName);
    }
    if (m_pSiteUri->compareParts(*m_pHomeUri, kUriCompareScheme | kUriCompareAuthority | kUriComparePathPrefix)) {
        // The virtual hierarchy is changed under its own door, which num_tree_branch_children
        // takes too when it counts.
        CDoorLock lock(m_pLinkGraph->m_vhdoor, __FILE__, __LINE__);
        m_pLinkGraph->m_VirtualHierarchy.setCaseSensitive(caseSensitive);
        m_pLinkGraph->m_VirtualHierarchy.set_root(m_sSiteRoot);
        return true;
    }
    RuntimeError("Starting page is not part of site!\nSite: %s\nPage: %s", m_sSiteRoot.c_str(), m_sHomePage.c_str());
    return false;
}

void CSiteManager::start_crawl() { m_pMasterExpander->start(nullptr); }

// The state moves to kStopping before the expander is told to stop, and to kStopped after the end
// time is set, so whoever sees kStopped also finds the end time of this scan.
void CSiteManager::stop_scan()
{
    CRuntimeScope scope(kLifecycleTrace, "CSiteManager::stop_scan");
    ++m_nEndRequests;
    m_nState = kStopping;
    m_pMasterExpander->stop(true, true, true);
    set_scan_end_now();
    m_nState = kStopped;
}

// Asks a running preparation to give up and returns without waiting. The flag is set before the
// robots.txt download is stopped, so that initialize, once released from that read, finds the
// cancel at its next check.
void CSiteManager::cancel_scan()
{
    ++m_nEndRequests;
    m_bCancelled = 1;
    m_nState = kStopping;
    if (m_robotsDownload.state_of() == CFileDownloadThread::kRunning)
        m_robotsDownload.stop_no_wait();
}

// Ends the process. With save set, the master expander takes over and nothing further is done
// here; otherwise event EVENT_ENGINE_ENDS goes out first, while subscribers can still receive it.
// Without an engine the process exits directly with code 1.
void CSiteManager::hara_kiri(std::uint8_t save)
{
    CRuntimeScope scope(kLifecycleTrace, "CSiteManager::hara_kiri()");
    ++m_nEndRequests;
    m_nState = kStopping;
    if (save) {
        m_pMasterExpander->SaveMapAndDie();
        return;
    }
    fire_event(EVENT_ENGINE_ENDS, 0, static_cast<std::uint32_t>(m_nId));
    if (m_pEngine)
        m_pEngine->end_process(1);
    else
        std::exit(1);
}

void CSiteManager::pause_scan()
{
    RuntimeTrace(kLifecycleTrace, "pause_scan()");
    m_pMasterExpander->pause();
}

void CSiteManager::resume_scan()
{
    RuntimeTrace(kLifecycleTrace, "resume_scan()");
    // Resuming is the same call that start_crawl makes; neither this method nor pause_scan changes
    // m_nState itself.
    m_pMasterExpander->start(nullptr);
}

// Reads the parameters again rather than a stored copy, so a thread count changed since initialize
// reaches the expander.
void CSiteManager::apply_thread_count()
{
    const ScanValues values = scan_values();
    m_pMasterExpander->setExpanderCount(values.threads);
}
