// The engine object's scan parameters (set piece by piece, as XML or as an archive), what a
// scan start takes from them besides the site, continuing a stopped scan, the scan's
// duration and the smart rescan of a finished site map.

#include "Crandle.h"

#include "ScanDuration.h"
#include "ObjectBytes.h"

#include "LinkGraph.h"
#include "PageRuleTexts.h"
#include "SiteManager.h"

#include "GraphDoor.h"
#include "RuntimeScope.h"
#include "VarloRunTime.h"

#include <exception>

namespace {

constexpr std::uint32_t kEngineTrace = 0x2;

FetchProxySettings ProxyOf(const CStartupParms& params)
{
    FetchProxySettings proxy;
    proxy.m_sProxyAddress = params.m_sProxyAddress;
    proxy.m_sProxyExceptions = params.m_sProxyExceptions;
    proxy.m_sProxyUserName = params.m_sProxyUserName;
    proxy.m_sProxyPassword = params.m_sProxyPassword;
    return proxy;
}

// Runs one step of the page-rule preparation; an exception ends only that step.
template <class Step>
void PrepareRules(const char* what, Step&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        RuntimeError("Unknown exception thrown parsing/preparing %s assertions (CCrandle). (%s)", what, e.what());
    } catch (...) {
        RuntimeError("Unknown exception thrown parsing/preparing %s assertions (CCrandle).", what);
    }
}

// Hands copy each value of the scan basics with the parameter field it stands for, in the
// order of SetScanBasics.
template <class Basics, class Params, class Copy>
void PairScanBasics(Basics& basics, Params& params, Copy copy)
{
    copy(basics.homePageType, params.m_nHomePageType);
    copy(basics.siteString, params.m_sStartURI);
    copy(basics.defaultPage, params.m_sDefaultPage);
    copy(basics.siteRoot, params.m_sSiteRoot);
    copy(basics.internetRoot, params.m_sInternetRoot);
    copy(basics.agent, params.m_nAgent);
    copy(basics.caseSensitive, params.m_bCaseSensitive);
    copy(basics.slashSensitive, params.m_bSlashSensitive);
    copy(basics.scanLevel, params.m_nLevelLimit);
    copy(basics.taskId, params.m_nTaskId);
    copy(basics.threads, params.m_nThreads);
}

}  // namespace

// ---- parameters ----

bool CCrandle::parametersBusy(const char* method) const
{
    if (!m_operationBusy)
        return false;
    RuntimeTrace(kEngineTrace, "%s: the operations thread is using the scan parameters", method);
    return true;
}

HRESULT CCrandle::ProcessActiveEntries(const std::string& scanPlans)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::ProcessActiveEntries()");
    if (scanPlans.empty())
        return E_FAIL;
    if (parametersBusy("CCrandle::ProcessActiveEntries"))
        return E_FAIL;
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    m_paramsXml.ParseXml(scanPlans);
    m_params.ImportFromStartupParameters(m_paramsXml);
    m_proxy = ProxyOf(m_params);
    manager->SetCrashRecovery(m_params.m_nRecoveryFrequency, m_params.m_sRecoveryFile);
    if (manager->home_page_type() == TStartupParameters::kLocalSite)
        manager->m_sInternetRoot = m_params.m_sInternetRoot;
    manager->ProcessActiveEntries();
    return S_OK;
}

HRESULT CCrandle::SetXScanSettings(const std::string& scanSettings)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::SetXScanSettings()");
    if (scanSettings.empty())
        return E_FAIL;
    if (parametersBusy("CCrandle::SetXScanSettings"))
        return E_FAIL;
    // The XML goes over the current record, with what was set piece by piece.
    m_params.ExportToStartupParameters(m_paramsXml);
    m_paramsXml.ParseXml(scanSettings);
    m_params.ImportFromStartupParameters(m_paramsXml);
    return S_OK;
}

HRESULT CCrandle::SetStartupParams(const std::vector<std::uint8_t>& archived)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::SetStartupParams()");
    if (parametersBusy("CCrandle::SetStartupParams"))
        return E_FAIL;
    return UTL::ObjectFromBytes(m_params, archived) ? S_OK : E_FAIL;
}

