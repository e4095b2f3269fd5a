#pragma once

// Shared pieces of the runtime tests: settings in the machine store, datagram listeners
// standing in for the trace manager and the logger window, and a started runtime that is
// always stopped again.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ipc/DatagramReceiver.h"

namespace rtest {

constexpr const char* kComponent = "Software\\Varlo Software Inc.\\Crandle";
constexpr const char* kConfigKey = "software\\varlo software inc.\\crandle\\runtime";
constexpr const char* kControlSlot = "\\\\.\\mailslot\\runtime\\crandle";
constexpr const char* kSinkSlot = "\\\\.\\mailslot\\test\\sink";

struct Setting {
    std::string name;
    std::variant<std::string, std::uint32_t> value;
};

// Replaces the machine key with exactly these values.
void writeSettings(const std::vector<Setting>& settings, const std::string& key = kConfigKey);
void writeMachineDword(const std::string& key, const std::string& name, std::uint32_t value);
std::optional<std::uint32_t> readDword(bool machine, const std::string& key, const std::string& name);

// A receiver for mailslot or window datagrams.
class Listener {
public:
    static Listener mailslot(const std::string& name);
    static Listener window(const std::string& title);

    // The next datagram, waiting up to timeoutMs (sends are synchronous, so 0 suffices for
    // a datagram sent before the call).
    std::optional<std::string> next(int timeoutMs = 0);
    std::vector<std::string> drain();

private:
    explicit Listener(std::unique_ptr<platform::ipc::DatagramReceiver> receiver);
    std::shared_ptr<platform::ipc::DatagramReceiver> m_receiver;
};

// Starts the runtime and stops it (as often as it was started) at the end.
class RunningRuntime {
public:
    explicit RunningRuntime(const char* component = kComponent, const char* environment = "desktop");
    ~RunningRuntime();
    RunningRuntime(const RunningRuntime&) = delete;
    RunningRuntime& operator=(const RunningRuntime&) = delete;

    bool started() const { return m_started; }

private:
    bool m_started;
};

// The text of a line after its header: "-cvr-\n<header>\n" or "--\n" are dropped, and the
// final "\n" and NUL.
std::string bodyOf(const std::string& line);

// Sends the configuration key path to the control mailslot and waits (up to 10 s) until
// predicate holds.
bool rereadUntil(const std::string& message, bool (*predicate)());

}  // namespace rtest
