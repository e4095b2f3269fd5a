/*
 * Has the engine server run the scan in its own process and follows it over two bus connections:
 * calls go out on one, and events come back on the other to a sink that files them in an event
 * log. start() sets up both directions, subscribes and hands over the parameters; the wait then
 * uses the same loop as a scan run in this process, fed from the sink's log. A call made through
 * the bus wrapper that finds the server disconnected sets a lasting flag, which ends the wait and
 * keeps later steps from asking again. Results are fetched afterwards by separate calls, so they
 * depend on the server still being there.
 */
#include "ServerScanSession.h"

#include "CrandleClient.h"
#include "ObjectBytes.h"
#include "ElementKinds.h"
#include "EventCodes.h"
#include "FetchErrorCodes.h"
#include "GraphNode.h"
#include "ProgressDetails.h"
#include "ScanEventLog.h"
#include "SiteStatistics.h"
#include "SubscriberHost.h"

#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <thread>

namespace {

// The window the program's subscription names; nothing is posted to it.
constexpr std::int32_t kWindow = 1;
constexpr const char* kSinkPath = "/org/varlo/scan/sink";
// How long the server may take to open the site, and to stop a scan.
constexpr std::chrono::minutes kOpenLimit {10};
constexpr std::chrono::seconds kStopLimit {150};
// This also spaces the checks on the server: after each look at the log that runs out, one status
// call is made.
constexpr std::chrono::milliseconds kPollStep {50};
// How long the server may take to store a site map.
constexpr std::chrono::minutes kStoreLimit {10};
// What the report says in place of the lists of nodes.
constexpr const char* kListsMissing = "the engine server gives no lists of nodes over the bus yet";

// The cast to unsigned prints a failing, negative code as its eight hex digits, for example
// 0x80004005. That is ten characters and the terminator, which fits the buffer.
std::string StatusText(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Reads the leading digits and ignores what follows, so "12 files" gives 12. Empty text, text that
// starts with no number and a number too large for an int leave value untouched, which yields the
// fallback.
int NumberOr(const std::string& text, int fallback)
{
    int value = fallback;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

// Hears the events in the program's event log and keeps the counters of the last progress
// message of a scan.
class CServerScanSession::Sink : public ISubscriberSink {
public:
    HRESULT SentSubscriberEvent(std::uint32_t window, std::uint32_t message, std::uint32_t wParam,
                                std::uint32_t lParam, const std::string& text) override
    {
        return m_log->SentSubscriberEvent(window, message, wParam, lParam, text);
    }
    HRESULT SentProgressDetails(const std::string& progressXml) override
    {
        CProgressDetails details;
        // Messages of another kind, or ones that cannot be read, leave the counters as they are,
        // but the log still gets each message. A count that does not parse keeps its previous
        // value rather than dropping to zero.
        if (details.readXml(progressXml) && details.m_dKind == 1) {
            m_filesDone = NumberOr(details.m_sDone, m_filesDone.load());
            m_linksLeft = NumberOr(details.m_sRemaining, m_linksLeft.load());
        }
        return m_log->SentProgressDetails(progressXml);
    }

    CScanEventLog& log() { return *m_log; }
    // Written when a progress message arrives on the sink connection's event loop and read by the
    // thread that waits for the scan, hence atomic.
    std::atomic<int> m_filesDone {0};
    std::atomic<int> m_linksLeft {0};

private:
    std::shared_ptr<CScanEventLog> m_log = std::make_shared<CScanEventLog>();
};

// The order of the members matters: they are destroyed from the last to the first, so the engine
// proxy and the sink's host go before the connections they were built on. This also covers the
// early returns of start(), where the bus is still a local variable.
struct CServerScanSession::Bus {
    std::unique_ptr<sdbus::IConnection> calls;
    std::unique_ptr<sdbus::IConnection> sinks;
    std::unique_ptr<CSubscriberHost> host;
    std::unique_ptr<CCrandleClient> engine;
    // Set by call() and never cleared, so a session that has lost its server stays lost.
    std::atomic<bool> lost {false};

    // One call; a vanished server is remembered.
    template <class Call, class... Outs>
    HRESULT call(Call&& onEngine, Outs&... outs)
    {
        // Failures other than a disconnection do not count as a loss; the caller gets the code and
        // decides.
        const HRESULT hr = engine->call(std::forward<Call>(onEngine), outs...);
        if (hr == RPC_E_DISCONNECTED)
            lost = true;
        return hr;
    }
};

CServerScanSession::CServerScanSession(const TStartupParameters& params)
    : m_params(params), m_sink(std::make_shared<Sink>())
{
}

CServerScanSession::~CServerScanSession()
{
    if (!m_bus)
        return;
    // The object goes first, then the sink it calls.
    m_bus->engine.reset();
    m_bus->host.reset();
}

bool CServerScanSession::start(std::string& message)
{
    const std::string noServer = "no engine server is reachable on the session bus";
    auto bus = std::make_unique<Bus>();
    try {
        bus->calls = sdbus::createSessionBusConnection();
        bus->sinks = sdbus::createSessionBusConnection();
    } catch (const sdbus::Error& e) {
        message = noServer + " (" + e.getMessage() + ")";
        return false;
    }
    // Each connection runs its event loop on a thread of its own, so events can be delivered while
    // a call on the other connection waits for its answer.
    bus->calls->enterEventLoopAsync();
    bus->sinks->enterEventLoopAsync();
    bus->engine = std::make_unique<CCrandleClient>(*bus->calls);
    if (FAILED(bus->engine->status())) {
        message = noServer + " (status " + StatusText(bus->engine->status()) +
                  "; register one with varlo-crandle -RegServer)";
        return false;
    }
    bus->host = std::make_unique<CSubscriberHost>(*bus->sinks, kSinkPath, m_sink);
    std::uint32_t cookie = 0;
    HRESULT hr = bus->engine->advise(bus->host->busName(), bus->host->path(), cookie);
    // A zero cookie counts as a refusal even when the call itself succeeded.
    if (FAILED(hr) || cookie == 0) {
        message = "the engine server refused this program's event sink (status " + StatusText(hr) + ")";
        return false;
    }
    // Subscribes to every code from 0 to kEventCodeCount - 1 before the scan is started, so that
    // the events telling how the opening went are already asked for.
    std::vector<std::int32_t> codes;
    for (int code = 0; code < kEventCodeCount; ++code)
        codes.push_back(code);
    hr = bus->call([&](CCrandleProxy& e) {
        return e.SetSubscribeList(kWindow, static_cast<std::int32_t>(codes.size()), codes);
    });
    std::string plans;
    m_params.WriteXml(plans);
    // Skipped when the subscription failed, so hr keeps the first failure for the message below.
    if (SUCCEEDED(hr))
        hr = bus->call([&](CCrandleProxy& e) { return e.StartScan(plans); });
    // The bus becomes a member before the result is examined: the wait below and lost() both work
    // through m_bus, and after a failure the destructor still releases the engine before the host.
    m_bus = std::move(bus);
    if (FAILED(hr)) {
        message = "the engine server could not start the scan of " + m_params.start_URI + " (status " +
                  StatusText(hr) + ")";
        return false;
    }
    // The server opens the site on a thread of its own and tells how that went.
    const auto code = waitWhileServerLives({EVENT_SCAN_STARTED, EVENT_START_CANCELLED, EVENT_START_FAILED}, kOpenLimit);
    if (code == EVENT_SCAN_STARTED)
        return true;
    // A code other than the started one means that the opening was cancelled or failed, and both
    // get the same message. Without a code, lost() tells a vanished server from a time-out.
    if (code)
        message = "the scan of " + m_params.start_URI + " could not start";
    else if (lost())
        message = "the engine server went away while it opened " + m_params.start_URI;
    else
        message = "the engine server did not open " + m_params.start_URI + " in time";
    return false;
}

std::optional<int> CServerScanSession::waitWhileServerLives(std::initializer_list<int> codes,
                                                            std::chrono::milliseconds limit)
{
    // The limit is tested between passes, so the last one may run over it by a poll step and one
    // bus call. The log is looked at before the server is called, so an event that has already
    // arrived is returned even if the server has gone since.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto code = m_sink->log().waitForAny(codes, kPollStep))
            return code;
        int status = 0;
        if (m_bus->call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status) == RPC_E_DISCONNECTED)
            return std::nullopt;
    }
    return std::nullopt;
}

bool CServerScanSession::lost() const { return m_bus && m_bus->lost.load(); }

CScanSession::Progress CServerScanSession::progress()
{
    CScanSession::Progress now;
    now.filesDone = m_sink->m_filesDone.load();
    now.linksLeft = m_sink->m_linksLeft.load();
    now.broken = m_sink->log().brokenCount();
    // A call now and then tells whether the server is still there.
    int status = 0;
    // The status itself is dropped. The call is made for its side effect on the lost flag, which
    // the stop check in wait() reads.
    m_bus->call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status);
    return now;
}