HRESULT CCrandle::GetStartupParams(std::vector<std::uint8_t>& archived)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::GetStartupParams()");
    if (parametersBusy("CCrandle::GetStartupParams"))
        return E_FAIL;
    archived = UTL::ObjectToBytes(m_params);
    return S_OK;
}

HRESULT CCrandle::SetScanBasics(const ScanBasics& basics)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::SetScanBasics()");
    if (parametersBusy("CCrandle::SetScanBasics"))
        return E_FAIL;
    PairScanBasics(basics, m_params, [](const auto& from, auto& to) { to = from; });
    return S_OK;
}

HRESULT CCrandle::GetScanBasics(ScanBasics& basics) const
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::GetScanBasics()");
    if (parametersBusy("CCrandle::GetScanBasics"))
        return E_FAIL;
    PairScanBasics(basics, m_params, [](auto& to, const auto& from) { to = from; });
    return S_OK;
}

HRESULT CCrandle::append_texts(const char* method, const std::vector<std::string>* texts,
                               std::vector<std::string>& list)
{
    CRuntimeScope scope(kEngineTrace, method);
    if (!texts)
        return E_INVALIDARG;
    if (parametersBusy(method))
        return E_FAIL;
    list.insert(list.end(), texts->begin(), texts->end());
    return S_OK;
}

HRESULT CCrandle::put_ExcludeList(const std::vector<std::string>* texts)
{
    return append_texts("STDMETHODIMP CCrandle::put_ExcludeList()", texts, m_params.m_saExcludePaths);
}

HRESULT CCrandle::put_ServerList(const std::vector<std::string>* texts)
{
    return append_texts("STDMETHODIMP CCrandle::put_ServerList()", texts, m_params.m_saServerNames);
}

HRESULT CCrandle::put_HTMLExtentions(const std::vector<std::string>* texts)
{
    return append_texts("STDMETHODIMP CCrandle::put_HTMLExtentions()", texts, m_params.m_saHtmlExtensions);
}

HRESULT CCrandle::put_Realms(const std::vector<std::string>* texts)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::put_Realms()");
    if (!texts)
        return E_INVALIDARG;
    if (parametersBusy("CCrandle::put_Realms"))
        return E_FAIL;
    // Realm and user name end at the first and second comma; the password is the rest,
    // commas included. A text with fewer commas leaves the missing parts empty.
    for (const std::string& text : *texts) {
        const std::size_t first = text.find(',');
        const std::size_t second = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
        std::string realm = text.substr(0, first);
        std::string user = first == std::string::npos ? std::string() : text.substr(first + 1, second - first - 1);
        std::string password = second == std::string::npos ? std::string() : text.substr(second + 1);
        m_params.m_realms.Add(CRealm(std::move(realm), std::move(user), std::move(password)));
    }
    return S_OK;
}

HRESULT CCrandle::put_Proxy(const std::string& address, const std::string& exceptions, const std::string& userName,
                            const std::string& password)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::put_Proxy()");
    if (parametersBusy("CCrandle::put_Proxy"))
        return E_FAIL;
    m_params.m_sProxyAddress = address;
    m_params.m_sProxyExceptions = exceptions;
    m_params.m_sProxyUserName = userName;
    m_params.m_sProxyPassword = password;
    m_proxy = ProxyOf(m_params);
    return S_OK;
}

// ---- scan start ----

