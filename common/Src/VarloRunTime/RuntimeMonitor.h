#pragma once

// The runtime's monitor thread: listens on the component's control mailslot and re-reads
// the settings when it receives the configuration key path (any case), or the logger
// settings when it receives "ctrace_init".

#include <memory>
#include <string>
#include <thread>

#include "ipc/DatagramReceiver.h"
#include "ipc/Event.h"

namespace varlo_runtime_detail {

class RuntimeMonitor {
public:
    static constexpr int kStopWaitMs = 5000;

    // Creates the control mailslot and starts the thread; null when the mailslot cannot be
    // created (another process of the component holds it).
    static std::unique_ptr<RuntimeMonitor> start(const std::string& mailslotName);

    // Stops the thread, waiting up to 5000 ms for it.
    ~RuntimeMonitor();
    RuntimeMonitor(const RuntimeMonitor&) = delete;
    RuntimeMonitor& operator=(const RuntimeMonitor&) = delete;

    // What the thread owns; shared so that a thread that outlives its stop wait still has it.
    struct Channel {
        std::unique_ptr<platform::ipc::DatagramReceiver> mailslot;
        platform::ipc::Event stop {platform::ipc::EventReset::Auto};
        platform::ipc::Event ended {platform::ipc::EventReset::Manual};
    };

private:
    explicit RuntimeMonitor(std::shared_ptr<Channel> channel);
    static void run(std::shared_ptr<Channel> channel);

    std::shared_ptr<Channel> m_channel;
    std::thread m_thread;
};

// Acts on one control message (the text up to its first NUL).
void handleControlMessage(const std::string& message);

}  // namespace varlo_runtime_detail
