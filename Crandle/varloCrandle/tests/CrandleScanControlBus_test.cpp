// Scan control through the engine server on a private bus: a client pauses, resumes and
// stops a scan of a loopback nginx site in a loop and sees every state, and the parameter
// methods check what the bus hands them.

#include "EngineRegistration.h"
#include "EngineTestSupport.h"
#include "SlowSite.h"

#include "CrandleClient.h"
#include "SubscriberHost.h"

#include "EventCodes.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using enginetest::EventRecorder;
using Clock = std::chrono::steady_clock;

std::unique_ptr<sdbus::IConnection> RunningConnection()
{
    auto connection = sdbus::createSessionBusConnection();
    connection->enterEventLoopAsync();
    return connection;
}

class ScanControlOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        calls = RunningConnection();
        sinks = RunningConnection();
        engine = std::make_unique<CCrandleClient>(*calls);
        ASSERT_EQ(engine->status(), S_OK);
        host = std::make_unique<CSubscriberHost>(*sinks, "/org/varlo/test/sink", recorder);
        std::uint32_t cookie = 0;
        ASSERT_EQ(engine->advise(host->busName(), host->path(), cookie), S_OK);
        ASSERT_NE(cookie, 0u);
    }
    void TearDown() override
    {
        engine.reset();
        host.reset();
    }

    // Polls the status over the bus until it is the wanted one; the last status seen.
    int waitForStatus(int wanted, std::chrono::seconds limit = 60s)
    {
        const auto deadline = Clock::now() + limit;
        int status = -1;
        while (Clock::now() < deadline) {
            if (engine->call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status) == S_OK && status == wanted)
                break;
            std::this_thread::sleep_for(5ms);
        }
        return status;
    }
    // The number of events heard with the message of code.
    std::size_t heard(int code) const
    {
        std::size_t count = 0;
        for (const auto& event : recorder->events())
            count += event.message == MessageOfEvent(code);
        return count;
    }
    // Waits until code has been heard count times; false after the limit.
    bool waitForHeard(int code, std::size_t count, std::chrono::seconds limit = 60s) const
    {
        const auto deadline = Clock::now() + limit;
        while (heard(code) < count) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    std::unique_ptr<sdbus::IConnection> calls;
    std::unique_ptr<sdbus::IConnection> sinks;
    std::shared_ptr<EventRecorder> recorder = std::make_shared<EventRecorder>();
    std::unique_ptr<CSubscriberHost> host;
    std::unique_ptr<CCrandleClient> engine;
};

TEST_F(ScanControlOnBus, PauseResumeAndStopInALoopWhileScanningNeverHangAndEveryStateIsSeen)
{
    enginetest::SlowSite site(120, "1m");
    const std::vector<std::int32_t> codes{EVENT_SCAN_STARTED, EVENT_SCAN_COMPLETE, EVENT_SCAN_STOPPED};
    ASSERT_EQ(engine->call([&](CCrandleProxy& e) { return e.SetSubscribeList(3, 3, codes); }), S_OK);
    ASSERT_EQ(engine->call([&](CCrandleProxy& e) { return e.StartScan(site.plans(2)); }), S_OK);
    ASSERT_TRUE(waitForHeard(EVENT_SCAN_STARTED, 1));
    ASSERT_EQ(waitForStatus(2), 2);

    constexpr int kRounds = 4;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto pause = Clock::now();
        ASSERT_EQ(engine->call([](CCrandleProxy& e) { return e.StopScan(); }), S_OK);
        ASSERT_EQ(waitForStatus(5), 5) << "paused";
        ASSERT_TRUE(waitForHeard(EVENT_SCAN_STOPPED, static_cast<std::size_t>(round)));
        EXPECT_LT(Clock::now() - pause, 30s);
        int unverified = 0;
        ASSERT_EQ(engine->call([](CCrandleProxy& e) { return e.CanContinueScan(); }, unverified), S_OK);
        ASSERT_GT(unverified, 0) << "the site was scanned before the pause";
        std::string duration;
        ASSERT_EQ(engine->call([](CCrandleProxy& e) { return e.GetScanDuration(); }, duration), S_OK);
        EXPECT_EQ(duration.size(), 8u) << duration;

        // Resumed through either interface; the site manager and its graph stay. The site
        // manager's continue goes on with the queue as the stop left it: a stop that caught
        // every queued page in flight (on a loaded machine the start page may still be on its
        // way) leaves the queue empty and its pages unverified, and that continue has nothing
        // to do; the engine's own continue queues them again.
        HRESULT resumed = E_FAIL;
        if (round % 2 == 0) {
            int queued = 0;
            ASSERT_EQ(engine->call([](CCrandleProxy& e) { return e.NumUnknownLinksLeft(); }, queued), S_OK);
            resumed = engine->call([](CCrandleProxy& e) { return e.ContinueScan(); });
            if (queued == 0) {
                EXPECT_EQ(resumed, S_FALSE) << "nothing queued, yet it continued";
                resumed = engine->call([](CCrandleProxy& e) { return e.DoContinueScan(); });
            }
        } else {
            resumed = engine->call([](CCrandleProxy& e) { return e.DoContinueScan(); });
        }
        ASSERT_EQ(resumed, S_OK);
        ASSERT_TRUE(waitForHeard(EVENT_SCAN_STARTED, static_cast<std::size_t>(round) + 1));
        ASSERT_EQ(waitForStatus(2), 2) << "scanning again";
        // A continue while it runs is refused and changes nothing.
        EXPECT_EQ(engine->call([](CCrandleProxy& e) { return e.DoContinueScan(); }), E_FAIL);
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_EQ(engine->call([](CCrandleProxy& e) { return e.StopScan(); }), S_OK);
    ASSERT_EQ(waitForStatus(5), 5);
    ASSERT_TRUE(waitForHeard(EVENT_SCAN_STOPPED, kRounds + 1));
    EXPECT_EQ(heard(EVENT_SCAN_STARTED), static_cast<std::size_t>(kRounds + 1));
    EXPECT_EQ(heard(EVENT_SCAN_COMPLETE), 0u);
    // The events came in the order of the calls: start, then stop and start in turn.
    std::vector<std::uint32_t> order;
    for (const auto& event : recorder->events())
        order.push_back(event.message);
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], MessageOfEvent(i % 2 == 0 ? EVENT_SCAN_STARTED : EVENT_SCAN_STOPPED)) << i;

    // Stopped before its end: pages are left to check.
    int unverified = 0;
    ASSERT_EQ(engine->call([](CCrandleProxy& e) { return e.CanContinueScan(); }, unverified), S_OK);
    EXPECT_GT(unverified, 0);
}

