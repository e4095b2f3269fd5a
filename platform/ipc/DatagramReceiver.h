#pragma once

// The receiving end of a named datagram channel: a Unix datagram socket bound to a file in
// the runtime folder, with a lock file beside it that the owner holds while it lives. A
// second owner of the same name is refused while the first lives; a socket file left by a
// process that died is replaced.

#include <cstddef>
#include <memory>
#include <string>

#include "Event.h"

namespace platform::ipc {

enum class IpcStatus {
    Ok,
    AlreadyExists,  // another live owner holds the name
    Failed,         // the socket or its lock file could not be made (errno kept)
};

enum class ReadResult { Message, Stopped, TimedOut, Failed };

class DatagramReceiver {
public:
    ~DatagramReceiver();
    DatagramReceiver(const DatagramReceiver&) = delete;
    DatagramReceiver& operator=(const DatagramReceiver&) = delete;

    static IpcStatus create(const std::string& socketPath, std::unique_ptr<DatagramReceiver>& out);

    // Waits for the next datagram and stores it whole in message. Returns Stopped when the
    // stop event (may be null) is signalled first, TimedOut when timeoutMs ran out.
    ReadResult read(std::string& message, Event* stop = nullptr, int timeoutMs = kWaitInfinite);

    const std::string& socketPath() const { return m_socketPath; }

private:
    DatagramReceiver(std::string socketPath, int socketFd, int lockFd);

    std::string m_socketPath;
    int m_socketFd;
    int m_lockFd;
};

// Sends one datagram to the socket at socketPath. When the receiver's queue is full it waits
// for room up to waitMs. False when there is no live receiver, the wait ran out or the send
// failed; the datagram is then dropped.
bool sendDatagram(const std::string& socketPath, const void* data, std::size_t size, int waitMs);

// True when a live receiver is bound at socketPath.
bool hasReceiver(const std::string& socketPath);

}  // namespace platform::ipc
