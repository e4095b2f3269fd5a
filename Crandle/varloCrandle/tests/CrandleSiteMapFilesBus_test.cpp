// Site-map files through a private bus against a loopback nginx site: a client scans and
// stores the map and a second client process loads it and reads the same statistics; a
// corrupt map fails to load in both forms and the map from before still answers; a hara
// kiri ends the server after its last event, saving the map first when asked.

#include "BusTestSupport.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"

#include "CrandleClient.h"
#include "ObjectBytes.h"
#include "SubscriberHost.h"

#include "ChildProcess.h"
#include "EventCodes.h"
#include "NginxPeer.h"
#include "PrivateBus.h"
#include "SiteStatistics.h"
#include "StartupParameters.h"
#include "TestEnvironment.h"
#include "WorkFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using enginetest::EventRecorder;
using enginetest::HeardEvent;
namespace fs = std::filesystem;

constexpr std::uint32_t kWindow = 7;
// The integer site properties the clients compare: home-page type of the map and of the
// parameters, all links checked, state.
constexpr int kComparedProps[] = {56, 62, 64, 65};

std::vector<std::int32_t> EventCodes(int first, int last)
{
    std::vector<std::int32_t> codes;
    for (int code = first; code <= last; ++code)
        codes.push_back(code);
    return codes;
}

std::string HttpScanPlans(const loopback::NginxPeer& peer)
{
    TStartupParameters params;
    params.start_URI = peer.url("/index.html");
    params.site_root = peer.url("/");
    params.home_page_type = TStartupParameters::kHttpSite;
    params.num_scanning_threads = 2;
    std::string text;
    params.WriteXml(text);
    return text;
}

// A client of the engine server: its own connections for calls and for its sink.
struct BusClient {
    BusClient()
        : calls(bustest::RunningConnection()),
          sinks(bustest::RunningConnection()),
          recorder(std::make_shared<EventRecorder>()),
          host(*sinks, "/org/varlo/test/sink", recorder),
          engine(*calls)
    {
    }

    // Advises the sink and subscribes the window to codes; false on a failure.
    bool subscribe(const std::vector<std::int32_t>& codes)
    {
        std::uint32_t cookie = 0;
        return engine.status() == S_OK && engine.advise(host.busName(), host.path(), cookie) == S_OK &&
               engine.call([&](CCrandleProxy& e) {
                   return e.SetSubscribeList(kWindow, static_cast<std::int32_t>(codes.size()), codes);
               }) == S_OK;
    }

    std::size_t heard(int code) const
    {
        const auto events = recorder->events();
        return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const HeardEvent& event) {
            return event.message == MessageOfEvent(code);
        }));
    }

    // Waits until the count of code's events exceeds before.
    bool waitForMore(int code, std::size_t before, std::chrono::milliseconds limit = 60s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (heard(code) <= before) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // The statistics stream and the compared integer properties, as one text.
    std::string siteFacts()
    {
        std::vector<std::uint8_t> statistics;
        if (engine.call([](CCrandleProxy& e) { return e.fetch_site_properties(); }, statistics) != S_OK)
            return "fetch_site_properties failed";
        std::ostringstream text;
        for (std::uint8_t byte : statistics)
            text << static_cast<int>(byte) << ' ';
        text << '\n';
        for (int prop : kComparedProps) {
            std::int32_t value = -1;
            const HRESULT hr = engine.call([&](CCrandleProxy& e) { return e.GetSitePropInt(prop); }, value);
            text << prop << '=' << value << '/' << hr << ' ';
        }
        return text.str();
    }

    std::unique_ptr<sdbus::IConnection> calls;
    std::unique_ptr<sdbus::IConnection> sinks;
    std::shared_ptr<EventRecorder> recorder;
    CSubscriberHost host;
    CCrandleClient engine;
};

// A second client process: loads the map asynchronously into its own engine object, then
// synchronously into another, and writes what each reads. Arguments: map, output file.
VARLO_TEST_CHILD(map_reader)
{
    BusClient client;
    if (!client.subscribe({EVENT_ASYNC_OPERATION_DONE, EVENT_ASYNC_OPERATION_FAILED}))
        return 2;
    if (client.engine.call([&](CCrandleProxy& e) { return e.OpenSiteMap(args.at(0)); }) != S_OK)
        return 3;
    if (!client.recorder->waitForMessage(MessageOfEvent(EVENT_ASYNC_OPERATION_DONE), 60s))
        return 4;
    std::string facts = client.siteFacts();

    BusClient other;
    if (other.engine.call([&](CCrandleProxy& e) { return e.LoadSiteMap(args.at(0)); }) != S_OK)
        return 5;
    facts += "\n" + other.siteFacts();
    testsupport::writeFile(args.at(1), facts);
    return 0;
}

class SiteMapFilesOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        bustest::SetIdleTime(300);
        bustest::SendServerErrorsToTheBusLog();
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        testsupport::FixtureSiteOptions options;
        options.pages = 120;
        testsupport::FixtureSite(options).write(siteRoot.path());
        loopback::NginxPeer::Options peerOptions;
        peerOptions.root = siteRoot.path();
        peer = std::make_unique<loopback::NginxPeer>(peerOptions);
    }

    // Scans the site through the bus and waits for its completion.
    void scan(BusClient& client)
    {
        const std::size_t before = client.heard(EVENT_SCAN_COMPLETE);
        ASSERT_EQ(client.engine.call([&](CCrandleProxy& e) { return e.StartScan(HttpScanPlans(*peer)); }), S_OK);
        ASSERT_TRUE(client.waitForMore(EVENT_SCAN_COMPLETE, before)) << "the scan did not complete";
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::int32_t status = 0;
        while (std::chrono::steady_clock::now() < deadline &&
               (client.engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status) != S_OK || status != 3))
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(status, 3);
    }

    // Requests a store or a load and answers the event that ends it (16 or 17).
    int asynchronously(BusClient& client, const std::function<HRESULT(CCrandleProxy&)>& request)
    {
        const std::size_t done = client.heard(EVENT_ASYNC_OPERATION_DONE);
        const std::size_t failed = client.heard(EVENT_ASYNC_OPERATION_FAILED);
        const HRESULT hr = client.engine.call(request);
        if (hr != S_OK) {
            ADD_FAILURE() << "the request answered " << std::hex << hr;
            return -1;
        }
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (client.heard(EVENT_ASYNC_OPERATION_DONE) > done)
                return EVENT_ASYNC_OPERATION_DONE;
            if (client.heard(EVENT_ASYNC_OPERATION_FAILED) > failed)
                return EVENT_ASYNC_OPERATION_FAILED;
            std::this_thread::sleep_for(5ms);
        }
        return -2;
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    testsupport::TempDir siteRoot;
    std::unique_ptr<loopback::NginxPeer> peer;
};

TEST_F(SiteMapFilesOnBus, AScannedMapStoredByOneClientLoadsInAnotherProcessWithTheSameCounts)
{
    BusClient client;
    auto codes = EventCodes(0, 9);
    codes.push_back(EVENT_ASYNC_OPERATION_DONE);
    codes.push_back(EVENT_ASYNC_OPERATION_FAILED);
    ASSERT_TRUE(client.subscribe(codes));
    scan(client);

    // The scan's events: before the start (0) only the preparation's robots.txt check (3)
    // and totals (8); then the crawl's workers (4) and levels (6) after it, in the order of
    // their codes; the completion (9) last and once; no failed or cancelled start.
    const std::vector<HeardEvent> events = client.recorder->events();
    const auto firstOf = [&](int code) {
        return std::find_if(events.begin(), events.end(),
                            [&](const HeardEvent& event) { return event.message == MessageOfEvent(code); }) -
               events.begin();
    };
    const auto start = firstOf(EVENT_SCAN_STARTED);
    ASSERT_LT(start, static_cast<std::ptrdiff_t>(events.size()));
    for (std::ptrdiff_t i = 0; i < start; ++i)
        EXPECT_TRUE(events[i].message == MessageOfEvent(EVENT_ROBOTS_CHECK) ||
                    events[i].message == MessageOfEvent(EVENT_SITE_TOTAL_CHANGED))
            << "event " << events[i].message << " before the start";
    EXPECT_LT(start, firstOf(EVENT_WORKER_STARTED));
    EXPECT_LT(firstOf(EVENT_WORKER_STARTED), firstOf(EVENT_LEVEL_REACHED));
    EXPECT_LT(firstOf(EVENT_LEVEL_REACHED), static_cast<std::ptrdiff_t>(events.size()));
    EXPECT_EQ(events.back().message, MessageOfEvent(EVENT_SCAN_COMPLETE));
    for (int once : {EVENT_ROBOTS_CHECK, EVENT_SCAN_STARTED, EVENT_SCAN_COMPLETE})
        EXPECT_EQ(client.heard(once), 1u) << once;
    for (int never : {EVENT_START_CANCELLED, EVENT_START_FAILED})
        EXPECT_EQ(client.heard(never), 0u) << never;
    EXPECT_GT(client.heard(EVENT_SITE_TOTAL_CHANGED), 0u);
    for (const HeardEvent& event : events)
        EXPECT_EQ(event.window, kWindow);

    const fs::path map = work / "maps" / "site.vts";
    ASSERT_EQ(asynchronously(client, [&](CCrandleProxy& e) { return e.StoreSiteMap(map.string()); }),
              EVENT_ASYNC_OPERATION_DONE);
    const std::string facts = client.siteFacts();
    CSiteStatistics statistics;
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(client.engine.call([](CCrandleProxy& e) { return e.fetch_site_properties(); }, bytes), S_OK);
    ASSERT_TRUE(UTL::ObjectFromBytes(statistics, bytes));
    EXPECT_GE(statistics.counts().m_all_files, 120u);
    EXPECT_GT(statistics.counts().m_broken_links, 0u);

    testsupport::ChildProcess reader("map_reader", {map.string(), (work / "read").string()});
    ASSERT_EQ(reader.wait(), 0);
    std::string expected = facts;
    expected.replace(expected.find("65=3/"), 5, "65=7/");  // a loaded map is in state 7
    // The server type is the scan's own (its first answer's Server header); a loaded map,
    // which no scan of the reading engine fetched, says "Unknown" in the same 260 bytes.
    const std::string nginx = "110 103 105 110 120 0 0 ";        // "nginx" and two NULs
    const std::string unknown = "85 110 107 110 111 119 110 ";  // "Unknown"
    const std::size_t server = expected.find(nginx);
    ASSERT_NE(server, std::string::npos);
    expected.replace(server, nginx.size(), unknown);
    EXPECT_EQ(testsupport::readFile(work / "read"), expected + "\n" + expected);
}

