#pragma once

// Events for threads of one process: auto-reset (a wait that succeeds resets it, so one
// waiter is released per signal) and manual-reset (stays signalled until reset). Each event
// is a file descriptor, so a wait can also cover a socket (see DatagramReceiver).

#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>

namespace platform::ipc {

constexpr int kWaitInfinite = -1;
constexpr int kWaitTimeout = -1;

enum class EventReset { Auto, Manual };

class Event {
public:
    explicit Event(EventReset reset, bool signalled = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    // Waits until the event is signalled (and consumes the signal of an auto-reset event);
    // false on timeout. timeoutMs: milliseconds or kWaitInfinite.
    bool wait(int timeoutMs = kWaitInfinite);
    // Takes the signal without waiting: true when the event was signalled.
    bool tryWait();
    // Whether the event is signalled, without taking the signal or waiting.
    bool isSignalled() const { return m_signalled.load(std::memory_order_acquire); }

    EventReset resetMode() const { return m_reset; }
    // Readable while the event is signalled.
    int fd() const { return m_fd; }

private:
    // Clears a set flag and drains the descriptor; false when it was not set.
    bool takeSignal();

    EventReset m_reset;
    int m_fd;
    std::atomic<bool> m_signalled {false};
};

// Waits until one of the events is signalled and returns its index; when several are
// signalled the lowest index wins (and only that one is consumed). kWaitTimeout when the
// time ran out.
int waitForAny(std::span<Event* const> events, int timeoutMs = kWaitInfinite);

// Milliseconds left until a deadline taken from a monotonic clock; kWaitInfinite stays so.
class WaitDeadline {
public:
    explicit WaitDeadline(int timeoutMs);
    int remaining() const;

private:
    int m_timeoutMs;
    long long m_deadlineMs;
};

}  // namespace platform::ipc
