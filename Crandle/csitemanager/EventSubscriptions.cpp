/*
 * Keeps a list of (message, window) pairs for each event code and turns a firing into one copy per
 * pair. fire_event() wraps its event in a group and hands it to send(), so single events and
 * groups go through the same locking and queueing. Subscribing and cancelling change the lists
 * with the lock held alone, while send() reads them with it held shared or alone. Progress
 * messages have no subscribers and go to the connections only.
 */
#include "EventSubscriptions.h"

#include "SubscriberConnections.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <string>
#include <utility>

CEventSubscriptions::CEventSubscriptions(CSubscriberConnections* connections,
                                         platform::ipc::MessageTargetRegistry* targets)
    : m_connections(connections), m_targets(targets)
{
}

void CEventSubscriptions::SetSubscribeList(std::uint32_t window, std::span<const int> codes)
{
    CError error;  // a duplicate subscription is no reason to stop
    for (int code : codes) {
        if (IsEventCode(code))
            subscribe(code, window, MessageOfEvent(code), error);
        else
            RuntimeWarning(crGeneral1, "Obsolete or unknown subscription in SetSubscribeList(): %d", code);
    }
}

void CEventSubscriptions::CancelSubscription(std::uint32_t window, int code)
{
    // Codes 10 and 15 are refused only here; unsubscribe() accepts every valid code.
    if (!IsEventCode(code) || code == EVENT_SCAN_STOPPED || code == EVENT_RESCAN_REFETCH) {
        RuntimeWarning(crGeneral1, "Obsolete or unknown subscription in CancelSubscription(): %d", code);
        return;
    }
    // Error 70 for a window that was not subscribed ends in this local, so the caller is not told.
    CError error;
    unsubscribe(window, code, error);
}

void CEventSubscriptions::subscribe(int code, std::uint32_t window, std::uint32_t message, CError& error)
{
    if (!IsEventCode(code)) {
        RuntimeWarning(crGeneral1, "Trying to subscribe to invalid event: %d", code);
        return;
    }
    std::lock_guard lock(m_subscribersLock);
    auto& list = m_subscribers[static_cast<std::size_t>(code)];
    // The window alone decides, so subscribing again with another message number keeps the first
    // one.
    if (std::any_of(list.begin(), list.end(), [&](const Subscription& entry) { return entry.second == window; })) {
        error.set(CError::GOOFY_REQUEST, "CSubscriber", "subscribe", "UNKNOWN");
        return;
    }
    list.emplace_back(message, window);
}

void CEventSubscriptions::unsubscribe(std::uint32_t window, int code, CError& error)
{
    if (!IsEventCode(code)) {
        RuntimeWarning(crGeneral1, "Trying to unsubscribe from invalid event: %d", code);
        return;
    }
    std::lock_guard lock(m_subscribersLock);
    auto& list = m_subscribers[static_cast<std::size_t>(code)];
    auto it = std::find_if(list.begin(), list.end(), [&](const Subscription& entry) { return entry.second == window; });
    if (it == list.end()) {
        error.set(CError::SUBSCRIPTION_NOT_FOUND, "CSubscriber", "cancel", "UNKNOWN");
        return;
    }
    // One erase is enough, because subscribe() lets a window into a list once. The others keep
    // their order.
    list.erase(it);
}

void CEventSubscriptions::fire_event(int code, std::uint32_t wParam, std::uint32_t lParam, std::string_view text)
{
    if (!IsEventCode(code))
        return;
    CEventGroup group;
    group.event(code, wParam, lParam, text);
    send(group);
}

void CEventSubscriptions::send_progress_details(CProgressMessage progress)
{
    if (m_connections)
        m_connections->SentProgressDetailsToSink(std::move(progress));
}

void CEventSubscriptions::send(CEventGroup& group)
{
    const bool fires = std::any_of(group.m_items.begin(), group.m_items.end(), [](const auto& item) {
        return std::holds_alternative<CEventGroup::Firing>(item);
    });
    // The copies of a firing are queued while the subscriptions stay as they are, all in one
    // go, so that they stay together and no copy goes to a window after it was cancelled.
    std::shared_lock shared(m_subscribersLock, std::defer_lock);
    // Two handles on one mutex, of which at most one is locked: a group holding only progress
    // messages takes neither. The lock taken stays held until return, so the hand-over to the
    // connections below is covered too.
    std::unique_lock alone(m_subscribersLock, std::defer_lock);
    if (fires && m_targets)
        alone.lock();
    else if (fires)
        shared.lock();
    std::vector<SubscriberItem>& queued = group.m_queued;
    for (auto& item : group.m_items) {
        if (auto* progress = std::get_if<CProgressMessage>(&item)) {
            if (m_connections)
                queued.emplace_back(std::move(*progress));
            continue;
        }
        const auto& firing = std::get<CEventGroup::Firing>(item);
        if (!IsEventCode(firing.code))
            continue;
        for (const auto& [message, window] : m_subscribers[static_cast<std::size_t>(firing.code)]) {
            // The text is copied, not moved, since each subscriber needs its own: three subscribed
            // windows give three queued items. Window 0 is queued here but never posted to.
            if (m_connections)
                queued.emplace_back(SubscriberEvent {window, message, firing.wParam, firing.lParam, firing.text});
            if (window != 0 && m_targets)
                m_targets->post(window, {message, firing.wParam, firing.lParam, firing.text});
        }
    }
    // Items are queued only when there are connections, so a filled list implies the pointer is
    // set.
    if (!queued.empty())
        m_connections->SentItemsToSink(queued);
    group.m_items.clear();
    queued.clear();
}
