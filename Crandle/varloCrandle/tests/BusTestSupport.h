#pragma once

// What the engine's tests on a private bus share: the server's idle time and error output
// in the settings, connections with a running event loop, and waiting for a process to end.

#include "EngineServer.h"

#include "com/HResult.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>

namespace bustest {

inline void SetIdleTime(std::uint32_t milliseconds)
{
    std::unique_ptr<platform::registry::Key> key;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::LocalMachine, CEngineServer::kSettingsKey,
                                              platform::registry::Access::ReadWrite, key),
              platform::registry::Status::Ok);
    key->setValue(CEngineServer::kIdleValue, platform::registry::ValueType::Dword, &milliseconds, 4);
}

// The server's errors go to its standard error, which the bus keeps in its log.
inline void SendServerErrorsToTheBusLog()
{
    std::unique_ptr<platform::registry::Key> key;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::LocalMachine,
                                              "software\\varlo software inc.\\crandle\\runtime",
                                              platform::registry::Access::ReadWrite, key),
              platform::registry::Status::Ok);
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"RunTimeOutput", "debugger"},
                                      {"RunTimeReportType", "error"}})
        key->setValue(name, platform::registry::ValueType::String, value.c_str(), value.size() + 1);
}

inline bool ProcessIsGone(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    // A child the bus has not reaped yet counts as gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

inline bool WaitUntilGone(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ProcessIsGone(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Asks a client's engine object (CCrandleClient) for its scan status until it answers state
// or limit has passed; the last status, -1 when a call failed.
template <class Client>
int WaitForScanStatus(Client& engine, int state, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (status != state && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (engine.call([](auto& e) { return e.GetScanStatus(); }, status) != S_OK)
            return -1;
    }
    return status;
}

inline std::unique_ptr<sdbus::IConnection> RunningConnection()
{
    auto connection = sdbus::createSessionBusConnection();
    connection->enterEventLoopAsync();
    return connection;
}

}  // namespace bustest
