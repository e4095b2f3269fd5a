#include "Crandle.h"

#include "EventCodes.h"
#include "SiteManager.h"

#include "Error.h"
#include "HelperSwitches.h"
#include "RuntimeScope.h"
#include "SiteInfoFolders.h"
#include "UrlText.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr std::uint32_t kEngineTrace = 0x2;
// The detail of the error the site manager sets when the start fails its validation.
constexpr const char* kInvalidStartDetail = "Invalid start";

}  // namespace

CCrandle::CCrandle()
{
    CRuntimeScope scope(kEngineTrace, "CCrandle::CCrandle()");
    SetSiteMapFileVersion(8);
    DetectWindowsNT();
    InitSiteInfoBaseFolder();
    RuntimeTrace(kEngineTrace, "Crandle object created");
    // The finishing step: an empty site manager without parameters.
    m_pSiteManager = std::make_shared<CSiteManager>(this, nullptr, nullptr);
}

CCrandle::~CCrandle()
{
    RuntimeTrace(kEngineTrace, "CCrandle::~CCrandle()");
    StopEverything();
    // The client is gone or let go: what its sinks still have queued is dropped.
    std::vector<std::uint32_t> cookies;
    {
        std::lock_guard lock(m_subscriptionLock);
        cookies.swap(m_cookies);
    }
    for (std::uint32_t cookie : cookies)
        m_connections.Unadvise(cookie);
    replaceSiteManager(nullptr);
}

// ---- site manager access ----

std::shared_ptr<CSiteManager> CCrandle::siteManager() const
{
    std::lock_guard lock(m_siteLock);
    return m_pSiteManager;
}

void CCrandle::replaceSiteManager(std::shared_ptr<CSiteManager> manager)
{
    std::shared_ptr<CSiteManager> old;
    {
        std::lock_guard lock(m_siteLock);
        old = std::exchange(m_pSiteManager, std::move(manager));
    }
    // The old manager ends its crawl outside the lock.
    old.reset();
}

void CCrandle::StopEverything()
{
    // A stop already under way finishes first: two stops at once would wait on each other.
    joinOperationsThread();
    auto manager = siteManager();
    if (manager && manager->state() == CSiteManager::kInitializing)
        manager->cancel_scan();
    joinScanThread();
    manager = siteManager();
    if (manager && manager->state() == CSiteManager::kScanning)
        manager->stop_scan();
}

// ---- frame ----

HRESULT CCrandle::Startup()
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::Startup()");
    return S_FALSE;
}

HRESULT CCrandle::SetScanOptionRecord(const std::array<int, 9>& values)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::SetScanOptionRecord()");
    m_scanInitValues = values;
    return S_OK;
}

HRESULT CCrandle::get_connect_failed(int& failed) const
{
    failed = m_connectFailed.load();
    return S_OK;
}

// ---- subscriptions ----

HRESULT CCrandle::SetSubscribeList(std::uint32_t window, int cMax, const std::vector<int>& codes)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::SetSubscribeList()");
    RuntimeTrace(kEngineTrace, "SetSubscribeList");
    SubscriptionRecord record;
    record.window = window;
    // At most 100 codes, and never more than the caller sent.
    const int count = std::min({cMax, kMaxSubscriptionCodes, static_cast<int>(codes.size())});
    if (count > 0)
        record.codes.assign(codes.begin(), codes.begin() + count);
    // The site manager in place hears them too: an engine that has not scanned or loaded
    // yet would otherwise announce nothing, not even the failure of its first load.
    if (auto manager = siteManager())
        manager->subscriptions().SetSubscribeList(record.window, record.codes);
    std::lock_guard lock(m_subscriptionLock);
    m_subscriptions.push_back(std::move(record));
    return S_OK;
}

HRESULT CCrandle::CancelSubscription(std::uint32_t window, int code)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::CancelSubscription()");
    RuntimeTrace(kEngineTrace, "Cancel Subscripton");
    if (auto manager = siteManager())
        manager->subscriptions().CancelSubscription(window, code);
    return S_OK;
}

HRESULT CCrandle::SetSinkActive(std::uint32_t)
{
    RuntimeTrace(kEngineTrace, "SetSinkActive");
    return S_OK;
}

HRESULT CCrandle::SetSinkInActive(std::uint32_t)
{
    RuntimeTrace(kEngineTrace, "SetSinkInActive");
    return S_OK;
}

