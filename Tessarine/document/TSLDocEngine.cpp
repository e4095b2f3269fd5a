// CTSLDoc: the engine binding over the bus, its event sink and the connection-loss bridge.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "HResultText.h"
#include "SubscriberHost.h"

#include "RuntimeScope.h"
#include "VarloRunTime.h"
#include "com/bus/BusPeers.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <mutex>

namespace {

// Trace category of the engine binding's warnings and release counts.
constexpr std::uint32_t kBindingTrace = crGeneral2;
constexpr const char* kSinkPathPrefix = "/org/varlo/tessarine/sink";

// Shows the wait cursor for a scope.
class WaitCursor {
public:
    explicit WaitCursor(IDocumentUi& ui) : m_ui(ui) { m_ui.BeginWaitCursor(); }
    ~WaitCursor() { m_ui.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    IDocumentUi& m_ui;
};

// True when the bus can reach the engine server: one runs, or the bus may start one.
bool EngineServerKnown(sdbus::IConnection& connection)
{
    try {
        auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        for (const char* list : {"ListNames", "ListActivatableNames"}) {
            std::vector<std::string> names;
            bus->callMethod(list).onInterface("org.freedesktop.DBus").storeResultsTo(names);
            if (std::find(names.begin(), names.end(), CCrandleClient::kBusName) != names.end())
                return true;
        }
    } catch (const sdbus::Error&) {
        // The bus cannot tell: the failure stands as it was.
        return true;
    }
    return false;
}

}  // namespace

const std::vector<std::int32_t>& CTSLDoc::SubscribedEventCodes()
{
    // The three codes added last go in the order 16, 17, 15.
    static const std::vector<std::int32_t> codes {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 15};
    return codes;
}

// The document's ISubscriber: each call from the engine (on the sink connection's thread)
// becomes a task on the UI queue; the sink keeps nothing itself.
class CTSLDoc::EventSink final : public ISubscriberSink {
public:
    EventSink(std::weak_ptr<CTSLDoc*> owner, IDocumentUi& ui) : m_owner(std::move(owner)), m_ui(ui) {}

    HRESULT SentSubscriberEvent(std::uint32_t, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam,
                                const std::string&) override
    {
        m_ui.PostTask([owner = m_owner, message, wParam, lParam] {
            if (auto doc = owner.lock())
                (*doc)->m_ui.EngineMessage(message, wParam, lParam);
        });
        return S_OK;
    }

    HRESULT SentProgressDetails(const std::string& progressXml) override
    {
        m_ui.PostTask([owner = m_owner, progressXml] {
            if (auto doc = owner.lock())
                (*doc)->OnProgressDetails(progressXml);
        });
        return S_OK;
    }

private:
    std::weak_ptr<CTSLDoc*> m_owner;
    IDocumentUi& m_ui;
};

// The document's two bus connections, each with its event loop on a thread of its own: one
// for the calls to the engine, which also hears the bus announce lost connections, and one
// on which the sinks are exported.
struct CTSLDoc::EngineBus {
    std::unique_ptr<sdbus::IConnection> calls;
    std::unique_ptr<sdbus::IConnection> sinks;
    std::unique_ptr<platform::com::bus::CBusPeers> peers;
    std::shared_ptr<EventSink> sink;
    std::unique_ptr<CSubscriberHost> host;

