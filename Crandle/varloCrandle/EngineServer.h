#pragma once

// The engine server: one process per user on the session bus, owning the well-known name
// org.varlo.Crandle and serving the engine objects of every client of that user, each at an
// object path of its own. The class object (/org/varlo/Crandle) makes and releases them.
// Every call is checked: a caller running as another user is refused.
//
// Lifetime: each live engine object counts as a lock. When the count has stayed at 0 for
// the idle time (a setting, 5 s by default) the event loop ends and the server with it. A
// client whose bus connection goes has its objects released (their scans stopped) at once.
//
// Threads: the bus thread (run(), the connection's event loop) runs every call, the release
// of a lost client's objects and the idle end, which it decides between calls. Sink
// delivery threads send on the connection and wake the bus thread, which writes out what
// the bus could not take at once.

#include "com/bus/BusLoopWaker.h"
#include "com/bus/BusPeers.h"

#include <sdbus-c++/IConnection.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CCrandle;
class CClassObject;
class IEngineObject;

class CEngineServer {
public:
    static constexpr const char* kBusName = "org.varlo.Crandle";
    static constexpr const char* kClassObjectPath = "/org/varlo/Crandle";
    // The settings of the server: machine key, value "IdleShutdownMilliseconds".
    static constexpr const char* kSettingsKey = "Software\\Varlo Software Inc.\\Crandle";
    static constexpr const char* kIdleValue = "IdleShutdownMilliseconds";
    static constexpr std::chrono::milliseconds kDefaultIdleTime {5000};

    // The idle time from the settings store (the default when unset).
    static std::chrono::milliseconds ConfiguredIdleTime();

    // Exports the class object on the connection; the connection's name is requested by
    // the caller (run() does not).
    CEngineServer(sdbus::IConnection& connection, std::chrono::milliseconds idleTime);
    ~CEngineServer();
    CEngineServer(const CEngineServer&) = delete;
    CEngineServer& operator=(const CEngineServer&) = delete;

    // Serves on this thread until the idle rule or endProcess ends the event loop.
    void run();
    // Ends the event loop from any thread (an engine object's hara kiri); the process then
    // ends with exitCode, every engine object stopped on the way out.
    void endProcess(int exitCode);
    int exitCode() const { return m_exitCode.load(); }

    sdbus::IConnection& connection() { return m_connection; }
    // Wakes the bus thread, so that what another thread has queued on the connection (an
    // event for a sink) goes out even while no call comes in.
    void wake();
    platform::com::bus::CBusPeers& peers() { return *m_peers; }

    // ---- for the class object and the engine objects (bus thread) ----
    // Makes an engine object for the caller; its path, or empty on failure. An object
    // without owner (a script's) stays until released.
    std::string createObject(const std::string& owner);
    // Releases the object when the owner made it (or it has no owner); false otherwise.
    bool releaseObject(const std::string& owner, const std::string& path);
    // Stops and releases every object of the owner once the call in progress has returned
    // (the object handling it may be among them).
    void releaseObjectsOf(const std::string& owner);
    // The engine object at a path handed back by a client, or null.
    CCrandle* objectAt(const std::string& path);
    std::size_t objectCount() const;

private:
    void clientLost(const std::string& uniqueName);
    // Removes the owner's objects from the map; with connectionGone the other objects also
    // drop their sinks on the owner's connection.
    std::vector<std::unique_ptr<IEngineObject>> takeObjectsOf(const std::string& owner, bool connectionGone);
    void buryPending();
    void noteActivity();
    // How long the idle time still runs (at most 0 once it is over); none while objects live.
    std::optional<std::chrono::steady_clock::duration> idleTimeLeft() const;
    void leave();

    struct Entry {
        std::unique_ptr<IEngineObject> object;
        std::string owner;  // the unique name of the client that made it
    };

    sdbus::IConnection& m_connection;
    platform::com::bus::CBusLoopWaker m_waker;
    const std::chrono::milliseconds m_idleTime;
    std::unique_ptr<platform::com::bus::CBusPeers> m_peers;
    std::unique_ptr<CClassObject> m_classObject;

    mutable std::mutex m_mutex;  // the map and the idle state
    std::map<std::string, Entry> m_objects;
    std::vector<std::unique_ptr<IEngineObject>> m_released;  // destroyed after the current call
    std::uint64_t m_nextId = 1;
    std::chrono::steady_clock::time_point m_lastActivity;
    std::atomic<bool> m_leaving {false};
    std::atomic<int> m_exitCode {0};
};
