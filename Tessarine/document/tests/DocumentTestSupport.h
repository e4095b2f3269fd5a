#pragma once

// What the document's tests share: a private settings store and bus with the engine server
// registered for activation, a monitor that reads the calls made on that bus, and a site
// map written by the engine server from a scan of a local fixture folder.

#include "CrandleClient.h"
#include "EventCodes.h"
#include "ProfileSection.h"
#include "StartupParameters.h"
#include "SubscriberHost.h"
#include "TSLDoc.h"

#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace doctest {

using namespace std::chrono_literals;

// Registers the engine server for activation on the private bus, as a user would.
inline void RegisterEngineServer()
{
    const std::string command = std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The document's template folder (where it dumps its parameters) in the test's own folder.
inline void UseTemplateFolderIn(const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "template");
    ASSERT_TRUE(ProfileSection::ForWriting(CTSLDoc::kReportOptionsSection)
                    .WriteString("Template", (root / "template").string()));
}

// One method call seen on the bus.
struct SeenCall {
    std::string member;
    std::vector<std::int32_t> ints;  // the leading int32 arguments
    std::vector<std::int32_t> array;  // the first array of int32, when there is one
    std::uint32_t cookie = 0;         // the argument of Unadvise
};

// Reads every method call to the engine's interfaces on the bus of DBUS_SESSION_BUS_ADDRESS
// from the moment it is made (sd-bus in monitor mode).
class BusMonitor {
public:
    BusMonitor()
    {
        sd_bus_new(&m_bus);
        sd_bus_set_address(m_bus, std::getenv("DBUS_SESSION_BUS_ADDRESS"));
        sd_bus_set_bus_client(m_bus, 1);
        sd_bus_set_monitor(m_bus, 1);
        if (sd_bus_start(m_bus) < 0)
            throw std::runtime_error("BusMonitor: cannot connect");
        sd_bus_message* request = nullptr;
        sd_bus_message_new_method_call(m_bus, &request, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
        sd_bus_message_append_strv(request, const_cast<char**>(kRules));
        sd_bus_message_append(request, "u", 0u);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int result = sd_bus_call(m_bus, request, 0, &error, nullptr);
        sd_bus_message_unref(request);
        sd_bus_error_free(&error);
        if (result < 0)
            throw std::runtime_error("BusMonitor: the bus refused to make this a monitor");
    }
    ~BusMonitor() { sd_bus_flush_close_unref(m_bus); }
    BusMonitor(const BusMonitor&) = delete;
    BusMonitor& operator=(const BusMonitor&) = delete;

    // The calls seen so far, after reading what the bus sends until it has been quiet for
    // 100 ms (or limit has passed).
    const std::vector<SeenCall>& calls(std::chrono::milliseconds limit = 2s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        auto quietUntil = std::chrono::steady_clock::now() + 100ms;
        while (std::chrono::steady_clock::now() < std::min(deadline, quietUntil)) {
            sd_bus_message* message = nullptr;
            const int result = sd_bus_process(m_bus, &message);
            if (result < 0)
                break;
            if (message) {
                record(message);
                sd_bus_message_unref(message);
                quietUntil = std::chrono::steady_clock::now() + 100ms;
                continue;
            }
            if (result == 0)
                sd_bus_wait(m_bus, 20'000);
        }
        return m_calls;
    }

    std::vector<SeenCall> callsOf(const std::string& member, std::chrono::milliseconds limit = 2s)
    {
        std::vector<SeenCall> found;
        for (const SeenCall& call : calls(limit))
            if (call.member == member)
                found.push_back(call);
        return found;
    }

private:
    static constexpr const char* kRules[] = {"type='method_call',interface='org.varlo.Crandle.ICrandle'",
                                             "type='method_call',interface='org.varlo.Crandle.IConnectionPoint'",
                                             "type='method_call',interface='org.varlo.Crandle.ClassObject'",
                                             nullptr};

    void record(sd_bus_message* message)
    {
        if (!sd_bus_message_is_method_call(message, nullptr, nullptr))
            return;
        SeenCall call;
        call.member = sd_bus_message_get_member(message);
        const std::string signature = sd_bus_message_get_signature(message, 1);
        for (char type : signature) {
            if (type == 'i') {
                std::int32_t value = 0;
                sd_bus_message_read_basic(message, 'i', &value);
                call.ints.push_back(value);
            } else if (type == 'u') {
                sd_bus_message_read_basic(message, 'u', &call.cookie);
            } else if (type == 'a') {
                const void* data = nullptr;
                std::size_t size = 0;
                if (sd_bus_message_read_array(message, 'i', &data, &size) >= 0) {
                    const auto* values = static_cast<const std::int32_t*>(data);
                    call.array.assign(values, values + size / sizeof(std::int32_t));
                }
                break;
            } else {
                break;
            }
        }
        m_calls.push_back(std::move(call));
    }

    sd_bus* m_bus = nullptr;
    std::vector<SeenCall> m_calls;
};

// Hears whether the engine announced the end of a crawl.
class CompletionSink : public ISubscriberSink {
public:
    HRESULT SentSubscriberEvent(std::uint32_t, std::uint32_t message, std::uint32_t, std::uint32_t,
                                const std::string&) override
    {
        if (message == MessageOfEvent(EVENT_SCAN_COMPLETE))
            complete = true;
        return S_OK;
    }
    HRESULT SentProgressDetails(const std::string&) override { return S_OK; }
    std::atomic<bool> complete {false};
};

// The scan parameters of a local folder, from its index.html.
inline std::string LocalFolderScanPlans(const std::filesystem::path& folder)
{
    TStartupParameters params;
    params.start_URI = "file://" + (folder / "index.html").string();
    params.site_root = "file://" + folder.string();
    params.home_page_type = TStartupParameters::kLocalSite;
    params.num_scanning_threads = 2;
    std::string plans;
    params.WriteXml(plans);
    return plans;
}

// Scans a local folder from its index.html through the engine server and stores the map at
// path; the bytes of the site's totals as the scanning engine answers them.
inline std::vector<std::uint8_t> ScanFolderIntoMap(const std::filesystem::path& folder,
                                                   const std::filesystem::path& path)
{
    auto calls = sdbus::createSessionBusConnection();
    auto sinks = sdbus::createSessionBusConnection();
    calls->enterEventLoopAsync();
    sinks->enterEventLoopAsync();
    auto sink = std::make_shared<CompletionSink>();
    CSubscriberHost host(*sinks, "/org/varlo/test/scan", sink);
    CCrandleClient engine(*calls);
    std::uint32_t cookie = 0;
    EXPECT_EQ(engine.advise(host.busName(), host.path(), cookie), S_OK);
    const std::vector<std::int32_t> codes {EVENT_SCAN_COMPLETE};
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.SetSubscribeList(1, 1, codes); }), S_OK);

    const std::string plans = LocalFolderScanPlans(folder);
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(plans); }), S_OK);
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!sink->complete && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(sink->complete) << "the scan of " << folder << " did not complete";
    // The map can be stored once the engine's end-of-scan work is done.
    HRESULT stored = E_FAIL;
    while (FAILED(stored) && std::chrono::steady_clock::now() < deadline) {
        stored = engine.call([&](CCrandleProxy& e) { return e.SaveSiteMap(path.string()); });
        if (FAILED(stored))
            std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(stored, S_OK);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.fetch_site_properties(); }, bytes), S_OK);
    return bytes;
}

}  // namespace doctest
