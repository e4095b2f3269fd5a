/*
 * Brings a loaded site map up to date and follows the work to its end. Both load functions pass
 * their result to adopt, which connects the manager to the engine; start then sets off the rescan
 * and wait watches it through the engine's log. A load must succeed before progress, wait or stop
 * is called, as they use the manager without testing for it.
 */
#include "RescanSession.h"

#include "SiteManager.h"

#include <algorithm>

CRescanSession::~CRescanSession()
{
    if (m_contents.manager)
        m_contents.manager->StopHTTPSmartRescan();
    // Releases the manager while m_engine, which it was loaded with and subscribed to, still
    // exists.
    m_contents.manager.reset();
}

bool CRescanSession::load(const std::string& path, std::string& message)
{
    std::string error;
    const HRESULT loaded = LoadSiteMapFile(path, &m_engine, m_contents, error);
    return adopt(loaded, path + " could not be loaded: " + error, message);
}

bool CRescanSession::load(std::span<const std::uint8_t> bytes, std::string& message)
{
    std::string error;
    const HRESULT loaded = LoadSiteMapBytes(bytes, &m_engine, m_contents, error);
    return adopt(loaded, "the site map could not be loaded: " + error, message);
}

bool CRescanSession::adopt(HRESULT loaded, const std::string& error, std::string& message)
{
    if (FAILED(loaded)) {
        message = error;
        return false;
    }
    // Subscribing before start lets the engine hear the rescan from its first event.
    m_engine.subscribe(*m_contents.manager);
    m_contents.manager->apply_thread_count();
    return true;
}

bool CRescanSession::start(std::string& message)
{
    if (!m_contents.manager) {
        message = "no site map was loaded";
        return false;
    }
    if (!m_contents.manager->DoSmartRescan(0)) {
        message = "the rescan of " + m_contents.manager->home_page_of() + " could not start";
        return false;
    }
    return true;
}

CScanSession::Progress CRescanSession::progress()
{
    CSiteManager& manager = *m_contents.manager;
    CScanSession::Progress now;
    // Adds files checked by the rescan to files fetched by the refresh, less the retries. With 12
    // checked, 5 fetched and 2 retries it gives 15; the clamp keeps surplus retries from lowering
    // the sum.
    now.filesDone = manager.smart_rescan_files_done() +
                    std::max(0, manager.files_done_of() - manager.fetch_failures().retries());
    now.linksLeft = std::max(0, manager.smart_rescan_files_left()) + manager.links_left_of();
    now.broken = m_engine.log().brokenCount();
    return now;
}

CScanSession::Outcome CRescanSession::wait(const CScanSession::WaitOptions& options)
{
    const CScanSession::Outcome outcome =
        WaitForScanEnd(m_engine.log(), options, [this] { return progress(); }, [this] { stop(); });
    // The rescan's own thread ends right after it handed over to the refresh or fired 14.
    m_contents.manager->wait_smart_rescan();
    return outcome;
}

void CRescanSession::stop()
{
    // Both are stopped because the rescan may already have handed over to the refresh.
    CSiteManager& manager = *m_contents.manager;
    manager.StopHTTPSmartRescan();
    manager.stop_scan();
}
