// The engine object's site-map files: loading and storing ".vts" files (on the operations
// thread or at once), the XML export, reading only a file's scan parameters, and the small
// site queries the clients read statistics and counters through.
//
// A load reads into a new site manager and puts it in place only once the whole file was
// read: a damaged or missing file leaves the engine with the map it had. Every store goes
// to a temporary file renamed over the target (SiteMapFile), so a failed store leaves the
// previous file, and it is reported as a failure.

#include "Crandle.h"

#include "LinkGraph.h"
#include "MasterExpander.h"
#include "SiteManager.h"
#include "SiteMapFile.h"

#include "HelperSwitches.h"
#include "ObjectBytes.h"
#include "RuntimeScope.h"
#include "SiteStatistics.h"
#include "VarloRunTime.h"
#include "framework/ArchiveException.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {

constexpr std::uint32_t kOperationsTrace = 0x10000000;
constexpr std::uint32_t kEngineTrace = 0x2;
// Every trace category: a thread dump is shown whatever a user chose to see.
constexpr std::uint32_t kEveryCategory = 0xFFFFFFFF;

void ReportFailure(const char* operation, int line, const std::string& error)
{
    RuntimeError("%s Exception\n\tFile: %s\n\tLine:%d\n\t%s", operation, __FILE_NAME__, line, error.c_str());
}

// A scan in preparation or under way sets the manager's state itself; a file operation
// leaves that state alone.
bool ScanRuns(int state)
{
    return state == CSiteManager::kInitializing || state == CSiteManager::kScanning;
}

}  // namespace

// ---- loading and storing ----

