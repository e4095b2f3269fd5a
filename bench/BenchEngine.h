#pragma once

// What the engine benchmarks share: their timing, a site map stored from a graph they build,
// and the engine server on the private bus with that map loaded.

#include "CrandleClient.h"
#include "EngineRegistration.h"
#include "SiteManager.h"
#include "SiteMapFile.h"
#include "StartupParameters.h"
#include "StartupParms.h"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

// Wall seconds that `work` takes.
template <class Work>
double seconds(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Stores in `path` the graph that `build(manager)` fills; `configure(legacy, params)` may set
// the scan's parameters first. False, with the reason on stderr, when the store fails.
template <class Build, class Configure>
bool StoreBenchMap(const std::string& path, Build&& build, Configure&& configure)
{
    CStartupParms legacy;
    TStartupParameters params;
    configure(legacy, params);
    CSiteManager manager(nullptr, &legacy, &params);
    build(manager);
    std::string error;
    if (FAILED(StoreSiteMapFile(path, manager, error))) {
        std::fprintf(stderr, "store failed: %s\n", error.c_str());
        return false;
    }
    return true;
}

template <class Build>
bool StoreBenchMap(const std::string& path, Build&& build)
{
    return StoreBenchMap(path, build, [](CStartupParms&, TStartupParameters&) {});
}

// The engine server registered on the session bus (the benchmark's private one) and asked to
// load a map. ok() is false, with the reason on stderr, when a step failed.
class BenchEngineOnBus {
public:
    explicit BenchEngineOnBus(const std::string& map)
    {
        std::string message;
        if (!RegisterServer(VARLO_CRANDLE_PROGRAM, message)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return;
        }
        m_connection = sdbus::createSessionBusConnection();
        m_connection->enterEventLoopAsync();
        m_engine = std::make_unique<CCrandleClient>(*m_connection);
        m_ok = SUCCEEDED(m_engine->status()) &&
               m_engine->call([&](CCrandleProxy& e) { return e.LoadSiteMap(map); }) == S_OK;
        if (!m_ok)
            std::fprintf(stderr, "the engine server did not load the map\n");
    }

    bool ok() const { return m_ok; }
    CCrandleClient& engine() { return *m_engine; }

private:
    std::unique_ptr<sdbus::IConnection> m_connection;  // outlives the client made on it
    std::unique_ptr<CCrandleClient> m_engine;
    bool m_ok = false;
};
