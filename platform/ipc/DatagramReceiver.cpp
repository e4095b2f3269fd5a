#include "DatagramReceiver.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::ipc {
namespace {

bool makeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A non-blocking datagram socket connected to the receiver at path, or -1.
int connectTo(const std::string& path)
{
    sockaddr_un address {};
    if (!makeAddress(path, address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

DatagramReceiver::DatagramReceiver(std::string socketPath, int socketFd, int lockFd)
    : m_socketPath(std::move(socketPath)), m_socketFd(socketFd), m_lockFd(lockFd)
{
}

DatagramReceiver::~DatagramReceiver()
{
    // Remove the socket file while still holding the lock, so that no new owner's socket
    // can be removed by mistake.
    unlink(m_socketPath.c_str());
    close(m_socketFd);
    close(m_lockFd);
}

IpcStatus DatagramReceiver::create(const std::string& socketPath, std::unique_ptr<DatagramReceiver>& out)
{
    out.reset();
    sockaddr_un address {};
    if (!makeAddress(socketPath, address)) {
        errno = ENAMETOOLONG;
        return IpcStatus::Failed;
    }
    // The lock file is never removed: removing it would let two owners lock two different
    // files of the same name.
    const std::string lockPath = socketPath + ".lock";
    const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return IpcStatus::Failed;
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(lockFd);
        errno = error;
        return error == EWOULDBLOCK ? IpcStatus::AlreadyExists : IpcStatus::Failed;
    }
    // Holding the lock, any socket file of that name was left by an owner that is gone.
    if (unlink(socketPath.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        close(lockFd);
        errno = error;
        return IpcStatus::Failed;
    }
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        close(lockFd);
        errno = error;
        return IpcStatus::Failed;
    }
    out.reset(new DatagramReceiver(socketPath, fd, lockFd));
    return IpcStatus::Ok;
}

ReadResult DatagramReceiver::read(std::string& message, Event* stop, int timeoutMs)
{
    message.clear();
    pollfd fds[2] = {{m_socketFd, POLLIN, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
    const WaitDeadline deadline(timeoutMs);
    for (;;) {
        if (stop && stop->tryWait())
            return ReadResult::Stopped;
        // Learn the size of the next datagram, then take it whole.
        char probe = 0;
        const ssize_t size = recv(m_socketFd, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (size >= 0) {
            message.resize(static_cast<std::size_t>(size));
            const ssize_t got = recv(m_socketFd, message.data(), message.size(), MSG_DONTWAIT);
            if (got >= 0) {
                message.resize(static_cast<std::size_t>(got));
                return ReadResult::Message;
            }
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return ReadResult::Failed;
        const int left = deadline.remaining();
        if (left == 0)
            return ReadResult::TimedOut;
        if (poll(fds, stop ? 2 : 1, left) < 0 && errno != EINTR)
            return ReadResult::Failed;
    }
}

bool sendDatagram(const std::string& socketPath, const void* data, std::size_t size, int waitMs)
{
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return false;
    const WaitDeadline deadline(waitMs);
    bool sent = false;
    for (;;) {
        if (send(fd, data, size, MSG_NOSIGNAL) >= 0) {
            sent = true;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        // The receiver's queue is full: wait until it takes a datagram.
        const int left = deadline.remaining();
        if (left == 0)
            break;
        pollfd entry {fd, POLLOUT, 0};
        if (poll(&entry, 1, left) < 0 && errno != EINTR)
            break;
    }
    close(fd);
    return sent;
}

bool hasReceiver(const std::string& socketPath)
{
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

}  // namespace platform::ipc
