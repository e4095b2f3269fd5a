// The engine server on a private bus: activation, several client processes in one server,
// events per client, lost clients, the idle end, a vanished server, callers of another
// user, and a storm of events at a client that does not read.

#include "BusTestSupport.h"
#include "EngineRegistration.h"
#include "EngineServer.h"
#include "EngineTestSupport.h"

#include "CrandleClient.h"
#include "SubscriberHost.h"

#include "ChildProcess.h"
#include "EventCodes.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using enginetest::EventRecorder;
using enginetest::HeardEvent;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kIdleMilliseconds = 300;

using bustest::ProcessIsGone;
using bustest::RunningConnection;
using bustest::SendServerErrorsToTheBusLog;
using bustest::SetIdleTime;
using bustest::WaitUntilGone;

// Polls the scan status until it is 3 (complete); the time from the start.
std::chrono::milliseconds ScanUntilComplete(CCrandleClient& engine, const std::string& plans)
{
    const auto start = Clock::now();
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(plans); }), S_OK);
    int status = 0;
    while (Clock::now() - start < 120s) {
        if (engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status) == S_OK && status == 3)
            break;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(status, 3) << "the scan did not complete";
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A client process: makes an engine, hears the listed codes for its window through a sink on
// a connection of its own, scans a local folder and writes what it heard.
// Arguments: site folder, window, comma-separated codes, output file, hold ("hold" keeps
// the process alive after the start instead).
VARLO_TEST_CHILD(engine_client)
{
    const std::string site = args.at(0);
    const std::int32_t window = std::stoi(args.at(1));
    std::vector<std::int32_t> codes;
    std::stringstream list(args.at(2));
    for (std::string code; std::getline(list, code, ',');)
        codes.push_back(std::stoi(code));
    const std::string output = args.at(3);
    const bool hold = args.size() > 4 && args[4] == "hold";

    auto calls = RunningConnection();
    auto sinks = RunningConnection();
    auto recorder = std::make_shared<EventRecorder>();
    CSubscriberHost host(*sinks, "/org/varlo/test/sink", recorder);
    CCrandleClient engine(*calls);
    if (FAILED(engine.status()))
        return 2;
    std::uint32_t pid = 0;
    std::uint32_t cookie = 0;
    if (engine.serverProcessId(pid) != S_OK || engine.advise(host.busName(), host.path(), cookie) != S_OK)
        return 3;
    if (engine.call([&](CCrandleProxy& e) {
            return e.SetSubscribeList(window, static_cast<std::int32_t>(codes.size()), codes);
        }) != S_OK)
        return 4;
    if (engine.call([&](CCrandleProxy& e) { return e.StartScan(enginetest::LocalScanPlans(site, 1)); }) != S_OK)
        return 5;
    if (hold) {
        testsupport::writeFile(output, std::to_string(pid) + "\n");
        std::this_thread::sleep_for(120s);
        return 6;
    }
    const bool complete = recorder->waitForMessage(MessageOfEvent(EVENT_SCAN_COMPLETE), 120s);
    std::this_thread::sleep_for(200ms);  // anything that would come late
    std::ostringstream text;
    text << pid << "\n";
    for (const auto& event : recorder->events())
        text << event.window << " " << event.message << " " << event.wParam << " " << event.lParam << "\n";
    testsupport::writeFile(output, text.str());
    return complete ? 0 : 7;
}

struct ClientReport {
    std::uint32_t serverPid = 0;
    std::vector<HeardEvent> events;
};

ClientReport ReadReport(const std::filesystem::path& file)
{
    ClientReport report;
    std::istringstream in(testsupport::readFile(file));
    in >> report.serverPid;
    HeardEvent event;
    while (in >> event.window >> event.message >> event.wParam >> event.lParam)
        report.events.push_back(event);
    return report;
}

class EngineServerOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetIdleTime(kIdleMilliseconds);
        SendServerErrorsToTheBusLog();
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
};

