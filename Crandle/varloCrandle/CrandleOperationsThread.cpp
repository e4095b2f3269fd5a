// The engine object's operations thread: long operations on the site map (loading and
// storing a site-map file, stopping a scan, ending the engine) run there one at a time, so
// the client's call returns at once. A request while one runs is refused; nothing queues.
// The thread object stays until the next request or the object's end joins it.

#include "Crandle.h"

#include "EventCodes.h"
#include "SiteManager.h"

#include "RuntimeScope.h"
#include "VarloRunTime.h"

namespace {

constexpr std::uint32_t kOperationsTrace = 0x10000000;

}  // namespace

HRESULT CCrandle::DoAsynchOp(int operation, const std::string& path, const std::function<void()>& beforeStart)
{
    CRuntimeScope scope(kOperationsTrace, "CCrandle::DoAsynchOp");
    if (m_operationBusy.exchange(true)) {
        RuntimeTrace(kOperationsTrace, "CCrandle::DoAsynchOp() Operation thread still active.");
        return E_FAIL;
    }
    // The thread of the last operation has released the flag (it may still be announcing its
    // end): it is joined here.
    joinOperationsThread();
    if (beforeStart)
        beforeStart();
    try {
        m_operationsThread = std::thread(&CCrandle::OperationsThread, this, operation, path);
    } catch (const std::system_error& e) {
        RuntimeError("CCrandle::DoAsynchOp(): the operations thread could not be started: %s", e.what());
        m_operationBusy = false;
        return E_FAIL;
    }
    return S_OK;
}

void CCrandle::OperationsThread(int operation, std::string path)
{
    CRuntimeScope scope(kOperationsTrace, "CCrandle::OperationsThread");
    bool released = false;
    try {
        switch (operation) {
        case kStoreMap:
        case kLoadMap: {
            const bool done = runFileOperation(operation, path);
            // Through the site manager that is current now: after a load, the new one. The
            // operation is over before it is announced: a client that hears of it may read
            // the parameters or start the next operation at once.
            auto manager = siteManager();
            m_operationBusy = false;
            released = true;
            if (manager)
                manager->fire_event(done ? EVENT_ASYNC_OPERATION_DONE : EVENT_ASYNC_OPERATION_FAILED, 0, 0);
            break;
        }
        case kStopScan:
            if (auto manager = siteManager()) {
                manager->set_state(CSiteManager::kStopping);
                RuntimeTrace(kOperationsTrace, "CCrandle::OperationsThread: calling m_pSiteManager->stop_scan()");
                manager->stop_scan();
                manager->set_state(CSiteManager::kStopped);
            }
            break;
        case kEndEngine:
        case kSaveAndEndEngine:
            if (auto manager = siteManager()) {
                const int save = operation == kSaveAndEndEngine ? 1 : 0;
                RuntimeTrace(kOperationsTrace, "CCrandle::OperationsThread: committing hara kiri with save file = %d",
                             save);
                manager->set_state(CSiteManager::kStopping);
                m_endRequested = true;
                manager->hara_kiri(static_cast<std::uint8_t>(save));
            } else {
                // No site map to save or announce (a refused start leaves none): the engine
                // ends all the same, and its clients learn it from the bus.
                RuntimeTrace(kOperationsTrace, "CCrandle::OperationsThread: hara kiri without a site manager");
                m_endRequested = true;
                end_process(1);
            }
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        RuntimeError("CCrandle::OperationsThread: operation %d failed: %s", operation, e.what());
    }
    // Once released, the flag may already belong to the next operation.
    if (!released)
        m_operationBusy = false;
}

HRESULT CCrandle::StopScan()
{
    CRuntimeScope scope(kOperationsTrace, "STDMETHODIMP CCrandle::StopScan()");
    auto manager = siteManager();
    if (!manager) {
        RuntimeTrace(kOperationsTrace, "CCrandle::StopScan : no site manager");
        return E_FAIL;
    }
    const int status = manager->state();
    RuntimeTrace(kOperationsTrace, "CCrandle::StopScan : scanStatus = %d ", status);
    if (status == CSiteManager::kInitializing)
        manager->cancel_scan();
    else if (status == CSiteManager::kScanning)
        return DoAsynchOp(kStopScan, {});
    return S_OK;
}

HRESULT CCrandle::HaraKiri(bool saveMap)
{
    RuntimeTrace(kOperationsTrace, "CCrandle::HaraKiri()");
    return DoAsynchOp(saveMap ? kSaveAndEndEngine : kEndEngine, {});
}

void CCrandle::SetProcessEnd(std::function<void(int exitCode)> endProcess)
{
    m_endProcess = std::move(endProcess);
}

void CCrandle::end_process(int exitCode)
{
    // Only a hara kiri ends the process: it serves other clients too, so the end of a crawl
    // that gave up waiting for its workers ends only this object's scan.
    if (!m_endRequested.load() || !m_endProcess) {
        RuntimeTrace(kOperationsTrace, "CCrandle::end_process(%d): the scan of this engine object has ended",
                     exitCode);
        return;
    }
    // The subscribers hear the last event (11) before the process goes.
    m_connections.WaitForDelivery(std::chrono::seconds(5));
    RuntimeTrace(kOperationsTrace, "CCrandle::end_process(%d): the engine process ends", exitCode);
    m_endProcess(exitCode);
}
