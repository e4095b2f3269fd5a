/*
 * Maps a mailslot name to a socket path and passes it to the datagram layer, so owner and writers
 * meet by deriving the same path.
 */
#include "Mailslot.h"

#include <cerrno>

#include "LocalNames.h"

namespace platform::ipc {

IpcStatus createMailslot(const std::string& name, std::unique_ptr<DatagramReceiver>& out)
{
    const std::string path = mailslotSocketPath(name);
    // Clearing out keeps a caller from going on with a receiver it held before.
    if (path.empty()) {
        out.reset();
        errno = EINVAL;
        return IpcStatus::Failed;
    }
    return DatagramReceiver::create(path, out);
}

bool writeMailslot(const std::string& name, const void* data, std::size_t size)
{
    const std::string path = mailslotSocketPath(name);
    return !path.empty() && sendDatagram(path, data, size, kMailslotWriteWaitMs);
}

}  // namespace platform::ipc
