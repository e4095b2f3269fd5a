#pragma once

// The monitor's connections to the user's engine server: one for its calls, which also
// hears the bus announce that a connection has gone, and one on which each engine object
// gets an event sink of its own. Events and losses arrive on the connections' threads and
// are handed to the owner's callbacks, which pass them on to the controller's queue: an
// event names the sink it came through, so it reaches the one engine of one task that was
// advised with that sink, whatever the engine says in its parameters.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CCrandleClient;
class CSubscriberHost;

namespace sdbus {
class IConnection;
}
namespace platform::com::bus {
class CBusPeers;
}

class CEngineBus {
public:
    // An event message of an engine through a sink; the sink's number.
    using EventHandler = std::function<void(std::uint32_t sink, std::uint32_t message)>;
    // The unique bus name of a connection that has gone.
    using LossHandler = std::function<void(const std::string& server)>;

    CEngineBus(EventHandler onEvent, LossHandler onLost);
    ~CEngineBus();
    CEngineBus(const CEngineBus&) = delete;
    CEngineBus& operator=(const CEngineBus&) = delete;

    // Opens both connections on the session bus; false with the reason.
    bool Open(std::string& message);

    // A new engine object in the user's engine server (started by the bus when none runs);
    // status() tells whether it exists.
    std::shared_ptr<CCrandleClient> CreateEngine();
    // Exports a new sink; its number goes to sink.
    std::unique_ptr<CSubscriberHost> ExportSink(std::uint32_t& sink);

private:
    class Sink;

    EventHandler m_onEvent;
    LossHandler m_onLost;
    std::unique_ptr<sdbus::IConnection> m_calls;
    std::unique_ptr<sdbus::IConnection> m_sinks;
    std::unique_ptr<platform::com::bus::CBusPeers> m_peers;
    std::uint32_t m_nextSink = 0;
};
