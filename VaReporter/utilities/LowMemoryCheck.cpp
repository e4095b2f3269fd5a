// The low-memory check and its notification to the host's main window.

#include "LowMemoryCheck.h"

#include "HelperSwitches.h"
#include "SiteFileChecks.h"
#include "VarloRunTime.h"

#include <atomic>
#include <mutex>

namespace {

constexpr std::uint64_t kLeastMemory = 0x200000;   // 2 MB
constexpr std::uint64_t kLowBelow = 0x3200000;     // 50 MB
constexpr std::uint64_t kNotLowAbove = 0x4600000;  // 70 MB

// Atomic, so IsLowMemory can read it from any thread without a lock.
std::atomic<bool> g_lowMemory{false};

// The weak pointer does not keep the window alive; the mutex covers registration on one thread
// while another runs the check.
struct HostWindow {
    std::mutex mutex;
    std::weak_ptr<platform::ipc::MessageTarget> window;
};

HostWindow& Host()
{
    static HostWindow host;
    return host;
}

}  // namespace

bool CheckLowMemory()
{
    const std::optional<std::uint64_t> free = FreeMemoryAndSwap();
    if (!free) {
        RuntimeTrace(crGeneral2, "CheckLowMemory: the system gives no memory figures");
        return true;
    }
    return CheckLowMemory(*free);
}

bool CheckLowMemory(std::uint64_t freeBytes)
{
    if (freeBytes >= kLeastMemory) {
        // The gap between the two limits keeps the flag from flickering: at 60 MB it stays set
        // when memory rose from 40 MB, and stays clear when it fell from 80 MB.
        if (freeBytes < kLowBelow)
            g_lowMemory.store(true);
        else if (freeBytes > kNotLowAbove)
            g_lowMemory.store(false);
        return true;
    }
    if (IsWindowsNT())
        return true;
    std::shared_ptr<platform::ipc::MessageTarget> window;
    {
        // The lock is held only while the weak pointer is turned into an owning one. The window
        // then lives through the post, which runs without the mutex and so cannot block
        // SetLowMemoryHostWindow.
        HostWindow& host = Host();
        const std::lock_guard lock(host.mutex);
        window = host.window.lock();
    }
    if (window)
        window->post({WM_LOW_MEMORY, 0, 0, {}});
    return false;
}

bool IsLowMemory()
{
    return g_lowMemory.load();
}

void SetLowMemoryHostWindow(std::weak_ptr<platform::ipc::MessageTarget> window)
{
    HostWindow& host = Host();
    const std::lock_guard lock(host.mutex);
    host.window = std::move(window);
}
