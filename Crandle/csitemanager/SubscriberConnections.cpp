/*
 * Keeps the advised sinks in order and passes fired items to the queue of the first one. Unadvise
 * stops a queue and parks it in a second list, and later Advise or Unadvise calls drop it once its
 * thread has ended. Changes to the lists take the mutex exclusively, while posting and counting
 * share it.
 */
#include "SubscriberConnections.h"

#include <algorithm>
#include <utility>

CSubscriberConnections::~CSubscriberConnections()
{
    // Each queue delivers its backlog and joins its thread as it is destroyed, outside the
    // lock, so that a sink that calls back meanwhile finds no connection instead of waiting.
    std::vector<std::shared_ptr<CSubscriberQueue>> connections;
    std::vector<std::shared_ptr<CSubscriberQueue>> removed;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
        removed.swap(m_removed);
    }
}

std::uint32_t CSubscriberConnections::Advise(std::shared_ptr<ISubscriberSink> sink)
{
    if (!sink)
        return 0;
    std::lock_guard lock(m_mutex);
    reapRemoved();
    std::uint32_t cookie = m_lastCookie;
    auto taken = [this](std::uint32_t candidate) {
        return std::any_of(m_connections.begin(), m_connections.end(),
                           [&](const auto& connection) { return connection->cookie() == candidate; });
    };
    // The counter may wrap: after 0xFFFFFFFF comes 0, which is skipped, then 1, which is passed
    // over if a live connection still holds it.
    do {
        ++cookie;
    } while (cookie == 0 || taken(cookie));
    m_lastCookie = cookie;
    m_connections.push_back(std::make_shared<CSubscriberQueue>(cookie, std::move(sink)));
    return cookie;
}

HRESULT CSubscriberConnections::Unadvise(std::uint32_t cookie)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_connections.begin(), m_connections.end(),
                           [&](const auto& connection) { return connection->cookie() == cookie; });
    if (it == m_connections.end())
        return kUnknownSubscriberCookie;
    (*it)->stop(false);
    // The thread is joined later: this may be that very thread, inside its sink.
    m_removed.push_back(std::move(*it));
    // The move left a null pointer in this slot, so it must go before the lock is released, or the
    // next cookie search would dereference it.
    m_connections.erase(it);
    reapRemoved();
    return S_OK;
}

std::size_t CSubscriberConnections::connectionCount() const
{
    std::shared_lock lock(m_mutex);
    return m_connections.size();
}

HRESULT CSubscriberConnections::SentSubscriberEventToSink(std::uint32_t window, std::uint32_t message,
                                                         std::uint32_t wParam, std::uint32_t lParam,
                                                         std::string_view text)
{
    CSubscriberQueue::Item item {SubscriberEvent {window, message, wParam, lParam, std::string(text)}};
    return SentItemsToSink({&item, 1});
}

void CSubscriberConnections::SentProgressDetailsToSink(CProgressMessage progress)
{
    CSubscriberQueue::Item item {std::move(progress)};
    SentItemsToSink({&item, 1});
}

HRESULT CSubscriberConnections::SentItemsToSink(std::span<CSubscriberQueue::Item> items)
{
    std::shared_lock lock(m_mutex);
    if (m_connections.empty())
        return kNoSubscriberConnection;
    // A queue is stopped and taken off the list under one exclusive lock, so the front queue
    // cannot be stopped while this shared lock is held.
    m_connections.front()->post(items);
    return S_OK;
}

bool CSubscriberConnections::WaitForDelivery(std::chrono::milliseconds limit)
{
    // One deadline covers all connections: with a limit of 500 ms, a first queue that takes 300
    // leaves 200 for the rest.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::shared_ptr<CSubscriberQueue>> connections;
    {
        std::shared_lock lock(m_mutex);
        connections = m_connections;
    }
    // A delivery thread waiting here for its own queue would wait for itself.
    for (const auto& connection : connections)
        if (!connection->isDeliveryThread() && !connection->waitUntilIdle(deadline))
            return false;
    return true;
}

void CSubscriberConnections::reapRemoved()
{
    // Dropping the last reference joins the thread. Only ended threads qualify, because joining a
    // running one under the mutex could deadlock with a sink calling back.
    std::erase_if(m_removed, [](const auto& connection) { return connection->hasEnded(); });
}