void CCrandle::prepare_scan_start(CSiteManager& manager)
{
    // Link extraction reads the JavaScript ("Url Mining") and server-page switches from this
    // object's records through its site manager, so engine objects scanning at once in one
    // server each keep their own.
    m_proxy = ProxyOf(m_params);
    RuntimeTrace(kEngineTrace, "Setting up crash recovery in StartScan()");
    manager.SetCrashRecovery(m_params.m_nRecoveryFrequency, m_params.m_sRecoveryFile);
    // A continued scan's graph holds its rules already: filing them again would give the
    // pages queued again a second copy.
    if (manager.m_bContinueScan.load() != 0)
        return;
    CRuntimeScope rules(kEngineTrace, "CCrandle::ParseAndPrepareAssertions()");
    CParsedPageRules parsed;
    PrepareRules("compound", [&] { ParseCompoundPageRules(m_paramsXml.compound_page_rules, parsed); });
    PrepareRules("regular", [&] { ParseSinglePageRules(m_paramsXml.page_rules, parsed); });
    PrepareRules("regular", [&] { manager.prepare_page_rules(std::move(parsed)); });
    PrepareRules("Dot Net", [&] { manager.prepare_web_service_rules(m_paramsXml.DotNetWebServices); });
}

// ---- continuing a scan ----

HRESULT CCrandle::continue_scan(const std::function<bool(CSiteManager&)>& queue)
{
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    // Continuing re-prepares the fetch layer: never under a crawl that still runs. A stop
    // that has stopped the crawl (state 5) and is just ending is waited for by the start.
    const int state = manager->state();
    if (state == CSiteManager::kInitializing || state == CSiteManager::kScanning ||
        state == CSiteManager::kStopping || state == CSiteManager::kMapLoading) {
        RuntimeTrace(kEngineTrace, "A scan in state %d cannot be continued", state);
        return E_FAIL;
    }
    if (!queue(*manager))
        return S_FALSE;
    manager->m_bContinueScan = 1;
    manager->m_bStopping = 0;
    // A cancel of an earlier start is done with; one of this start is heard again.
    manager->m_bCancelled = 0;
    const HRESULT result = StartScan();
    if (FAILED(result))
        manager->m_bContinueScan = 0;
    return result;
}

HRESULT CCrandle::DoContinueScan()
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::DoContinueScan()");
    return continue_scan([](CSiteManager& manager) {
        return manager.link_graph().PushUnVerifiedNodesOntoUnknownLinksList();
    });
}

HRESULT CCrandle::ContinueScan()
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::ContinueScan()");
    return continue_scan([](CSiteManager& manager) { return !manager.link_graph().unknown_links_empty(); });
}

HRESULT CCrandle::CanContinueScan(int& linksLeft)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::CanContinueScan()");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    CLinkGraph& graph = manager->link_graph();
    std::int32_t count = 0;
    {
        // The crawl may still file nodes.
        CDoorLock lock(graph.symbol_table_door, __FILE_NAME__, __LINE__);
        graph.count_unverified(count);
    }
    linksLeft = count;
    return S_OK;
}

HRESULT CCrandle::NumUnknownLinksLeft(int& linksLeft)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::NumUnknownLinksLeft()");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    linksLeft = static_cast<int>(manager->link_graph().unknown_link_count());
    return S_OK;
}

HRESULT CCrandle::GetScanDuration(std::string& duration)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::GetScanDuration()");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    if (manager->state() == CSiteManager::kScanning)
        manager->set_scan_end_now();
    duration = FormatScanDuration(manager->scan_start(), manager->scan_end());
    return S_OK;
}

// ---- smart rescan ----

HRESULT CCrandle::DoSmartRescan(int window)
{
    RuntimeTrace(kEngineTrace, "CCrandle::DoSmartRescan(%d)", window);
    auto manager = siteManager();
    if (!manager || window == -1)
        return E_ABORT;
    m_bSmartRescanStarted = true;
    // The manager sets its files-done and files-left counters to 0 as the rescan starts.
    if (!manager->DoSmartRescan(window)) {
        RuntimeTrace(kEngineTrace, "CCrandle::DoSmartRescan: a rescan still runs or could not start");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CCrandle::GetSmartRescanProperties(int& filesDone, int& filesLeft)
{
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    filesDone = manager->smart_rescan_files_done();
    filesLeft = manager->smart_rescan_files_left();
    RuntimeTrace(kEngineTrace, "files checked: %d, files left: %d\n", filesDone, filesLeft);
    return S_OK;
}

HRESULT CCrandle::StopHTTPSmartRescan()
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::StopHTTPSmartRescan()");
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    manager->StopHTTPSmartRescan();
    return S_FALSE;
}
