#pragma once

// Events and progress messages that one thread sends together (CEventSubscriptions::send):
// they reach the subscribers in the order they were added, as if fired and sent one by one,
// for the cost of one take of each lock on the way. A thread gathers only what it sends
// next anyway, with nothing it fires or sends otherwise in between, so that its order stays.

#include "ProgressMessage.h"
#include "SubscriberItem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class CEventGroup {
public:
    void event(int code, std::uint32_t wParam, std::uint32_t lParam, std::string_view text = {})
    {
        m_items.emplace_back(Firing {code, wParam, lParam, std::string(text)});
    }
    void progress(CProgressMessage message) { m_items.emplace_back(std::move(message)); }
    bool empty() const { return m_items.empty(); }

private:
    friend class CEventSubscriptions;

    struct Firing {
        int code = 0;
        std::uint32_t wParam = 0;
        std::uint32_t lParam = 0;
        std::string text;
    };

    std::vector<std::variant<Firing, CProgressMessage>> m_items;
    std::vector<SubscriberItem> m_queued;  // the items as queued, kept for reuse
};
