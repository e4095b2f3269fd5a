#pragma once

// The site manager's event subscriptions: for each event code 0 to 17 the windows
// (message targets) subscribed to it, each with its message number, in subscription order.
// Firing an event queues it, for every subscribed window, to the engine's first advised
// sink (CSubscriberConnections) and posts it to the window's queue. Nothing here waits
// for a client, so the crawl threads may fire per link and a client may subscribe, cancel
// or fire from its handler.

#include "EventCodes.h"
#include "EventGroup.h"
#include "ProgressMessage.h"

#include "Error.h"
#include "ipc/MessageTarget.h"

#include <array>
#include <cstdint>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

class CSubscriberConnections;

class CEventSubscriptions {
public:
    // Either side may be missing: without connections no sink is called, without targets
    // nothing is posted. Both must outlive this object.
    CEventSubscriptions(CSubscriberConnections* connections, platform::ipc::MessageTargetRegistry* targets);
    CEventSubscriptions(const CEventSubscriptions&) = delete;
    CEventSubscriptions& operator=(const CEventSubscriptions&) = delete;

    // Subscribes the window to each listed code with that code's message; a value that is
    // no event code is traced and skipped.
    void SetSubscribeList(std::uint32_t window, std::span<const int> codes);
    // Removes the window from one code's list. Codes 10 and 15 cannot be cancelled; they,
    // like unknown values, are traced and change nothing.
    void CancelSubscription(std::uint32_t window, int code);

    // Adds (message, window) to a code's list; a window already in the list sets error 0
    // and leaves the list as it is.
    void subscribe(int code, std::uint32_t window, std::uint32_t message, CError& error);
    // Removes the window from a code's list; error 70 when it is not in it.
    void unsubscribe(std::uint32_t window, int code, CError& error);

    // Delivers one event to the subscribers of its code, in subscription order: to every
    // sink with the window, its message, the parameters and the text, and as a posted
    // message (text included) to each window other than 0. A code with no subscriber goes
    // nowhere. The site text of the robots.txt check (event 3) travels as the text, with
    // wParam 0.
    void fire_event(int code, std::uint32_t wParam, std::uint32_t lParam, std::string_view text = {});
    // Hands a progress message to the engine's first advised sink.
    void send_progress_details(CProgressMessage progress);
    // Fires the group's events and hands over its progress messages, in the group's order,
    // all queued in one go; the group is empty afterwards.
    void send(CEventGroup& group);

private:
    using Subscription = std::pair<std::uint32_t, std::uint32_t>;  // (message, window)

    CSubscriberConnections* const m_connections;
    platform::ipc::MessageTargetRegistry* const m_targets;
    // Firing threads share it, unless they post to windows too: then each holds it alone,
    // so that every window gets the firings in the order the sinks do. Subscribing and
    // cancelling hold it alone.
    std::shared_mutex m_subscribersLock;
    std::array<std::vector<Subscription>, kEventCodeCount> m_subscribers;
};