    // The server of the bound engine and the binding it belongs to; read by the bus thread.
    std::mutex watchLock;
    std::string watchedServer;
    int watchedBinding = 0;
};

void CTSLDoc::EngineBusDeleter::operator()(EngineBus* bus) const
{
    delete bus;
}

bool CTSLDoc::EnsureBus(HRESULT& status)
{
    if (m_bus)
        return true;
    std::unique_ptr<EngineBus, EngineBusDeleter> bus(new EngineBus);
    try {
        bus->calls = sdbus::createSessionBusConnection();
        bus->sinks = sdbus::createSessionBusConnection();
        bus->calls->enterEventLoopAsync();
        bus->sinks->enterEventLoopAsync();
        // A bound engine whose server leaves the bus is lost: that becomes the engine-exit
        // notice on the UI queue.
        EngineBus* raw = bus.get();
        bus->peers = std::make_unique<platform::com::bus::CBusPeers>(
            *bus->calls, [this, raw](const std::string& name) {
                int binding = 0;
                {
                    std::lock_guard lock(raw->watchLock);
                    if (name != raw->watchedServer)
                        return;
                    binding = raw->watchedBinding;
                    raw->watchedServer.clear();
                }
                PostEngineLost(binding);
            });
    } catch (const sdbus::Error& error) {
        status = platform::com::bus::StatusOfBusError(error);
        RuntimeError("CTSLDoc: no session bus: %s\n", error.getMessage().c_str());
        return false;
    }
    m_bus = std::move(bus);
    return true;
}

void CTSLDoc::PostEngineLost(int binding)
{
    // Runs on a bus thread or the UI thread; m_ui.PostTask is safe from either, and the
    // weak reference is taken from the bus's own copy in the task.
    std::weak_ptr<CTSLDoc*> owner = m_self;
    m_ui.PostTask([owner, binding] {
        auto doc = owner.lock();
        if (!doc)
            return;
        CTSLDoc& self = **doc;
        // One notice per engine: a later binding has already replaced this one.
        if (binding != self.m_nBindings || binding == self.m_nLostNoticeBinding)
            return;
        self.m_nLostNoticeBinding = binding;
        RuntimeTrace(kBindingTrace, "CTSLDoc: the engine of binding %d is gone\n", binding);
        self.m_ui.EngineMessage(kScannerExitingMessage, 0, 0);
    });
}

void CTSLDoc::NoteCallStatus(HRESULT status)
{
    if (status == RPC_E_DISCONNECTED && m_pCrandle)
        PostEngineLost(m_nBindings);
}

int CTSLDoc::OpenScanner()
{
    WaitCursor wait(m_ui);
    HRESULT status = E_FAIL;
    if (!EnsureBus(status)) {
        Fatal(TextWithStatus("CoCreateInstanceEx() failed:\n%s", status));
        return 0;
    }
    auto engine = std::make_shared<CCrandleClient>(*m_bus->calls);
    if (FAILED(engine->status())) {
        const HRESULT failure =
            engine->status() == RPC_E_DISCONNECTED && !EngineServerKnown(*m_bus->calls) ? kClassNotRegistered
                                                                                          : engine->status();
        Fatal(TextWithStatus("CoCreateInstanceEx() failed:\n%s", failure));
        return 0;
    }
    // One object serves all three interfaces; each pointer holds a reference of it.
    m_pCrandle = engine;
    m_pSiteManager = engine;
    m_pSiteModified = engine;
    const int binding = ++m_nBindings;
    {
        std::lock_guard lock(m_bus->watchLock);
        m_bus->watchedServer = engine->serverName();
        m_bus->watchedBinding = binding;
    }
    // A server that went between its answer and the watch is caught by the next call.
    std::uint32_t pid = 0;
    NoteCallStatus(engine->serverProcessId(pid));

    // A new sink for each engine, exported at a path of its own and advised on the engine.
    bool advised = false;
    try {
        m_bus->host.reset();
        m_bus->sink = std::make_shared<EventSink>(m_self, m_ui);
        m_bus->host = std::make_unique<CSubscriberHost>(
            *m_bus->sinks, std::string(kSinkPathPrefix) + "/" + std::to_string(binding), m_bus->sink);
        advised = engine->advise(m_bus->host->busName(), m_bus->host->path(), m_dwAdviseCookie) == S_OK &&
                  m_dwAdviseCookie != 0;
    } catch (const sdbus::Error& error) {
        RuntimeError("CTSLDoc::OpenScanner: the sink cannot be exported: %s\n", error.getMessage().c_str());
    }
    if (!advised) {
        Fatal("Failed to advise subscriber.");
        return 0;
    }
    if (!SubscribeToScanner(*engine)) {
        Fatal("Failed to subscribe to scanner events");
        return 0;
    }
    m_bSubscribed = true;
    return 1;
}

bool CTSLDoc::SubscribeToScanner(CCrandleClient& crandle)
{
    const std::vector<std::int32_t>& codes = SubscribedEventCodes();
    const HRESULT status = crandle.call([&](CCrandleProxy& e) {
        return e.SetSubscribeList(kMainWindow, static_cast<std::int32_t>(codes.size()), codes);
    });
    if (FAILED(status)) {
        Fatal(TextWithStatus("Failed to subscribe:\n%s", status));
        return false;
    }
    return true;
}

bool CTSLDoc::CancelSubscriptions(CCrandleClient& crandle)
{
    bool all = true;
    for (const std::int32_t code : SubscribedEventCodes()) {
        const HRESULT status =
            crandle.call([&](CCrandleProxy& e) { return e.CancelSubscription(kMainWindow, code); });
        if (FAILED(status)) {
            all = false;
            char format[128];
            std::snprintf(format, sizeof format, "CancelSubscription Failed on %d:\n%%s", code);
            RuntimeWarning(kBindingTrace, format, HResultText(status).c_str());
        }
    }
    return all;
}

namespace {

// Drops one interface's reference and traces how many the object still has. The last one
// releases the object in the server; a failure of that is traced too.
void ReleaseInterface(std::shared_ptr<CCrandleClient>& pointer, const char* format)
{
    std::shared_ptr<CCrandleClient> engine = std::move(pointer);
    const long remaining = engine.use_count() - 1;
    if (remaining == 0) {
        const HRESULT status = engine->release();
        if (FAILED(status))
            RuntimeWarning(kBindingTrace, "Engine object release: %s\n", HResultText(status).c_str());
    }
    engine.reset();
    RuntimeTrace(kBindingTrace, format, static_cast<int>(remaining));
}

}  // namespace

int CTSLDoc::CloseScanner()
{
    CRuntimeScope scope(crGeneral3, "CTSLDoc::CloseScanner()");
    ReleaseReporter();
    m_bSubscribed = false;
    const bool anyBound = m_pCrandle || m_pSiteManager || m_pSiteModified;
    const bool complete = m_pSiteManager && m_pSiteModified;
    if (m_pCrandle) {
        CancelSubscriptions(*m_pCrandle);
        if (m_dwAdviseCookie) {
            const std::uint32_t cookie = m_dwAdviseCookie;
            const HRESULT status = m_pCrandle->call([&](CCrandleProxy& e) { return e.Unadvise(cookie); });
            if (FAILED(status))
                RuntimeWarning(kBindingTrace, "Unadvise failed:\n%s\n", HResultText(status).c_str());
        }
        ReleaseInterface(m_pCrandle, "Crandle release: %d");
    }
    m_dwAdviseCookie = 0;
    if (m_pSiteManager)
        ReleaseInterface(m_pSiteManager, "Sitemanager release: %d");
    if (m_pSiteModified)
        ReleaseInterface(m_pSiteModified, "SiteModified release: %d");
    // The object has gone; now the sink it called.
    if (m_bus) {
        std::lock_guard lock(m_bus->watchLock);
        m_bus->watchedServer.clear();
    }
    if (m_bus)
        m_bus->host.reset();
    return !anyBound || complete ? 1 : 0;
}

int CTSLDoc::RecoverScanner()
{
    CRuntimeScope scope(crGeneral3, "CTSLDoc::RecoverScanner()");
    ReleaseReporter();
    // The dead engine's interfaces are replaced without cancelling or unadvising anything on
    // it; dropping them costs one call that fails at once.
    m_bSubscribed = false;
    m_dwAdviseCookie = 0;
    if (!OpenScanner()) {
        Fatal("Failed to recover scanner! Exiting");
        m_ui.EndProgram(1);
        return 0;
    }
    if (m_bRestartScanOnRecovery) {
        RestartScanAfterRecovery();
    } else if (!m_ScanParameters.crash_file.empty()) {
        OpenSiteMap(m_ScanParameters.crash_file);
    }
    return 1;
}

HRESULT CTSLDoc::CreateComparisonEngine(std::shared_ptr<CCrandleClient>& engine)
{
    if (!m_bus || !m_pSiteManager)
        return E_POINTER;
    engine = std::make_shared<CCrandleClient>(*m_bus->calls);
    const HRESULT status = engine->status();
    if (FAILED(status))
        engine.reset();
    return status;
}

void CTSLDoc::ReleaseEngine()
{
    // The engines of a comparison talk over the bus's connection too.
    m_pSecondEngine.reset();
    m_pBaselineEngine.reset();
    if (m_pCrandle || m_pSiteManager || m_pSiteModified)
        CloseScanner();
    // The connections' threads end before the document goes: they call into it.
    m_bus.reset();
}
