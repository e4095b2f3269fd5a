#pragma once

// One advised sink with its own queue and its own delivery thread. Firing threads only
// append to the queue and never wait for the sink; the delivery thread calls the sink
// without holding any lock, so a sink may call back into the engine. Progress messages
// that report a state are superseded by newer ones of the same state while they wait
// (CProgressMessage::supersedes); events are delivered one by one, every one. Delivery
// goes in batches: the first item queued to an idle queue waits a little for others
// (kEventHold, or kProgressHold while the batch holds only progress messages), so that a
// busy scan wakes the delivery thread a few hundred times a second at most instead of for
// every message; everything keeps its order. An event that ends the scan is not held: its
// batch goes at once. The delivery thread takes a whole batch at once.

#include "ProgressMessage.h"
#include "SubscriberItem.h"
#include "SubscriberSink.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

class CSubscriberQueue {
public:
    using Item = SubscriberItem;

    CSubscriberQueue(std::uint32_t cookie, std::shared_ptr<ISubscriberSink> sink);
    // Delivers what is still queued unless stopped without it, then ends the thread. Must
    // not run on the delivery thread itself.
    ~CSubscriberQueue();
    CSubscriberQueue(const CSubscriberQueue&) = delete;
    CSubscriberQueue& operator=(const CSubscriberQueue&) = delete;

    std::uint32_t cookie() const { return m_cookie; }

    // Append for delivery; false once the queue is stopped.
    bool postEvent(SubscriberEvent event);
    bool postProgress(CProgressMessage message);
    // Appends the items in their order in one take of the lock, so that a thread's group
    // of items costs one meeting with the other threads instead of one per item. Empty
    // items are skipped. The items are moved from.
    bool post(std::span<Item> items);

    // Refuses new messages and lets the delivery thread end, after delivering what is
    // queued when deliverPending is set, else after the call in progress. Does not wait.
    void stop(bool deliverPending);
    // True on the delivery thread, where nothing may wait for this queue.
    bool isDeliveryThread() const;
    // True once the delivery thread has returned.
    bool hasEnded() const { return m_ended.load(std::memory_order_acquire); }
    // Waits until nothing is queued and no call is in progress (or the thread ended);
    // false when the deadline came first.
    bool waitUntilIdle(std::chrono::steady_clock::time_point deadline);

    // How long the first item of a batch waits for others before the batch is delivered.
    static constexpr std::chrono::milliseconds kEventHold{5};
    static constexpr std::chrono::milliseconds kProgressHold{50};
    // Rounds a posting thread spins for the lock before it sleeps (see LockSpinning).
    static constexpr int kSpinRounds = 256;

private:
    // Queues one item with the lock held; sets wake when the delivery thread must be woken.
    void queueEvent(SubscriberEvent&& event, bool& wake);
    void queueProgress(CProgressMessage&& message, bool& wake);
    void run();
    void deliver(const Item& item);
    bool idle() const { return m_ended.load(std::memory_order_relaxed) || (m_queue.empty() && !m_busy); }

    const std::uint32_t m_cookie;
    const std::shared_ptr<ISubscriberSink> m_sink;

    std::mutex m_mutex;
    std::condition_variable m_wake;  // the delivery thread waits for work or stop
    std::condition_variable m_idle;  // waitUntilIdle waits for an empty queue
    // Queued items; a superseded message is left in place as an empty item. m_headSeq is
    // the sequence number of the front item.
    std::deque<Item> m_queue;
    std::uint64_t m_headSeq = 0;
    // Sequence numbers of the queued progress messages that a newer one may supersede.
    std::vector<std::uint64_t> m_supersedable;
    bool m_stopping = false;
    bool m_deliverPending = true;
    bool m_busy = false;
    bool m_bIdleWait = false;       // the delivery thread waits for a first item
    bool m_bHoldWait = false;       // the delivery thread waits for the end of a hold
    std::size_t m_nPending = 0;     // queued events and progress messages (not emptied items)
    std::chrono::steady_clock::time_point m_due;  // end of the current batch's hold
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_bAbandon{false};  // stopped without delivery: the batch in hand ends
    std::string m_progressXml;  // the delivery thread's text of the message in hand, reused

    std::thread m_thread;  // last, so that it starts on a complete object
};