TEST_F(EngineServerOnBus, RegistrationWritesTheServiceFileAndTheClassKeysAndUnregistrationRemovesThem)
{
    const std::string service = testsupport::readFile(ServiceFilePath());
    EXPECT_NE(service.find("Name=org.varlo.Crandle\n"), std::string::npos);
    EXPECT_NE(service.find(std::string("Exec='") + VARLO_CRANDLE_PROGRAM + "' -Embedding"), std::string::npos);
    std::unique_ptr<platform::registry::Key> key;
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::LocalMachine,
                                            "Software\\Classes\\CLSID\\{B2B246FA-94EE-4D3E-8AAB-005FBC711169}\\LocalServer32",
                                            platform::registry::Access::Read, key),
              platform::registry::Status::Ok);
    std::string server;
    key->readString("", server);
    EXPECT_EQ(server, VARLO_CRANDLE_PROGRAM);

    // The program's own switches, as a user runs them.
    const std::string program = VARLO_CRANDLE_PROGRAM;
    EXPECT_EQ(std::system((program + " /UnregServer").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(ServiceFilePath()));
    EXPECT_NE(platform::registry::Key::open(platform::registry::Root::LocalMachine,
                                            "Software\\Classes\\VarloCrandle.Crandle",
                                            platform::registry::Access::Read, key),
              platform::registry::Status::Ok);
    EXPECT_EQ(std::system((program + " -REGSERVER").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(ServiceFilePath()));
}

// The names the running bus can start.
std::vector<std::string> ActivatableNames()
{
    auto connection = sdbus::createSessionBusConnection();
    auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    std::vector<std::string> names;
    bus->callMethod("ListActivatableNames").onInterface("org.freedesktop.DBus").storeResultsTo(names);
    return names;
}

bool Holds(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A session bus that started before the user's service folder existed knows the server as
// soon as varlo-crandle -RegServer has written it, and forgets it after -UnregServer.
TEST(EngineServerRegistration, TheRunningSessionBusKnowsTheServerRightAfterRegistration)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    const std::filesystem::path services = std::filesystem::path(ServiceFilePath()).parent_path();
    std::filesystem::remove_all(services);
    // The bus notices the folder's removal and stops watching it.
    std::this_thread::sleep_for(500ms);
    ASSERT_FALSE(Holds(ActivatableNames(), CEngineServer::kBusName));

    const std::string program = VARLO_CRANDLE_PROGRAM;
    ASSERT_EQ(std::system((program + " -RegServer").c_str()), 0);
    EXPECT_TRUE(Holds(ActivatableNames(), CEngineServer::kBusName));
    ASSERT_EQ(std::system((program + " -UnregServer").c_str()), 0);
    EXPECT_FALSE(Holds(ActivatableNames(), CEngineServer::kBusName));
}

TEST(EngineServerSwitches, OnlyASwitchWithNothingAfterItCounts)
{
    const std::vector<std::pair<std::string, ServerSwitch>> cases = {
        {"/regserver", ServerSwitch::RegServer},
        {"-REGSERVER", ServerSwitch::RegServer},
        {"-unknown -Automation", ServerSwitch::Automation},
        {"/RegServer /UnregServer", ServerSwitch::UnregServer},
        {"/RegServer ", ServerSwitch::None},
        {"-Embedding", ServerSwitch::Embedding},
        {"", ServerSwitch::None},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(ParseServerSwitch(line), expected) << line;
}

TEST_F(EngineServerOnBus, TwoClientProcessesShareOneServerAndHearOnlyTheirOwnEventsInOrder)
{
    enginetest::WriteSite(work / "a", 60);
    enginetest::WriteSite(work / "b", 80);
    // This process holds an object too, so the server lives through both clients.
    auto connection = RunningConnection();
    CCrandleClient holder(*connection);
    ASSERT_EQ(holder.status(), S_OK);
    std::uint32_t serverPid = 0;
    ASSERT_EQ(holder.serverProcessId(serverPid), S_OK);

    testsupport::ChildProcess first("engine_client", {(work / "a").string(), "101", "0,9", (work / "first").string()});
    testsupport::ChildProcess second("engine_client",
                                     {(work / "b").string(), "202", "8,9", (work / "second").string()});
    ASSERT_EQ(first.wait(), 0);
    ASSERT_EQ(second.wait(), 0);

    const ClientReport a = ReadReport(work / "first");
    const ClientReport b = ReadReport(work / "second");
    EXPECT_EQ(a.serverPid, serverPid);
    EXPECT_EQ(b.serverPid, serverPid);

    // The first heard exactly its start and its completion, in that order, for its window.
    ASSERT_EQ(a.events.size(), 2u);
    EXPECT_EQ(a.events[0], (HeardEvent{101, MessageOfEvent(EVENT_SCAN_STARTED), 0, 0}));
    EXPECT_EQ(a.events[1].window, 101u);
    EXPECT_EQ(a.events[1].message, MessageOfEvent(EVENT_SCAN_COMPLETE));

    // The second heard its tallies, then its completion last and once, all for its window.
    ASSERT_GE(b.events.size(), 80u);
    for (const auto& event : b.events)
        EXPECT_EQ(event.window, 202u);
    const auto completions = std::count_if(b.events.begin(), b.events.end(), [](const HeardEvent& event) {
        return event.message == MessageOfEvent(EVENT_SCAN_COMPLETE);
    });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(b.events.back().message, MessageOfEvent(EVENT_SCAN_COMPLETE));
    for (std::size_t i = 0; i + 1 < b.events.size(); ++i)
        EXPECT_EQ(b.events[i].message, MessageOfEvent(EVENT_SITE_TOTAL_CHANGED));
}

TEST_F(EngineServerOnBus, AKilledClientIsReleasedTheServerEndsWhenIdleAndTheNextCallStartsAFreshOne)
{
    enginetest::WriteSite(work / "site", 3000);
    testsupport::ChildProcess client("engine_client",
                                     {(work / "site").string(), "1", "9", (work / "pid").string(), "hold"});
    const auto deadline = Clock::now() + 60s;
    while (!std::filesystem::exists(work / "pid") && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(std::filesystem::exists(work / "pid"));
    const pid_t serverPid = static_cast<pid_t>(ReadReport(work / "pid").serverPid);
    ASSERT_GT(serverPid, 0);
    EXPECT_FALSE(ProcessIsGone(serverPid));

    ::kill(client.pid(), SIGKILL);
    client.wait();
    // Its objects go (their scan stopped), then the server ends after the idle time.
    EXPECT_TRUE(WaitUntilGone(serverPid, 30s)) << "the server outlived its last client";

    auto connection = RunningConnection();
    CCrandleClient fresh(*connection);
    ASSERT_EQ(fresh.status(), S_OK);
    std::uint32_t freshPid = 0;
    ASSERT_EQ(fresh.serverProcessId(freshPid), S_OK);
    EXPECT_NE(static_cast<pid_t>(freshPid), serverPid);
}

TEST_F(EngineServerOnBus, AReleasedObjectKeepsTheServerOnlyForTheIdleTime)
{
    auto connection = RunningConnection();
    std::uint32_t pid = 0;
    {
        CCrandleClient engine(*connection);
        ASSERT_EQ(engine.status(), S_OK);
        ASSERT_EQ(engine.serverProcessId(pid), S_OK);
        // A release followed by a new object within the idle time keeps the same server.
        EXPECT_EQ(engine.release(), S_OK);
        int status = 0;
        EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status), RPC_E_DISCONNECTED);
    }
    {
        CCrandleClient again(*connection);
        std::uint32_t againPid = 0;
        ASSERT_EQ(again.serverProcessId(againPid), S_OK);
        EXPECT_EQ(againPid, pid);
    }
    EXPECT_TRUE(WaitUntilGone(static_cast<pid_t>(pid), 30s));
}

// The idle time counts from when the server serves, and its end falls between calls: even a
// server that ends after a millisecond without objects answers the call that started it and
// keeps the object it made for it, however long its start took.
TEST_F(EngineServerOnBus, AServerWithTheShortestIdleTimeServesTheCallThatStartedIt)
{
    SetIdleTime(1);
    auto connection = RunningConnection();
    for (int round = 0; round < 5; ++round) {
        CCrandleClient engine(*connection);
        ASSERT_EQ(engine.status(), S_OK) << "round " << round;
        std::uint32_t pid = 0;
        ASSERT_EQ(engine.serverProcessId(pid), S_OK) << "round " << round;
        int status = -1;
        EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status), S_OK) << "round " << round;
        EXPECT_EQ(engine.release(), S_OK) << "round " << round;
        EXPECT_TRUE(WaitUntilGone(static_cast<pid_t>(pid), 30s)) << "round " << round;
    }
}