void CCrandle::replaySubscriptions(CSiteManager& manager)
{
    std::lock_guard lock(m_subscriptionLock);
    for (const SubscriptionRecord& record : m_subscriptions)
        manager.subscriptions().SetSubscribeList(record.window, record.codes);
}

std::uint32_t CCrandle::Advise(std::shared_ptr<ISubscriberSink> sink)
{
    const std::uint32_t cookie = m_connections.Advise(std::move(sink));
    RuntimeTrace(kEngineTrace, "Advise: cookie %u", cookie);
    if (cookie != 0) {
        std::lock_guard lock(m_subscriptionLock);
        m_cookies.push_back(cookie);
    }
    return cookie;
}

HRESULT CCrandle::Unadvise(std::uint32_t cookie)
{
    {
        std::lock_guard lock(m_subscriptionLock);
        std::erase(m_cookies, cookie);
    }
    return m_connections.Unadvise(cookie);
}

// ---- scans ----

HRESULT CCrandle::StartScan(const std::string& scanPlans)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::StartScan(BSTR)");
    // The records are about to change: the manager that reads them goes first.
    joinScanThread();
    joinOperationsThread();
    replaceSiteManager(nullptr);
    m_paramsXml = TStartupParameters();
    m_params = CStartupParms();
    m_paramsXml.ParseXml(scanPlans);
    m_params.ImportFromStartupParameters(m_paramsXml);
    return StartScan();
}

HRESULT CCrandle::StartScan()
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::StartScan()");
    joinScanThread();
    joinOperationsThread();
    // A continued scan (DoContinueScan, ContinueScan) keeps its manager and graph.
    std::shared_ptr<CSiteManager> manager = siteManager();
    const bool continuing = manager && manager->m_bContinueScan.load() != 0;
    if (manager && !continuing) {
        RuntimeTrace(kEngineTrace, "Deleting site manager in StartScan()");
        manager.reset();
        replaceSiteManager(nullptr);
        SetSiteMapFileVersion(8);
        RuntimeTrace(kEngineTrace, "Done deleting site manager in StartScan()");
    }
    if (!manager) {
        RuntimeTrace(kEngineTrace, "Newing site manager in StartScan()");
        try {
            manager = std::make_shared<CSiteManager>(this, &m_params, &m_paramsXml);
        } catch (const std::exception&) {
            return E_OUTOFMEMORY;
        }
        RuntimeTrace(kEngineTrace, "Done newing site manager in StartScan()");
    }

    RuntimeTrace(kEngineTrace, "Setting up threads in StartScan()");
    if (m_params.m_nThreads < 1 || m_params.m_nThreads > 9)
        m_params.m_nThreads = kDefaultThreads;
    // Credentials written into the start address join the realm list (stored encrypted with
    // the map); no address the engine keeps, stores or shows holds them.
    std::string userName;
    std::string password;
    if (TakeUrlUserInfo(m_params.m_sStartURI, userName, password))
        m_params.m_realms.Add(CRealm(CVFile::kRootRealm, userName, password));
    TakeUrlUserInfo(m_params.m_sSiteRoot, userName, password);
    // A local site named by its path scans as its file address, the form the site manager
    // reads and the scan-plan editor writes.
    if (m_params.m_nHomePageType == TStartupParameters::kLocalSite) {
        if (m_params.m_sStartURI.starts_with('/'))
            m_params.m_sStartURI = AddressBesideFile(m_params.m_sStartURI, {});
        if (m_params.m_sSiteRoot.starts_with('/'))
            m_params.m_sSiteRoot = AddressBesideFile(m_params.m_sSiteRoot, {});
    }
    // The site manager reads the XML record: it takes what was set piece by piece as well.
    m_params.ExportToStartupParameters(m_paramsXml);
    manager->apply_thread_count();

    RuntimeTrace(kEngineTrace, "Subscribing to events in StartScan()");
    replaySubscriptions(*manager);

    RuntimeTrace(kEngineTrace, "Validating local path in StartScan()");
    if (m_params.m_nHomePageType == TStartupParameters::kLocalSite) {
        std::string path = m_params.m_sStartURI;
        if (path.rfind("file:///", 0) == 0)
            path.erase(0, 7);  // keeps the path's own "/"
        std::error_code error;
        const bool exists = std::filesystem::exists(path, error);
        if (!exists) {
            HRESULT result = E_UNEXPECTED;
            if (!error || error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
                RuntimeError("Local scan failed to start:\nFile %s\n\n%s", m_params.m_sStartURI.c_str(), "Not found!");
                result = E_FAIL;
            } else if (error == std::errc::permission_denied) {
                RuntimeError("Local scan failed to start:\nFile %s\n\n%s", m_params.m_sStartURI.c_str(),
                             "Access denied!");
                result = E_ACCESSDENIED;
            }
            m_connectFailed = 1;
            // A continued scan keeps its manager: dropping it would lose the stopped scan's
            // graph, which nothing has saved. A new start holds no manager, as before.
            return result;
        }
    }

    RuntimeTrace(kEngineTrace, "Initializing extensions in StartScan()");
    manager->build_extension_table(&m_params.m_saHtmlExtensions);
    prepare_scan_start(*manager);

    const int siteKind = m_params.m_nHomePageType == TStartupParameters::kLocalSite ? CSiteManager::kLocalSite
                                                                                    : CSiteManager::kInternetSite;
    m_connectFailed = 0;
    // The start is under way from here on, before the scan thread runs.
    manager->set_state(CSiteManager::kInitializing);
    replaceSiteManager(manager);
    m_scanThread = std::thread(&CCrandle::runScanThread, this, manager, siteKind, proxy_settings());
    return S_OK;
}

