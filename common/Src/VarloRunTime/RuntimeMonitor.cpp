/*
 * Listens for control messages on a mailslot and rereads settings when one asks for it. start()
 * creates the mailslot first and the thread second, so a failure there leaves no thread behind.
 * Object and thread share one Channel: the destructor sets stop, the thread's read returns
 * Stopped, and the thread sets ended, for which the destructor waits.
 */
#include "RuntimeMonitor.h"

#include <cerrno>
#include <strings.h>

#include "Logger.h"
#include "RuntimeModule.h"
#include "ipc/Mailslot.h"

namespace varlo_runtime_detail {

std::unique_ptr<RuntimeMonitor> RuntimeMonitor::start(const std::string& mailslotName)
{
    auto channel = std::make_shared<Channel>();
    if (platform::ipc::createMailslot(mailslotName, channel->mailslot) != platform::ipc::IpcStatus::Ok)
        return nullptr;
    return std::unique_ptr<RuntimeMonitor>(new RuntimeMonitor(std::move(channel)));
}

RuntimeMonitor::RuntimeMonitor(std::shared_ptr<Channel> channel) : m_channel(std::move(channel))
{
    // The thread gets its own reference to the channel and no pointer to this object, which may be
    // gone while a detached thread still runs.
    m_thread = std::thread(&RuntimeMonitor::run, m_channel);
}

RuntimeMonitor::~RuntimeMonitor()
{
    m_channel->stop.set();
    if (m_channel->ended.wait(kStopWaitMs)) {
        m_thread.join();
        return;
    }
    // A thread cannot be killed safely here; it keeps its channel alive and ends on its own.
    reportMessage(rlWarning, crSerialization, "~CVarloRunTime() - Monitoring thread timed out. Forcing termination.");
    m_thread.detach();
}

void RuntimeMonitor::run(std::shared_ptr<Channel> channel)
{
    std::string message;
    for (;;) {
        const auto result = channel->mailslot->read(message, &channel->stop, platform::ipc::kWaitInfinite);
        if (result == platform::ipc::ReadResult::Stopped)
            break;
        if (result != platform::ipc::ReadResult::Message) {
            // Saved first, because reporting makes calls that can change errno.
            const int error = errno;
            reportMessage(rlWarning, crGeneral2, "ReadFile error: Mailslot monitoring shutting down ->");
            reportSystemError(rlWarning, crGeneral2, error);
            break;
        }
        handleControlMessage(message.c_str());
    }
    // Reached from both exits of the loop, so a failed read does not cost the destructor its full
    // wait.
    channel->ended.set();
}

void handleControlMessage(const std::string& message)
{
    RuntimeModule& module = RuntimeModule::instance();
    if (strcasecmp(message.c_str(), module.configKeyPath().c_str()) == 0) {
        std::lock_guard guard(module.settingsLock());
        module.readSettings();
    } else if (strcasecmp(message.c_str(), "ctrace_init") == 0) {
        LoadLoggerSettings();
    }
}

}  // namespace varlo_runtime_detail