TEST_F(EngineServerOnBus, ACallToAServerThatDiedFailsAtOnce)
{
    auto connection = RunningConnection();
    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);
    std::uint32_t pid = 0;
    ASSERT_EQ(engine.serverProcessId(pid), S_OK);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(WaitUntilGone(static_cast<pid_t>(pid), 10s));

    const auto start = Clock::now();
    int status = 0;
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status), RPC_E_DISCONNECTED);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(EngineServerOnBus, MethodsOfLaterWorkAnswerNotImplementedAndTheFrameAnswersAsSpecified)
{
    auto connection = RunningConnection();
    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.Startup(0, "", 0, 0, "", "", "", ""); }), S_FALSE);
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.ChangeLink("a.htm", "b.htm", "c.htm"); }), E_FAIL);
    std::vector<sdbus::Struct<sdbus::Struct<std::string, std::string, std::string>, uint8_t, std::string, std::string,
                              int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>>
        rows;
    // The new object's map is empty.
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.GetNodesForURI(200, "", 0, 0, 0, 10); }, rows), S_OK);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(engine.call([](CCrandleProxy& e) {
                  return e.put_FtpSettings(sdbus::Variant(1), sdbus::Variant(std::string("x")), sdbus::Variant(2));
              }),
              S_OK);
    std::string id;
    std::string path;
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.SetUserInfo("ann", "/srv/ann/"); }), S_OK);
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.GetUserInfo(); }, id, path), S_OK);
    EXPECT_EQ(id, "ann");
    EXPECT_EQ(path, "/srv/ann/");
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.SetUserInfo("../ann", ""); }), E_INVALIDARG);
}