TEST_F(SiteMapFilesOnBus, ACorruptMapFailsToLoadInBothFormsAndThePreviousMapStillAnswers)
{
    BusClient client;
    ASSERT_TRUE(client.subscribe({EVENT_SCAN_COMPLETE, EVENT_ASYNC_OPERATION_DONE, EVENT_ASYNC_OPERATION_FAILED}));
    scan(client);
    const fs::path good = work / "good.vts";
    ASSERT_EQ(client.engine.call([&](CCrandleProxy& e) { return e.SaveSiteMap(good.string()); }), S_OK);
    const std::string bytes = testsupport::readFile(good);
    const fs::path corrupt = work / "corrupt.vts";
    testsupport::writeFile(corrupt, bytes.substr(0, bytes.size() / 2));
    const std::string before = client.siteFacts();

    EXPECT_EQ(client.engine.call([&](CCrandleProxy& e) { return e.LoadSiteMap(corrupt.string()); }), E_FAIL);
    EXPECT_EQ(client.siteFacts(), before);
    EXPECT_EQ(asynchronously(client, [&](CCrandleProxy& e) { return e.OpenSiteMap(corrupt.string()); }),
              EVENT_ASYNC_OPERATION_FAILED);
    EXPECT_EQ(client.siteFacts(), before);
    std::string root;
    EXPECT_EQ(client.engine.call([](CCrandleProxy& e) { return e.GetSiteProp(0); }, root), S_OK);
    EXPECT_NE(root.find("127.0.0.1"), std::string::npos);
}

TEST_F(SiteMapFilesOnBus, AMapLoadsOverOneWhoseReportAClientHasSelected)
{
    // A client's list report keeps the map it was built over; a load, synchronous on the bus
    // thread or on the operations thread, must not wait for that report to go.
    BusClient client;
    ASSERT_TRUE(client.subscribe({EVENT_SCAN_COMPLETE, EVENT_ASYNC_OPERATION_DONE, EVENT_ASYNC_OPERATION_FAILED}));
    scan(client);
    const fs::path map = work / "site.vts";
    ASSERT_EQ(client.engine.call([&](CCrandleProxy& e) { return e.SaveSiteMap(map.string()); }), S_OK);
    for (const bool onTheBusThread : {true, false}) {
        SCOPED_TRACE(onTheBusThread ? "LoadSiteMap" : "OpenSiteMap");
        ASSERT_EQ(client.engine.call([](CCrandleProxy& e) { return e.SelectReport(3); }), S_OK);
        std::int32_t rows = 0;
        ASSERT_EQ(client.engine.call([](CCrandleProxy& e) { return e.NumberOfItemsReported(); }, rows), S_OK);
        ASSERT_GT(rows, 0);
        const auto started = std::chrono::steady_clock::now();
        if (onTheBusThread)
            ASSERT_EQ(client.engine.call([&](CCrandleProxy& e) { return e.LoadSiteMap(map.string()); }), S_OK);
        else
            ASSERT_EQ(asynchronously(client, [&](CCrandleProxy& e) { return e.OpenSiteMap(map.string()); }),
                      EVENT_ASYNC_OPERATION_DONE);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        // The server answers again, with the loaded map; the old report is gone with its map.
        std::int32_t state = 0;
        EXPECT_EQ(client.engine.call([](CCrandleProxy& e) { return e.GetSitePropInt(65); }, state), S_OK);
        EXPECT_EQ(state, 7);
        EXPECT_EQ(client.engine.call([](CCrandleProxy& e) { return e.NumberOfItemsReported(); }, rows), S_OK);
        EXPECT_EQ(rows, 0);
    }
}