CScanSession::Outcome CServerScanSession::wait(const CScanSession::WaitOptions& options)
{
    CScanSession::WaitOptions bounded = options;
    // A server that went away ends the wait as a stop does.
    bounded.stopRequested = [this, asked = options.stopRequested] { return lost() || (asked && asked()); };
    // The waiting loop asks for progress just when a callback is set, and asking is what checks on
    // the server. The empty callback keeps that check going for callers who want no reports.
    if (!bounded.progress)
        bounded.progress = [](const CScanSession::Progress&) {};
    return WaitForScanEnd(m_sink->log(), bounded, [this] { return progress(); }, [this] { stop(); });
}

void CServerScanSession::stop()
{
    // The waiting loop also comes here when the server is lost, as that looks like a stop request
    // to it; there is nobody left to ask then.
    if (!m_bus || lost())
        return;
    if (FAILED(m_bus->call([](CCrandleProxy& e) { return e.StopScan(); })))
        return;
    // Completion is accepted as well, because the crawl may reach its end before the stop takes
    // effect. The answer is not used: the wait just gives the server time to finish, within the
    // limit.
    waitWhileServerLives({EVENT_SCAN_STOPPED, EVENT_SCAN_COMPLETE}, kStopLimit);
}

CServerScanSession::Summary CServerScanSession::summary()
{
    Summary summary;
    summary.broken = m_sink->log().brokenCount();
    summary.filesDone = m_sink->m_filesDone.load();
    // Without a server the summary holds just the two counts gathered from events; the fields it
    // would have answered keep their defaults, such as -1.
    if (!m_bus || lost())
        return summary;
    m_bus->engine->serverProcessId(summary.serverPid);
    m_bus->call([](CCrandleProxy& e) { return e.GetScanStatus(); }, summary.status);
    m_bus->call([](CCrandleProxy& e) { return e.GetScanDuration(); }, summary.duration);
    m_bus->call([](CCrandleProxy& e) { return e.NumUnknownLinksLeft(); }, summary.linksQueued);
    m_bus->call([](CCrandleProxy& e) { return e.CanContinueScan(); }, summary.unverified);
    m_bus->call([](CCrandleProxy& e) { return e.get_connect_failed(); }, summary.connectFailed);
    return summary;
}