void CCrandle::runScanThread(std::shared_ptr<CSiteManager> manager, int siteKind, FetchProxySettings proxy)
{
    CRuntimeScope scope(kEngineTrace, "CCrandle::StartScanThread()");
    CFetchContext::Binding fetch(manager->fetch_context());
    try {
        CError error;
        const bool continuing = manager->m_bContinueScan.load() != 0;
        manager->initialize(this, siteKind, proxy, error);
        if (!error.is_error())
            return;  // the site manager announced the start (event 0) before its crawl began
        RuntimeTrace(kEngineTrace, "OpenSite(): Failed to connect\n");
        if (error.code_of() == CError::INITIALIZATION_CANCELLED) {
            manager->fire_event(EVENT_START_CANCELLED, 0, 0);
            // A cancelled continuation keeps the stopped scan it would have continued.
            if (continuing)
                return;
        }
        else if (error.text4_of() != kInvalidStartDetail)  // a failed validation announced event 2 itself
            manager->fire_event(EVENT_START_FAILED, 0, 0);
        m_connectFailed = 1;
        std::lock_guard lock(m_siteLock);
        if (m_pSiteManager == manager)
            m_pSiteManager = std::make_shared<CSiteManager>(this, nullptr, nullptr);
    } catch (const std::exception& e) {
        RuntimeError("Exception thrown in StartScanThread,  Thread exiting (%s)", e.what());
    }
}

void CCrandle::joinScanThread()
{
    if (m_scanThread.joinable())
        m_scanThread.join();
}

void CCrandle::joinOperationsThread()
{
    if (m_operationsThread.joinable())
        m_operationsThread.join();
}

HRESULT CCrandle::StopScanInitialization()
{
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    manager->cancel_scan();
    return S_OK;
}

HRESULT CCrandle::GetScanStatus(int& status) const
{
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    status = manager->state();
    return S_OK;
}

HRESULT CCrandle::GetScanPlans(std::string& scanPlans)
{
    if (parametersBusy("CCrandle::GetScanPlans"))
        return E_FAIL;
    // Written from a copy (the running scan reads the engine's XML record), with the
    // record's own lists and the settings made piece by piece.
    TStartupParameters plans = m_paramsXml;
    m_params.ExportToStartupParameters(plans);
    scanPlans.clear();
    return plans.WriteXml(scanPlans) ? S_OK : E_FAIL;
}

// ---- ISiteEngine ----

FetchProxySettings CCrandle::proxy_settings() const { return m_proxy; }

void CCrandle::add_web_service_file(const std::string& url)
{
    // A rescan walks the folder again: each service is listed once.
    std::lock_guard lock(m_webServiceLock);
    if (std::find(m_webServiceFiles.begin(), m_webServiceFiles.end(), url) == m_webServiceFiles.end())
        m_webServiceFiles.push_back(url);
}
