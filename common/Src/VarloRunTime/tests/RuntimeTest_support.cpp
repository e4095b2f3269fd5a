#include "RuntimeTestSupport.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "VarloRunTime.h"
#include "ipc/Mailslot.h"
#include "ipc/MessageWindow.h"
#include "registry/Registry.h"

using namespace platform::registry;

namespace rtest {

void writeSettings(const std::vector<Setting>& settings, const std::string& keyPath)
{
    Key::deleteTree(Root::LocalMachine, keyPath);
    std::unique_ptr<Key> key;
    if (Key::create(Root::LocalMachine, keyPath, Access::ReadWrite, key) != Status::Ok)
        throw std::runtime_error("cannot create " + keyPath);
    for (const auto& setting : settings) {
        const Status status = std::holds_alternative<std::string>(setting.value)
                                  ? key->writeString(setting.name, std::get<std::string>(setting.value))
                                  : key->writeDword(setting.name, std::get<std::uint32_t>(setting.value));
        if (status != Status::Ok)
            throw std::runtime_error("cannot write " + setting.name);
    }
}

void writeMachineDword(const std::string& keyPath, const std::string& name, std::uint32_t value)
{
    std::unique_ptr<Key> key;
    if (Key::create(Root::LocalMachine, keyPath, Access::ReadWrite, key) != Status::Ok ||
        key->writeDword(name, value) != Status::Ok)
        throw std::runtime_error("cannot write " + name);
}

std::optional<std::uint32_t> readDword(bool machine, const std::string& keyPath, const std::string& name)
{
    std::unique_ptr<Key> key;
    std::uint32_t value = 0;
    if (Key::open(machine ? Root::LocalMachine : Root::CurrentUser, keyPath, Access::Read, key) != Status::Ok ||
        key->readDword(name, value) != Status::Ok)
        return std::nullopt;
    return value;
}

Listener::Listener(std::unique_ptr<platform::ipc::DatagramReceiver> receiver) : m_receiver(std::move(receiver)) {}

Listener Listener::mailslot(const std::string& name)
{
    std::unique_ptr<platform::ipc::DatagramReceiver> receiver;
    if (platform::ipc::createMailslot(name, receiver) != platform::ipc::IpcStatus::Ok)
        throw std::runtime_error("cannot create mailslot " + name);
    return Listener(std::move(receiver));
}

Listener Listener::window(const std::string& title)
{
    std::unique_ptr<platform::ipc::DatagramReceiver> receiver;
    if (platform::ipc::createMessageWindow(title, receiver) != platform::ipc::IpcStatus::Ok)
        throw std::runtime_error("cannot create window " + title);
    return Listener(std::move(receiver));
}

std::optional<std::string> Listener::next(int timeoutMs)
{
    std::string message;
    if (m_receiver->read(message, nullptr, timeoutMs) != platform::ipc::ReadResult::Message)
        return std::nullopt;
    return message;
}

std::vector<std::string> Listener::drain()
{
    std::vector<std::string> all;
    while (auto message = next())
        all.push_back(*message);
    return all;
}

RunningRuntime::RunningRuntime(const char* component, const char* environment)
    : m_started(StartRuntime(component, environment, nullptr))
{
}

RunningRuntime::~RunningRuntime()
{
    if (m_started)
        StopRuntime();
}

std::string bodyOf(const std::string& line)
{
    std::string text = line.substr(0, line.find('\0'));
    std::size_t start = 0;
    if (text.rfind("-cvr-\n", 0) == 0)
        start = text.find('\n', 6) + 1;
    else if (text.rfind("--\n", 0) == 0)
        start = 3;
    text = text.substr(start);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool rereadUntil(const std::string& message, bool (*predicate)())
{
    CVarloRunTime::SendToMailslot(message.c_str(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace rtest