TEST_F(ScanControlOnBus, TheParameterMethodsCheckWhatTheBusHandsThem)
{
    const std::vector<std::string> excludes{"/a/", "/b/"};
    EXPECT_EQ(engine->call([&](CCrandleProxy& e) { return e.put_ExcludeList(sdbus::Variant(excludes)); }), S_OK);
    EXPECT_EQ(engine->call([](CCrandleProxy& e) { return e.put_ExcludeList(sdbus::Variant(std::string("/c/"))); }),
              E_INVALIDARG);
    EXPECT_EQ(engine->call([](CCrandleProxy& e) { return e.put_ServerList(sdbus::Variant(7)); }), E_INVALIDARG);
    EXPECT_EQ(engine->call([](CCrandleProxy& e) {
                  return e.put_HTMLExtentions(sdbus::Variant(std::vector<std::int32_t>{1}));
              }),
              E_INVALIDARG);
    const std::vector<std::string> realms{"Members,ann,s3,cr,et"};
    EXPECT_EQ(engine->call([&](CCrandleProxy& e) { return e.put_Realms(sdbus::Variant(realms)); }), S_OK);
    EXPECT_EQ(engine->call([](CCrandleProxy& e) { return e.put_Proxy("127.0.0.1:1", "", "pat", "p,w"); }), S_OK);
    EXPECT_EQ(engine->call([](CCrandleProxy& e) {
                  return e.SetScanBasics(1, "http://127.0.0.1:1/", "index.html", "http://127.0.0.1:1/", "", 0, 0, 0,
                                         -1, 17, 12);
              }),
              S_OK);
    std::int32_t type = 0;
    std::int32_t agent = 0;
    std::int32_t caseSensitive = 0;
    std::int32_t slashSensitive = 0;
    std::int32_t level = 0;
    std::int32_t task = 0;
    std::int32_t threads = 0;
    std::string siteString;
    std::string defaultPage;
    std::string siteRoot;
    std::string internetRoot;
    ASSERT_EQ(engine->call([](CCrandleProxy& e) { return e.GetScanBasics(); }, type, siteString, defaultPage,
                           siteRoot, internetRoot, agent, caseSensitive, slashSensitive, level, task, threads),
              S_OK);
    EXPECT_EQ(siteString, "http://127.0.0.1:1/");
    EXPECT_EQ(task, 17);
    EXPECT_EQ(threads, 12);

    std::string plans;
    ASSERT_EQ(engine->call([](CCrandleProxy& e) { return e.GetScanPlans(); }, plans), S_OK);
    TStartupParameters params;
    params.ParseXml(plans);
    EXPECT_EQ(params.exclude_paths, excludes);
    ASSERT_EQ(params.realms.size(), 1u);
    EXPECT_EQ(params.realms[0].password, "s3,cr,et");
    EXPECT_EQ(params.proxy_password, "p,w");

    std::vector<std::uint8_t> archived;
    ASSERT_EQ(engine->call([](CCrandleProxy& e) { return e.GetStartupParams(); }, archived), S_OK);
    EXPECT_EQ(engine->call([&](CCrandleProxy& e) { return e.SetStartupParams(archived); }), S_OK);
    EXPECT_EQ(engine->call([](CCrandleProxy& e) { return e.SetStartupParams(std::vector<std::uint8_t>{9}); }),
              E_FAIL);
    EXPECT_EQ(engine->call([](CCrandleProxy& e) { return e.SetXScanSettings(""); }), E_FAIL);

    EXPECT_EQ(engine->call([](CCrandleProxy& e) { return e.DoSmartRescan(-1); }), E_ABORT);
    std::int32_t done = -1;
    std::int32_t left = -1;
    EXPECT_EQ(engine->call([](CCrandleProxy& e) { return e.GetSmartRescanProperties(); }, done, left), S_OK);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(left, 0);
    // An address inside the server means nothing here.
    std::uint64_t address = 1;
    EXPECT_EQ(engine->call([](CCrandleProxy& e) { return e.GetSiteManager(); }, address), E_NOTIMPL);
    // Nothing scanned, nothing to continue.
    EXPECT_EQ(engine->call([](CCrandleProxy& e) { return e.ContinueScan(); }), S_FALSE);
    EXPECT_EQ(engine->call([](CCrandleProxy& e) { return e.DoContinueScan(); }), S_FALSE);
}

}  // namespace