HRESULT CCrandle::loadIntoNewManager(const std::string& path, std::string& error)
{
    SiteMapContents contents;
    const HRESULT result = LoadSiteMapFile(path, this, contents, error);
    if (FAILED(result))
        return result;

    // The old manager ends (its crawl with it) before the parameter records it reads change;
    // a start in preparation was ended by the caller. A query in flight holds it briefly. The
    // report a client selected holds it until the next selection: its rows belong to the old
    // map and go with it, or this wait would last as long as the client leaves the report.
    std::shared_ptr<CSiteManager> old;
    {
        std::lock_guard lock(m_siteLock);
        old = std::exchange(m_pSiteManager, nullptr);
    }
    m_pReports->Release();
    while (old && old.use_count() > 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    old.reset();

    std::shared_ptr<CSiteManager> manager(std::move(contents.manager));
    {
        std::unique_lock records(m_paramsLock);
        m_params = *contents.params;
        if (contents.paramsXml)
            m_paramsXml = *contents.paramsXml;  // an older file leaves the XML record as it was
        manager->m_pParams = &m_params;
        manager->m_pParamsXml = contents.paramsXml ? &m_paramsXml : nullptr;
        manager->apply_thread_count();
        manager->set_site_string(m_params.m_sStartURI);
    }
    replaySubscriptions(*manager);
    replaceSiteManager(manager);
    return S_OK;
}

bool CCrandle::runFileOperation(int operation, const std::string& path)
{
    auto manager = siteManager();
    const int remembered = manager ? manager->state() : CSiteManager::kReady;
    const bool markState = manager && !ScanRuns(remembered);
    if (markState)
        manager->set_state(CSiteManager::kMapLoading);
    // Back to the remembered state unless something else set one meanwhile.
    const auto restoreState = [&](CSiteManager* current) {
        int loading = CSiteManager::kMapLoading;
        if (markState && current)
            current->m_nState.compare_exchange_strong(loading, remembered);
    };

    std::string error;
    if (operation == kStoreMap) {
        const HRESULT result = manager ? StoreSiteMapFile(path, *manager, error) : E_FAIL;
        restoreState(manager.get());
        if (FAILED(result))
            ReportFailure("StoreSiteMap()", __LINE__, manager ? error : "no site map");
        return SUCCEEDED(result);
    }

    // The load replaces the manager: this thread keeps no hold on the old one.
    const bool hadManager = manager != nullptr;
    manager.reset();
    const HRESULT result = loadIntoNewManager(path, error);
    if (FAILED(result)) {
        // The map the engine had stays, with its subscriptions; the reader has reported why
        // as a warning ("Corrupt site map - ..."). An engine that had none gets an empty one,
        // through which the failure is announced.
        restoreState(siteManager().get());
        if (!hadManager) {
            auto empty = std::make_shared<CSiteManager>(this, nullptr, nullptr);
            replaySubscriptions(*empty);
            std::lock_guard lock(m_siteLock);
            if (!m_pSiteManager)
                m_pSiteManager = std::move(empty);
        }
        return false;
    }
    if (auto loaded = siteManager())
        loaded->set_state(CSiteManager::kMapLoaded);
    return true;
}

void CCrandle::endStartInPreparation()
{
    if (auto manager = siteManager(); manager && manager->state() == CSiteManager::kInitializing)
        manager->cancel_scan();
    joinScanThread();
}

HRESULT CCrandle::OpenSiteMap(const std::string& path)
{
    CRuntimeScope scope(kOperationsTrace, "STDMETHODIMP CCrandle::OpenSiteMap()");
    return DoAsynchOp(kLoadMap, path, [this] { endStartInPreparation(); });
}

HRESULT CCrandle::StoreSiteMap(const std::string& path)
{
    CRuntimeScope scope(kOperationsTrace, "STDMETHODIMP CCrandle::StoreSiteMap()");
    if (!siteManager())
        return E_FAIL;
    return DoAsynchOp(kStoreMap, path);
}

HRESULT CCrandle::SaveSiteMap(const std::string& path)
{
    CRuntimeScope scope(kOperationsTrace, "STDMETHODIMP CCrandle::SaveSiteMap()");
    if (m_operationBusy) {
        RuntimeTrace(kOperationsTrace, "CCrandle::SaveSiteMap(): an operation is still running");
        return E_FAIL;
    }
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    std::string error;
    if (FAILED(StoreSiteMapFile(path, *manager, error))) {
        ReportFailure("SaveSiteMap()", __LINE__, error);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CCrandle::LoadSiteMap(const std::string& path)
{
    CRuntimeScope scope(kOperationsTrace, "STDMETHODIMP CCrandle::LoadSiteMap()");
    // A load or store on the operations thread would race this one for the map and the
    // parameters, and the later request could silently lose.
    if (m_operationBusy) {
        RuntimeTrace(kOperationsTrace, "CCrandle::LoadSiteMap(): an operation is still running");
        return E_FAIL;
    }
    endStartInPreparation();
    std::string error;
    if (FAILED(loadIntoNewManager(path, error))) {
        ReportFailure("LoadSiteMap()", __LINE__, error);
        return E_FAIL;
    }
    return S_OK;
}

void CCrandle::SerializeSiteMap(CArchive& ar)
{
    // The recovery file of a crawl that ends the engine: the whole site-map file body.
    auto manager = siteManager();
    if (!manager)
        throw CArchiveException(CArchiveException::generic, "no site map");
    WriteSiteMapBody(ar, *manager);
}

// ---- exports and tools ----

HRESULT CCrandle::StoreSiteMapAsXml(const std::string& path)
{
    RuntimeTrace(kEngineTrace, "CCrandle::StoreSiteMapAsXml(%s) enter", path.c_str());
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    std::string error;
    const HRESULT result = StoreNamedFileSafely(
        path, [&](const std::string& temporary) { return manager->SerializeToXml(temporary, false); }, error,
        NewFileAccess::kUserChosen);
    if (FAILED(result))
        ReportFailure("StoreSiteMapAsXml()", __LINE__, error);
    return result;
}

HRESULT CCrandle::StoreSiteMapToDb(const std::string& connection, int)
{
    RuntimeTrace(kEngineTrace, "CCrandle::StoreSiteMapToDb(%s) enter", connection.c_str());
    // The site manager keeps no database form of the map: nothing is written, and the
    // caller learns so instead of a success.
    RuntimeError("StoreSiteMapToDb(): this engine has no database export of the site map");
    return E_NOTIMPL;
}

HRESULT CCrandle::GetStartupFromSiteMapFile(const std::string& path, std::string& xml)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::GetStartupFromSiteMapFile()");
    std::string error;
    const HRESULT result = LoadSiteMapParameters(path, xml, error);
    if (FAILED(result)) {
        ReportFailure("GetStartupFromSiteMapFile()", __LINE__, error);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CCrandle::DumpStateOfThreads()
{
    auto manager = siteManager();
    if (!manager || !manager->m_pMasterExpander)
        return E_FAIL;
    RuntimeWarning(kEveryCategory, "Dumping state of threads:\n%s",
                   manager->m_pMasterExpander->threadStatusText().c_str());
    return S_OK;
}

HRESULT CCrandle::GetSiteMapVersion(int& version) const
{
    version = GetSiteMapFileVersion();
    return S_OK;
}

// ---- site properties ----

HRESULT CCrandle::fetch_site_properties(std::vector<std::uint8_t>& statistics)
{
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    CSiteStatistics values;
    {
        std::shared_lock records(m_paramsLock);
        manager->fetch_site_properties(values);
    }
    statistics = UTL::ObjectToBytes(values);
    return S_OK;
}

HRESULT CCrandle::GetSiteProp(int prop, std::string& value)
{
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    switch (prop) {
    case 0: value = manager->site_root_of(); break;
    case 1: value = manager->site_string_text(); break;
    case 2: value = manager->site_string_of(); break;
    case 4: manager->current_file_of(value); break;
    case 5: {
        std::shared_lock records(m_paramsLock);
        value = m_params.m_sDefaultPage;
        break;
    }
    default: break;  // 3 and unknown codes: nothing
    }
    return S_OK;
}

HRESULT CCrandle::GetSitePropInt(int prop, int& value)
{
    auto manager = siteManager();
    if (!manager)
        return E_FAIL;
    switch (prop) {
    case 51: value = manager->busy_expander_count(); break;
    case 52: value = manager->current_level_of(); break;
    case 54: RuntimeFatal("PARSINGSTATE is an obsolete call.\nUse SCANSTATUS instead."); break;
    case 55:
    case 61: value = 1; break;
    case 56: value = manager->home_page_type(); break;
    case 57: value = manager->files_done_of(); break;
    case 58: value = manager->links_left_of(); break;
    case 62: value = manager->link_graph().all_links_checked() ? 1 : 0; break;
    case 63: value = smart_rescan_started() ? 1 : 0; break;
    case 64: {
        std::shared_lock records(m_paramsLock);
        value = m_params.m_nHomePageType;
        break;
    }
    case 65: value = manager->state(); break;
    default: break;  // 53, 59, 60 and unknown codes: nothing
    }
    return S_OK;
}
