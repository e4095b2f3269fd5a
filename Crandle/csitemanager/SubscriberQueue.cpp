#include "SubscriberQueue.h"

#include "EventCodes.h"
#include "VarloRunTime.h"
#include "ipc/SpinningLock.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

CSubscriberQueue::CSubscriberQueue(std::uint32_t cookie, std::shared_ptr<ISubscriberSink> sink)
    : m_cookie(cookie), m_sink(std::move(sink)), m_thread([this] { run(); })
{
}

CSubscriberQueue::~CSubscriberQueue()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_stopping = true;
            m_deliverPending = true;
        }
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

// Items are delivered in batches: the first item queued to an idle queue starts a hold
// (kEventHold for an event, kProgressHold for a progress message; an event shortens a
// progress hold), and the thread delivers the batch when the hold ends. An event that ends
// the scan ends the hold at once: the program waits for it, and nothing follows it that a
// hold would gather. A post wakes the delivery thread only when it starts a batch or
// shortens a hold; a thread that is delivering finds the new item when it looks again.
bool CSubscriberQueue::postEvent(SubscriberEvent event)
{
    Item item {std::move(event)};
    return post({&item, 1});
}

bool CSubscriberQueue::postProgress(CProgressMessage message)
{
    Item item {std::move(message)};
    return post({&item, 1});
}

bool CSubscriberQueue::post(std::span<Item> items)
{
    bool wake = false;
    {
        // Held for a few hundred nanoseconds at a time: a firing thread that meets another
        // here waits spinning rather than sleep and be woken.
        platform::ipc::LockSpinning(m_mutex, kSpinRounds);
        std::lock_guard lock(m_mutex, std::adopt_lock);
        if (m_stopping)
            return false;
        for (Item& item : items) {
            if (auto* event = std::get_if<SubscriberEvent>(&item))
                queueEvent(std::move(*event), wake);
            else if (auto* message = std::get_if<CProgressMessage>(&item))
                queueProgress(std::move(*message), wake);
        }
    }
    if (wake)
        m_wake.notify_one();
    return true;
}

void CSubscriberQueue::queueEvent(SubscriberEvent&& event, bool& wake)
{
    const auto now = std::chrono::steady_clock::now();
    const auto due = IsScanEndingMessage(event.message) ? now : now + kEventHold;
    if (m_nPending++ == 0) {
        m_due = due;
        wake = wake || m_bIdleWait;
    } else if (due < m_due) {
        m_due = due;
        wake = wake || m_bHoldWait;
    }
    m_queue.emplace_back(std::move(event));
}

void CSubscriberQueue::queueProgress(CProgressMessage&& message, bool& wake)
{
    // A message that replaces an older one takes its place in the count.
    bool replaced = false;
    if (message.canBeSuperseded()) {
        // At most one queued message of the same state exists: replace it by an empty item
        // and queue the newer one at the end, so that what is delivered keeps the order in
        // which it was fired.
        auto older = std::find_if(m_supersedable.begin(), m_supersedable.end(), [&](std::uint64_t seq) {
            return message.supersedes(std::get<CProgressMessage>(m_queue[seq - m_headSeq]));
        });
        if (older != m_supersedable.end()) {
            m_queue[*older - m_headSeq] = std::monostate{};
            m_supersedable.erase(older);
            replaced = true;
        }
        m_supersedable.push_back(m_headSeq + m_queue.size());
    }
    if (!replaced && m_nPending++ == 0) {
        m_due = std::chrono::steady_clock::now() + kProgressHold;
        wake = wake || m_bIdleWait;
    }
    m_queue.emplace_back(std::move(message));
}

void CSubscriberQueue::stop(bool deliverPending)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
        m_deliverPending = deliverPending;
        if (!deliverPending)
            m_bAbandon.store(true, std::memory_order_release);
    }
    m_wake.notify_one();
}

bool CSubscriberQueue::isDeliveryThread() const
{
    return m_thread.get_id() == std::this_thread::get_id();
}

bool CSubscriberQueue::waitUntilIdle(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_until(lock, deadline, [this] { return idle(); });
}

void CSubscriberQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Waits for work, then for the end of the batch's hold.
        while (!m_stopping) {
            if (m_queue.empty()) {
                m_bIdleWait = true;
                m_wake.wait(lock);
                m_bIdleWait = false;
            } else if (std::chrono::steady_clock::now() < m_due) {
                m_bHoldWait = true;
                m_wake.wait_until(lock, m_due);
                m_bHoldWait = false;
            } else {
                break;
            }
        }
        if (m_stopping && (!m_deliverPending || m_queue.empty()))
            break;
        // The whole batch is taken in one hold of the lock, so that firing threads meet the
        // delivery thread once per batch instead of once per item. What is fired meanwhile
        // starts the next batch.
        std::deque<Item> batch;
        batch.swap(m_queue);
        m_headSeq += batch.size();
        m_supersedable.clear();
        m_nPending = 0;
        m_busy = true;
        lock.unlock();
        for (const Item& item : batch) {
            // A stop without delivery ends the batch after the call in progress.
            if (m_bAbandon.load(std::memory_order_acquire))
                break;
            if (!std::holds_alternative<std::monostate>(item))
                deliver(item);
        }
        batch.clear();
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    m_queue.clear();
    m_supersedable.clear();
    m_nPending = 0;
    m_ended.store(true, std::memory_order_release);
    m_idle.notify_all();
}

void CSubscriberQueue::deliver(const Item& item)
{
    HRESULT status = S_OK;
    std::string failure;
    try {
        if (const auto* event = std::get_if<SubscriberEvent>(&item)) {
            RuntimeTraceDetail(crGeneral3, "SentSubscriberEvent %lx %d %d", static_cast<unsigned long>(m_cookie),
                               static_cast<int>(event->window), static_cast<int>(event->message));
            status = m_sink->SentSubscriberEvent(event->window, event->message, event->wParam, event->lParam,
                                                 event->text);
        } else {
            m_progressXml.clear();
            std::get<CProgressMessage>(item).appendXml(m_progressXml);
            status = m_sink->SentProgressDetails(m_progressXml);
        }
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    if (failure.empty() && FAILED(status)) {
        char text[32];
        std::snprintf(text, sizeof text, "status 0x%08X", static_cast<unsigned>(status));
        failure = text;
    }
    if (!failure.empty())
        RuntimeWarning(crGeneral1, "Trigger not sent:\n%s", failure.c_str());
}
