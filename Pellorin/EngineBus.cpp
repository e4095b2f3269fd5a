/*
 * Keeps two session bus connections, each served by an event loop thread of its own: calls to
 * engines and the watch for departed peers use one, the exported sinks the other. An exported sink
 * passes its own number and the message on to the owner's event callback and drops the remaining
 * parameters. Open has to succeed before CreateEngine or ExportSink, which dereference the
 * connections.
 */
#include "EngineBus.h"

#include "CrandleClient.h"
#include "SubscriberHost.h"
#include "VarloRunTime.h"
#include "com/bus/BusPeers.h"

#include <sdbus-c++/sdbus-c++.h>

namespace {

constexpr const char* kSinkPathPrefix = "/org/varlo/pellorin/sink/";

}  // namespace

class CEngineBus::Sink final : public ISubscriberSink {
public:
    Sink(std::uint32_t number, EventHandler onEvent) : m_number(number), m_onEvent(std::move(onEvent)) {}

    HRESULT SentSubscriberEvent(std::uint32_t, std::uint32_t message, std::uint32_t, std::uint32_t,
                                const std::string&) override
    {
        m_onEvent(m_number, message);
        return S_OK;
    }
    HRESULT SentProgressDetails(const std::string&) override { return S_OK; }

private:
    std::uint32_t m_number;
    EventHandler m_onEvent;
};

CEngineBus::CEngineBus(EventHandler onEvent, LossHandler onLost)
    : m_onEvent(std::move(onEvent)), m_onLost(std::move(onLost))
{
}

CEngineBus::~CEngineBus()
{
    // The watch and the threads go first: they call the handlers.
    m_peers.reset();
    // Null when Open was not called or failed before making it; leaveEventLoop waits for the loop
    // thread to finish.
    if (m_sinks)
        m_sinks->leaveEventLoop();
    if (m_calls)
        m_calls->leaveEventLoop();
}

bool CEngineBus::Open(std::string& message)
{
    try {
        m_calls = sdbus::createSessionBusConnection();
        m_sinks = sdbus::createSessionBusConnection();
        m_calls->enterEventLoopAsync();
        m_sinks->enterEventLoopAsync();
        m_peers = std::make_unique<platform::com::bus::CBusPeers>(*m_calls, [this](const std::string& name) {
            m_onLost(name);
        });
    } catch (const sdbus::Error& error) {
        message = "no session bus: " + error.getMessage();
        return false;
    }
    return true;
}

std::shared_ptr<CCrandleClient> CEngineBus::CreateEngine()
{
    return std::make_shared<CCrandleClient>(*m_calls);
}

std::unique_ptr<CSubscriberHost> CEngineBus::ExportSink(std::uint32_t& sink)
{
    // The counter is raised first, so the first sink is 1, at a path ending in sink/1, and 0 stays
    // free to mean no sink.
    sink = ++m_nextSink;
    return std::make_unique<CSubscriberHost>(*m_sinks, kSinkPathPrefix + std::to_string(sink),
                                             std::make_shared<Sink>(sink, m_onEvent));
}
