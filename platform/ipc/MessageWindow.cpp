/*
 * Reaches windows by title through sockets: the owner creates a receiver on the title's path, and
 * a sender looks that path up and keeps it as its handle.
 */
#include "MessageWindow.h"

#include <cerrno>

#include "LocalNames.h"

namespace platform::ipc {

IpcStatus createMessageWindow(const std::string& title, std::unique_ptr<DatagramReceiver>& out)
{
    const std::string path = windowSocketPath(title);
    if (path.empty()) {
        out.reset();
        errno = EINVAL;
        return IpcStatus::Failed;
    }
    return DatagramReceiver::create(path, out);
}

WindowHandle findWindow(const std::string& title)
{
    const std::string path = windowSocketPath(title);
    // A path alone is not enough; a receiver must answer there at this moment. The handle does not
    // keep the window alive, so a later send can still fail.
    return !path.empty() && hasReceiver(path) ? path : WindowHandle();
}

bool sendCopyData(const WindowHandle& window, const void* data, std::size_t size)
{
    return !window.empty() && sendDatagram(window, data, size, kWindowSendWaitMs);
}

}  // namespace platform::ipc
