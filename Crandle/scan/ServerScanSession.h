#pragma once

// A scan of the command-line program carried out by the engine server on the session bus:
// the parameters go over as XML, the events come back to a sink this program exports on a
// connection of its own, and what the program shows is read through the engine's methods.
// Every wait is bounded; a server that goes away ends the wait.

#include "ScanFindings.h"
#include "ScanSession.h"
#include "StartupParameters.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

class CServerScanSession {
public:
    explicit CServerScanSession(const TStartupParameters& params);
    // Releases the engine object (a scan still running is stopped by the server).
    ~CServerScanSession();
    CServerScanSession(const CServerScanSession&) = delete;
    CServerScanSession& operator=(const CServerScanSession&) = delete;

    // Reaches the server, subscribes and starts the scan, then waits until the site is open;
    // false with a message when no server is reachable or the scan could not start.
    bool start(std::string& message);
    CScanSession::Progress progress();
    CScanSession::Outcome wait(const CScanSession::WaitOptions& options);
    // Asks the server to stop and waits (bounded) until it has.
    void stop();
    // True once a call found the server gone.
    bool lost() const;

    // What the server answers about the scan once it has ended.
    struct Summary {
        std::uint32_t serverPid = 0;
        int status = -1;
        std::string duration;
        int linksQueued = -1;   // links still queued to verify
        int unverified = -1;    // nodes of the map not yet verified
        int connectFailed = -1;
        int broken = 0;         // broken links announced by the totals events
        int filesDone = 0;      // from the last progress message
    };
    Summary summary();

    // The findings as far as the server's answers give them: the totals it counts and
    // whether the start page was reached. Lists of nodes cannot be had over the bus yet
    // (listsMissing says so).
    ScanFindings findings();
    // Lets the server store its site map in path (absolute) and waits for the outcome;
    // false with the reason when it could not.
    bool storeMap(const std::string& path, std::string& message);

private:
    class Sink;
    struct Bus;
    // Waits up to limit for one of the event codes and answers it; none when the time ran
    // out or the server went away (lost() tells which), so no wait outlives the server.
    std::optional<int> waitWhileServerLives(std::initializer_list<int> codes, std::chrono::milliseconds limit);
    TStartupParameters m_params;
    std::shared_ptr<Sink> m_sink;
    std::unique_ptr<Bus> m_bus;
};