ScanFindings CServerScanSession::findings()
{
    ScanFindings found;
    found.listsMissing = kListsMissing;
    // Set before the early return, so that the report has this and the text about the lists even
    // when the server is gone.
    found.orphansKnown = m_params.home_page_type == TStartupParameters::kLocalSite;
    if (!m_bus || lost())
        return found;
    std::vector<std::uint8_t> bytes;
    CSiteStatistics statistics;
    // The totals are taken only when the call succeeds and the bytes decode. Otherwise the broken
    // and external counts stay at -1, which the report shows as not known.
    if (SUCCEEDED(m_bus->call([](CCrandleProxy& e) { return e.fetch_site_properties(); }, bytes)) &&
        UTL::ObjectFromBytes(statistics, bytes)) {
        found.counts.brokenLinks = statistics.counts().m_broken_links;
        found.counts.externals = statistics.counts().m_external;
        found.notChecked = statistics.counts().m_not_verified;
    }
    // The start page is the home page of the map; it was not reached when its node is not
    // valid (broken, or never fetched) or the server could not connect at all.
    std::string home;
    int connectFailed = 0;
    m_bus->call([](CCrandleProxy& e) { return e.GetHomePage(); }, home);
    m_bus->call([](CCrandleProxy& e) { return e.get_connect_failed(); }, connectFailed);
    if (home.empty())
        home = m_params.start_URI;
    int exists = 0;
    bytes.clear();
    CGraphNode node;
    // The node counts as known only if the call succeeded, the server has such a node and its
    // bytes decode. An unknown node alone does not make the start page unreachable.
    const bool known = SUCCEEDED(m_bus->call([&](CCrandleProxy& e) { return e.node_of(home); }, exists, bytes)) &&
                       exists && UTL::ObjectFromBytes(node, bytes);
    if (connectFailed == 1 || (known && node.element.m_nLinkState != kLinkValid)) {
        found.unreachableStart = home;
        // A known node with status 404 gets the reason for that status. An unknown node, or one
        // without a status above zero, gets the general text instead.
        const int status = known ? node.request_data.GetStatusCode() : 0;
        found.unreachableReason =
            StatusAndReasonText(status, status > 0 ? FailureReasonOfStatus(status)
                                                   : std::string("it was not fetched (the server does not tell why)"));
    }
    return found;
}

bool CServerScanSession::storeMap(const std::string& path, std::string& message)
{
    if (!m_bus || lost()) {
        message = "the engine server has gone";
        return false;
    }
    const HRESULT hr = m_bus->call([&](CCrandleProxy& e) { return e.StoreSiteMap(path); });
    if (FAILED(hr)) {
        // The server may start writing before its answer leaves: dying then ends the call.
        message = hr == RPC_E_DISCONNECTED || lost()
                      ? "the engine server went away while it stored the file"
                      : "the engine server refused to store it (status " + StatusText(hr) + ")";
        return false;
    }
    // A successful call means just that the server took the order; whether the file was written
    // comes later as an event.
    const auto code = waitWhileServerLives({EVENT_ASYNC_OPERATION_DONE, EVENT_ASYNC_OPERATION_FAILED}, kStoreLimit);
    if (code == EVENT_ASYNC_OPERATION_DONE)
        return true;
    // Success has returned above, so a code here can only be the failure event.
    message = code     ? "the engine server could not write the file"
              : lost() ? "the engine server went away while it stored the file"
                       : "the engine server did not store it in time";
    return false;
}
