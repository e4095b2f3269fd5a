// Round trips to the engine server over D-Bus: a private bus and the real server program
// (started by the bus on the first call), a client with its own connection. Each iteration
// is one call and its answer.

#include "CrandleClient.h"
#include "EngineRegistration.h"

#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>

#include <sdbus-c++/sdbus-c++.h>

#include <iostream>
#include <memory>

namespace {

struct BusSetup {
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<CCrandleClient> engine;

    BusSetup()
    {
        std::string message;
        if (!RegisterServer(VARLO_CRANDLE_PROGRAM, message))
            throw std::runtime_error(message);
        connection = sdbus::createSessionBusConnection();
        connection->enterEventLoopAsync();
        engine = std::make_unique<CCrandleClient>(*connection);
        if (FAILED(engine->status()))
            throw std::runtime_error("no engine object");
    }
};

BusSetup& Setup()
{
    static BusSetup setup;
    return setup;
}

// A call that does nothing but answer: the cost of one round trip.
void BM_TrivialEngineCall(benchmark::State& state)
{
    CCrandleClient& engine = *Setup().engine;
    int status = 0;
    for (auto _ : state) {
        const HRESULT hr = engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status);
        if (hr != S_OK)
            state.SkipWithError("the call failed");
        benchmark::DoNotOptimize(status);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrivialEngineCall)->UseRealTime();

// A call carrying a text both ways (the scan parameters as XML, a few KB).
void BM_ScanPlansRoundTrip(benchmark::State& state)
{
    CCrandleClient& engine = *Setup().engine;
    std::string plans;
    for (auto _ : state) {
        if (engine.call([](CCrandleProxy& e) { return e.GetScanPlans(); }, plans) != S_OK)
            state.SkipWithError("the call failed");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plans.size()));
}
BENCHMARK(BM_ScanPlansRoundTrip)->UseRealTime();

// Creating and releasing an engine object (each makes an empty site manager).
void BM_CreateAndReleaseEngineObject(benchmark::State& state)
{
    sdbus::IConnection& connection = *Setup().connection;
    for (auto _ : state) {
        CCrandleClient engine(connection);
        if (FAILED(engine.status()))
            state.SkipWithError("no engine object");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateAndReleaseEngineObject)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
