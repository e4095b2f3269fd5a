#pragma once

// What a sink's queue holds: one fired event for one subscribed window, or one progress
// message.

#include "ProgressMessage.h"

#include <cstdint>
#include <string>
#include <variant>

struct SubscriberEvent {
    std::uint32_t window = 0;
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    std::string text;
};

// An event or a progress message; an empty item is one that was superseded.
using SubscriberItem = std::variant<std::monostate, SubscriberEvent, CProgressMessage>;