using enginetest::RunCommand;

TEST_F(EngineServerOnBus, AShellScriptDrivesAScanThroughTheBusWithBusctl)
{
    if (!std::filesystem::exists("/usr/bin/busctl"))
        GTEST_SKIP() << "busctl (systemd) is not installed";
    enginetest::WriteSite(work / "site", 30);
    const auto [code, output] =
        RunCommand("BUSCTL_BUS=--address=" + bus.address() + " " VARLO_BUS_SCAN_SCRIPT " " + (work / "site").string());
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("engine object /org/varlo/Crandle/engine"), std::string::npos) << output;
    EXPECT_NE(output.find("scan status 3"), std::string::npos) << output;
    EXPECT_NE(output.find((work / "site" / "index.html").string()), std::string::npos) << output;

    // The script released its object: the server ends by the idle rule.
    auto connection = RunningConnection();
    CCrandleClient engine(*connection);
    std::uint32_t pid = 0;
    ASSERT_EQ(engine.serverProcessId(pid), S_OK);
    EXPECT_EQ(engine.release(), S_OK);
    EXPECT_TRUE(WaitUntilGone(static_cast<pid_t>(pid), 30s));
}

TEST(EngineServerUsers, ACallFromAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running a caller as another user needs root (runuser)";
    if (!std::filesystem::exists("/usr/sbin/runuser") && !std::filesystem::exists("/sbin/runuser"))
        GTEST_SKIP() << "runuser is not installed";
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus(testsupport::PrivateBus::Options{.otherUsers = true});
    SetIdleTime(kIdleMilliseconds);
    std::string message;
    ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
    auto connection = RunningConnection();
    CCrandleClient engine(*connection);
    ASSERT_EQ(engine.status(), S_OK);

    const std::string send = "dbus-send --bus=" + bus.address() + " --print-reply --dest=org.varlo.Crandle ";
    const std::string create = send + "/org/varlo/Crandle org.varlo.Crandle.ClassObject.CreateInstance";
    const std::string status = send + engine.objectPath() + " org.varlo.Crandle.ICrandle.GetScanStatus";

    // The same calls from this user pass: the refusal below is about the user alone.
    auto [ownCode, ownOutput] = RunCommand(status);
    EXPECT_EQ(ownCode, 0) << ownOutput;
    EXPECT_NE(ownOutput.find("int32 0"), std::string::npos) << ownOutput;

    for (const std::string& command : {create, status}) {
        auto [code, output] = RunCommand("runuser -u nobody -- " + command);
        EXPECT_NE(code, 0) << output;
        EXPECT_NE(output.find("AccessDenied"), std::string::npos) << output;
    }
    // The refused caller changed nothing: this client's object is still there.
    int scanStatus = -1;
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, scanStatus), S_OK);
}