TEST_F(SiteMapFilesOnBus, RelativePathsAreRefusedBeforeTheServerTouchesAFile)
{
    // The server's working folder is not the client's: a relative path would name another
    // file there, so every call that takes a file path refuses one.
    BusClient client;
    ASSERT_EQ(client.engine.status(), S_OK);
    using Call = std::function<HRESULT(CCrandleClient&)>;
    const std::vector<std::pair<const char*, Call>> calls = {
        {"OpenSiteMap", [](CCrandleClient& c) { return c.call([](CCrandleProxy& e) { return e.OpenSiteMap("site.vts"); }); }},
        {"LoadSiteMap",
         [](CCrandleClient& c) { return c.call([](CCrandleProxy& e) { return e.LoadSiteMap("maps/site.vts"); }); }},
        {"StoreSiteMap",
         [](CCrandleClient& c) { return c.call([](CCrandleProxy& e) { return e.StoreSiteMap("site.vts"); }); }},
        {"SaveSiteMap",
         [](CCrandleClient& c) { return c.call([](CCrandleProxy& e) { return e.SaveSiteMap("./site.vts"); }); }},
        {"StoreSiteMapAsXml",
         [](CCrandleClient& c) { return c.call([](CCrandleProxy& e) { return e.StoreSiteMapAsXml("site.xml"); }); }},
        {"GetStartupFromSiteMapFile",
         [](CCrandleClient& c) {
             std::string xml;
             return c.call([](CCrandleProxy& e) { return e.GetStartupFromSiteMapFile("site.vts"); }, xml);
         }},
        {"GenerateReports",
         [](CCrandleClient& c) {
             std::int32_t code = 0;
             return c.call([](CCrandleProxy& e) { return e.GenerateReports("report.txt"); }, code);
         }},
        {"SetCrashRecovery",
         [](CCrandleClient& c) { return c.call([](CCrandleProxy& e) { return e.SetCrashRecovery(1, "crash.vts"); }); }},
    };
    for (const auto& [method, call] : calls)
        EXPECT_EQ(call(client.engine), E_INVALIDARG) << method;
}

TEST_F(SiteMapFilesOnBus, HaraKiriEndsTheServerAfterItsLastEventAndSavesTheMapWhenAsked)
{
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "with saving" : "without saving");
        const std::string recovery = GetTempWorkFolder() + "recovery.vts";
        std::error_code ignored;
        fs::remove(recovery, ignored);
        BusClient client;
        ASSERT_TRUE(client.subscribe({EVENT_SCAN_COMPLETE, EVENT_ENGINE_ENDS}));
        std::uint32_t pid = 0;
        ASSERT_EQ(client.engine.serverProcessId(pid), S_OK);
        // Another client's object does not keep the server: the whole engine process ends.
        BusClient bystander;
        ASSERT_EQ(bystander.engine.status(), S_OK);
        scan(client);

        ASSERT_EQ(client.engine.call([&](CCrandleProxy& e) { return e.HaraKiri(save ? 1 : 0); }), S_OK);
        EXPECT_TRUE(client.recorder->waitForMessage(MessageOfEvent(EVENT_ENGINE_ENDS), 30s));
        ASSERT_TRUE(bustest::WaitUntilGone(static_cast<pid_t>(pid), 30s)) << "the server outlived its hara kiri";
        std::int32_t status = 0;
        EXPECT_EQ(bystander.engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status),
                  RPC_E_DISCONNECTED);
        EXPECT_EQ(fs::exists(recovery), save);
        if (save) {
            BusClient reader;
            ASSERT_EQ(reader.engine.call([&](CCrandleProxy& e) { return e.LoadSiteMap(recovery); }), S_OK);
            std::int32_t state = 0;
            ASSERT_EQ(reader.engine.call([](CCrandleProxy& e) { return e.GetSitePropInt(65); }, state), S_OK);
            EXPECT_EQ(state, 7);
        }
    }
}

}  // namespace
