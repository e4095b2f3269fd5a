#pragma once

// The engine's advised sinks ("connections"), each with its own queue and delivery thread
// (CSubscriberQueue). Every fired event and progress message is queued once, for the first
// connection (the earliest advised of those still advised), and reaches its sink once; the
// sinks advised after it hear nothing while it stays. Queuing is all a firing thread does;
// it never waits for a client.

#include "ProgressMessage.h"
#include "SubscriberQueue.h"
#include "SubscriberSink.h"

#include "com/HResult.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <vector>

// No connection to deliver to (the status the engine's callers have always been given).
inline constexpr HRESULT kNoSubscriberConnection = static_cast<HRESULT>(0x800401F7u);
// Unadvise of a cookie that names no connection.
inline constexpr HRESULT kUnknownSubscriberCookie = static_cast<HRESULT>(0x80040200u);

class CSubscriberConnections {
public:
    CSubscriberConnections() = default;
    // Delivers what the connections still have queued, then ends their threads. Must not run
    // on a delivery thread.
    ~CSubscriberConnections();
    CSubscriberConnections(const CSubscriberConnections&) = delete;
    CSubscriberConnections& operator=(const CSubscriberConnections&) = delete;

    // Adds a connection for the sink and answers its cookie (never 0); kept until Unadvise.
    // A null sink gets no connection and the cookie 0.
    std::uint32_t Advise(std::shared_ptr<ISubscriberSink> sink);
    // Removes the connection: what it still has queued is dropped and no call to its sink
    // starts afterwards (a call in progress finishes). It does not wait for that call, so a
    // sink may unadvise itself from its own handler.
    HRESULT Unadvise(std::uint32_t cookie);
    std::size_t connectionCount() const;

    // Queues one event for the first connection: S_OK, or kNoSubscriberConnection when there
    // is none.
    HRESULT SentSubscriberEventToSink(std::uint32_t window, std::uint32_t message, std::uint32_t wParam,
                                     std::uint32_t lParam, std::string_view text = {});
    // Queues one progress message for the first connection.
    void SentProgressDetailsToSink(CProgressMessage progress);
    // Queues events and progress messages for the first connection, in their order and in
    // one go (moved from): S_OK, or kNoSubscriberConnection when there is none.
    HRESULT SentItemsToSink(std::span<CSubscriberQueue::Item> items);

    // Waits until every connection has delivered what was queued before the call, or the
    // time limit has passed (false then). For the few places that must know the clients
    // have been told, such as ending the process.
    bool WaitForDelivery(std::chrono::milliseconds limit);

private:
    // Joins the removed connections whose threads have ended; called with m_mutex held.
    void reapRemoved();

    // Firing threads share it (each queue orders what it is given); advise and unadvise
    // take it alone.
    mutable std::shared_mutex m_mutex;
    std::vector<std::shared_ptr<CSubscriberQueue>> m_connections;  // in advise order
    std::vector<std::shared_ptr<CSubscriberQueue>> m_removed;      // stopped, thread not joined yet
    std::uint32_t m_lastCookie = 0;
};