TEST_F(EngineServerOnBus, AStormOfEventsAtAClientThatDoesNotReadNeitherSlowsTheScanNorLosesAnEvent)
{
    enginetest::WriteSite(work / "site", 1500);
    const std::string plans = enginetest::LocalScanPlans(work / "site", 2);
    const std::vector<std::int32_t> codes = {EVENT_SCAN_STARTED, EVENT_SITE_TOTAL_CHANGED, EVENT_SCAN_COMPLETE};
    auto calls = RunningConnection();
    auto sinks = RunningConnection();

    // Without subscribers: the time the scan takes.
    std::chrono::milliseconds alone {};
    {
        CCrandleClient engine(*calls);
        ASSERT_EQ(engine.status(), S_OK);
        alone = ScanUntilComplete(engine, plans);
    }

    // With a reading client, for the events one window hears.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> reference;  // (message, wParam) → count
    std::size_t perWindow = 0;
    {
        CCrandleClient engine(*calls);
        auto recorder = std::make_shared<EventRecorder>();
        CSubscriberHost host(*sinks, "/org/varlo/test/reference", recorder);
        std::uint32_t cookie = 0;
        ASSERT_EQ(engine.advise(host.busName(), host.path(), cookie), S_OK);
        ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.SetSubscribeList(1, 3, codes); }), S_OK);
        ScanUntilComplete(engine, plans);
        ASSERT_TRUE(recorder->waitForMessage(MessageOfEvent(EVENT_SCAN_COMPLETE), 60s));
        for (const auto& event : recorder->events())
            ++reference[{event.message, event.wParam}];
        perWindow = recorder->events().size();
    }
    ASSERT_GT(perWindow, 100u);

    // The storm: enough windows for 100,000 events, and a handler that sleeps through the
    // whole scan on the first one.
    const std::uint32_t windows = static_cast<std::uint32_t>((100000 + perWindow - 1) / perWindow);
    std::promise<void> scanEnded;
    std::shared_future<void> ended = scanEnded.get_future().share();
    auto recorder = std::make_shared<EventRecorder>();
    bool first = true;
    std::atomic<bool> handlerReturned {false};
    recorder->beforeRecording = [&](const HeardEvent&) {
        if (std::exchange(first, false)) {
            ended.wait_for(120s);
            handlerReturned = true;
        }
    };
    CCrandleClient engine(*calls);
    CSubscriberHost host(*sinks, "/org/varlo/test/storm", recorder);
    std::uint32_t cookie = 0;
    ASSERT_EQ(engine.advise(host.busName(), host.path(), cookie), S_OK);
    for (std::uint32_t window = 1; window <= windows; ++window)
        ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.SetSubscribeList(static_cast<std::int32_t>(window), 3, codes); }),
                  S_OK);
    const auto stormed = ScanUntilComplete(engine, plans);
    // The scan ended while the client's handler still slept: the scan never waited for it.
    // (How long the events cost is for the bus benchmark, not for this test.)
    EXPECT_FALSE(handlerReturned.load()) << "alone " << alone.count() << " ms, with the storm " << stormed.count()
                                         << " ms";
    scanEnded.set_value();
    const std::size_t expected = perWindow * windows;
    RecordProperty("scan_ms_alone", static_cast<int>(alone.count()));
    RecordProperty("scan_ms_with_storm", static_cast<int>(stormed.count()));
    RecordProperty("events", static_cast<int>(expected));
    EXPECT_GE(expected, 100000u);
    EXPECT_TRUE(recorder->waitForCount(expected, 180s))
        << recorder->events().size() << " of " << expected << "\nThe bus's log:\n" << bus.log();
    std::map<std::uint32_t, std::map<std::pair<std::uint32_t, std::uint32_t>, int>> heard;
    for (const auto& event : recorder->events())
        ++heard[event.window][{event.message, event.wParam}];
    ASSERT_EQ(heard.size(), windows);
    for (const auto& [window, counts] : heard)
        EXPECT_EQ(counts, reference) << "window " << window;
}

}  // namespace
